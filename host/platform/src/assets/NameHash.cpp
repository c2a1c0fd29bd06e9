#include <blake2.h>

#include <cstdint>
#include <string>

#include "assets/SafeFileName.h"

namespace corvane {
namespace platform {
namespace assets {
namespace host {

std::string NameHash(const std::string& text) {
  std::uint8_t digest[16];
  // Fails only for sizes out of its range, which these are not.
  blake2b(digest, text.data(), nullptr, sizeof digest, text.size(), 0);
  static const char kDigits[] = "0123456789abcdef";
  std::string hex;
  for (std::uint8_t byte : digest) {
    hex += kDigits[byte >> 4];
    hex += kDigits[byte & 0xF];
  }
  return hex;
}

}  // namespace host
}  // namespace assets
}  // namespace platform
}  // namespace corvane
