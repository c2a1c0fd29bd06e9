#include "ToolProcess.h"

#include <algorithm>

#include <boost/process.hpp>

#include "support/TempDir.h"

namespace tooltest {

namespace bp = boost::process;
namespace fs = boost::filesystem;

Outcome RunTool(const std::vector<std::string>& arguments, const std::string& stdoutPath) {
  testsupport::TempDir streams;
  const fs::path out = stdoutPath.empty() ? streams.path() / "stdout" : fs::path(stdoutPath);
  const fs::path err = streams.path() / "stderr";
  Outcome run;
  run.code = bp::system(fs::path(NORVA_VELMAR_TOOL), bp::args(arguments), bp::std_in < bp::null, bp::std_out > out,
                        bp::std_err > err);
  if (stdoutPath.empty()) run.out = testsupport::ReadFile(out.string());
  run.err = testsupport::ReadFile(err.string());
  return run;
}

std::vector<std::string> Listing(const fs::path& folder) {
  std::vector<std::string> names;
  boost::system::error_code error;
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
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
    for (std::size_t at = text.find(key); at != std::string::npos; at = text.find(key, at + value.second.size())) {
      text.replace(at, key.size(), value.second);
    }
  }
  return text;
}

}  // namespace tooltest
