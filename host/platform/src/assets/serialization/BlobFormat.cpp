/*
 * Turns a BlobIndex into bytes and back, checks it, and prints it as text. The written form is an
 * optional header, a 64-bit body length, then the body with libraries, assets and files in that
 * order; LocateIndex finds the length field and DecodeIndex takes the body alone. The Encode and
 * Decode functions mirror each other field by field, so a change of order or width in one needs
 * the same change in the other and in the kMinimum constants. A failed Decoder stays failed and
 * hands out zeros and empty texts, so callers need to ask ok() only at chosen points.
 */
#include "assets/serialization/BlobFormat.h"

#include <algorithm>
#include <charconv>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <limits>
#include <set>

namespace corvane {
namespace platform {
namespace assets {
namespace host {

namespace {

// ---------------------------------------------------------------------------
// Encoding: little-endian fixed-width numbers, texts as a 32-bit length and
// their bytes.

// Appends to its string; or, made without one, only counts the bytes that it
// would append, so that a large index can be given exactly its room first.
class Encoder {
 public:
  explicit Encoder(std::string& out) : out_(&out) {}
  Encoder() = default;

  // Stays 0 for an encoder that was given a string; there the growth of the string tells the
  // length.
  std::size_t counted() const { return counted_; }

  void u8(std::uint8_t value) {
    if (out_ == nullptr) {
      ++counted_;
    } else {
      out_->push_back(static_cast<char>(value));
    }
  }
  void u32(std::uint32_t value) { littleEndian(value); }
  void u64(std::uint64_t value) { littleEndian(value); }
  void i32(std::int32_t value) { u32(static_cast<std::uint32_t>(value)); }
  // Copies the bit pattern instead of converting, so that negative zero, infinities and NaNs come
  // back from the decoder as they were.
  void f64(double value) {
    std::uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    u64(bits);
  }
  void flag(bool value) { u8(value ? 1 : 0); }
  void count(std::size_t value) { u32(static_cast<std::uint32_t>(value)); }
  void text(const std::string& value) {
    count(value.size());
    if (out_ == nullptr) {
      counted_ += value.size();
    } else {
      out_->append(value);
    }
  }

 private:
  // Least significant byte first, whatever the machine's own order.
  template <typename Unsigned>
  void littleEndian(Unsigned value) {
    char bytes[sizeof(Unsigned)];
    if (out_ == nullptr) {
      counted_ += sizeof(Unsigned);
      return;
    }
    // The number 300 (0x012C) as a 32-bit value becomes the bytes 2C 01 00 00. Shifting the value,
    // rather than copying its memory, is what makes the result independent of the machine.
    for (std::size_t i = 0; i < sizeof(Unsigned); ++i) bytes[i] = static_cast<char>((value >> (8 * i)) & 0xFF);
    out_->append(bytes, sizeof(Unsigned));
  }

