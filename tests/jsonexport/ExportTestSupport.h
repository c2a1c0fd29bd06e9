// Fixtures shared by the export tests: golden documents, owned instances and
// a one-call export of an instance graph.
#pragma once

#include <string>

#include <gtest/gtest.h>

#include "access/AssetPtr.h"
#include "corvane/platform/assets/Testing.h"
#include "jsonexport/MaterialJsonExporter.h"
#include "support/TempDir.h"

namespace Norva {
namespace exporttest {

namespace assets = corvane::platform::assets;
using assets::testing::InstanceBuilder;
using PlatformString = corvane::platform::core::string::UTF8String;

// The expected document of that name in the test data folder.
inline std::string Golden(const std::string& name) {
  std::string text = testsupport::ReadFile(std::string(NORVA_TEST_DATA_DIR) + "/jsonexport/" + name);
  EXPECT_FALSE(text.empty()) << "missing golden document " << name;
  return text;
}

// The document of instance and everything connected to it.
inline MaterialJsonExporter::Document Export(const assets::IAssetInstance* instance) {
  MaterialJsonExporter exporter;
  exporter.AddUserAsset(instance);
  return exporter.BuildDocument();
}

}  // namespace exporttest
}  // namespace Norva
