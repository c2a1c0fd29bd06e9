// The file-path values of a library as pack and check judge them. A library
// names its files through its own folders; a value that is absolute or
// climbs out with ".." would let a library pack any file the process can
// read (the password file, a key), so both refuse it unless the library is
// trusted (--allow-outside-files). A relative value that a link takes out
// of the folders is not found there, which both report as well.
#pragma once

#include <string>

#include "Paths.h"

namespace velmar {

// The message for a value that OutsideFilePathFault refuses.
std::string OutsideFilePathMessage(const std::string& id, const std::string& value, const std::string& fault);

// Why value may not be packed from a library: "an absolute path" or
// "a path that leaves the library's folders", or empty when it may. With
// allowOutside, absolute paths may.
std::string OutsideFilePathFault(const std::string& value, bool allowOutside);

// Where a value stands in a library file, for messages.
class ValuePlaces {
 public:
  // Reads the file once; an unreadable one gives places without a position.
  explicit ValuePlaces(const fs::path& libraryFile);

  // ":line:column" of value's JSON string as written, searched from the
  // asset id's first occurrence on (from the start when that is not found);
  // empty when the value is written in another spelling of escapes.
  std::string Of(const std::string& id, const std::string& value) const;

 private:
  std::string text_;
};

}  // namespace velmar
