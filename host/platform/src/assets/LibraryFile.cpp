#include "assets/LibraryFile.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstdint>
#include <limits>
#include <map>
#include <set>
#include <unordered_map>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "Nearest.h"
#include "PositionIndex.h"
#include "Utf.h"
#include "assets/ConnectionGraph.h"
#include "assets/JsonSyntax.h"
#include "assets/PropertyTypes.h"

namespace corvane {
namespace platform {
namespace assets {
namespace host {

namespace {

constexpr std::size_t kNowhere = std::string::npos;
constexpr char kByteOrderMark[] = "\xEF\xBB\xBF";

// A name the library file may use and the code it stands for.
struct NamedCode {
  const char* name;
  int code;
};

// The names of the material document's "units" member, so that a library
// file and an exported document read alike.
constexpr NamedCode kUnitNames[] = {
    {"", kUnitCodeNone},          {"m", kUnitCodeMeter},  {"km", kUnitCodeKilometer},
    {"cm", kUnitCodeCentimeter},  {"mm", kUnitCodeMillimeter}, {"in", kUnitCodeInch},
    {"ft", kUnitCodeFoot},        {"yard", kUnitCodeYard}, {"mi", kUnitCodeMile},
};

// The code that `name` stands for in `table`; false, and `code` untouched,
// where it stands for none.
template <std::size_t N>
bool FindCode(const NamedCode (&table)[N], const std::string& name, int& code) {
  for (const NamedCode& entry : table) {
    if (name == entry.name) {
      code = entry.code;
      return true;
    }
  }
  return false;
}

bool IsIntegral(double value, double minimum, double maximum) {
  return std::isfinite(value) && std::floor(value) == value && value >= minimum && value <= maximum;
}

// The parser's white space: every byte up to the space.
bool IsJsonSpace(char c) { return static_cast<unsigned char>(c) <= 0x20; }

bool StartsWithByteOrderMark(const std::string& text) { return text.compare(0, 3, kByteOrderMark) == 0; }

// Where the document begins: past a byte order mark, which is skipped.
std::size_t DocumentStart(const std::string& text) { return StartsWithByteOrderMark(text) ? 3 : 0; }

// The value of a number too large or too small for a double: the C
// library's answer, an infinity or a zero of its sign.
double OutOfRange(const char* first, const char* last) {
  const bool negative = *first == '-';
  if (negative) ++first;
  long digitsBeforePoint = 0;
  long zerosAfterPoint = 0;
  bool seenDigit = false;
  bool afterPoint = false;
  long exponent = 0;
  for (const char* at = first; at < last; ++at) {
    const char c = *at;
    if (c == '.') {
      afterPoint = true;
    } else if (c == 'e' || c == 'E') {
      const bool negativeExponent = at + 1 < last && at[1] == '-';
      for (const char* digit = at + 1; digit < last; ++digit) {
        // Beyond a million the answer is the same.
        if (*digit >= '0' && *digit <= '9' && exponent < 1000000) exponent = exponent * 10 + (*digit - '0');
      }
      if (negativeExponent) exponent = -exponent;
      break;
    } else if (!seenDigit && c == '0') {
      if (afterPoint) ++zerosAfterPoint;
    } else {
      seenDigit = true;
      if (!afterPoint) ++digitsBeforePoint;
    }
  }
  // The power of ten of the leading digit.
  const long magnitude = (digitsBeforePoint > 0 ? digitsBeforePoint - 1 : -(zerosAfterPoint + 1)) + exponent;
  const double value = magnitude >= 0 ? std::numeric_limits<double>::infinity() : 0.0;
  return negative ? -value : value;
}

// Values of text that CheckJsonDocument has passed, read in place: a value
// is the offset of its first byte, which tells its kind, and kNowhere
// stands for a member that is not there. Nothing here checks the syntax
// again.
class JsonText {
 public:
  explicit JsonText(const std::string& text) : text_(text) {}

  bool isObject(std::size_t at) const { return at != kNowhere && text_[at] == '{'; }
  bool isArray(std::size_t at) const { return at != kNowhere && text_[at] == '['; }
  bool isString(std::size_t at) const { return at != kNowhere && text_[at] == '"'; }
  bool isBool(std::size_t at) const { return at != kNowhere && (text_[at] == 't' || text_[at] == 'f'); }
  bool isTrue(std::size_t at) const { return at != kNowhere && text_[at] == 't'; }
  bool isNumber(std::size_t at) const {
    return at != kNowhere && (text_[at] == '-' || (text_[at] >= '0' && text_[at] <= '9'));
  }
  // JSON has no infinities, but 1e400 reads as one.
  bool isFiniteNumber(std::size_t at) const { return isNumber(at) && std::isfinite(number(at)); }

  std::size_t skipSpace(std::size_t at) const {
    while (at < text_.size() && IsJsonSpace(text_[at])) ++at;
    return at;
  }

  // Past the value at `at`.
  std::size_t end(std::size_t at) const {
    switch (text_[at]) {
      case '"':
        return stringEnd(at);
      case '{':
      case '[': {
        std::size_t depth = 0;
        for (;;) {
          const char c = text_[at];
          if (c == '"') {
            at = stringEnd(at);
            continue;
          }
          if (c == '{' || c == '[') {
            ++depth;
          } else if ((c == '}' || c == ']') && --depth == 0) {
            return at + 1;
          }
          ++at;
        }
      }
      case 't':
      case 'n':
        return at + 4;
      case 'f':
        return at + 5;
      default:
        return JsonNumberEnd(text_, at);
    }
  }

