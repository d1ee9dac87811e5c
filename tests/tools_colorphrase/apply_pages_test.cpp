// SPDX-License-Identifier: Apache-2.0
// colorphrase apply on inputs with pages, drawn inputs and embedded profiles: nothing dropped
// without a word.
#include "cli_support.h"

namespace {

using namespace colorphrase::cli_test_support;
using colorphrase::test_support::shell_quote;

// Runs the apply command on inputs built in the test's directory, then checks its exit code, its
// messages and the file it wrote. Helpers write stacked pages, a small PDF or a PNG with a
// profile, and others read page counts, pixels and profiles back through libvips, so the checks
// rest on the stored file as well as on what the program reports. Where pixels are compared, the
// expected ones come from reference() with the same phrase. A refused run must also give its
// reason, and in most such cases leave no output file.
const char* const phrase = "Make reds a lot more vivid.";

// Pages of one size stacked top to bottom, as libvips holds them.
bool save_pages(const pixels& stacked, int page_height, const fs::path& file) {
  VipsImage* image = to_vips(stacked);
  // libvips finds the page count by dividing the image height by this value: 32 rows with a page
  // height of 16 make two pages. Without it the saver would see one tall page.
  vips_image_set_int(image, VIPS_META_PAGE_HEIGHT, page_height);
  // With this interpretation libvips takes the fourth band as alpha.
  if (stacked.bands == 4) image->Type = VIPS_INTERPRETATION_sRGB;
  const bool ok = save(image, file);
  g_object_unref(image);
  return ok;
}

// Opening without a page option loads the first page only, but the count comes from the header's
// metadata, so it covers the whole file. A file that cannot be opened counts as 0, which no test
// expects, and its message is cleared from libvips's shared error buffer.
int page_count(const fs::path& file) {
  VipsImage* image = vips_image_new_from_file(file.c_str(), nullptr);
  if (image == nullptr) {
    vips_error_clear();
    return 0;
  }
  const int pages = vips_image_get_n_pages(image);
  g_object_unref(image);
  return pages;
}

// Every page of a file, stacked.
std::optional<pixels> load_pages(const fs::path& file) { return load(file.string() + "[n=-1]"); }

// The extensions of the two names choose the formats, so a row can also convert between formats,
// as from TIFF to WebP. Rows that are not exact are checked for page count and total height, not
// for pixel values.
struct pages_case {
  const char* input;
  const char* output;
  int bands;
  bool exact;  // the format holds the computed bytes (GIF quantises)
};

class multi_page : public cli_test, public ::testing::WithParamInterface<pages_case> {};

TEST_P(multi_page, keeps_every_page) {
  const pages_case& c = GetParam();
  const pixels stacked = make_pixels(24, 2 * 16, c.bands);
  ASSERT_TRUE(save_pages(stacked, 16, path(c.input)));
  ASSERT_EQ(page_count(path(c.input)), 2);
  // The expected pixels start from the input as decoded, not from the generated ones, because
  // saving the input may already have changed them.
  const std::optional<pixels> decoded = load_pages(path(c.input));
  ASSERT_TRUE(decoded);
  const run_result result = run({"apply", path(c.input), path(c.output), "--phrase", phrase});
  ASSERT_EQ(result.code, 0) << result.err;
  EXPECT_NE(result.err.find("all 2 pages processed"), std::string::npos) << result.err;
  EXPECT_EQ(page_count(path(c.output)), 2);
  const std::optional<pixels> written = load_pages(path(c.output));
  ASSERT_TRUE(written);
  if (c.exact) {
    EXPECT_TRUE(same_pixels(reference(*decoded, nullptr, nullptr, phrase), written));
  }
  // Two pages of 16 rows each, stacked.
  EXPECT_EQ(written->height, 32);
}

INSTANTIATE_TEST_SUITE_P(formats, multi_page,
                         ::testing::Values(pages_case{"two.tif", "out.tif", 3, true},
                                           pages_case{"two.gif", "out.gif", 4, false},
                                           pages_case{"two.webp", "out.webp", 4, false},
                                           pages_case{"two.tif", "out.webp", 3, false}),
                         [](const auto& info) {
                           // Both names are needed: two.tif is the input of two rows, and
                           // GoogleTest requires each parameter name in a suite to be unique.
                           return input_to_output_name(info.param.input, info.param.output);
                         });

TEST_F(cli_test, pages_a_format_cannot_hold_need_a_chosen_page) {
  const pixels stacked = make_pixels(20, 2 * 10, 3);
  ASSERT_TRUE(save_pages(stacked, 10, path("two.tif")));
  run_result result = run({"apply", path("two.tif"), path("out.png"), "--phrase", phrase});
  EXPECT_EQ(result.code, 1) << result.err;
  EXPECT_NE(result.err.find("two.tif: has 2 pages and .png holds one; take one with --page N"),
            std::string::npos)
      << result.err;
  // One newline means the refusal is a single line with nothing else around it.
  EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
  EXPECT_FALSE(fs::exists(path("out.png")));

  result = run({"apply", path("two.tif"), path("out.png"), "--phrase", phrase, "--page", "2"});
  ASSERT_EQ(result.code, 0) << result.err;
  // Pages count from 1, so page 2 is the lower half of the stack: it starts after 20 * 10 * 3 =
  // 600 bytes and runs to the end at 1200.
  pixels second{20, 10, 3, {stacked.data.begin() + ptrdiff_t{20} * 10 * 3, stacked.data.end()}};
  EXPECT_TRUE(same_pixels(reference(second, nullptr, nullptr, phrase), load(path("out.png"))));

  result = run({"apply", path("two.tif"), path("out.png"), "--page", "3"});
  EXPECT_EQ(result.code, 1) << result.err;
  EXPECT_NE(result.err.find("there is no page 3"), std::string::npos) << result.err;

  // --max-pixels counts the pages taken.
  result = run({"apply", path("two.tif"), path("all.tif"), "--max-pixels", "300"});
  // Both pages together are 20 x 20 = 400 pixels, over the limit of 300.
  EXPECT_EQ(result.code, 2) << result.err;
  EXPECT_NE(result.err.find("20 x 20 pixels is more than --max-pixels 300"), std::string::npos)
      << result.err;
  // The same limit admits one page, as 20 x 10 is 200 pixels.
  result = run({"apply", path("two.tif"), path("one.png"), "--max-pixels", "300", "--page", "1"});
  EXPECT_EQ(result.code, 0) << result.err;
}

// One inch square, drawn.
const char* const square_svg =
    "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"1in\" height=\"1in\" viewBox=\"0 0 10 10\">"
    "<rect width=\"10\" height=\"10\" fill=\"#c03020\"/></svg>";

// A PDF of `pages` pages, each one inch square.
std::string square_pdf(int pages) {
  // Object 1 is the catalog. Object 2, the page list, stays empty until the loop has collected the
  // page references.
  std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R >>", ""};
  std::string kids;
  for (int i = 0; i < pages; ++i) {
    // Each page takes two object numbers, itself and then its content stream: 3 and 4 for the
    // first page, 5 and 6 for the second. The pushes below must keep this order, as an object's
    // number is its index plus 1.
    const int page = 3 + 2 * i;
    kids += std::to_string(page) + " 0 R ";
    objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 72 72] /Contents " +
                      std::to_string(page + 1) + " 0 R >>");
    // Fills the whole 72 x 72 point page, which is one inch square.
    const std::string content = "0.75 0.2 0.1 rg 0 0 72 72 re f";
    objects.push_back("<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content +
                      "\nendstream");
  }
  objects[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages) + " >>";
  std::string pdf = "%PDF-1.4\n";
  std::vector<size_t> offsets;
  for (size_t i = 0; i < objects.size(); ++i) {
    // Taken before the object is appended, so that it is the byte position of its "N 0 obj" line,
    // which the cross-reference table has to give.
    offsets.push_back(pdf.size());
    pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
  }
  const size_t xref = pdf.size();
  // The count includes the free entry for object 0, hence the plus 1: a one-page file has four
  // objects and five entries.
  pdf += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
  for (size_t offset : offsets) {
    // An entry has a fixed width of 20 bytes: ten digits, a space, five digits, a space, the
    // letter, a space and the newline. With the terminating null it needs 21 of the 24.
    char line[24];
    std::snprintf(line, sizeof line, "%010zu 00000 n \n", offset);
    pdf += line;
  }
  pdf += "trailer\n<< /Size " + std::to_string(objects.size() + 1) +
         " /Root 1 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
  return pdf;
}

