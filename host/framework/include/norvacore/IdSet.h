// An ordered set of UTF8String ids: insertion order, no duplicates when
// filled through AddWithUniquenessCheck. Adding and looking up take constant
// time on average, however many ids the set holds.
#pragma once

#include "norvacore/Export.h"
#include "norvacore/Strings.h"

namespace Norva {

class NORVA_CORE_API IdSet {
 public:
  IdSet();
  IdSet(const IdSet&);
  IdSet& operator=(const IdSet&);
  ~IdSet();

  unsigned int Size() const;
  // REQUIRES: index < Size().
  const UTF8String& At(unsigned int index) const;
  // Appends the id unless an equal id is present already.
  void AddWithUniquenessCheck(const UTF8String& id);
  bool Contains(const UTF8String& id) const;
  void Clear();

 private:
  // The ids in order and their hash index; one pointer keeps the exported
  // layout free of either.
  struct State;
  State* state_;
};

}  // namespace Norva
