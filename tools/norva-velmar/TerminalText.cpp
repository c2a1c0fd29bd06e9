/*
 * Makes input text printable in one left-to-right pass in Clean, which Printable and Escaped
 * share; they differ in its quoted flag and the outer quotes. Clean copies plain ASCII in runs,
 * asks SequenceLength about whatever stops a run, and writes what may not pass as an escape.
 * JsonPrintable is a separate, simpler pass that leaves the JSON syntax alone.
 */
#include "TerminalText.h"

#include <cstdio>

namespace velmar {

namespace {

// The length of the valid UTF-8 sequence at text[at], or 0.
std::size_t SequenceLength(const std::string& text, std::size_t at) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(at);
  if (lead < 0x80) return 1;
  std::size_t length = 0;
  unsigned long code = 0;
  // C0 and C1 are left out because they could only start overlong forms, so two-byte sequences
  // need no check at the end.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    code = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    code = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    code = lead & 0x07;
  } else {
    return 0;
  }
  // A sequence cut off by the end of the text is invalid; this also keeps the loop below inside
  // the text.
  if (at + length > text.size()) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(at + i) & 0xC0) != 0x80) return 0;
    code = (code << 6) | (byte(at + i) & 0x3F);
  }
  // Overlong forms, surrogates and code points past U+10FFFF are no UTF-8.
  if ((length == 3 && code < 0x800) || (length == 4 && (code < 0x10000 || code > 0x10FFFF)) ||
      (code >= 0xD800 && code <= 0xDFFF)) {
    return 0;
  }
  return length;
}

std::string Code(const char* format, unsigned int value) {
  char text[8];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

// Printable, with the escapes of Escaped when quoted is true.
std::string Clean(const std::string& text, bool quoted) {
  // Printable ASCII that needs no escape goes over in runs.
  const auto plain = [quoted](unsigned char c) { return c >= 0x20 && c < 0x7F && !(quoted && (c == '"' || c == '\\')); };
  std::string out;
  out.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    std::size_t run = at;
    while (run < text.size() && plain(static_cast<unsigned char>(text[run]))) ++run;
    if (run > at) {
      out.append(text, at, run - at);
      at = run;
      continue;
    }
    const auto c = static_cast<unsigned char>(text[at]);
    const std::size_t length = SequenceLength(text, at);
    if (length == 0) {
      // Only one byte is consumed, so decoding resumes at the next one: E2 41 gives \xe2 and then
      // A.
      out += Code("\\x%02x", c);
      ++at;
      continue;
    }
    if (length == 2 && c == 0xC2 && static_cast<unsigned char>(text[at + 1]) < 0xA0) {
      out += Code("\\u%04x", static_cast<unsigned char>(text[at + 1]));  // C1 control
    } else if (quoted && c == '"') {
      out += "\\\"";
    } else if (quoted && c == '\\') {
      out += "\\\\";
    } else if (quoted && c == '\n') {
      out += "\\n";
    } else if (quoted && c == '\r') {
      out += "\\r";
    } else if (quoted && c == '\t') {
      out += "\\t";
    } else if (c < 0x20 || c == 0x7F) {
      out += Code("\\x%02x", c);
    } else {
      out.append(text, at, length);
    }
    at += length;
  }
  return out;
}

}  // namespace

std::string Printable(const std::string& text) { return Clean(text, false); }

std::string Escaped(const std::string& text) { return "\"" + Clean(text, true) + "\""; }

std::string JsonPrintable(const std::string& json) {
  std::string out;
  for (std::size_t at = 0; at < json.size(); ++at) {
    const auto c = static_cast<unsigned char>(json[at]);
    // C0 controls need no case: JSON strings hold them escaped already, and between tokens they
    // are whitespace.
    if (c == 0x7F) {
      out += "\\u007f";
    } else if (c == 0xC2 && at + 1 < json.size() && static_cast<unsigned char>(json[at + 1]) >= 0x80 &&
               static_cast<unsigned char>(json[at + 1]) < 0xA0) {
      out += Code("\\u%04x", static_cast<unsigned char>(json[++at]));
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

}  // namespace velmar
