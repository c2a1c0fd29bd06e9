// Framework text types.
//
// UTF8String holds UTF-8 bytes; UTF16String holds wchar_t text (UTF-16 where
// wchar_t is 16 bits wide, UTF-32 where it is 32). Converting between the two
// is lossless for valid text; invalid sequences become U+FFFD and never fail.
// Both are plain values: copy freely, use from one thread at a time.
#pragma once

#include <string>

#include "norvacore/Export.h"

namespace Norva {

class UTF16String;

class NORVA_CORE_API UTF8String {
 public:
  UTF8String();
  UTF8String(const char* text);  // NOLINT: implicit by design, like the framework's
  UTF8String(const char* text, std::size_t length);
  explicit UTF8String(const std::string& text);
  UTF8String(const UTF16String& text);  // NOLINT: converts from UTF-16/32
  UTF8String(const UTF8String&);
  UTF8String& operator=(const UTF8String&);
  // Moving hands the text over without copying it; the source is left empty.
  UTF8String(UTF8String&&) noexcept;
  UTF8String& operator=(UTF8String&&) noexcept;
  ~UTF8String();

  // Null-terminated UTF-8; valid until the string changes.
  const char* Value() const;
  std::size_t Length() const;  // in bytes
  bool IsEmpty() const;

  bool operator==(const UTF8String& other) const;
  bool operator!=(const UTF8String& other) const;
  bool operator<(const UTF8String& other) const;

 private:
  std::string text_;
};

class NORVA_CORE_API UTF16String {
 public:
  UTF16String();
  UTF16String(const wchar_t* text);  // NOLINT
  explicit UTF16String(const std::wstring& text);
  UTF16String(const UTF8String& text);  // NOLINT: converts from UTF-8
  UTF16String(const UTF16String&);
  UTF16String& operator=(const UTF16String&);
  ~UTF16String();

  // Null-terminated wide text; valid until the string changes.
  const wchar_t* Value() const;
  std::size_t Length() const;  // in wchar_t units
  bool IsEmpty() const;

  UTF16String operator+(const UTF16String& other) const;
  bool operator==(const UTF16String& other) const;
  bool operator!=(const UTF16String& other) const;
  bool operator<(const UTF16String& other) const;

 private:
  std::wstring text_;
};

}  // namespace Norva
