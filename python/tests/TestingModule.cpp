// Test-only companion of norva_velmar: the host's live-object count, for
// tests that prove every asset API object ends once. Built only with the
// platform library's test hooks; never installed.
#include <pybind11/pybind11.h>

#include "corvane/platform/assets/Testing.h"

PYBIND11_MODULE(_norva_velmar_testing, module) {
  module.doc() = "The host's test hooks, for norva_velmar's own tests.";
  module.def("live_object_count", &corvane::platform::assets::testing::LiveObjectCount,
             "Host objects alive now: instances, definitions, libraries, iterators, serializers, deserializers.");
}
