// Owners of asset API objects. Each is a std::unique_ptr whose deleter ends
// the object through its own release call, so that an early return can never
// leak or double-release one. Owners that need the object that handed the
// pointer out (iterators, libraries, lookup results) carry it in the deleter.
#pragma once

#include <memory>

#include "corvane/platform/assets/AssetApi.h"

namespace Norva {

// Ends instances, asset definitions, serializers, deserializers and manager
// references (a manager's release() pairs with its initialize()).
struct ReleaseDeleter {
  template <class T>
  void operator()(T* object) const {
    if (object != nullptr) object->release();
  }
};

using InstancePtr = std::unique_ptr<corvane::platform::assets::IAssetInstance, ReleaseDeleter>;
using ConstInstancePtr = std::unique_ptr<const corvane::platform::assets::IAssetInstance, ReleaseDeleter>;
using AssetDefinitionPtr = std::unique_ptr<corvane::platform::assets::IAssetDefinition, ReleaseDeleter>;
using SerializerPtr = std::unique_ptr<corvane::platform::assets::IAssetSerializer, ReleaseDeleter>;
using DeserializerPtr = std::unique_ptr<corvane::platform::assets::IAssetDeserializer, ReleaseDeleter>;
using ManagerPtr = std::unique_ptr<corvane::platform::assets::IAssetLibraryManager, ReleaseDeleter>;

// Owns manager once it accepts initialize(); empty for null or a refusal. A
// refused call is still paired with its release, at once: a refusal that took
// a reference must not leak it.
inline ManagerPtr InitializeManager(corvane::platform::assets::IAssetLibraryManager* manager) {
  ManagerPtr owner(manager);
  if (owner && !owner->initialize()) owner.reset();
  return owner;
}

// Hands an iterator back to the instance that created it.
struct IteratorReleaser {
  const corvane::platform::assets::IAssetInstance* instance = nullptr;
  void operator()(corvane::platform::assets::IPropertyIterator* iterator) const {
    if (iterator != nullptr && instance != nullptr) instance->releasePropertyIterator(iterator);
  }
};
using IteratorPtr = std::unique_ptr<corvane::platform::assets::IPropertyIterator, IteratorReleaser>;

// A new iterator over the instance's properties; empty for a null instance.
inline IteratorPtr MakePropertyIterator(const corvane::platform::assets::IAssetInstance* instance, int flags = 0) {
  if (instance == nullptr) return IteratorPtr(nullptr, IteratorReleaser{nullptr});
  return IteratorPtr(instance->createPropertyIterator(flags), IteratorReleaser{instance});
}

// Closes a library through the manager that opened it.
struct LibraryCloser {
  corvane::platform::assets::IAssetLibraryManager* manager = nullptr;
  void operator()(corvane::platform::assets::IAssetLibrary* library) const {
    if (library != nullptr && manager != nullptr) manager->closeLibrary(library);
  }
};
using LibraryPtr = std::unique_ptr<corvane::platform::assets::IAssetLibrary, LibraryCloser>;

// Hands a lookup result back to the library that answered it.
struct LookupResultReleaser {
  corvane::platform::assets::IAssetLibrary* library = nullptr;
  void operator()(corvane::platform::assets::AssetLookupResult* result) const {
    if (result != nullptr && library != nullptr) library->releaseResult(result);
  }
};
using LookupResultPtr = std::unique_ptr<corvane::platform::assets::AssetLookupResult, LookupResultReleaser>;

}  // namespace Norva
