#include "assets/JsonSyntax.h"

#include <vector>

namespace corvane {
namespace platform {
namespace assets {
namespace host {

namespace {

const char kEndsInside[] = "the file ends inside the JSON document";

bool IsSpace(char c) { return static_cast<unsigned char>(c) <= 0x20; }

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool IsNumberByte(char c) { return IsDigit(c) || c == '+' || c == '-' || c == '.' || c == 'e' || c == 'E'; }

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool IsPrintable(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return byte > 0x20 && byte < 0x7F;
}

std::string Hex(unsigned int value, int digits) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string shown;
  for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4) shown += kHex[(value >> shift) & 0xF];
  return shown;
}

// A character of the text for a message: printable ASCII as it is, anything
// else by its code.
std::string Shown(char c) {
  if (c == '\'') return "\"'\"";
  if (IsPrintable(c)) return std::string("'") + c + "'";
  return "the byte 0x" + Hex(static_cast<unsigned char>(c), 2);
}

// Walks the text as the grammar reads it, with an explicit stack so that
// the nesting limit, not the machine's stack, bounds the depth.
class Checker {
 public:
  Checker(const std::string& text, std::size_t at) : text_(text), at_(at) {}

  // True when the first value is whole; false with fault_ and message_ set.
  bool run() {
    skipSpace();
    if (at_ >= text_.size()) return fault(text_.size(), "the file holds no JSON document");
    value_ = at_;
    // What comes next: a value, or what follows one inside the innermost
    // container.
    bool wantValue = true;
    for (;;) {
      skipSpace();
      if (at_ >= text_.size()) return endsInside();
      const char c = text_[at_];
      if (wantValue) {
        if (c == '{' || c == '[') {
          if (open_.size() >= kMaximumJsonDepth) {
            return fault(at_, "arrays and objects nest deeper than " + std::to_string(kMaximumJsonDepth) + " levels");
          }
          open_.push_back(c);
          ++at_;
          skipSpace();
          if (at_ < text_.size() && text_[at_] == (c == '{' ? '}' : ']')) {
            open_.pop_back();
            ++at_;
            wantValue = false;
            if (open_.empty()) return true;
          } else if (c == '{' && !memberName()) {
            return false;
          }
          continue;
        }
        if (!scalar()) return false;
        if (open_.empty()) return true;
        wantValue = false;
        continue;
      }
      const char closing = open_.back() == '{' ? '}' : ']';
      if (c == closing) {
        open_.pop_back();
        ++at_;
        if (open_.empty()) return true;
        continue;
      }
      if (c != ',') {
        return fault(at_, open_.back() == '{' ? "expected ',' or '}' after an object member, not " + Shown(c)
                                              : "expected ',' or ']' after an array element, not " + Shown(c));
      }
      const std::size_t comma = at_++;
      skipSpace();
      if (at_ >= text_.size()) return endsInside();
      if (text_[at_] == '}' || text_[at_] == ']') {
        return fault(comma, std::string("trailing comma before '") + text_[at_] + "'");
      }
      if (open_.back() == '{' && !memberName()) return false;
      wantValue = true;
    }
  }

  std::size_t value() const { return value_; }
  std::size_t end() const { return at_; }
  std::size_t faultOffset() const { return fault_; }
  const std::string& message() const { return message_; }

 private:
  void skipSpace() {
    while (at_ < text_.size() && IsSpace(text_[at_])) ++at_;
  }

  bool fault(std::size_t at, const std::string& what) {
    fault_ = at;
    message_ = what;
    return false;
  }

  bool endsInside() { return fault(text_.size(), kEndsInside); }

  // A member name and its colon, at `at_` (space skipped).
  bool memberName() {
    skipSpace();
    if (at_ >= text_.size()) return endsInside();
    if (text_[at_] != '"') return fault(at_, "expected a member name in double quotes, not " + Shown(text_[at_]));
    if (!string()) return false;
    skipSpace();
    if (at_ >= text_.size()) return endsInside();
    if (text_[at_] != ':') return fault(at_, "expected ':' after the member name, not " + Shown(text_[at_]));
    ++at_;
    return true;
  }

  // The four hexadecimal digits after the "\u" at `escape`, into `code`;
  // false with the fault set.
  bool hexCode(std::size_t escape, unsigned int& code) {
    code = 0;
    for (std::size_t i = escape + 2; i < escape + 6; ++i) {
      if (i >= text_.size()) return endsInside();
      const int digit = HexDigit(text_[i]);
      if (digit < 0) return fault(escape, "'\\u' in a string must be followed by four hexadecimal digits");
      code = code * 16 + static_cast<unsigned int>(digit);
    }
    return true;
  }

