// Reading a library file's text into its content, against a fast JSON
// parser reading the same text, in one run:
//   BM_ParseLibraryFile/N        the host's library-file reader over the
//                                text of N materials (every tenth asset a
//                                bitmap that the nine after it connect to),
//                                per material; N = 10,000 is the baseline of
//                                the larger files
//   BM_RapidJsonParse/N          RapidJSON parsing the same text into its
//                                DOM: the peer
//   BM_OpenLibrary/N             Library::Open of a folder whose library file
//                                holds that text: the file read, parsed and
//                                indexed, as the manager opens a library
//   BM_ParseOneLargeAsset/N      the reader over one asset of N properties, N
//                                keywords and N categories, all named apart,
//                                per part: what a definition grows by one at
//                                a time must not cost the square of it
// Each reports the text's size and, on Linux, the most memory resident at
// once while it ran (the process's high-water mark, reset before each
// measurement), against the text's size; with glibc, the bytes that the
// result holds on the heap once made, per material.

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>

#include <benchmark/benchmark.h>
#include <boost/filesystem.hpp>
#include <rapidjson/document.h>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "BenchSupport.h"
#include "assets/Library.h"
#include "assets/LibraryFile.h"

namespace {

namespace host = corvane::platform::assets::host;

// The text of a library of `count` materials, as a user's library holds
// them: a colour, scalars with and without units, a flag, a name, keywords,
// and a texture connected to a bitmap with a file.
std::string LibraryText(std::size_t count) {
  std::string text = "{\"format\": 1, \"identifier\": \"bench-library\", \"assets\": [\n";
  text.reserve(count * 640);
  for (std::size_t i = 0; i < count; ++i) {
    const std::string number = std::to_string(i);
    if (i > 0) text += ",\n";
    if (i % 10 == 0) {
      text += "{\"id\": \"bitmap" + number +
              "\", \"schema\": \"UnifiedBitmapSchema\", \"type\": \"texture\", \"properties\": [\n"
              " {\"name\": \"unifiedbitmap_Bitmap\", \"type\": \"uri\", \"values\": [\"maps/m" + number +
              ".png\"], \"flags\": 1},\n"
              " {\"name\": \"texture_RealWorldScaleX\", \"type\": \"scalar\", \"values\": [60], \"unit\": \"cm\"}]},\n";
    }
    const std::string bitmap = std::to_string(i - i % 10);
    text += "{\"id\": \"material" + number +
            "\", \"schema\": \"GenericSchema\", \"type\": \"materialappearance\", \"keywords\": [\"bench\", \"m" +
            number + "\"], \"categories\": [\"Bench\"], \"properties\": [\n"
            " {\"name\": \"generic_diffuse\", \"type\": \"color\", \"values\": [[0.8, 0.6, 0.4]]},\n"
            " {\"name\": \"generic_glossiness\", \"type\": \"scalar\", \"values\": [0.5], \"minimum\": 0, "
            "\"maximum\": 1},\n"
            " {\"name\": \"generic_is_metal\", \"type\": \"boolean\", \"values\": [false]},\n"
            " {\"name\": \"description\", \"type\": \"text\", \"values\": [\"material " + number + "\"]},\n"
            " {\"name\": \"generic_bump_map\", \"type\": \"texture\", \"connections\": [\"bitmap" + bitmap +
            "\"]}]}";
  }
  text += "\n]}\n";
  return text;
}

#ifdef __linux__
// The most memory resident at once since the last reset, in bytes.
bool ResetPeakResident() {
  std::ofstream clear("/proc/self/clear_refs");
  clear << "5";
  return static_cast<bool>(clear);
}

double PeakResidentBytes() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.compare(0, 6, "VmHWM:") == 0) return std::stod(line.substr(6)) * 1024.0;
  }
  return 0.0;
}

double ResidentBytes() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.compare(0, 6, "VmRSS:") == 0) return std::stod(line.substr(6)) * 1024.0;
  }
  return 0.0;
}
#endif

// Bytes in use on the heap, small blocks and mapped ones; 0 where the C
// library does not tell.
double HeapInUse() {
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 33))
  const struct mallinfo2 info = mallinfo2();
  return static_cast<double>(info.uordblks) + static_cast<double>(info.hblkhd);
#else
  return 0.0;
#endif
}

// Times `parse` over the text of state.range(0) materials; parse answers
// why it refused the text, or nothing.
// `parse(text, held)` answers why it refused the text, or nothing; when
// `held` is true it measures the heap its result holds (HeldBytes) before
// the result ends.
template <class Parse>
void TimeParsing(benchmark::State& state, Parse parse) {
  const auto count = static_cast<std::size_t>(state.range(0));
  const std::string text = LibraryText(count);
#ifdef __linux__
  const double before = ResidentBytes();
  const bool peakKnown = ResetPeakResident();
#endif
  double held = 0.0;
  bool first = true;
  for (auto _ : state) {
    const std::string refusal = parse(text, first ? &held : nullptr);
    first = false;
    if (!refusal.empty()) {
      state.SkipWithError(refusal.c_str());
      return;
    }
  }
#ifdef __linux__
  if (peakKnown) {
    state.counters["peak_over_text"] = (PeakResidentBytes() - before) / static_cast<double>(text.size());
  }
#endif
  if (held > 0.0) state.counters["held_B_per_material"] = held / static_cast<double>(count);
  state.counters["text_MiB"] = static_cast<double>(text.size()) / (1024.0 * 1024.0);
  benchsupport::ReportTimePerItem(state, "per_material", count);
}

