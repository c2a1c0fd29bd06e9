#include "assets/LibraryFile.h"

#include <cjson/cJSON.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstdint>
#include <limits>
#include <map>
#include <mutex>
#include <set>
#include <utility>
#include <vector>

#include "Nearest.h"
#include "Utf.h"
#include "assets/ConnectionGraph.h"
#include "assets/JsonSyntax.h"
#include "assets/PropertyTypes.h"

namespace corvane {
namespace platform {
namespace assets {
namespace host {

namespace {

struct JsonDeleter {
  void operator()(cJSON* item) const { cJSON_Delete(item); }
};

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

// JSON has no infinities, but the parser turns 1e400 into one.
bool IsFiniteNumber(const cJSON* item) { return cJSON_IsNumber(item) && std::isfinite(item->valuedouble); }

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

const cJSON* Member(const cJSON* object, const char* name) { return cJSON_GetObjectItemCaseSensitive(object, name); }

bool IsIntegral(double value, double minimum, double maximum) {
  return std::isfinite(value) && std::floor(value) == value && value >= minimum && value <= maximum;
}

// The parser's white space: every byte up to the space.
bool IsJsonSpace(char c) { return static_cast<unsigned char>(c) <= 0x20; }

bool StartsWithByteOrderMark(const std::string& text) { return text.compare(0, 3, kByteOrderMark) == 0; }

// Where the parser begins to read: past a byte order mark, which it skips.
std::size_t DocumentStart(const std::string& text) { return StartsWithByteOrderMark(text) ? 3 : 0; }

// Past the string whose opening quote is at `at`; kNowhere when the text
// ends inside it.
std::size_t StringEnd(const std::string& text, std::size_t at) {
  for (++at; at < text.size(); ++at) {
    if (text[at] == '\\') {
      ++at;
    } else if (text[at] == '"') {
      return at + 1;
    }
  }
  return kNowhere;
}

std::size_t SkipString(const std::string& text, std::size_t at) {
  const std::size_t end = StringEnd(text, at);
  return end == kNowhere ? text.size() : end;
}

// The opening quote of a string that the text never closes, or kNowhere.
std::size_t UnclosedString(const std::string& text) {
  for (std::size_t at = DocumentStart(text); at < text.size(); ++at) {
    if (text[at] != '"') continue;
    const std::size_t end = StringEnd(text, at);
    if (end == kNowhere) return at;
    at = end - 1;
  }
  return kNowhere;
}

// How many arrays and objects are open at `offset`.
std::size_t DepthAt(const std::string& text, std::size_t offset) {
  std::size_t depth = 0;
  for (std::size_t at = 0; at < offset && at < text.size();) {
    const char c = text[at];
    if (c == '"') {
      at = SkipString(text, at);
      continue;
    }
    if (c == '[' || c == '{') ++depth;
    if ((c == ']' || c == '}') && depth > 0) --depth;
    ++at;
  }
  return depth;
}

// Where a value of a parsed document lies in its text. cJSON keeps no
// positions, so the text is walked beside the tree that it gave, up to the
// value asked for; the walk follows the parser's own rules and never reads
// past the text, whatever it holds. Only refusals ask, so reading a good
// file costs nothing here, and a refusal costs one walk of the text.
class TextPlaces {
 public:
  struct Place {
    std::size_t begin = kNowhere;  // the first byte of the value
    std::size_t end = kNowhere;    // the byte past it
  };

  TextPlaces(const std::string& text, const cJSON* root) : text_(text), root_(root) {}

  // All kNowhere for an item of another document.
  Place find(const cJSON* item) const {
    Search search{item, Place(), false};
    walk(root_, DocumentStart(text_), search);
    return search.found ? search.place : Place();
  }

 private:
  struct Search {
    const cJSON* target;
    Place place;
    bool found;
  };

  std::size_t skipSpace(std::size_t at) const {
    while (at < text_.size() && IsJsonSpace(text_[at])) ++at;
    return at;
  }

  // Skips `c` when it is next.
  std::size_t skipOver(std::size_t at, char c) const { return at < text_.size() && text_[at] == c ? at + 1 : at; }

