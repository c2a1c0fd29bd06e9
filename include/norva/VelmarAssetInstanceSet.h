// An ordered, non-owning list of asset instance pointers.
//
// VelmarAssetInstanceSet is how instances travel between callers and the
// asset reader and writer. Order is insertion order; duplicates and null
// pointers are kept like any other entry.
//
// Lifetime: the set never releases an instance and never takes a reference:
// Clear, Delete, assignment and destruction only forget pointers. Whoever
// obtained an instance (for example through VelmarAssetReader::ExtractAssets)
// keeps it alive while a set holds it and releases it afterwards.
//
// Threads: one thread at a time; no locks.
#pragma once

#include "corvane/platform/assets/AssetApi.h"
#include "norva/Export.h"

namespace Norva {

class NORVA_API VelmarAssetInstanceSet {
 public:
  using IAssetInstance = corvane::platform::assets::IAssetInstance;

  // An empty set.
  VelmarAssetInstanceSet();
  // The copy holds the same pointers in the same order, independently.
  VelmarAssetInstanceSet(const VelmarAssetInstanceSet& other);
  // Forgets the pointers; the instances stay alive.
  ~VelmarAssetInstanceSet();
  // Replaces the pointers by a copy of other's; self-assignment changes
  // nothing. On an allocation failure the set keeps its old contents.
  VelmarAssetInstanceSet& operator=(const VelmarAssetInstanceSet& other);

  // Appends the pointer (null too). The set takes no reference.
  void Add(IAssetInstance* instance);

  // The pointer at index (null when a null was added). Throws
  // std::out_of_range ("invalid vector<T> subscript") when index is not below
  // Size(). Borrowed; do not release.
  IAssetInstance* At(unsigned int index);
  const IAssetInstance* At(unsigned int index) const;

  // The pointer at index, unchecked. REQUIRES: index < Size(). Borrowed; do
  // not release.
  IAssetInstance* operator[](unsigned int index);
  const IAssetInstance* operator[](unsigned int index) const;

  // Forgets every pointer; the instances stay alive.
  void Clear();
  // Forgets the pointer at index and closes the gap; the instance stays
  // alive. An index not below Size() is ignored.
  void Delete(unsigned int index);
  // True when the set holds no entry.
  bool IsEmpty() const;
  // The number of entries, null ones included.
  unsigned int Size() const;

 private:
  struct Rep;
  Rep* const rep_;
};

}  // namespace Norva