  std::string* out_ = nullptr;
  std::size_t counted_ = 0;
};

void EncodeLocalized(Encoder& out, const std::vector<LocalizedRecord>& texts) {
  out.count(texts.size());
  for (const LocalizedRecord& text : texts) {
    out.text(text.text);
    out.count(text.translations.size());
    for (const auto& translation : text.translations) {
      out.text(translation.first);
      out.text(translation.second);
    }
  }
}

// Writes only the members that belong to the property's kind; whatever the other vectors hold is
// dropped. The kind itself is not written here: EncodeProperty puts it just before, and
// DecodeValues needs it to know what follows.
void EncodeValues(Encoder& out, const PropertyRecord& property) {
  switch (property.kind) {
    case ValueKind::kNone:
      break;
    case ValueKind::kStrings:
      out.count(property.strings.size());
      for (const std::string& value : property.strings) out.text(value);
      break;
    case ValueKind::kBooleans:
      out.count(property.booleans.size());
      for (bool value : property.booleans) out.flag(value);
      break;
    case ValueKind::kIntegers:
      out.count(property.integers.size());
      for (std::int32_t value : property.integers) out.i32(value);
      break;
    case ValueKind::kScalars:
      out.i32(property.unit);
      // Bit 0 announces a minimum, bit 1 a maximum, and only announced limits follow. A property
      // with just a maximum writes 2 and then one double.
      out.u8(static_cast<std::uint8_t>((property.hasMinimum ? 1 : 0) | (property.hasMaximum ? 2 : 0)));
      if (property.hasMinimum) out.f64(property.minimum);
      if (property.hasMaximum) out.f64(property.maximum);
      out.count(property.scalars.size());
      for (double value : property.scalars) out.f64(value);
      break;
    case ValueKind::kColors:
      out.count(property.colors.size());
      for (const ColorRecord& color : property.colors) {
        out.f64(color.red);
        out.f64(color.green);
        out.f64(color.blue);
        out.f64(color.alpha);
      }
      break;
    case ValueKind::kChoices:
      // The flag keeps a missing list apart from an empty one: a missing list is the single byte
      // 0, an empty list is the byte 1 followed by a count of 0.
      out.flag(property.hasChoiceList);
      if (property.hasChoiceList) {
        out.count(property.choiceEntries.size());
        for (const std::string& entry : property.choiceEntries) out.text(entry);
      }
      out.count(property.selections.size());
      for (std::int32_t value : property.selections) out.i32(value);
      break;
  }
}

void EncodeProperty(Encoder& out, const PropertyRecord& property) {
  out.text(property.name);
  out.i32(property.type);
  out.u32(property.flags);
  out.flag(property.connected);
  out.u8(static_cast<std::uint8_t>(property.kind));
  EncodeValues(out, property);
  out.count(property.connections.size());
  for (const ConnectionRecord& connection : property.connections) {
    // Every connection carries its target word, an empty one 0, so that a
    // hostile count of empty slots costs the blob as much as it costs us.
    out.u8(static_cast<std::uint8_t>(connection.kind));
    // An empty connection is written with 0 whatever its target holds in memory, because
    // DecodeProperty refuses any other word there.
    out.u32(connection.kind == ConnectionKind::kEmpty ? 0 : connection.target);
    if (connection.kind == ConnectionKind::kLibrary) out.text(connection.assetId);
  }
}

void EncodeAsset(Encoder& out, const AssetRecord& asset) {
  out.text(asset.id);
  out.text(asset.schemaName);
  out.text(asset.assetType);
  out.flag(asset.hasDefinition);
  // Without a definition these four fields are left out altogether, so values they may hold in the
  // record are lost on the way through a blob.
  if (asset.hasDefinition) {
    out.text(asset.definitionId);
    out.text(asset.libraryId);
    EncodeLocalized(out, asset.keywords);
    EncodeLocalized(out, asset.categories);
  }
  out.text(asset.versionGuid);
  out.count(asset.properties.size());
  for (const PropertyRecord& property : asset.properties) EncodeProperty(out, property);
}

// ---------------------------------------------------------------------------
// Decoding: every read checks the bytes that remain, every count is checked
// against the smallest encoding of its elements before anything is reserved.

class Decoder {
 public:
  // Keeps a pointer into the string and copies nothing, so the string must outlive the decoder and
  // stay unchanged while it reads.
  explicit Decoder(const std::string& in) : data_(in.data()), size_(in.size()) {}

  bool ok() const { return ok_; }
  bool atEnd() const { return position_ == size_; }