  double number(std::size_t at) const {
    const char* first = text_.data() + at;
    const char* last = text_.data() + JsonNumberEnd(text_, at);
    double value = 0.0;
    const std::from_chars_result read = std::from_chars(first, last, value);
    if (read.ec == std::errc::result_out_of_range) return OutOfRange(first, last);
    return value;
  }

  // The string at `at`, its escapes decoded, into `out`.
  void string(std::size_t at, std::string& out) const {
    out.clear();
    std::size_t piece = at + 1;
    for (std::size_t i = piece;; ++i) {
      const char c = text_[i];
      if (c == '"') {
        out.append(text_, piece, i - piece);
        return;
      }
      if (c != '\\') continue;
      out.append(text_, piece, i - piece);
      const char kind = text_[++i];
      switch (kind) {
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'u': {
          char32_t code = hexCode(i + 1);
          i += 4;
          if (code >= 0xD800 && code <= 0xDBFF) {
            code = 0x10000 + ((code - 0xD800) << 10) + (hexCode(i + 3) - 0xDC00);
            i += 6;
          }
          hostutf::AppendUtf8(out, code);
          break;
        }
        default: out += kind; break;
      }
      piece = i + 1;
    }
  }
  std::string string(std::size_t at) const {
    std::string out;
    string(at, out);
    return out;
  }

  // Whether the string at `at` reads `text` once decoded.
  bool stringEquals(std::size_t at, const std::string& text) const {
    // stringIs takes the text as written up to its first escape, so a text
    // that holds a backslash or a NUL of its own is compared decoded.
    static const std::string kUnsafe("\\\0", 2);
    if (text.find_first_of(kUnsafe) != std::string::npos) return string(at) == text;
    return stringIs(at, text.c_str());
  }

  // Whether the string at `at` is empty.
  bool isEmptyString(std::size_t at) const { return text_[at + 1] == '"'; }

  // Whether the string at `at` reads `name`, which holds no backslash.
  bool stringIs(std::size_t at, const char* name) const {
    const char* const whole = name;
    std::size_t i = at + 1;
    while (*name != '\0' && text_[i] == *name) {
      ++name;
      ++i;
    }
    // Up to its first escape a string reads as written; an escape may still
    // spell the name.
    if (text_[i] == '\\') return string(at) == whole;
    return *name == '\0' && text_[i] == '"';
  }

  // The first element of the array at `at`, then the one after `element`;
  // kNowhere past the last.
  std::size_t firstElement(std::size_t at) const {
    at = skipSpace(at + 1);
    return text_[at] == ']' ? kNowhere : at;
  }
  std::size_t nextElement(std::size_t element) const { return elementAfter(end(element)); }
  // The same, given where the element ends, which saves walking it again.
  std::size_t elementAfter(std::size_t elementEnd) const {
    const std::size_t at = skipSpace(elementEnd);
    return text_[at] == ',' ? skipSpace(at + 1) : kNowhere;
  }

  // The first member name of the object at `at`, then the one after the
  // member whose value is `value`; kNowhere past the last. The member's
  // value follows its name.
  std::size_t firstMember(std::size_t at) const {
    at = skipSpace(at + 1);
    return text_[at] == '}' ? kNowhere : at;
  }
  std::size_t memberValue(std::size_t name) const { return skipSpace(skipSpace(stringEnd(name)) + 1); }
  std::size_t nextMember(std::size_t value) const { return nextElement(value); }

  // The values of the members of the object at `at` named `names`, the
  // first of each name as a lookup would find it; kNowhere for those not
  // there. Answers the end of the object.
  template <std::size_t N>
  std::size_t members(std::size_t at, const char* const (&names)[N], std::size_t (&values)[N]) const {
    std::fill(values, values + N, kNowhere);
    std::size_t name = firstMember(at);
    if (name == kNowhere) return skipSpace(at + 1) + 1;
    for (;;) {
      const std::size_t value = memberValue(name);
      for (std::size_t i = 0; i < N; ++i) {
        if (values[i] == kNowhere && stringIs(name, names[i])) {
          values[i] = value;
          break;
        }
      }
      const std::size_t after = skipSpace(end(value));
      if (text_[after] != ',') return after + 1;
      name = skipSpace(after + 1);
    }
  }

 private:
  std::size_t stringEnd(std::size_t at) const {
    for (++at;; ++at) {
      const char c = text_[at];
      if (c == '\\') {
        ++at;
      } else if (c == '"') {
        return at + 1;
      }
    }
  }

  char32_t hexCode(std::size_t at) const {
    char32_t code = 0;
    for (std::size_t i = at; i < at + 4; ++i) {
      const char c = text_[i];
      code = code * 16 + static_cast<char32_t>(c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10);
    }
    return code;
  }

  const std::string& text_;
};

// The 1-based line and column of `offset`. Lines end at "\n", "\r\n" or a
// lone "\r"; columns count characters, and a byte order mark counts none.
void LineAndColumn(const std::string& text, std::size_t offset, unsigned int& line, unsigned int& column) {
  if (offset > text.size()) offset = text.size();
  std::size_t lineStart = DocumentStart(text);
  if (offset < lineStart) offset = lineStart;
  line = 1;
  for (std::size_t at = lineStart; at < offset; ++at) {
    const bool lineBreak = text[at] == '\n' || (text[at] == '\r' && (at + 1 >= text.size() || text[at + 1] != '\n'));
    if (lineBreak) {
      ++line;
      lineStart = at + 1;
    }
  }
  column = 1;
  for (std::size_t at = lineStart; at < offset;) {
    hostutf::DecodeUtf8(text.data(), offset, at);
    ++column;
  }
}

// LineAndColumn of ascending offsets, counting each line break once.
class LineCounter {
 public:
  explicit LineCounter(const std::string& text)
      : text_(text), at_(DocumentStart(text)), lineStart_(at_) {}

