// The ids that a library or a deserializer lists, into a framework id set.
// Both answer getAssetCount() and getAssetId(index, id) the same way.
#pragma once

#include "assetapi/PlatformText.h"
#include "norvacore/IdSet.h"

namespace Norva {

// Appends every id that source lists, in its order, each once; an index it
// cannot answer is passed over.
template <class Source>
void AppendAssetIds(const Source& source, IdSet& ids) {
  const unsigned int count = source.getAssetCount();
  for (unsigned int i = 0; i < count; ++i) {
    PlatformUTF8String id;
    if (source.getAssetId(i, id)) ids.AddWithUniquenessCheck(FromPlatformText(id));
  }
}

}  // namespace Norva