// As the drawings measure one inch, side is both the expected width and height in pixels and the
// resolution the message must name.
struct drawn_case {
  const char* file;
  std::vector<std::string> extra;
  int side;  // pixels, for one inch
};

class drawn_input : public cli_test, public ::testing::WithParamInterface<drawn_case> {};

TEST_P(drawn_input, is_rendered_at_print_resolution_and_says_so) {
  const drawn_case& c = GetParam();
  // The extension picks the content. The PDF has a single page because the output is a PNG, which
  // holds one.
  write_file(path(c.file), fs::path(c.file).extension() == ".svg" ? square_svg : square_pdf(1));
  std::vector<std::string> args = {"apply", path(c.file), path("out.png"), "--phrase", phrase};
  args.insert(args.end(), c.extra.begin(), c.extra.end());
  const run_result result = run(args);
  ASSERT_EQ(result.code, 0) << result.err;
  EXPECT_NE(result.err.find("rendered at " + std::to_string(c.side) + " dpi"), std::string::npos)
      << result.err;
  const std::optional<pixels> written = load(path("out.png"));
  ASSERT_TRUE(written);
  EXPECT_EQ(written->width, c.side);
  EXPECT_EQ(written->height, c.side);
}

INSTANTIATE_TEST_SUITE_P(drawings, drawn_input,
                         ::testing::Values(drawn_case{"square.svg", {}, 300},
                                           drawn_case{"square.svg", {"--dpi", "150"}, 150},
                                           drawn_case{"square.pdf", {}, 300},
                                           drawn_case{"square.pdf", {"--dpi", "96"}, 96}),
                         [](const auto& info) {
                           // Drops the leading dot, as GoogleTest does not accept it in a name,
                           // and adds the side to tell apart rows of one format, giving svg_300
                           // and svg_150.
                           return std::string(
                                      fs::path(info.param.file).extension().string().substr(1)) +
                                  "_" + std::to_string(info.param.side);
                         });