  // Walks the value `item` that starts at or after `at` and answers the
  // offset past it; ends the search once the target is walked. The parser's
  // nesting limit bounds the recursion.
  std::size_t walk(const cJSON* item, std::size_t at, Search& search) const {
    at = skipSpace(at);
    const std::size_t begin = at;
    if (at < text_.size()) {
      const char c = text_[at];
      if (c == '{' || c == '[') {
        ++at;
        for (const cJSON* child = item->child; child != nullptr && !search.found; child = child->next) {
          at = skipSpace(at);
          if (c == '{') at = skipOver(skipSpace(SkipString(text_, at)), ':');
          at = skipOver(skipSpace(walk(child, at, search)), ',');
        }
        at = skipOver(skipSpace(at), c == '{' ? '}' : ']');
      } else if (c == '"') {
        at = SkipString(text_, at);
      } else {
        while (at < text_.size() && !IsJsonSpace(text_[at]) && text_[at] != ',' && text_[at] != ']' &&
               text_[at] != '}') {
          ++at;
        }
      }
    }
    if (item == search.target) {
      search.place.begin = begin;
      search.place.end = at;
      search.found = true;
    }
    return at;
  }

  const std::string& text_;
  const cJSON* root_;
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
  explicit Parser(const std::string& text) : text_(text) {}

