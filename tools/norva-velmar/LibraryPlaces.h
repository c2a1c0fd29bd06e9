// Where the values of a library file lie, so that what check finds in a
// library that reads (a schema, a connection, a file path) is told at its
// line and column, the way the host tells the faults of one that does not.
// Lines end at "\n", "\r\n" or a lone "\r"; columns count characters, a tab
// as one, and a byte order mark counts none, as in the host's messages.
#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace velmar {

struct TextPlace {
  unsigned int line = 0;  // both 0: not found
  unsigned int column = 0;
};

class LibraryPlaces {
 public:
  // Reads the text of a library file that the host read; a text that is
  // not JSON finds nothing.
  explicit LibraryPlaces(const std::string& text);
  ~LibraryPlaces();
  LibraryPlaces(const LibraryPlaces&) = delete;
  LibraryPlaces& operator=(const LibraryPlaces&) = delete;

  // The value of the member `member` ("id", "schema", "type") of the asset.
  TextPlace AssetMember(const std::string& asset, const std::string& member) const;
  // Element `index` of the list `list` ("values", "connections") of the
  // asset's property `property`.
  TextPlace PropertyElement(const std::string& asset, const std::string& property, const std::string& list,
                            std::size_t index) const;

  struct Node;

 private:
  TextPlace PlaceOf(std::size_t offset) const;

  const std::string& text_;
  std::unique_ptr<Node> root_;
  // The asset objects by id, in the tree.
  std::map<std::string, const Node*> assets_;
  std::vector<std::size_t> lineStarts_;  // ascending; the first line's first
};

}  // namespace velmar
