/*
 * Builds a CLI11 parser with one subcommand per verb, all of them storing their values in a single
 * Options object, and then handles a call in stages. RunTool first answers an empty command line,
 * the help verb and unknown verbs by hand, because the parser's own replies would not fit; the
 * rest goes through the parser. The verb that was parsed then runs with a Context holding the
 * streams and the verbosity. Verbs report trouble by throwing, and the handlers at the end turn
 * each exception into a message on err and an exit code. Note and Detail print optional messages
 * through the same Context.
 */
#include "Tool.h"

#include <algorithm>
#include <exception>
#include <new>
#include <system_error>

#include <CLI/CLI.hpp>

#include "Failure.h"
#include "Paths.h"
#include "TerminalText.h"
#include "Verbs.h"
#include "norva/Version.h"

namespace velmar {

namespace {

constexpr const char kName[] = "norva-velmar";
// Written out by hand for the messages about unknown verbs. A new verb has to be added here, to
// the verbs vector in RunTool and to kExamples as well as to the parser.
constexpr const char kVerbList[] =
    "inspect, pack, unpack, export-json, check, export-gltf, import-gltf, preview and help";

// The parser keeps references to these members, so the object must stay in place until parsing is
// over. Several verbs bind the same member, which works because at most one verb is accepted per
// run. What a verb does not offer keeps its default: an empty string or list, or false.
struct Options {
  std::string path;
  std::string output;
  std::string library;
  std::string verb;  // of help
  std::vector<std::string> assets;
  bool json = false;
  bool force = false;
  bool binary = false;
  bool embed = false;
  bool quiet = false;
  bool verbose = false;
  bool strict = false;
  bool allowOutside = false;
};

void AddForce(CLI::App& verb, Options& options) {
  verb.add_flag("--force", options.force, "Replace files that already exist");
}

// Offered by pack and check alone, the two verbs whose calls below receive the flag.
void AddAllowOutside(CLI::App& verb, Options& options) {
  verb.add_flag("--allow-outside-files", options.allowOutside,
                "Take absolute file paths of the library as they stand (only for a library you trust)");
}

void AddAssets(CLI::App& verb, Options& options) {
  // Each --asset takes exactly one value. Without allow_extra_args(false) a list option would go
  // on collecting words, and in "pack --asset brick samples/library" the library path would be
  // taken for a second id.
  verb.add_option("--asset", options.assets, "Only this asset (repeat for more); all by default")
      ->type_name("ID")
      ->allow_extra_args(false);
}

void AddLibrary(CLI::App& verb, Options& options) {
  verb.add_option("--library", options.library,
                  "For a blob: the library folder its assets come from, kept open beside it")
      ->type_name("LIBRARY");
}

// Both flags can be parsed together; RunTool refuses that combination afterwards, as a usage
// error.
void AddVerbosity(CLI::App& verb, Options& options) {
  verb.add_flag("-q,--quiet", options.quiet, "Show no progress and no notes");
  verb.add_flag("-v,--verbose", options.verbose, "Also name each file written and each property left out");
}

// The text after the first ": " of a parser message, or all of it.
std::string AfterColon(const std::string& text) {
  const std::size_t colon = text.find(": ");
  return colon == std::string::npos ? text : text.substr(colon + 2);
}

std::string FirstLowered(std::string text) {
  // Plain ASCII arithmetic, so the result does not depend on the locale and the bytes of UTF-8
  // characters are left alone.
  if (!text.empty() && text.front() >= 'A' && text.front() <= 'Z') text.front() = static_cast<char>(text.front() - 'A' + 'a');
  return text;
}

// The argument parser's messages in the tool's own words.
std::string UsageMessage(const CLI::Error& error) {
  // The kind of error is found by its type, its details by taking the parser's English text apart.
  // A text that does not have the expected shape falls through to the last line and is shown
  // nearly as it came, so a change of wording in CLI11 costs clarity but no message.
  const std::string text = error.what();
  if (dynamic_cast<const CLI::ExtrasError*>(&error) != nullptr) {
    std::string words = AfterColon(text);
    std::string message;
    // Each word left over gets its own phrase: "--foo bar" becomes: unknown option "--foo";
    // unexpected argument "bar". A lone "-" counts as an argument, since it stands for a standard
    // stream.
    for (std::size_t start = 0; start < words.size();) {
      std::size_t end = words.find(' ', start);
      if (end == std::string::npos) end = words.size();
      const std::string word = words.substr(start, end - start);
      if (!message.empty()) message += "; ";
      message += (word.size() > 1 && word.front() == '-' ? "unknown option \"" : "unexpected argument \"") + word + "\"";
      start = end + 1;
    }
    return message;
  }
  if (dynamic_cast<const CLI::RequiredError*>(&error) != nullptr) {
    const std::size_t is = text.rfind(" is required");
    // The phrase has 12 characters and must end the text. In "--output is required" it starts at
    // 8, and 8 + 12 is the full length of 20, so the name is "--output". Other texts of this error
    // type are left to the fallback.
    if (is != std::string::npos && is + 12 == text.size()) {
      const std::string name = text.substr(0, is);
      return (name.front() == '-' ? "the option " : "the argument ") + name + " is missing";
    }
  }
  if (dynamic_cast<const CLI::ArgumentMismatch*>(&error) != nullptr) {
    // "--output: 1 required DIR missing"
    const std::size_t colon = text.find(": ");
    // In the example above the colon is at 8, " required " at 11 and " missing" at 24. The value
    // name starts after the 10 characters of " required ", at 21, and is 24 - 11 - 10 = 3
    // characters long: "DIR".
    const std::size_t required = text.find(" required ");
    const std::size_t missing = text.rfind(" missing");
    if (colon != std::string::npos && required != std::string::npos && missing != std::string::npos &&
        required < missing) {
      return "the option " + text.substr(0, colon) + " needs a value (" +
             text.substr(required + 10, missing - required - 10) + ")";
    }
  }
  return FirstLowered(text);
}

// With an empty verb this points to the general help, "norva-velmar --help"; with "pack" to
// "norva-velmar pack --help".
std::string HelpPointer(const std::string& verb) {
  return std::string("Run '") + kName + (verb.empty() ? "" : " " + verb) + " --help' for more information.\n";
}

// Printed at the end of each verb's help.
struct VerbText {
  // Must equal the name given to add_subcommand, as RunTool matches the two by text; the order of
  // the table does not matter.
  const char* name;
  // Ends with a newline, which RunTool cuts off when it builds the footer.
  const char* examples;
};

constexpr VerbText kExamples[] = {
    {"inspect", "  norva-velmar inspect samples/library\n"
                "  norva-velmar inspect sample.blob --json > sample.json\n"},
    {"pack", "  norva-velmar pack samples/library -o sample.blob\n"
             "  norva-velmar pack samples/library --asset brick -o - | gzip > brick.blob.gz\n"},
    {"unpack", "  norva-velmar unpack sample.blob -o images\n"
               "  gunzip -c brick.blob.gz | norva-velmar unpack - -o images\n"},
    {"export-json", "  norva-velmar export-json samples/library -o json\n"
                    "  norva-velmar export-json sample.blob --library samples/library --asset brick -o -\n"},
    {"check", "  norva-velmar check samples/library\n"
              "  norva-velmar check my-library/library.json\n"},
    {"export-gltf", "  norva-velmar export-gltf samples/library -o gltf\n"
                    "  norva-velmar export-gltf sample.blob --library samples/library --binary -o gltf\n"},
    {"import-gltf", "  norva-velmar import-gltf gltf/library.glb -o my-library\n"},
    {"preview", "  norva-velmar preview samples/library -o gallery\n"
                "  norva-velmar preview sample.blob --library samples/library -o gallery\n"},
    {"help", "  norva-velmar help pack\n"},
};

}  // namespace

int RunTool(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err, bool errIsTerminal,
            std::istream* in, bool outIsTerminal) {
  CLI::App app("Inspects, packs, unpacks, checks and exports asset libraries and blobs.", kName);
  // The version of the library actually loaded, which the tool's own is.
  app.set_version_flag("-V,--version", std::string(kName) + " " + Norva::LibraryVersion::String());
  // No verb is accepted too, so that options of the tool itself, such as --version, can stand
  // alone. More than one is refused, which the shared Options object relies on.
  app.require_subcommand(0, 1);
  // "/textures/oak" is a path wherever the tool runs, never an option. Set
  // before the verbs are added: they take it from here.
  app.allow_windows_style_options(false);
  app.get_formatter()->label("SUBCOMMAND", "VERB");
  // Declared before the callback that captures it by reference. It is filled in further down, once
  // the first argument is known to be a verb, so an error found while parsing points to that
  // verb's help; until then it is empty and the pointer is the general one.
  std::string failedVerb;
  app.failure_message([&failedVerb](const CLI::App*, const CLI::Error& error) {
    // The message can repeat words from the command line, so it is made printable before it
    // reaches the terminal.
    return std::string(kName) + ": " + Printable(UsageMessage(error)) + "\n" + HelpPointer(failedVerb);
  });
  const std::string exitCodes = "Exit codes: 0 success, 1 the work failed, 2 usage error.";
  app.footer(exitCodes + "\nRun '" + std::string(kName) + " help VERB' (or '" + kName +
             " VERB --help') for the options of a verb.");
  Options options;

  CLI::App* inspect = app.add_subcommand("inspect", "List every asset of a blob or library: id, schema, name, "
                                                    "properties, connections and files");
  inspect->add_option("PATH", options.path, "A blob file (- for the standard input) or a library folder")->required();
  inspect->add_flag("--json", options.json, "Write a JSON document instead of text");

  CLI::App* pack = app.add_subcommand("pack", "Write assets of a library, and all they connect to, into a blob "
                                              "file with their texture files packed");
  pack->add_option("LIBRARY", options.path, "A library folder")->required();
  pack->add_option("-o,--output", options.output, "The blob file to write (- for the standard output)")
      ->type_name("FILE")
      ->required();
  AddAssets(*pack, options);
  AddForce(*pack, options);
  AddAllowOutside(*pack, options);

  CLI::App* unpack = app.add_subcommand("unpack", "Extract every asset of a blob and unpack its texture files "
                                                  "into a folder, one line per file written");
  unpack->add_option("FILE", options.path, "A blob file (- for the standard input)")->required();
  unpack->add_option("-o,--output", options.output, "The folder to unpack into")->type_name("DIR")->required();
  AddForce(*unpack, options);

  CLI::App* exportJson = app.add_subcommand("export-json", "Write each material of a blob or library as "
                                                           "DIR/<id>.json with its file list DIR/<id>.files.json");
  exportJson->add_option("PATH", options.path, "A blob file (- for the standard input) or a library folder")
      ->required();
  exportJson->add_option("-o,--output", options.output,
                         "The folder to write into (- for the standard output, with exactly one --asset: the "
                         "document alone)")
      ->type_name("DIR")
      ->required();
  AddAssets(*exportJson, options);
  AddLibrary(*exportJson, options);
  AddForce(*exportJson, options);

  CLI::App* check = app.add_subcommand("check", "Validate a library and print every error and warning found as "
                                                "file:line:column: message");
  check->add_option("LIBRARY", options.path, "A library folder")->required();
  check->add_flag("--json", options.json, "Print the findings as a JSON array");
  check->add_flag("--strict", options.strict, "Fail on warnings too");
  AddAllowOutside(*check, options);

  CLI::App* exportGltf = app.add_subcommand("export-gltf", "Write the materials of a blob or library as one glTF "
                                                           "DIR/<name>.gltf (or .glb), each on a sphere, textures beside it");
  exportGltf->add_option("PATH", options.path, "A blob file or a library folder")->required();
  exportGltf->add_option("-o,--output", options.output, "The folder to write into")->type_name("DIR")->required();
  AddAssets(*exportGltf, options);
  AddLibrary(*exportGltf, options);
  exportGltf->add_flag("--binary", options.binary, "Write a .glb holding its images");
  exportGltf->add_flag("--embed", options.embed, "Put the images into the .gltf as data URIs");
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

  CLI::App* help = app.add_subcommand("help", "Show this help, or the help of a verb");
  help->add_option("VERB", options.verb, "The verb to explain");

  // Every verb must be listed: the loop below gives it its group, verbosity flags and examples,
  // and the lookups for help and for unknown verbs search this list.
  const std::vector<CLI::App*> verbs = {inspect, pack, unpack, exportJson, check, exportGltf, importGltf, preview, help};
  for (CLI::App* verb : verbs) {
    verb->group("Verbs");
    if (verb != help) AddVerbosity(*verb, options);
    std::string examples;
    for (const VerbText& text : kExamples) {
      if (verb->get_name() == text.name) examples = text.examples;
    }
    // Drops the final newline of the examples, so that the footer does not end with one of its
    // own.
    verb->footer(exitCodes + "\n\nExamples:\n" + examples.substr(0, examples.size() - 1));
  }

  // Without a verb there is nothing to do but say what there is.
  if (arguments.empty()) {
    out << app.help();
    // Returning here also protects the calls of front() below, which need at least one argument.
    return kExitSuccess;
  }
  // Answered here: the parser would take "help" for a call of its own help.
  if (arguments.front() == "help" && (arguments.size() < 2 || arguments[1].rfind('-', 0) != 0)) {
    if (arguments.size() > 2) {
      err << kName << ": " << "unexpected argument \"" << arguments[2] << "\"\n" << HelpPointer("help");
      return kExitUsage;
    }
    if (arguments.size() == 1) {
      out << app.help();
      return kExitSuccess;
    }
    for (const CLI::App* verb : verbs) {
      if (verb->check_name(arguments[1])) {
        // The program name is passed so that the usage line shows the whole command and not the
        // verb alone.
        out << verb->help(kName);
        return kExitSuccess;
      }
    }
    err << kName << ": \"" << arguments[1] << "\" is not a verb; the verbs are " << kVerbList << "\n"
        << HelpPointer("");
    return kExitUsage;
  }
  // Without this, a mistyped verb would only hear that it is not expected.
  if (!arguments.front().empty() && arguments.front().front() != '-') {
    const bool known = std::any_of(verbs.begin(), verbs.end(),
                                   [&](const CLI::App* verb) { return verb->check_name(arguments.front()); });
    if (!known) {
      err << kName << ": " << Escaped(arguments.front()) << " is not a verb; the verbs are " << kVerbList << "\n"
          << HelpPointer("");
      return kExitUsage;
    }
    // Set only for a name that was just found among the verbs. When an option comes first it stays
    // empty, and errors point to the general help.
    failedVerb = arguments.front();
  }

  try {
    // CLI11's vector overload takes the arguments last to first, consuming them from the back. In
    // the given order a verb's options would be met before the verb.
    std::vector<std::string> reversed(arguments.rbegin(), arguments.rend());
    app.parse(reversed);
  } catch (const CLI::ParseError& error) {
    // Requests for help and the version arrive as exceptions too. exit prints those to out and
    // returns the parser's success code; for real errors it prints the failure message set above
    // to err. The parser has many error codes, and all of them become 2 here.
    const int code = app.exit(error, out, err);
    return code == static_cast<int>(CLI::ExitCodes::Success) ? kExitSuccess : kExitUsage;
  }

  if (app.get_subcommands().empty()) {
    out << app.help();
    return kExitSuccess;
  }

  if (options.quiet && options.verbose) {
    err << kName << ": --quiet and --verbose do not go together\n" << HelpPointer(failedVerb);
    return kExitUsage;
  }
  const Verbosity verbosity = options.quiet     ? Verbosity::kQuiet
                              : options.verbose ? Verbosity::kVerbose
                                                : Verbosity::kNormal;
  // Quiet: no progress line, whatever stderr is.
  const Context context{out, err, errIsTerminal && verbosity != Verbosity::kQuiet, in, outIsTerminal, verbosity};
  try {
    // Converted inside the try block, so that an exception from here is reported like one from a
    // verb.
    const fs::path path = PathFromUtf8(options.path);
    const fs::path output = PathFromUtf8(options.output);
    const fs::path library = PathFromUtf8(options.library);
    // Only check returns a code of its own, as its findings are a result and not an exception. The
    // other verbs succeed by returning and fail by throwing.
    int code = kExitSuccess;
    if (inspect->parsed()) {
      Inspect(context, path, options.json);
    } else if (pack->parsed()) {
      Pack(context, path, options.assets, output, options.force, options.allowOutside);
    } else if (unpack->parsed()) {
      Unpack(context, path, output, options.force);
    } else if (exportJson->parsed()) {
      ExportJson(context, path, options.assets, library, output, options.force);
    } else if (exportGltf->parsed()) {
      ExportGltf(context, path, options.assets, library, output, GltfOptions{options.binary, options.embed, options.force});
    } else if (importGltf->parsed()) {
      ImportGltf(context, path, output, options.force);
    } else if (preview->parsed()) {
      Preview(context, path, options.assets, library, output, options.force, PreviewPageBesideTool());
    } else if (check->parsed()) {
      code = Check(context, path, options.json, options.strict, options.allowOutside);
    }
    // Buffered output may fail only when it is written, for instance on a full disk. Without the
    // flush and the test such a run would return success with its output cut short. The failure
    // also takes precedence over the code that check returned.
    out.flush();
    if (!out) {
      err << kName << ": the output cannot be written\n";
      return kExitFailure;
    }
    return code;
  } catch (const UsageError& usage) {
    // A verb can find a usage error that the parser cannot see, such as unpack given "-o -". It
    // gets the same help pointer and exit code as one found by the parser.
    err << kName << ": " << Printable(usage.what()) << "\n" << HelpPointer(failedVerb);
    return kExitUsage;
  } catch (const Failure& failure) {
    // Every message passes here: whatever input text one still carries
    // reaches the terminal escaped.
    err << kName << ": " << Printable(failure.what()) << "\n";
  } catch (const std::bad_alloc&) {
    // Must come before the handler for std::exception, the base class of bad_alloc, which would
    // otherwise take it. The text is fixed, so no message has to be built while memory is short.
    err << kName << ": out of memory\n";
  } catch (const std::exception& error) {
    err << kName << ": " << Printable(error.what()) << "\n";
  }
  // Reached only from the handlers that print a message without returning: whatever they caught
  // counts as failed work.
  return kExitFailure;
}

// Goes to err, so that a blob or JSON document written to out stays free of it. The text is
// printed as given; making input in it printable is left to the caller.
void Note(const Context& context, const std::string& text) {
  if (context.verbosity != Verbosity::kQuiet) context.err << kName << ": note: " << text << "\n";
}

// Printed in verbose runs only, where Note is silent only in quiet ones.
void Detail(const Context& context, const std::string& text) {
  if (context.verbosity == Verbosity::kVerbose) context.err << kName << ": " << text << "\n";
}

}  // namespace velmar
