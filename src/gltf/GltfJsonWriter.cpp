#include "gltf/GltfJsonWriter.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <system_error>

namespace Norva {
namespace gltf {

namespace {

constexpr char kHexDigits[] = "0123456789abcdef";
// U+FFFD, in place of a sequence that is not UTF-8.
constexpr char kReplacement[] = "\xEF\xBF\xBD";

// Whether all eight bytes of word are printable ASCII other than '"' and
// '\\': such a run is copied as it is. Names, ids and the base64 of images
// are nearly all such runs.
inline bool PlainWord(std::uint64_t word) {
  constexpr std::uint64_t kOnes = 0x0101010101010101u;
  constexpr std::uint64_t kHighs = 0x8080808080808080u;
  const std::uint64_t quotes = word ^ (kOnes * '"');
  const std::uint64_t backslashes = word ^ (kOnes * '\\');
  const std::uint64_t special =
      ((word - kOnes * 0x20) & ~word) | ((quotes - kOnes) & ~quotes) | ((backslashes - kOnes) & ~backslashes) | word;
  return (special & kHighs) == 0;
}

// The length of the UTF-8 sequence that starts at text[i], or 0 when none
// does: the forms that decode to a scalar value once, and no other.
std::size_t SequenceLength(std::string_view text, std::size_t i) {
  const auto byte = [&](std::size_t at) { return static_cast<unsigned char>(text[at]); };
  const unsigned char lead = byte(i);
  std::size_t length = 0;
  unsigned char low = 0x80, high = 0xBF;  // the range of the second byte
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;   // overlong below
    if (lead == 0xED) high = 0x9F;  // surrogates above
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;   // overlong below
    if (lead == 0xF4) high = 0x8F;  // beyond U+10FFFF above
  } else {
    return 0;
  }
  if (text.size() - i < length) return 0;
  if (byte(i + 1) < low || byte(i + 1) > high) return 0;
  for (std::size_t k = 2; k < length; ++k) {
    if (byte(i + k) < 0x80 || byte(i + k) > 0xBF) return 0;
  }
  return length;
}

// The text with each byte that is not ASCII shown as \xNN: for a message.
std::string Shown(std::string_view text) {
  std::string shown;
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte < 0x7F && c != '\\') {
      shown += c;
    } else {
      shown += "\\x";
      shown += kHexDigits[byte >> 4];
      shown += kHexDigits[byte & 0xF];
    }
  }
  return shown;
}

}  // namespace

std::size_t FormatGltfNumber(double value, char (&buffer)[kGltfNumberBufferSize]) {
  if (!std::isfinite(value)) {
    std::memcpy(buffer, "null", 4);
    return 4;
  }
  char* out = buffer;
  if (std::signbit(value)) {
    *out++ = '-';
    value = -value;
  }
  if (value == 0.0) {
    std::memcpy(out, "0.0", 3);
    return static_cast<std::size_t>(out - buffer) + 3;
  }
  // The shortest digits that read back as value, and their exponent: the
  // scientific form is "d[.ddd]e[+-]xx".
  char scientific[kGltfNumberBufferSize];
  const std::to_chars_result written =
      std::to_chars(scientific, scientific + sizeof scientific, value, std::chars_format::scientific);
  char digits[20];
  int count = 0;
  const char* at = scientific;
  for (; at < written.ptr && *at != 'e'; ++at) {
    if (*at != '.') digits[count++] = *at;
  }
  int exponent = 0;
  std::from_chars(at + 1 + (at[1] == '+' ? 1 : 0), written.ptr, exponent);
  // The decimal point falls after `point` digits.
  const int point = exponent + 1;
  constexpr int kLowest = -4;   // fixed from 1e-4 ...
  constexpr int kHighest = 15;  // ... up to below 1e15
  if (count <= point && point <= kHighest) {
    std::memcpy(out, digits, static_cast<std::size_t>(count));
    out += count;
    std::memset(out, '0', static_cast<std::size_t>(point - count));
    out += point - count;
    *out++ = '.';
    *out++ = '0';
  } else if (0 < point && point <= kHighest) {
    std::memcpy(out, digits, static_cast<std::size_t>(point));
    out += point;
    *out++ = '.';
    std::memcpy(out, digits + point, static_cast<std::size_t>(count - point));
    out += count - point;
  } else if (kLowest < point && point <= 0) {
    *out++ = '0';
    *out++ = '.';
    std::memset(out, '0', static_cast<std::size_t>(-point));
    out += -point;
    std::memcpy(out, digits, static_cast<std::size_t>(count));
    out += count;
  } else {
    *out++ = digits[0];
    if (count > 1) {
      *out++ = '.';
      std::memcpy(out, digits + 1, static_cast<std::size_t>(count - 1));
      out += count - 1;
    }
    *out++ = 'e';
    *out++ = exponent < 0 ? '-' : '+';
    const int magnitude = exponent < 0 ? -exponent : exponent;
    if (magnitude < 10) *out++ = '0';
    out = std::to_chars(out, buffer + kGltfNumberBufferSize, magnitude).ptr;
  }
  return static_cast<std::size_t>(out - buffer);
}

