/*
 * Turns the text of a library file into a tree of values that remember their byte offsets, and
 * answers lookups with the line and column of one value. The constructor does all the parsing: it
 * records where lines start, reads the tree, then indexes the entries of "assets" by id. A lookup
 * goes from that index down to one node and converts its offset through the line starts. The text
 * is held by reference and read again to count columns, so the caller's string must outlive the
 * object unchanged.
 */
#include "LibraryPlaces.h"

#include <algorithm>
#include <exception>
#include <utility>
#include <vector>

namespace velmar {

// One JSON value. Members stay in file order and may repeat a name, in which case Member finds the
// first; a number or literal fills in nothing but its offset.
struct LibraryPlaces::Node {
  std::size_t offset = 0;
  std::string text;  // strings, decoded
  std::vector<std::pair<std::string, Node>> members;
  std::vector<Node> elements;

  const Node* Member(const std::string& name) const {
    for (const auto& member : members) {
      if (member.first == name) return &member.second;
    }
    return nullptr;
  }
};

namespace {

constexpr int kDeepest = 1000;  // the host reads no deeper

// Reads JSON that the host accepted; on anything unexpected it stops, and
// what was read so far stays.
class Reader {
 public:
  explicit Reader(const std::string& text) : text_(text) {
    if (text_.compare(0, 3, "\xEF\xBB\xBF") == 0) at_ = 3;
  }

  // Reads one value into node and leaves at_ just behind it; false stops all the enclosing calls
  // too. The offset is that of the value's first character: in {"id":"a"} the member id gets 6,
  // the opening quote of "a".
  bool Value(LibraryPlaces::Node& node, int depth) {
    Space();
    if (at_ >= text_.size() || depth > kDeepest) return false;
    node.offset = at_;
    const char c = text_[at_];
    if (c == '"') return String(node.text);
    if (c == '{') {
      ++at_;
      Space();
      if (Next('}')) return true;
      do {
        Space();
        std::string name;
        if (at_ >= text_.size() || text_[at_] != '"' || !String(name)) return false;
        Space();
        if (!Next(':')) return false;
        // The member joins the tree before its value is read, so that a value that breaks off
        // still leaves its readable part there.
        node.members.emplace_back(std::move(name), LibraryPlaces::Node());
        if (!Value(node.members.back().second, depth + 1)) return false;
        Space();
      } while (Next(','));
      return Next('}');
    }
    if (c == '[') {
      ++at_;
      Space();
      if (Next(']')) return true;
      do {
        node.elements.emplace_back();
        if (!Value(node.elements.back(), depth + 1)) return false;
        Space();
      } while (Next(','));
      return Next(']');
    }
    // A number or a literal: its text is not needed.
    while (at_ < text_.size() && !IsSpace(text_[at_]) && text_[at_] != ',' && text_[at_] != ']' &&
           text_[at_] != '}') {
      ++at_;
    }
    return true;
  }

 private:
  // The cast matters where char is signed: bytes of UTF-8 from 0x80 up would be negative and pass
  // for spaces.
  static bool IsSpace(char c) { return static_cast<unsigned char>(c) <= 0x20; }
  void Space() {
    while (at_ < text_.size() && IsSpace(text_[at_])) ++at_;
  }
  bool Next(char c) {
    if (at_ >= text_.size() || text_[at_] != c) return false;
    ++at_;
    return true;
  }

  // Appends code as one to four bytes; 0xE9 takes the second branch and gives C3 A9.
  static void AppendUtf8(std::string& out, unsigned long code) {
    if (code < 0x80) {
      out += static_cast<char>(code);
    } else if (code < 0x800) {
      out += static_cast<char>(0xC0 | (code >> 6));
      out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
      out += static_cast<char>(0xE0 | (code >> 12));
      out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (code >> 18));
      out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (code & 0x3F));
    }
  }

  // std::stoul throws when the digits do not start as a number; the constructor of LibraryPlaces
  // catches that.
  bool Hex4(unsigned long& code) {
    if (at_ + 4 > text_.size()) return false;
    code = std::stoul(text_.substr(at_, 4), nullptr, 16);
    at_ += 4;
    return true;
  }

