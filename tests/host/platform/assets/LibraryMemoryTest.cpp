// A library file too large for the memory at hand: whichever large block
// cannot be had, the file's text or one that reading it makes, the library
// is refused saying so, nothing is left behind, and the same file opens once
// the memory is there.
//
// Its own executable, since it replaces the global operator new
// (support/AllocationBudget.h).
#include <string>

#include <gtest/gtest.h>

#include "Helpers.h"
#include "corvane/platform/assets/Testing.h"
#include "support/AllocationBudget.h"
#include "support/TempDir.h"

namespace hostlibtest {
namespace {

using assets::testing::LiveObjectCount;

// A library of one material whose scalar holds `count` values.
std::string LibraryOfManyValues(std::size_t count) {
  std::string values;
  for (std::size_t i = 0; i < count; ++i) values += i == 0 ? "0" : ",0";
  return R"({"format": 1, "identifier": "big", "assets": [{"id": "Many", "schema": "GenericSchema",
  "type": "materialappearance", "properties": [{"name": "many", "type": "scalar", "values": [)" +
         values + "]}]}]}\n";
}

TEST(LibraryMemory, AFileTooLargeForTheMemoryAtHandIsRefusedSayingSo) {
  testsupport::TempDir folder;
  // 40,000 values take 80 kB of text and 320 kB or more as numbers.
  const std::string path = folder.write("many/library.json", LibraryOfManyValues(40000));
  const long seen = testsupport::AllocationsSeen();
  {
    host::Manager manager;
    OpenedLibrary library(manager, path);
    ASSERT_TRUE(library);
  }
  if (testsupport::AllocationsSeen() == seen) {
    GTEST_SKIP() << "the host library does not allocate through this program's operator new here";
  }

  const struct {
    const char* what;
    std::size_t largest;
  } kCases[] = {
      {"the text", 64 * 1024},
      {"the values read", 200 * 1024},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    host::Manager manager;
    const long live = LiveObjectCount();
    {
      testsupport::LargeAllocationLimit limit(c.largest);
      OpenedLibrary library(manager, path);
      EXPECT_FALSE(library);
    }
    EXPECT_EQ(LiveObjectCount(), live);
    assets::LibraryError error;
    ASSERT_TRUE(manager.getLastLibraryError(error));
    EXPECT_EQ(error.describe().string(), path + ": the file is too large for the memory at hand");
    EXPECT_EQ(manager.getLastLibraryErrorCount(), 1u);

    OpenedLibrary library(manager, path);
    EXPECT_TRUE(library);
  }
}

}  // namespace
}  // namespace hostlibtest
