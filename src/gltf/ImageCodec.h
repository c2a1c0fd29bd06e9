// The images of the glTF floor: telling PNG and JPEG apart from anything
// else by their header, reading an image's size from its header before any
// pixel is decoded, decoding and encoding PNG, and turning a height image
// into a tangent-space normal map. An image that claims more pixels than the
// limits below is refused from its header alone, so a hostile file cannot
// make the library allocate its claimed size. Stateless; any thread.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace Norva {
namespace gltf {

// Larger images are refused, not decoded or carried.
constexpr int kMaxImageSide = 8192;
constexpr long long kMaxImagePixels = 4096LL * 4096LL;
// Larger files are not read at all.
constexpr std::size_t kMaxImageFileBytes = 64u * 1024u * 1024u;

enum class ImageKind { kNone, kPng, kJpeg };

struct ImageHeader {
  ImageKind kind = ImageKind::kNone;
  int width = 0;
  int height = 0;
};

// The kind and size that bytes claim. False, with problem set, for bytes
// that are not a PNG or JPEG, or claim a size beyond the limits.
bool ProbeImage(const std::string& bytes, ImageHeader& header, std::string& problem);

// "image/png" or "image/jpeg"; empty for kNone.
const char* MimeTypeOf(ImageKind kind);
// ".png" or ".jpg"; empty for kNone.
const char* ExtensionOf(ImageKind kind);

// Eight bits per channel, rows top to bottom.
struct Pixels {
  int width = 0;
  int height = 0;
  int channels = 0;
  std::vector<unsigned char> data;
};

// Decodes a PNG or JPEG that ProbeImage accepts, into channels channels
// (1 to 4). False, with problem set, otherwise.
bool DecodeImage(const std::string& bytes, int channels, Pixels& pixels, std::string& problem);

// The pixels as a PNG file's bytes; empty when they cannot be encoded.
std::string EncodePng(const Pixels& pixels);

// The normal map of a height image (its first channel, 0 low, 255 high),
// RGB in tangent space with +y up the image, from central differences; the
// neighbours of an edge pixel wrap around where the texture repeats, and
// are clamped where it does not.
Pixels HeightToNormal(const Pixels& height, double strength, bool wrapU, bool wrapV);

// The whole file at path (UTF-8). False, with problem set, when it is
// missing, unreadable, not a regular file or larger than kMaxImageFileBytes.
bool ReadImageFile(const std::string& path, std::string& bytes, std::string& problem);

}  // namespace gltf
}  // namespace Norva
