// Fuzz target: the norva-velmar command line, run in process on a blob or a
// library file made of the input.
//
// The first byte picks what runs; the second carries switches; the rest is
// the file the verb reads (a blob, or the library.json of a library folder).
// One form takes the words themselves from the input, to reach the
// argument parsing: words up to a NUL byte, one per line, "@IN@", "@LIB@"
// and "@OUT@" standing for the input blob, the library folder and the
// output folder; the rest is the file.
//
// Besides the sanitizers and the checks of InputScope (live objects, output
// folder holding only plain files directly inside it, nothing elsewhere):
// the exit code is 0, 1 or 2; a failure says so in one line on stderr that
// starts with the tool's name (check's findings go to stdout instead); a
// usage error points to --help.
#include <cstddef>
#include <cstdint>
#include <system_error>
#include <sstream>
#include <string>
#include <vector>

#include "Tool.h"
#include "support/FuzzSupport.h"

namespace {

namespace fs = std::filesystem;
using fuzzsupport::Require;

std::string Substituted(const std::string& word, const fs::path& blob, const fs::path& library, const fs::path& out) {
  if (word == "@IN@") return blob.u8string();
  if (word == "@LIB@") return library.u8string();
  if (word == "@OUT@") return out.u8string();
  return word;
}

// The arguments of one input, and the file the verb reads.
struct Call {
  std::vector<std::string> arguments;
  std::string file;
};

Call Decode(const std::uint8_t* data, std::size_t size, const fs::path& blob, const fs::path& library,
            const fs::path& out) {
  Call call;
  if (size < 2) return call;
  const unsigned mode = data[0] % 7;
  const unsigned switches = data[1];
  std::string rest(reinterpret_cast<const char*>(data + 2), size - 2);
  if (mode == 6) {
    const std::size_t end = rest.find('\0');
    std::istringstream words(rest.substr(0, end));
    for (std::string word; std::getline(words, word);) {
      call.arguments.push_back(Substituted(word, blob, library, out));
    }
    call.file = end == std::string::npos ? std::string() : rest.substr(end + 1);
    return call;
  }
  std::string asset;
  if ((switches & 0x2) != 0) {
    const std::size_t end = rest.find('\n');
    asset = rest.substr(0, end);
    rest = end == std::string::npos ? std::string() : rest.substr(end + 1);
  }
  const bool fromLibrary = (switches & 0x8) != 0;
  const std::string input = fromLibrary ? library.u8string() : blob.u8string();
  static const char* const kVerbs[] = {"inspect", "inspect", "pack", "unpack", "export-json", "check"};
  call.arguments.push_back(kVerbs[mode]);
  switch (mode) {
    case 0:
    case 1:
      call.arguments.push_back(input);
      if (mode == 1) call.arguments.push_back("--json");
      break;
    case 2:
      call.arguments.insert(call.arguments.end(), {library.u8string(), "-o", (out / "out.blob").u8string()});
      break;
    case 3:
      call.arguments.insert(call.arguments.end(), {blob.u8string(), "-o", out.u8string()});
      break;
    case 4:
      call.arguments.insert(call.arguments.end(), {input, "-o", out.u8string()});
      break;
    default:
      call.arguments.push_back(library.u8string());
  }
  if (!asset.empty() && (mode == 2 || mode == 4)) call.arguments.insert(call.arguments.end(), {"--asset", asset});
  if ((switches & 0x1) != 0 && mode >= 2 && mode <= 4) call.arguments.push_back("--force");
  if ((switches & 0x4) != 0 && (mode <= 1 || mode == 4) && !fromLibrary) {
    call.arguments.insert(call.arguments.end(), {"--library", library.u8string()});
  }
  call.file = rest;
  return call;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzsupport::Initialize();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzzsupport::InputScope scope;
  const fs::path inputs = scope.workFolder("inputs");
  const fs::path blob = inputs / "input.blob";
  const fs::path library = inputs / "library";
  const Call call = Decode(data, size, blob, library, scope.folder());
  if (call.arguments.empty()) {
    scope.Finish();
    return 0;
  }
  fuzzsupport::WriteFile(blob, call.file.data(), call.file.size());
  fuzzsupport::WriteFile(library / "library.json", call.file.data(), call.file.size());

  // Words the input gives may name paths of their own: they are taken from
  // a working folder of the target's, emptied for each input, so that they
  // stay in the sandbox.
  const fs::path working = scope.workFolder("cwd");
  std::error_code ignored;
  for (const fs::directory_entry& entry : fs::directory_iterator(working, ignored)) fs::remove_all(entry.path(), ignored);
  const fs::path before = fs::current_path();
  fs::current_path(working);
  std::ostringstream out;
  std::ostringstream err;
  const int code = velmar::RunTool(call.arguments, out, err, false);
  fs::current_path(before);

  Require(code == velmar::kExitSuccess || code == velmar::kExitFailure || code == velmar::kExitUsage,
          "the exit code is none of 0, 1, 2");
  const std::string message = err.str();
  const std::string printed = out.str();
  // check answers 1 for the errors it found and printed; any other failure
  // says why on stderr.
  const bool foundErrors = message.empty() && !printed.empty() && call.arguments.front() == "check";
  if (code == velmar::kExitFailure && !foundErrors) {
    Require(message.rfind("norva-velmar: ", 0) == 0 && message.back() == '\n', "a failure without its one-line message");
  }
  if (code == velmar::kExitUsage) {
    Require(message.find(" --help' for more information.") != std::string::npos,
            "a usage error without its pointer to --help");
  }
  scope.Finish();
  return 0;
}
