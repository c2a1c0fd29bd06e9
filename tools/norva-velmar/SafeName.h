// File names for asset ids. An id is outside input: it may hold separators,
// "..", a drive letter, a device name or nothing printable at all, and two
// ids may differ only in case. SafeName keeps an id that is already a
// plain lower-case name as it is; any other id becomes a sanitized stem
// followed by "~" and a cryptographic hash of the whole id, so that it can
// never name a path outside the folder and two ids do not meet. NameBook
// still numbers a meeting within one run.
#pragma once

#include <set>
#include <string>

namespace velmar {

// A single plain file name stem: letters, digits, '_', '-' and '~' only
// (no '.', so that "<stem>.json" and "<stem>.files.json" of two ids never
// meet), at most 97 bytes, never a Windows device name.
std::string SafeName(const std::string& id);

// The names given in one run, compared without regard to case: a name met
// again gets "-2", "-3"... before any suffix.
class NameBook {
 public:
  // A stem no earlier call answered, for the id.
  std::string Give(const std::string& id);

 private:
  std::set<std::string> given_;  // lower case
};

}  // namespace velmar
