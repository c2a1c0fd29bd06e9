// The links that someone may plant under a name in a folder the library
// writes into, each leading to a file outside: tests check that writing the
// name replaces the link and leaves that file alone.
#pragma once

#include <vector>

#include <boost/filesystem.hpp>

namespace testsupport {

struct PlantedLink {
  const char* kind;
  // Makes `name` lead to the existing file `outside`.
  void (*plant)(const boost::filesystem::path& outside, const boost::filesystem::path& name);
  // Needs symbolic links (SymbolicLinksUnavailable() in TempDir.h).
  bool symbolic;
};

inline const std::vector<PlantedLink>& PlantedLinks() {
  static const std::vector<PlantedLink> links = {
      {"symbolic link",
       [](const boost::filesystem::path& outside, const boost::filesystem::path& name) {
         boost::filesystem::create_symlink(outside, name);
       },
       true},
      {"hard link",
       [](const boost::filesystem::path& outside, const boost::filesystem::path& name) {
         boost::filesystem::create_hard_link(outside, name);
       },
       false},
  };
  return links;
}

}  // namespace testsupport
