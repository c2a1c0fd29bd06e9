// The preview mesh every exported material is shown on: a UV sphere of
// radius kSphereRadius metres with normals, tangents and texture coordinates
// that count metres along the surface (u around the equator, v from pole to
// pole), so that a texture transform made from real-world sizes shows the
// texture at its real size. Triangles that would collapse at the poles are
// left out. Stateless; any thread.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace Norva {
namespace gltf {

constexpr double kSphereRadius = 0.5;

struct SphereMesh {
  std::vector<std::array<float, 3>> positions;
  std::vector<std::array<float, 3>> normals;
  std::vector<std::array<float, 4>> tangents;
  std::vector<std::array<float, 2>> texcoords;
  std::vector<std::uint16_t> indices;
};

// segments around the equator, rings from pole to pole; both at least 3.
SphereMesh MakeSphere(int segments, int rings);

}  // namespace gltf
}  // namespace Norva
