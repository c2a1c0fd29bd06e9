// The command line of norva-velmar: parses the arguments with CLI11, runs
// the verb they name and turns what happened into the exit code: 0 for
// success (help and version included), 1 when the work failed (the message
// on err names the file and the cause), 2 for a usage error.
#pragma once

#include <istream>
#include <ostream>
#include <string>
#include <vector>

namespace velmar {

constexpr int kExitSuccess = 0;
constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

// arguments: the words after the program name, UTF-8. errIsTerminal:
// whether err is a terminal (for the progress line of long work). in: the
// standard input, read for the path "-" (null: an empty one). outIsTerminal:
// whether out is a terminal, which takes no blob.
int RunTool(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err, bool errIsTerminal,
            std::istream* in = nullptr, bool outIsTerminal = false);

}  // namespace velmar
