// What every fuzz target shares: the folders an input may write into, the
// oracles checked after each input, and small conversions.
//
// A target calls Initialize() from LLVMFuzzerInitialize and wraps each input
// in an InputScope:
//
//   extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
//     fuzzsupport::InputScope scope;
//     ... use scope.folder() as the only folder the library may write into ...
//     scope.Finish();
//     return 0;
//   }
//
// A failed oracle prints what failed and aborts, so that libFuzzer (or the
// corpus replay) records the input.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include "norvacore/Strings.h"

namespace fuzzsupport {

namespace fs = std::filesystem;

[[noreturn]] void Fail(const std::string& what);
inline void Require(bool holds, const char* what) {
  if (!holds) Fail(what);
}

// Opens the system library (kept for the whole process, as any user of the
// library would), makes the process's folders below the system's temporary
// folder and makes <root>/tmp the temporary folder of the process, so that
// files the library puts in its private folder are seen. Removed at exit.
void Initialize();

// The scope of one input. Its folders, below the root of the process:
//   tmp/               the temporary folder: must hold no file at the end
//   a/b/c/fresh/       folder(): empty at the start
//   a/b/c/<name>/      workFolder(name): the target's own
// The nesting catches names that climb out of fresh with "..": they land in
// folders that must hold nothing else.
class InputScope {
 public:
  InputScope();
  ~InputScope();
  InputScope(const InputScope&) = delete;
  InputScope& operator=(const InputScope&) = delete;

  const fs::path& folder() const { return fresh_; }
  // A folder of the target's own (a library folder, say), made empty by the
  // first call and kept from one input to the next; the checks leave what
  // the target puts there alone.
  fs::path workFolder(const std::string& name);

  // The oracles: as many live host objects as at the start, every entry of
  // folder() a regular file directly inside it, nothing anywhere else.
  void Finish();

 private:
  long liveObjects_;
  fs::path fresh_;
};

// Writes the bytes as the whole file at path, making its folder; a failure
// fails the input.
void WriteFile(const fs::path& path, const char* bytes, std::size_t size);

// Text forms the exported API takes.
Norva::UTF16String FrameworkPath(const fs::path& path);
std::string ToUtf8(const Norva::UTF16String& text);

}  // namespace fuzzsupport
