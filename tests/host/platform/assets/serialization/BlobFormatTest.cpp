// The blob codec alone: encoding, decoding and the checks that keep a hostile
// index from reaching the deserializer.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "assets/serialization/BlobFormat.h"
#include "support/ScopedLocale.h"

namespace host = corvane::platform::assets::host;

namespace {

// Fills in only what every property needs. The caller then sets the value list that belongs to the
// kind, and the remaining fields keep the defaults of the record. Type and kind must agree: in
// this file 2 and 4 go with strings, 5 with booleans, 6 with integers, 7 with scalars, 8 with
// colors and 10 with choices.
host::PropertyRecord Property(const std::string& name, std::int32_t type, host::ValueKind kind) {
  host::PropertyRecord property;
  property.name = name;
  property.type = type;
  property.kind = kind;
  return property;
}

// The target is a position in BlobIndex::assets, not an id, so whatever is inserted in front of
// the target asset later has to be counted in.
host::ConnectionRecord ToAsset(std::uint32_t target) {
  host::ConnectionRecord connection;
  connection.kind = host::ConnectionKind::kAsset;
  connection.target = target;
  return connection;
}

// A texture unless the caller overrides schema and type. Ids must be distinct within an index,
// because the decoder refuses duplicates; the version is derived from the id, so "asset-1" gets
// "guid-asset-1", which the expected texts below spell out.
host::AssetRecord Asset(const std::string& id) {
  host::AssetRecord asset;
  asset.id = id;
  asset.schemaName = "UnifiedBitmapSchema";
  asset.assetType = "texture";
  asset.versionGuid = "guid-" + id;
  return asset;
}

// A material with every value kind, connected to a texture of the blob, to a
// library asset and to nothing; one packed file.
host::BlobIndex SampleIndex() {
  // The tests below address this index by position: asset 0 is the material and asset 1 the
  // texture, and of the material's properties 1 is the boolean, 4 the color and 6 the bump map.
  // Inserting or reordering breaks them, and the byte offsets and the expected text depend on the
  // contents too.
  host::BlobIndex index;
  index.libraries.push_back({"/libraries/wood.json", "wood-library"});

  host::AssetRecord material = Asset("asset-1");
  material.schemaName = "GenericSchema";
  material.assetType = "materialappearance";
  material.hasDefinition = true;
  material.definitionId = "Generic";
  material.libraryId = "system";
  // One keyword with a translation and one without, so both an occupied and an empty translation
  // list are encoded.
  material.keywords = {{"generic", {{"de", "allgemein"}}}, {"basic", {}}};
  material.categories = {{"Default", {}}};

  host::PropertyRecord text = Property("common_Name", 2, host::ValueKind::kStrings);
  // The quotes make the text form escape them, and the empty second string must survive as a value
  // of its own.
  text.strings = {"Oak \"light\"", ""};
  text.flags = 0x2;
  host::PropertyRecord flag = Property("generic_is_metal", 5, host::ValueKind::kBooleans);
  flag.booleans = {true, false};
  host::PropertyRecord integer = Property("generic_count", 6, host::ValueKind::kIntegers);
  integer.integers = {-7, 2147483647};
  host::PropertyRecord scalar = Property("generic_glossiness", 7, host::ValueKind::kScalars);
  // Written in hex here; the text form prints it in decimal as 8205.
  scalar.unit = 0x200D;
  scalar.hasMinimum = true;
  scalar.minimum = 0.0;
  // -1e300 lies below the minimum of 0 and is still expected to decode: the limits are carried
  // along, not applied to the values.
  scalar.scalars = {0.25, -1e300};
  host::PropertyRecord color = Property("generic_diffuse", 8, host::ValueKind::kColors);
  color.colors = {{0.5, 0.25, 0.125, 1.0}};
  color.connected = true;
  // Points ahead to the texture, which becomes asset 1 when the assets are assigned at the end.
  color.connections = {ToAsset(1)};
  host::PropertyRecord choice = Property("generic_mode", 10, host::ValueKind::kChoices);
  choice.hasChoiceList = true;
  choice.choiceEntries = {"off", "on"};
  choice.selections = {1};
  host::PropertyRecord bump = Property("generic_bump_map", 9, host::ValueKind::kNone);
  bump.connected = true;
  host::ConnectionRecord library;
  library.kind = host::ConnectionKind::kLibrary;
  library.target = 0;
  library.assetId = "WoodBump";
  // The first connection leads to asset WoodBump of library 0. The second is a default record,
  // which stands for a connection to nothing and must keep its place in the list.
  bump.connections = {library, host::ConnectionRecord()};
  // A scalar type without a value: kind none has to be accepted with a type that otherwise carries
  // scalars.
  host::PropertyRecord untypedScalar = Property("odd_scalar", 7, host::ValueKind::kNone);
  material.properties = {text, flag, integer, scalar, color, choice, bump, untypedScalar};

  host::AssetRecord texture = Asset("asset-2");
  host::PropertyRecord uri = Property("unifiedbitmap_Bitmap", 4, host::ValueKind::kStrings);
  uri.flags = 0x1;
  uri.strings = {"zem:?asset=/oak.png"};
  texture.properties = {uri};

  index.assets = {material, texture};
  // The only file covers bytes 0 to 4, which is why most tests pass 5 as the number of packed
  // bytes.
  index.files.push_back({"zem:?asset=/oak.png", 0, 5});
  return index;
}

// Encodes without the header and cuts off the length field in front, leaving just the bytes that
// DecodeIndex takes. Tests that need the header or the length call EncodeIndex themselves.
std::string BodyOf(const host::BlobIndex& index) {
  return host::EncodeIndex(index, false).substr(host::kIndexLengthSize);
}

TEST(BlobFormat, DecodedIndexEncodesToTheSameBytes) {
  const host::BlobIndex original = SampleIndex();
  const std::string body = BodyOf(original);

  host::BlobIndex decoded;
  ASSERT_TRUE(host::DecodeIndex(body, 5, decoded));
  // Comparing encodings covers the whole index in one step, but a field that the encoder dropped
  // would be missing from both sides. The checks below therefore read fields of the decoded
  // records directly.
  EXPECT_EQ(BodyOf(decoded), body);

  ASSERT_EQ(decoded.assets.size(), 2u);
  const host::AssetRecord& material = decoded.assets[0];
  EXPECT_EQ(material.keywords[0].translations[0].second, "allgemein");
  EXPECT_EQ(material.properties[0].strings[0], "Oak \"light\"");
  EXPECT_EQ(material.properties[2].integers[1], 2147483647);
  EXPECT_EQ(material.properties[3].scalars[1], -1e300);
  EXPECT_EQ(material.properties[3].unit, 0x200D);
  EXPECT_TRUE(material.properties[3].hasMinimum);
  // The sample sets only a minimum, so the absent maximum must come back as absent and not as a
  // limit of 0.
  EXPECT_FALSE(material.properties[3].hasMaximum);
  EXPECT_EQ(material.properties[6].connections[0].assetId, "WoodBump");
  EXPECT_EQ(material.properties[6].connections[1].kind, host::ConnectionKind::kEmpty);
  EXPECT_EQ(decoded.files[0].length, 5u);
}

TEST(BlobFormat, HeaderCarriesMagicVersionAndIndexLength) {
  const std::string blob = host::EncodeIndex(SampleIndex(), true);
  ASSERT_GT(blob.size(), host::kBlobHeaderSize + host::kIndexLengthSize);
  EXPECT_EQ(blob.substr(0, 4), "CVAB");
  // The length is given because the bytes contain zeros, at which a plain C string would end. The
  // version is stored with its low byte first.
  EXPECT_EQ(blob.substr(4, 4), std::string("\x01\x00\x00\x00", 4));
  std::uint64_t length = 0;
  // Reads the eight length bytes from the last, at 15, down to the first, at 8, because the lowest
  // byte comes first in the blob. The cast keeps bytes of 0x80 and above from turning negative and
  // spoiling the bits already gathered.
  for (int i = 7; i >= 0; --i) length = (length << 8) | static_cast<unsigned char>(blob[8 + i]);
  // The stored length counts the index body alone, without the header and without the length field
  // itself.
  EXPECT_EQ(length, blob.size() - host::kBlobHeaderSize - host::kIndexLengthSize);
}

TEST(BlobFormat, LocateIndexAcceptsOnlyThisVersionOrNoHeader) {
  // prefix holds the first bytes of a blob and blobLength the size of the whole blob, so the two
  // may differ, as in the row with 8 bytes of 64.
  struct Case {
    const char* name;
    std::string prefix;
    std::uint64_t blobLength;
    bool found;
    std::uint64_t offset;
  };
  // An 8-byte header needs another 8 bytes for the index length: a blob of 16 is just enough and
  // the index is found at offset 8, while 15 leaves only 7 and is refused. Without the magic the
  // length field is taken to start at 0, so 8 bytes suffice. A blob that begins with the magic but
  // breaks off inside the header must not pass as one without a header.
  const Case cases[] = {
      {"header", std::string("CVAB\x01\x00\x00\x00", 8), 16, true, 8},
      {"header without room for the length", std::string("CVAB\x01\x00\x00\x00", 8), 15, false, 0},
      {"other version", std::string("CVAB\x02\x00\x00\x00", 8), 64, false, 0},
      {"magic cut short", std::string("CVAB\x01", 5), 5, false, 0},
      {"no header", std::string(8, '\0'), 8, true, 0},
      {"empty", std::string(), 0, false, 0},
  };
  for (const Case& c : cases) {
    // Starts at a value no row expects, so a call that reports success without setting the offset
    // is noticed.
    std::uint64_t offset = 99;
    bool found = host::LocateIndex(reinterpret_cast<const unsigned char*>(c.prefix.data()), c.prefix.size(),
                                   c.blobLength, offset);
    EXPECT_EQ(found, c.found) << c.name;
    // The offset means something only when the index was found; on refusal its value is left open.
    if (c.found) {
      EXPECT_EQ(offset, c.offset) << c.name;
    }
  }
}

TEST(BlobFormat, EveryShorterBodyIsRefused) {
  const std::string body = BodyOf(SampleIndex());
  // Tries each proper prefix, from the empty body to one byte short, so every field is at some
  // point cut in the middle and every count left without its items.
  for (std::size_t length = 0; length < body.size(); ++length) {
    host::BlobIndex decoded;
    EXPECT_FALSE(host::DecodeIndex(body.substr(0, length), 5, decoded)) << length;
  }
  host::BlobIndex decoded;
  // The body must be used up exactly: one extra byte after a complete index is refused as well.
  EXPECT_FALSE(host::DecodeIndex(body + '\0', 5, decoded)) << "a byte left over";
}

TEST(BlobFormat, FlippedBytesDecodeToAValidIndexOrNothing) {
  const std::string body = BodyOf(SampleIndex());
  // The seed is fixed so that a failing round can be run again and gives the same flips.
  std::mt19937 random(20261222u);
  int accepted = 0;
  for (int round = 0; round < 4000; ++round) {
    std::string flipped = body;
    int flips = 1 + static_cast<int>(random() % 3);
    for (int i = 0; i < flips; ++i) {
      // The mask runs from 1 to 255 and is never 0, so each flip really changes its byte. Up to
      // three flips are made per round, and two of them may land on the same byte.
      flipped[random() % flipped.size()] ^= static_cast<char>(1 + random() % 255);
    }
    host::BlobIndex decoded;
    if (host::DecodeIndex(flipped, 5, decoded)) {
      ++accepted;
      // What passes must be consistent: it re-encodes to the bytes it came from.
      EXPECT_EQ(BodyOf(decoded), flipped) << round;
      // Decoding must have applied this check already; asking again shows that no accepted index
      // slipped past it.
      EXPECT_TRUE(host::HasBoundedAcyclicConnections(decoded)) << round;
    }
  }
  // Flips inside texts and numbers leave a readable index: a decoder that
  // refuses everything must not pass here.
  EXPECT_GT(accepted, 0);
}

// Indexes that encode fine but must not be accepted.
TEST(BlobFormat, InconsistentIndexesAreRefused) {
  // Each row spoils one thing in a fresh sample, so a refusal can be traced to that fault. The
  // lambdas capture nothing, which lets them convert to a plain function pointer.
  struct Case {
    const char* name;
    void (*spoil)(host::BlobIndex&);
  };
  // The positions are those of SampleIndex. With two assets, target 2 is one past the end, and
  // with one library, index 1 is. Type 6 belongs to integers while property 1 holds booleans.
  // Moving the 5-byte file to offset 1 makes it end at 6, past the 5 packed bytes.
  const Case cases[] = {
      {"empty asset id", [](host::BlobIndex& i) { i.assets[1].id.clear(); }},
      {"duplicate asset id", [](host::BlobIndex& i) { i.assets[1].id = i.assets[0].id; }},
      {"connection to a missing asset", [](host::BlobIndex& i) { i.assets[0].properties[4].connections[0].target = 2; }},
      {"connection to itself", [](host::BlobIndex& i) { i.assets[0].properties[4].connections[0].target = 0; }},
      {"cycle of two",
       [](host::BlobIndex& i) {
         // The sample's color already connects asset 0 to asset 1, so this one connection back
         // closes the cycle.
         host::PropertyRecord back = Property("back", 9, host::ValueKind::kNone);
         back.connections = {ToAsset(0)};
         i.assets[1].properties.push_back(back);
       }},
      {"library index out of range",
       [](host::BlobIndex& i) { i.assets[0].properties[6].connections[0].target = 1; }},
      {"library reference without asset id",
       [](host::BlobIndex& i) { i.assets[0].properties[6].connections[0].assetId.clear(); }},
      {"value kind of another type", [](host::BlobIndex& i) { i.assets[0].properties[1].type = 6; }},
      {"value kind on a texture", [](host::BlobIndex& i) { i.assets[0].properties[6].kind = host::ValueKind::kStrings; }},
      {"file past the packed bytes", [](host::BlobIndex& i) { i.files[0].offset = 1; }},
      {"file length wrapping around",
       [](host::BlobIndex& i) {
         // 2 plus the largest 64-bit value wraps around to 1, so a check that simply compared
         // offset plus length with the 5 packed bytes would let this file through.
         i.files[0].offset = 2;
         i.files[0].length = ~std::uint64_t(0);
       }},
      {"duplicate packed URI", [](host::BlobIndex& i) { i.files.push_back({i.files[0].uri, 0, 1}); }},
      {"empty packed URI", [](host::BlobIndex& i) { i.files[0].uri.clear(); }},
  };
  for (const Case& c : cases) {
    host::BlobIndex index = SampleIndex();
    c.spoil(index);
    host::BlobIndex decoded;
    EXPECT_FALSE(host::DecodeIndex(BodyOf(index), 5, decoded)) << c.name;
  }
}

// Files that share packed bytes would let a small blob unpack into many
// times its size; files back to back, and empty ones, are fine.
TEST(BlobFormat, PackedFilesNeverShareBytes) {
  struct Case {
    const char* name;
    std::vector<host::PackedFileRecord> more;  // beside oak.png at 0, 5 bytes
    bool accepted;
  };
  // The sample's file takes bytes 0 to 4. Empty files at 0 and at 5 take no bytes, and one at 5 of
  // length 3 starts right behind it. In the last row neither new file touches the sample's, but
  // they share bytes 6 and 7 with each other, so comparing with the first file alone is not
  // enough.
  const Case cases[] = {
      {"empty files at either end", {{"zem:?asset=/a.png", 0, 0}, {"zem:?asset=/b.png", 5, 0}}, true},
      {"back to back", {{"zem:?asset=/a.png", 5, 3}}, true},
      {"the same bytes again", {{"zem:?asset=/a.png", 0, 5}}, false},
      {"the last byte again", {{"zem:?asset=/a.png", 4, 1}}, false},
      {"inside another", {{"zem:?asset=/a.png", 1, 2}}, false},
      {"listed first, overlapping later", {{"zem:?asset=/a.png", 5, 3}, {"zem:?asset=/b.png", 6, 2}}, false},
  };
  for (const Case& c : cases) {
    host::BlobIndex index = SampleIndex();
    index.files.insert(index.files.end(), c.more.begin(), c.more.end());
    host::BlobIndex decoded;
    // 8 packed bytes are announced so that the longest files, which end at 5 + 3 = 8, still fit.
    // Every refusal in this table therefore comes from shared bytes and not from a file past the
    // end.
    EXPECT_EQ(host::DecodeIndex(BodyOf(index), 8, decoded), c.accepted) << c.name;
  }
}

// `length` assets, each but the last connecting `links` times to the next
// through one property.
host::BlobIndex Chain(std::size_t length, std::size_t links) {
  host::BlobIndex index;
  for (std::size_t i = 0; i < length; ++i) {
    index.assets.push_back(Asset("asset-" + std::to_string(i)));
    // Asset i is appended first, then its predecessor gets the link to it, so the last asset ends
    // without a connection. Chain(3, 2) gives asset 0 two links to asset 1 and asset 1 two links
    // to asset 2.
    if (i > 0) {
      host::PropertyRecord link = Property("next", 9, host::ValueKind::kNone);
      link.connections.assign(links, ToAsset(static_cast<std::uint32_t>(i)));
      index.assets[i - 1].properties.push_back(link);
    }
  }
  return index;
}

TEST(BlobFormat, ConnectionChainsAreBoundedInDepth) {
  host::BlobIndex decoded;
  // Depth counts the assets along the chain, the first included: exactly the maximum is accepted
  // and one more is refused. No files are packed, hence the 0.
  EXPECT_TRUE(host::DecodeIndex(BodyOf(Chain(host::kMaximumConnectionDepth, 1)), 0, decoded));
  EXPECT_FALSE(host::DecodeIndex(BodyOf(Chain(host::kMaximumConnectionDepth + 1, 1)), 0, decoded));
}

// Each asset connects twice to the next: a walk that visits shared assets
// once per path doubles at every step.
TEST(BlobFormat, SharedConnectionsAreBoundedInWalkedAssets) {
  host::BlobIndex decoded;
  // With two links per step the walk visits 1, 2, 4 and so on: Chain(3, 2) has three assets but
  // seven visits. Sixteen assets give 65,535 visits and seventeen give 131,071, so the bound must
  // lie between the two, although both indexes are tiny in bytes.
  EXPECT_TRUE(host::DecodeIndex(BodyOf(Chain(16, 2)), 0, decoded));   // 2^16 - 1 walked from the first
  EXPECT_FALSE(host::DecodeIndex(BodyOf(Chain(17, 2)), 0, decoded));  // 2^17 - 1
  EXPECT_FALSE(host::DecodeIndex(BodyOf(Chain(64, 2)), 0, decoded));  // would overflow a plain count
}

// `roots` small assets that each connect to one hub, which connects to
// `leaves` small assets; and `materials` materials of many properties that
// all connect to the same `textures` textures.
host::BlobIndex Hub(std::uint32_t roots, std::uint32_t leaves) {
  host::BlobIndex index;
  host::AssetRecord hub = Asset("hub");
  host::PropertyRecord all = Property("all", 9, host::ValueKind::kNone);
  for (std::uint32_t leaf = 0; leaf < leaves; ++leaf) {
    // Leaf 0 is connected as asset 1 because the hub is put in front of all leaves further down,
    // which moves each of them up by one.
    all.connections.push_back(ToAsset(leaf + 1));
    index.assets.push_back(Asset("leaf-" + std::to_string(leaf)));
  }
  hub.properties.push_back(all);
  // The final order is the hub at 0, the leaves from 1 to `leaves`, then the roots.
  // HubLeadingToALibrary relies on it to find the last leaf.
  index.assets.insert(index.assets.begin(), hub);
  for (std::uint32_t root = 0; root < roots; ++root) {
    host::AssetRecord asset = Asset("root-" + std::to_string(root));
    host::PropertyRecord link = Property("hub", 9, host::ValueKind::kNone);
    // Every root leads to the same hub. Hub(3000, 3000) has 6,000 connections, yet a walk that
    // went through the hub anew for each root would visit its leaves nine million times.
    link.connections.push_back(ToAsset(0));
    asset.properties.push_back(link);
    index.assets.push_back(asset);
  }
  return index;
}

// Textures come first, so texture n sits at position n and the materials can use the number as a
// target without an offset.
host::BlobIndex SharedTextures(std::uint32_t materials, std::uint32_t textures) {
  host::BlobIndex index;
  for (std::uint32_t texture = 0; texture < textures; ++texture) {
    host::AssetRecord asset = Asset("texture-" + std::to_string(texture));
    host::PropertyRecord bitmap = Property("unifiedbitmap_Bitmap", 4, host::ValueKind::kStrings);
    // An ordinary path, not the URI of a packed file, so the index needs no file records and its
    // packed size is 0.
    bitmap.strings = {"/textures/wood-" + std::to_string(texture) + ".png"};
    asset.properties.push_back(bitmap);
    index.assets.push_back(asset);
  }
  for (std::uint32_t material = 0; material < materials; ++material) {
    host::AssetRecord asset = Asset("material-" + std::to_string(material));
    // Twelve values give each material some bytes of its own beside the connections it shares with
    // the others.
    for (int p = 0; p < 12; ++p) {
      host::PropertyRecord scalar = Property("generic_value_" + std::to_string(p), 7, host::ValueKind::kScalars);
      scalar.scalars = {0.5};
      asset.properties.push_back(scalar);
    }
    host::PropertyRecord maps = Property("generic_maps", 9, host::ValueKind::kNone);
    for (std::uint32_t texture = 0; texture < textures; ++texture) maps.connections.push_back(ToAsset(texture));
    asset.properties.push_back(maps);
    index.assets.push_back(asset);
  }
  return index;
}

// Always refers to library 0, so the index using it must hold a library there; the builders below
// add exactly one. The asset id must not be empty, since the decoder refuses a library reference
// without one.
host::ConnectionRecord ToLibrary(const std::string& assetId) {
  host::ConnectionRecord connection;
  connection.kind = host::ConnectionKind::kLibrary;
  connection.target = 0;
  connection.assetId = assetId;
  return connection;
}

// A scalar property with a single value, no unit and no limits, for the builders below that need
// plain filler values.
host::PropertyRecord Scalar(const std::string& name, double value) {
  host::PropertyRecord property = Property(name, 7, host::ValueKind::kScalars);
  property.scalars = {value};
  return property;
}

// Materials as a user writes them: a name, a few values, six maps that each
// connect to a library asset, and two textures of their own that name packed
// files of `textureBytes` (none are packed when 0).
host::BlobIndex Materials(std::uint32_t materials, std::uint64_t textureBytes) {
  static const char* const kMaps[] = {"generic_diffuse", "generic_bump_map",     "generic_glossiness_map",
                                      "generic_cutout",  "generic_transparency", "generic_self_illum_map"};
  // Each material is followed directly by its two textures, so material m sits at 3m and its
  // textures at 3m + 1 and 3m + 2.
  host::BlobIndex index;
  index.libraries.push_back({"/libraries/textures", "texture-library"});
  for (std::uint32_t material = 0; material < materials; ++material) {
    const std::string id = std::to_string(material);
    host::AssetRecord asset = Asset("material-" + id);
    asset.schemaName = "GenericSchema";
    asset.assetType = "materialappearance";
    host::PropertyRecord name = Property("common_Name", 2, host::ValueKind::kStrings);
    name.strings = {"Material " + id};
    asset.properties.push_back(name);
    asset.properties.push_back(Scalar("generic_glossiness", 0.4));
    asset.properties.push_back(Scalar("generic_reflectivity_at_0deg", 0.1));
    for (const char* map : kMaps) {
      host::PropertyRecord property = Property(map, 9, host::ValueKind::kNone);
      property.connected = true;
      property.connections.push_back(ToLibrary("UnifiedBitmap"));
      asset.properties.push_back(property);
    }
    host::PropertyRecord own = Property("generic_maps", 9, host::ValueKind::kNone);
    for (int texture = 0; texture < 2; ++texture) {
      // The material itself is not in the list yet, so size() is the position it will take and its
      // textures follow at +1 and +2. For material 5 the size is 15 and the targets are 16 and 17.
      // Adding anything between this line and the textures below would break the targets.
      own.connections.push_back(ToAsset(static_cast<std::uint32_t>(index.assets.size() + 1 + texture)));
    }
    asset.properties.push_back(own);
    index.assets.push_back(asset);
    for (int texture = 0; texture < 2; ++texture) {
      host::AssetRecord bitmap = Asset("texture-" + id + "-" + std::to_string(texture));
      host::PropertyRecord file = Property("unifiedbitmap_Bitmap", 4, host::ValueKind::kStrings);
      file.flags = 1;
      const std::string image = "wood-" + id + "-" + std::to_string(texture) + ".png";
      if (textureBytes == 0) {
        file.strings = {"/textures/" + image};
      } else {
        file.strings = {"zem:?asset=/0123456789abcdef/" + image};
        // Files lie back to back: with 4,096 bytes each, the third starts at 8,192. The offset has
        // to be a multiple of the count before this file is added, or files would overlap or leave
        // gaps. Only numbers are stored, so sizes of many megabytes cost the test no memory.
        index.files.push_back({file.strings.front(), index.files.size() * textureBytes, textureBytes});
      }
      bitmap.properties.push_back(file);
      bitmap.properties.push_back(Scalar("texture_RealWorldScaleX", 12.0));
      bitmap.properties.push_back(Scalar("texture_RealWorldScaleY", 12.0));
      index.assets.push_back(bitmap);
    }
  }
  return index;
}

// Hub(roots, leaves) whose last leaf connects to a library asset.
host::BlobIndex HubLeadingToALibrary(std::uint32_t roots, std::uint32_t leaves) {
  host::BlobIndex index = Hub(roots, leaves);
  index.libraries.push_back({"/libraries/system", "system-library"});
  host::PropertyRecord map = Property("map", 9, host::ValueKind::kNone);
  map.connections.push_back(ToLibrary("Generic"));
  // The hub is at 0, so the leaf with number leaves - 1 is at position `leaves`. There must be at
  // least one leaf, otherwise this would be the hub itself.
  index.assets[leaves].properties.push_back(map);
  return index;
}

// Small assets that each connect to one library asset `connections` times.
host::BlobIndex LibraryFanOut(std::uint32_t assets, std::uint32_t connections) {
  host::BlobIndex index;
  index.libraries.push_back({"/libraries/system", "system-library"});
  for (std::uint32_t asset = 0; asset < assets; ++asset) {
    host::AssetRecord record = Asset("asset-" + std::to_string(asset));
    host::PropertyRecord property = Property("t", 9, host::ValueKind::kNone);
    // Repeats the same reference on purpose: each connection takes bytes in the blob while all of
    // them name a single library asset.
    for (std::uint32_t c = 0; c < connections; ++c) property.connections.push_back(ToLibrary("Generic"));
    record.properties.push_back(property);
    index.assets.push_back(record);
  }
  return index;
}

// One texture naming `files` packed files of `bytes` each.
host::BlobIndex PackedFiles(std::uint32_t files, std::uint64_t bytes) {
  host::BlobIndex index;
  host::AssetRecord texture = Asset("texture");
  host::PropertyRecord uris = Property("unifiedbitmap_Bitmap", 4, host::ValueKind::kStrings);
  uris.flags = 1;
  for (std::uint32_t file = 0; file < files; ++file) {
    uris.strings.push_back("zem:?asset=/0123456789abcdef/" + std::to_string(file) + ".png");
    // Each file gets its own URI, because the decoder refuses duplicates, and starts where the
    // previous one ends. The product is 64 bits wide, since `bytes` is.
    index.files.push_back({uris.strings.back(), file * bytes, bytes});
  }
  texture.properties.push_back(uris);
  index.assets.push_back(texture);
  return index;
}

// The number of packed bytes to announce to DecodeIndex. The builders place files back to back
// from 0, so the sum of the lengths is also the end of the last file; it is 0 when nothing is
// packed.
std::uint64_t PackedBytes(const host::BlobIndex& index) {
  std::uint64_t bytes = 0;
  for (const host::PackedFileRecord& file : index.files) bytes += file.length;
  return bytes;
}

// Reading builds each asset once, each library asset once per resolution,
// and looks through a hub once per deserializer whether or not its library
// is there, so sharing and library connections cost no more than their
// bytes: hubs reached from thousands of roots, hubs leading to a library
// shared by thousands, and blobs full of library connections, which writers
// make, are taken (they once were refused). What is still charged is each
// packed file, which a few bytes of blob do not pay for: a blob of
// thousands of tiny files is refused, textures of kilobytes are not.
TEST(BlobFormat, SharingIsBoundedInBuildCost) {
  // The pair with 13,760 files shows what is charged: the number of files is the same, but 8 bytes
  // each make only 110,080 packed bytes while 4,096 each make 56,360,960. The largest index packs
  // 4,000 textures of 256 KiB, about a gigabyte on paper, and is accepted because its size pays
  // for it.
  const struct {
    const char* name;
    host::BlobIndex index;
    bool accepted;
  } cases[] = {
      {"materials sharing ten textures", SharedTextures(400, 10), true},
      {"a hub reached from a few roots", Hub(4, 3000), true},
      {"a hub reached from thousands of roots", Hub(3000, 3000), true},
      {"a hub leading to a library, reached from a few roots", HubLeadingToALibrary(4, 3000), true},
      {"a hub leading to a library, reached from thousands of roots", HubLeadingToALibrary(3000, 3000), true},
      {"2,000 materials with library maps, textures not packed", Materials(2000, 0), true},
      {"2,000 materials with library maps and packed 4 KiB textures", Materials(2000, 4096), true},
      {"2,000 materials with library maps and packed 256 KiB textures", Materials(2000, 256 * 1024), true},
      {"a few assets with many connections to one library asset", LibraryFanOut(4, 256), true},
      {"a blob full of connections to one library asset", LibraryFanOut(252, 256), true},
      {"fifty tiny packed files", PackedFiles(50, 8), true},
      {"a blob full of tiny packed files", PackedFiles(13760, 8), false},
      {"as many packed files of 4 KiB", PackedFiles(13760, 4096), true},
  };
  for (const auto& c : cases) {
    // Every index here must pass the check on depth and walked assets, also those that are refused
    // later. This way a refusal can only be put down to the build cost and not to the shape of the
    // connections.
    ASSERT_TRUE(host::HasBoundedAcyclicConnections(c.index)) << c.name;
    EXPECT_EQ(host::HasBoundedBuildCost(c.index), c.accepted) << c.name;
    host::BlobIndex decoded;
    // Decoding must reach the same verdict as the direct call, which shows that DecodeIndex
    // applies the cost bound itself.
    EXPECT_EQ(host::DecodeIndex(BodyOf(c.index), PackedBytes(c.index), decoded), c.accepted) << c.name;
  }
}

// Byte-level faults the record form cannot express.
TEST(BlobFormat, HostileCountsAndBytesAreRefused) {
  const std::string body = BodyOf(SampleIndex());
  // The body starts with the library count; then path length, path, ...
  struct Case {
    const char* name;
    std::size_t offset;
    std::string bytes;
  };
  // Used to find the asset count behind the only library: 4 bytes of library count, 4 of path
  // length, 20 of path, 4 of id length and 12 of id put it at byte 44.
  const std::size_t pathLength = std::strlen("/libraries/wood.json");
  // Numbers are stored with the low byte first, so the last row claims 0x10000000 assets, over 268
  // million, in a body of a few hundred bytes. Such a count has to be refused against the bytes
  // that are left, before anything is reserved for it.
  const Case cases[] = {
      {"library count far beyond the bytes", 0, std::string("\xff\xff\xff\xff", 4)},
      {"text length far beyond the bytes", 4, std::string("\xff\xff\xff\x7f", 4)},
      {"text length one past the bytes", 4, std::string("\xff\xff\x00\x00", 4)},
      {"asset count beyond the bytes", 4 + 4 + pathLength + 4 + std::strlen("wood-library"),
       std::string("\x00\x00\x00\x10", 4)},
  };
  for (const Case& c : cases) {
    std::string spoiled = body;
    // Overwrites in place with the same number of bytes, so the body keeps its size and only the
    // count or length is wrong.
    spoiled.replace(c.offset, c.bytes.size(), c.bytes);
    host::BlobIndex decoded;
    EXPECT_FALSE(host::DecodeIndex(spoiled, 5, decoded)) << c.name;
  }

  // A boolean value byte other than 0 or 1.
  host::BlobIndex index;
  // A minimal index with a single boolean as its only value, so the byte to change can be found by
  // searching near the end of the body.
  index.assets.push_back(Asset("a"));
  host::PropertyRecord flag = Property("flag", 5, host::ValueKind::kBooleans);
  flag.booleans = {true};
  index.assets[0].properties.push_back(flag);
  std::string spoiled = BodyOf(index);
  const std::string trueByteThenNoConnections = std::string("\x01\x00\x00\x00\x00", 5);
  // Looks for the value byte 1 followed by a connection count of 0. The search runs from the end
  // because the same bytes might also occur earlier, in counts or lengths.
  std::size_t at = spoiled.rfind(trueByteThenNoConnections);
  ASSERT_NE(at, std::string::npos);
  // An encoder writes only 0 or 1 here. Accepting 2 as true would let two different bodies decode
  // to the same index, which would then not encode back to its own bytes.
  spoiled[at] = 2;
  host::BlobIndex decoded;
  EXPECT_FALSE(host::DecodeIndex(spoiled, 0, decoded));
}

TEST(BlobFormat, TextFormListsEveryAssetPropertyAndConnection) {
  host::BlobIndex index = SampleIndex();
  // Drops the eighth property, odd_scalar, so that the expected text ends with the bump map.
  index.assets[0].properties.resize(7);
  // Connections are printed by what they lead to, not by position: target 1 appears as "asset-2",
  // and library 0 with its id and path. Quotes inside strings are escaped, flags are in hex and
  // the unit is decimal. An absent maximum leaves no trace, and neither do the packed file
  // records.
  const std::string expected =
      "assets 2\n"
      "asset \"asset-1\"\n"
      "  schema \"GenericSchema\" type \"materialappearance\"\n"
      "  definition \"Generic\" library \"system\"\n"
      "  keyword \"generic\" \"de\"=\"allgemein\"\n"
      "  keyword \"basic\"\n"
      "  category \"Default\"\n"
      "  version \"guid-asset-1\"\n"
      "  property \"common_Name\" type 2 flags 0x2\n"
      "    strings \"Oak \\\"light\\\"\" \"\"\n"
      "  property \"generic_is_metal\" type 5 flags 0x0\n"
      "    booleans true false\n"
      "  property \"generic_count\" type 6 flags 0x0\n"
      "    integers -7 2147483647\n"
      "  property \"generic_glossiness\" type 7 flags 0x0\n"
      "    scalars unit 8205 minimum 0 values 0.25 -1.0000000000000001e+300\n"
      "  property \"generic_diffuse\" type 8 flags 0x0 connected\n"
      "    colors (0.5 0.25 0.125 1)\n"
      "    connection asset \"asset-2\"\n"
      "  property \"generic_mode\" type 10 flags 0x0\n"
      "    choices list \"off\" \"on\" selections 1\n"
      "  property \"generic_bump_map\" type 9 flags 0x0 connected\n"
      "    connection library \"wood-library\" path \"/libraries/wood.json\" asset \"WoodBump\"\n"
      "    connection none\n"
      "asset \"asset-2\"\n"
      "  schema \"UnifiedBitmapSchema\" type \"texture\"\n"
      "  version \"guid-asset-2\"\n"
      "  property \"unifiedbitmap_Bitmap\" type 4 flags 0x1\n"
      "    strings \"zem:?asset=/oak.png\"\n";
  EXPECT_EQ(host::FormatIndexAsText(index), expected);
}

TEST(BlobFormat, TextFormNumbersAreThoseOfTheCLocaleWhateverTheProcessLocale) {
  host::BlobIndex index;
  host::AssetRecord asset = Asset("asset-1");
  host::PropertyRecord scalar = Property("texture_RealWorldScaleX", 7, host::ValueKind::kScalars);
  scalar.hasMinimum = true;
  scalar.minimum = 0.5;
  scalar.hasMaximum = true;
  scalar.maximum = 1234567.5;
  // Chosen for how they print: 0.875 has an exact binary form and stays short, 0.1 does not and
  // shows 17 significant digits, 1e-7 and -2.5e300 need an exponent, and infinity and NaN have no
  // digits at all. The maximum 1234567.5 would also show digit grouping if a locale added it.
  scalar.scalars = {0.875, 0.1, 1e-7, -2.5e300, std::numeric_limits<double>::infinity(),
                    std::numeric_limits<double>::quiet_NaN()};
  host::PropertyRecord color = Property("generic_diffuse", 8, host::ValueKind::kColors);
  color.colors = {{0.125, 0.5, 0.75, 1.0}};
  asset.properties = {scalar, color};
  index.assets = {asset};
  const std::string expected =
      "assets 1\n"
      "asset \"asset-1\"\n"
      "  schema \"UnifiedBitmapSchema\" type \"texture\"\n"
      "  version \"guid-asset-1\"\n"
      "  property \"texture_RealWorldScaleX\" type 7 flags 0x0\n"
      "    scalars unit 0 minimum 0.5 maximum 1234567.5 values 0.875 0.10000000000000001 9.9999999999999995e-08 "
      "-2.5000000000000001e+300 inf nan\n"
      "  property \"generic_diffuse\" type 8 flags 0x0\n"
      "    colors (0.125 0.5 0.75 1)\n";

  // Checked once before the locale is touched, so the text itself is covered even where the rest
  // of the test is skipped.
  EXPECT_EQ(host::FormatIndexAsText(index), expected);

  // Must stand before the locale is changed: it is destroyed on every way out of the test,
  // including the skip and a failed assertion, so the other tests do not run under the German
  // locale.
  testsupport::ScopedGlobalLocales restore;
  if (!testsupport::SetGermanGlobalLocale()) GTEST_SKIP() << "no de_DE locale installed";
  char printed[16];
  // Proves that the new locale is in effect: printf must now write a comma. Without this the last
  // comparison could pass simply because nothing had changed.
  std::snprintf(printed, sizeof printed, "%g", 0.875);
  ASSERT_STREQ(printed, "0,875");
  EXPECT_EQ(host::FormatIndexAsText(index), expected);
}

}  // namespace