  void advance(std::size_t offset, unsigned int& line, unsigned int& column) {
    if (offset > text_.size()) offset = text_.size();
    if (offset < at_) offset = at_;
    for (; at_ < offset; ++at_) {
      const bool lineBreak =
          text_[at_] == '\n' || (text_[at_] == '\r' && (at_ + 1 >= text_.size() || text_[at_ + 1] != '\n'));
      if (lineBreak) {
        ++line_;
        lineStart_ = at_ + 1;
      }
    }
    line = line_;
    column = 1;
    for (std::size_t at = lineStart_; at < offset;) {
      hostutf::DecodeUtf8(text_.data(), offset, at);
      ++column;
    }
  }

 private:
  const std::string& text_;
  std::size_t at_;
  std::size_t lineStart_;
  unsigned int line_ = 1;
};

// Text from the file, made safe for a message. Control characters and
// bytes that are not UTF-8 are escaped, so that a message printed to a
// terminal shows them rather than obeys them; past `longest` bytes the text
// is cut short with "...".
std::string Escape(const std::string& text, std::size_t longest) {
  std::string escaped;
  std::size_t at = 0;
  while (at < text.size()) {
    if (at >= longest) return escaped + "...";
    const std::size_t start = at;
    const char32_t code = hostutf::DecodeUtf8(text.data(), text.size(), at);
    char sequence[16];
    if (code == hostutf::kReplacement && text.compare(start, at - start, "\xEF\xBF\xBD") != 0) {
      for (std::size_t i = start; i < at; ++i) {
        std::snprintf(sequence, sizeof sequence, "\\x%02X", static_cast<unsigned char>(text[i]));
        escaped += sequence;
      }
    } else if (code < 0x20 || (code >= 0x7F && code < 0xA0)) {
      std::snprintf(sequence, sizeof sequence, "\\u%04X", static_cast<unsigned int>(code));
      escaped += sequence;
    } else {
      escaped.append(text, start, at - start);
    }
  }
  return escaped;
}

// A name from the file, quoted for a message.
std::string Quote(const std::string& name) { return "'" + Escape(name, 80) + "'"; }

// "; did you mean 'x'?" for the nearest of `names` to `name`, or nothing.
template <typename Names>
std::string DidYouMean(const std::string& name, const Names& names) {
  const std::string nearest = hostnearest::Nearest(name, names);
  return nearest.empty() ? std::string() : "; did you mean " + Quote(nearest) + "?";
}

// The library file's property type names, in the order of their codes.
std::vector<std::string> PropertyTypeNames() {
  std::vector<std::string> names;
  for (std::int32_t code = 0; code < 64; ++code) {
    if (const PropertyTypeInfo* type = FindPropertyType(code)) names.emplace_back(type->name);
  }
  return names;
}

std::string Joined(const std::vector<std::string>& names) {
  std::string joined;
  for (const std::string& name : names) joined += (joined.empty() ? "" : ", ") + name;
  return joined;
}

// One fault of the file, at a byte of its text.
struct Fault {
  std::size_t offset;
  std::string message;
};

// A file with more faults than this has them told up to here: past that the
// cost of placing each would grow with the file, and the first ones are
// those to fix.
constexpr std::size_t kMaximumFaults = 100;
// Suggestions for unknown ids compare with every id; past this many they
// stop, so that a large file of faults stays linear.
constexpr std::size_t kMaximumSuggestions = 64;

class Parser {
 public:
  explicit Parser(const std::string& text) : text_(text), json_(text) {}

  bool parse(LibraryContent& content) {
    // A NUL byte would read as white space, and text after the document
    // would be left unread: both would let a damaged file pass as a shorter
    // one.
    const std::size_t nul = text_.find('\0');
    if (nul != std::string::npos) return failAt(nul, "the file holds a NUL byte");
    std::size_t root = 0;
    std::size_t end = 0;
    std::size_t fault = 0;
    std::string message;
    if (!CheckJsonDocument(text_, DocumentStart(text_), root, end, fault, message)) return failAt(fault, message);
    for (std::size_t rest = end; rest < text_.size(); ++rest) {
      if (text_[rest] != ' ' && text_[rest] != '\t' && text_[rest] != '\n' && text_[rest] != '\r') {
        return failAt(rest, "text follows the JSON document");
      }
    }
    if (!json_.isObject(root)) return fail(root, "the file does not hold a JSON object");

    // From here on a fault is noted and the reading goes on, so that one
    // reading tells every fault of the file; only what depends on a part in
    // fault is left out.
    static const char* const kNames[] = {"format", "identifier", "assets"};
    std::size_t members[3];
    json_.members(root, kNames, members);
    const std::size_t format = members[0];
    if (format != kNowhere && !json_.isNumber(format)) {
      fail(format, "'format' must be a number");
    } else if (format != kNowhere && json_.number(format) != 1.0) {
      fail(format, "format " + written(format) + " is not known: only format 1 is");
    }
    readName(root, members[1], "identifier", [] { return std::string("the document"); }, content.identifier);

    const std::size_t assets = members[2];
    if (assets == kNowhere) {
      fail(root, "the document has no 'assets'");
    } else if (!json_.isArray(assets)) {
      fail(assets, "'assets' must be an array");
    } else {
      for (std::size_t asset = json_.firstElement(assets); asset != kNowhere;) {
        if (full()) break;
        std::size_t end = kNowhere;
        readAsset(asset, content, end);
        asset = end == kNowhere ? json_.nextElement(asset) : json_.elementAfter(end);
      }
      if (!full()) connect(content);
    }
    return faults_.empty();
  }