TEST_F(cli_test, dpi_on_an_input_that_is_not_drawn_is_noted_not_ignored) {
  ASSERT_TRUE(save(make_pixels(8, 8, 3), path("in.png")));
  const run_result result =
      run({"apply", path("in.png"), path("out.png"), "--phrase", phrase, "--dpi", "150"});
  ASSERT_EQ(result.code, 0) << result.err;
  EXPECT_NE(result.err.find("in.png: --dpi not used: only drawn inputs (PDF, SVG)"),
            std::string::npos)
      << result.err;
}

TEST_F(cli_test, a_two_page_pdf_keeps_both_pages_in_a_tiff) {
  write_file(path("two.pdf"), square_pdf(2));
  run_result result = run({"apply", path("two.pdf"), path("out.tif"), "--dpi", "72", "-q"});
  ASSERT_EQ(result.code, 0) << result.err;
  EXPECT_EQ(page_count(path("out.tif")), 2);
  // The rule for formats of one page holds for rendered pages too: the same PDF needs a chosen
  // page once the output is a PNG.
  result = run({"apply", path("two.pdf"), path("out.png"), "--dpi", "72"});
  EXPECT_EQ(result.code, 1) << result.err;
  EXPECT_NE(result.err.find("--page N"), std::string::npos) << result.err;
}