GltfJsonWriter::GltfJsonWriter(std::string& text, Form form, int level)
    : text_(text), length_(text.size()), pretty_(form == Form::kPretty), level_(std::clamp(level, 0, kMaximumLevel)) {}

// The room grows by a few hundred bytes at a time, which the string fills
// with zeros first (so not by all it has reserved: most of a .gltf is the
// sphere's base64, which Append copies in without room made for it); the
// string's own growth by doubling keeps reallocation rare.
void GltfJsonWriter::Grow(std::size_t count) { text_.resize(length_ + std::max<std::size_t>(count, 512)); }

void GltfJsonWriter::Append(const char* bytes, std::size_t count) {
  // An empty text may have no bytes at all (a null pointer), which memcpy
  // must not be given even for a length of 0.
  if (count == 0) return;
  if (text_.size() - length_ >= count) {
    std::memcpy(&text_[length_], bytes, count);
    length_ += count;
  } else if (count >= 1024) {
    // A long piece (the base64 of a buffer or image) goes straight in,
    // without room made for it first.
    text_.resize(length_);
    text_.append(bytes, count);
    length_ = text_.size();
  } else {
    std::memcpy(Room(count), bytes, count);
    length_ += count;
  }
}

char* GltfJsonWriter::Separator(char* out, bool hasItems) const {
  if (hasItems) *out++ = ',';
  if (!pretty_) return out;
  *out++ = '\n';
  const auto indent = static_cast<std::size_t>(level_ + depth_) * 2u;
  // The document nests a few levels deep: one fixed-size copy (which
  // compiles to two stores) covers them, where memset is a call each time.
  static constexpr char kSpaces[] = "                                ";
  if (indent < sizeof kSpaces) {
    std::memcpy(out, kSpaces, sizeof kSpaces - 1);
  } else {
    std::memset(out, ' ', indent);
  }
  return out + indent;
}

// Whether a value may come now; hasItems tells whether an array element
// needs its separator.
bool GltfJsonWriter::BeforeValue(bool& hasItems) {
  hasItems = false;
  if (depth_ == 0) return true;
  Container& container = open_[depth_ - 1];
  if (container.isObject) {
    if (!keyWritten_) {
      Fault();  // a member without a key
      return false;
    }
    keyWritten_ = false;
    return true;
  }
  // The array element's separator is written with the value.
  hasItems = container.hasItems;
  container.hasItems = true;
  return true;
}

void GltfJsonWriter::Begin(bool isObject) {
  if (depth_ == kMaximumDepth) return Fault();
  bool hasItems = false;
  if (!BeforeValue(hasItems)) return;
  char* out = Room(kMaximumSeparator + 1);
  if (depth_ > 0 && !open_[depth_ - 1].isObject) out = Separator(out, hasItems);
  *out++ = isObject ? '{' : '[';
  Wrote(out);
  open_[depth_++] = Container{isObject, false};
}

void GltfJsonWriter::BeginObject() { Begin(true); }

void GltfJsonWriter::BeginArray() { Begin(false); }

void GltfJsonWriter::EndObject() {
  if (depth_ == 0 || !open_[depth_ - 1].isObject || keyWritten_) return Fault();
  --depth_;
  char* out = Room(kMaximumSeparator + 1);
  // An empty object stays "{}".
  if (open_[depth_].hasItems) out = Separator(out, false);
  *out++ = '}';
  Wrote(out);
}

void GltfJsonWriter::EndArray() {
  if (depth_ == 0 || open_[depth_ - 1].isObject) return Fault();
  --depth_;
  char* out = Room(kMaximumSeparator + 1);
  if (open_[depth_].hasItems) out = Separator(out, false);
  *out++ = ']';
  Wrote(out);
}

void GltfJsonWriter::Key(std::string_view name) {
  if (depth_ == 0 || !open_[depth_ - 1].isObject || keyWritten_) return Fault();
  Container& container = open_[depth_ - 1];
  const bool hasItems = container.hasItems;
  container.hasItems = true;
  keyWritten_ = true;
  // The members of the document are short plain names: one piece.
  bool plain = name.size() <= 64;
  std::size_t i = 0;
  for (; plain && i + 8 <= name.size(); i += 8) {
    std::uint64_t word;
    std::memcpy(&word, name.data() + i, sizeof word);
    plain = PlainWord(word);
  }
  for (; plain && i < name.size(); ++i) {
    const auto byte = static_cast<unsigned char>(name[i]);
    plain = byte >= 0x20 && byte < 0x80 && byte != '"' && byte != '\\';
  }
  if (plain) {
    char* out = Separator(Room(kMaximumSeparator + name.size() + 4), hasItems);
    *out++ = '"';
    std::memcpy(out, name.data(), name.size());
    out += name.size();
    *out++ = '"';
    *out++ = ':';
    if (pretty_) *out++ = ' ';
    Wrote(out);
    return;
  }
  Wrote(Separator(Room(kMaximumSeparator), hasItems));
  Quoted(name);
  Append(pretty_ ? ": " : ":", pretty_ ? 2 : 1);
}

