// Test seams of the host asset API. Not part of the platform's interface:
// tests use them to replace the process-wide manager, to count live host
// objects and to build instances with arbitrary properties in a line or two.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "corvane/platform/assets/AssetApi.h"

namespace corvane {
namespace platform {
namespace assets {
namespace testing {

// While alive, GetIAssetLibraryManager() answers `manager` (which may be
// null). Overrides nest; the innermost wins.
class CORVANE_PLATFORM_API ScopedManagerOverride {
 public:
  explicit ScopedManagerOverride(IAssetLibraryManager* manager);
  ~ScopedManagerOverride();
  ScopedManagerOverride(const ScopedManagerOverride&) = delete;
  ScopedManagerOverride& operator=(const ScopedManagerOverride&) = delete;

 private:
  IAssetLibraryManager* previous_;
  bool previousActive_;
};

// Host objects alive now: instances, asset definitions, libraries, lookup
// results, iterators, serializers, deserializers. A test compares the count
// before and after; a difference is a leak or a double release.
CORVANE_PLATFORM_API long LiveObjectCount();

// The reference count of an instance (for tests of exact release); 0 for
// null or for an instance that the host did not make.
CORVANE_PLATFORM_API long ReferenceCount(const IAssetInstance* instance);

// Drops every connection of every property of the instance and clears the
// properties' connected flags. Instances that connect to each other in a
// cycle keep each other alive; a test that builds a cycle breaks it with
// this before releasing.
CORVANE_PLATFORM_API void DisconnectAll(IAssetInstance* instance);

// Builds an instance of a schema of its own, outside any library file.
//
//   IAssetInstance* bitmap = InstanceBuilder("UnifiedBitmapSchema", "texture")
//       .uri("unifiedbitmap_Bitmap", {"maps/wood.png"}, kFlagFilePath)
//       .build();
//
// Properties keep the order in which they were added. The asset definition
// gets `assetId` (default: the schema name without "Schema") and
// `libraryId` (default: the built-in system library's identifier).
class CORVANE_PLATFORM_API InstanceBuilder {
 public:
  InstanceBuilder(const std::string& schemaName, const std::string& assetType);
  ~InstanceBuilder();
  InstanceBuilder(const InstanceBuilder&) = delete;
  InstanceBuilder& operator=(const InstanceBuilder&) = delete;

  InstanceBuilder& assetId(const std::string& id);
  InstanceBuilder& libraryId(const std::string& id);
  InstanceBuilder& keyword(const std::string& keyword);
  InstanceBuilder& category(const std::string& category);
  InstanceBuilder& versionGuid(const std::string& guid);
  // No asset definition at all: getAssetDefinition() answers null.
  InstanceBuilder& withoutAssetDefinition();

  InstanceBuilder& text(const std::string& name, const std::vector<std::string>& values, unsigned int flags = 0);
  InstanceBuilder& furtherText(const std::string& name, const std::vector<std::string>& values, unsigned int flags = 0);
  InstanceBuilder& uri(const std::string& name, const std::vector<std::string>& values, unsigned int flags = 0);
  InstanceBuilder& boolean(const std::string& name, const std::vector<bool>& values, unsigned int flags = 0);
  InstanceBuilder& integer(const std::string& name, const std::vector<std::int32_t>& values, unsigned int flags = 0);
  InstanceBuilder& scalar(const std::string& name, const std::vector<double>& values, int unit = kUnitCodeNone,
                          unsigned int flags = 0);
  // A scalar with limits; contains() accepts [minimum, maximum] of the limits
  // that are present.
  InstanceBuilder& scalarInRange(const std::string& name, double value, bool hasMinimum, double minimum,
                                 bool hasMaximum, double maximum, int unit = kUnitCodeNone);
  InstanceBuilder& color(const std::string& name, const std::vector<std::vector<double>>& rgbaValues,
                         unsigned int flags = 0);
  InstanceBuilder& texture(const std::string& name, unsigned int flags = 0);
  InstanceBuilder& reference(const std::string& name, unsigned int flags = 0);
  InstanceBuilder& choiceList(const std::string& name, const std::vector<std::string>& entries,
                              const std::vector<std::int32_t>& selections, unsigned int flags = 0);
  InstanceBuilder& uuid(const std::string& name, const std::vector<std::string>& values, unsigned int flags = 0);
  // A property of any type code without a value object (for odd codes).
  InstanceBuilder& untyped(const std::string& name, int typeCode, unsigned int flags = 0);
  // Connects the last added property to `instance` (the property takes its
  // own reference; null is stored as a null connection) and marks it connected.
  InstanceBuilder& connect(IAssetInstance* instance);

  // New instance; the caller releases it. The properties, with the
  // references of their connections, move into the instance: a builder
  // builds once, and a later build() gives an instance without properties.
  IAssetInstance* build();

 private:
  struct Rep;
  std::unique_ptr<Rep> rep_;
};

}  // namespace testing
}  // namespace assets
}  // namespace platform
}  // namespace corvane
