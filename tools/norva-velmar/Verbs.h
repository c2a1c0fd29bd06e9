// The tool's verbs. Each reads its input fully before it writes anything,
// writes every output file atomically and prints one line per file it
// wrote on stdout. Work that fails throws Failure; check answers its exit
// code itself, since errors found in a library are its output.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "Paths.h"

namespace velmar {

struct Context {
  std::ostream& out;
  std::ostream& err;
  // Whether err is a terminal, for the progress line of long work.
  bool errIsTerminal;
};

void Inspect(const Context& context, const fs::path& path, bool json);
void Pack(const Context& context, const fs::path& library, const std::vector<std::string>& ids, const fs::path& file,
          bool force);
void Unpack(const Context& context, const fs::path& file, const fs::path& folder, bool force);
void ExportJson(const Context& context, const fs::path& path, const std::vector<std::string>& ids,
                const fs::path& libraryFolder, const fs::path& folder, bool force);
struct GltfOptions {
  bool binary = false;
  bool embed = false;
  bool force = false;
  bool verbose = false;
};
void ExportGltf(const Context& context, const fs::path& path, const std::vector<std::string>& ids,
                const fs::path& libraryFolder, const fs::path& folder, const GltfOptions& options);
void ImportGltf(const Context& context, const fs::path& file, const fs::path& libraryFolder, bool force);
// The gallery page DIR/index.html of the materials, made from the page
// template page (see PreviewPageBesideTool).
void Preview(const Context& context, const fs::path& path, const std::vector<std::string>& ids,
             const fs::path& libraryFolder, const fs::path& folder, bool force, const fs::path& page);
// Where the preview page template lies: below the tool's own folder, in the
// build tree as in an installed tree. Empty when the tool cannot tell where
// it is itself.
fs::path PreviewPageBesideTool();
// 0 when the library holds no error, 1 when it printed some.
int Check(const Context& context, const fs::path& library);

}  // namespace velmar