  std::uint8_t u8() {
    const char* bytes = take(1);
    return bytes == nullptr ? 0 : static_cast<std::uint8_t>(bytes[0]);
  }
  std::uint32_t u32() { return littleEndian<std::uint32_t>(); }
  std::uint64_t u64() { return littleEndian<std::uint64_t>(); }
  std::int32_t i32() {
    std::uint32_t bits = u32();
    std::int32_t value = 0;
    std::memcpy(&value, &bits, sizeof value);
    return value;
  }
  double f64() {
    std::uint64_t bits = u64();
    double value = 0.0;
    std::memcpy(&value, &bits, sizeof value);
    return value;
  }
  bool flag() {
    std::uint8_t value = u8();
    // Only 0 and 1 are accepted, so a flag has exactly one encoding for each of its values.
    if (value > 1) fail();
    return value == 1;
  }
  // A count of elements that take at least `minimumSize` bytes each.
  std::size_t count(std::size_t minimumSize) {
    std::uint64_t value = u32();
    // The count is below 2^32 and is multiplied as a 64-bit number, so with the small sizes used
    // here the product cannot wrap. With 10 bytes left, a count of 3 integers of 4 bytes needs 12
    // and fails; the 0 returned then makes the caller's resize allocate nothing.
    if (!ok_ || value * minimumSize > size_ - position_) {
      fail();
      return 0;
    }
    return static_cast<std::size_t>(value);
  }
  std::string text() {
    // A text is a count of one-byte elements, so its length is held against the remaining bytes
    // before any string is made. After a failure the result is an empty text, which only ok()
    // tells from a real one.
    std::size_t length = count(1);
    const char* bytes = take(length);
    return bytes == nullptr ? std::string() : std::string(bytes, length);
  }
  void fail() { ok_ = false; }

 private:
  template <typename Unsigned>
  Unsigned littleEndian() {
    const char* bytes = take(sizeof(Unsigned));
    if (bytes == nullptr) return 0;
    Unsigned value = 0;
    // Goes from the last byte to the first, so the most significant byte is shifted up furthest:
    // 2C 01 00 00 gives 0x012C, which is 300.
    for (std::size_t i = sizeof(Unsigned); i-- > 0;) value = (value << 8) | static_cast<std::uint8_t>(bytes[i]);
    return value;
  }
  const char* take(std::size_t length) {
    // The length is compared with what remains instead of being added to the position, since that
    // sum could wrap. The subtraction cannot, because position_ moves only after this check and so
    // never passes size_.
    if (!ok_ || length > size_ - position_) {
      ok_ = false;
      return nullptr;
    }
    const char* bytes = data_ + position_;
    position_ += length;
    return bytes;
  }

