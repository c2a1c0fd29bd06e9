/*
 * Recognises PNG and JPEG bytes by their first bytes, checks the size they claim, decodes them
 * with stb into packed 8-bit pixels, writes pixels back as PNG in memory and derives normal maps
 * from heights. Bytes usually pass through ProbeImage, which DecodeImage calls itself, so the size
 * limits apply before the decoder is asked for any pixels. The functions that return bool explain
 * a failure in problem, while EncodePng signals it with an empty string.
 */
#include "gltf/ImageCodec.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include <boost/filesystem.hpp>
#include <boost/filesystem/fstream.hpp>

#include "norvacore/Strings.h"
#include "streams/NativePath.h"

// Debian's stb, compiled here alone with static linkage, so that no symbol
// of it leaves the library. Only the two formats glTF knows are decoded, and
// the decoder refuses sizes beyond ours on its own as well.
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#define STBI_NO_STDIO
#define STBI_NO_LINEAR
#define STBI_NO_HDR
// The same number as kMaxImageSide. Raising only one of the two changes nothing, because the
// smaller still refuses the image.
#define STBI_MAX_DIMENSIONS 8192
#include <stb_image.h>
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBI_WRITE_NO_STDIO
#include <stb_image_write.h>

namespace Norva {
namespace gltf {

namespace {

constexpr unsigned char kPngSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

// Goes by the leading bytes alone. The length is tested before any byte is compared, so empty or
// very short input ends as kNone.
ImageKind KindOf(const std::string& bytes) {
  if (bytes.size() >= sizeof kPngSignature && std::memcmp(bytes.data(), kPngSignature, sizeof kPngSignature) == 0) {
    return ImageKind::kPng;
  }
  if (bytes.size() >= 3 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
      static_cast<unsigned char>(bytes[1]) == 0xD8 && static_cast<unsigned char>(bytes[2]) == 0xFF) {
    return ImageKind::kJpeg;
  }
  return ImageKind::kNone;
}

// The callback stb's PNG writer hands its output to. The context is the string EncodePng passes
// in, and appending keeps the result whole however many pieces arrive.
void AppendBytes(void* context, void* data, int size) {
  static_cast<std::string*>(context)->append(static_cast<const char*>(data), static_cast<std::size_t>(size));
}

}  // namespace

bool ProbeImage(const std::string& bytes, ImageHeader& header, std::string& problem) {
  // Reset first, so that after any failure the header reads kNone and 0 x 0 instead of an earlier
  // image's values.
  header = ImageHeader();
  const ImageKind kind = KindOf(bytes);
  if (kind == ImageKind::kNone) {
    problem = "not a PNG or JPEG image";
    return false;
  }
  // stb takes the length as an int, and a larger size would not survive the cast below.
  // ReadImageFile stops far earlier, but bytes can reach this function without it.
  if (bytes.size() > static_cast<std::size_t>(INT32_MAX)) {
    problem = "the image file is too large";
    return false;
  }
  int width = 0, height = 0, channels = 0;
  if (stbi_info_from_memory(reinterpret_cast<const stbi_uc*>(bytes.data()), static_cast<int>(bytes.size()), &width,
                            &height, &channels) == 0 ||
      width <= 0 || height <= 0) {
    // The decoder refuses a header beyond its own limit before it tells the
    // size; the PNG header states it plainly, so the message can say it.
    if (kind == ImageKind::kPng && bytes.size() >= 24) {
      // Reads four bytes, most significant first: 00 00 20 01 gives 8193. Each goes through
      // unsigned char because a plain char may be signed, and a byte from 0x80 up would then
      // spread ones over the higher bits.
      auto big = [&](std::size_t at) {
        return (static_cast<unsigned long>(static_cast<unsigned char>(bytes[at])) << 24) |
               (static_cast<unsigned long>(static_cast<unsigned char>(bytes[at + 1])) << 16) |
               (static_cast<unsigned long>(static_cast<unsigned char>(bytes[at + 2])) << 8) |
               static_cast<unsigned long>(static_cast<unsigned char>(bytes[at + 3]));
      };
      // A PNG starts with an 8-byte signature, then the first chunk's 4-byte length and 4-byte
      // type, so the width lies at 16 and the height at 20. Together they end at byte 24, the
      // length tested above.
      const unsigned long claimedWidth = big(16), claimedHeight = big(20);
      if (claimedWidth > static_cast<unsigned long>(kMaxImageSide) ||
          claimedHeight > static_cast<unsigned long>(kMaxImageSide)) {
        problem = "the image claims " + std::to_string(claimedWidth) + " x " + std::to_string(claimedHeight) +
                  " pixels, more than " + std::to_string(kMaxImageSide) + " on a side";
        return false;
      }
    }
    problem = "the image's header cannot be read";
    return false;
  }
  // Both limits count: 8192 x 2048 is exactly 16777216 pixels and passes, while 8192 x 2049 keeps
  // to the side limit but is refused for its area.
  if (width > kMaxImageSide || height > kMaxImageSide ||
      static_cast<long long>(width) * static_cast<long long>(height) > kMaxImagePixels) {
    problem = "the image claims " + std::to_string(width) + " x " + std::to_string(height) +
              " pixels, more than the " + std::to_string(kMaxImagePixels) + " allowed";
    return false;
  }
  header.kind = kind;
  header.width = width;
  header.height = height;
  return true;
}

const char* MimeTypeOf(ImageKind kind) {
  switch (kind) {
    case ImageKind::kPng:
      return "image/png";
    case ImageKind::kJpeg:
      return "image/jpeg";
    default:
      return "";
  }
}

const char* ExtensionOf(ImageKind kind) {
  switch (kind) {
    case ImageKind::kPng:
      return ".png";
    case ImageKind::kJpeg:
      return ".jpg";
    default:
      return "";
  }
}

bool DecodeImage(const std::string& bytes, int channels, Pixels& pixels, std::string& problem) {
  ImageHeader header;
  // Must come before the decoder call. With at most 16777216 pixels and four channels, the decoded
  // image stays within 64 MiB.
  if (!ProbeImage(bytes, header, problem)) return false;
  int width = 0, height = 0, found = 0;
  // Owns stb's buffer, so it is freed on every way out, including the refusal below.
  std::unique_ptr<stbi_uc, void (*)(void*)> decoded(
      stbi_load_from_memory(reinterpret_cast<const stbi_uc*>(bytes.data()), static_cast<int>(bytes.size()), &width,
                            &height, &found, channels),
      &stbi_image_free);
  // The decoded size has to match the one ProbeImage checked, since the copy below relies on it
  // being within the limits. The caller's pixels stay untouched until this test has passed.
  if (!decoded || width != header.width || height != header.height) {
    problem = std::string("the image cannot be decoded (") + (stbi_failure_reason() != nullptr ? stbi_failure_reason() : "corrupt") + ")";
    return false;
  }
  pixels.width = width;
  pixels.height = height;
  // The requested count, not the one found in the file, because stb converts while loading: an RGB
  // JPEG asked for with 4 channels yields four bytes per pixel.
  pixels.channels = channels;
  const std::size_t size = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) *
                           static_cast<std::size_t>(channels);
  pixels.data.assign(decoded.get(), decoded.get() + size);
  return true;
}

std::string EncodePng(const Pixels& pixels) {
  std::string bytes;
  if (pixels.width <= 0 || pixels.height <= 0 || pixels.channels < 1 || pixels.channels > 4) return bytes;
  // The last argument is the row stride in bytes, so rows must be packed without padding, and data
  // must hold width * height * channels bytes.
  if (stbi_write_png_to_func(&AppendBytes, &bytes, pixels.width, pixels.height, pixels.channels, pixels.data.data(),
                             pixels.width * pixels.channels) == 0) {
    // Drops whatever the callback had already appended, so that a failure is seen as an empty
    // string and not as half a file.
    bytes.clear();
  }
  return bytes;
}

Pixels HeightToNormal(const Pixels& height, double strength, bool wrapU, bool wrapV) {
  Pixels normal;
  normal.width = height.width;
  normal.height = height.height;
  normal.channels = 3;
  const int width = height.width, rows = height.height, step = height.channels;
  // An empty height image gives a result with its size and 3 channels but no data.
  if (width <= 0 || rows <= 0 || step <= 0) return normal;
  normal.data.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(rows) * 3u);
  // The neighbours of each column and row, worked out once: they wrap
  // around where the texture repeats and stay at the edge where it does not.
  std::vector<std::size_t> left(static_cast<std::size_t>(width)), right(left.size());
  for (int x = 0; x < width; ++x) {
    // The tables hold byte offsets into a row, hence the factor step. With four one-channel
    // columns, the left neighbour of column 0 is 3 when wrapping and 0 when not. A single column
    // is its own neighbour on both sides, so its slope is 0.
    left[static_cast<std::size_t>(x)] = static_cast<std::size_t>(x > 0 ? x - 1 : (wrapU ? width - 1 : 0)) * step;
    right[static_cast<std::size_t>(x)] = static_cast<std::size_t>(x + 1 < width ? x + 1 : (wrapU ? 0 : width - 1)) * step;
  }
  const std::size_t stride = static_cast<std::size_t>(width) * static_cast<std::size_t>(step);
  // Heights run from 0 to 255: half the strength over 255 turns a central
  // difference of bytes into the slope.
  const float scale = static_cast<float>(strength * 0.5 / 255.0);
  unsigned char* out = normal.data.data();
  for (int y = 0; y < rows; ++y) {
    const unsigned char* row = &height.data[static_cast<std::size_t>(y) * stride];
    const int upRow = y > 0 ? y - 1 : (wrapV ? rows - 1 : 0);
    const int downRow = y + 1 < rows ? y + 1 : (wrapV ? 0 : rows - 1);
    const unsigned char* up = &height.data[static_cast<std::size_t>(upRow) * stride];
    const unsigned char* down = &height.data[static_cast<std::size_t>(downRow) * stride];
    for (int x = 0; x < width; ++x) {
      const std::size_t at = static_cast<std::size_t>(x) * static_cast<std::size_t>(step);
      // Image rows run down while the tangent frame's y runs up the texture.
      const float dx = (static_cast<float>(row[right[static_cast<std::size_t>(x)]]) - row[left[static_cast<std::size_t>(x)]]) * scale;
      const float dy = (static_cast<float>(up[at]) - down[at]) * scale;
      // Scales (-dx, -dy, 1) to unit length; the sum under the root is at least 1, so the division
      // is always defined. Flat ground gives the bytes 128, 128, 255, and a slope of dx = 1 gives
      // 37, 128, 218.
      const float inverse = 1.0f / std::sqrt(dx * dx + dy * dy + 1.0f);
      // (component * 0.5 + 0.5) * 255, rounded.
      *out++ = static_cast<unsigned char>(127.5f - dx * inverse * 127.5f + 0.5f);
      *out++ = static_cast<unsigned char>(127.5f - dy * inverse * 127.5f + 0.5f);
      *out++ = static_cast<unsigned char>(127.5f + inverse * 127.5f + 0.5f);
    }
  }
  return normal;
}

