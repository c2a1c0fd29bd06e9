// An owner for the host objects a test makes or is handed (instances,
// definitions, serializers...), so that a failed assertion still releases
// exactly once what the test holds.
#pragma once

#include <memory>

namespace testsupport {

struct ReleaseObject {
  template <typename T>
  void operator()(T* object) const {
    if (object != nullptr) object->release();
  }
};

template <typename T>
using Owned = std::unique_ptr<T, ReleaseObject>;

}  // namespace testsupport
