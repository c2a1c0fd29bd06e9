// The decisions of the safe output that the tool and the library's saves
// share: what is refused before any work, a name taken between the check and
// the move, and a finished file put in place.
#include "streams/SafeOutput.h"

#include <csignal>
#include <cstdio>
#include <string>
#include <system_error>
#include <vector>

#include <boost/filesystem.hpp>
#include <gtest/gtest.h>

#if !defined(_WIN32)
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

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

// A new file can be written again at any place before Commit (a blob's
// index, once its token is known), also past its end, and takes exactly
// what was written; the old file stays whole until then.
TEST(SafeOutput, ANewFileIsWrittenAgainWhereSeekPutsIt) {
  TempDir dir;
  dir.write("out.bin", "old bytes");
  SafeOutput output(dir.path() / "out.bin", PolicyOf(SafeOutput::Existing::kReplace, SafeOutput::Links::kFollow));
  ASSERT_TRUE(output.Open()) << output.error().message();
  EXPECT_FALSE(output.InPlace());
  ASSERT_TRUE(output.Write("....body", 8));
  ASSERT_TRUE(output.Seek(20));
  ASSERT_TRUE(output.Seek(0));
  ASSERT_TRUE(output.Write("head", 4));
  ASSERT_TRUE(output.Seek(8));
  ASSERT_TRUE(output.Write(" tail", 5));
  EXPECT_EQ("old bytes", ReadFile(dir.file("out.bin")));
  ASSERT_TRUE(output.Commit()) << output.error().message();
  EXPECT_EQ("headbody tail", ReadFile(dir.file("out.bin")));
}

#if defined(__linux__) && defined(O_TMPFILE)
// Empty when the folder takes files without a name; otherwise why not.
std::string UnnamedFilesUnavailable(const fs::path& folder) {
  const int probe = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
  if (probe < 0) return "the temporary folder's file system has no unnamed files (O_TMPFILE)";
  const std::string through = "/proc/self/fd/" + std::to_string(probe);
  const bool reachable = ::access(through.c_str(), F_OK) == 0;
  ::close(probe);
  return reachable ? std::string() : "no /proc to name an unnamed file through";
}
#endif

// A writer killed outright half way (SIGKILL: nothing of its own runs)
// leaves nothing in the folder: no new file, and a replaced one holds its
// old bytes. The bytes go through the descriptor, and through a stream of
// the caller's that opens WritePath (as the library's saves do).
TEST(SafeOutput, AWriterKilledHalfWayLeavesNothing) {
#if !defined(__linux__) || !defined(O_TMPFILE)
  GTEST_SKIP() << "only Linux has files without a name; elsewhere a killed writer leaves its temporary file";
#else
  TempDir dir;
  const std::string unavailable = UnnamedFilesUnavailable(dir.path());
  if (!unavailable.empty()) GTEST_SKIP() << unavailable;
  const struct {
    const char* name;
    bool replaces;
    bool callersStream;
  } kCases[] = {
      {"new file, descriptor", false, false},
      {"new file, caller's stream", false, true},
      {"replaced file, descriptor", true, false},
      {"replaced file, caller's stream", true, true},
  };
  const std::string piece(65536, 'x');
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const fs::path target = dir.path() / "out.bin";
    if (c.replaces) dir.write("out.bin", "old");
    int ready[2];
    ASSERT_EQ(0, ::pipe(ready));
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::close(ready[0]);
      SafeOutput output(target, PolicyOf(SafeOutput::Existing::kReplace, SafeOutput::Links::kFollow));
      bool written = false;
      if (c.callersStream) {
        std::FILE* stream = output.OpenPath() ? std::fopen(output.WritePath().c_str(), "wb") : nullptr;
        written = stream != nullptr && std::fwrite(piece.data(), 1, piece.size(), stream) == piece.size() &&
                  std::fflush(stream) == 0;
      } else {
        written = output.Open() && output.Write(piece.data(), piece.size());
      }
      const char said = written ? 'w' : 'f';
      if (::write(ready[1], &said, 1) != 1) ::_exit(2);
      for (;;) ::pause();  // half way, until killed
    }
    ::close(ready[1]);
    char said = 0;
    const bool heard = ::read(ready[0], &said, 1) == 1;
    ::close(ready[0]);
    ::kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(child, ::waitpid(child, &status, 0));
    ASSERT_TRUE(heard);
    EXPECT_EQ('w', said) << "the child could not write";
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    if (c.replaces) {
      EXPECT_EQ(std::vector<std::string>{"out.bin"}, testsupport::EntryNames(dir.path()));
      EXPECT_EQ("old", ReadFile(target.string()));
      fs::remove(target);
    } else {
      EXPECT_EQ(std::vector<std::string>{}, testsupport::EntryNames(dir.path()));
    }
  }
#endif
}

}  // namespace