  // The faults noted, in file order.
  std::vector<Fault> faults() const {
    std::vector<Fault> sorted(faults_);
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const Fault& a, const Fault& b) { return a.offset < b.offset; });
    return sorted;
  }

 private:
  // A connection named in the file, until every asset is known. Names stay
  // in the text until they are needed.
  struct NamedConnection {
    std::size_t from;      // the asset whose property connects
    std::size_t property;  // the string of the property's name
    const char* type;      // and its type's name
    std::size_t position;  // the property's among its asset's defaults
    std::size_t target;    // the string that names the connected asset
    std::size_t to;        // the connected asset, once known
  };

  // A property read, until its asset's properties are checked for names
  // given twice.
  struct ReadProperty {
    std::unique_ptr<Property> made;
    std::size_t name;  // the string of its name
  };

  bool failAt(std::size_t offset, const std::string& message) {
    if (!full()) faults_.push_back(Fault{offset, message});
    return false;
  }

  bool fail(std::size_t at, const std::string& message) { return failAt(at, message); }

  bool full() const { return faults_.size() >= kMaximumFaults; }

  std::string lineOf(std::size_t at) const {
    unsigned int line = 0;
    unsigned int column = 0;
    LineAndColumn(text_, at, line, column);
    return std::to_string(line);
  }

  // A value as the file writes it, for messages: its first line, cut short
  // when long.
  std::string written(std::size_t at) const {
    const std::string text = text_.substr(at, json_.end(at) - at);
    const std::size_t lineBreak = text.find_first_of("\r\n");
    if (lineBreak == std::string::npos) return Escape(text, 40);
    return Escape(text.substr(0, lineBreak), 40) + "...";
  }

  // The required non-empty string member `member` of `object`, found at
  // `item`; `owner()` names the object in messages.
  template <class Owner>
  bool readName(std::size_t object, std::size_t item, const char* member, const Owner& owner, std::string& out) {
    if (item == kNowhere) return fail(object, owner() + " has no '" + member + "'");
    if (!json_.isString(item) || json_.isEmptyString(item)) {
      return fail(item, std::string("'") + member + "' of " + owner() + " must be a non-empty string");
    }
    json_.string(item, out);
    return true;
  }

  // Reads one asset; its faults are noted and it is left out of content,
  // but an asset whose id could be read still counts as named, so that a
  // connection to it is not told as a fault of its own. Messages are made
  // only for faults.
  // `end` is set past the asset once it is known to be an object.
  bool readAsset(std::size_t asset, LibraryContent& content, std::size_t& end) {
    if (!json_.isObject(asset)) return fail(asset, "an asset must be an object");
    static const char* const kNames[] = {"id", "schema", "type", "keywords", "categories", "properties"};
    std::size_t members[6];
    end = json_.members(asset, kNames, members);
    std::string id;
    if (!readName(asset, members[0], "id", [] { return std::string("an asset"); }, id)) return false;
    const auto owner = [&id] { return "asset " + Quote(id); };
    const std::size_t hash = std::hash<std::string>()(id);
    const std::size_t known = assetOf(hash, id);
    if (known != kNoAsset) {
      return fail(members[0], owner() + " is defined a second time (first on line " + lineOf(idItems_[known]) + ")");
    }
    // Room in both first, so that running out of memory leaves them alike.
    if (idItems_.size() == idItems_.capacity()) idItems_.reserve(2 * idItems_.size() + 1);
    ids_.Reserve(idItems_.size() + 1);
    idItems_.push_back(members[0]);
    ids_.Add(hash, idItems_.size() - 1);
    const std::size_t faultsBefore = faults_.size();
    const bool schemaRead = readName(asset, members[1], "schema", owner, schemaName_);
    const bool typeRead = readName(asset, members[2], "type", owner, assetType_);
    if (schemaRead && typeRead) {
      std::shared_ptr<const SchemaDefinition>& schema = schemas_[schemaName_];
      if (!schema) {
        schema = std::make_shared<SchemaDefinition>(schemaName_, assetType_);
      } else if (schema->assetType() != assetType_) {
        fail(members[2], owner() + ": schema " + Quote(schemaName_) + " has the asset type " +
                             Quote(schema->assetType()) + " elsewhere in the file");
      }
    }

    std::vector<LocalizedText> keywords;
    std::vector<LocalizedText> categories;
    readTexts(members[3], "keywords", owner, keywords);
    readTexts(members[4], "categories", owner, categories);

    properties_.clear();
    const std::size_t properties = members[5];
    if (properties != kNowhere && !json_.isArray(properties)) {
      fail(properties, owner() + ": 'properties' must be an array");
    } else if (properties != kNowhere) {
      for (std::size_t property = json_.firstElement(properties); property != kNowhere;) {
        ReadProperty read;
        std::size_t end = kNowhere;
        if (readProperty(property, owner, read, end)) properties_.push_back(std::move(read));
        property = end == kNowhere ? json_.nextElement(property) : json_.elementAfter(end);
      }
      tellNamesGivenTwice(owner);
    }
    if (faults_.size() != faultsBefore) return false;

    DefinitionReference definition(AssetDefinition::Create(id, content.identifier, schemas_[schemaName_], table_));
    for (const LocalizedText& keyword : keywords) definition->addKeyword(keyword);
    for (const LocalizedText& category : categories) definition->addCategory(category);
    std::vector<std::unique_ptr<Property>> made;
    made.reserve(properties_.size());
    for (ReadProperty& read : properties_) made.push_back(std::move(read.made));
    definition->addDefaultProperties(std::move(made));
    content.assets.push_back(std::move(definition));
    return true;
  }

