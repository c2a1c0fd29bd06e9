/*
 * Gives each fuzz input a private folder tree and, after the input, checks that nothing was left
 * outside the places meant for it. Initialize builds the tree once per process and records it in
 * one static Folders object, which the other functions read. An InputScope notes the live object
 * count when built; Finish compares it, walks the tree from the root down, then empties the
 * extraction folder for the next input. A failed check ends in Fail, which aborts, so later steps
 * can rely on earlier ones having held.
 */
#include "support/FuzzSupport.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <set>
#include <system_error>
#include <vector>

#include "corvane/platform/assets/Testing.h"
#include "norva/VelmarUtil.h"

namespace fuzzsupport {

namespace {

struct Folders {
  fs::path root;
  fs::path temp;   // root/tmp
  fs::path inner;  // root/a/b/c
  // Tells workFolder which folders were already made, and Finish which names may stand beside
  // "fresh".
  std::set<std::string> workNames;
};

Folders& TheFolders() {
  static Folders folders;
  return folders;
}

void SetTemporaryFolder(const fs::path& folder) {
#if defined(_WIN32)
  // Wide, so that no code page stands between the path and the variable.
  const std::wstring text = folder.wstring();
  _wputenv_s(L"TMP", text.c_str());
  _wputenv_s(L"TEMP", text.c_str());
#else
  setenv("TMPDIR", folder.c_str(), 1);
#endif
}

void RemoveRoot() {
  std::error_code ignored;
  if (!TheFolders().root.empty()) fs::remove_all(TheFolders().root, ignored);
}

std::string Names(const fs::path& folder) {
  std::string names;
  std::error_code error;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder, error)) {
    names += ' ';
    names += entry.path().filename().u8string();
  }
  return names;
}

// `folder` holds exactly the names given: whatever else is there was written
// out of the folder meant for it.
void RequireOnly(const fs::path& folder, const std::set<std::string>& names) {
  std::error_code error;
  std::size_t found = 0;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder, error)) {
    if (names.count(entry.path().filename().u8string()) == 0) {
      Fail("written outside the extraction folder: " + entry.path().u8string());
    }
    ++found;
  }
  // Names in a folder are unique and each one found was expected, so equal counts mean equal sets.
  // With {"a", "tmp"} expected and just "tmp" present, 1 != 2 fails.
  if (error || found != names.size()) Fail("a folder of the sandbox went missing: " + folder.u8string() + Names(folder));
}

// The temporary folder may hold the library's private folders, but no file.
void RequireNoFileBelow(const fs::path& folder) {
  std::error_code error;
  for (auto entry = fs::recursive_directory_iterator(folder, error); !error && entry != fs::end(entry);
       entry.increment(error)) {
    // is_directory follows links, so a link to a folder needs the second test to be caught.
    if (!entry->is_directory(error) || entry->is_symlink(error)) {
      Fail("written into the temporary folder: " + entry->path().u8string());
    }
  }
}

void MakeEmptyFolder(const fs::path& folder) {
  std::error_code error;
  fs::remove_all(folder, error);
  // create_directories returns false when the folder already exists, so leftovers that remove_all
  // could not delete fail here too.
  if (!fs::create_directories(folder, error) || error) Fail("cannot make " + folder.u8string());
}

}  // namespace

void Fail(const std::string& what) {
  std::fprintf(stderr, "\n*** fuzz oracle failed: %s\n", what.c_str());
  std::fflush(stderr);
  std::abort();
}

void Initialize() {
  Folders& folders = TheFolders();
  if (!folders.root.empty()) return;
  std::error_code error;
  const fs::path system = fs::temp_directory_path(error);
  if (error) Fail("no temporary folder");
  std::random_device seed;
  std::mt19937_64 random(seed());
  for (int attempt = 0; attempt < 100 && folders.root.empty(); ++attempt) {
    const fs::path candidate = system / ("norva-fuzz-" + std::to_string(random() % 1000000007u));
    // An existing folder makes create_directory return false, so a name already taken leads to
    // another attempt.
    if (fs::create_directory(candidate, error) && !error) folders.root = candidate;
  }
  if (folders.root.empty()) Fail("cannot make the sandbox folder");
  // Registered after TheFolders() built its static, so the handler runs before that object is
  // destroyed. Fail's abort skips it, and the tree then stays on disk.
  std::atexit(RemoveRoot);
  folders.temp = folders.root / "tmp";
  folders.inner = folders.root / "a" / "b" / "c";
  MakeEmptyFolder(folders.temp);
  MakeEmptyFolder(folders.inner / "fresh");
  SetTemporaryFolder(folders.temp);
  Norva::VelmarUtil::LoadSystemAssetLibrary();
}

InputScope::InputScope()
    : liveObjects_(corvane::platform::assets::testing::LiveObjectCount()), fresh_(TheFolders().inner / "fresh") {
  if (TheFolders().root.empty()) Fail("Initialize() was not called");
}

InputScope::~InputScope() = default;

fs::path InputScope::workFolder(const std::string& name) {
  const fs::path folder = TheFolders().inner / name;
  // The insertion succeeds just once per name in a process, so later inputs keep the contents. The
  // name must be a single path component, because Finish compares it with the entries directly
  // inside a/b/c.
  if (TheFolders().workNames.insert(name).second) MakeEmptyFolder(folder);
  return folder;
}

void InputScope::Finish() {
  // Host objects the input created must be released before this point.
  const long live = corvane::platform::assets::testing::LiveObjectCount();
  if (live != liveObjects_) {
    Fail("live host objects: " + std::to_string(liveObjects_) + " before the input, " + std::to_string(live) +
         " after it");
  }

  const Folders& folders = TheFolders();
  std::error_code error;
  for (const fs::directory_entry& entry : fs::directory_iterator(fresh_, error)) {
    // symlink_status does not follow links, so even a link to a regular file is refused.
    if (!fs::is_regular_file(entry.symlink_status(error))) {
      Fail("not a plain file directly inside the extraction folder: " + entry.path().u8string());
    }
  }
  if (error) Fail("cannot list the extraction folder");
  // From fresh, "../x.png" lands in a/b/c and "../../../../x.png" in the root; each level is
  // checked.
  RequireOnly(folders.root, {"a", "tmp"});
  RequireOnly(folders.root / "a", {"b"});
  RequireOnly(folders.root / "a" / "b", {"c"});
  std::set<std::string> inner = folders.workNames;
  inner.insert("fresh");
  RequireOnly(folders.inner, inner);
  RequireNoFileBelow(folders.temp);
  MakeEmptyFolder(fresh_);
}

void WriteFile(const fs::path& path, const char* bytes, std::size_t size) {
  std::error_code ignored;
  fs::create_directories(path.parent_path(), ignored);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes, static_cast<std::streamsize>(size));
  // A failed open also ends here, which is why the folder error above can be ignored.
  if (!out) Fail("cannot write " + path.u8string());
}

Norva::UTF16String FrameworkPath(const fs::path& path) {
  const std::string text = path.u8string();
  return Norva::UTF16String(Norva::UTF8String(text.c_str(), text.size()));
}

std::string ToUtf8(const Norva::UTF16String& text) {
  const Norva::UTF8String utf8(text);
  return std::string(utf8.Value(), utf8.Length());
}

}  // namespace fuzzsupport