  bool String(std::string& out) {
    ++at_;
    while (at_ < text_.size()) {
      const char c = text_[at_++];
      if (c == '"') return true;
      if (c != '\\') {
        out += c;
        continue;
      }
      if (at_ >= text_.size()) return false;
      const char kind = text_[at_++];
      switch (kind) {
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'u': {
          unsigned long code = 0;
          if (!Hex4(code)) return false;
          // A surrogate pair names one character.
          if (code >= 0xD800 && code < 0xDC00 && text_.compare(at_, 2, "\\u") == 0) {
            at_ += 2;
            unsigned long low = 0;
            if (!Hex4(low)) return false;
            // Each half carries ten bits: D83D and DE00 give 0x10000 + 0xF400 + 0x200 = 0x1F600.
            code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
          }
          AppendUtf8(out, code);
          break;
        }
        // Covers the escaped quote, backslash and slash, which stand for themselves.
        default: out += kind; break;
      }
    }
    return false;
  }

  const std::string& text_;
  std::size_t at_ = 0;
};

}  // namespace

LibraryPlaces::LibraryPlaces(const std::string& text) : text_(text), root_(new Node) {
  lineStarts_.push_back(text_.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0);
  for (std::size_t at = lineStarts_.front(); at < text_.size(); ++at) {
    // The "\r" of a "\r\n" is passed over, so that the pair ends one line and not two.
    if (text_[at] == '\n' || (text_[at] == '\r' && (at + 1 >= text_.size() || text_[at + 1] != '\n'))) {
      lineStarts_.push_back(at + 1);
    }
  }
  try {
    Reader(text).Value(*root_, 0);
  } catch (const std::exception&) {
    // A \u escape the host took but this reader cannot: what was read stays.
  }
  const Node* assets = root_->Member("assets");
  if (assets == nullptr) return;
  for (const Node& asset : assets->elements) {
    const Node* id = asset.Member("id");
    // emplace keeps the first asset of a repeated id. The pointers stay valid because the tree no
    // longer changes.
    if (id != nullptr) assets_.emplace(id->text, &asset);
  }
}

// Defined here, where Node is complete, as the unique_ptr needs it to delete the tree.
LibraryPlaces::~LibraryPlaces() = default;

TextPlace LibraryPlaces::AssetMember(const std::string& asset, const std::string& member) const {
  const auto found = assets_.find(asset);
  if (found == assets_.end()) return TextPlace();
  const Node* value = found->second->Member(member);
  return value == nullptr ? TextPlace() : PlaceOf(value->offset);
}

TextPlace LibraryPlaces::PropertyElement(const std::string& asset, const std::string& property,
                                         const std::string& list, std::size_t index) const {
  const auto found = assets_.find(asset);
  if (found == assets_.end()) return TextPlace();
  const Node* properties = found->second->Member("properties");
  if (properties == nullptr) return TextPlace();
  for (const Node& candidate : properties->elements) {
    const Node* name = candidate.Member("name");
    if (name == nullptr || name->text != property) continue;
    const Node* elements = candidate.Member(list);
    // The first property of that name decides; a missing list or an index past its end is not
    // found.
    if (elements == nullptr || index >= elements->elements.size()) return TextPlace();
    return PlaceOf(elements->elements[index].offset);
  }
  return TextPlace();
}

TextPlace LibraryPlaces::PlaceOf(std::size_t offset) const {
  // The last line that starts at or before the offset.
  const auto next = std::upper_bound(lineStarts_.begin(), lineStarts_.end(), offset);
  TextPlace place;
  place.line = static_cast<unsigned int>(next - lineStarts_.begin());
  place.column = 1;
  for (std::size_t at = *(next - 1); at < offset && at < text_.size(); ++at) {
    // Continuation bytes of UTF-8 are no characters of their own.
    if ((static_cast<unsigned char>(text_[at]) & 0xC0) != 0x80) ++place.column;
  }
  return place;
}

}  // namespace velmar
