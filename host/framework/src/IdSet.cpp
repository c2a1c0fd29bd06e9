#include "norvacore/IdSet.h"

#include <cstddef>
#include <deque>
#include <functional>
#include <string_view>

#include "PositionIndex.h"

namespace Norva {

namespace {

std::size_t HashOf(const UTF8String& id) {
  return std::hash<std::string_view>()(std::string_view(id.Value(), id.Length()));
}

}  // namespace

// A deque grows without moving the ids it holds or doubling its memory,
// which at a few thousand ids and more is most of the cost of adding one.
struct IdSet::State {
  std::deque<UTF8String> ids;
  hostindex::PositionIndex index;  // positions in ids, by the hash of the id

  bool Contains(const UTF8String& id, std::size_t hash) const {
    return index.Find(hash, [&](std::size_t position) { return ids[position] == id; }) !=
           hostindex::PositionIndex::kNone;
  }
};

IdSet::IdSet() : state_(new State) {}
IdSet::IdSet(const IdSet& other) : state_(new State(*other.state_)) {}
IdSet& IdSet::operator=(const IdSet& other) {
  if (this != &other) {
    // Copied first, so that running out of memory leaves this set as it was.
    State* copy = new State(*other.state_);
    delete state_;
    state_ = copy;
  }
  return *this;
}
IdSet::~IdSet() { delete state_; }

unsigned int IdSet::Size() const { return static_cast<unsigned int>(state_->ids.size()); }
const UTF8String& IdSet::At(unsigned int index) const { return state_->ids.at(index); }
bool IdSet::Contains(const UTF8String& id) const { return state_->Contains(id, HashOf(id)); }

void IdSet::AddWithUniquenessCheck(const UTF8String& id) {
  const std::size_t hash = HashOf(id);
  if (state_->Contains(id, hash)) return;
  // Room in the index first: once the id is in the list, filing it cannot
  // fail, so the two never disagree.
  state_->index.Reserve(state_->ids.size() + 1);
  state_->ids.push_back(id);
  state_->index.Add(hash, state_->ids.size() - 1);
}

void IdSet::Clear() {
  state_->ids.clear();
  state_->index.Clear();
}

}  // namespace Norva
