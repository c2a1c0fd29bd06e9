// The decisions of the safe output that the tool and the library's saves
// share: what is refused before any work, a name taken between the check and
// the move, and a finished file put in place.
#include "streams/SafeOutput.h"

#include <string>
#include <system_error>
#include <vector>

#include <boost/filesystem.hpp>
#include <gtest/gtest.h>

#include "support/TempDir.h"

namespace {

namespace fs = boost::filesystem;
using Norva::SafeOutput;
using testsupport::ReadFile;
using testsupport::TempDir;

SafeOutput::Policy PolicyOf(SafeOutput::Existing existing, SafeOutput::Links links) {
  SafeOutput::Policy policy;
  policy.existing = existing;
  policy.links = links;
  policy.fallback = SafeOutput::Fallback::kReplaceAnyway;
  return policy;
}

TEST(SafeOutput, RefusesWhatWouldLoseAFileBeforeAnyWork) {
  SKIP_WITHOUT_SYMBOLIC_LINKS();
  TempDir dir;
  dir.write("file.bin", "old");
  fs::create_directory(dir.path() / "folder");
  fs::create_symlink(dir.path() / "file.bin", dir.path() / "to-file");
  fs::create_symlink(dir.path() / "nothing.bin", dir.path() / "to-nothing");
  fs::create_symlink(dir.path() / "loop-b", dir.path() / "loop-a");
  fs::create_symlink(dir.path() / "loop-a", dir.path() / "loop-b");
  using E = SafeOutput::Existing;
  using L = SafeOutput::Links;
  const struct {
    const char* target;
    E existing;
    L links;
    std::errc refusal;  // std::errc() for none
  } kCases[] = {
      {"new.bin", E::kRefuse, L::kFollow, std::errc()},
      {"file.bin", E::kRefuse, L::kFollow, std::errc::file_exists},
      {"file.bin", E::kReplace, L::kFollow, std::errc()},
      {"folder", E::kReplace, L::kFollow, std::errc::is_a_directory},
      {"to-file", E::kRefuse, L::kFollow, std::errc::file_exists},
      {"to-file", E::kRefuse, L::kReplace, std::errc::file_exists},
      {"to-file", E::kReplace, L::kReplace, std::errc()},
      {"to-nothing", E::kRefuse, L::kFollow, std::errc()},
      {"loop-a", E::kReplace, L::kFollow, std::errc::too_many_symbolic_link_levels},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string(c.target) + (c.existing == E::kRefuse ? " refused" : " replaced") +
                 (c.links == L::kFollow ? " followed" : " link replaced"));
    const std::error_code refusal = SafeOutput::Refusal(dir.path() / c.target, PolicyOf(c.existing, c.links));
    if (c.refusal == std::errc()) {
      EXPECT_FALSE(refusal) << refusal.message();
    } else {
      // The system's own code where it found it, compared as a condition.
      EXPECT_TRUE(refusal == c.refusal) << refusal.category().name() << ":" << refusal.value();
    }
  }
  // A device holds no file to lose.
  if (fs::exists("/dev/null")) {
    EXPECT_FALSE(SafeOutput::Refusal("/dev/null", PolicyOf(E::kRefuse, L::kFollow)));
  }
}

// A file that takes the name after the check and before the move is kept:
// the move refuses it, and the new file is gone.
TEST(SafeOutput, ANameTakenMeanwhileIsKeptWhenRefusing) {
  TempDir dir;
  const fs::path target = dir.path() / "out.bin";
  SafeOutput output(target, PolicyOf(SafeOutput::Existing::kRefuse, SafeOutput::Links::kFollow));
  ASSERT_TRUE(output.Open()) << output.error().message();
  ASSERT_TRUE(output.Write("new", 3));
  dir.write("out.bin", "theirs");
  EXPECT_FALSE(output.Commit());
  EXPECT_TRUE(output.error() == std::errc::file_exists) << output.error().message();
  EXPECT_EQ("theirs", ReadFile(target.string()));
  EXPECT_EQ(std::vector<std::string>{"out.bin"}, testsupport::EntryNames(dir.path()));
}

// A finished file is renamed into place, not copied; into a device its
// bytes are copied and the file is left where it was.
TEST(SafeOutput, AFinishedFileIsMovedIntoPlaceOrCopiedIntoADevice) {
  TempDir dir;
  const std::string finished = dir.write("staged.bin", "made elsewhere");
  dir.write("out.bin", "old");
  {
    SafeOutput output(dir.path() / "out.bin", PolicyOf(SafeOutput::Existing::kReplace, SafeOutput::Links::kReplace));
    ASSERT_TRUE(output.OpenWith(finished)) << output.error().message();
    EXPECT_FALSE(output.InPlace());
    ASSERT_TRUE(output.Commit()) << output.error().message();
  }
  EXPECT_EQ("made elsewhere", ReadFile(dir.file("out.bin")));
  EXPECT_EQ(std::vector<std::string>{"out.bin"}, testsupport::EntryNames(dir.path()));

  if (!fs::exists("/dev/null")) return;
  const std::string again = dir.write("staged.bin", "for nobody");
  SafeOutput output("/dev/null", PolicyOf(SafeOutput::Existing::kRefuse, SafeOutput::Links::kFollow));
  ASSERT_TRUE(output.OpenWith(again)) << output.error().message();
  EXPECT_TRUE(output.InPlace());
  ASSERT_TRUE(output.Commit());
  EXPECT_EQ("for nobody", ReadFile(again));
  EXPECT_EQ(fs::character_file, fs::status("/dev/null").type());
}

}  // namespace
