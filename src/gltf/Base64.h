// Base64 for data URIs: the sphere's buffer and embedded images (RFC 4648,
// with padding).
// Stateless; any thread.
#pragma once

#include <string>

namespace Norva {
namespace gltf {

inline std::string Base64(const std::string& bytes) {
  static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string text;
  // Every started group of three bytes makes four characters: 4 bytes give (4 + 2) / 3 * 4 = 8.
  text.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t index = 0;
  // Written as a sum because size() - 2 would wrap around for inputs shorter than two bytes.
  for (; index + 2 < bytes.size(); index += 3) {
    // The casts through unsigned char keep bytes from 0x80 up from spreading sign bits over the
    // group.
    const unsigned long group = (static_cast<unsigned long>(static_cast<unsigned char>(bytes[index])) << 16) |
                                (static_cast<unsigned long>(static_cast<unsigned char>(bytes[index + 1])) << 8) |
                                static_cast<unsigned long>(static_cast<unsigned char>(bytes[index + 2]));
    text += kAlphabet[(group >> 18) & 63];
    text += kAlphabet[(group >> 12) & 63];
    text += kAlphabet[(group >> 6) & 63];
    text += kAlphabet[group & 63];
  }
  // Zero, one or two bytes remain. The single byte "M" (77) gives indices 19 and 16, so "TQ==".
  const std::size_t rest = bytes.size() - index;
  if (rest > 0) {
    unsigned long group = static_cast<unsigned long>(static_cast<unsigned char>(bytes[index])) << 16;
    if (rest == 2) group |= static_cast<unsigned long>(static_cast<unsigned char>(bytes[index + 1])) << 8;
    text += kAlphabet[(group >> 18) & 63];
    text += kAlphabet[(group >> 12) & 63];
    text += rest == 2 ? kAlphabet[(group >> 6) & 63] : '=';
    text += '=';
  }
  return text;
}

}  // namespace gltf
}  // namespace Norva
