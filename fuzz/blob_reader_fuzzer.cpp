// Fuzz target: a serialized asset blob read by VelmarAssetReader, every asset
// in it extracted into a fresh folder, and what was extracted exported.
//
// Besides the sanitizers and the checks of InputScope, the reader and the
// host codec must agree: the reader takes exactly the blobs whose index the
// codec decodes, the decoded index encodes back to the very bytes, and each
// asset whose connections stay inside the blob comes out as an instance that
// matches its record.
#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "assets/serialization/BlobFormat.h"
#include "norva/VelmarAssetInstanceSet.h"
#include "norva/VelmarAssetReader.h"
#include "norvacore/IdSet.h"
#include "support/Exercise.h"
#include "support/FuzzSupport.h"

namespace {

namespace assets = corvane::platform::assets;
namespace host = corvane::platform::assets::host;
using corvane::platform::core::string::UTF8String;
using fuzzsupport::Fail;
using fuzzsupport::Require;

// The index of a blob as the codec reads it, with the bytes it came from.
struct Decoded {
  bool accepted = false;
  bool withHeader = false;
  std::string indexBytes;  // header, index length and index
  host::BlobIndex index;
};

Decoded DecodeWithCodec(const std::uint8_t* data, std::size_t size) {
  Decoded decoded;
  if (size == 0) return decoded;
  std::uint64_t lengthOffset = 0;
  if (!host::LocateIndex(data, size < host::kBlobHeaderSize ? size : host::kBlobHeaderSize, size, lengthOffset)) {
    return decoded;
  }
  std::uint64_t indexLength = 0;
  for (int i = 7; i >= 0; --i) indexLength = (indexLength << 8) | data[lengthOffset + i];
  const std::uint64_t indexStart = lengthOffset + host::kIndexLengthSize;
  if (indexLength > size - indexStart) return decoded;
  const std::string body(reinterpret_cast<const char*>(data + indexStart), static_cast<std::size_t>(indexLength));
  decoded.accepted = host::DecodeIndex(body, size - indexStart - indexLength, decoded.index);
  decoded.withHeader = lengthOffset != 0;
  decoded.indexBytes.assign(reinterpret_cast<const char*>(data), static_cast<std::size_t>(indexStart + indexLength));
  return decoded;
}

// Assets from which no chain of connections reaches another library: the
// reader must extract them whatever libraries there are.
std::vector<bool> SelfContained(const host::BlobIndex& index) {
  const std::size_t count = index.assets.size();
  std::vector<bool> contained(count, true);
  // The connections are acyclic (the codec checked), so a fixed point is
  // reached within as many rounds as the longest chain.
  for (bool changed = true; changed;) {
    changed = false;
    for (std::size_t a = 0; a < count; ++a) {
      if (!contained[a]) continue;
      for (const host::PropertyRecord& property : index.assets[a].properties) {
        for (const host::ConnectionRecord& connection : property.connections) {
          const bool leaves = connection.kind == host::ConnectionKind::kLibrary ||
                              (connection.kind == host::ConnectionKind::kAsset && !contained[connection.target]);
          if (leaves && contained[a]) {
            contained[a] = false;
            changed = true;
          }
        }
      }
    }
  }
  return contained;
}

std::string Text(bool (assets::ISchemaDefinition::*get)(assets::IString&) const,
                 const assets::ISchemaDefinition* schema) {
  UTF8String text;
  if (schema != nullptr) (schema->*get)(text);
  return text.string();
}

unsigned int ValueCount(const assets::IProperty& property) {
  const assets::IValue* value = property.getValue();
  return value == nullptr ? 0 : value->getCount();
}

unsigned int RecordValueCount(const host::PropertyRecord& record) {
  switch (record.kind) {
    case host::ValueKind::kNone: return 0;
    case host::ValueKind::kStrings: return static_cast<unsigned int>(record.strings.size());
    case host::ValueKind::kBooleans: return static_cast<unsigned int>(record.booleans.size());
    case host::ValueKind::kIntegers: return static_cast<unsigned int>(record.integers.size());
    case host::ValueKind::kScalars: return static_cast<unsigned int>(record.scalars.size());
    case host::ValueKind::kColors: return static_cast<unsigned int>(record.colors.size());
    case host::ValueKind::kChoices: return static_cast<unsigned int>(record.selections.size());
  }
  return 0;
}

// The instance holds what its record says: schema, definition, and each
// property's name, type, flags, value count and connections. A later
// property of the same name takes the place of the earlier one.
void RequireMatches(const assets::IAssetInstance& instance, const host::AssetRecord& record) {
  Require(Text(&assets::ISchemaDefinition::getSchemaName, instance.getDefinition()) == record.schemaName,
          "schema name as recorded");
  Require(Text(&assets::ISchemaDefinition::getAssetType, instance.getDefinition()) == record.assetType,
          "asset type as recorded");
  assets::IAssetDefinition* definition = instance.getAssetDefinition();
  Require((definition != nullptr) == record.hasDefinition, "an asset definition when recorded");
  if (definition != nullptr) {
    UTF8String id;
    UTF8String library;
    definition->getId(id);
    definition->getLibraryId(library);
    const bool same = id.string() == record.definitionId && library.string() == record.libraryId &&
                      definition->getKeywordCount() == record.keywords.size() &&
                      definition->getCategoryCount() == record.categories.size();
    definition->release();
    Require(same, "asset definition as recorded");
  }
  if (!record.versionGuid.empty()) {
    UTF8String guid;
    instance.getVersionGuid(guid);
    Require(guid.string() == record.versionGuid, "version GUID as recorded");
  }

  std::vector<const host::PropertyRecord*> expected;
  std::map<std::string, std::size_t> position;
  for (const host::PropertyRecord& property : record.properties) {
    auto found = position.find(property.name);
    if (found == position.end()) {
      position.emplace(property.name, expected.size());
      expected.push_back(&property);
    } else {
      expected[found->second] = &property;
    }
  }
  assets::IPropertyIterator* iterator = instance.createPropertyIterator(1);
  std::size_t i = 0;
  for (; iterator->isValid(); iterator->next(), ++i) {
    const assets::IProperty* property = iterator->current();
    if (i >= expected.size() || property == nullptr) break;
    const host::PropertyRecord& want = *expected[i];
    UTF8String name;
    property->getName(name);
    if (name.string() != want.name || property->getType() != want.type || property->getFlags() != want.flags ||
        property->isConnected() != want.connected || ValueCount(*property) != RecordValueCount(want) ||
        property->getConnectedInstanceCount() != want.connections.size()) {
      break;
    }
  }
  const bool allSeen = i == expected.size() && !iterator->isValid();
  instance.releasePropertyIterator(iterator);
  Require(allSeen, "properties as recorded");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzsupport::Initialize();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 0xFFFFFFFFu) return 0;
  fuzzsupport::InputScope scope;
  {
    const Decoded decoded = DecodeWithCodec(data, size);
    const Norva::UTF16String folder = fuzzsupport::FrameworkPath(scope.folder());
    Norva::VelmarAssetReader reader(Norva::UTF16String(), folder);
    const bool read = reader.Read(static_cast<unsigned int>(size), const_cast<unsigned char*>(data));
    if (read != decoded.accepted) Fail(read ? "the reader took a blob the codec refuses" : "the reader refused a blob the codec takes");

    Norva::VelmarAssetInstanceSet instances;
    if (read) {
      Require(host::EncodeIndex(decoded.index, decoded.withHeader) == decoded.indexBytes,
              "the decoded index encodes back to its bytes");
      const std::vector<bool> contained = SelfContained(decoded.index);
      for (std::size_t a = 0; a < decoded.index.assets.size(); ++a) {
        const host::AssetRecord& record = decoded.index.assets[a];
        Norva::IdSet id;
        id.AddWithUniquenessCheck(Norva::UTF8String(record.id.c_str(), record.id.size()));
        const unsigned int before = instances.Size();
        reader.ExtractAssets(id, instances);
        if (instances.Size() == before) {
          Require(!contained[a], "an asset whose connections stay in the blob is extracted");
          continue;
        }
        RequireMatches(*instances.At(before), record);
      }
    } else {
      // A refused blob still meets extraction: it must find nothing.
      Norva::IdSet id;
      id.AddWithUniquenessCheck("asset-1");
      reader.ExtractAssets(id, instances);
      Require(instances.IsEmpty(), "nothing extracted from a refused blob");
    }

    fuzzsupport::ExerciseInstances(instances, folder);
    for (unsigned int i = 0; i < instances.Size(); ++i) instances.At(i)->release();
  }
  scope.Finish();
  return 0;
}
