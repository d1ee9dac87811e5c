// SPDX-License-Identifier: Apache-2.0
// Metadata an input brings along is bounded before it is kept: PNG text and profiles that
// expand far beyond the file are left out before libpng expands them, and XMP, EXIF and the
// like past their bound are dropped for every format, each with a note; the pixels are kept.
#include <sys/resource.h>

#include <string>
#include <vector>

#include "cli_support.h"
#include "png_chunks.h"

namespace {

using namespace colorphrase::cli_test_support;
using colorphrase::test_support::png_chunk;
using colorphrase::test_support::png_with_chunks;
using colorphrase::test_support::ztxt_chunk;

// The names of the text and binary fields of an image file, as libvips reads them.
std::vector<std::string> metadata_fields(const fs::path& path) {
  std::vector<std::string> names;
  VipsImage* image = vips_image_new_from_file(path.c_str(), nullptr);
  if (image == nullptr) {
    vips_error_clear();
    return names;
  }
  gchar** fields = vips_image_get_fields(image);
  for (gchar** field = fields; *field != nullptr; ++field) {
    const GType type = vips_image_get_typeof(image, *field);
    if (type == VIPS_TYPE_BLOB || type == G_TYPE_STRING || type == VIPS_TYPE_REF_STRING)
      names.emplace_back(*field);
  }
  g_strfreev(fields);
  g_object_unref(image);
  return names;
}

bool has_field(const std::vector<std::string>& fields, const std::string& part) {
  return std::any_of(fields.begin(), fields.end(),
                     [&](const std::string& f) { return f.find(part) != std::string::npos; });
}

TEST_F(cli_test, png_text_and_profiles_are_kept_up_to_their_bounds) {
  const std::string mib(1 << 20, 'x');
  const std::string bomb = ztxt_chunk("Comment", 48 << 20);
  struct png_case {
    const char* name;
    std::vector<std::string> chunks;
    bool dropped;      // a note says some were dropped
    const char* kept;  // a field the output still has ("" for none)
  };
  const png_case cases[] = {
      {"a short title", {png_chunk("tEXt", std::string("Title\0A flower", 14))}, false, "Title"},
      {"a short packed comment", {ztxt_chunk("Comment", 2000)}, false, "Comment"},
      // About 390 KB that hold 384 MiB of text.
      {"eight packed texts of 48 MiB", std::vector<std::string>(8, bomb), true, ""},
      {"a plain text of 2 MiB",
       {png_chunk("tEXt", "Big" + std::string(1, '\0') + mib + mib)},
       true,
       ""},
      // Four of just under 1 MiB fit in all; the fifth does not.
      {"five texts of 1 MiB",
       {ztxt_chunk("T1", (1 << 20) - 64), ztxt_chunk("T2", (1 << 20) - 64),
        ztxt_chunk("T3", (1 << 20) - 64), ztxt_chunk("T4", (1 << 20) - 64),
        ztxt_chunk("T5", (1 << 20) - 64)},
       true,
       "T4"},
      {"a packed profile of 40 MiB",
       {png_chunk("iCCP", std::string("icc\0\0", 5) +
                              colorphrase::test_support::deflated(std::string(40 << 20, 'p')))},
       true,
       ""},
  };
  int number = 0;
  for (const png_case& c : cases) {
    SCOPED_TRACE(c.name);
    // A name of its own for each, as libvips caches what it opened by the file's name.
    const fs::path input = path("in" + std::to_string(number) + ".png");
    const fs::path output = path("out" + std::to_string(number++) + ".png");
    write_file(input, png_with_chunks(c.chunks));
    // Within an address space a tenth of what the text would expand to.
    const std::string prefix =
#ifndef COLORPHRASE_CLI_SANITIZED
        "ulimit -v 1000000;";
#else
        "";
#endif
    const run_result result =
        run({"apply", input, output, "--phrase", "Make reds more vivid."}, "/dev/null", prefix);
    ASSERT_EQ(result.code, 0) << result.err;
    EXPECT_EQ(result.err.find("dropped") != std::string::npos, c.dropped) << result.err;
    if (c.dropped) {
      EXPECT_NE(result.err.find("note: "), std::string::npos) << result.err;
      EXPECT_NE(result.err.find("at most 1 MiB an item"), std::string::npos) << result.err;
    }
    const std::vector<std::string> fields = metadata_fields(output);
    if (*c.kept != '\0') {
      EXPECT_TRUE(has_field(fields, c.kept)) << c.kept;
    }
    EXPECT_FALSE(has_field(fields, "T5"));
    EXPECT_TRUE(load(output).has_value());
  }
}

TEST_F(cli_test, metadata_past_its_bound_is_dropped_in_every_format) {
  // 2 MiB of XMP, which TIFF and WebP store as it is.
  const std::string xmp =
      "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">" + std::string(2 << 20, ' ') + "</x:xmpmeta>";
  for (const char* format : {"tif", "webp", "png"}) {
    SCOPED_TRACE(format);
    VipsImage* image = to_vips(make_pixels(16, 16, 3));
    vips_image_set_blob_copy(image, "xmp-data", xmp.data(), xmp.size());
    const fs::path input = path(std::string("in.") + format);
    ASSERT_TRUE(save(image, input));
    g_object_unref(image);
    ASSERT_TRUE(has_field(metadata_fields(input), "xmp-data"));
    const fs::path output = path(std::string("out-") + format + ".tif");
    const run_result result = run({"apply", input, output, "--phrase", "Make reds more vivid."});
    ASSERT_EQ(result.code, 0) << result.err;
    EXPECT_NE(result.err.find("dropped"), std::string::npos) << result.err;
    EXPECT_FALSE(has_field(metadata_fields(output), "xmp-data"));
  }
}

TEST_F(cli_test, a_text_chunk_longer_than_the_file_is_truncation_not_a_gigabyte) {
  // The chunk's length says 1.7 GB; the pixels and the end follow within a few bytes. libpng
  // would allocate the 1.7 GB before finding the end of the file.
  const std::string png = png_with_chunks(
      {std::string("\x69\x6e\x67\x61iTXt", 8) + "XML:com.adobe.xmp" + std::string(5, '\0')});
  write_file(path("in.png"), png);
  const std::string prefix =
#ifndef COLORPHRASE_CLI_SANITIZED
      "ulimit -v 1000000;";
#else
      "";
#endif
  const run_result result = run({"apply", path("in.png"), path("out.png")}, "/dev/null", prefix);
  EXPECT_EQ(result.code, 2) << result.err;
  EXPECT_EQ(result.err.find("memory"), std::string::npos) << result.err;
  EXPECT_FALSE(fs::exists(path("out.png")));
}

#ifndef COLORPHRASE_CLI_SANITIZED
// Four texts of just under 1 MiB each are within the bounds, and GLib allocates each: under a
// tight address-space limit one of those allocations fails, somewhere in the sweep. GLib would
// end the process with SIGTRAP; the program ends with its own message and exit code 3.
TEST_F(cli_test, a_failed_allocation_in_glib_ends_the_run_with_out_of_memory) {
  std::vector<std::string> texts;
  for (const char* keyword : {"T1", "T2", "T3", "T4"})
    texts.push_back(ztxt_chunk(keyword, (1 << 20) - 64));
  write_file(path("in.png"), png_with_chunks(texts));
  for (int limit = 130000; limit <= 260000; limit += 10000) {
    SCOPED_TRACE("ulimit -v " + std::to_string(limit));
    const run_result result =
        run({"apply", path("in.png"), path("out.png"), "--phrase", "Make reds more vivid.", "-q"},
            "/dev/null", "ulimit -v " + std::to_string(limit) + ";");
    EXPECT_TRUE(result.code == 0 || result.code == 3) << result.code << " " << result.err;
    if (result.err.find("failed to allocate") != std::string::npos) {
      EXPECT_EQ(result.code, 3);
      EXPECT_NE(result.err.find("colorphrase: error: out of memory"), std::string::npos)
          << result.err;
    }
    EXPECT_EQ(result.err.find("corrupt"), std::string::npos) << result.err;
    EXPECT_EQ(stray_files({"in.png", "out.png"}), std::vector<std::string>{});
    fs::remove(path("out.png"));
  }
}
#endif

}  // namespace
