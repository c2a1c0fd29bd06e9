// Platform text types.
//
// IString is the common base through which the asset API takes and fills
// text: every string argument of the API is an IString, and an out argument
// may be any of the three kinds. UTF8String holds UTF-8 bytes, WideString
// wchar_t text, UTF16String char16_t text. Conversions replace invalid
// sequences with U+FFFD and never fail.
#pragma once

#include <cstddef>
#include <string>

#include "corvane/platform/Export.h"

namespace corvane {
namespace platform {
namespace core {
namespace string {

class CORVANE_PLATFORM_API IString {
 public:
  virtual ~IString();
  // The text as UTF-8.
  virtual std::string toUtf8() const = 0;
  // Replaces the text with the given UTF-8.
  virtual void assignUtf8(const char* text, std::size_t length) = 0;
  virtual bool isEmpty() const = 0;

 protected:
  IString() = default;
  IString(const IString&) = default;
  IString& operator=(const IString&) = default;
};

class WideString;
class UTF16String;

class CORVANE_PLATFORM_API UTF8String : public IString {
 public:
  static const std::size_t npos = static_cast<std::size_t>(-1);

  UTF8String();
  UTF8String(const char* text);  // NOLINT: implicit, like the platform's
  UTF8String(const char* text, std::size_t length);
  explicit UTF8String(const std::string& text);
  explicit UTF8String(const WideString& text);
  explicit UTF8String(const UTF16String& text);
  explicit UTF8String(const IString& text);
  UTF8String(const UTF8String&);
  UTF8String& operator=(const UTF8String&);
  ~UTF8String() override;

  std::string toUtf8() const override;
  void assignUtf8(const char* text, std::size_t length) override;
  bool isEmpty() const override;

  const char* value() const;          // null-terminated; valid until changed
  const std::string& string() const;  // the bytes
  std::size_t length() const;

  bool operator==(const UTF8String& other) const;
  bool operator!=(const UTF8String& other) const;
  bool operator<(const UTF8String& other) const;

  // Byte offset of the first occurrence at or after start, or npos.
  std::size_t find(const UTF8String& text, std::size_t start = 0) const;
  UTF8String substr(std::size_t start, std::size_t count = npos) const;
  UTF8String& concat(const UTF8String& text);
  int compare(const UTF8String& other) const;  // <0, 0 or >0, bytewise

 private:
  std::string text_;
};

class CORVANE_PLATFORM_API WideString : public IString {
 public:
  WideString();
  WideString(const wchar_t* text);  // NOLINT
  explicit WideString(const std::wstring& text);
  explicit WideString(const UTF8String& text);
  explicit WideString(const IString& text);
  WideString(const WideString&);
  WideString& operator=(const WideString&);
  ~WideString() override;

  std::string toUtf8() const override;
  void assignUtf8(const char* text, std::size_t length) override;
  bool isEmpty() const override;

  const wchar_t* value() const;
  const std::wstring& string() const;
  bool operator==(const WideString& other) const;
  bool operator!=(const WideString& other) const;
  bool operator<(const WideString& other) const;
  WideString copy() const;

 private:
  std::wstring text_;
};

class CORVANE_PLATFORM_API UTF16String : public IString {
 public:
  UTF16String();
  UTF16String(const char16_t* text);  // NOLINT
  explicit UTF16String(const std::u16string& text);
  explicit UTF16String(const wchar_t* text);
  explicit UTF16String(const UTF8String& text);
  explicit UTF16String(const IString& text);
  UTF16String(const UTF16String&);
  UTF16String& operator=(const UTF16String&);
  ~UTF16String() override;

  std::string toUtf8() const override;
  void assignUtf8(const char* text, std::size_t length) override;
  bool isEmpty() const override;

  const char16_t* value() const;
  const std::u16string& string() const;
  // The text as wchar_t (UTF-16 or UTF-32 by the width of wchar_t).
  std::wstring wide() const;
  bool operator==(const UTF16String& other) const;
  bool operator!=(const UTF16String& other) const;
  UTF16String copy() const;

 private:
  std::u16string text_;
};

}  // namespace string
}  // namespace core
}  // namespace platform
}  // namespace corvane