bool ReadImageFile(const std::string& path, std::string& bytes, std::string& problem) {
  namespace bfs = boost::filesystem;
  const bfs::path file = ToNativePath(UTF16String(UTF8String(path)));
  boost::system::error_code error;
  const bfs::file_status status = bfs::status(file, error);
  // Tested before error, because a missing file may set error as well and would then get the
  // vaguer message below.
  if (status.type() == bfs::file_not_found) {
    problem = "the file \"" + path + "\" does not exist";
    return false;
  }
  if (error || !bfs::is_regular_file(status)) {
    problem = "\"" + path + "\" is not a regular file that can be read";
    return false;
  }
  const boost::uintmax_t size = bfs::file_size(file, error);
  if (error) {
    problem = "\"" + path + "\" cannot be read (" + error.message() + ")";
    return false;
  }
  // Checked before the string below is allocated at this size. A file of exactly the limit is
  // still read.
  if (size > kMaxImageFileBytes) {
    problem = "\"" + path + "\" is larger than " + std::to_string(kMaxImageFileBytes / (1024u * 1024u)) + " MiB";
    return false;
  }
  bfs::ifstream stream(file, std::ios::binary);
  if (!stream) {
    problem = "\"" + path + "\" cannot be opened for reading";
    return false;
  }
  std::string content(static_cast<std::size_t>(size), '\0');
  stream.read(&content[0], static_cast<std::streamsize>(content.size()));
  // Catches a file that became shorter after its size was taken. An empty file passes with no
  // bytes, and ProbeImage then refuses it as no image.
  if (static_cast<boost::uintmax_t>(stream.gcount()) != size) {
    problem = "\"" + path + "\" cannot be read to its end";
    return false;
  }
  // The caller's string is replaced only once the whole file has been read.
  bytes = std::move(content);
  return true;
}

}  // namespace gltf
}  // namespace Norva
