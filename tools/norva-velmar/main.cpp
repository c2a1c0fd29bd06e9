// norva-velmar: the command-line tool over the plug-in library. See
// docs/guide.md, or run it with --help.

#include <iostream>
#include <string>
#include <vector>

#include "Interrupt.h"
#include "Progress.h"
#include "Tool.h"

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>

#include <cstdio>

#include "norvacore/Strings.h"

// The wide command line carries every character; the tool works in UTF-8.
// Its output is the same bytes as elsewhere ("\n" ends a line), so that a
// script compares or parses it alike on every system; a blob on stdin or
// stdout passes unchanged.
int wmain(int argc, wchar_t** argv) {
  _setmode(_fileno(stdin), _O_BINARY);
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
  std::vector<std::string> arguments;
  for (int i = 1; i < argc; ++i) arguments.push_back(Norva::UTF8String(Norva::UTF16String(argv[i])).Value());
  return velmar::RunTool(arguments, std::cout, std::cerr, velmar::StderrIsTerminal(), &std::cin,
                         velmar::StdoutIsTerminal());
}
#else
#include <csignal>

int main(int argc, char** argv) {
  // Past a file-size limit (ulimit -f) a write then fails with EFBIG, which
  // the run reports and cleans up after, instead of the process dying.
  std::signal(SIGXFSZ, SIG_IGN);
  velmar::RemoveOnInterrupt();
  std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
  return velmar::RunTool(arguments, std::cout, std::cerr, velmar::StderrIsTerminal(), &std::cin,
                         velmar::StdoutIsTerminal());
}
#endif
