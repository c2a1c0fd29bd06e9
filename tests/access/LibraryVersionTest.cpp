// The version: the header's macros, the loaded library's answers and the
// build's project version are one and the same.

#include <string>

#include <gtest/gtest.h>

#include "norva/Version.h"

namespace {

TEST(LibraryVersionTest, HeaderLibraryAndBuildAgree) {
  EXPECT_EQ(NORVA_VELMAR_VERSION_MAJOR, Norva::LibraryVersion::Major());
  EXPECT_EQ(NORVA_VELMAR_VERSION_MINOR, Norva::LibraryVersion::Minor());
  EXPECT_EQ(NORVA_VELMAR_VERSION_PATCH, Norva::LibraryVersion::Patch());
  EXPECT_STREQ(NORVA_VELMAR_VERSION_STRING, Norva::LibraryVersion::String());
  const std::string numbers = std::to_string(Norva::LibraryVersion::Major()) + "." +
                              std::to_string(Norva::LibraryVersion::Minor()) + "." +
                              std::to_string(Norva::LibraryVersion::Patch());
  EXPECT_EQ(numbers, Norva::LibraryVersion::String());
  // What the build read from the header for the SONAME and the packages.
  EXPECT_EQ(std::string(NORVA_TEST_PROJECT_VERSION), Norva::LibraryVersion::String());
}

}  // namespace
