// A material as plain values: what the glTF export reads from an asset
// instance, and what the import makes from a glTF material before it is
// written as a library file. The mapping works on these alone, so that it is
// the same in both directions and can be tested without assets.
#pragma once

#include <array>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Norva {
namespace gltf {

struct PropertyRecord {
  std::string name;
  // The asset API's type code (kPropertyText ... kPropertyReference).
  int type = 0;
  unsigned int flags = 0;
  // Scalars, integers, booleans (0 or 1) and choice-list selections.
  std::vector<double> numbers;
  // Texts, further texts, URIs and UUIDs.
  std::vector<std::string> texts;
  std::vector<std::array<double, 4>> colors;
  // Scalars: the unit code, and the limits when there are any.
  int unit = 0;
  std::optional<double> minimum;
  std::optional<double> maximum;
  // Choice lists: the names of the entries.
  std::vector<std::string> entries;
  // Textures and references: the connected assets, in connection order.
  std::vector<std::shared_ptr<struct AssetRecord>> connections;

  double Number(double fallback) const { return numbers.empty() ? fallback : numbers.front(); }
  // The name of the selected entry; empty when none is.
  std::string Selected() const;
};

struct AssetRecord {
  std::string id;
  std::string schema;
  std::string type;
  std::vector<std::string> keywords;
  std::vector<std::string> categories;
  std::vector<PropertyRecord> properties;
  // For a bitmap: where its image lies (resolved), empty when nowhere.
  std::string imagePath;
  // Why it has no image path, when it has none.
  std::string imageProblem;

  const PropertyRecord* Find(const std::string& name) const;
  PropertyRecord* Find(const std::string& name);
  // The first connected asset of a texture property; null when none.
  const AssetRecord* Connected(const std::string& name) const;
};

}  // namespace gltf
}  // namespace Norva