class profile_test : public cli_test {
 protected:
  // A PNG carrying a Display P3 profile.
  std::string make_p3_png() {
    VipsImage* image = to_vips(make_pixels(16, 16, 3));
    VipsImage* tagged = nullptr;
    // The generated pixels are read as sRGB and converted. The result carries the P3 profile as
    // metadata, which the PNG saver then embeds.
    EXPECT_EQ(vips_icc_transform(image, &tagged, "p3", "input_profile", "srgb", nullptr), 0);
    g_object_unref(image);
    EXPECT_TRUE(save(tagged, path("p3.png")));
    const void* data = nullptr;
    size_t length = 0;
    EXPECT_EQ(vips_image_get_blob(tagged, VIPS_META_ICC_NAME, &data, &length), 0);
    // The blob still belongs to the image, so its bytes are copied before the image is released.
    std::string profile(static_cast<const char*>(data), length);
    g_object_unref(tagged);
    return profile;
  }
  // Gives an empty string both for a file that cannot be opened and for one without a profile, so
  // either fails a comparison with a real profile.
  static std::string profile_of(const fs::path& file) {
    VipsImage* image = vips_image_new_from_file(file.c_str(), nullptr);
    if (image == nullptr) return "";
    const void* data = nullptr;
    size_t length = 0;
    std::string profile;
    if (vips_image_get_blob(image, VIPS_META_ICC_NAME, &data, &length) == 0)
      profile.assign(static_cast<const char*>(data), length);
    // Looking up a missing profile leaves a message in libvips's error buffer, which would
    // otherwise turn up in a later, unrelated error.
    vips_error_clear();
    g_object_unref(image);
    return profile;
  }
};

TEST_F(profile_test, an_embedded_profile_is_kept_or_the_run_fails) {
  const std::string profile = make_p3_png();
  for (const char* output : {"out.png", "out.tif", "out.jpg", "out.webp"}) {
    SCOPED_TRACE(output);
    const run_result result = run({"apply", path("p3.png"), path(output), "--phrase", phrase});
    ASSERT_EQ(result.code, 0) << result.err;
    // Compares the profile byte for byte, so a rewritten or substituted profile fails as well as a
    // missing one.
    EXPECT_EQ(profile_of(path(output)), profile);
    EXPECT_LE(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
  }
  run_result result = run({"apply", path("p3.png"), path("out.ppm"), "--phrase", phrase});
  EXPECT_EQ(result.code, 3) << result.err;
  EXPECT_NE(result.err.find(".ppm does not keep the input's embedded ICC profile"),
            std::string::npos)
      << result.err;
  EXPECT_NE(result.err.find(".png"), std::string::npos) << "names formats that keep it";
  EXPECT_NE(result.err.find("--drop-profile"), std::string::npos) << result.err;
  EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
  EXPECT_FALSE(fs::exists(path("out.ppm")));

  // The same conversion succeeds once the loss of the profile is asked for.
  result = run({"apply", path("p3.png"), path("out.ppm"), "--phrase", phrase, "--drop-profile"});
  EXPECT_EQ(result.code, 0) << result.err;
  EXPECT_TRUE(load(path("out.ppm")));
}

// A format that keeps the profile, told by its save options to drop it: the options are the
// cause, and the format is not recommended as a cure for itself.
TEST_F(profile_test, save_options_that_drop_the_profile_are_named_as_the_cause) {
  make_p3_png();
  // The save options follow the file name in the same argument, so they are joined as a string;
  // the file itself would be out.tif, the name checked at the end.
  const run_result result =
      run({"apply", path("p3.png"), path("out.tif").string() + "[strip]", "--phrase", phrase});
  EXPECT_EQ(result.code, 3) << result.err;
  EXPECT_NE(result.err.find("the save options [strip] drop the input's embedded ICC profile"),
            std::string::npos)
      << result.err;
  // The first and last positions are equal only if the extension does not occur twice, as it would
  // if the message named the output and then also suggested .tif.
  EXPECT_EQ(result.err.find(".tif"), result.err.rfind(".tif")) << "names .tif once" << result.err;
  EXPECT_NE(result.err.find("--drop-profile"), std::string::npos) << result.err;
  EXPECT_FALSE(fs::exists(path("out.tif")));
}

}  // namespace
