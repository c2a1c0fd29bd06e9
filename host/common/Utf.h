// UTF conversions shared by the host libraries (header-only, internal).
// Invalid input (bad lead bytes, truncated or overlong sequences, surrogates
// out of place, code points above U+10FFFF) becomes U+FFFD; nothing throws
// except on memory exhaustion.
#pragma once

#include <cstddef>
#include <string>

namespace hostutf {

constexpr char32_t kReplacement = 0xFFFD;

// Decodes one code point from UTF-8 at text[i], advancing i by at least one.
inline char32_t DecodeUtf8(const char* text, std::size_t length, std::size_t& i) {
  const unsigned char lead = static_cast<unsigned char>(text[i]);
  if (lead < 0x80) {
    ++i;
    return lead;
  }
  std::size_t extra;
  char32_t code;
  char32_t minimum;
  if (lead >= 0xC2 && lead <= 0xDF) {
    extra = 1; code = lead & 0x1F; minimum = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    extra = 2; code = lead & 0x0F; minimum = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    extra = 3; code = lead & 0x07; minimum = 0x10000;
  } else {
    ++i;
    return kReplacement;
  }
  std::size_t j = i + 1;
  for (std::size_t k = 0; k < extra; ++k, ++j) {
    if (j >= length || (static_cast<unsigned char>(text[j]) & 0xC0) != 0x80) {
      i = j;  // resume at the byte that broke the sequence
      return kReplacement;
    }
    code = (code << 6) | (static_cast<unsigned char>(text[j]) & 0x3F);
  }
  i = j;
  if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return kReplacement;
  return code;
}

inline void AppendUtf8(std::string& out, char32_t code) {
  if (code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) code = kReplacement;
  if (code < 0x80) {
    out.push_back(static_cast<char>(code));
  } else if (code < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (code >> 6)));
    out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
  } else if (code < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (code >> 12)));
    out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (code >> 18)));
    out.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
  }
}

// Appends one code point as UTF-16 units to a string of 16-bit units.
template <typename Unit>
void AppendUtf16(std::basic_string<Unit>& out, char32_t code) {
  if (code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) code = kReplacement;
  if (code < 0x10000) {
    out.push_back(static_cast<Unit>(code));
  } else {
    code -= 0x10000;
    out.push_back(static_cast<Unit>(0xD800 + (code >> 10)));
    out.push_back(static_cast<Unit>(0xDC00 + (code & 0x3FF)));
  }
}

// Decodes one code point from 16-bit units, advancing i by at least one.
template <typename Unit>
char32_t DecodeUtf16(const Unit* text, std::size_t length, std::size_t& i) {
  const char32_t first = static_cast<char32_t>(text[i]) & 0xFFFF;
  ++i;
  if (first < 0xD800 || first > 0xDFFF) return first;
  if (first >= 0xDC00) return kReplacement;  // lone trail surrogate
  if (i >= length) return kReplacement;
  const char32_t second = static_cast<char32_t>(text[i]) & 0xFFFF;
  if (second < 0xDC00 || second > 0xDFFF) return kReplacement;  // lead without trail
  ++i;
  return 0x10000 + ((first - 0xD800) << 10) + (second - 0xDC00);
}

inline std::u16string Utf8ToUtf16(const std::string& in) {
  std::u16string out;
  out.reserve(in.size());
  for (std::size_t i = 0; i < in.size();) AppendUtf16(out, DecodeUtf8(in.data(), in.size(), i));
  return out;
}

inline std::string Utf16ToUtf8(const std::u16string& in) {
  std::string out;
  out.reserve(in.size());
  for (std::size_t i = 0; i < in.size();) AppendUtf8(out, DecodeUtf16(in.data(), in.size(), i));
  return out;
}

// wchar_t is UTF-16 where it is 16 bits wide and UTF-32 where it is 32.
inline std::wstring Utf8ToWide(const std::string& in) {
  std::wstring out;
  out.reserve(in.size());
  for (std::size_t i = 0; i < in.size();) {
    const char32_t code = DecodeUtf8(in.data(), in.size(), i);
    if (sizeof(wchar_t) == 2) {
      AppendUtf16(out, code);
    } else {
      out.push_back(static_cast<wchar_t>(code));
    }
  }
  return out;
}

inline std::string WideToUtf8(const std::wstring& in) {
  std::string out;
  out.reserve(in.size());
  if (sizeof(wchar_t) == 2) {
    for (std::size_t i = 0; i < in.size();) AppendUtf8(out, DecodeUtf16(in.data(), in.size(), i));
  } else {
    for (wchar_t unit : in) AppendUtf8(out, static_cast<char32_t>(unit));
  }
  return out;
}

inline std::u16string WideToUtf16(const std::wstring& in) {
  if (sizeof(wchar_t) == 2) return std::u16string(in.begin(), in.end());
  std::u16string out;
  for (wchar_t unit : in) AppendUtf16(out, static_cast<char32_t>(unit));
  return out;
}

inline std::wstring Utf16ToWide(const std::u16string& in) {
  if (sizeof(wchar_t) == 2) return std::wstring(in.begin(), in.end());
  std::wstring out;
  for (std::size_t i = 0; i < in.size();) out.push_back(static_cast<wchar_t>(DecodeUtf16(in.data(), in.size(), i)));
  return out;
}

}  // namespace hostutf
