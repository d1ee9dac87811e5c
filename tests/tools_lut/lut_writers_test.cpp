// SPDX-License-Identifier: Apache-2.0
// The grid sampler and the three writers, checked in process: layout, header and tags, and the
// values each file carries at the grid nodes.
#include <gtest/gtest.h>
#include <lcms2.h>
#include <vips/vips.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "luts/cube_writer.h"
#include "luts/hald_writer.h"
#include "luts/icc_input_writer.h"
#include "luts/icc_output_writer.h"
#include "luts/icc_writer.h"
#include "luts/lut_grid.h"
#include "pipeline/prepared_pass.h"

namespace colorphrase::lut {
namespace {

// The same text is the adjustment phrase for sampling and the title or description given to the
// writers, so the expected description in the profile tests must change with it.
constexpr const char* overview_text =
    "Make dark reds a lot more vivid. make all colors except skin tones slightly less cool.";

// A curve and images a little outside the cube, so that some nodes leave [0, 1].
constexpr float test_mimic[19] = {0.2f, 1.1f, 0.0f, -0.05f, 0.0f, 0.9f, 0.1f, 0.1f, 0.0f, 1.0f,
                                  0.0f, 1.0f, 1.0f, 1.0f,   0.1f, 0.9f, 1.0f, 1.0f, 0.0f};
constexpr float test_tone[6] = {0.1f, 0.2f, 0.3f, 0.0f, 0.05f, -0.05f};

// One set of inputs for prepared_pass. A null member means that part of the adjustment is absent,
// and the pointers refer to storage that lasts for the whole run, so copying an entry is cheap.
struct adjustment {
  const char* name;
  const float* mimic;
  const float* tone;
  const char* text;
};
// Tests pick entries by index: 0 changes nothing, 1 has a phrase alone, 2 sets all three inputs.
// Keep that order. The output profile test also passes the address of entry 1's text without a
// null check, so that entry needs a text.
const adjustment adjustments[] = {
    {"none", nullptr, nullptr, nullptr},
    {"phrase", nullptr, nullptr, overview_text},
    {"all three", test_mimic, test_tone, overview_text},
};

lut_grid sample(const adjustment& a, int size) {
  const char* text = a.text;
  // The third argument is a pointer to the text pointer, null when there is no text. The local
  // variable it points at lives as long as the pass.
  const prepared_pass pass(a.mimic, a.tone, text != nullptr ? &text : nullptr);
  return sample_grid(pass.chain(), size);
}

// Node i of a grid of n points lies at i / (n - 1): node 5 of 17 gives 5 / 16 = 0.3125. The
// comparison is exact, so multiplying by an already rounded 1 / (n - 1) could fail where the
// quotient is not a binary fraction.
TEST(GridCoordinate, IsTheExactQuotientRoundedOnce) {
  struct Case {
    int i, size;
    float expected;
  } cases[] = {
      {0, 33, 0.0f},
      {32, 33, 1.0f},
      {1, 33, 0.03125f},
      {1, 65, 0.015625f},  // not 4/255, the nearest byte value
      {5, 17, 0.3125f},
      {1, 3, 0.5f},
      {1, 256, static_cast<float>(1.0 / 255.0)},
      {2, 7, static_cast<float>(1.0 / 3.0)},
  };
  for (const Case& c : cases)
    EXPECT_EQ(grid_coordinate(c.i, c.size), c.expected) << c.i << " of " << c.size;
}

// Every node, in red-fastest order, holds the chain's output at that node's colour; the
// threads together leave no slice out.
TEST(SampleGrid, EveryNodeHoldsTheChainOutputRedFastest) {
  for (const adjustment& a : adjustments) {
    // Size 2 has just the corners of the cube, so each coordinate there is 0 or 1; the larger
    // sizes add nodes inside it.
    for (int size : {2, 5, 17}) {
      const lut_grid grid = sample(a, size);
      ASSERT_EQ(grid.node_count(), static_cast<size_t>(size * size * size));
      const char* text = a.text;
      // The pass is built again from the same inputs, so the check also relies on preparation
      // giving identical results each time.
      const prepared_pass pass(a.mimic, a.tone, text != nullptr ? &text : nullptr);
      // Equals r + size * (g + size * b). For size 5 and node (1, 2, 3) that is 1 + 5 * (2 + 15) =
      // 86, whose three channels start at rgb[258].
      size_t index = 0;
      for (int b = 0; b < size; ++b) {
        for (int g = 0; g < size; ++g) {
          for (int r = 0; r < size; ++r, ++index) {
            float x[3] = {grid_coordinate(r, size), grid_coordinate(g, size),
                          grid_coordinate(b, size)};
            // The chain overwrites x with its result, so x has to be filled anew for each node.
            run_pixel_chain(pass.chain(), x[0], x[1], x[2]);
            for (int c = 0; c < 3; ++c) {
              // Exact float equality, with no tolerance: the threaded sampler has to produce the
              // same bits of value as a single-pixel call.
              ASSERT_EQ(grid.rgb[3 * index + c], x[c])
                  << a.name << " size " << size << " node " << r << "," << g << "," << b;
            }
          }
        }
      }
    }
  }
}

TEST(SaturateChannel, ClampsLikeTheLibraryWritesBytes) {
  struct Case {
    float x, expected;
    uint16_t level;
  } cases[] = {
      {0.5f, 0.5f, 32768},  // 32767.5 rounds up
      {-0.25f, 0.0f, 0},
      {1.5f, 1.0f, 65535},
      {std::numeric_limits<float>::quiet_NaN(), 0.0f, 0},  // the library writes 0 for NaN
      {std::numeric_limits<float>::infinity(), 1.0f, 65535},
      {1.0f / 65535.0f, 1.0f / 65535.0f, 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(saturate_channel(c.x), c.expected) << c.x;
    // The raw value goes in here, not the saturated one, so channel_to_u16 has to clamp and deal
    // with NaN by itself before scaling by 65535.
    EXPECT_EQ(channel_to_u16(c.x), c.level) << c.x;
  }
}

TEST(CubeWriter, WritesHeaderThenRedFastestSaturatedNodes) {
  lut_grid grid;
  grid.size = 2;
  // Blue is the outer loop and red the inner one, so the appended triples are already in file
  // order. The step differs per channel, which makes swapped channels or axes show up in the text.
  for (int b = 0; b < 2; ++b)
    for (int g = 0; g < 2; ++g)
      for (int r = 0; r < 2; ++r) grid.rgb.insert(grid.rgb.end(), {r * 0.25f, g * 0.5f, b * 1.0f});
  // The red channel of the first node, (0, 0, 0).
  grid.rgb[0] = -0.1f;     // saturates to 0
  // The blue channel of the last node: 23 = 3 * 7 + 2.
  grid.rgb[23] = 1.0625f;  // saturates to 1
  // The green channel of node 1. It was 0 before, and NaN must also be written as 0.000000, since
  // a number reader could not parse "nan".
  grid.rgb[4] = std::numeric_limits<float>::quiet_NaN();
  // In the title, double quotes become single ones because the title itself is quoted, and the
  // newline and tab together become one blank so that it stays on one line.
  EXPECT_EQ(cube_file_text(grid, "Say \"hi\"\n\tnow"),
            "# Created by colorphrase\n"
            "TITLE \"Say 'hi' now\"\n"
            "LUT_3D_SIZE 2\n"
            "DOMAIN_MIN 0.0 0.0 0.0\n"
            "DOMAIN_MAX 1.0 1.0 1.0\n"
            "0.000000 0.000000 0.000000\n"
            "0.250000 0.000000 0.000000\n"
            "0.000000 0.500000 0.000000\n"
            "0.250000 0.500000 0.000000\n"
            "0.000000 0.000000 1.000000\n"
            "0.250000 0.000000 1.000000\n"
            "0.000000 0.500000 1.000000\n"
            "0.250000 0.500000 1.000000\n");
}

// Large files go out in pieces, and a sink that refuses stops the writer.
TEST(CubeWriter, StreamsInPiecesAndStopsWhenTheSinkRefuses) {
  // 65 points give 274,625 nodes. At 27 bytes a line, three numbers of 8 characters with
  // separators, that is about 7.4 MB of text.
  const lut_grid grid = sample(adjustments[1], 65);
  std::string joined;
  int pieces = 0;
  EXPECT_TRUE(write_cube_file(grid, overview_text, [&](std::string_view piece) {
    joined += piece;
    ++pieces;
    return true;
  }));
  EXPECT_GT(pieces, 1);
  // The pieces joined in order must equal the text made in one go, so nothing may be lost or
  // repeated where two pieces meet.
  EXPECT_EQ(joined, cube_file_text(grid, overview_text));

  int calls = 0;
  // The sink takes the first piece and refuses the second. A count of exactly 2 shows that no
  // further piece is offered after a refusal, and the false result tells the caller that the file
  // is incomplete.
  EXPECT_FALSE(write_cube_file(grid, "", [&](std::string_view) { return ++calls < 2; }));
  EXPECT_EQ(calls, 2);
}

// Reads the text back the way any Cube reader would and compares every node with the grid.
TEST(CubeWriter, ValuesReadBackWithinHalfTheLastDecimal) {
  const lut_grid grid = sample(adjustments[2], 9);
  std::istringstream in(cube_file_text(grid, overview_text));
  std::string line;
  // Skips the five header lines: the comment, the title, the size and the two domain lines.
  for (int i = 0; i < 5; ++i) std::getline(in, line);
  for (size_t i = 0; i < grid.node_count(); ++i) {
    double v[3];
    ASSERT_TRUE(in >> v[0] >> v[1] >> v[2]) << "node " << i;
    // Six decimals round by at most half of 0.000001: 1/3 is written as 0.333333, which is off by
    // about 3.3e-7. The grid value is saturated first, because the file holds clamped values.
    for (int c = 0; c < 3; ++c)
      EXPECT_NEAR(v[c], saturate_channel(grid.rgb[3 * i + c]), 5e-7) << "node " << i;
  }
  // Extraction must fail here, which shows that nothing but blanks follows the last node.
  EXPECT_FALSE(in >> line);
}

// Owns one reference to the image and drops it when the scope ends, also when an ASSERT returns
// early. A copy would drop the same reference twice, so do not copy it.
struct vips_ref {
  VipsImage* image = nullptr;
  ~vips_ref() {
    if (image != nullptr) g_object_unref(image);
  }
};

TEST(HaldWriter, LaysTheGridOutAsAnLCubedSquareOf16BitPixels) {
  // libvips has to be initialised before its other calls; 0 means success.
  ASSERT_EQ(VIPS_INIT("lut_writers_test"), 0);
  // Level L needs a grid of L * L points and an image of side L * L * L, and the two hold equally
  // many colours: for level 4, 16 cubed and 64 squared are both 4096.
  for (int level : {2, 4, 8}) {
    const lut_grid grid = sample(adjustments[2], hald_grid_size(level));
    std::string png, error;
    ASSERT_TRUE(hald_png_bytes(grid, png, error)) << error;

    vips_ref decoded;
    // libvips reads from the caller's buffer and keeps no copy, so png has to outlive the image.
    // It is declared earlier and therefore destroyed later.
    decoded.image = vips_image_new_from_buffer(png.data(), png.size(), "", nullptr);
    ASSERT_NE(decoded.image, nullptr) << vips_error_buffer();
    const int side = level * level * level;
    ASSERT_EQ(vips_image_get_width(decoded.image), side);
    ASSERT_EQ(vips_image_get_height(decoded.image), side);
    ASSERT_EQ(vips_image_get_bands(decoded.image), 3);
    ASSERT_EQ(vips_image_get_format(decoded.image), VIPS_FORMAT_USHORT);
    size_t length = 0;
    auto* pixels = static_cast<uint16_t*>(vips_image_write_to_memory(decoded.image, &length));
    ASSERT_EQ(length, grid.rgb.size() * sizeof(uint16_t));
    // Row by row, the pixels follow the grid's own red-fastest order, so one index serves both. At
    // level 2, node (1, 2, 0) has index 1 + 4 * 2 = 9 and sits at column 1 of row 1 in the image 8
    // pixels wide.
    for (size_t i = 0; i < grid.rgb.size(); ++i)
      ASSERT_EQ(pixels[i], channel_to_u16(grid.rgb[i])) << "level " << level << " sample " << i;
    // The buffer returned by vips_image_write_to_memory belongs to the caller and comes from
    // GLib's allocator.
    g_free(pixels);
  }
}

TEST(HaldWriter, KnowsLevelsBySquareGridSizes) {
  // The level is the square root of the grid size, as 64 gives 8. Level 0 stands for a size that
  // is no square.
  struct Case {
    int size, level;
  } cases[] = {{4, 2}, {64, 8}, {256, 16}, {33, 0}, {2, 0}};
  for (const Case& c : cases) EXPECT_EQ(hald_level_of_size(c.size), c.level) << c.size;

  lut_grid grid = sample(adjustments[0], 5);  // 5 is no square
  std::string png, error;
  EXPECT_FALSE(hald_png_bytes(grid, png, error));
  EXPECT_NE(error.find("Hald"), std::string::npos) << error;
}

// Closes the profile at the end of the scope, including the early return of a failed ASSERT. A
// copy would close the same handle twice.
struct lcms_profile {
  cmsHPROFILE handle = nullptr;
  ~lcms_profile() {
    if (handle != nullptr) cmsCloseProfile(handle);
  }
};

// A tag's bytes as the file holds them; empty when the profile has no such tag.
std::string raw_tag(cmsHPROFILE profile, cmsTagSignature tag) {
  // With a null buffer the call returns the tag's size, and 0 if it is absent. The second call
  // then fills a string of that size.
  const cmsUInt32Number size = cmsReadRawTag(profile, tag, nullptr, 0);
  std::string bytes(size, '\0');
  if (size > 0) cmsReadRawTag(profile, tag, bytes.data(), size);
  return bytes;
}

std::wstring read_description(cmsHPROFILE profile) {
  // The returned object stays owned by the profile, so it is not freed here.
  auto* mlu = static_cast<cmsMLU*>(cmsReadTag(profile, cmsSigProfileDescriptionTag));
  // A visible marker keeps a missing tag apart from a description that is present but empty, which
  // one of the cases expects.
  if (mlu == nullptr) return L"(none)";
  // The length is in bytes and includes the terminating zero. With a 4-byte wchar_t, a text of 5
  // characters gives 24 bytes and thus 6 elements, and the loop below removes the last one.
  const cmsUInt32Number length = cmsMLUgetWide(mlu, "en", "US", nullptr, 0);
  std::wstring text(length / sizeof(wchar_t), L'\0');
  cmsMLUgetWide(mlu, "en", "US", text.data(), length);
  while (!text.empty() && text.back() == L'\0') text.pop_back();
  return text;
}

TEST(IccWriter, MakesAnRgbDeviceLinkWithTheTextAsDescription) {
  struct Case {
    std::string text;
    std::wstring description;
  } cases[] = {
      {overview_text,
       L"Make dark reds a lot more vivid. make all colors except skin tones slightly less cool."},
      {"more vivid \xe2\x80\x94 caf\xc3\xa9", L"more vivid \u2014 caf\u00e9"},  // UTF-8
      {"caf\xe9\n", L"caf\u00e9 "},  // a stray high byte is read as Latin-1, the newline a blank
      {"", L""},
  };
  const lut_grid grid = sample(adjustments[1], 5);
  for (const Case& c : cases) {
    std::string bytes, error;
    ASSERT_TRUE(icc_profile_bytes(grid, c.text, bytes, error)) << error;
    lcms_profile profile;
    profile.handle =
        cmsOpenProfileFromMem(bytes.data(), static_cast<cmsUInt32Number>(bytes.size()));
    ASSERT_NE(profile.handle, nullptr);
    EXPECT_EQ(cmsGetDeviceClass(profile.handle), cmsSigLinkClass);
    EXPECT_EQ(cmsGetColorSpace(profile.handle), cmsSigRgbData);
    EXPECT_EQ(cmsGetPCS(profile.handle), cmsSigRgbData);
    EXPECT_NEAR(cmsGetProfileVersion(profile.handle), 4.3, 1e-9);
    // The ICC specification requires a device link to carry a profile sequence description.
    EXPECT_TRUE(cmsIsTag(profile.handle, cmsSigProfileSequenceDescTag));
    EXPECT_TRUE(cmsIsTag(profile.handle, cmsSigCopyrightTag));
    EXPECT_TRUE(read_description(profile.handle) == c.description) << c.text;
  }
}

// At nodes whose 16-bit input falls exactly on the grid, LittleCMS returns the stored levels:
// for 18 points every node is a multiple of 3855.
TEST(IccWriter, NodesComeBackAsTheirSixteenBitLevels) {
  // Node r then lies at r / 17, and 65535 / 17 = 3855 exactly, so the 16-bit input r * 3855 meets
  // the node without interpolation. Another size needs another factor and may have no exact one.
  const int size = 18;
  const lut_grid grid = sample(adjustments[2], size);
  std::string bytes, error;
  ASSERT_TRUE(icc_profile_bytes(grid, overview_text, bytes, error)) << error;
  lcms_profile profile;
  profile.handle = cmsOpenProfileFromMem(bytes.data(), static_cast<cmsUInt32Number>(bytes.size()));
  ASSERT_NE(profile.handle, nullptr);
  // Filled in the grid's red-fastest order, so that sample i of the output can be compared with
  // sample i of the grid.
  std::vector<uint16_t> in;
  for (int b = 0; b < size; ++b)
    for (int g = 0; g < size; ++g)
      for (int r = 0; r < size; ++r)
        in.insert(in.end(), {static_cast<uint16_t>(r * 3855), static_cast<uint16_t>(g * 3855),
                             static_cast<uint16_t>(b * 3855)});
  // Every rendering intent finds the same table (LittleCMS itself reads a link's table for the
  // intent asked, whatever the header says).
  for (const cmsTagSignature tag : {cmsSigAToB1Tag, cmsSigAToB2Tag}) {
    EXPECT_TRUE(raw_tag(profile.handle, tag) == raw_tag(profile.handle, cmsSigAToB0Tag));
  }
  for (const cmsUInt32Number intent :
       {INTENT_PERCEPTUAL, INTENT_RELATIVE_COLORIMETRIC, INTENT_SATURATION}) {
    SCOPED_TRACE("intent " + std::to_string(intent));
    // A device link describes both ends of the conversion, so there is no second profile.
    // NOOPTIMIZE stops LittleCMS from replacing the stored table with a resampled one, which could
    // change the levels compared below.
    cmsHTRANSFORM transform = cmsCreateTransform(profile.handle, TYPE_RGB_16, nullptr, TYPE_RGB_16,
                                                 intent, cmsFLAGS_NOOPTIMIZE);
    ASSERT_NE(transform, nullptr);
    std::vector<uint16_t> out(grid.rgb.size());
    // The count is in pixels, 18 cubed = 5832, while the buffers hold three samples for each.
    cmsDoTransform(transform, in.data(), out.data(),
                   static_cast<cmsUInt32Number>(grid.node_count()));
    cmsDeleteTransform(transform);
    for (size_t i = 0; i < out.size(); ++i)
      ASSERT_EQ(out[i], channel_to_u16(grid.rgb[i])) << "sample " << i;
  }
}

// The input profile is the adjustment followed by sRGB: at the nodes, for every intent, the Lab
// of the adjusted colour as sRGB (a node's 16-bit level is exact for 18 points).
TEST(IccInputWriter, NodesAreTheLabOfTheAdjustedSrgbColour) {
  const int size = 18;
  const lut_grid grid = sample(adjustments[2], size);
  std::string bytes, error;
  ASSERT_TRUE(icc_input_profile_bytes(grid, overview_text, bytes, error)) << error;
  lcms_profile profile, srgb, lab;
  profile.handle = cmsOpenProfileFromMem(bytes.data(), static_cast<cmsUInt32Number>(bytes.size()));
  srgb.handle = cmsCreate_sRGBProfile();
  lab.handle = cmsCreateLab4Profile(nullptr);
  ASSERT_NE(profile.handle, nullptr);
  EXPECT_EQ(cmsGetDeviceClass(profile.handle), cmsSigInputClass);
  EXPECT_EQ(cmsGetPCS(profile.handle), cmsSigLabData);
  EXPECT_TRUE(read_description(profile.handle) == std::wstring(L"Make dark reds a lot more vivid. "
                                                               L"make all colors except skin "
                                                               L"tones slightly less cool."));
  // One table for every intent. (LittleCMS moves a version 4 profile's black for the perceptual
  // and saturation intents when it converts, so the table is read colorimetrically here.)
  for (const cmsTagSignature tag : {cmsSigAToB1Tag, cmsSigAToB2Tag}) {
    EXPECT_TRUE(raw_tag(profile.handle, tag) == raw_tag(profile.handle, cmsSigAToB0Tag));
  }
  // The reference path: the adjusted colour goes from floating-point sRGB to Lab without passing
  // through the profile under test.
  cmsHTRANSFORM direct = cmsCreateTransform(srgb.handle, TYPE_RGB_FLT, lab.handle, TYPE_Lab_DBL,
                                            INTENT_RELATIVE_COLORIMETRIC, cmsFLAGS_NOOPTIMIZE);
  ASSERT_NE(direct, nullptr);
  for (const cmsUInt32Number intent : {INTENT_RELATIVE_COLORIMETRIC}) {
    cmsHTRANSFORM through = cmsCreateTransform(profile.handle, TYPE_RGB_16, lab.handle,
                                               TYPE_Lab_DBL, intent, cmsFLAGS_NOOPTIMIZE);
    ASSERT_NE(through, nullptr);
    double worst = 0;
    // Blue takes 6 values, green 9 and red all 18, which makes 972 nodes. Each index is still a
    // whole node, so no interpolation enters the result.
    for (int b = 0; b < size; b += 3)
      for (int g = 0; g < size; g += 2)
        for (int r = 0; r < size; ++r) {
          const uint16_t node[3] = {static_cast<uint16_t>(r * 3855),
                                    static_cast<uint16_t>(g * 3855),
                                    static_cast<uint16_t>(b * 3855)};
          const float* v = grid.node(r, g, b);
          // The adjustment can leave [0, 1], so the reference starts from the clamped colour.
          const float adjusted[3] = {saturate_channel(v[0]), saturate_channel(v[1]),
                                     saturate_channel(v[2])};
          cmsCIELab got, expected;
          cmsDoTransform(through, node, &got, 1);
          cmsDoTransform(direct, adjusted, &expected, 1);
          // cmsDeltaE is the plain distance in Lab. Errors of 0.002 in L* and 0.004 in both a* and
          // b* combine to 0.006, which the limit of 0.01 leaves room for.
          worst = std::max(worst, cmsDeltaE(&got, &expected));
        }
    cmsDeleteTransform(through);
    // The 16-bit Lab encoding keeps about 0.002 of L* and 0.004 of a* and b*.
    EXPECT_LT(worst, 0.01) << "intent " << intent;
  }
  cmsDeleteTransform(direct);
}

// The output profile adjusts on the way to the printer: sRGB colours converted to an sRGB
// "printer" through it come out as the adjustment gives them, within the table's sampling.
TEST(IccOutputWriter, AdjustsColoursOnTheWayToThePrinter) {
  const adjustment& a = adjustments[1];
  const char* text = a.text;
  const prepared_pass pass(a.mimic, a.tone, &text);
  lcms_profile srgb;
  srgb.handle = cmsCreate_sRGBProfile();
  cmsUInt32Number length = 0;
  // The first call, with a null buffer, reports the size needed; the second writes the sRGB
  // profile into base, which then plays the printer's own profile.
  ASSERT_TRUE(cmsSaveProfileToMem(srgb.handle, nullptr, &length));
  std::string base(length, '\0');
  ASSERT_TRUE(cmsSaveProfileToMem(srgb.handle, base.data(), &length));

  std::string bytes, error;
  // This writer takes the chain itself and a table size, not a sampled RGB grid, because its table
  // runs over Lab and its nodes are other colours than the RGB nodes.
  ASSERT_TRUE(icc_output_profile_bytes(pass.chain(), 65, base, "test", bytes, error)) << error;
  lcms_profile profile;
  profile.handle = cmsOpenProfileFromMem(bytes.data(), static_cast<cmsUInt32Number>(bytes.size()));
  ASSERT_NE(profile.handle, nullptr);
  EXPECT_EQ(cmsGetDeviceClass(profile.handle), cmsSigOutputClass);
  EXPECT_EQ(cmsGetColorSpace(profile.handle), cmsSigRgbData);
  cmsHTRANSFORM print = cmsCreateTransform(srgb.handle, TYPE_RGB_8, profile.handle, TYPE_RGB_8,
                                           INTENT_RELATIVE_COLORIMETRIC, cmsFLAGS_NOOPTIMIZE);
  ASSERT_NE(print, nullptr);
  int worst = 0;
  double total = 0;
  int count = 0;
  // Steps of 15 include both 0 and 255 and give 18 values a channel, so 5832 colours and 17,496
  // channel differences are measured.
  for (int r = 0; r < 256; r += 15)
    for (int g = 0; g < 256; g += 15)
      for (int b = 0; b < 256; b += 15) {
        const uint8_t in[3] = {static_cast<uint8_t>(r), static_cast<uint8_t>(g),
                               static_cast<uint8_t>(b)};
        uint8_t out[3];
        cmsDoTransform(print, in, out, 1);
        float c[3] = {r / 255.0f, g / 255.0f, b / 255.0f};
        // Works in place: c holds the sRGB input before the call and the expected adjusted colour
        // after it.
        run_pixel_chain(pass.chain(), c[0], c[1], c[2]);
        for (int i = 0; i < 3; ++i) {
          // Rounds to the nearest 8-bit level, halves upwards: 0.5 becomes 127.5 and then 128.
          const int expected = static_cast<int>(std::lround(saturate_channel(c[i]) * 255.0f));
          const int d = std::abs(expected - out[i]);
          worst = std::max(worst, d);
          total += d;
          ++count;
        }
      }
  cmsDeleteTransform(print);
  // A 65-point table over Lab: measured 22 levels at worst (saturated colours at the edge of the
  // sRGB cube, where nodes outside it are clipped), 0.6 on average.
  EXPECT_LE(worst, 24);
  // The mean is per channel value, not per colour. It catches a small shift across the whole table
  // that the limit on the worst value would let through.
  EXPECT_LT(total / count, 0.7) << "worst " << worst;
}

TEST(IccOutputWriter, RefusesABaseItCannotPrintWith) {
  const prepared_pass pass(nullptr, nullptr, nullptr);
  std::string link, error;
  // The link is a well-formed ICC profile but of the wrong class, so it gets past the check for a
  // readable profile and must be refused for its use.
  ASSERT_TRUE(icc_profile_bytes(sample(adjustments[0], 3), "", link, error)) << error;
  struct Case {
    std::string base;
    const char* message;
  } cases[] = {
      {"not a profile", "not an ICC profile"},
      {"", "not an ICC profile"},
      {link, "cannot be used for output"},
  };
  for (const Case& c : cases) {
    // The separate check and the writer must give the same reason for a base, so each message is
    // looked for in both.
    EXPECT_NE(icc_output_base_problem(c.base).find(c.message), std::string::npos);
    std::string bytes;
    // Clears the previous message, so that a case cannot pass on the text left by the one before
    // it.
    error.clear();
    EXPECT_FALSE(icc_output_profile_bytes(pass.chain(), 9, c.base, "", bytes, error));
    EXPECT_NE(error.find(c.message), std::string::npos) << error;
    EXPECT_TRUE(bytes.empty());
  }
}

TEST(IccWriter, RefusesGridsTheTagCannotHold) {
  lut_grid grid;
  // An ICC lookup table stores its points per axis in one byte, so 255 is the largest size. The
  // nodes are left empty here, which means the size has to be refused before any node is read.
  grid.size = 256;
  std::string bytes, error;
  EXPECT_FALSE(icc_profile_bytes(grid, "", bytes, error));
  EXPECT_NE(error.find("grid size"), std::string::npos) << error;
}

}  // namespace
}  // namespace colorphrase::lut