  // Each property after the first of its name is a fault. Sorted by name,
  // the first of each name stays first, so no name is kept in a tree.
  template <class Owner>
  void tellNamesGivenTwice(const Owner& owner) {
    if (properties_.size() < 2) return;
    order_.resize(properties_.size());
    for (std::size_t i = 0; i < order_.size(); ++i) order_[i] = i;
    std::stable_sort(order_.begin(), order_.end(), [this](std::size_t a, std::size_t b) {
      return properties_[a].made->name() < properties_[b].made->name();
    });
    for (std::size_t i = 1; i < order_.size(); ++i) {
      const ReadProperty& first = properties_[order_[i - 1]];
      const ReadProperty& again = properties_[order_[i]];
      if (again.made->name() != first.made->name()) continue;
      // The earliest of the run is the first of the name.
      std::size_t earliest = i - 1;
      while (earliest > 0 && properties_[order_[earliest - 1]].made->name() == again.made->name()) --earliest;
      fail(again.name, owner() + ": property " + Quote(again.made->name()) +
                           " is defined a second time (first on line " +
                           lineOf(properties_[order_[earliest]].name) + ")");
    }
  }

  // An optional array of texts, each a string or {"text": ..., "translations": {locale: text}}.
  template <class Owner>
  bool readTexts(std::size_t array, const char* member, const Owner& owner, std::vector<LocalizedText>& texts) {
    texts.clear();
    if (array == kNowhere) return true;
    const auto quoted = [member] { return std::string("'") + member + "'"; };
    if (!json_.isArray(array)) return fail(array, owner() + ": " + quoted() + " must be an array");
    for (std::size_t item = json_.firstElement(array); item != kNowhere; item = json_.nextElement(item)) {
      LocalizedText text;
      if (json_.isString(item)) {
        json_.string(item, text.text);
      } else if (json_.isObject(item)) {
        static const char* const kNames[] = {"text", "translations"};
        std::size_t members[2];
        json_.members(item, kNames, members);
        const std::size_t defaultText = members[0];
        if (!json_.isString(defaultText)) {
          return fail(defaultText != kNowhere ? defaultText : item,
                      owner() + ": an entry of " + quoted() + " has no 'text' string");
        }
        json_.string(defaultText, text.text);
        const std::size_t translations = members[1];
        if (translations != kNowhere) {
          if (!json_.isObject(translations)) {
            return fail(translations, owner() + ": 'translations' of an entry of " + quoted() + " must be an object");
          }
          for (std::size_t locale = json_.firstMember(translations); locale != kNowhere;) {
            const std::size_t translation = json_.memberValue(locale);
            if (!json_.isString(translation)) {
              return fail(translation, owner() + ": translation " + Quote(json_.string(locale)) +
                                           " of an entry of " + quoted() + " is not a string");
            }
            text.translations.emplace_back(json_.string(locale), json_.string(translation));
            locale = json_.nextMember(translation);
          }
        }
      } else {
        return fail(item, owner() + ": an entry of " + quoted() + " is neither a string nor an object");
      }
      texts.push_back(std::move(text));
    }
    return true;
  }

  // The members of a property object, by their place in kPropertyMembers.
  enum PropertyMember { kName, kType, kFlags, kConnections, kValues, kUnit, kMinimum, kMaximum, kEntries, kCount };

