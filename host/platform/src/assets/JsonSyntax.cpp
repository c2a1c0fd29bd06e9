#include "assets/JsonSyntax.h"

#include <vector>

namespace corvane {
namespace platform {
namespace assets {
namespace host {

namespace {

bool IsSpace(char c) { return static_cast<unsigned char>(c) <= 0x20; }

bool IsNumberByte(char c) { return (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.' || c == 'e' || c == 'E'; }

bool IsHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// A character of the text for a message: printable ASCII as it is, anything
// else by its code.
std::string Shown(char c) {
  const auto byte = static_cast<unsigned char>(c);
  if (c == '\'') return "\"'\"";
  if (byte > 0x20 && byte < 0x7F) return std::string("'") + c + "'";
  static const char kHex[] = "0123456789ABCDEF";
  return std::string("the byte 0x") + kHex[byte >> 4] + kHex[byte & 0xF];
}

// Walks the text as the grammar reads it, with an explicit stack so that no
// nesting depth can exhaust the machine's.
class Walker {
 public:
  Walker(const std::string& text, std::size_t at) : text_(text), at_(at) {}

  bool run(std::size_t& offset, std::string& message) {
    // What comes next: a value, or what follows one inside the innermost
    // container.
    bool wantValue = true;
    for (;;) {
      skipSpace();
      if (at_ >= text_.size()) return false;  // ends inside: told elsewhere
      const char c = text_[at_];
      if (wantValue) {
        if (c == '{') {
          open_.push_back('{');
          ++at_;
          skipSpace();
          if (at_ < text_.size() && text_[at_] == '}') {
            open_.pop_back();
            ++at_;
            wantValue = false;
          } else if (!memberName(offset, message)) {
            return true;
          }
          continue;
        }
        if (c == '[') {
          open_.push_back('[');
          ++at_;
          skipSpace();
          if (at_ < text_.size() && text_[at_] == ']') {
            open_.pop_back();
            ++at_;
            wantValue = false;
          }
          continue;
        }
        if (!scalar(offset, message)) return true;
        if (at_ > text_.size()) return false;
        wantValue = false;
        continue;
      }
      if (open_.empty()) return false;  // the document is whole: told elsewhere
      const char closing = open_.back() == '{' ? '}' : ']';
      if (c == closing) {
        open_.pop_back();
        ++at_;
        continue;
      }
      if (c != ',') {
        return fault(offset, message,
                     open_.back() == '{' ? "expected ',' or '}' after an object member, not " + Shown(c)
                                         : "expected ',' or ']' after an array element, not " + Shown(c));
      }
      const std::size_t comma = at_++;
      skipSpace();
      if (at_ < text_.size() && (text_[at_] == '}' || text_[at_] == ']')) {
        at_ = comma;
        return fault(offset, message, std::string("trailing comma before '") + text_[comma + 1 + spaceAfter(comma)] + "'");
      }
      if (open_.back() == '{' && !memberName(offset, message)) return true;
      wantValue = true;
    }
  }

 private:
  void skipSpace() {
    while (at_ < text_.size() && IsSpace(text_[at_])) ++at_;
  }
  std::size_t spaceAfter(std::size_t at) const {
    std::size_t n = 0;
    while (at + 1 + n < text_.size() && IsSpace(text_[at + 1 + n])) ++n;
    return n;
  }

  bool fault(std::size_t& offset, std::string& message, const std::string& what) {
    offset = at_;
    message = what;
    return true;
  }

  // A member name and its colon, at `at_` (space skipped); false with the
  // fault set. At the end of the text it answers true and leaves at_ there.
  bool memberName(std::size_t& offset, std::string& message) {
    skipSpace();
    if (at_ >= text_.size()) return true;
    if (text_[at_] != '"') {
      fault(offset, message, "expected a member name in double quotes, not " + Shown(text_[at_]));
      return false;
    }
    if (!string(offset, message)) return false;
    skipSpace();
    if (at_ >= text_.size()) return true;
    if (text_[at_] != ':') {
      fault(offset, message, "expected ':' after the member name, not " + Shown(text_[at_]));
      return false;
    }
    ++at_;
    return true;
  }

  // A string at `at_`; false with the fault set. A string left open runs
  // past the end (at_ beyond the text), which the caller takes as the end.
  bool string(std::size_t& offset, std::string& message) {
    for (std::size_t at = at_ + 1; at < text_.size(); ++at) {
      if (text_[at] == '"') {
        at_ = at + 1;
        return true;
      }
      if (text_[at] != '\\') continue;
      const std::size_t escape = at;
      if (++at >= text_.size()) break;
      const char kind = text_[at];
      if (kind == 'u') {
        for (int i = 0; i < 4; ++i) {
          if (++at >= text_.size()) break;
          if (!IsHexDigit(text_[at])) {
            at_ = escape;
            fault(offset, message, "'\\u' in a string must be followed by four hexadecimal digits");
            return false;
          }
        }
      } else if (kind != '"' && kind != '\\' && kind != '/' && kind != 'b' && kind != 'f' && kind != 'n' &&
                 kind != 'r' && kind != 't') {
        at_ = escape;
        fault(offset, message, "the escape '\\" + std::string(1, kind) + "' is not one of JSON's");
        return false;
      }
    }
    at_ = text_.size() + 1;
    return true;
  }

  bool scalar(std::size_t& offset, std::string& message) {
    const char c = text_[at_];
    if (c == '"') return string(offset, message);
    for (const char* literal : {"true", "false", "null"}) {
      const std::string word(literal);
      if (text_.compare(at_, word.size(), word) == 0) {
        at_ += word.size();
        return true;
      }
      // Cut short by the end of the text.
      if (text_.size() - at_ < word.size() && word.compare(0, text_.size() - at_, text_, at_, std::string::npos) == 0) {
        at_ = text_.size() + 1;
        return true;
      }
    }
    if (c == '-' || (c >= '0' && c <= '9')) {
      const std::size_t start = at_;
      bool digit = false;
      for (; at_ < text_.size() && IsNumberByte(text_[at_]); ++at_) {
        if (text_[at_] >= '0' && text_[at_] <= '9') digit = true;
      }
      if (digit || at_ >= text_.size()) return true;
      at_ = start;
    }
    const std::string what = c == '\''
                                 ? std::string("expected a value, not \"'\"; strings take double quotes")
                                 : "expected a value (a string, number, object, array, true, false or null), not " +
                                       Shown(c);
    fault(offset, message, what);
    return false;
  }

  const std::string& text_;
  std::size_t at_;
  std::vector<char> open_;
};

}  // namespace

bool FindJsonSyntaxFault(const std::string& text, std::size_t start, std::size_t& offset, std::string& message) {
  std::size_t foundOffset = 0;
  std::string foundMessage;
  if (!Walker(text, start).run(foundOffset, foundMessage)) return false;
  offset = foundOffset;
  message = foundMessage;
  return true;
}

}  // namespace host
}  // namespace assets
}  // namespace platform
}  // namespace corvane
