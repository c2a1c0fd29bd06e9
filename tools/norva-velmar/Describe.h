// What inspect shows of one asset, gathered once through the asset API and
// then printed in either of two forms: a text for people and a JSON
// document for scripts, with the same content.
#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "Sources.h"

namespace velmar {

struct ValueDescription {
  enum class Kind { kText, kNumber, kBoolean, kColor, kChoice };
  Kind kind = Kind::kText;
  std::string text;             // kText; kChoice: the selected entry's name, empty when none
  std::string stored;           // kText: the bytes as stored, which name a packed file even when no UTF-8
  std::vector<double> numbers;  // kNumber: one; kColor: red, green, blue, alpha; kChoice: the index
  bool boolean = false;         // kBoolean
};

struct PropertyDescription {
  std::string name;
  std::string type;  // the library file's type names: "text", "scalar", ...
  std::string unit;  // scalars only; empty when none
  unsigned int flags = 0;
  std::vector<ValueDescription> values;
  // What each connection leads to: the asset definition id of the
  // connected instance; empty for an empty or unresolved connection.
  std::vector<std::string> connections;
};

struct FileDescription {
  std::string uri;
  std::optional<unsigned long long> size;  // none when the file is not there
};

struct AssetDescription {
  std::string id;
  std::string schema;
  std::string assetType;
  std::string definition;
  std::string library;
  std::string name;  // the UIName text, when there is one
  std::vector<PropertyDescription> properties;
  std::vector<FileDescription> files;
};

// Everything of the instance, read through the asset API; the files are
// the values of its file-path URI properties, each once.
AssetDescription Describe(const std::string& id, const corvane::platform::assets::IAssetInstance& instance,
                          Source& source);

void PrintText(const std::vector<AssetDescription>& assets, std::ostream& out);
void PrintJson(const std::vector<AssetDescription>& assets, std::ostream& out);

// Shortest text that reads back as the same double; "nan", "inf", "-inf"
// for the values JSON cannot hold.
std::string NumberText(double value);

}  // namespace velmar
