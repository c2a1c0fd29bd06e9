// The text of every material of one export, written once, where it stays
// until the document is put together.
//
// Materials are written depth first: a connected material starts, and ends,
// while the one that connects to it is half written. Each material's bytes
// go straight to the end of the text that is being written; when a material
// starts, the one it interrupts pauses, and resumes after it with a new
// piece. So a material is a chain of pieces, one more for each material
// that it connects to first, and the document copies each piece once into
// its place. The bytes lie in blocks of a fixed room that never move or grow
// (a piece larger than that has a block of its own): a growing buffer of
// megabytes would be copied at every step and, past the allocator's mapping
// threshold, cost fresh pages at every export.
//
// One thread at a time; allocation failures throw std::bad_alloc and leave
// the text as it was before the call.
#pragma once

#include <cstddef>
#include <memory>
#include <string_view>
#include <vector>

namespace Norva {

class MaterialTexts {
 public:
  MaterialTexts() = default;
  MaterialTexts(const MaterialTexts&) = delete;
  MaterialTexts& operator=(const MaterialTexts&) = delete;

  // Bytes from here on belong to material `number` (no material started
  // before with that number), until it ends or another one starts.
  void BeginMaterial(std::size_t number);
  // Ends the material begun last; the bytes from here on belong to the one
  // that it interrupted again. Allocates nothing (BeginMaterial made room).
  void EndMaterial() noexcept;
  // Forgets the text of the material begun last, which must have ended and
  // begun no other.
  void DropMaterial(std::size_t number);

  // Room for count more bytes of the material being written, where the
  // caller writes them at once.
  char* Extend(std::size_t count) {
    if (static_cast<std::size_t>(end_ - cursor_) < count) NewBlock(count);
    char* at = cursor_;
    cursor_ += count;
    return at;
  }

  // Whether material `number` has any text.
  bool HasText(std::size_t number) const {
    return number < chains_.size() && chains_[number].first != kNone;
  }
  // Hands each piece of the text of material `number`, in order, to visit.
  template <class Visit>
  void ForEachPiece(std::size_t number, Visit visit) const {
    if (number >= chains_.size()) return;
    for (std::size_t piece = chains_[number].first; piece != kNone; piece = pieces_[piece].next) {
      visit(std::string_view(pieces_[piece].data, pieces_[piece].length));
    }
  }
  // The bytes of all materials together.
  std::size_t Size() const { return size_; }

  void Clear();

 private:
  static constexpr std::size_t kBlockSize = 32 * 1024;
  static constexpr std::size_t kNone = static_cast<std::size_t>(-1);

  struct Piece {
    const char* data;
    std::size_t length;
    std::size_t next;  // the next piece of the same material, or kNone
  };
  struct Chain {
    std::size_t first = kNone;
    std::size_t last = kNone;
  };

  // Gives the bytes written since the last piece to the material being
  // written; the room for the piece was made before.
  void ClosePiece() noexcept;
  // Moves on to a new block with room for count bytes at least.
  void NewBlock(std::size_t count);

  std::vector<std::unique_ptr<char[]>> blocks_;
  char* cursor_ = nullptr;
  char* end_ = nullptr;
  const char* pieceStart_ = nullptr;
  std::vector<Piece> pieces_;
  std::vector<Chain> chains_;  // by material number
  std::vector<std::size_t> open_;  // the materials begun and not ended
  std::size_t size_ = 0;
};

}  // namespace Norva