  template <class Owner>
  bool readProperty(std::size_t property, const Owner& owner, ReadProperty& read, std::size_t& end) {
    if (!json_.isObject(property)) return fail(property, owner() + ": a property must be an object");
    static const char* const kNames[kCount] = {"name",   "type", "flags",   "connections", "values",
                                               "unit",   "minimum", "maximum", "entries"};
    std::size_t members[kCount];
    end = json_.members(property, kNames, members);
    std::string name;
    if (!readName(property, members[kName], "name", [] { return std::string("a property"); }, name)) return false;
    read.name = members[kName];

    const std::size_t typeItem = members[kType];
    if (typeItem == kNowhere) return fail(property, "property " + Quote(name) + " has no 'type'");
    if (!json_.isString(typeItem)) return fail(typeItem, "property " + Quote(name) + ": 'type' must be a string");
    json_.string(typeItem, scratch_);
    const PropertyTypeInfo* type = FindPropertyTypeNamed(scratch_);
    if (type == nullptr) {
      const std::vector<std::string> names = PropertyTypeNames();
      return fail(typeItem, "property " + Quote(name) + " has the unknown type " + Quote(scratch_) +
                                DidYouMean(scratch_, names) + "; the types are " + Joined(names));
    }
    // Messages name the property as the file does: "scalar 'generic_glossiness'".
    const auto what = [type, &name] { return std::string(type->name) + " " + Quote(name); };

    unsigned int flags = 0;
    const std::size_t flagsItem = members[kFlags];
    if (flagsItem != kNowhere) {
      if (!json_.isNumber(flagsItem) ||
          !IsIntegral(json_.number(flagsItem), 0.0, static_cast<double>(std::numeric_limits<unsigned int>::max()))) {
        return fail(flagsItem,
                    what() + " flags " + written(flagsItem) + " are not a whole number from 0 to 4294967295");
      }
      flags = static_cast<unsigned int>(json_.number(flagsItem));
    }

    if (!readConnections(members[kConnections], type, members[kName], what)) return false;

    // Textures and references carry no values.
    if (type->kind == ValueKind::kNone) {
      read.made = MakeUntypedProperty(name, type->code, flags);
      return true;
    }

    const std::size_t values = members[kValues];
    if (values == kNowhere) return fail(property, what() + " has no 'values'");
    if (!json_.isArray(values)) return fail(values, what() + ": 'values' must be an array");
    bool valid = true;
    switch (type->kind) {
      // Each value in fault is told; the property is made only when none is.
      case ValueKind::kStrings: {
        std::vector<std::string> texts;
        for (std::size_t item = json_.firstElement(values); item != kNowhere; item = json_.nextElement(item)) {
          if (!json_.isString(item)) {
            valid = fail(item, what() + " value " + written(item) + " is not a string");
            continue;
          }
          texts.push_back(json_.string(item));
        }
        if (!valid) return false;
        read.made = type->makeStrings(name, std::move(texts), flags);
        return true;
      }
      case ValueKind::kBooleans: {
        std::vector<bool> booleans;
        for (std::size_t item = json_.firstElement(values); item != kNowhere; item = json_.nextElement(item)) {
          if (!json_.isBool(item)) {
            valid = fail(item, what() + " value " + written(item) + " is not true or false");
            continue;
          }
          booleans.push_back(json_.isTrue(item));
        }
        if (!valid) return false;
        read.made = MakeBooleanProperty(name, std::move(booleans), flags);
        return true;
      }
      case ValueKind::kIntegers: {
        std::vector<std::int32_t> integers;
        for (std::size_t item = json_.firstElement(values); item != kNowhere; item = json_.nextElement(item)) {
          if (!json_.isNumber(item) || !IsIntegral(json_.number(item), -2147483648.0, 2147483647.0)) {
            valid = fail(item, what() + " value " + written(item) + " is not a 32-bit whole number");
            continue;
          }
          integers.push_back(static_cast<std::int32_t>(json_.number(item)));
        }
        if (!valid) return false;
        read.made = MakeIntegerProperty(name, std::move(integers), flags);
        return true;
      }
      case ValueKind::kScalars:
        return readScalar(members, name, what, flags, read.made);
      case ValueKind::kColors: {
        std::vector<Rgba> colors;
        for (std::size_t item = json_.firstElement(values); item != kNowhere; item = json_.nextElement(item)) {
          // Up to one component more than a colour has, enough to tell.
          std::size_t components[5];
          std::size_t size = 0;
          if (json_.isArray(item)) {
            for (std::size_t component = json_.firstElement(item); component != kNowhere && size < 5;
                 component = json_.nextElement(component)) {
              components[size++] = component;
            }
          }
          if (size != 3 && size != 4) {
            // The common slip: one colour written without its list.
            const std::string hint = json_.isNumber(item)
                                         ? "; a colour property holds a list of colours: write [[r, g, b]]"
                                         : std::string();
            valid = fail(item, what() + " value " + written(item) + " is not an array of 3 or 4 numbers" + hint);
            // A flat colour would give the same fault for each of its numbers.
            if (json_.isNumber(item)) break;
            continue;
          }
          Rgba color = {0.0, 0.0, 0.0, 1.0};
          for (std::size_t i = 0; i < size; ++i) {
            if (!json_.isFiniteNumber(components[i])) {
              valid = fail(components[i],
                           what() + " component " + written(components[i]) + " is not a finite number");
              continue;
            }
            color[i] = json_.number(components[i]);
          }
          colors.push_back(color);
        }
        if (!valid) return false;
        read.made = MakeColorProperty(name, std::move(colors), flags);
        return true;
      }
      case ValueKind::kChoices:
        return readChoiceList(property, members, name, what, flags, read.made);
      case ValueKind::kNone:
        break;
    }
    return fail(property, what() + " has a type that this host cannot read");
  }

  // The optional "connections" of a texture or reference: ids of assets of
  // the same file, looked up once every asset is read.
  template <class What>
  bool readConnections(std::size_t connections, const PropertyTypeInfo* type, std::size_t name, const What& what) {
    if (connections == kNowhere) return true;
    if (!type->connects) {
      return fail(connections, what() + " has 'connections', but only textures and references connect");
    }
    if (!json_.isArray(connections)) {
      return fail(connections, what() + ": 'connections' must be an array of asset ids");
    }
    bool valid = true;
    for (std::size_t target = json_.firstElement(connections); target != kNowhere;
         target = json_.nextElement(target)) {
      if (!json_.isString(target) || json_.isEmptyString(target)) {
        valid = fail(target, what() + " connection " + written(target) + " is not an asset id");
        continue;
      }
      // The asset being read is the last one whose id is known.
      // An asset keeps the properties read before this one, or is left out.
      named_.push_back(NamedConnection{idItems_.size() - 1, name, type->name, properties_.size(), target, 0});
    }
    return valid;
  }

