#include "Output.h"

#include <cerrno>
#include <fstream>
#include <random>
#include <system_error>

#include "Failure.h"

namespace velmar {

namespace {

// Sixteen hex digits that no other run (nor an earlier call of this one) is
// likely to pick.
std::string RandomPart() {
  static std::mt19937_64 generator{std::random_device{}()};
  static const char kDigits[] = "0123456789abcdef";
  std::uint64_t value = generator();
  std::string text;
  for (int i = 0; i < 16; ++i, value >>= 4) text += kDigits[value & 0xF];
  return text;
}

bool Exists(const fs::path& path) {
  std::error_code error;
  return fs::symlink_status(path, error).type() != fs::file_type::not_found && !error;
}

[[noreturn]] void Fail(const fs::path& path, const std::string& cause) { throw Failure(Quoted(path) + ": " + cause); }

[[noreturn]] void Fail(const fs::path& path, const std::string& what, const std::error_code& error) {
  Fail(path, what + " (" + error.message() + ")");
}

// Renames source onto target. Without replace, a hard link is the one call
// that refuses an existing target at the moment of the move; where the file
// system has no hard links, the check before the rename has to do.
void Place(const fs::path& source, const fs::path& target, bool replace) {
  std::error_code error;
  if (replace) {
    // A link of that name has no bits worth keeping: it is replaced itself.
    std::error_code statusError;
    const fs::file_status old = fs::symlink_status(target, statusError);
    if (!statusError && fs::is_regular_file(old)) fs::permissions(source, old.permissions(), error);
    error.clear();
    fs::rename(source, target, error);
    if (error) Fail(target, "cannot be written", error);
    return;
  }
  fs::create_hard_link(source, target, error);
  if (!error) {
    fs::remove(source, error);  // a name left behind here is only a second name of the file
    return;
  }
  if (error == std::errc::file_exists || Exists(target)) Fail(target, "already exists; give --force to replace it");
  error.clear();
  fs::rename(source, target, error);
  if (error) Fail(target, "cannot be written", error);
}

// A fresh name beside the target, gone when the object ends: renamed away,
// or removed (a failed write, or the second name a hard link left).
class TemporaryFile {
 public:
  explicit TemporaryFile(const fs::path& target)
      : path_(target.parent_path() / PathFromUtf8("." + Utf8FromPath(target.filename()) + "." + RandomPart() +
                                                  ".tmp")) {}
  ~TemporaryFile() {
    std::error_code ignored;
    fs::remove(path_, ignored);
  }
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;

  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

}  // namespace

void RequireFree(const fs::path& target, bool replace) {
  if (!replace && Exists(target)) Fail(target, "already exists; give --force to replace it");
}

void WriteFileAtomically(const fs::path& target, std::string_view bytes, bool replace) {
  RequireFree(target, replace);
  TemporaryFile temporary(target);
  {
    errno = 0;
    std::ofstream out(temporary.path(), std::ios::binary | std::ios::trunc);
    if (!out && errno != 0) Fail(target, "cannot be written", std::error_code(errno, std::generic_category()));
    if (!out) Fail(target, "cannot be written");
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) Fail(target, "cannot be written (the device may be full)");
  }
  Place(temporary.path(), target, replace);
}

void MoveFileInto(const fs::path& source, const fs::path& target, bool replace) {
  RequireFree(target, replace);
  Place(source, target, replace);
}

OutputFolder::OutputFolder(const fs::path& folder, bool force) : folder_(folder), force_(force) {
  std::error_code error;
  if (folder.empty()) throw Failure("the output folder is empty");
  if (fs::is_directory(folder, error)) return;
  if (Exists(folder)) Fail(folder, "is not a folder");
  fs::create_directories(folder, error);
  if (error) Fail(folder, "cannot be made", error);
}

fs::path OutputFolder::Target(const std::string& name) const { return folder_ / PathFromUtf8(name); }

void OutputFolder::RequireFree(const std::string& name) const { velmar::RequireFree(Target(name), force_); }

StagingFolder::StagingFolder(const OutputFolder& output) {
  for (int attempt = 0; attempt < 8; ++attempt) {
    path_ = output.Target(".norva-velmar-" + RandomPart());
    std::error_code error;
    if (fs::create_directory(path_, error)) return;
    path_.clear();
    // Without an error the name was taken by another run: try another one.
    if (error) Fail(output.path(), "cannot be written", error);
  }
  path_.clear();
  Fail(output.path(), "cannot be written (no fresh name for a temporary folder)");
}

StagingFolder::~StagingFolder() {
  std::error_code ignored;
  if (!path_.empty()) fs::remove_all(path_, ignored);
}

}  // namespace velmar
