/*
 * Implements the two text types as thin wrappers around std::string and std::wstring. Crossing
 * from one to the other goes through the hostutf converters, while the remaining operations work
 * on the stored units directly. Lengths are passed along explicitly, so text with embedded NULs
 * keeps its full extent.
 */
#include "norvacore/Strings.h"

#include <utility>

#include "Utf.h"

namespace Norva {

UTF8String::UTF8String() = default;
// Null becomes empty text, since building a std::string from a null pointer is undefined.
UTF8String::UTF8String(const char* text) : text_(text ? text : "") {}
// Takes exactly length bytes, NULs included; with a null pointer the length is ignored.
UTF8String::UTF8String(const char* text, std::size_t length) : text_(text ? std::string(text, length) : std::string()) {}
UTF8String::UTF8String(const std::string& text) : text_(text) {}
// Length-bounded, like the other direction: an embedded NUL must not end the text.
UTF8String::UTF8String(const UTF16String& text) : text_(hostutf::WideToUtf8(std::wstring(text.Value(), text.Length()))) {}
UTF8String::UTF8String(const UTF8String&) = default;
UTF8String& UTF8String::operator=(const UTF8String&) = default;
// The standard leaves a moved-from string in an unspecified state, so the clear is what makes the
// source reliably empty.
UTF8String::UTF8String(UTF8String&& other) noexcept : text_(std::move(other.text_)) { other.text_.clear(); }
UTF8String& UTF8String::operator=(UTF8String&& other) noexcept {
  // Without this check, moving a string onto itself would end in the clear and lose the text.
  if (this != &other) {
    text_ = std::move(other.text_);
    other.text_.clear();
  }
  return *this;
}
UTF8String::~UTF8String() = default;

const char* UTF8String::Value() const { return text_.c_str(); }
std::size_t UTF8String::Length() const { return text_.size(); }
bool UTF8String::IsEmpty() const { return text_.empty(); }
bool UTF8String::operator==(const UTF8String& other) const { return text_ == other.text_; }
bool UTF8String::operator!=(const UTF8String& other) const { return text_ != other.text_; }
// Orders by byte value, not by language rules: "Z" sorts before "a".
bool UTF8String::operator<(const UTF8String& other) const { return text_ < other.text_; }

UTF16String::UTF16String() = default;
UTF16String::UTF16String(const wchar_t* text) : text_(text ? text : L"") {}
UTF16String::UTF16String(const std::wstring& text) : text_(text) {}
UTF16String::UTF16String(const UTF8String& text) : text_(hostutf::Utf8ToWide(std::string(text.Value(), text.Length()))) {}
UTF16String::UTF16String(const UTF16String&) = default;
UTF16String& UTF16String::operator=(const UTF16String&) = default;
UTF16String::~UTF16String() = default;

const wchar_t* UTF16String::Value() const { return text_.c_str(); }
std::size_t UTF16String::Length() const { return text_.size(); }
bool UTF16String::IsEmpty() const { return text_.empty(); }
UTF16String UTF16String::operator+(const UTF16String& other) const { return UTF16String(text_ + other.text_); }
bool UTF16String::operator==(const UTF16String& other) const { return text_ == other.text_; }
bool UTF16String::operator!=(const UTF16String& other) const { return text_ != other.text_; }
bool UTF16String::operator<(const UTF16String& other) const { return text_ < other.text_; }

}  // namespace Norva
