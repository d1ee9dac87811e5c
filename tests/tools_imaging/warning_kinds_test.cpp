// SPDX-License-Identifier: Apache-2.0
// Warnings that libvips, libpng, libjpeg, libtiff and libexif give on real files, sorted by what
// they concern: a warning about the pixels fails the input, one about metadata never does.
#include <gtest/gtest.h>

#include <string>

#include "imaging/warning_kinds.h"

namespace {

struct warning_case {
  const char* text;
  bool metadata;
};

const warning_case cases[] = {
    // Debian's libjxl-testdata wide-gamut PNGs, and other PNG chunk complaints.
    {"iCCP: profile 'Photoshop ICC profile': 0h: PCS illuminant is not D50", true},
    {"iCCP: known incorrect sRGB profile", true},
    {"tEXt: invalid keyword", true},
    {"IDAT: Too much image data", false},
    {"IHDR: CRC error", false},
    // A photo TIFF's IPTC block of an odd length, and tags.
    {"rounding up IPTC data length", true},
    {"TIFFReadDirectory: Unknown field with tag 50341 (0xc4a5) encountered", true},
    {"exif: unable to load exif data", true},
    // The pixel data.
    {"VipsJpeg: Premature end of input file", false},
    {"VipsJpeg: Corrupt JPEG data: premature end of data segment", false},
    {"VipsJpeg: Corrupt JPEG data: bad Huffman code", false},
    {"TIFFFillStrip: Read error on strip 3; got 100 bytes, expected 4096", false},
    {"libpng read error", false},
    {"something no reader has said before", false},
};

TEST(WarningKinds, MetadataAndProfileWarningsAreToldFromPixelData) {
  for (const warning_case& c : cases)
    EXPECT_EQ(colorphrase::tools::is_metadata_warning(c.text), c.metadata) << c.text;
}

}  // namespace
