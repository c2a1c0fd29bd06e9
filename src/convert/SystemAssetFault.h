// Why the system library gave no new instance of an asset, for LastError().
#pragma once

#include <string>

#include "access/SystemLibraryHolder.h"
#include "errors/ErrorRecord.h"

namespace Norva {

// Notes in record whether the system library is not open or lacks the asset.
inline bool FailNoSystemAsset(CallRecord& record, const char* assetId) {
  SystemLibraryHolder& holder = SystemLibraryHolder::Instance();
  if (holder.SystemLibrary() == nullptr) {
    return record.Fail(ErrorCode::kLibraryNotOpen,
                       "the system library is not open (no asset library manager, or no library in " +
                           Quoted(holder.SystemLibraryDirectory()) + ")");
  }
  return record.Fail(ErrorCode::kNotFound, "the system library holds no asset " + Quoted(std::string(assetId)));
}

}  // namespace Norva