  // A string at `at_`, which moves past it; false with the fault set.
  bool string() {
    for (std::size_t at = at_ + 1; at < text_.size(); ++at) {
      const char c = text_[at];
      if (c == '"') {
        at_ = at + 1;
        return true;
      }
      if (c != '\\') continue;
      const std::size_t escape = at;
      if (++at >= text_.size()) break;
      const char kind = text_[at];
      if (kind == 'u') {
        unsigned int code = 0;
        if (!hexCode(escape, code)) return false;
        at = escape + 5;
        if (code >= 0xDC00 && code <= 0xDFFF) {
          return fault(escape, "the escape '\\u" + Hex(code, 4) +
                                   "' is the second half of a surrogate pair, with no first half before it");
        }
        if (code >= 0xD800 && code <= 0xDBFF) {
          const std::size_t second = escape + 6;
          if (second + 1 >= text_.size()) return endsInside();
          unsigned int low = 0;
          if (text_[second] != '\\' || text_[second + 1] != 'u' || !hexCode(second, low) || low < 0xDC00 ||
              low > 0xDFFF) {
            if (!message_.empty()) return false;
            return fault(escape, "the escape '\\u" + Hex(code, 4) +
                                     "' is the first half of a surrogate pair, with no second half after it");
          }
          at = second + 5;
        }
      } else if (kind != '"' && kind != '\\' && kind != '/' && kind != 'b' && kind != 'f' && kind != 'n' &&
                 kind != 'r' && kind != 't') {
        // A byte that a terminal would obey is shown by its code.
        return fault(escape, IsPrintable(kind) ? "the escape '\\" + std::string(1, kind) + "' is not one of JSON's"
                                               : "'\\' followed by " + Shown(kind) + " is not one of JSON's escapes");
      }
    }
    return endsInside();
  }

  bool scalar() {
    const char c = text_[at_];
    if (c == '"') return string();
    for (const char* literal : {"true", "false", "null"}) {
      const std::string word(literal);
      if (text_.compare(at_, word.size(), word) == 0) {
        at_ += word.size();
        return true;
      }
      // Cut short by the end of the text.
      if (text_.size() - at_ < word.size() && word.compare(0, text_.size() - at_, text_, at_, std::string::npos) == 0) {
        return endsInside();
      }
    }
    if (c == '-' || IsDigit(c)) {
      // A number's bytes running into the end of the text may be the start
      // of a longer number, inside a container.
      std::size_t run = at_;
      while (run < text_.size() && IsNumberByte(text_[run])) ++run;
      if (run == text_.size() && !open_.empty()) return endsInside();
      const std::size_t end = JsonNumberEnd(text_, at_);
      if (end != at_) {
        at_ = end;
        return true;
      }
    }
    return fault(at_, c == '\'' ? std::string("expected a value, not \"'\"; strings take double quotes")
                                : "expected a value (a string, number, object, array, true, false or null), not " +
                                      Shown(c));
  }

  const std::string& text_;
  std::size_t at_;
  std::size_t value_ = 0;
  std::vector<char> open_;
  std::size_t fault_ = 0;
  std::string message_;
};

}  // namespace

std::size_t JsonNumberEnd(const std::string& text, std::size_t at) {
  std::size_t i = at;
  if (i < text.size() && text[i] == '-') ++i;
  const std::size_t integer = i;
  while (i < text.size() && IsDigit(text[i])) ++i;
  bool digits = i > integer;
  if (i < text.size() && text[i] == '.') {
    const std::size_t fraction = i + 1;
    std::size_t j = fraction;
    while (j < text.size() && IsDigit(text[j])) ++j;
    if (digits || j > fraction) {
      digits = true;
      i = j;
    }
  }
  if (!digits) return at;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    std::size_t j = i + 1;
    if (j < text.size() && (text[j] == '+' || text[j] == '-')) ++j;
    const std::size_t exponent = j;
    while (j < text.size() && IsDigit(text[j])) ++j;
    if (j > exponent) i = j;
  }
  return i;
}

bool CheckJsonDocument(const std::string& text, std::size_t start, std::size_t& value, std::size_t& end,
                       std::size_t& offset, std::string& message) {
  Checker checker(text, start);
  if (!checker.run()) {
    offset = checker.faultOffset();
    message = checker.message();
    return false;
  }
  value = checker.value();
  end = checker.end();
  return true;
}

}  // namespace host
}  // namespace assets
}  // namespace platform
}  // namespace corvane
