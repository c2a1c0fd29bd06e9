/*
 * Keeps an ordered list of borrowed instance pointers in a separately allocated Rep. Copying a set
 * duplicates the pointers, not the instances, and removing entries or destroying the set releases
 * no instance, so each must stay alive while it is used through any set. Null and repeated
 * pointers are stored as given.
 */
#include "norva/VelmarAssetInstanceSet.h"

#include <stdexcept>
#include <vector>

namespace Norva {

struct VelmarAssetInstanceSet::Rep {
  std::vector<IAssetInstance*> instances;
};

namespace {

[[noreturn]] void ThrowBadIndex() { throw std::out_of_range("invalid vector<T> subscript"); }

}  // namespace

VelmarAssetInstanceSet::VelmarAssetInstanceSet() : rep_(new Rep) {}

VelmarAssetInstanceSet::VelmarAssetInstanceSet(const VelmarAssetInstanceSet& other) : rep_(new Rep(*other.rep_)) {}

VelmarAssetInstanceSet::~VelmarAssetInstanceSet() { delete rep_; }

VelmarAssetInstanceSet& VelmarAssetInstanceSet::operator=(const VelmarAssetInstanceSet& other) {
  if (this != &other) {
    // Copy first, so that a failed allocation leaves this set as it was.
    std::vector<IAssetInstance*> copy(other.rep_->instances);
    rep_->instances.swap(copy);
  }
  return *this;
}

void VelmarAssetInstanceSet::Add(IAssetInstance* instance) { rep_->instances.push_back(instance); }

// Throws std::out_of_range once index reaches the size: with 3 entries, 2 is the last valid index.
VelmarAssetInstanceSet::IAssetInstance* VelmarAssetInstanceSet::At(unsigned int index) {
  if (index >= rep_->instances.size()) ThrowBadIndex();
  return rep_->instances[index];
}

const VelmarAssetInstanceSet::IAssetInstance* VelmarAssetInstanceSet::At(unsigned int index) const {
  if (index >= rep_->instances.size()) ThrowBadIndex();
  return rep_->instances[index];
}

// Unchecked, unlike At: the caller must keep index below Size().
VelmarAssetInstanceSet::IAssetInstance* VelmarAssetInstanceSet::operator[](unsigned int index) {
  return rep_->instances[index];
}

const VelmarAssetInstanceSet::IAssetInstance* VelmarAssetInstanceSet::operator[](unsigned int index) const {
  return rep_->instances[index];
}

void VelmarAssetInstanceSet::Clear() { rep_->instances.clear(); }

// An index past the end is ignored. Later entries move down one place: deleting 1 of 3 puts the
// former entry 2 at 1, so a forward loop must test that index again.
void VelmarAssetInstanceSet::Delete(unsigned int index) {
  if (index < rep_->instances.size()) rep_->instances.erase(rep_->instances.begin() + index);
}

bool VelmarAssetInstanceSet::IsEmpty() const { return rep_->instances.empty(); }

unsigned int VelmarAssetInstanceSet::Size() const { return static_cast<unsigned int>(rep_->instances.size()); }

}  // namespace Norva
