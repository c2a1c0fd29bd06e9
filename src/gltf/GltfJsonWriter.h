// Writes the JSON text of a glTF document straight into a string, in one of
// two forms: pretty (a line per member and per array element, indented by
// two spaces a level, "key": value; what a .gltf holds) or compact (no
// white space at all; the JSON chunk of a .glb). Members are written in the
// order the caller gives them; the export gives them sorted by name.
//
// Numbers: the shortest text that reads back as the same double, laid out
// as printf's %g lays it out (fixed from 1e-4 up to 1e15, else with an
// exponent of at least two digits), always with a '.' or an exponent, so a
// double never reads back as an integer; Integer writes integers. NaN and
// infinities become null, which JSON can hold.
//
// Strings must be UTF-8: '"', '\\' and control characters are escaped (the
// short escapes where JSON has one, else \u00xx), every other byte is
// copied. A text that is not UTF-8 (a stray or missing continuation byte,
// an overlong form, a surrogate, beyond U+10FFFF) is written with U+FFFD in
// place of each byte that starts no whole sequence, so that the text stays
// JSON, and the writer remembers the first such text: the caller then
// refuses the document.
//
// The caller opens and closes containers in order and gives every member a
// Key before its value; a call out of order (or nesting deeper than 16) is
// a fault of this library, noted as Misused() and otherwise ignored.
//
// While it writes, the string holds room beyond the text (so that a token
// costs one bounds check, not a call into the string per piece): the text
// is whole once Finish is called, or the writer is gone.
// Allocation failures throw std::bad_alloc. One thread at a time.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace Norva {
namespace gltf {

class GltfJsonWriter {
 public:
  enum class Form { kPretty, kCompact };

  // Appends to text. The first container opened is at nesting `level` (at
  // most 8), so that a value written apart can go into a document at that
  // level (Raw).
  GltfJsonWriter(std::string& text, Form form, int level = 0);
  GltfJsonWriter(const GltfJsonWriter&) = delete;
  GltfJsonWriter& operator=(const GltfJsonWriter&) = delete;
  ~GltfJsonWriter() { Finish(); }

  // Trims the room off the string, leaving the text alone in it. Writing
  // may go on after.
  void Finish() { text_.resize(length_); }

  void BeginObject();
  void EndObject();
  void BeginArray();
  void EndArray();
  // The name of the next member of the open object.
  void Key(std::string_view name);

  void String(std::string_view text);
  void Number(double value);
  void Integer(long long value);
  void Bool(bool value);
  // A value already in text form, written by a writer of the same form at
  // this writer's current level.
  void Raw(std::string_view value);
  // Members of the open object already in text form: what a writer of the
  // same form at this level wrote into an object of its own, that object's
  // opening brace left off.
  void Members(std::string_view members);

  // The first text that was not UTF-8, its bad bytes shown as \xNN; empty
  // while every text was.
  const std::string& NotUtf8() const { return notUtf8_; }
  // Whether a call came out of order.
  bool Misused() const { return misused_; }

 private:
  static constexpr int kMaximumDepth = 16;
  struct Container {
    bool isObject;
    bool hasItems;
  };

  // Room for count more bytes at the end of the text.
  char* Room(std::size_t count) {
    if (text_.size() - length_ < count) Grow(count);
    return &text_[length_];
  }
  void Grow(std::size_t count);
  void Wrote(const char* end) { length_ = static_cast<std::size_t>(end - text_.data()); }
  void Append(const char* bytes, std::size_t count);
  // Writes the separator and line break that go before an item at depth_:
  // at most kMaximumSeparator bytes.
  char* Separator(char* out, bool hasItems) const;
  bool BeforeValue(bool& hasItems);
  void Begin(bool isObject);
  void Quoted(std::string_view text);
  void Fault() { misused_ = true; }

  static constexpr int kMaximumLevel = 8;
  static constexpr std::size_t kMaximumSeparator = 2 + 2 * (kMaximumDepth + kMaximumLevel);

  std::string& text_;
  std::size_t length_;
  const bool pretty_;
  const int level_;
  Container open_[kMaximumDepth];
  int depth_ = 0;
  bool keyWritten_ = false;
  bool misused_ = false;
  std::string notUtf8_;
};

// The number form above, into buffer (not terminated); answers the length.
constexpr std::size_t kGltfNumberBufferSize = 32;
std::size_t FormatGltfNumber(double value, char (&buffer)[kGltfNumberBufferSize]);

}  // namespace gltf
}  // namespace Norva
