#include "gltf/PreviewSphere.h"

#include <algorithm>
#include <cmath>

namespace Norva {
namespace gltf {

namespace {
constexpr double kPi = 3.14159265358979323846;
}

SphereMesh MakeSphere(int segments, int rings) {
  segments = std::max(segments, 3);
  rings = std::max(rings, 3);
  SphereMesh mesh;
  const double circumference = 2.0 * kPi * kSphereRadius;
  const double meridian = kPi * kSphereRadius;
  for (int ring = 0; ring <= rings; ++ring) {
    const double theta = kPi * ring / rings;  // from the north pole down
    for (int segment = 0; segment <= segments; ++segment) {
      const double phi = 2.0 * kPi * segment / segments;
      const double nx = std::sin(theta) * std::cos(phi);
      const double ny = std::cos(theta);
      const double nz = -std::sin(theta) * std::sin(phi);
      mesh.positions.push_back({static_cast<float>(nx * kSphereRadius), static_cast<float>(ny * kSphereRadius),
                                static_cast<float>(nz * kSphereRadius)});
      mesh.normals.push_back({static_cast<float>(nx), static_cast<float>(ny), static_cast<float>(nz)});
      // The direction of growing u, defined at the poles too; v grows
      // downwards, so the bitangent (normal x tangent) points against it
      // and w is 1 for this right-handed frame.
      mesh.tangents.push_back({static_cast<float>(-std::sin(phi)), 0.0f, static_cast<float>(-std::cos(phi)), 1.0f});
      mesh.texcoords.push_back({static_cast<float>(circumference * segment / segments),
                                static_cast<float>(meridian * ring / rings)});
    }
  }
  const int row = segments + 1;
  for (int ring = 0; ring < rings; ++ring) {
    for (int segment = 0; segment < segments; ++segment) {
      const auto a = static_cast<std::uint16_t>(ring * row + segment);
      const auto b = static_cast<std::uint16_t>(a + row);
      const auto c = static_cast<std::uint16_t>(b + 1);
      const auto d = static_cast<std::uint16_t>(a + 1);
      // Counter-clockwise seen from outside.
      if (ring != 0) mesh.indices.insert(mesh.indices.end(), {a, b, d});
      if (ring != rings - 1) mesh.indices.insert(mesh.indices.end(), {d, b, c});
    }
  }
  return mesh;
}

}  // namespace gltf
}  // namespace Norva