  bool parse(LibraryContent& content) {
    // The parser reads a NUL byte as white space and stops after the first
    // value: both would let a damaged file pass as a shorter one.
    const std::size_t nul = text_.find('\0');
    if (nul != std::string::npos) return failAt(nul, "the file holds a NUL byte");
    std::size_t end = 0;
    std::unique_ptr<cJSON, JsonDeleter> root(ParseJson(text_, end));
    if (!root) return failSyntax(end);
    for (std::size_t rest = end; rest < text_.size(); ++rest) {
      if (text_[rest] != ' ' && text_[rest] != '\t' && text_[rest] != '\n' && text_[rest] != '\r') {
        return failAt(rest, "text follows the JSON document");
      }
    }
    places_.reset(new TextPlaces(text_, root.get()));
    if (!cJSON_IsObject(root.get())) return fail(root.get(), "the file does not hold a JSON object");

    // From here on a fault is noted and the reading goes on, so that one
    // reading tells every fault of the file; only what depends on a part in
    // fault is left out.
    const cJSON* format = Member(root.get(), "format");
    if (format != nullptr && !cJSON_IsNumber(format)) {
      fail(format, "'format' must be a number");
    } else if (format != nullptr && format->valuedouble != 1.0) {
      fail(format, "format " + written(format) + " is not known: only format 1 is");
    }
    readName(root.get(), "identifier", "the document", content.identifier);

    const cJSON* assets = Member(root.get(), "assets");
    if (assets == nullptr) {
      fail(root.get(), "the document has no 'assets'");
    } else if (!cJSON_IsArray(assets)) {
      fail(assets, "'assets' must be an array");
    } else {
      const cJSON* asset = nullptr;
      cJSON_ArrayForEach(asset, assets) {
        if (full()) break;
        readAsset(asset, content);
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
  // A connection named in the file, until every asset is known.
  struct NamedConnection {
    std::size_t from;      // the asset whose property connects
    std::string property;  // the property's name
    const char* type;      // and its type's name
    const cJSON* target;   // the string that names the connected asset
    std::size_t to;        // the connected asset, once known
  };

  static cJSON* ParseJson(const std::string& text, std::size_t& end) {
    const char* stop = nullptr;
    cJSON* root = nullptr;
    {
      // cJSON's parser records where the last parse failed in a variable of
      // the process, written by every parse: two threads that read library
      // files at once take turns.
      static std::mutex parseMutex;
      std::lock_guard<std::mutex> lock(parseMutex);
      root = cJSON_ParseWithLengthOpts(text.data(), text.size(), &stop, 0);
    }
    end = stop == nullptr ? 0 : static_cast<std::size_t>(stop - text.data());
    return root;
  }

  bool failAt(std::size_t offset, const std::string& message) {
    if (!full()) faults_.push_back(Fault{offset, message});
    return false;
  }

  bool fail(const cJSON* at, const std::string& message) {
    if (full()) return false;
    return failAt(places_->find(at).begin, message);
  }

  bool full() const { return faults_.size() >= kMaximumFaults; }

  bool failSyntax(std::size_t stop) {
    std::size_t content = DocumentStart(text_);
    while (content < text_.size() && IsJsonSpace(text_[content])) ++content;
    if (content == text_.size()) return failAt(text_.size(), "the file holds no JSON document");
    if (stop < text_.size() && (text_[stop] == '[' || text_[stop] == '{') &&
        DepthAt(text_, stop) >= CJSON_NESTING_LIMIT) {
      return failAt(stop, "arrays and objects nest deeper than " + std::to_string(CJSON_NESTING_LIMIT) + " levels");
    }
    // What was expected where the text went wrong; cJSON tells only where it
    // stopped, which at the end of the text is no help.
    std::size_t fault = 0;
    std::string what;
    if (FindJsonSyntaxFault(text_, DocumentStart(text_), fault, what)) return failAt(fault, what);
    if (endsInside(stop)) return failAt(text_.size(), "the file ends inside the JSON document");
    return failAt(stop, "the text is not valid JSON");
  }

  // Whether cJSON, stopped at `stop`, ran out of text rather than met a
  // fault; `stop` may move to the fault's true place.
  bool endsInside(std::size_t& stop) const {
    // In a string left open, cJSON stops just past its opening quote.
    const std::size_t open = UnclosedString(text_);
    if (open != kNowhere && open < stop) return true;
    // A literal or a number cut short.
    const std::string tail = text_.substr(stop < text_.size() ? stop : text_.size());
    if (!tail.empty() && tail.size() < 5) {
      for (const char* literal : {"true", "false", "null"}) {
        if (std::string(literal).compare(0, tail.size(), tail) == 0) return true;
      }
    }
    if (!tail.empty() && tail.find_first_not_of("0123456789+-.eE") == std::string::npos) return true;
    // Out of text, cJSON names the last byte, as it does for a fault there:
    // the text is read once more with a space behind it to tell them apart.
    if (stop + 1 >= text_.size()) {
      std::size_t again = 0;
      std::unique_ptr<cJSON, JsonDeleter> spaced(ParseJson(text_ + " ", again));
      if (again >= text_.size()) return true;
      stop = again;
    }
    return false;
  }

  std::string lineOf(const cJSON* item) const {
    unsigned int line = 0;
    unsigned int column = 0;
    LineAndColumn(text_, places_->find(item).begin, line, column);
    return std::to_string(line);
  }

  // A value as the file writes it, for messages: its first line, cut short
  // when long.
  std::string written(const cJSON* item) const {
    const TextPlaces::Place place = places_->find(item);
    if (place.begin == kNowhere || place.end < place.begin) return "?";
    const std::string text = text_.substr(place.begin, place.end - place.begin);
    const std::size_t lineBreak = text.find_first_of("\r\n");
    if (lineBreak == std::string::npos) return Escape(text, 40);
    return Escape(text.substr(0, lineBreak), 40) + "...";
  }

  // A required non-empty string member of `object`, which `owner` names in
  // messages.
  bool readName(const cJSON* object, const char* member, const std::string& owner, std::string& out) {
    const cJSON* item = Member(object, member);
    const std::string quoted = std::string("'") + member + "'";
    if (item == nullptr) return fail(object, owner + " has no " + quoted);
    if (!cJSON_IsString(item) || item->valuestring[0] == '\0') {
      return fail(item, quoted + " of " + owner + " must be a non-empty string");
    }
    out = item->valuestring;
    return true;
  }

  // Reads one asset; its faults are noted and it is left out of content,
  // but an asset whose id could be read still counts as named, so that a
  // connection to it is not told as a fault of its own.
  bool readAsset(const cJSON* asset, LibraryContent& content) {
    if (!cJSON_IsObject(asset)) return fail(asset, "an asset must be an object");
    std::string id;
    std::string schemaName;
    std::string assetType;
    if (!readName(asset, "id", "an asset", id)) return false;
    const cJSON* idItem = Member(asset, "id");
    const std::string owner = "asset " + Quote(id);
    const auto known = ids_.emplace(id, idItems_.size());
    if (!known.second) {
      return fail(idItem, owner + " is defined a second time (first on line " + lineOf(idItems_[known.first->second]) +
                              ")");
    }
    idItems_.push_back(idItem);
    assetIds_.push_back(id);
    const std::size_t faultsBefore = faults_.size();
    const bool schemaRead = readName(asset, "schema", owner, schemaName);
    const bool typeRead = readName(asset, "type", owner, assetType);
    if (schemaRead && typeRead) {
      std::shared_ptr<const SchemaDefinition>& schema = schemas_[schemaName];
      if (!schema) {
        schema = std::make_shared<SchemaDefinition>(schemaName, assetType);
      } else if (schema->assetType() != assetType) {
        fail(Member(asset, "type"), owner + ": schema " + Quote(schemaName) + " has the asset type " +
                                        Quote(schema->assetType()) + " elsewhere in the file");
      }
    }

    std::vector<LocalizedText> keywords;
    std::vector<LocalizedText> categories;
    readTexts(asset, "keywords", owner, keywords);
    readTexts(asset, "categories", owner, categories);

    std::vector<std::unique_ptr<Property>> defaults;
    const cJSON* properties = Member(asset, "properties");
    if (properties != nullptr && !cJSON_IsArray(properties)) {
      fail(properties, owner + ": 'properties' must be an array");
    } else if (properties != nullptr) {
      std::map<std::string, const cJSON*> names;
      const cJSON* property = nullptr;
      cJSON_ArrayForEach(property, properties) {
        std::unique_ptr<Property> made;
        if (!readProperty(property, owner, made)) continue;
        const cJSON* nameItem = Member(property, "name");
        const auto first = names.emplace(made->name(), nameItem);
        if (!first.second) {
          fail(nameItem, owner + ": property " + Quote(made->name()) + " is defined a second time (first on line " +
                             lineOf(first.first->second) + ")");
          continue;
        }
        defaults.push_back(std::move(made));
      }
    }
    if (faults_.size() != faultsBefore) return false;

    DefinitionReference definition(AssetDefinition::Create(id, content.identifier, schemas_[schemaName]));
    for (const LocalizedText& keyword : keywords) definition->addKeyword(keyword);
    for (const LocalizedText& category : categories) definition->addCategory(category);
    for (std::unique_ptr<Property>& made : defaults) definition->addDefaultProperty(std::move(made));
    content.assets.push_back(std::move(definition));
    return true;
  }

  // An optional array of texts, each a string or {"text": ..., "translations": {locale: text}}.
  bool readTexts(const cJSON* asset, const char* member, const std::string& owner,
                 std::vector<LocalizedText>& texts) {
    texts.clear();
    const cJSON* array = Member(asset, member);
    if (array == nullptr) return true;
    const std::string quoted = std::string("'") + member + "'";
    if (!cJSON_IsArray(array)) return fail(array, owner + ": " + quoted + " must be an array");
    const cJSON* item = nullptr;
    cJSON_ArrayForEach(item, array) {
      LocalizedText text;
      if (cJSON_IsString(item)) {
        text.text = item->valuestring;
      } else if (cJSON_IsObject(item)) {
        const cJSON* defaultText = Member(item, "text");
        if (!cJSON_IsString(defaultText)) {
          return fail(defaultText != nullptr ? defaultText : item,
                      owner + ": an entry of " + quoted + " has no 'text' string");
        }
        text.text = defaultText->valuestring;
        const cJSON* translations = Member(item, "translations");
        if (translations != nullptr) {
          if (!cJSON_IsObject(translations)) {
            return fail(translations, owner + ": 'translations' of an entry of " + quoted + " must be an object");
          }
          const cJSON* translation = nullptr;
          cJSON_ArrayForEach(translation, translations) {
            if (!cJSON_IsString(translation)) {
              return fail(translation, owner + ": translation " + Quote(translation->string) + " of an entry of " +
                                           quoted + " is not a string");
            }
            text.translations.emplace_back(translation->string, translation->valuestring);
          }
        }
      } else {
        return fail(item, owner + ": an entry of " + quoted + " is neither a string nor an object");
      }
      texts.push_back(std::move(text));
    }
    return true;
  }

  bool readProperty(const cJSON* property, const std::string& owner, std::unique_ptr<Property>& made) {
    if (!cJSON_IsObject(property)) return fail(property, owner + ": a property must be an object");
    std::string name;
    if (!readName(property, "name", "a property", name)) return false;
    const std::string quotedName = Quote(name);

    const cJSON* typeItem = Member(property, "type");
    if (typeItem == nullptr) return fail(property, "property " + quotedName + " has no 'type'");
    if (!cJSON_IsString(typeItem)) return fail(typeItem, "property " + quotedName + ": 'type' must be a string");
    const PropertyTypeInfo* type = FindPropertyTypeNamed(typeItem->valuestring);
    if (type == nullptr) {
      const std::vector<std::string> names = PropertyTypeNames();
      return fail(typeItem, "property " + quotedName + " has the unknown type " + Quote(typeItem->valuestring) +
                                DidYouMean(typeItem->valuestring, names) + "; the types are " + Joined(names));
    }
    // Messages name the property as the file does: "scalar 'generic_glossiness'".
    const std::string what = std::string(type->name) + " " + quotedName;

    unsigned int flags = 0;
    const cJSON* flagsItem = Member(property, "flags");
    if (flagsItem != nullptr) {
      if (!cJSON_IsNumber(flagsItem) ||
          !IsIntegral(flagsItem->valuedouble, 0.0, static_cast<double>(std::numeric_limits<unsigned int>::max()))) {
        return fail(flagsItem, what + " flags " + written(flagsItem) + " are not a whole number from 0 to 4294967295");
      }
      flags = static_cast<unsigned int>(flagsItem->valuedouble);
    }

    if (!readConnections(property, type, name, what)) return false;

    // Textures and references carry no values.
    if (type->kind == ValueKind::kNone) {
      made = MakeUntypedProperty(name, type->code, flags);
      return true;
    }

    const cJSON* values = Member(property, "values");
    if (values == nullptr) return fail(property, what + " has no 'values'");
    if (!cJSON_IsArray(values)) return fail(values, what + ": 'values' must be an array");
    switch (type->kind) {
      // Each value in fault is told; the property is made only when none is.
      case ValueKind::kStrings: {
        std::vector<std::string> texts;
        bool read = true;
        const cJSON* item = nullptr;
        cJSON_ArrayForEach(item, values) {
          if (!cJSON_IsString(item)) {
            read = fail(item, what + " value " + written(item) + " is not a string");
            continue;
          }
          texts.emplace_back(item->valuestring);
        }
        if (!read) return false;
        made = type->makeStrings(name, std::move(texts), flags);
        return true;
      }
      case ValueKind::kBooleans: {
        std::vector<bool> booleans;
        bool read = true;
        const cJSON* item = nullptr;
        cJSON_ArrayForEach(item, values) {
          if (!cJSON_IsBool(item)) {
            read = fail(item, what + " value " + written(item) + " is not true or false");
            continue;
          }
          booleans.push_back(cJSON_IsTrue(item) != 0);
        }
        if (!read) return false;
        made = MakeBooleanProperty(name, std::move(booleans), flags);
        return true;
      }
      case ValueKind::kIntegers: {
        std::vector<std::int32_t> integers;
        bool read = true;
        const cJSON* item = nullptr;
        cJSON_ArrayForEach(item, values) {
          if (!cJSON_IsNumber(item) || !IsIntegral(item->valuedouble, -2147483648.0, 2147483647.0)) {
            read = fail(item, what + " value " + written(item) + " is not a 32-bit whole number");
            continue;
          }
          integers.push_back(static_cast<std::int32_t>(item->valuedouble));
        }
        if (!read) return false;
        made = MakeIntegerProperty(name, std::move(integers), flags);
        return true;
      }
      case ValueKind::kScalars:
        return readScalar(property, values, name, what, flags, made);
      case ValueKind::kColors: {
        std::vector<Rgba> colors;
        bool read = true;
        const cJSON* item = nullptr;
        cJSON_ArrayForEach(item, values) {
          const int size = cJSON_IsArray(item) ? cJSON_GetArraySize(item) : 0;
          if (size != 3 && size != 4) {
            // The common slip: one colour written without its list.
            const std::string hint = cJSON_IsNumber(item)
                                         ? "; a colour property holds a list of colours: write [[r, g, b]]"
                                         : std::string();
            read = fail(item, what + " value " + written(item) + " is not an array of 3 or 4 numbers" + hint);
            // A flat colour would give the same fault for each of its numbers.
            if (cJSON_IsNumber(item)) break;
            continue;
          }
          Rgba color = {0.0, 0.0, 0.0, 1.0};
          for (int i = 0; i < size; ++i) {
            const cJSON* component = cJSON_GetArrayItem(item, i);
            if (!IsFiniteNumber(component)) {
              read = fail(component, what + " component " + written(component) + " is not a finite number");
              continue;
            }
            color[static_cast<std::size_t>(i)] = component->valuedouble;
          }
          colors.push_back(color);
        }
        if (!read) return false;
        made = MakeColorProperty(name, std::move(colors), flags);
        return true;
      }
      case ValueKind::kChoices:
        return readChoiceList(property, values, name, what, flags, made);
      case ValueKind::kNone:
        break;
    }
    return fail(property, what + " has a type that this host cannot read");
  }

  // The optional "connections" of a texture or reference: ids of assets of
  // the same file, looked up once every asset is read.
  bool readConnections(const cJSON* property, const PropertyTypeInfo* type, const std::string& name,
                       const std::string& what) {
    const cJSON* connections = Member(property, "connections");
    if (connections == nullptr) return true;
    if (!type->connects) {
      return fail(connections, what + " has 'connections', but only textures and references connect");
    }
    if (!cJSON_IsArray(connections)) return fail(connections, what + ": 'connections' must be an array of asset ids");
    bool read = true;
    const cJSON* target = nullptr;
    cJSON_ArrayForEach(target, connections) {
      if (!cJSON_IsString(target) || target->valuestring[0] == '\0') {
        read = fail(target, what + " connection " + written(target) + " is not an asset id");
        continue;
      }
      // The asset being read is the last one whose id is known.
      named_.push_back(NamedConnection{idItems_.size() - 1, name, type->name, target, 0});
    }
    return read;
  }

  bool readScalar(const cJSON* property, const cJSON* values, const std::string& name, const std::string& what,
                  unsigned int flags, std::unique_ptr<Property>& made) {
    int unit = kUnitCodeNone;
    const cJSON* unitItem = Member(property, "unit");
    if (cJSON_IsString(unitItem)) {
      if (!FindCode(kUnitNames, unitItem->valuestring, unit)) {
        return fail(unitItem, what + " has the unknown unit " + Quote(unitItem->valuestring));
      }
    } else if (cJSON_IsNumber(unitItem) && IsIntegral(unitItem->valuedouble, 0.0, 2147483647.0)) {
      unit = static_cast<int>(unitItem->valuedouble);
    } else if (unitItem != nullptr) {
      return fail(unitItem, what + " unit " + written(unitItem) + " is neither a unit name nor a unit code");
    }

    const cJSON* minimum = Member(property, "minimum");
    const cJSON* maximum = Member(property, "maximum");
    for (const cJSON* limit : {minimum, maximum}) {
      if (limit != nullptr && !IsFiniteNumber(limit)) {
        return fail(limit, what + " " + limit->string + " " + written(limit) + " is not a finite number");
      }
    }
    std::shared_ptr<const ScalarRange> range;
    if (minimum != nullptr || maximum != nullptr) {
      if (minimum != nullptr && maximum != nullptr && minimum->valuedouble > maximum->valuedouble) {
        return fail(minimum, what + " minimum " + written(minimum) + " is above its maximum " + written(maximum));
      }
      range = std::make_shared<ScalarRange>(minimum != nullptr, minimum != nullptr ? minimum->valuedouble : 0.0,
                                            maximum != nullptr, maximum != nullptr ? maximum->valuedouble : 0.0);
    }

    std::vector<double> numbers;
    bool read = true;
    const cJSON* item = nullptr;
    cJSON_ArrayForEach(item, values) {
      if (!IsFiniteNumber(item)) {
        read = fail(item, what + " value " + written(item) + " is not a finite number");
      } else if (minimum != nullptr && item->valuedouble < minimum->valuedouble) {
        read = fail(item, what + " value " + written(item) + " is below its minimum " + written(minimum));
      } else if (maximum != nullptr && item->valuedouble > maximum->valuedouble) {
        read = fail(item, what + " value " + written(item) + " is above its maximum " + written(maximum));
      } else {
        numbers.push_back(item->valuedouble);
      }
    }
    if (!read) return false;
    made = MakeScalarProperty(name, std::move(numbers), unit, std::move(range), flags);
    return true;
  }

  bool readChoiceList(const cJSON* property, const cJSON* values, const std::string& name, const std::string& what,
                      unsigned int flags, std::unique_ptr<Property>& made) {
    const cJSON* entries = Member(property, "entries");
    if (entries == nullptr) return fail(property, what + " has no 'entries'");
    if (!cJSON_IsArray(entries) || cJSON_GetArraySize(entries) == 0) {
      return fail(entries, what + ": 'entries' must be a non-empty array");
    }
    std::vector<std::string> names;
    std::set<std::string> seen;
    const cJSON* entry = nullptr;
    cJSON_ArrayForEach(entry, entries) {
      if (!cJSON_IsString(entry) || entry->valuestring[0] == '\0') {
        return fail(entry, what + " entry " + written(entry) + " is not a name");
      }
      if (!seen.insert(entry->valuestring).second) {
        return fail(entry, what + " has the entry " + Quote(entry->valuestring) + " twice");
      }
      names.emplace_back(entry->valuestring);
    }
    std::vector<std::int32_t> selections;
    const double last = static_cast<double>(names.size()) - 1.0;
    bool read = true;
    const cJSON* item = nullptr;
    cJSON_ArrayForEach(item, values) {
      if (!cJSON_IsNumber(item) || !IsIntegral(item->valuedouble, -1.0, last)) {
        read = fail(item, what + " value " + written(item) + " is neither -1 nor the index of one of its " +
                              std::to_string(names.size()) + (names.size() == 1 ? " entry" : " entries"));
        continue;
      }
      selections.push_back(static_cast<std::int32_t>(item->valuedouble));
    }
    if (!read) return false;
    made = MakeChoiceListProperty(name, std::make_shared<ChoiceList>(names), std::move(selections), flags);
    return true;
  }

  // Every asset is read: the named connections become default connections,
  // once each names an asset of the file and none leads back to its own.
  bool connect(LibraryContent& content) {
    const std::size_t count = idItems_.size();
    const auto idOf = [this](std::size_t asset) { return Quote(assetIds_[asset]); };
    const auto ownerOf = [&idOf](const NamedConnection& connection) {
      return "asset " + idOf(connection.from) + " " + connection.type + " " + Quote(connection.property);
    };
    ConnectionTargets targets(count);
    std::vector<std::vector<const NamedConnection*>> edges(count);
    std::size_t suggestions = 0;
    for (NamedConnection& connection : named_) {
      auto target = ids_.find(connection.target->valuestring);
      if (target == ids_.end()) {
        const std::string suggestion =
            suggestions++ < kMaximumSuggestions ? DidYouMean(connection.target->valuestring, assetIds_) : std::string();
        fail(connection.target, ownerOf(connection) + " connects to " + Quote(connection.target->valuestring) +
                                    ", which is not an asset of this library" + suggestion);
        continue;
      }
      if (target->second == connection.from) {
        fail(connection.target, ownerOf(connection) + " connects to its own asset");
        continue;
      }
      connection.to = target->second;
      targets[connection.from].push_back(connection.to);
      edges[connection.from].push_back(&connection);
    }
    // Cycles and depths are judged on the whole graph only.
    if (!faults_.empty()) return false;

    const ConnectionCheck check = CheckConnections(targets);
    switch (check.fault) {
      case ConnectionFault::kNone:
        break;
      case ConnectionFault::kCycle: {
        const NamedConnection& closing = *edges[check.asset][check.connection];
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
        const NamedConnection& deepest = *edges[check.asset][check.connection];
        return fail(deepest.target, ownerOf(deepest) + " makes a chain of connections more than " +
                                        std::to_string(kMaximumConnectionDepth) + " assets long");
      }
      case ConnectionFault::kTooWide:
        return fail(idItems_[check.asset], "asset " + idOf(check.asset) + " reaches more than " +
                                               std::to_string(kMaximumWalkedAssets) +
                                               " assets through its connections, counting each path to a shared one");
    }

    for (const NamedConnection& connection : named_) {
      content.assets[connection.from]->addDefaultConnection(connection.property, content.assets[connection.to].get());
    }
    return true;
  }

  const std::string& text_;
  std::vector<Fault> faults_;  // in the order found
  std::unique_ptr<TextPlaces> places_;
  std::map<std::string, std::size_t> ids_;  // to the asset's index
  std::vector<const cJSON*> idItems_;       // of each asset whose id was read, in file order
  std::vector<std::string> assetIds_;       // their ids
  std::vector<NamedConnection> named_;
  std::map<std::string, std::shared_ptr<const SchemaDefinition>> schemas_;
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