void GltfJsonWriter::String(std::string_view text) {
  bool hasItems = false;
  if (!BeforeValue(hasItems)) return;
  if (depth_ > 0 && !open_[depth_ - 1].isObject) Wrote(Separator(Room(kMaximumSeparator), hasItems));
  Quoted(text);
}

void GltfJsonWriter::Number(double value) {
  bool hasItems = false;
  if (!BeforeValue(hasItems)) return;
  char* out = Room(kMaximumSeparator + kGltfNumberBufferSize);
  if (depth_ > 0 && !open_[depth_ - 1].isObject) out = Separator(out, hasItems);
  char buffer[kGltfNumberBufferSize];
  const std::size_t length = FormatGltfNumber(value, buffer);
  std::memcpy(out, buffer, length);
  Wrote(out + length);
}

void GltfJsonWriter::Integer(long long value) {
  bool hasItems = false;
  if (!BeforeValue(hasItems)) return;
  char* out = Room(kMaximumSeparator + 24);
  if (depth_ > 0 && !open_[depth_ - 1].isObject) out = Separator(out, hasItems);
  Wrote(std::to_chars(out, out + 24, value).ptr);
}

void GltfJsonWriter::Bool(bool value) {
  bool hasItems = false;
  if (!BeforeValue(hasItems)) return;
  char* out = Room(kMaximumSeparator + 5);
  if (depth_ > 0 && !open_[depth_ - 1].isObject) out = Separator(out, hasItems);
  const std::string_view word = value ? "true" : "false";
  std::memcpy(out, word.data(), word.size());
  Wrote(out + word.size());
}

void GltfJsonWriter::Raw(std::string_view value) {
  bool hasItems = false;
  if (!BeforeValue(hasItems)) return;
  if (depth_ > 0 && !open_[depth_ - 1].isObject) Wrote(Separator(Room(kMaximumSeparator), hasItems));
  Append(value.data(), value.size());
}

void GltfJsonWriter::Members(std::string_view members) {
  if (depth_ == 0 || !open_[depth_ - 1].isObject || keyWritten_) return Fault();
  if (members.empty()) return;
  if (open_[depth_ - 1].hasItems) Append(",", 1);
  open_[depth_ - 1].hasItems = true;
  Append(members.data(), members.size());
}

void GltfJsonWriter::Quoted(std::string_view text) {
  Append("\"", 1);
  std::size_t run = 0;  // the start of the bytes not yet copied
  std::size_t i = 0;
  bool valid = true;
  while (i < text.size()) {
    if (i + 8 <= text.size()) {
      std::uint64_t word;
      std::memcpy(&word, text.data() + i, sizeof word);
      if (PlainWord(word)) {
        i += 8;
        continue;
      }
    }
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte >= 0x20 && byte < 0x80 && byte != '"' && byte != '\\') {
      ++i;
      continue;
    }
    if (byte >= 0x80) {
      const std::size_t length = SequenceLength(text, i);
      if (length != 0) {
        i += length;
        continue;
      }
    }
    Append(text.data() + run, i - run);
    char escape[6] = {'\\', 0, 0, 0, 0, 0};
    std::size_t length = 2;
    switch (byte) {
      case '"': escape[1] = '"'; break;
      case '\\': escape[1] = '\\'; break;
      case '\b': escape[1] = 'b'; break;
      case '\f': escape[1] = 'f'; break;
      case '\n': escape[1] = 'n'; break;
      case '\r': escape[1] = 'r'; break;
      case '\t': escape[1] = 't'; break;
      default:
        if (byte < 0x20) {
          escape[1] = 'u';
          escape[2] = '0';
          escape[3] = '0';
          escape[4] = kHexDigits[byte >> 4];
          escape[5] = kHexDigits[byte & 0xF];
          length = 6;
        } else {
          std::memcpy(escape, kReplacement, 3);
          length = 3;
          valid = false;
        }
    }
    Append(escape, length);
    run = ++i;
  }
  Append(text.data() + run, text.size() - run);
  Append("\"", 1);
  if (!valid && notUtf8_.empty()) notUtf8_ = Shown(text);
}

}  // namespace gltf
}  // namespace Norva
