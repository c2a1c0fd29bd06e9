/*
 * Keeps an ordered array of texture pointers that the caller must keep alive while the list hands
 * them out.
 */
#include <vector>

#include "norva/MaterialRecords.h"

namespace Norva {

struct TextureList::Rep {
  std::vector<IMaterialTexture*> textures;
};

TextureList::TextureList() : rep_(new Rep) {}

// The textures are borrowed: only the array goes.
TextureList::~TextureList() { delete rep_; }

void TextureList::Add(IMaterialTexture* texture) {
  if (texture == nullptr) return;
  rep_->textures.push_back(texture);
}

unsigned int TextureList::Size() const { return static_cast<unsigned int>(rep_->textures.size()); }

// Null means an index past the end, since Add stores no null.
IMaterialTexture* TextureList::Query(unsigned int index) const {
  if (index >= rep_->textures.size()) return nullptr;
  return rep_->textures[index];
}

}  // namespace Norva
