// Writes JSON straight into a string in the material document's fixed text
// form: an object breaks a line before each member and before its closing
// brace, indenting by one tab per nesting level, with a tab after the
// member's colon; an array keeps its elements on one line, separated by a
// comma and a space; numbers take our own form (JsonNumber.h); no final
// line feed.
//
// Nothing is built in between, so a document costs one growing string
// instead of an item per value. The writer appends to a std::string, or to
// the material texts of an export (MaterialTexts.h), which take each byte
// without first filling the room it needs. The caller opens and closes
// containers in order and gives every object member a Key before its value. A call that
// breaks this (or nests deeper than 32) is a fault of this library: it is
// reported at the framework's assertion point (AssertOption) and does
// nothing, so the writer stays sound though the text is then no document.
// Allocation failures throw std::bad_alloc. One thread at a time.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "jsonexport/JsonNumber.h"
#include "jsonexport/MaterialTexts.h"

namespace Norva {

// The pieces of the text form, inline so that each call of the writer
// compiles into its caller, literal names folded.
namespace jsontext {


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
inline constexpr std::array<char, 256> kEscapes = MakeEscapeTable();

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
inline std::size_t FirstEscape(std::string_view text) {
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
inline std::size_t QuotedLength(std::string_view text, std::size_t first) {
  std::size_t length = text.size() + 2;
  for (std::size_t i = first; i < text.size(); ++i) {
    const char escape = EscapeOf(text[i]);
    if (escape != 0) length += escape == 'u' ? 5 : 1;
  }
  return length;
}

// Writes text quoted and escaped at out, QuotedLength(text, first) bytes;
// runs that need nothing are copied whole. Answers the end.
inline char* WriteQuoted(char* out, std::string_view text, std::size_t first) {
  constexpr char kHexDigits[] = "0123456789abcdef";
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

inline char* WriteIndent(char* out, int level) {
  std::memset(out, '\t', static_cast<std::size_t>(level));
  return out + level;
}


// A call out of order is a fault of the writer's caller inside this library,
// not of its input: it is reported at the framework's assertion point and
// dropped, so that the writer's own state stays sound. Answers false.
bool Misused();

}  // namespace jsontext

// Room for count more bytes at the end of text, which the caller fills at
// once.
inline char* ExtendText(std::string& text, std::size_t count) {
  const std::size_t size = text.size();
  text.resize(size + count);
  return &text[size];
}
inline char* ExtendText(MaterialTexts& text, std::size_t count) { return text.Extend(count); }

// Appends count bytes, which must not be empty, to text: a string copies them
// in without filling the room first.
inline void AppendText(std::string& text, const char* bytes, std::size_t count) { text.append(bytes, count); }
inline void AppendText(MaterialTexts& text, const char* bytes, std::size_t count) {
  std::memcpy(text.Extend(count), bytes, count);
}

template <class Text>
class BasicJsonTextWriter {
 public:
  // Appends to text. The first container opened is at nesting `level`, so
  // that a value can be written apart and put into a document at that level
  // later (with Raw).
  explicit BasicJsonTextWriter(Text& text, int level = 0);
  BasicJsonTextWriter(const BasicJsonTextWriter&) = delete;
  BasicJsonTextWriter& operator=(const BasicJsonTextWriter&) = delete;

  void BeginObject();
  void EndObject();
  void BeginArray();
  void EndArray();
  // The name of the next member of the open object.
  void Key(std::string_view name);

  // Values: the next element of the open array, the value of the member just
  // named, or the whole text when no container is open.
  // Every byte is kept: control bytes (NUL among them) are escaped, all
  // others, UTF-8 sequences included, are copied as they are.
  void String(std::string_view text);
  void Number(double value);
  void Bool(bool value);
  // A value already in the text form, written at this writer's current
  // level (see the constructor).
  void Raw(std::string_view value);
  // More of the value that Raw began, right after what came before: a value
  // kept in pieces.
  void RawContinued(std::string_view more);

 private:
  static constexpr int kMaximumDepth = 32;
  struct Container {
    bool isObject;
    bool hasItems;
  };

  // False, after the assertion point, when no value may come now.
  bool BeforeValue();
  void Append(const char* bytes, std::size_t count);

  Text& text_;
  int level_;
  Container open_[kMaximumDepth];
  int depth_ = 0;
  bool keyWritten_ = false;
};

using JsonTextWriter = BasicJsonTextWriter<std::string>;
// Writes one material of an export among the others (MaterialTexts.h).
using MaterialTextWriter = BasicJsonTextWriter<MaterialTexts>;

template <class Text>
BasicJsonTextWriter<Text>::BasicJsonTextWriter(Text& text, int level) : text_(text), level_(level) {}

// Each call writes its bytes as one piece: the text grows once, and the
// bytes go in by pointer, which costs far less than a call per token.
template <class Text>
void BasicJsonTextWriter<Text>::Append(const char* bytes, std::size_t count) {
  AppendText(text_, bytes, count);
}

template <class Text>
bool BasicJsonTextWriter<Text>::BeforeValue() {
  if (depth_ == 0) return true;
  Container& container = open_[depth_ - 1];
  if (container.isObject) {
    if (!keyWritten_) return jsontext::Misused();  // a member without a key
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
    jsontext::Misused();  // nested too deeply
    return;
  }
  if (!BeforeValue()) return;
  open_[depth_++] = Container{true, false};
  *ExtendText(text_, 1) = '{';
}

template <class Text>
void BasicJsonTextWriter<Text>::EndObject() {
  if (depth_ == 0 || !open_[depth_ - 1].isObject || keyWritten_) {
    jsontext::Misused();  // no object to close
    return;
  }
  --depth_;
  // An empty object breaks its line too.
  const int level = level_ + depth_;
  char* out = ExtendText(text_, static_cast<std::size_t>(level) + 2);
  *out++ = '\n';
  out = jsontext::WriteIndent(out, level);
  *out = '}';
}

template <class Text>
void BasicJsonTextWriter<Text>::BeginArray() {
  if (depth_ == kMaximumDepth) {
    jsontext::Misused();  // nested too deeply
    return;
  }
  if (!BeforeValue()) return;
  open_[depth_++] = Container{false, false};
  *ExtendText(text_, 1) = '[';
}

template <class Text>
void BasicJsonTextWriter<Text>::EndArray() {
  if (depth_ == 0 || open_[depth_ - 1].isObject) {
    jsontext::Misused();  // no array to close
    return;
  }
  --depth_;
  *ExtendText(text_, 1) = ']';
}

template <class Text>
void BasicJsonTextWriter<Text>::Key(std::string_view name) {
  if (depth_ == 0 || !open_[depth_ - 1].isObject || keyWritten_) {
    jsontext::Misused();  // a key outside an object, or two in a row
    return;
  }
  Container& container = open_[depth_ - 1];
  const int level = level_ + depth_;
  const std::size_t separator = container.hasItems ? 1 : 0;
  const std::size_t first = jsontext::FirstEscape(name);
  char* out =
      ExtendText(text_, separator + 1 + static_cast<std::size_t>(level) + jsontext::QuotedLength(name, first) + 2);
  if (container.hasItems) *out++ = ',';
  container.hasItems = true;
  *out++ = '\n';
  out = jsontext::WriteIndent(out, level);
  out = jsontext::WriteQuoted(out, name, first);
  *out++ = ':';
  *out = '\t';
  keyWritten_ = true;
}

template <class Text>
void BasicJsonTextWriter<Text>::String(std::string_view text) {
  if (!BeforeValue()) return;
  const std::size_t first = jsontext::FirstEscape(text);
  jsontext::WriteQuoted(ExtendText(text_, jsontext::QuotedLength(text, first)), text, first);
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

}  // namespace Norva
