/*
 * Backs three string classes, each of which keeps its text in one standard string: UTF-8 bytes,
 * wide characters or UTF-16 units. UTF-8 is the form they share: toUtf8() gives it, assignUtf8()
 * takes it, and the constructors from IString go through it. Conversions are done by the hostutf
 * functions when an object is built, assigned or asked for another form, so no second encoding is
 * cached. A null character pointer counts as empty text.
 */
#include "corvane/platform/core/String.h"

#include "Utf.h"

namespace corvane {
namespace platform {
namespace core {
namespace string {

IString::~IString() = default;

UTF8String::UTF8String() = default;
UTF8String::UTF8String(const char* text) : text_(text ? text : "") {}
// With an explicit length, zero bytes inside the text are kept, whereas the constructor above
// stops at the first one. A null text gives an empty string whatever the length says.
UTF8String::UTF8String(const char* text, std::size_t length) : text_(text ? std::string(text, length) : std::string()) {}
UTF8String::UTF8String(const std::string& text) : text_(text) {}
UTF8String::UTF8String(const WideString& text) : text_(hostutf::WideToUtf8(text.string())) {}
UTF8String::UTF8String(const UTF16String& text) : text_(hostutf::Utf16ToUtf8(text.string())) {}
UTF8String::UTF8String(const IString& text) : text_(text.toUtf8()) {}
UTF8String::UTF8String(const UTF8String&) = default;
UTF8String& UTF8String::operator=(const UTF8String&) = default;
UTF8String::~UTF8String() = default;

std::string UTF8String::toUtf8() const { return text_; }
void UTF8String::assignUtf8(const char* text, std::size_t length) {
  // Into the room the string has: callers that read many texts into one
  // string allocate once, not once per text.
  if (text == nullptr) {
    text_.clear();
  } else {
    text_.assign(text, length);
  }
}
bool UTF8String::isEmpty() const { return text_.empty(); }
// The pointer leads into this object's own buffer, so a later assignUtf8(), concat() or assignment
// can invalidate it, as does destruction.
const char* UTF8String::value() const { return text_.c_str(); }
const std::string& UTF8String::string() const { return text_; }
// Counts bytes, not characters: "é" has length 2. The positions in find() and substr() are byte
// offsets too.
std::size_t UTF8String::length() const { return text_.size(); }
bool UTF8String::operator==(const UTF8String& other) const { return text_ == other.text_; }
bool UTF8String::operator!=(const UTF8String& other) const { return text_ != other.text_; }
bool UTF8String::operator<(const UTF8String& other) const { return text_ < other.text_; }
std::size_t UTF8String::find(const UTF8String& text, std::size_t start) const {
  const std::size_t at = text_.find(text.text_, start);
  return at == std::string::npos ? npos : at;
}
UTF8String UTF8String::substr(std::size_t start, std::size_t count) const {
  // std::string::substr throws when start is past the end; this test answers empty text instead. A
  // count that is too large is cut to fit: on "abc", substr(1, 10) gives "bc" and substr(3, 1)
  // gives "".
  if (start >= text_.size()) return UTF8String();
  return UTF8String(text_.substr(start, count));
}
UTF8String& UTF8String::concat(const UTF8String& text) {
  text_ += text.text_;
  return *this;
}
int UTF8String::compare(const UTF8String& other) const { return text_.compare(other.text_); }

WideString::WideString() = default;
WideString::WideString(const wchar_t* text) : text_(text ? text : L"") {}
WideString::WideString(const std::wstring& text) : text_(text) {}
WideString::WideString(const UTF8String& text) : text_(hostutf::Utf8ToWide(text.string())) {}
// Goes through UTF-8 whatever encoding the source holds, so a source not held in UTF-8 is
// converted twice.
WideString::WideString(const IString& text) : text_(hostutf::Utf8ToWide(text.toUtf8())) {}
WideString::WideString(const WideString&) = default;
WideString& WideString::operator=(const WideString&) = default;
WideString::~WideString() = default;

std::string WideString::toUtf8() const { return hostutf::WideToUtf8(text_); }
void WideString::assignUtf8(const char* text, std::size_t length) {
  text_ = text ? hostutf::Utf8ToWide(std::string(text, length)) : std::wstring();
}
bool WideString::isEmpty() const { return text_.empty(); }
const wchar_t* WideString::value() const { return text_.c_str(); }
const std::wstring& WideString::string() const { return text_; }
bool WideString::operator==(const WideString& other) const { return text_ == other.text_; }
bool WideString::operator!=(const WideString& other) const { return text_ != other.text_; }
// Orders by wchar_t value, without locale rules. Where wchar_t is 16 bits, U+10000 starts with the
// unit D800 and sorts before U+FF5E, the reverse of their order as UTF-8 bytes.
bool WideString::operator<(const WideString& other) const { return text_ < other.text_; }
WideString WideString::copy() const { return *this; }

UTF16String::UTF16String() = default;
UTF16String::UTF16String(const char16_t* text) : text_(text ? text : u"") {}
UTF16String::UTF16String(const std::u16string& text) : text_(text) {}
// The width of wchar_t depends on the platform, so the text is converted rather than taken over as
// it is; null becomes an empty literal first.
UTF16String::UTF16String(const wchar_t* text) : text_(hostutf::WideToUtf16(text ? text : L"")) {}
UTF16String::UTF16String(const UTF8String& text) : text_(hostutf::Utf8ToUtf16(text.string())) {}
UTF16String::UTF16String(const IString& text) : text_(hostutf::Utf8ToUtf16(text.toUtf8())) {}
UTF16String::UTF16String(const UTF16String&) = default;
UTF16String& UTF16String::operator=(const UTF16String&) = default;
UTF16String::~UTF16String() = default;

std::string UTF16String::toUtf8() const { return hostutf::Utf16ToUtf8(text_); }
void UTF16String::assignUtf8(const char* text, std::size_t length) {
  // Builds a temporary byte string of exactly length bytes for the converter, so unlike the UTF-8
  // class this allocates afresh for longer texts.
  text_ = text ? hostutf::Utf8ToUtf16(std::string(text, length)) : std::u16string();
}
bool UTF16String::isEmpty() const { return text_.empty(); }
const char16_t* UTF16String::value() const { return text_.c_str(); }
const std::u16string& UTF16String::string() const { return text_; }
std::wstring UTF16String::wide() const { return hostutf::Utf16ToWide(text_); }
bool UTF16String::operator==(const UTF16String& other) const { return text_ == other.text_; }
bool UTF16String::operator!=(const UTF16String& other) const { return text_ != other.text_; }
UTF16String UTF16String::copy() const { return *this; }

}  // namespace string
}  // namespace core
}  // namespace platform
}  // namespace corvane