void LibrarySizes(benchmark::internal::Benchmark* benchmark) {
  for (int count : {10000, 100000, 1000000}) benchmark->Arg(count);
  benchmark->Unit(benchmark::kMillisecond)->UseRealTime();
}

void BM_ParseLibraryFile(benchmark::State& state) {
  TimeParsing(state, [](const std::string& text, double* held) {
    const double heapBefore = HeapInUse();
    host::LibraryContent content;
    corvane::platform::assets::LibraryError error;
    const bool parsed = host::ParseLibraryFile(text, content, error);
    benchmark::DoNotOptimize(content);
    if (held != nullptr) *held = HeapInUse() - heapBefore;
    return parsed ? std::string() : "line " + std::to_string(error.line) + ": " + error.message.string();
  });
}
BENCHMARK(BM_ParseLibraryFile)->Apply(LibrarySizes);

void BM_RapidJsonParse(benchmark::State& state) {
  TimeParsing(state, [](const std::string& text, double* /*held*/) {
    rapidjson::Document document;
    document.Parse(text.data(), text.size());
    benchmark::DoNotOptimize(document);
    return document.HasParseError() ? std::string("not JSON") : std::string();
  });
}
BENCHMARK(BM_RapidJsonParse)->Apply(LibrarySizes);

// One asset of `count` scalar properties, keywords and categories, each
// named apart.
std::string LargeAssetText(std::size_t count) {
  std::string properties;
  std::string keywords;
  std::string categories;
  for (std::size_t i = 0; i < count; ++i) {
    const std::string number = std::to_string(i);
    const char* comma = i == 0 ? "" : ",\n";
    properties += comma + std::string("{\"name\": \"p") + number + "\", \"type\": \"scalar\", \"values\": [" + number + "]}";
    keywords += comma + std::string("\"k") + number + "\"";
    categories += comma + std::string("\"c") + number + "\"";
  }
  return "{\"identifier\": \"large\", \"assets\": [{\"id\": \"large\", \"schema\": \"S\", \"type\": \"t\",\n"
         "\"keywords\": [" + keywords + "],\n\"categories\": [" + categories + "],\n\"properties\": [" + properties +
         "]}]}\n";
}

void BM_ParseOneLargeAsset(benchmark::State& state) {
  const auto count = static_cast<std::size_t>(state.range(0));
  const std::string text = LargeAssetText(count);
  for (auto _ : state) {
    host::LibraryContent content;
    corvane::platform::assets::LibraryError error;
    if (!host::ParseLibraryFile(text, content, error)) {
      state.SkipWithError(("line " + std::to_string(error.line) + ": " + error.message.string()).c_str());
      return;
    }
    benchmark::DoNotOptimize(content);
  }
  state.counters["text_MiB"] = static_cast<double>(text.size()) / (1024.0 * 1024.0);
  benchsupport::ReportTimePerItem(state, "per_part", 3 * count);
}
BENCHMARK(BM_ParseOneLargeAsset)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();

// A library folder of its own holding the text of `count` materials.
class LibraryFolder {
 public:
  explicit LibraryFolder(std::size_t count)
      : path_(boost::filesystem::temp_directory_path() / boost::filesystem::unique_path("norva-libfile-bench-%%%%-%%%%")) {
    boost::filesystem::create_directories(path_);
    const std::string text = LibraryText(count);
    size_ = text.size();
    std::ofstream file((path_ / host::kLibraryFileName).string(), std::ios::binary);
    file.write(text.data(), static_cast<std::streamsize>(text.size()));
    written_ = static_cast<bool>(file);
  }
  ~LibraryFolder() {
    boost::system::error_code ignored;
    boost::filesystem::remove_all(path_, ignored);
  }
  LibraryFolder(const LibraryFolder&) = delete;
  LibraryFolder& operator=(const LibraryFolder&) = delete;

  std::string path() const { return path_.string(); }
  std::size_t size() const { return size_; }
  bool written() const { return written_; }

 private:
  boost::filesystem::path path_;
  std::size_t size_ = 0;
  bool written_ = false;
};

// The whole of opening: the peak is against the file's size, with the text
// that the reader holds while it parses counted in (the bench keeps none).
void BM_OpenLibrary(benchmark::State& state) {
  const auto count = static_cast<std::size_t>(state.range(0));
  const LibraryFolder folder(count);
  if (!folder.written()) {
    state.SkipWithError("the library file cannot be written");
    return;
  }
#ifdef __linux__
  const double before = ResidentBytes();
  const bool peakKnown = ResetPeakResident();
#endif
  double held = 0.0;
  bool first = true;
  for (auto _ : state) {
    const double heapBefore = first ? HeapInUse() : 0.0;
    corvane::platform::assets::LibraryError error;
    std::unique_ptr<host::Library> library = host::Library::Open(folder.path(), &error);
    if (!library) {
      state.SkipWithError(("line " + std::to_string(error.line) + ": " + error.message.string()).c_str());
      return;
    }
    if (first) held = HeapInUse() - heapBefore;
    first = false;
    benchmark::DoNotOptimize(library);
  }
#ifdef __linux__
  if (peakKnown) {
    state.counters["peak_over_file"] = (PeakResidentBytes() - before) / static_cast<double>(folder.size());
  }
#endif
  if (held > 0.0) state.counters["held_B_per_material"] = held / static_cast<double>(count);
  state.counters["text_MiB"] = static_cast<double>(folder.size()) / (1024.0 * 1024.0);
  benchsupport::ReportTimePerItem(state, "per_material", count);
}
BENCHMARK(BM_OpenLibrary)->Apply(LibrarySizes);

}  // namespace

int main(int argc, char** argv) { return benchsupport::RunWithSystemLibrary(argc, argv); }
