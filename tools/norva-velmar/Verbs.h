// The tool's verbs. Each reads its input fully before it writes anything,
// writes every output file atomically and prints one line per file it
// wrote on stdout. Work that fails throws Failure; check answers its exit
// code itself, since errors found in a library are its output.
#pragma once

#include <istream>
#include <ostream>
#include <string>
#include <vector>

#include "Paths.h"

namespace velmar {

enum class Verbosity {
  kQuiet,    // no progress, no notes
  kNormal,
  kVerbose,  // also each file written and each property a document leaves out
};

struct Context {
  std::ostream& out;
  std::ostream& err;
  // Whether err is a terminal, for the progress line of long work.
  bool errIsTerminal;
  // The standard input, for the path "-"; null when there is none.
  std::istream* in = nullptr;
  // Whether out is a terminal: no blob is written there.
  bool outIsTerminal = false;
  Verbosity verbosity = Verbosity::kNormal;
};

// A line on err for people, "norva-velmar: note: ...", unless quiet.
void Note(const Context& context, const std::string& text);
// A line on err only when verbose, "norva-velmar: ...".
void Detail(const Context& context, const std::string& text);

void Inspect(const Context& context, const fs::path& path, bool json);
// allowOutside: file paths of the library may be absolute (a trusted library).
void Pack(const Context& context, const fs::path& library, const std::vector<std::string>& ids, const fs::path& file,
          bool force, bool allowOutside);
void Unpack(const Context& context, const fs::path& file, const fs::path& folder, bool force);
void ExportJson(const Context& context, const fs::path& path, const std::vector<std::string>& ids,
                const fs::path& libraryFolder, const fs::path& folder, bool force);
// Textures left out are notes; properties kept under extras are details.
struct GltfOptions {
  bool binary = false;
  bool embed = false;
  bool force = false;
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
// 0 when the library holds no error (and, with strict, no warning), 1 when
// it printed some; json prints the findings as one JSON array. allowOutside
// as for Pack.
int Check(const Context& context, const fs::path& library, bool json, bool strict, bool allowOutside);

}  // namespace velmar
