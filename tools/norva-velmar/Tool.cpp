#include "Tool.h"

#include <algorithm>
#include <exception>
#include <new>
#include <system_error>

#include <CLI/CLI.hpp>

#include "Failure.h"
#include "Paths.h"
#include "Verbs.h"
#include "norva/Version.h"

namespace velmar {

namespace {

constexpr const char kName[] = "norva-velmar";

struct Options {
  std::string path;
  std::string output;
  std::string library;
  std::vector<std::string> assets;
  bool json = false;
  bool force = false;
  bool binary = false;
  bool embed = false;
  bool verbose = false;
};

void AddForce(CLI::App& verb, Options& options) {
  verb.add_flag("--force", options.force, "Replace files that already exist");
}

void AddAssets(CLI::App& verb, Options& options) {
  verb.add_option("--asset", options.assets, "Only this asset (repeat for more); all by default")
      ->type_name("ID")
      ->allow_extra_args(false);
}

void AddLibrary(CLI::App& verb, Options& options) {
  verb.add_option("--library", options.library,
                  "For a blob: the library folder its assets come from, kept open beside it")
      ->type_name("LIBRARY");
}

}  // namespace

int RunTool(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err, bool errIsTerminal) {
  CLI::App app("Inspects, packs, unpacks, checks and exports asset libraries and blobs.", kName);
  // The version of the library actually loaded, which the tool's own is.
  app.set_version_flag("--version", std::string(kName) + " " + Norva::LibraryVersion::String());
  app.require_subcommand(1);
  // "/textures/oak" is a path wherever the tool runs, never an option. Set
  // before the verbs are added: they take it from here.
  app.allow_windows_style_options(false);
  app.failure_message([](const CLI::App*, const CLI::Error& error) {
    return std::string(kName) + ": " + error.what() + "\nRun '" + kName + " --help' for more information.\n";
  });
  app.footer("Exit codes: 0 success, 1 the work failed, 2 usage error.\nRun '" + std::string(kName) +
             " VERB --help' for the options of a verb.");
  Options options;

  CLI::App* inspect = app.add_subcommand("inspect", "List every asset of a blob or library: id, schema, name, "
                                                    "properties, connections and files");
  inspect->add_option("PATH", options.path, "A blob file or a library folder")->required();
  inspect->add_flag("--json", options.json, "Write a JSON document instead of text");

  CLI::App* pack = app.add_subcommand("pack", "Write assets of a library, and all they connect to, into a blob "
                                              "file with their texture files packed");
  pack->add_option("LIBRARY", options.path, "A library folder")->required();
  pack->add_option("-o,--output", options.output, "The blob file to write")->type_name("FILE")->required();
  AddAssets(*pack, options);
  AddForce(*pack, options);

  CLI::App* unpack = app.add_subcommand("unpack", "Extract every asset of a blob and unpack its texture files "
                                                  "into a folder, one line per file written");
  unpack->add_option("FILE", options.path, "A blob file")->required();
  unpack->add_option("-o,--output", options.output, "The folder to unpack into")->type_name("DIR")->required();
  AddForce(*unpack, options);

  CLI::App* exportJson = app.add_subcommand("export-json", "Write each material of a blob or library as "
                                                           "DIR/<id>.json with its file list DIR/<id>.files.json");
  exportJson->add_option("PATH", options.path, "A blob file or a library folder")->required();
  exportJson->add_option("-o,--output", options.output, "The folder to write into")->type_name("DIR")->required();
  AddAssets(*exportJson, options);
  AddLibrary(*exportJson, options);
  AddForce(*exportJson, options);

  CLI::App* check = app.add_subcommand("check", "Validate a library and print every error found as "
                                                "file:line:column: message");
  check->add_option("LIBRARY", options.path, "A library folder")->required();

  CLI::App* exportGltf = app.add_subcommand("export-gltf", "Write the materials of a blob or library as one glTF "
                                                           "DIR/<name>.gltf (or .glb), each on a sphere, textures beside it");
  exportGltf->add_option("PATH", options.path, "A blob file or a library folder")->required();
  exportGltf->add_option("-o,--output", options.output, "The folder to write into")->type_name("DIR")->required();
  AddAssets(*exportGltf, options);
  AddLibrary(*exportGltf, options);
  exportGltf->add_flag("--binary", options.binary, "Write a .glb holding its images");
  exportGltf->add_flag("--embed", options.embed, "Put the images into the .gltf as data URIs");
  exportGltf->add_flag("--verbose", options.verbose, "List the properties kept under extras, on stderr");
  AddForce(*exportGltf, options);

  CLI::App* importGltf = app.add_subcommand("import-gltf", "Write the materials of a glTF as a library folder "
                                                           "(library.json and its images)");
  importGltf->add_option("FILE", options.path, "A .gltf or .glb file")->required();
  importGltf->add_option("-o,--output", options.output, "The library folder to make")->type_name("LIBDIR")->required();
  AddForce(*importGltf, options);

  CLI::App* preview = app.add_subcommand("preview", "Write a gallery page DIR/index.html that shows each material "
                                                    "of a blob or library on a sphere, with its properties");
  preview->add_option("PATH", options.path, "A blob file or a library folder")->required();
  preview->add_option("-o,--output", options.output, "The folder to write into")->type_name("DIR")->required();
  AddLibrary(*preview, options);
  AddAssets(*preview, options);
  AddForce(*preview, options);

  for (CLI::App* verb : {inspect, pack, unpack, exportJson, check, exportGltf, importGltf, preview}) {
    verb->footer(app.get_footer());
  }

  // Without this, a mistyped verb would only hear that a verb is required.
  if (!arguments.empty() && !arguments.front().empty() && arguments.front().front() != '-') {
    const auto verbs = app.get_subcommands([](const CLI::App*) { return true; });
    const bool known = std::any_of(verbs.begin(), verbs.end(),
                                   [&](const CLI::App* verb) { return verb->check_name(arguments.front()); });
    if (!known) {
      err << kName << ": \"" << arguments.front()
          << "\" is not a verb; the verbs are inspect, pack, unpack, export-json, check, export-gltf, import-gltf and preview\n"
          << "Run '" << kName << " --help' for more information.\n";
      return kExitUsage;
    }
  }

  try {
    std::vector<std::string> reversed(arguments.rbegin(), arguments.rend());
    app.parse(reversed);
  } catch (const CLI::ParseError& error) {
    const int code = app.exit(error, out, err);
    return code == static_cast<int>(CLI::ExitCodes::Success) ? kExitSuccess : kExitUsage;
  }

  const Context context{out, err, errIsTerminal};
  try {
    const fs::path path = PathFromUtf8(options.path);
    const fs::path output = PathFromUtf8(options.output);
    const fs::path library = PathFromUtf8(options.library);
    int code = kExitSuccess;
    if (inspect->parsed()) {
      Inspect(context, path, options.json);
    } else if (pack->parsed()) {
      Pack(context, path, options.assets, output, options.force);
    } else if (unpack->parsed()) {
      Unpack(context, path, output, options.force);
    } else if (exportJson->parsed()) {
      ExportJson(context, path, options.assets, library, output, options.force);
    } else if (exportGltf->parsed()) {
      ExportGltf(context, path, options.assets, library, output,
                 GltfOptions{options.binary, options.embed, options.force, options.verbose});
    } else if (importGltf->parsed()) {
      ImportGltf(context, path, output, options.force);
    } else if (preview->parsed()) {
      Preview(context, path, options.assets, library, output, options.force, PreviewPageBesideTool());
    } else if (check->parsed()) {
      code = Check(context, path);
    }
    out.flush();
    if (!out) {
      err << kName << ": the output cannot be written\n";
      return kExitFailure;
    }
    return code;
  } catch (const Failure& failure) {
    err << kName << ": " << failure.what() << "\n";
  } catch (const std::bad_alloc&) {
    err << kName << ": out of memory\n";
  } catch (const std::exception& error) {
    err << kName << ": " << error.what() << "\n";
  }
  return kExitFailure;
}

}  // namespace velmar
