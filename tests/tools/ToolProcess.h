// Runs the built norva-velmar as a process, with stdin empty (or a file) and stdout and
// stderr caught in files, and answers what it left behind. The process is
// started through the system's own call (posix_spawn, CreateProcessW), the
// one place here that differs between systems.
#pragma once

#include <string>
#include <vector>

#include <boost/filesystem.hpp>

namespace tooltest {

struct Outcome {
  int code = -1;  // -1 when the tool did not exit by itself
  std::string out;
  std::string err;
};

// stdoutPath: where stdout goes (empty: a file of the run's own that is
// read back into Outcome::out). stdinPath: what stdin reads (empty: nothing).
Outcome RunTool(const std::vector<std::string>& arguments, const std::string& stdoutPath = std::string(),
                const std::string& stdinPath = std::string());

// The file names directly in folder, sorted; "name/" for a folder.
std::vector<std::string> Listing(const boost::filesystem::path& folder);

// The sample library of the repository, and the test data of this suite.
boost::filesystem::path SampleLibrary();
boost::filesystem::path ToolData(const std::string& name);

// text with every "@NAME@" of the table replaced.
std::string Filled(std::string text, const std::vector<std::pair<std::string, std::string>>& values);

}  // namespace tooltest
