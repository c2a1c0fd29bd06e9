#include "jsonexport/MaterialTexts.h"

#include <algorithm>
#include <utility>

namespace Norva {

namespace {

// Room for `more` further elements, growing as push_back would.
template <class Vector>
void RoomFor(Vector& vector, std::size_t more) {
  if (vector.capacity() - vector.size() < more) vector.reserve(std::max(vector.size() + more, 2 * vector.capacity()));
}

}  // namespace

void MaterialTexts::BeginMaterial(std::size_t number) {
  // Room first, so that a failure leaves the lists alike: for the piece
  // that closes now, and for the last piece of each material open, which
  // EndMaterial closes without allocating.
  if (number >= chains_.size()) chains_.resize(number + 1);
  RoomFor(open_, 1);
  RoomFor(pieces_, open_.size() + 2);
  ClosePiece();
  open_.push_back(number);
}

void MaterialTexts::EndMaterial() noexcept {
  if (open_.empty()) return;
  ClosePiece();
  open_.pop_back();
}

void MaterialTexts::DropMaterial(std::size_t number) {
  if (number < chains_.size()) chains_[number] = Chain();
}

void MaterialTexts::ClosePiece() noexcept {
  const auto length = static_cast<std::size_t>(cursor_ - pieceStart_);
  if (length == 0 || open_.empty()) {
    pieceStart_ = cursor_;
    return;
  }
  Chain& chain = chains_[open_.back()];
  pieces_.push_back(Piece{pieceStart_, length, kNone});
  const std::size_t piece = pieces_.size() - 1;
  if (chain.last == kNone) {
    chain.first = piece;
  } else {
    pieces_[chain.last].next = piece;
  }
  chain.last = piece;
  size_ += length;
  pieceStart_ = cursor_;
}

void MaterialTexts::NewBlock(std::size_t count) {
  // The block first: a failure leaves the piece open where it was.
  std::unique_ptr<char[]> block(new char[std::max(kBlockSize, count)]);
  RoomFor(blocks_, 1);
  RoomFor(pieces_, open_.size() + 1);
  ClosePiece();
  end_ = block.get() + std::max(kBlockSize, count);
  cursor_ = block.get();
  pieceStart_ = cursor_;
  blocks_.push_back(std::move(block));
}

void MaterialTexts::Clear() {
  blocks_.clear();
  cursor_ = nullptr;
  end_ = nullptr;
  pieceStart_ = nullptr;
  pieces_.clear();
  chains_.clear();
  open_.clear();
  size_ = 0;
}

}  // namespace Norva
