// The library file: a small JSON document that names a library and lists
// its assets with their default properties and the assets those connect to
// (docs/system-library.md). This is the only reader of that format.
#pragma once

#include <cstddef>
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

// Largest library file that is read; a bigger one is refused unread. Read,
// a file takes its size once more for its text and about one and a half
// times for what it defines, so a 32-bit process may lack the room for one
// near the limit: it is then refused as too large for the memory at hand.
constexpr std::size_t kMaximumLibraryFileSize = std::size_t{1} << 30;
// The limit as the refusal names it.
constexpr const char kMaximumLibraryFileSizeText[] = "1 GiB";

struct LibraryContent {
  std::string identifier;
  std::vector<DefinitionReference> assets;  // in file order
};

// Reads library file text into `content`. On any fault of the text (not
// JSON, a member missing or of the wrong kind, an unknown property type, a
// duplicate id, a default outside its own range, a connection to an unknown
// asset or one that leads back to its own...) answers false with `content`
// empty and `error` saying what was wrong and where, the first fault in file
// order: its line, column and message are set, its file is left as it was. The work is linear in the
// size of the text.
CORVANE_PLATFORM_INTERNAL_API bool ParseLibraryFile(const std::string& text, LibraryContent& content,
                                                    LibraryError& error);
// The same, telling every fault of the text in file order in `errors`
// (replaced; each with its line, column and message, the file left empty).
// A fault of the JSON syntax ends the reading, so it is told alone; past
// that, each asset and property in fault is told and left out, and the
// reading goes on. At most 100 faults are told.
CORVANE_PLATFORM_INTERNAL_API bool ParseLibraryFile(const std::string& text, LibraryContent& content,
                                                    std::vector<LibraryError>& errors);

}  // namespace host
}  // namespace assets
}  // namespace platform
}  // namespace corvane
