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
// without first filling the room it needs. The caller opens and closes containers in
// order and gives every object member a Key before its value. A call that
// breaks this (or nests deeper than 32) is a fault of this library: it is
// reported at the framework's assertion point (AssertOption) and does
// nothing, so the writer stays sound though the text is then no document.
// Allocation failures throw std::bad_alloc. One thread at a time.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "jsonexport/MaterialTexts.h"

namespace Norva {

// Room for count more bytes at the end of text, which the caller fills at
// once.
inline char* ExtendText(std::string& text, std::size_t count) {
  const std::size_t size = text.size();
  text.resize(size + count);
  return &text[size];
}
inline char* ExtendText(MaterialTexts& text, std::size_t count) { return text.Extend(count); }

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

extern template class BasicJsonTextWriter<std::string>;
extern template class BasicJsonTextWriter<MaterialTexts>;

}  // namespace Norva
