#include "jsonexport/JsonTextWriter.h"

#include <array>
#include <cstdint>
#include <cstring>

#include "jsonexport/JsonNumber.h"
#include "norvacore/Utilities.h"

namespace Norva {

namespace {

// For each byte, what it becomes inside a JSON string: 0 when it stays as it
// is, the letter of its short escape, or 'u' for the \u00XX form.
constexpr std::array<char, 256> MakeEscapeTable() {
  std::array<char, 256> table{};
  for (int byte = 0; byte < 0x20; ++byte) table[byte] = 'u';
  table['"'] = '"';
  table['\\'] = '\\';
  table['\b'] = 'b';
  table['\f'] = 'f';
  table['\n'] = 'n';
  table['\r'] = 'r';
  table['\t'] = 't';
  return table;
}
constexpr std::array<char, 256> kEscapes = MakeEscapeTable();

inline char EscapeOf(char byte) { return kEscapes[static_cast<unsigned char>(byte)]; }

// Whether any of the eight bytes of word needs an escape: one below 0x20, a
// quote or a backslash (each test is exact for "any byte").
inline bool NeedsEscape(std::uint64_t word) {
  constexpr std::uint64_t kOnes = 0x0101010101010101u;
  constexpr std::uint64_t kHighs = 0x8080808080808080u;
  const std::uint64_t quotes = word ^ (kOnes * '"');
  const std::uint64_t backslashes = word ^ (kOnes * '\\');
  return (((word - kOnes * 0x20) & ~word) | ((quotes - kOnes) & ~quotes) | ((backslashes - kOnes) & ~backslashes)) &
         kHighs;
}

// The position of the first byte of text that needs an escape, or its size.
// Names, ids and paths rarely hold one, so eight bytes are tested at a time.
std::size_t FirstEscape(std::string_view text) {
  std::size_t i = 0;
  for (; i + 8 <= text.size(); i += 8) {
    std::uint64_t word;
    std::memcpy(&word, text.data() + i, sizeof word);
    if (NeedsEscape(word)) break;
  }
  for (; i < text.size(); ++i) {
    if (EscapeOf(text[i]) != 0) return i;
  }
  return text.size();
}

// The length of text quoted and escaped; first is FirstEscape(text).
std::size_t QuotedLength(std::string_view text, std::size_t first) {
  std::size_t length = text.size() + 2;
  for (std::size_t i = first; i < text.size(); ++i) {
    const char escape = EscapeOf(text[i]);
    if (escape != 0) length += escape == 'u' ? 5 : 1;
  }
  return length;
}

// Writes text quoted and escaped at out, QuotedLength(text, first) bytes;
// runs that need nothing are copied whole. Answers the end.
char* WriteQuoted(char* out, std::string_view text, std::size_t first) {
  static const char kHexDigits[] = "0123456789abcdef";
  *out++ = '"';
  // An empty text may have no bytes at all (a null data pointer), which
  // memcpy must not be given even for a length of 0.
  if (first > 0) std::memcpy(out, text.data(), first);
  out += first;
  std::size_t runStart = first;
  for (std::size_t i = first; i < text.size(); ++i) {
    const char escape = EscapeOf(text[i]);
    if (escape == 0) continue;
    std::memcpy(out, text.data() + runStart, i - runStart);
    out += i - runStart;
    runStart = i + 1;
    *out++ = '\\';
    *out++ = escape;
    if (escape == 'u') {
      const auto byte = static_cast<unsigned char>(text[i]);
      *out++ = '0';
      *out++ = '0';
      *out++ = kHexDigits[byte >> 4];
      *out++ = kHexDigits[byte & 0xf];
    }
  }
  if (text.size() > runStart) std::memcpy(out, text.data() + runStart, text.size() - runStart);
  out += text.size() - runStart;
  *out++ = '"';
  return out;
}

char* WriteIndent(char* out, int level) {
  std::memset(out, '\t', static_cast<std::size_t>(level));
  return out + level;
}

// A call out of order is a fault of the writer's caller inside this library,
// not of its input: it is reported at the framework's assertion point and
// dropped, so that the writer's own state stays sound.
bool Misused() {
  AssertOption::IsAssertEnabled();
  return false;
}

}  // namespace

template <class Text>
BasicJsonTextWriter<Text>::BasicJsonTextWriter(Text& text, int level) : text_(text), level_(level) {}

// Each call writes its bytes as one piece: the text grows once, and the
// bytes go in by pointer, which costs far less than a call per token.
template <class Text>
void BasicJsonTextWriter<Text>::Append(const char* bytes, std::size_t count) {
  std::memcpy(ExtendText(text_, count), bytes, count);
}

template <class Text>
bool BasicJsonTextWriter<Text>::BeforeValue() {
  if (depth_ == 0) return true;
  Container& container = open_[depth_ - 1];
  if (container.isObject) {
    if (!keyWritten_) return Misused();  // a member without a key
    keyWritten_ = false;
    return true;
  }
  if (container.hasItems) Append(", ", 2);
  container.hasItems = true;
  return true;
}

template <class Text>
void BasicJsonTextWriter<Text>::BeginObject() {
  if (depth_ == kMaximumDepth) {
    Misused();  // nested too deeply
    return;
  }
  if (!BeforeValue()) return;
  open_[depth_++] = Container{true, false};
  *ExtendText(text_, 1) = '{';
}

template <class Text>
void BasicJsonTextWriter<Text>::EndObject() {
  if (depth_ == 0 || !open_[depth_ - 1].isObject || keyWritten_) {
    Misused();  // no object to close
    return;
  }
  --depth_;
  // An empty object breaks its line too.
  const int level = level_ + depth_;
  char* out = ExtendText(text_, static_cast<std::size_t>(level) + 2);
  *out++ = '\n';
  out = WriteIndent(out, level);
  *out = '}';
}

template <class Text>
void BasicJsonTextWriter<Text>::BeginArray() {
  if (depth_ == kMaximumDepth) {
    Misused();  // nested too deeply
    return;
  }
  if (!BeforeValue()) return;
  open_[depth_++] = Container{false, false};
  *ExtendText(text_, 1) = '[';
}

template <class Text>
void BasicJsonTextWriter<Text>::EndArray() {
  if (depth_ == 0 || open_[depth_ - 1].isObject) {
    Misused();  // no array to close
    return;
  }
  --depth_;
  *ExtendText(text_, 1) = ']';
}

template <class Text>
void BasicJsonTextWriter<Text>::Key(std::string_view name) {
  if (depth_ == 0 || !open_[depth_ - 1].isObject || keyWritten_) {
    Misused();  // a key outside an object, or two in a row
    return;
  }
  Container& container = open_[depth_ - 1];
  const int level = level_ + depth_;
  const std::size_t separator = container.hasItems ? 1 : 0;
  const std::size_t first = FirstEscape(name);
  char* out = ExtendText(text_, separator + 1 + static_cast<std::size_t>(level) + QuotedLength(name, first) + 2);
  if (container.hasItems) *out++ = ',';
  container.hasItems = true;
  *out++ = '\n';
  out = WriteIndent(out, level);
  out = WriteQuoted(out, name, first);
  *out++ = ':';
  *out = '\t';
  keyWritten_ = true;
}

template <class Text>
void BasicJsonTextWriter<Text>::String(std::string_view text) {
  if (!BeforeValue()) return;
  const std::size_t first = FirstEscape(text);
  WriteQuoted(ExtendText(text_, QuotedLength(text, first)), text, first);
}

template <class Text>
void BasicJsonTextWriter<Text>::Number(double value) {
  if (!BeforeValue()) return;
  char buffer[kJsonNumberBufferSize];
  Append(buffer, FormatJsonNumber(value, buffer));
}

template <class Text>
void BasicJsonTextWriter<Text>::Bool(bool value) {
  if (!BeforeValue()) return;
  if (value) {
    Append("true", 4);
  } else {
    Append("false", 5);
  }
}

template <class Text>
void BasicJsonTextWriter<Text>::Raw(std::string_view value) {
  if (!BeforeValue()) return;
  RawContinued(value);
}

template <class Text>
void BasicJsonTextWriter<Text>::RawContinued(std::string_view more) {
  // An empty piece may have no bytes at all, which memcpy must not be given.
  if (!more.empty()) Append(more.data(), more.size());
}

template class BasicJsonTextWriter<std::string>;
template class BasicJsonTextWriter<MaterialTexts>;

}  // namespace Norva
