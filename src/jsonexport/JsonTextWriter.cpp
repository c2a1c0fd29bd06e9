#include "jsonexport/JsonTextWriter.h"

#include "jsonexport/JsonNumber.h"
#include "norvacore/Utilities.h"

namespace Norva {

namespace {

// Quotes text, escaping the quote, the backslash and every byte below 0x20;
// runs that need nothing are appended whole.
void AppendQuoted(std::string& out, std::string_view text) {
  static const char kHexDigits[] = "0123456789abcdef";
  out += '"';
  std::size_t runStart = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte >= 0x20 && byte != '"' && byte != '\\') continue;
    out.append(text.data() + runStart, i - runStart);
    runStart = i + 1;
    switch (byte) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default: {
        const char escape[] = {'\\', 'u', '0', '0', kHexDigits[byte >> 4], kHexDigits[byte & 0xf]};
        out.append(escape, sizeof escape);
        break;
      }
    }
  }
  out.append(text.data() + runStart, text.size() - runStart);
  out += '"';
}

// A call out of order is a fault of the writer's caller inside this library,
// not of its input: it is reported at the framework's assertion point and
// dropped, so that the writer's own state stays sound.
bool Misused() {
  AssertOption::IsAssertEnabled();
  return false;
}

}  // namespace

JsonTextWriter::JsonTextWriter(std::string& text, int level) : text_(text), level_(level) {}

bool JsonTextWriter::BeforeValue() {
  if (depth_ == 0) return true;
  Container& container = open_[depth_ - 1];
  if (container.isObject) {
    if (!keyWritten_) return Misused();  // a member without a key
    keyWritten_ = false;
    return true;
  }
  if (container.hasItems) text_ += ", ";
  container.hasItems = true;
  return true;
}

void JsonTextWriter::Indent(int level) { text_.append(static_cast<std::size_t>(level), '\t'); }

void JsonTextWriter::BeginObject() {
  if (depth_ == kMaximumDepth) {
    Misused();  // nested too deeply
    return;
  }
  if (!BeforeValue()) return;
  open_[depth_++] = Container{true, false};
  text_ += '{';
}

void JsonTextWriter::EndObject() {
  if (depth_ == 0 || !open_[depth_ - 1].isObject || keyWritten_) {
    Misused();  // no object to close
    return;
  }
  --depth_;
  // An empty object breaks its line too.
  text_ += '\n';
  Indent(level_ + depth_);
  text_ += '}';
}

void JsonTextWriter::BeginArray() {
  if (depth_ == kMaximumDepth) {
    Misused();  // nested too deeply
    return;
  }
  if (!BeforeValue()) return;
  open_[depth_++] = Container{false, false};
  text_ += '[';
}

void JsonTextWriter::EndArray() {
  if (depth_ == 0 || open_[depth_ - 1].isObject) {
    Misused();  // no array to close
    return;
  }
  --depth_;
  text_ += ']';
}

void JsonTextWriter::Key(std::string_view name) {
  if (depth_ == 0 || !open_[depth_ - 1].isObject || keyWritten_) {
    Misused();  // a key outside an object, or two in a row
    return;
  }
  Container& container = open_[depth_ - 1];
  if (container.hasItems) text_ += ',';
  container.hasItems = true;
  text_ += '\n';
  Indent(level_ + depth_);
  AppendQuoted(text_, name);
  text_ += ":\t";
  keyWritten_ = true;
}

void JsonTextWriter::String(std::string_view text) {
  if (!BeforeValue()) return;
  AppendQuoted(text_, text);
}

void JsonTextWriter::Number(double value) {
  if (!BeforeValue()) return;
  char buffer[kJsonNumberBufferSize];
  text_.append(buffer, FormatJsonNumber(value, buffer));
}

void JsonTextWriter::Bool(bool value) {
  if (!BeforeValue()) return;
  text_ += value ? "true" : "false";
}

void JsonTextWriter::Raw(std::string_view value) {
  if (!BeforeValue()) return;
  text_.append(value.data(), value.size());
}

}  // namespace Norva
