#include "Output.h"

#include <algorithm>
#include <random>
#include <system_error>

#include "Failure.h"
#include "streams/SafeOutput.h"

namespace velmar {

namespace {

using Norva::SafeOutput;

// Bytes handed to one write, so that a progress line can follow a large blob.
constexpr std::size_t kWritePiece = std::size_t{1} << 20;

// Sixteen hex digits that no other run (nor an earlier call of this one) is
// likely to pick.
std::string RandomPart() {
  static std::mt19937_64 generator{std::random_device{}()};
  static const char kDigits[] = "0123456789abcdef";
  std::uint64_t value = generator();
  std::string text;
  for (int i = 0; i < 16; ++i, value >>= 4) text += kDigits[value & 0xF];
  return text;
}

bool Exists(const fs::path& path) {
  std::error_code error;
  return fs::symlink_status(path, error).type() != fs::file_type::not_found && !error;
}

boost::filesystem::path Native(const fs::path& path) { return boost::filesystem::path(path.native()); }

// The command line's output file is written through a link; a name in an
// output folder replaces one.
SafeOutput::Policy PolicyFor(bool replace, bool inFolder) {
  SafeOutput::Policy policy;
  policy.existing = replace ? SafeOutput::Existing::kReplace : SafeOutput::Existing::kRefuse;
  policy.links = inFolder ? SafeOutput::Links::kReplace : SafeOutput::Links::kFollow;
  // The tool promises whole files: a replacement that cannot be made fails
  // rather than writing the old file in place.
  policy.fallback = SafeOutput::Fallback::kReplaceAnyway;
  return policy;
}

[[noreturn]] void Fail(const fs::path& path, const std::string& cause) { throw Failure(Quoted(path) + ": " + cause); }

[[noreturn]] void Fail(const fs::path& path, const std::error_code& error) {
  if (error == std::errc::file_exists) Fail(path, "already exists; give --force to replace it");
  if (error == std::errc::is_a_directory) Fail(path, "is a folder");
  if (error == std::errc::too_many_symbolic_link_levels) Fail(path, "is a link that leads nowhere (too many links)");
  Fail(path, "cannot be written (" + error.message() + ")");
}

void Require(const fs::path& target, const SafeOutput::Policy& policy) {
  const std::error_code refusal = SafeOutput::Refusal(Native(target), policy);
  if (refusal) Fail(target, refusal);
}

void Write(const fs::path& target, std::string_view bytes, const SafeOutput::Policy& policy,
           const WriteProgress& progress) {
  SafeOutput output(Native(target), policy);
  if (!output.Open()) Fail(target, output.error());
  for (std::size_t done = 0; done < bytes.size();) {
    const std::size_t piece = std::min(kWritePiece, bytes.size() - done);
    if (!output.Write(bytes.data() + done, piece)) Fail(target, output.error());
    done += piece;
    if (progress) progress(done);
  }
  if (!output.Commit()) Fail(target, output.error());
}

}  // namespace

void RequireFree(const fs::path& target, bool replace) { Require(target, PolicyFor(replace, false)); }

void WriteFile(const fs::path& target, std::string_view bytes, bool replace, const WriteProgress& progress) {
  Write(target, bytes, PolicyFor(replace, false), progress);
}

OutputFolder::OutputFolder(const fs::path& folder, bool force) : folder_(folder), force_(force) {
  std::error_code error;
  if (folder.empty()) throw Failure("the output folder is empty");
  if (fs::is_directory(folder, error)) return;
  if (Exists(folder)) Fail(folder, "is not a folder");
  fs::create_directories(folder, error);
  if (error) Fail(folder, "cannot be made (" + error.message() + ")");
}

fs::path OutputFolder::Target(const std::string& name) const { return folder_ / PathFromUtf8(name); }

void OutputFolder::RequireFree(const std::string& name) const { Require(Target(name), PolicyFor(force_, true)); }

fs::path OutputFolder::Write(const std::string& name, std::string_view bytes) const {
  const fs::path target = Target(name);
  velmar::Write(target, bytes, PolicyFor(force_, true), WriteProgress());
  return target;
}

fs::path OutputFolder::MoveInto(const fs::path& source, const std::string& name) const {
  const fs::path target = Target(name);
  SafeOutput output(Native(target), PolicyFor(force_, true));
  if (!output.OpenWith(Native(source)) || !output.Commit()) Fail(target, output.error());
  return target;
}

StagingFolder::StagingFolder(const OutputFolder& output) {
  for (int attempt = 0; attempt < 8; ++attempt) {
    path_ = output.Target(".norva-velmar-" + RandomPart());
    std::error_code error;
    if (fs::create_directory(path_, error)) return;
    path_.clear();
    // Without an error the name was taken by another run: try another one.
    if (error) Fail(output.path(), "cannot be written (" + error.message() + ")");
  }
  path_.clear();
  Fail(output.path(), "cannot be written (no fresh name for a temporary folder)");
}

StagingFolder::~StagingFolder() {
  std::error_code ignored;
  if (!path_.empty()) fs::remove_all(path_, ignored);
}

}  // namespace velmar
