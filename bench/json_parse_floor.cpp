// The floor of reading a library: RapidJSON parsing one JSON file into its
// DOM, the whole file read first. Used by tool_bench.sh against `inspect`.
// Exit status 0 when the file parses, 1 otherwise.
#include <cstdio>
#include <string>

#include <rapidjson/document.h>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: json_parse_floor FILE\n");
    return 2;
  }
  std::FILE* file = std::fopen(argv[1], "rb");
  if (file == nullptr) return 1;
  std::string text;
  char buffer[1 << 16];
  for (std::size_t read; (read = std::fread(buffer, 1, sizeof buffer, file)) > 0;) text.append(buffer, read);
  std::fclose(file);
  rapidjson::Document document;
  document.Parse(text.data(), text.size());
  return document.HasParseError() ? 1 : 0;
}
