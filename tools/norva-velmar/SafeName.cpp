#include "SafeName.h"

#include <blake2.h>

#include <cstdint>

namespace velmar {

namespace {

// With '~' and 16 hash digits a name reaches at most 64 + 17 = 81 bytes.
constexpr std::size_t kMaximumPlainLength = 64;

// No '.': "<stem>.json" and "<stem>.files.json" of two ids must never meet.
bool IsPlain(char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-'; }

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::string LowerCase(const std::string& text) {
  std::string lower;
  for (char c : text) lower += Lower(c);
  return lower;
}

// Names that open a device instead of a file on Windows, whatever the
// extension.
bool IsDeviceName(const std::string& stem) {
  static const char* const kDevices[] = {"con", "prn", "aux", "nul", "com1", "com2", "com3", "com4", "com5",
                                         "com6", "com7", "com8", "com9", "lpt1", "lpt2", "lpt3", "lpt4", "lpt5",
                                         "lpt6", "lpt7", "lpt8", "lpt9"};
  const std::string base = LowerCase(stem);
  for (const char* device : kDevices) {
    if (base == device) return true;
  }
  return false;
}

// BLAKE2b with a 16-byte digest, as hex: nobody can search out two ids of
// one name, so that the documents of two runs never replace each other's.
std::string Hash(const std::string& text) {
  std::uint8_t digest[16];
  blake2b(digest, text.data(), nullptr, sizeof digest, text.size(), 0);
  static const char kDigits[] = "0123456789abcdef";
  std::string hex;
  for (std::uint8_t byte : digest) {
    hex += kDigits[byte >> 4];
    hex += kDigits[byte & 0xF];
  }
  return hex;
}

}  // namespace

std::string SafeName(const std::string& id) {
  bool plain = !id.empty() && id.size() <= kMaximumPlainLength && !IsDeviceName(id);
  std::string stem;
  for (char c : id) {
    if (IsPlain(c)) {
      stem += c;
    } else {
      plain = false;
      // Capitals stay readable; the hash keeps "Oak" and "oak" apart.
      stem += (c >= 'A' && c <= 'Z') ? c : '_';
    }
  }
  if (plain) return stem;

  while (!stem.empty() && stem.front() == '_') stem.erase(0, 1);
  if (stem.size() > kMaximumPlainLength) stem.resize(kMaximumPlainLength);
  if (stem.empty() || IsDeviceName(stem)) stem = "asset" + stem;
  return stem + "~" + Hash(id);
}

std::string NameBook::Give(const std::string& id) {
  const std::string stem = SafeName(id);
  std::string name = stem;
  // The insert both tests and records the name: "oak" given twice answers "oak", then "oak-2".
  for (unsigned int n = 2; !given_.insert(LowerCase(name)).second; ++n) name = stem + "-" + std::to_string(n);
  return name;
}

}  // namespace velmar