  const char* data_;
  std::size_t size_;
  std::size_t position_ = 0;
  bool ok_ = true;
};

// Smallest encodings, for the count checks.
constexpr std::size_t kMinimumText = 4;
// Each of these sizes must not exceed what the matching Encode function can write at the least, or
// count() would refuse valid blobs; a size set too low would let a short blob reserve more records
// than it can hold.
constexpr std::size_t kMinimumLibrary = 2 * kMinimumText;
constexpr std::size_t kMinimumLocalized = kMinimumText + 4;
constexpr std::size_t kMinimumTranslation = 2 * kMinimumText;
// Three empty texts (12), the definition flag (1), the empty version text (4) and a property count
// of 0 (4) make 21 bytes. The definition's fields do not count, as they may be absent.
constexpr std::size_t kMinimumAsset = 3 * kMinimumText + 1 + kMinimumText + 4;
// Empty name (4), type (4), flags (4), connected (1), kind (1) and connection count (4) make 18
// bytes; a property of kind kNone has no value bytes between the last two.
constexpr std::size_t kMinimumProperty = kMinimumText + 4 + 4 + 1 + 1 + 4;
// The kind byte and the target word, which every connection has. The asset id of a library
// connection comes on top.
constexpr std::size_t kMinimumConnection = 1 + 4;
constexpr std::size_t kMinimumFile = kMinimumText + 8 + 8;

void DecodeLocalized(Decoder& in, std::vector<LocalizedRecord>& texts) {
  texts.resize(in.count(kMinimumLocalized));
  for (LocalizedRecord& text : texts) {
    text.text = in.text();
    text.translations.resize(in.count(kMinimumTranslation));
    for (auto& translation : text.translations) {
      translation.first = in.text();
      translation.second = in.text();
    }
    // Once a read has failed, the remaining records could only be filled with empty texts, so the
    // loop is left. The caller learns of it from ok().
    if (!in.ok()) return;
  }
}

void DecodeValues(Decoder& in, PropertyRecord& property) {
  switch (property.kind) {
    case ValueKind::kNone:
      break;
    case ValueKind::kStrings:
      property.strings.resize(in.count(kMinimumText));
      for (std::string& value : property.strings) {
        value = in.text();
        if (!in.ok()) return;
      }
      break;
    case ValueKind::kBooleans: {
      std::size_t count = in.count(1);
      property.booleans.reserve(count);
      for (std::size_t i = 0; i < count && in.ok(); ++i) property.booleans.push_back(in.flag());
      break;
    }
    case ValueKind::kIntegers:
      property.integers.resize(in.count(4));
      for (std::int32_t& value : property.integers) value = in.i32();
      break;
    case ValueKind::kScalars: {
      property.unit = in.i32();
      std::uint8_t limits = in.u8();
      // Refuses bits that the encoder never sets. Reading goes on, but harmlessly: the later reads
      // give 0 and the scalar count gives 0 elements.
      if (limits > 3) in.fail();
      property.hasMinimum = (limits & 1) != 0;
      property.hasMaximum = (limits & 2) != 0;
      if (property.hasMinimum) property.minimum = in.f64();
      if (property.hasMaximum) property.maximum = in.f64();
      property.scalars.resize(in.count(8));
      for (double& value : property.scalars) value = in.f64();
      break;
    }
    case ValueKind::kColors:
      // A color is four doubles of 8 bytes each.
      property.colors.resize(in.count(32));
      for (ColorRecord& color : property.colors) {
        color.red = in.f64();
        color.green = in.f64();
        color.blue = in.f64();
        color.alpha = in.f64();
      }
      break;
    case ValueKind::kChoices:
      property.hasChoiceList = in.flag();
      if (property.hasChoiceList) {
        property.choiceEntries.resize(in.count(kMinimumText));
        for (std::string& entry : property.choiceEntries) {
          entry = in.text();
          if (!in.ok()) return;
        }
      }
      property.selections.resize(in.count(4));
      for (std::int32_t& value : property.selections) value = in.i32();
      break;
  }
}

void DecodeProperty(Decoder& in, PropertyRecord& property) {
  property.name = in.text();
  property.type = in.i32();
  property.flags = in.u32();
  property.connected = in.flag();
  std::uint8_t kind = in.u8();
  if (!in.ok()) return;
  // A property either has no value object or the one its type carries.
  if (kind != 0 && kind != static_cast<std::uint8_t>(ValueKindOfType(property.type))) {
    in.fail();
    return;
  }
  // The cast is made only after the check above, so DecodeValues never switches on an arbitrary
  // byte, and a blob cannot give a property values of a kind foreign to its type.
  property.kind = static_cast<ValueKind>(kind);
  DecodeValues(in, property);
  // If DecodeValues failed, this count is 0, the loop does not run, and the failure reaches
  // DecodeAsset through ok().
  property.connections.resize(in.count(kMinimumConnection));
  for (ConnectionRecord& connection : property.connections) {
    std::uint8_t connectionKind = in.u8();
    // Read before the kind is judged, because the word is there for every kind. Whether it names
    // an existing record can be told only when the whole index is read;
    // ConnectionsNameExistingTargets does that.
    connection.target = in.u32();
    if (connectionKind == static_cast<std::uint8_t>(ConnectionKind::kEmpty)) {
      connection.kind = ConnectionKind::kEmpty;
      if (connection.target != 0) in.fail();
    } else if (connectionKind == static_cast<std::uint8_t>(ConnectionKind::kAsset)) {
      connection.kind = ConnectionKind::kAsset;
    } else if (connectionKind == static_cast<std::uint8_t>(ConnectionKind::kLibrary)) {
      connection.kind = ConnectionKind::kLibrary;
      connection.assetId = in.text();
    } else {
      in.fail();
    }
    if (!in.ok()) return;
  }
}

void DecodeAsset(Decoder& in, AssetRecord& asset) {
  asset.id = in.text();
  asset.schemaName = in.text();
  asset.assetType = in.text();
  asset.hasDefinition = in.flag();
  if (asset.hasDefinition) {
    asset.definitionId = in.text();
    asset.libraryId = in.text();
    DecodeLocalized(in, asset.keywords);
    DecodeLocalized(in, asset.categories);
  }
  asset.versionGuid = in.text();
  asset.properties.resize(in.count(kMinimumProperty));
  for (PropertyRecord& property : asset.properties) {
    DecodeProperty(in, property);
    if (!in.ok()) return;
  }
}

// Runs on the complete index, since a connection may point to an asset that stands later in it.
// With 3 assets the targets 0 to 2 pass and 3 is refused; a library connection must also carry a
// non-empty asset id.
bool ConnectionsNameExistingTargets(const BlobIndex& index) {
  for (const AssetRecord& asset : index.assets) {
    for (const PropertyRecord& property : asset.properties) {
      for (const ConnectionRecord& connection : property.connections) {
        if (connection.kind == ConnectionKind::kAsset && connection.target >= index.assets.size()) return false;
        if (connection.kind == ConnectionKind::kLibrary &&
            (connection.target >= index.libraries.size() || connection.assetId.empty())) {
          return false;
        }
      }
    }
  }
  return true;
}

bool AssetIdsAreUnique(const BlobIndex& index) {
  std::set<std::string> ids;
  for (const AssetRecord& asset : index.assets) {
    // An empty id is refused as well as a repeated one; insert() reports a repetition by false in
    // its second member.
    if (asset.id.empty() || !ids.insert(asset.id).second) return false;
  }
  return true;
}

// Files may not share packed bytes: a blob whose files all name the same
// bytes would unpack into as many copies of them as it has file records, a
// size quadratic in the blob's.
bool FilesFitAndAreUnique(const BlobIndex& index, std::uint64_t packedBytes) {
  std::set<std::string> uris;
  std::vector<std::pair<std::uint64_t, std::uint64_t>> spans;  // offset, length
  spans.reserve(index.files.size());
  for (const PackedFileRecord& file : index.files) {
    if (file.uri.empty() || !uris.insert(file.uri).second) return false;
    // Offset first, then length against the room behind it: the first test keeps the subtraction
    // from wrapping, and no sum of two values from the blob is formed. With 100 packed bytes,
    // offset 90 and length 11 are refused, since only 10 bytes remain.
    if (file.offset > packedBytes || file.length > packedBytes - file.offset) return false;
    spans.emplace_back(file.offset, file.length);
  }
  // Once sorted by offset, comparing neighbours is enough to find any overlap: (0, 10) and (10, 5)
  // pass, (0, 10) and (9, 5) do not. Equal offsets sort by length, so an empty file at 10 comes
  // before a filled one at 10 and both pass. The sums below cannot wrap, as each span was found to
  // end within packedBytes.
  std::sort(spans.begin(), spans.end());
  for (std::size_t i = 1; i < spans.size(); ++i) {
    if (spans[i].first < spans[i - 1].first + spans[i - 1].second) return false;
  }
  return true;
}

void AppendQuoted(std::string& out, const std::string& text) {
  out += '"';
  // Unsigned, so that bytes from 0x80 up are not negative and taken for control characters: UTF-8
  // text passes through as it is, while the byte 0x01 becomes \x01.
  for (unsigned char c : text) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20 || c == 0x7F) {
          char escaped[8];
          std::snprintf(escaped, sizeof escaped, "\\x%02x", c);
          out += escaped;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  out += '"';
}

// The "%.17g" form of the C locale whatever locale the process has set: a
// decimal comma would make the text differ between runs and machines.
std::string Number(double value) {
  char text[40];
  // With 17 significant digits every finite double can be read back exactly, at the price of forms
  // such as 0.10000000000000001 for 0.1. The longest result has 24 characters (sign, 17 digits,
  // point, "e-308"), so the buffer of 40 cannot run out.
  const std::to_chars_result result = std::to_chars(text, text + sizeof text, value, std::chars_format::general, 17);
  return std::string(text, result.ptr);
}

// Writes one line for each text, with its translations behind it, as in: keyword "wood"
// "de"="Holz".
void AppendLocalized(std::string& out, const char* label, const std::vector<LocalizedRecord>& texts) {
  for (const LocalizedRecord& text : texts) {
    out += "  ";
    out += label;
    out += ' ';
    AppendQuoted(out, text.text);
    for (const auto& translation : text.translations) {
      out += ' ';
      AppendQuoted(out, translation.first);
      out += '=';
      AppendQuoted(out, translation.second);
    }
    out += '\n';
  }
}

void AppendValues(std::string& out, const PropertyRecord& property) {
  switch (property.kind) {
    case ValueKind::kNone:
      // Returns before the line break at the end, so a property without a value object gets no
      // value line at all, not an empty one.
      return;
    case ValueKind::kStrings:
      out += "    strings";
      for (const std::string& value : property.strings) {
        out += ' ';
        AppendQuoted(out, value);
      }
      break;
    case ValueKind::kBooleans:
      out += "    booleans";
      for (bool value : property.booleans) out += value ? " true" : " false";
      break;
    case ValueKind::kIntegers:
      out += "    integers";
      for (std::int32_t value : property.integers) out += " " + std::to_string(value);
      break;
    case ValueKind::kScalars:
      out += "    scalars unit " + std::to_string(property.unit);
      if (property.hasMinimum) out += " minimum " + Number(property.minimum);
      if (property.hasMaximum) out += " maximum " + Number(property.maximum);
      out += " values";
      for (double value : property.scalars) out += " " + Number(value);
      break;
    case ValueKind::kColors:
      out += "    colors";
      for (const ColorRecord& color : property.colors) {
        out += " (" + Number(color.red) + " " + Number(color.green) + " " + Number(color.blue) + " " +
               Number(color.alpha) + ")";
      }
      break;
    case ValueKind::kChoices:
      out += "    choices";
      // The word "list" is printed for an empty list too, so that the text shows the same
      // difference between empty and missing as the encoding does.
      if (property.hasChoiceList) {
        out += " list";
        for (const std::string& entry : property.choiceEntries) {
          out += ' ';
          AppendQuoted(out, entry);
        }
      }
      out += " selections";
      for (std::int32_t value : property.selections) out += " " + std::to_string(value);
      break;
  }
  out += '\n';
}

}  // namespace

namespace {

// EncodeIndex may run this twice, first to count and then to write. Both runs must make the same
// calls, because the counted length is written in front of the body and not corrected afterwards.
void EncodeIndexBody(Encoder& out, const BlobIndex& index) {
  out.count(index.libraries.size());
  for (const LibraryRecord& library : index.libraries) {
    out.text(library.path);
    out.text(library.identifier);
  }
  out.count(index.assets.size());
  for (const AssetRecord& asset : index.assets) EncodeAsset(out, asset);
  out.count(index.files.size());
  for (const PackedFileRecord& file : index.files) {
    out.text(file.uri);
    out.u64(file.offset);
    out.u64(file.length);
  }
}

}  // namespace

std::string EncodeIndex(const BlobIndex& index, bool withHeader) {
  // A large index is counted first, then written into exactly its room: it
  // takes megabytes, which are then held once, without the spare room of a
  // growing string or a second copy. A small one (the serializer encodes
  // one per asset it names by content) is not worth the second pass.
  constexpr std::size_t kCountedFrom = 256;  // assets
  // The bytes that stand before the body; the length field is the last kIndexLengthSize of them,
  // with or without a header.
  const std::size_t lead = (withHeader ? kBlobHeaderSize : 0) + kIndexLengthSize;
  std::string blob;
  std::size_t bodyLength = 0;
  if (index.assets.size() >= kCountedFrom) {
    Encoder counter;
    EncodeIndexBody(counter, index);
    bodyLength = counter.counted();
    blob.reserve(lead + bodyLength);
  }
  Encoder out(blob);
  if (withHeader) {
    blob.append(kBlobMagic, sizeof kBlobMagic);
    out.u32(kBlobVersion);
  }
  out.u64(bodyLength);
  EncodeIndexBody(out, index);
  if (index.assets.size() < kCountedFrom) {
    // The length, known now, in place of the 0 written before it.
    bodyLength = blob.size() - lead;
    // Overwrites the length field in the byte order u64() uses. A body of 300 bytes puts 2C 01 at
    // its start and leaves the rest 0.
    for (std::size_t i = 0; i < kIndexLengthSize; ++i) {
      blob[lead - kIndexLengthSize + i] = static_cast<char>((static_cast<std::uint64_t>(bodyLength) >> (8 * i)) & 0xFF);
    }
  }
  return blob;
}

// Without the magic at its start a blob counts as one written without header, and its length field
// is at offset 0. A prefix that shows the magic but ends before the header does is refused, so
// callers must pass at least kBlobHeaderSize bytes where the blob has them.
bool LocateIndex(const unsigned char* prefix, std::size_t prefixLength, std::uint64_t blobLength,
                 std::uint64_t& indexLengthOffset) {
  if (prefixLength >= sizeof kBlobMagic && std::memcmp(prefix, kBlobMagic, sizeof kBlobMagic) == 0) {
    if (prefixLength < kBlobHeaderSize) return false;
    std::uint32_t version = 0;
    // The version follows the magic in bytes 4 to 7, least significant first as u32() writes it,
    // so it is put together from byte 7 down.
    for (int i = 7; i >= 4; --i) version = (version << 8) | prefix[i];
    if (version != kBlobVersion) return false;
    indexLengthOffset = kBlobHeaderSize;
  } else {
    indexLengthOffset = 0;
  }
  // Only the length field itself is known to fit after this. The length it holds is neither read
  // nor compared with blobLength here.
  return blobLength >= indexLengthOffset + kIndexLengthSize;
}

bool DecodeIndex(const std::string& body, std::uint64_t packedBytes, BlobIndex& index) {
  // Starts from an empty index, so nothing of an earlier one remains. When the result is false,
  // the index may hold partly read or unchecked records and must not be used.
  index = BlobIndex();
  Decoder in(body);
  index.libraries.resize(in.count(kMinimumLibrary));
  for (LibraryRecord& library : index.libraries) {
    library.path = in.text();
    library.identifier = in.text();
  }
  if (!in.ok()) return false;
  index.assets.resize(in.count(kMinimumAsset));
  for (AssetRecord& asset : index.assets) {
    DecodeAsset(in, asset);
    if (!in.ok()) return false;
  }
  index.files.resize(in.count(kMinimumFile));
  for (PackedFileRecord& file : index.files) {
    file.uri = in.text();
    file.offset = in.u64();
    file.length = in.u64();
  }
  // The body must end exactly with the last file record; bytes left over are refused like missing
  // ones.
  if (!in.ok() || !in.atEnd()) return false;
  return AssetIdsAreUnique(index) && ConnectionsNameExistingTargets(index) && HasBoundedAcyclicConnections(index) &&
         HasBoundedBuildCost(index) && FilesFitAndAreUnique(index, packedBytes);
}

bool HasBoundedAcyclicConnections(const BlobIndex& index) {
  const std::size_t count = index.assets.size();
  ConnectionTargets targets(count);
  for (std::size_t from = 0; from < count; ++from) {
    for (const PropertyRecord& property : index.assets[from].properties) {
      for (const ConnectionRecord& connection : property.connections) {
        // Only connections between assets of this index can close a cycle here; a library
        // connection's target counts libraries, not assets, and must not enter the graph.
        if (connection.kind != ConnectionKind::kAsset) continue;
        // Tested here as well, so that the function can be asked about an index that has not been
        // through ConnectionsNameExistingTargets.
        if (connection.target >= count) return false;
        targets[from].push_back(connection.target);
      }
    }
  }
  return CheckConnections(targets).fault == ConnectionFault::kNone;
}

// Weighs the cost of writing out the packed files against the size of the index's assets and
// files: the budget grows with the encoded assets and packed lengths, above a fixed minimum that
// small blobs get in any case.
bool HasBoundedBuildCost(const BlobIndex& index) {
  std::uint64_t encoded = 0;
  std::string scratch;
  for (const AssetRecord& asset : index.assets) {
    scratch.clear();
    Encoder out(scratch);
    EncodeAsset(out, asset);
    encoded += scratch.size();
  }
  // Packed lengths are not checked against the blob yet (the serializer
  // asks before it writes): the sum saturates instead of wrapping.
  constexpr std::uint64_t kNoLimit = std::numeric_limits<std::uint64_t>::max();
  for (const PackedFileRecord& file : index.files) {
    encoded = file.length > kNoLimit - encoded ? kNoLimit : encoded + file.length;
  }
  // Divides before it multiplies, so that the budget cannot wrap. Were the limit 100, the minimum
  // 10 and the factor 4, the bound would be 22: 4 * 22 + 10 = 98 still fits, while 23 would give
  // 102 and takes the limit instead.
  const std::uint64_t budget = encoded > (kNoLimit - kMinimumBuildBudget) / kMaximumBuildFactor
                                   ? kNoLimit
                                   : kMaximumBuildFactor * encoded + kMinimumBuildBudget;
  // Each packed file is written out once, however many assets name it. The
  // count is bounded by the index's bytes, so the product does not wrap.
  return kPackedFileBuildCost * index.files.size() <= budget;
}

// Accepts an index that was never checked: a target out of range is printed as "invalid" instead
// of being followed. Packed files are not printed, and libraries appear only where a connection
// names them, so two indexes with equal texts may still differ in these.
std::string FormatIndexAsText(const BlobIndex& index) {
  std::string out = "assets " + std::to_string(index.assets.size()) + "\n";
  for (const AssetRecord& asset : index.assets) {
    out += "asset ";
    AppendQuoted(out, asset.id);
    out += "\n  schema ";
    AppendQuoted(out, asset.schemaName);
    out += " type ";
    AppendQuoted(out, asset.assetType);
    out += '\n';
    if (asset.hasDefinition) {
      out += "  definition ";
      AppendQuoted(out, asset.definitionId);
      out += " library ";
      AppendQuoted(out, asset.libraryId);
      out += '\n';
      AppendLocalized(out, "keyword", asset.keywords);
      AppendLocalized(out, "category", asset.categories);
    }
    out += "  version ";
    AppendQuoted(out, asset.versionGuid);
    out += '\n';
    for (const PropertyRecord& property : asset.properties) {
      char flags[16];
      std::snprintf(flags, sizeof flags, "0x%" PRIx32, property.flags);
      out += "  property ";
      AppendQuoted(out, property.name);
      out += " type " + std::to_string(property.type) + " flags " + flags +
             (property.connected ? " connected\n" : "\n");
      AppendValues(out, property);
      for (const ConnectionRecord& connection : property.connections) {
        out += "    connection ";
        if (connection.kind == ConnectionKind::kEmpty) {
          out += "none";
        } else if (connection.kind == ConnectionKind::kAsset && connection.target < index.assets.size()) {
          out += "asset ";
          // Prints the target's id and not its position, so the line can be read without counting
          // assets.
          AppendQuoted(out, index.assets[connection.target].id);
        } else if (connection.kind == ConnectionKind::kLibrary && connection.target < index.libraries.size()) {
          const LibraryRecord& library = index.libraries[connection.target];
          out += "library ";
          AppendQuoted(out, library.identifier);
          out += " path ";
          AppendQuoted(out, library.path);
          out += " asset ";
          AppendQuoted(out, connection.assetId);
        } else {
          out += "invalid";
        }
        out += '\n';
      }
    }
  }
  return out;
}

}  // namespace host
}  // namespace assets
}  // namespace platform
}  // namespace corvane
