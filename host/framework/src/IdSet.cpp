#include "norvacore/IdSet.h"

#include <algorithm>

namespace Norva {

IdSet::IdSet() = default;
IdSet::IdSet(const IdSet&) = default;
IdSet& IdSet::operator=(const IdSet&) = default;
IdSet::~IdSet() = default;

unsigned int IdSet::Size() const { return static_cast<unsigned int>(ids_.size()); }
const UTF8String& IdSet::At(unsigned int index) const { return ids_.at(index); }
bool IdSet::Contains(const UTF8String& id) const { return std::find(ids_.begin(), ids_.end(), id) != ids_.end(); }
void IdSet::AddWithUniquenessCheck(const UTF8String& id) {
  if (!Contains(id)) ids_.push_back(id);
}
void IdSet::Clear() { ids_.clear(); }

}  // namespace Norva