  template <class What>
  bool readScalar(const std::size_t (&members)[kCount], const std::string& name, const What& what, unsigned int flags,
                  std::unique_ptr<Property>& made) {
    int unit = kUnitCodeNone;
    const std::size_t unitItem = members[kUnit];
    if (json_.isString(unitItem)) {
      json_.string(unitItem, scratch_);
      if (!FindCode(kUnitNames, scratch_, unit)) {
        return fail(unitItem, what() + " has the unknown unit " + Quote(scratch_));
      }
    } else if (json_.isNumber(unitItem) && IsIntegral(json_.number(unitItem), 0.0, 2147483647.0)) {
      unit = static_cast<int>(json_.number(unitItem));
    } else if (unitItem != kNowhere) {
      return fail(unitItem, what() + " unit " + written(unitItem) + " is neither a unit name nor a unit code");
    }

    const std::size_t minimumItem = members[kMinimum];
    const std::size_t maximumItem = members[kMaximum];
    const std::pair<std::size_t, const char*> limits[] = {{minimumItem, "minimum"}, {maximumItem, "maximum"}};
    for (const auto& limit : limits) {
      if (limit.first != kNowhere && !json_.isFiniteNumber(limit.first)) {
        return fail(limit.first, what() + " " + limit.second + " " + written(limit.first) + " is not a finite number");
      }
    }
    const double minimum = minimumItem != kNowhere ? json_.number(minimumItem) : 0.0;
    const double maximum = maximumItem != kNowhere ? json_.number(maximumItem) : 0.0;
    std::shared_ptr<const ScalarRange> range;
    if (minimumItem != kNowhere || maximumItem != kNowhere) {
      if (minimumItem != kNowhere && maximumItem != kNowhere && minimum > maximum) {
        return fail(minimumItem, what() + " minimum " + written(minimumItem) + " is above its maximum " +
                                     written(maximumItem));
      }
      range = std::make_shared<ScalarRange>(minimumItem != kNowhere, minimum, maximumItem != kNowhere, maximum);
    }

    std::vector<double> numbers;
    bool valid = true;
    const std::size_t values = members[kValues];
    for (std::size_t item = json_.firstElement(values); item != kNowhere; item = json_.nextElement(item)) {
      if (!json_.isFiniteNumber(item)) {
        valid = fail(item, what() + " value " + written(item) + " is not a finite number");
        continue;
      }
      const double number = json_.number(item);
      if (minimumItem != kNowhere && number < minimum) {
        valid = fail(item, what() + " value " + written(item) + " is below its minimum " + written(minimumItem));
      } else if (maximumItem != kNowhere && number > maximum) {
        valid = fail(item, what() + " value " + written(item) + " is above its maximum " + written(maximumItem));
      } else {
        numbers.push_back(number);
      }
    }
    if (!valid) return false;
    made = MakeScalarProperty(name, std::move(numbers), unit, std::move(range), flags);
    return true;
  }

  template <class What>
  bool readChoiceList(std::size_t property, const std::size_t (&members)[kCount], const std::string& name,
                      const What& what, unsigned int flags, std::unique_ptr<Property>& made) {
    const std::size_t entries = members[kEntries];
    if (entries == kNowhere) return fail(property, what() + " has no 'entries'");
    if (!json_.isArray(entries) || json_.firstElement(entries) == kNowhere) {
      return fail(entries, what() + ": 'entries' must be a non-empty array");
    }
    std::vector<std::string> names;
    std::set<std::string> seen;
    for (std::size_t entry = json_.firstElement(entries); entry != kNowhere; entry = json_.nextElement(entry)) {
      if (!json_.isString(entry) || json_.isEmptyString(entry)) {
        return fail(entry, what() + " entry " + written(entry) + " is not a name");
      }
      std::string entryName = json_.string(entry);
      if (!seen.insert(entryName).second) {
        return fail(entry, what() + " has the entry " + Quote(entryName) + " twice");
      }
      names.push_back(std::move(entryName));
    }
    std::vector<std::int32_t> selections;
    const double last = static_cast<double>(names.size()) - 1.0;
    bool valid = true;
    const std::size_t values = members[kValues];
    for (std::size_t item = json_.firstElement(values); item != kNowhere; item = json_.nextElement(item)) {
      if (!json_.isNumber(item) || !IsIntegral(json_.number(item), -1.0, last)) {
        valid = fail(item, what() + " value " + written(item) + " is neither -1 nor the index of one of its " +
                               std::to_string(names.size()) + (names.size() == 1 ? " entry" : " entries"));
        continue;
      }
      selections.push_back(static_cast<std::int32_t>(json_.number(item)));
    }
    if (!valid) return false;
    made = MakeChoiceListProperty(name, std::make_shared<ChoiceList>(names), std::move(selections), flags);
    return true;
  }

  static constexpr std::size_t kNoAsset = hostindex::PositionIndex::kNone;

  // The asset (its place in idItems_) whose id is `id`, of that hash; kNoAsset
  // when none is.
  std::size_t assetOf(std::size_t hash, const std::string& id) const {
    return ids_.Find(hash, [this, &id](std::size_t position) { return json_.stringEquals(idItems_[position], id); });
  }

  // The connection `index` of `asset` in file order, as targets holds it
  // once every connection is known. Only a fault asks, so it may look
  // through them all.
  const NamedConnection& connectionOf(std::size_t asset, std::size_t index) const {
    for (const NamedConnection& connection : named_) {
      if (connection.from == asset && index-- == 0) return connection;
    }
    return named_.front();  // never: every edge comes from a connection
  }

