// The library file: a small JSON document that names a library and lists
// its assets with their default properties (docs/system-library.md). This
// is the only reader of that format.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "InternalExport.h"
#include "assets/Model.h"

namespace corvane {
namespace platform {
namespace assets {
namespace host {

// The name of the library file inside a library folder.
constexpr const char kLibraryFileName[] = "library.json";

// Largest library file that is read; a bigger one is refused unread.
constexpr std::size_t kMaximumLibraryFileSize = 16u * 1024u * 1024u;

// One reference to an asset definition, released when the owner ends.
using DefinitionReference = std::unique_ptr<AssetDefinition, Releaser>;

struct LibraryContent {
  std::string identifier;
  std::vector<DefinitionReference> assets;  // in file order
};

// Reads library file text into `content`. On any fault of the text (not
// JSON, a member missing or of the wrong kind, an unknown property type, a
// duplicate id, a default outside its own range...) answers false with
// `content` empty and `error` saying what and where.
CORVANE_PLATFORM_INTERNAL_API bool ParseLibraryFile(const std::string& text, LibraryContent& content, std::string& error);

}  // namespace host
}  // namespace assets
}  // namespace platform
}  // namespace corvane
