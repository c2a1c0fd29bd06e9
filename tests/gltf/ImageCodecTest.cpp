// Images are judged by their header before a pixel is decoded: what is not
// a PNG or JPEG, and what claims more pixels than allowed, is refused from
// the header alone. Height images become normal maps that wrap where the
// texture repeats.
#include <string>

#include <gtest/gtest.h>

#include "gltf/ImageCodec.h"

namespace Norva {
namespace gltf {
namespace {

std::string BigEndian(unsigned long value) {
  std::string bytes(4, '\0');
  for (int index = 0; index < 4; ++index) bytes[index] = static_cast<char>((value >> (24 - 8 * index)) & 0xFF);
  return bytes;
}

// A PNG signature and header chunk claiming width x height; no pixel data.
std::string PngHeaderClaiming(unsigned long width, unsigned long height) {
  std::string bytes("\x89PNG\r\n\x1A\n", 8);
  bytes += BigEndian(13) + "IHDR" + BigEndian(width) + BigEndian(height);
  bytes += std::string("\x08\x02\x00\x00\x00", 5);  // 8 bits, RGB
  bytes += BigEndian(0);                            // the CRC is not checked
  return bytes;
}

Pixels Grey(int width, int height, unsigned char value) {
  Pixels pixels;
  pixels.width = width;
  pixels.height = height;
  pixels.channels = 1;
  pixels.data.assign(static_cast<std::size_t>(width * height), value);
  return pixels;
}

TEST(ImageCodec, ProbeJudgesTheHeader) {
  const std::string png = EncodePng(Grey(3, 2, 7));
  struct Case {
    const char* what;
    std::string bytes;
    bool accepted;
    const char* problem;
  } const kCases[] = {
      {"a PNG", png, true, ""},
      {"empty", "", false, "not a PNG or JPEG"},
      {"text", "hello, world", false, "not a PNG or JPEG"},
      {"a GIF", "GIF89a\x01\x00\x01\x00", false, "not a PNG or JPEG"},
      {"a PNG cut inside its header", png.substr(0, 20), false, "header cannot be read"},
      {"30000 x 30000 claimed", PngHeaderClaiming(30000, 30000), false, "claims 30000 x 30000"},
      {"more pixels than allowed", PngHeaderClaiming(5000, 5000), false, "claims 5000 x 5000"},
      {"a JPEG marker alone", "\xFF\xD8\xFF", false, "header cannot be read"},
  };
  for (const Case& test : kCases) {
    SCOPED_TRACE(test.what);
    ImageHeader header;
    std::string problem;
    EXPECT_EQ(test.accepted, ProbeImage(test.bytes, header, problem));
    EXPECT_NE(std::string::npos, problem.find(test.problem)) << problem;
    if (test.accepted) {
      EXPECT_EQ(ImageKind::kPng, header.kind);
      EXPECT_EQ(3, header.width);
      EXPECT_EQ(2, header.height);
    }
  }
}

TEST(ImageCodec, DecodeRefusesWhatProbeRefuses) {
  Pixels pixels;
  std::string problem;
  EXPECT_FALSE(DecodeImage(PngHeaderClaiming(30000, 30000), 4, pixels, problem));
  EXPECT_NE(std::string::npos, problem.find("30000")) << problem;
  EXPECT_TRUE(pixels.data.empty());
}

TEST(ImageCodec, PngRoundTrip) {
  Pixels grey = Grey(5, 4, 200);
  grey.data[7] = 3;
  Pixels back;
  std::string problem;
  ASSERT_TRUE(DecodeImage(EncodePng(grey), 1, back, problem)) << problem;
  EXPECT_EQ(grey.data, back.data);
}

TEST(ImageCodec, FlatHeightIsStraightUp) {
  const Pixels normal = HeightToNormal(Grey(4, 4, 90), 4.0, true, true);
  ASSERT_EQ(48u, normal.data.size());
  for (std::size_t index = 0; index < normal.data.size(); index += 3) {
    EXPECT_EQ(128, normal.data[index]);
    EXPECT_EQ(128, normal.data[index + 1]);
    EXPECT_EQ(255, normal.data[index + 2]);
  }
}

// A ramp rising to the right tilts the normals to the left (x below the
// middle); at the right edge a repeating texture meets the ramp's start
// again, a clamped one does not.
TEST(ImageCodec, SlopesTiltAndEdgesWrapOnlyWhenRepeating) {
  Pixels ramp = Grey(4, 1, 0);
  for (int x = 0; x < 4; ++x) ramp.data[static_cast<std::size_t>(x)] = static_cast<unsigned char>(x * 80);
  const Pixels clamped = HeightToNormal(ramp, 4.0, false, false);
  const Pixels wrapped = HeightToNormal(ramp, 4.0, true, false);
  EXPECT_LT(clamped.data[3], 128);      // pixel 1 leans left
  EXPECT_EQ(128, clamped.data[4]);      // and not up or down
  EXPECT_LT(clamped.data[9], 128);      // the last one, clamped, still leans left
  EXPECT_GT(wrapped.data[9], 128);      // wrapped, it meets the drop back to 0
}

}  // namespace
}  // namespace gltf
}  // namespace Norva
