// The identifier of the built-in system library. The library itself answers
// it from getIdentifier(), and its assets carry it as their library id;
// instances built for tests carry it too by default, so that code asking the
// manager for an asset's library finds the system library.
#pragma once

namespace corvane {
namespace platform {
namespace assets {
namespace host {

constexpr const char kSystemLibraryId[] = "system-library";

}  // namespace host
}  // namespace assets
}  // namespace platform
}  // namespace corvane