  // The ids of every asset named, for suggestions; made once, on the first
  // connection to an unknown asset.
  const std::vector<std::string>& assetIds() {
    if (assetIds_.empty()) {
      assetIds_.reserve(idItems_.size());
      for (std::size_t id : idItems_) assetIds_.push_back(json_.string(id));
    }
    return assetIds_;
  }

  // Every asset is read: the named connections become default connections,
  // once each names an asset of the file and none leads back to its own.
  bool connect(LibraryContent& content) {
    const std::size_t count = idItems_.size();
    const auto idOf = [this](std::size_t asset) { return Quote(json_.string(idItems_[asset])); };
    const auto ownerOf = [this, &idOf](const NamedConnection& connection) {
      return "asset " + idOf(connection.from) + " " + connection.type + " " + Quote(json_.string(connection.property));
    };
    ConnectionTargets targets(count);
    std::size_t suggestions = 0;
    for (NamedConnection& connection : named_) {
      json_.string(connection.target, scratch_);
      const std::size_t target = assetOf(std::hash<std::string>()(scratch_), scratch_);
      if (target == kNoAsset) {
        const std::string suggestion =
            suggestions++ < kMaximumSuggestions ? DidYouMean(scratch_, assetIds()) : std::string();
        fail(connection.target, ownerOf(connection) + " connects to " + Quote(scratch_) +
                                    ", which is not an asset of this library" + suggestion);
        continue;
      }
      if (target == connection.from) {
        fail(connection.target, ownerOf(connection) + " connects to its own asset");
        continue;
      }
      connection.to = target;
      targets[connection.from].push_back(connection.to);
    }
    // Cycles and depths are judged on the whole graph only.
    if (!faults_.empty()) return false;
    const ConnectionCheck check = CheckConnections(targets);
    switch (check.fault) {
      case ConnectionFault::kNone:
        break;
      case ConnectionFault::kCycle: {
        const NamedConnection& closing = connectionOf(check.asset, check.connection);
        // A long cycle is shown by its ends.
        constexpr std::size_t kShownEnds = 4;
        std::string cycle;
        for (std::size_t i = 0; i < check.cycle.size(); ++i) {
          if (check.cycle.size() > 2 * kShownEnds && i == kShownEnds) {
            cycle += "... -> ";
            i = check.cycle.size() - kShownEnds;
          }
          cycle += idOf(check.cycle[i]) + " -> ";
        }
        cycle += idOf(check.cycle.front());
        return fail(closing.target, ownerOf(closing) + " connects to " + idOf(check.cycle.front()) +
                                        ", which leads back to it: " + cycle);
      }
      case ConnectionFault::kTooDeep: {
        const NamedConnection& deepest = connectionOf(check.asset, check.connection);
        return fail(deepest.target, ownerOf(deepest) + " makes a chain of connections more than " +
                                        std::to_string(kMaximumConnectionDepth) + " assets long");
      }
      case ConnectionFault::kTooWide:
        return fail(idItems_[check.asset], "asset " + idOf(check.asset) + " reaches more than " +
                                               std::to_string(kMaximumWalkedAssets) +
                                               " assets through its connections, counting each path to a shared one");
    }

    for (const NamedConnection& connection : named_) {
      content.assets[connection.from]->addDefaultConnection(connection.position, content.assets[connection.to].get());
    }
    return true;
  }

  const std::string& text_;
  JsonText json_;
  std::vector<Fault> faults_;  // in the order found
  // The positions in idItems_ by the hash of their ids: a few bytes per
  // asset, where a map of the ids took a node and a copy of each.
  hostindex::PositionIndex ids_;
  std::vector<std::size_t> idItems_;        // the id string of each asset whose id was read, in file order
  std::vector<std::string> assetIds_;       // their ids, once a suggestion needs them
  std::vector<NamedConnection> named_;
  std::map<std::string, std::shared_ptr<const SchemaDefinition>> schemas_;
  // The property definitions of every asset of the file, each kept once.
  std::shared_ptr<PropertyDefinitionTable> table_ = std::make_shared<PropertyDefinitionTable>();
  // Reused from asset to asset.
  std::vector<ReadProperty> properties_;
  std::vector<std::size_t> order_;
  std::string schemaName_;
  std::string assetType_;
  std::string scratch_;
};

}  // namespace

bool ParseLibraryFile(const std::string& text, LibraryContent& content, std::vector<LibraryError>& errors) {
  LibraryContent parsed;
  Parser parser(text);
  if (!parser.parse(parsed)) {
    content = LibraryContent();
    std::vector<LibraryError> found;
    // In file order, so lines are counted in one pass over the text.
    LineCounter counter(text);
    for (const Fault& fault : parser.faults()) {
      LibraryError error;
      counter.advance(fault.offset, error.line, error.column);
      error.message = core::string::UTF8String(fault.message);
      found.push_back(std::move(error));
    }
    errors = std::move(found);
    return false;
  }
  content = std::move(parsed);
  return true;
}

bool ParseLibraryFile(const std::string& text, LibraryContent& content, LibraryError& error) {
  std::vector<LibraryError> errors;
  if (ParseLibraryFile(text, content, errors)) return true;
  if (!errors.empty()) {
    error.line = errors.front().line;
    error.column = errors.front().column;
    error.message = errors.front().message;
  }
  return false;
}

}  // namespace host
}  // namespace assets
}  // namespace platform
}  // namespace corvane
