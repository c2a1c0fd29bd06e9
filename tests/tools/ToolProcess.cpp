/*
 * Turns an argument list into a child process and gathers its exit code and streams into an
 * Outcome. RunTool picks the stream files, hands them to the platform's Spawn, which blocks until
 * the child ends, and only then reads the captured text back. The remaining helpers build expected
 * values for tests: paths to fixtures, folder listings and filled-in templates. Nothing is shared
 * between calls except the environment the child inherits.
 */
#include "ToolProcess.h"

#include <algorithm>

#include "support/TempDir.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
extern char** environ;
#endif

namespace tooltest {

namespace fs = boost::filesystem;

namespace {

#if defined(_WIN32)
// One argument as the C runtime of the child splits the command line again:
// quotes around it, a quote escaped, and the backslashes before a quote (or
// the closing one) doubled.
std::wstring Quoted(const std::wstring& argument) {
  // Quoting even plain words keeps an empty argument alive as "" and spaces inside one argument.
  std::wstring out = L"\"";
  std::size_t backslashes = 0;
  for (wchar_t c : argument) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    // A run of backslashes counts only before a quote: one backslash and a quote become 1 * 2 + 1
    // = 3 backslashes and the quote, while C:\dir keeps its single one.
    out.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
    backslashes = 0;
    out += c;
  }
  out.append(backslashes * 2, L'\\');
  return out + L"\"";
}

// The TRUE in the attributes makes the handle inheritable; without it the child could not use it
// as a standard stream. Gives INVALID_HANDLE_VALUE on failure, and the caller closes the handle.
HANDLE Inheritable(const fs::path& path, DWORD access, DWORD disposition) {
  SECURITY_ATTRIBUTES attributes{sizeof attributes, nullptr, TRUE};
  return CreateFileW(path.wstring().c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, &attributes, disposition,
                     FILE_ATTRIBUTE_NORMAL, nullptr);
}

int Spawn(const std::vector<std::string>& arguments, const fs::path& input, const fs::path& out, const fs::path& err) {
  std::wstring command = Quoted(fs::path(NORVA_VELMAR_TOOL).wstring());
  for (const std::string& argument : arguments) command += L" " + Quoted(fs::path(argument).wstring());
  HANDLE in = Inheritable(input.empty() ? fs::path(L"NUL") : input, GENERIC_READ, OPEN_EXISTING);
  HANDLE output = Inheritable(out, GENERIC_WRITE, CREATE_ALWAYS);
  HANDLE error = Inheritable(err, GENERIC_WRITE, CREATE_ALWAYS);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = in;
  startup.hStdOutput = output;
  startup.hStdError = error;
  PROCESS_INFORMATION process{};
  int code = -1;
  // With no application name given, the program is taken from the first quoted word.
  // CreateProcessW may write into the command line, hence the mutable buffer.
  if (CreateProcessW(nullptr, &command[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process)) {
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD exitCode = 0;
    if (GetExitCodeProcess(process.hProcess, &exitCode)) code = static_cast<int>(exitCode);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
  }
  for (HANDLE handle : {in, output, error}) {
    if (handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
  }
  return code;
}
#else
// The exit code, or -1 when the tool did not exit by itself (a crash).
int Spawn(const std::vector<std::string>& arguments, const fs::path& input, const fs::path& out, const fs::path& err) {
  std::vector<std::string> words{NORVA_VELMAR_TOOL};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  // argv points into the strings of words, so words must not change from here until the spawn.
  for (std::string& word : words) argv.push_back(&word[0]);
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, input.empty() ? "/dev/null" : input.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t child = 0;
  const int spawned = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // posix_spawn returns its error number directly; there is no child to wait for then.
  if (spawned != 0) return -1;
  int status = 0;
  // A signal may interrupt the wait before the child has ended, so it is repeated.
  while (waitpid(child, &status, 0) < 0) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
#endif

}  // namespace

Outcome RunTool(const std::vector<std::string>& arguments, const std::string& stdoutPath, const std::string& stdinPath) {
  testsupport::TempDir streams;
  const fs::path out = stdoutPath.empty() ? streams.path() / "stdout" : fs::path(stdoutPath);
  const fs::path err = streams.path() / "stderr";
  Outcome run;
  run.code = Spawn(arguments, fs::path(stdinPath), out, err);
  // With a caller's stdoutPath, run.out stays empty; that path may be a device that cannot be read
  // back.
  if (stdoutPath.empty()) run.out = testsupport::ReadFile(out.string());
  run.err = testsupport::ReadFile(err.string());
  return run;
}

std::vector<std::string> Listing(const fs::path& folder) {
  std::vector<std::string> names;
  boost::system::error_code error;
  // A folder that cannot be opened gives an empty list, just like an empty one.
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    // symlink_status does not follow links, so a link to a folder gets no slash.
    names.push_back(it->path().filename().string() + (fs::is_directory(it->symlink_status()) ? "/" : ""));
  }
  std::sort(names.begin(), names.end());
  return names;
}

fs::path SampleLibrary() { return fs::path(NORVA_SOURCE_DIR) / "samples" / "library"; }

fs::path ToolData(const std::string& name) { return fs::path(NORVA_TEST_DATA_DIR) / "tools" / name; }

std::string Filled(std::string text, const std::vector<std::pair<std::string, std::string>>& values) {
  for (const auto& value : values) {
    const std::string key = "@" + value.first + "@";
    // The search resumes behind the inserted value, so a value containing its own key cannot loop
    // forever. Later pairs do still replace their keys inside values inserted earlier.
    for (std::size_t at = text.find(key); at != std::string::npos; at = text.find(key, at + value.second.size())) {
      text.replace(at, key.size(), value.second);
    }
  }
  return text;
}

}  // namespace tooltest
