// SPDX-License-Identifier: Apache-2.0
// colorphrase serve's API without a browser, over loopback: what the page and scripts rely on
// (the explain JSON, renders holding the library's bytes, the LUT files of `colorphrase lut`)
// and what a hostile or careless client must not get (wrong Host, other origins, bad JSON,
// oversized bodies, path-like names, corrupt uploads, many renders at once).
#include <colorphrase/colorphrase.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vips/vips.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <future>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "common/core_interface.h"
#include "decoded_image.h"
#include "raw_http.h"
#include "server_process.h"
#include "temp_dir.h"
#include "test_chart.h"

namespace {

using json = nlohmann::json;
using serve_test::connect_to;
using serve_test::decode_png;
using serve_test::decoded;
using serve_test::read_answer;
using serve_test::request_head;
using serve_test::server_process;

// The library's own bytes for RGB pixels.
std::vector<uint8_t> library_pass(const decoded& image, const char* phrase, const float* tone,
                                  const float* mimic) {
  // Takes packed RGB only: the stride is width * 3, so callers check for three bands first where
  // the image could have another layout.
  std::vector<uint8_t> out(image.pixels.size());
  // The pass takes the address of a phrase pointer, hence this local copy; with no phrase it gets
  // a null address instead of a pointer to null.
  const char* text = phrase;
  const size_t stride = static_cast<size_t>(image.width) * 3;
  process_rgb8(image.pixels.data(), stride, out.data(), stride, image.width, image.height, mimic,
               tone, phrase != nullptr ? &text : nullptr);
  return out;
}

// The program's standard output (and its standard error, under `with_errors`).
std::string run_program(const std::vector<std::string>& args, int* status = nullptr,
                        bool with_errors = false) {
  // Builds one shell command line, runs it to its end and returns all it printed, untrimmed, so
  // that callers can compare it byte for byte.
  std::string command = COLORPHRASE_PROGRAM;
  for (const auto& arg : args) {
    command += " '";
    // A single quote cannot be escaped inside single quotes, so it closes the quoting, adds an
    // escaped quote and opens it again: it's becomes 'it'\''s'.
    for (char c : arg) command += c == '\'' ? std::string("'\\''") : std::string(1, c);
    command += "'";
  }
  // Standard input is /dev/null so that the program can never sit waiting for the terminal. The
  // pipe carries standard output alone unless standard error is folded into it here.
  command += with_errors ? " 2>&1 </dev/null" : " </dev/null";
  FILE* pipe = popen(command.c_str(), "r");
  std::string out;
  char buffer[4096];
  size_t n = 0;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  // pclose waits for the program to end and gives a wait status, not the exit code; WEXITSTATUS
  // takes the code out of it.
  const int code = pclose(pipe);
  if (status != nullptr) *status = WEXITSTATUS(code);
  return out;
}

// Reads in binary so that LUT and ICC bytes arrive unchanged. A file that cannot be opened gives
// an empty string, not an error.
std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream buffer;
  buffer << in.rdbuf();
  return buffer.str();
}

// Gives each test a server process of its own, started in SetUp and stopped in TearDown, so
// uploads made by one test are not there in the next. Requests go through client(), post_json()
// and render(); a test that needs odd headers or half a request opens its own connection to
// server_->port().
class ServeApi : public colorphrase::test_support::TempDirTest {
 public:
  ServeApi() : TempDirTest("serve_api_test_") {}

  static void SetUpTestSuite() {
    // libvips must be initialised before any image call in this process. Tests outside this
    // fixture have to do it themselves, as ServeBusy does.
    ASSERT_EQ(VIPS_INIT("serve_api_test"), 0);
    // The server closes connections whose bodies it refuses; the client must see an answer,
    // not die writing the rest.
    signal(SIGPIPE, SIG_IGN);
  }

  // The base class is set up first and torn down last, so its directory is there for as long as
  // the server runs.
  void SetUp() override {
    TempDirTest::SetUp();
    // Both limits are low so that tests can reach them cheaply: an announced body of 2 MiB is
    // already too large, and a fourth upload already pushes out the first.
    server_ = std::make_unique<server_process>(
        std::vector<std::string>{"--max-upload-mb", "1", "--max-uploads", "3"});
    // A failure here skips the test's body, but TearDown still runs. The server's own output goes
    // into the message, as it is the best clue to why it did not start.
    ASSERT_TRUE(server_->started()) << server_->output();
  }
  void TearDown() override {
    // Ctrl-C stops it cleanly, whatever the test did.
    EXPECT_EQ(server_->stop(), 0);
    // The exit code alone would not show that the shutdown path ran to its end, so the closing
    // message is looked for as well.
    EXPECT_NE(server_->output().find("colorphrase serve: stopped"), std::string::npos)
        << server_->output();
    TempDirTest::TearDown();
  }

  // Every call makes a new client, so requests share no connection, and threads that call this at
  // the same time do not wait for one another.
  httplib::Client client() const {
    httplib::Client c("127.0.0.1", server_->port());
    c.set_read_timeout(30);
    return c;
  }

  // The result is empty when no answer came at all, so callers test it before they read a status
  // or a body.
  httplib::Result post_json(const std::string& path, const json& body) const {
    return client().Post(path.c_str(), body.dump(), "application/json");
  }

  // Returns the PNG's bytes for a request that is expected to succeed. It uses EXPECT because
  // gtest's ASSERT macros only work in functions returning void; a request without an answer gives
  // "", which decode_png turns into width 0.
  std::string render(const json& body) const {
    const auto result = post_json("/api/render", body);
    EXPECT_TRUE(result);
    if (!result) return "";
    EXPECT_EQ(result->status, 200) << result->body;
    EXPECT_EQ(result->get_header_value("Content-Type"), "image/png");
    return result->body;
  }

  // Uploads 8-bit samples as a PNG; gives the image's id, or "" when it was refused.
  std::string upload_pixels(const std::vector<uint8_t>& samples, int width, int height, int bands,
                            const char* name) const {
    // libvips takes its own copy of the samples, so the vector need not outlive the image. The
    // vector has to hold width * height * bands bytes.
    VipsImage* image = vips_image_new_from_memory_copy(samples.data(), samples.size(), width,
                                                       height, bands, VIPS_FORMAT_UCHAR);
    void* buffer = nullptr;
    size_t length = 0;
    const int saved = vips_pngsave_buffer(image, &buffer, &length, nullptr);
    // Released before the result is checked, so that a failed save does not leak the image.
    g_object_unref(image);
    if (saved != 0) return "";
    // The encoded buffer belongs to GLib's allocator; it is copied into a string at once and then
    // given back with g_free.
    const std::string png(static_cast<char*>(buffer), length);
    g_free(buffer);
    // The name goes into the query as it stands, so callers must pass one that needs no
    // percent-encoding, such as "alpha.png".
    const auto uploaded =
        client().Post(("/api/images?name=" + std::string(name)).c_str(), png, "image/png");
    EXPECT_TRUE(uploaded);
    if (!uploaded || uploaded->status != 201) return "";
    return json::parse(uploaded->body)["id"];
  }

  // Held by pointer because the process starts in SetUp, where a failure can be asserted, and not
  // in the constructor.
  std::unique_ptr<server_process> server_;
};

TEST_F(ServeApi, PageComesWithItsPolicyAndNoCrossOriginAccess) {
  const auto page = client().Get("/");
  ASSERT_TRUE(page);
  EXPECT_EQ(page->status, 200);
  EXPECT_NE(page->body.find("<script"), std::string::npos);
  const std::string policy = page->get_header_value("Content-Security-Policy");
  EXPECT_NE(policy.find("script-src 'self'"), std::string::npos);
  EXPECT_NE(policy.find("frame-ancestors 'none'"), std::string::npos);
  // Without this header a browser keeps pages of other origins from reading the answer.
  EXPECT_FALSE(page->has_header("Access-Control-Allow-Origin"));
  // Every file the page names is served by the program itself.
  for (const char* asset : {"/app.js", "/app.css"}) {
    const auto file = client().Get(asset);
    ASSERT_TRUE(file);
    EXPECT_EQ(file->status, 200) << asset;
  }
  // An unknown path has to be a plain 404, not the page itself sent in its place.
  const auto missing = client().Get("/no-such-file.js");
  ASSERT_TRUE(missing);
  EXPECT_EQ(missing->status, 404);
}

// Sends each phrase along two routes, the API and the command line, and wants the same bytes from
// both. The API therefore has to match the command in spacing and line ends too, not only in the
// JSON's meaning.
TEST_F(ServeApi, ExplainAnswersExactlyWhatExplainJsonPrints) {
  // The list goes beyond well-formed phrases: an empty one and one without a closing full stop
  // must also be answered with 200, not refused.
  for (const std::string phrase :
       {"Make dark reds a lot more vivid. make all colors except skin tones slightly less cool.",
        "Make the reds more vivid.", "", "Make grey colours warmer.", "reds, more vivid"}) {
    const auto result = client().Post("/api/explain", phrase, "text/plain");
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status, 200);
    EXPECT_EQ(result->get_header_value("Content-Type"), "application/json");
    // The phrase reaches the command through a file written in binary, so both sides read exactly
    // the same bytes.
    const std::filesystem::path file = dir_ / "phrase.txt";
    std::ofstream(file, std::ios::binary) << phrase;
    EXPECT_EQ(result->body, run_program({"explain", "--json", "--phrase-file", file.string()}))
        << phrase;
  }
}

// Fetches the scaled picture through the "before" view, runs the library over those pixels here
// and compares that with the server's own render. Scaling after the pass instead of before it
// would give other pixels and fail.
TEST_F(ServeApi, RenderIsTheLibraryPassOverTheScaledImage) {
  const float tone[6] = {0.1f, 0.2f, -0.1f, 0.0f, 0.05f, 0.0f};
  // One number followed by two groups of nine, 19 in all, in the same order as in the mimic text
  // of the fourth case below.
  const float mimic[19] = {0.2f, 0.9f, 0.1f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.1f, 0.9f,
                           0.0f, 1.0f, 1.0f, 1.0f, 0.0f, 1.0f, 1.0f, 1.0f, 0.0f};
  const char* phrase = "Make dark reds a lot more vivid. Make skin tones slightly more warm.";
  struct render_case {
    json body;
    const char* phrase;
    const float* tone;
    const float* mimic;
  };
  // The same six tone values come as comma-separated text, as a JSON array and as space-separated
  // text, and each form must end in the same floats. The last case sends all three inputs at once;
  // the mimic floats survive the trip because JSON holds them as doubles, which represent every
  // float exactly.
  const render_case cases[] = {
      {{{"phrase", phrase}}, phrase, nullptr, nullptr},
      {{{"tone", "0.1,0.2,-0.1,0,0.05,0"}}, nullptr, tone, nullptr},
      {{{"tone", {0.1, 0.2, -0.1, 0, 0.05, 0}}}, nullptr, tone, nullptr},
      {{{"mimic", "# a file\n0.2\n0.9 0.1 0  0 1 0  0 0.1 0.9  0 1 1  1 0 1  1 1 0\n"}},
       nullptr,
       nullptr,
       mimic},
      {{{"phrase", phrase}, {"tone", "0.1 0.2 -0.1 0 0.05 0"}, {"mimic", json(mimic)}},
       phrase,
       tone,
       mimic},
  };
  // At width 767 a row is 2301 bytes, which is not a multiple of four, so code that assumed padded
  // rows would shift the picture; at 300 a row is 900 bytes and would hide that.
  for (const int width : {300, 767}) {
    const decoded before = decode_png(render({{"width", width}, {"view", "before"}}));
    ASSERT_EQ(before.width, width);
    // Asserted, not just expected: library_pass would read a four-band image with the wrong
    // stride.
    ASSERT_EQ(before.bands, 3);
    for (const auto& c : cases) {
      json body = c.body;
      body["width"] = width;
      const decoded after = decode_png(render(body));
      ASSERT_EQ(after.width, width);
      // Exact equality is possible because PNG loses nothing; there is no tolerance to absorb a
      // different rounding.
      EXPECT_EQ(after.pixels, library_pass(before, c.phrase, c.tone, c.mimic)) << body.dump();
    }
  }
  // At its own width or wider, and without a width, the chart is not scaled.
  const colorphrase::tools::rgb_image chart = colorphrase::tools::draw_test_chart();
  // The bodies stand for exactly the chart's width, a width beyond it and no width at all;
  // "before" must then equal the drawn chart byte for byte.
  for (const json& body : {json{{"width", chart.width}}, json{{"width", 5000}}, json::object()}) {
    json after_body = body;
    after_body["phrase"] = phrase;
    json before_body = body;
    before_body["view"] = "before";
    const decoded before = decode_png(render(before_body));
    EXPECT_EQ(before.pixels, chart.pixels) << body.dump();
    EXPECT_EQ(decode_png(render(after_body)).pixels,
              library_pass(before, phrase, nullptr, nullptr));
  }
}

// Renders the map for an empty phrase as a baseline and for a strong one, then checks that the
// reported maximum is clearly above zero and that the two pictures differ. The map's colours
// themselves are not pinned down.
TEST_F(ServeApi, ChangeViewIsAHeatMapWithItsScale) {
  const auto unchanged =
      post_json("/api/render", {{"phrase", ""}, {"width", 200}, {"view", "change"}});
  ASSERT_TRUE(unchanged);
  ASSERT_EQ(unchanged->status, 200);
  const auto changed = post_json(
      "/api/render",
      {{"phrase", "Make colors a lot more contrasty."}, {"width", 200}, {"view", "change"}});
  ASSERT_TRUE(changed);
  ASSERT_EQ(changed->status, 200);
  // stod throws when the header is absent or not a number, which gtest reports as a failure of
  // this test.
  EXPECT_GT(std::stod(changed->get_header_value("X-Change-Max")), 10.0);
  const decoded map = decode_png(changed->body);
  EXPECT_EQ(map.width, 200);
  EXPECT_NE(map.pixels, decode_png(unchanged->body).pixels);
}

// The core's own weight of a phrase's first rule for each RGB pixel, read as the pass reads
// samples: the sentence loop's rule, its class and qualifier functions.
std::vector<float> first_rule_weights(const decoded& image, const char* phrase) {
  const char* text = phrase;
  // The caller owns the list and releases it after the loop. The phrase must make at least one
  // rule, because first_rule is dereferenced for every pixel.
  colorphrase::rule_list* rules = colorphrase::read_phrase_rules(text);
  std::vector<float> weights;
  // Walks the samples three at a time, so the image must be RGB; the i + 2 bound keeps the last
  // read inside the vector and lets an empty image give no weights.
  for (size_t i = 0; i + 2 < image.pixels.size(); i += 3) {
    weights.push_back(colorphrase::rule_weight(*rules->first_rule,
                                               colorphrase::byte_to_channel(image.pixels[i]),
                                               colorphrase::byte_to_channel(image.pixels[i + 1]),
                                               colorphrase::byte_to_channel(image.pixels[i + 2])));
  }
  colorphrase::release_rule_list(rules);
  return weights;
}

// Computes each pixel's weight with the core's own functions and expects it, as a byte, in the
// mask's fourth band. The three colour bands are not compared, so how the mask is tinted may
// change freely.
TEST_F(ServeApi, WeightViewIsTheRulesWeightOverThePicture) {
  const char* phrase = "Make skin tones more warm.";
  const decoded before = decode_png(render({{"width", 300}, {"view", "before"}}));
  const auto mask =
      post_json("/api/render", {{"phrase", phrase}, {"width", 300}, {"view", "weight"}});
  ASSERT_TRUE(mask);
  ASSERT_EQ(mask->status, 200) << mask->body;
  // Compared as text, so "1.0" would not do.
  EXPECT_EQ(mask->get_header_value("X-Weight-Max"), "1");
  const decoded weights = decode_png(mask->body);
  ASSERT_EQ(weights.width, before.width);
  ASSERT_EQ(weights.bands, 4);
  const std::vector<float> expected = first_rule_weights(before, phrase);
  // One weight for each pixel against four bytes for each pixel; checked first, since the loop
  // below indexes by it.
  ASSERT_EQ(weights.pixels.size(), expected.size() * 4);
  size_t covered = 0;
  for (size_t i = 0; i < expected.size(); ++i) {
    // The fourth byte of pixel i: for pixel 2 that is byte 11.
    ASSERT_EQ(weights.pixels[4 * i + 3], colorphrase::channel_to_byte(expected[i])) << i;
    // The comparison adds 1 for a pixel with some weight and 0 otherwise.
    covered += expected[i] > 0.0f;
  }
  // Without these two bounds a phrase that matched nothing, or everything, would let the
  // comparison above pass while proving little.
  EXPECT_GT(covered, 0u);
  EXPECT_LT(covered, expected.size() / 2);  // the chart is mostly not skin

  // A rule past the last is refused, naming how many there are; a sentence with no rule is not
  // counted. Rule 0 of a phrase without rules is an empty mask.
  const auto past = post_json("/api/render", {{"phrase", "Make reds. Make skin tones more warm."},
                                              {"width", 300},
                                              {"view", "weight"},
                                              {"rule", 1}});
  ASSERT_TRUE(past);
  EXPECT_EQ(past->status, 400);
  const json refusal = json::parse(past->body, nullptr, false);
  EXPECT_EQ(refusal.value("member", ""), "rule") << past->body;
  EXPECT_NE(refusal.value("error", "").find("makes 1 rule"), std::string::npos) << past->body;
  const decoded none =
      decode_png(render({{"phrase", "Make reds."}, {"width", 300}, {"view", "weight"}}));
  // Looks at the fourth byte of each pixel only: 3, 7, 11 and so on.
  for (size_t i = 3; i < none.pixels.size(); i += 4) ASSERT_EQ(none.pixels[i], 0) << i;
  const decoded second = decode_png(render(
      {{"phrase", "Make reds. Make skin tones more warm."}, {"width", 300}, {"view", "weight"}}));
  // The sentence without a rule must not shift the numbering: with no "rule" in the request, both
  // phrases show the same rule and so the same mask.
  EXPECT_EQ(second.pixels, weights.pixels);
}

// Uploads two known colours and asks about each by position. For each it checks the colour read
// back, the classes that reach it, the sentence starts offered and the weight of the phrase's one
// rule.
TEST_F(ServeApi, PixelAnswerNamesWhatReachesIt) {
  // A sky patch and a skin patch, side by side.
  const std::vector<uint8_t> rgb = {140, 190, 240, 191, 128, 96};
  const std::string id = upload_pixels(rgb, 2, 1, 3, "patches.png");
  ASSERT_FALSE(id.empty());

  const char* phrase = "Make skin tones more warm.";
  struct pixel_case {
    int x;
    const char* strongest;  // the first class listed (blues and sky blues both reach 1)
    const char* start;      // how one of the sentences offered ends
    float rule_weight;
  };
  const pixel_case cases[] = {
      {0, "blue colors", " sky blues ", 0.0f},
      {1, "skintone colors", " skin tones ", 1.0f},
  };
  for (const pixel_case& c : cases) {
    const auto answer =
        post_json("/api/pixel", {{"image", id}, {"phrase", phrase}, {"x", c.x}, {"y", 0}});
    ASSERT_TRUE(answer);
    ASSERT_EQ(answer->status, 200) << answer->body;
    const json reach = json::parse(answer->body);
    // Offset of the pixel's first byte; at x = 1 it is 3, so the expected colour is 191, 128, 96.
    // The type is signed because it is added to an iterator.
    const ptrdiff_t at = ptrdiff_t{3} * c.x;
    EXPECT_EQ(reach["colour"], json(std::vector<int>(rgb.begin() + at, rgb.begin() + at + 3)));
    ASSERT_FALSE(reach["classes"].empty()) << answer->body;
    EXPECT_EQ(reach["classes"][0]["class"], c.strongest) << answer->body;
    // Starts above any weight expected, so the first entry passes; after that each weight may
    // equal the one before but not exceed it.
    double previous = 2.0;
    for (const json& entry : reach["classes"]) {
      EXPECT_LE(entry["weight"].get<double>(), previous);
      previous = entry["weight"].get<double>();
    }
    bool offered = false;
    for (const json& start : reach["starts"]) {
      // Searching backwards from position 0 can only match at the very start, which makes this a
      // starts-with test.
      EXPECT_EQ(start.get<std::string>().rfind("Make ", 0), 0u) << answer->body;
      // One matching start is enough; the others may end differently.
      offered = offered || start.get<std::string>().ends_with(c.start);
    }
    EXPECT_TRUE(offered) << answer->body;
    ASSERT_EQ(reach["rules"].size(), 1u);
    // The weight comes back through JSON text, hence a small tolerance and not exact equality.
    EXPECT_NEAR(reach["rules"][0].get<double>(), c.rule_weight, 1e-6) << answer->body;
  }

  // The pixel must be one of the picture's.
  const auto outside = post_json("/api/pixel", {{"image", id}, {"x", 2}, {"y", 0}});
  ASSERT_TRUE(outside);
  EXPECT_EQ(outside->status, 400);
  EXPECT_EQ(json::parse(outside->body)["member"], "x");
  // Leaving out a coordinate must be reported against that coordinate, not taken as 0.
  const auto missing = post_json("/api/pixel", {{"image", id}, {"x", 0}});
  ASSERT_TRUE(missing);
  EXPECT_EQ(json::parse(missing->body)["member"], "y");
}

// Makes each LUT twice, with the lut command and through the API, and compares the files byte for
// byte. The remaining formats have no such reference file and are checked against the library or
// the text that was sent.
TEST_F(ServeApi, DownloadsAreTheFilesOfTheOtherCommands) {
  const std::string phrase = "Make sky blues a lot more cyan.";
  struct lut_case {
    const char* format;
    std::vector<std::string> args;
  };
  const lut_case cases[] = {
      {"cube", {"--phrase", phrase, "--format", "cube"}},
      {"hald", {"--phrase", phrase, "--format", "hald"}},
      {"icc", {"--phrase", phrase, "--format", "icc"}},
      {"icc-input", {"--phrase", phrase, "--format", "icc-input"}},
      {"icc-input", {"--tone", "0.1,0.2,0,0,0,0", "--format", "icc-input"}},
      {"cube", {"--tone", "0.1,0.2,0,0,0,0", "--format", "cube"}},
  };
  for (const auto& c : cases) {
    // The output path goes last on the command line and takes the format's name as its extension.
    const std::filesystem::path reference = dir_ / (std::string("reference.") + c.format);
    std::vector<std::string> args = {"lut"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    args.push_back(reference.string());
    int status = 0;
    run_program(args, &status);
    ASSERT_EQ(status, 0);
    json body = {{"format", c.format}};
    // The first argument decides which JSON member carries the input, so a new case must put
    // --phrase or --tone first. The tone text is passed on unchanged, which makes both sides parse
    // the same characters.
    if (c.args[0] == "--phrase") body["phrase"] = phrase;
    if (c.args[0] == "--tone") body["tone"] = c.args[1];
    const auto result = post_json("/api/download", body);
    ASSERT_TRUE(result);
    ASSERT_EQ(result->status, 200) << result->body;
    EXPECT_NE(result->get_header_value("Content-Disposition").find("attachment"),
              std::string::npos);
    std::string served = result->body;
    std::string written = read_file(reference);
    // The size test comes first because blanking reaches byte 99 and replace() throws when it
    // starts past the end; a shorter answer falls through to the comparison and fails there with a
    // message.
    if (std::string(c.format).starts_with("icc") && served.size() >= 100 && written.size() >= 100) {
      // An ICC header carries the time it was made (bytes 24 to 35) and, after it, a digest of
      // the whole profile (bytes 84 to 99): two files made a second apart differ there only.
      for (std::string* profile : {&served, &written}) {
        profile->replace(24, 12, 12, '\0');
        profile->replace(84, 16, 16, '\0');
      }
    }
    EXPECT_EQ(served, written) << c.format << " " << body.dump();
  }

  // The full-size image, and the phrase as a file for --phrase-file.
  const auto png = post_json("/api/download", {{"format", "png"}, {"phrase", phrase}});
  ASSERT_TRUE(png);
  ASSERT_EQ(png->status, 200);
  const decoded full = decode_png(png->body);
  const colorphrase::tools::rgb_image chart = colorphrase::tools::draw_test_chart();
  // The chart as drawn, wrapped so that library_pass can take it; the download carries no width
  // and must be full size.
  decoded original{chart.width, chart.height, 3, chart.pixels};
  EXPECT_EQ(full.pixels, library_pass(original, phrase.c_str(), nullptr, nullptr));
  const auto preset = post_json("/api/download", {{"format", "preset"}, {"phrase", phrase}});
  ASSERT_TRUE(preset);
  // The preset is the phrase's text and nothing else, not even a final newline.
  EXPECT_EQ(preset->body, phrase);
  const auto tone = post_json("/api/download", {{"format", "tone"}, {"tone", "0.1,0.2,0,0,0,0.3"}});
  ASSERT_TRUE(tone);
  // Only the line of numbers is looked for, so the file may hold other text; commas have become
  // spaces and whole values stay short, 0 and not 0.0.
  EXPECT_NE(tone->body.find("0.1 0.2 0 0 0 0.3"), std::string::npos) << tone->body;
}

// Goes through four kinds of refusal: bodies with bad content, bodies announced too large, methods
// a path does not take, and numbers at the edge of what is accepted. It ends with an ordinary
// render, since none of these may bring the server down.
TEST_F(ServeApi, BadRequestsGetAClearJsonError) {
  struct bad_case {
    const char* path;
    std::string body;
    int status;
    const char* message;  // part of the error text
    const char* code;     // what a program routes by
    const char* member;   // the member at fault, "" for none
  };
  // The message is matched in part, while code and member must be exact, as programs act on those
  // two. A case whose fault lies in no single member expects "" there.
  const bad_case cases[] = {
      {"/api/render", "{\"phrase\": ", 400, "not valid JSON", "bad_request", ""},
      {"/api/render", "[1, 2]", 400, "JSON object", "bad_request", ""},
      {"/api/render", R"({"widht": 300})", 400, "unknown member \"widht\"", "unknown_member",
       "widht"},
      {"/api/render", R"({"tone": [1, 2, 3]})", 400, "tone: expected 6 numbers", "bad_request",
       "tone"},
      {"/api/render", R"({"tone": "0.1,0.2,x,0,0,0"})", 400, "tone: item 3", "bad_request", "tone"},
      {"/api/render", R"({"mimic": "0 1"})", 400, "mimic:", "bad_request", "mimic"},
      {"/api/render", R"({"width": 0})", 400, "width", "bad_request", "width"},
      {"/api/render", R"({"width": 2.5})", 400, "width", "bad_request", "width"},
      {"/api/render", R"({"width": 1.5e0})", 400, "whole number", "bad_request", "width"},
      {"/api/render", R"({"x": 1e9})", 400, "from 0 to 1000000", "bad_request", "x"},
      {"/api/render", R"({"rule": 3, "view": "weight", "phrase": "Make skin tones more warm."})",
       400, "the phrase makes 1 rule", "bad_request", "rule"},
      {"/api/render", R"({"view": "sideways"})", 400, "view", "bad_request", "view"},
      {"/api/render", R"({"phrase": 7})", 400, "phrase: expected a string", "bad_request",
       "phrase"},
      {"/api/render", R"({"phrase": "Make reds\u0000 more vivid."})", 400, "NUL", "bad_request",
       "phrase"},
      // Names that look like paths are only ever looked up among the images in memory.
      {"/api/render", R"({"image": "../../../../etc/passwd"})", 404, "no image with the id",
       "unknown_image", "image"},
      {"/api/render", R"({"image": "/etc/passwd"})", 404, "no image with the id", "unknown_image",
       "image"},
      {"/api/render", R"({"image": "file:///etc/passwd"})", 404, "no image with the id",
       "unknown_image", "image"},
      {"/api/download", R"({"format": "../../etc/passwd"})", 400, "format:", "bad_request",
       "format"},
      {"/api/download", R"({"format": "cube"})", 400, "nothing to bake", "bad_request", ""},
      {"/api/download", R"({"format": "preset"})", 400, "no phrase", "bad_request", ""},
  };
  for (const auto& c : cases) {
    // Bodies are sent as written, not through post_json: some are not JSON at all, and others
    // depend on how a number is spelled, such as 1.5e0, which a JSON library would write out
    // differently.
    const auto result = client().Post(c.path, c.body, "application/json");
    ASSERT_TRUE(result) << c.path << " " << c.body.substr(0, 60);
    EXPECT_EQ(result->status, c.status) << c.body.substr(0, 60);
    EXPECT_EQ(result->get_header_value("Content-Type"), "application/json");
    // With exceptions off, a body that is not JSON becomes a discarded value, which the next check
    // turns into a readable failure.
    const json error = json::parse(result->body, nullptr, false);
    ASSERT_TRUE(error.is_object()) << result->body;
    EXPECT_NE(error.value("error", "").find(c.message), std::string::npos)
        << c.body.substr(0, 60) << " -> " << result->body;
    EXPECT_EQ(error.value("code", ""), c.code) << result->body;
    EXPECT_EQ(error.value("member", ""), c.member) << result->body;
  }

  // Oversized bodies are refused on their announced length, before they are read.
  struct oversized_case {
    const char* path;
    size_t length;
    const char* message;
  };
  // 70 << 10 is 71680 bytes, just over the 65536 of 64 KiB. The last length needs size_t, since
  // shifting an int by 40 is undefined.
  const oversized_case oversized[] = {
      {"/api/render", 70 << 10, "larger than 64 KiB"},
      {"/api/explain", 70 << 10, "larger than 64 KiB"},
      {"/api/images", 2 << 20, "larger than 1 MiB"},
      {"/api/images", size_t{1} << 40, "larger than 1 MiB"},
  };
  for (const auto& c : oversized) {
    // A raw socket sends the head alone. The answer has to come although not one byte of the
    // announced body ever does; a server that waited for the body would leave read_answer with
    // nothing.
    const int fd = connect_to(server_->port());
    ASSERT_GE(fd, 0);
    const std::string head = request_head(server_->port(), c.path, c.length);
    ASSERT_EQ(send(fd, head.data(), head.size(), 0), static_cast<ssize_t>(head.size()));
    const std::string answer = read_answer(fd);
    close(fd);
    EXPECT_EQ(answer.rfind("HTTP/1.1 413", 0), 0u) << answer;
    EXPECT_NE(answer.find(c.message), std::string::npos) << answer;
    EXPECT_NE(answer.find(R"("code": "too_large")"), std::string::npos) << answer;
  }

  // A known path with a method it does not take names the methods it does; HEAD goes with GET.
  struct wrong_method_case {
    const char* method;
    const char* path;
    const char* allow;
  };
  // HEAD is listed only beside GET: a path that takes just POST refuses HEAD like any other
  // method.
  const wrong_method_case wrong_methods[] = {
      {"DELETE", "/api/images", "GET, HEAD, POST"},
      {"DELETE", "/api/render", "POST"},
      {"DELETE", "/app.js", "GET, HEAD"},
      {"HEAD", "/api/explain", "POST"},
      {"GET", "/api/copy-as", "POST"},
      {"POST", "/api/presets", "GET, HEAD"},
      {"PUT", "/api/vocabulary", "GET, HEAD"},
      {"OPTIONS", "/", "GET, HEAD"},
  };
  for (const auto& c : wrong_methods) {
    // The request is put together by hand so that the method can be any string in the table.
    httplib::Request request;
    request.method = c.method;
    request.path = c.path;
    const auto wrong = client().send(request);
    ASSERT_TRUE(wrong) << c.method << " " << c.path;
    EXPECT_EQ(wrong->status, 405) << c.method << " " << c.path;
    EXPECT_EQ(wrong->get_header_value("Allow"), c.allow) << c.method << " " << c.path;
    if (std::string_view(c.method) != "HEAD") {  // a HEAD answer has no body
      EXPECT_EQ(json::parse(wrong->body, nullptr, false).value("code", ""), "method_not_allowed");
    }
  }
  // The path is judged before the method: an unknown path is 404 even for a method that no asset
  // takes.
  const auto unknown = client().Delete("/no-such-file.js");
  ASSERT_TRUE(unknown);
  EXPECT_EQ(unknown->status, 404);

  // Whole numbers in exponent form are whole numbers; a width beyond any image is not scaled.
  const decoded full = decode_png(render({{"view", "before"}}));
  // 1e9 is a whole number wider than any picture here, so the image keeps its size. 1e400 is
  // beyond the largest double, about 1.8e308, and has to be refused.
  for (const char* body :
       {R"({"view": "before", "width": 1e9})", R"({"view": "before", "width": 1e400})"}) {
    const auto wide = client().Post("/api/render", body, "application/json");
    ASSERT_TRUE(wide);
    if (std::string(body).find("1e400") != std::string::npos) {
      EXPECT_EQ(wide->status, 400) << wide->body;  // not a finite number
      continue;
    }
    ASSERT_EQ(wide->status, 200) << wide->body;
    EXPECT_EQ(decode_png(wide->body).width, full.width);
  }

  // The server is still there.
  EXPECT_FALSE(render({{"width", 64}}).empty());
}

// Sends the same harmless phrase under different Host, Origin and Sec-Fetch-Site headers, so the
// status depends on the headers alone.
TEST_F(ServeApi, OnlyThisServersNamesAndOriginsAreServed) {
  struct header_case {
    httplib::Headers headers;
    int status;
  };
  const std::string own = "127.0.0.1:" + std::to_string(server_->port());
  const std::string local = "localhost:" + std::to_string(server_->port());
  // The host must match with its port: a wrong port or none at all is refused. An Origin or
  // Sec-Fetch-Site header is optional, but once present it has to agree with the server's own
  // origin.
  const header_case cases[] = {
      {{{"Host", own}}, 200},
      {{{"Host", local}}, 200},
      {{{"Host", own}, {"Origin", "http://" + own}, {"Sec-Fetch-Site", "same-origin"}}, 200},
      // A site that rebinds its name to 127.0.0.1 still sends its own name.
      {{{"Host", "attacker.example:" + std::to_string(server_->port())}}, 403},
      {{{"Host", "127.0.0.1:1"}}, 403},
      {{{"Host", "127.0.0.1"}}, 403},
      {{{"Host", own}, {"Origin", "http://attacker.example"}}, 403},
      {{{"Host", own}, {"Origin", "null"}}, 403},
      {{{"Host", own}, {"Sec-Fetch-Site", "cross-site"}}, 403},
  };
  for (const auto& c : cases) {
    // The client adds its own Host only when the request has none, so the value from the table is
    // the one that is sent.
    httplib::Client plain("127.0.0.1", server_->port());
    const auto result =
        plain.Post("/api/explain", c.headers, "Make reds more vivid.", "text/plain");
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status, c.status) << c.headers.begin()->second;
    // Checked for accepted requests as well: even the server's own origin gets no such header.
    EXPECT_FALSE(result->has_header("Access-Control-Allow-Origin"));
    if (c.status == 403) {
      EXPECT_EQ(json::parse(result->body).value("code", ""), "forbidden") << result->body;
    }
  }
}

// Follows one upload from its name and id through rendering, then sends broken files, then enough
// good ones to pass the limit. The order matters: the first upload must outlive the broken files
// and must be the oldest when the limit is reached.
TEST_F(ServeApi, UploadsAreDecodedOnceAndCapped) {
  // A small PNG of the chart's top-left corner.
  const colorphrase::tools::rgb_image chart = colorphrase::tools::draw_test_chart();
  VipsImage* whole = vips_image_new_from_memory_copy(
      chart.pixels.data(), chart.pixels.size(), chart.width, chart.height, 3, VIPS_FORMAT_UCHAR);
  VipsImage* corner = nullptr;
  ASSERT_EQ(vips_crop(whole, &corner, 0, 0, 120, 80, nullptr), 0);
  void* buffer = nullptr;
  size_t length = 0;
  // libvips works lazily, so the crop is only computed by this save; the source image is released
  // after it and not before.
  ASSERT_EQ(vips_pngsave_buffer(corner, &buffer, &length, nullptr), 0);
  const std::string png(static_cast<char*>(buffer), length);
  g_free(buffer);
  g_object_unref(corner);
  g_object_unref(whole);

  // The name is kept for display only; the id is the server's.
  const auto uploaded = client().Post("/api/images?name=..%2F..%2Fetc%2Fpasswd", png, "image/png");
  ASSERT_TRUE(uploaded);
  ASSERT_EQ(uploaded->status, 201) << uploaded->body;
  const json image = json::parse(uploaded->body);
  EXPECT_EQ(image["name"], "passwd");
  EXPECT_EQ(image["width"], 120);
  const std::string id = image["id"];
  EXPECT_EQ(id.find('/'), std::string::npos);
  // The upload is rendered by id like the chart, and its own "before" view is the input to the
  // library pass.
  const decoded before = decode_png(render({{"image", id}, {"view", "before"}}));
  EXPECT_EQ(before.width, 120);
  const decoded after = decode_png(render({{"image", id}, {"phrase", "Make reds more vivid."}}));
  EXPECT_EQ(after.pixels, library_pass(before, "Make reds more vivid.", nullptr, nullptr));

  // Corrupt files get a message, and the server goes on serving.
  struct corrupt_case {
    std::string body;
    int status;
    const char* message;
    const char* code;
  };
  // The statuses tell three cases apart: nothing sent is 400, bytes of no known format are 415,
  // and a file that starts as a PNG but cannot be decoded is 422. The explicit length of 8 takes
  // exactly the PNG signature, to which 200 zero bytes are added.
  const corrupt_case corrupt[] = {
      {"", 400, "empty", "bad_request"},
      {"this is not an image", 415, "not an image", "unsupported_image"},
      {png.substr(0, png.size() / 2), 422, "corrupt", "corrupt_image"},
      {std::string("\x89PNG\r\n\x1a\n", 8) + std::string(200, '\0'), 422, "corrupt",
       "corrupt_image"},
  };
  for (const auto& c : corrupt) {
    const auto result = client().Post("/api/images?name=broken.png", c.body, "image/png");
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status, c.status) << result->body;
    EXPECT_NE(json::parse(result->body).value("error", "").find(c.message), std::string::npos)
        << result->body;
    EXPECT_EQ(json::parse(result->body).value("code", ""), c.code) << result->body;
  }
  // Four refused files came after this upload and only three uploads are kept, so it would be gone
  // if refused files took up places.
  EXPECT_FALSE(render({{"image", id}, {"width", 50}}).empty());

  // Three uploads are kept (--max-uploads 3): the fourth makes the server forget the first.
  std::vector<std::string> ids = {id};
  for (int i = 0; i < 3; ++i) {
    const auto more = client().Post("/api/images?name=more.png", png, "image/png");
    ASSERT_TRUE(more);
    ids.push_back(json::parse(more->body)["id"]);
  }
  const auto forgotten = post_json("/api/render", {{"image", ids[0]}});
  ASSERT_TRUE(forgotten);
  EXPECT_EQ(forgotten->status, 404);
  // The built-in chart is listed too but does not count towards the limit.
  const json listed = json::parse(client().Get("/api/images")->body);
  EXPECT_EQ(listed["images"].size(), 4u);  // the chart and three uploads
}

// Uses an image that is half transparent to check both ways of treating alpha: PNG output keeps it
// untouched, while JPEG, which has none, has to blend it away.
TEST_F(ServeApi, AlphaPassesThroughAndJpegPutsTransparencyOnWhite) {
  // 16 x 16 dark red, its left half fully transparent.
  std::vector<uint8_t> rgba;
  // Rows of 16 pixels in which columns 0 to 7 get alpha 0 and columns 8 to 15 get 255.
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) rgba.insert(rgba.end(), {120, 20, 20, uint8_t(x < 8 ? 0 : 255)});
  const std::string id = upload_pixels(rgba, 16, 16, 4, "alpha.png");
  ASSERT_FALSE(id.empty());

  const decoded after =
      decode_png(render({{"image", id}, {"phrase", "Make reds a lot more vivid."}}));
  // Asserted because the lines below index four bytes for each pixel.
  ASSERT_EQ(after.bands, 4);
  // Alpha is compared over the whole image, so a phrase that changes the colours must leave every
  // alpha byte as it was.
  for (size_t i = 0; i < rgba.size(); i += 4) EXPECT_EQ(after.pixels[i + 3], rgba[i + 3]);
  // Row 8, column 12 is pixel 140 and starts at byte 560; column 12 lies in the opaque half.
  const size_t opaque = size_t{8 * 16 + 12} * 4;
  EXPECT_NE(after.pixels[opaque], 120);  // the red did change

  const auto jpeg = post_json("/api/download", {{"image", id}, {"format", "jpeg"}});
  ASSERT_TRUE(jpeg);
  ASSERT_EQ(jpeg->status, 200);
  const decoded flat = decode_png(jpeg->body);  // libvips reads JPEG as well
  ASSERT_EQ(flat.bands, 3);
  // The first pixel is in the transparent half. JPEG is lossy, so white may come back a little
  // below 255.
  EXPECT_GE(flat.pixels[0], 250);  // a transparent pixel, on white
  EXPECT_GE(flat.pixels[1], 250);
}

TEST_F(ServeApi, ManyConcurrentRendersEachGetTheirOwnResult) {
  const char* phrases[] = {"Make reds a lot more vivid.", "Make colors a lot more contrasty.",
                           "Make skin tones slightly more warm.", "Make sky blues more cyan."};
  // The reference answers are made one at a time before any thread starts, so nothing can disturb
  // them.
  std::vector<std::string> expected;
  for (const char* phrase : phrases)
    expected.push_back(render({{"phrase", phrase}, {"width", 256}}));
  std::vector<std::future<bool>> renders;
  renders.reserve(48);
  // launch::async forces a thread for each request; the default policy could put the calls off and
  // run them in turn. Each lambda copies i, because the loop goes on changing it.
  for (int i = 0; i < 48; ++i)
    renders.push_back(std::async(std::launch::async, [&, i] {
      const auto result = post_json("/api/render", {{"phrase", phrases[i % 4]}, {"width", 256}});
      if (!result)
        ADD_FAILURE() << "render " << i << ": " << httplib::to_string(result.error());
      else if (result->status != 200)
        ADD_FAILURE() << result->status << " " << result->body;
      // Compares the whole PNG, so a render that picked up another request's phrase fails. With i
      // % 4 each of the four phrases is asked for 12 times.
      return result && result->status == 200 && result->body == expected[i % 4];
    }));
  int good = 0;
  // get() waits for its thread, so all requests are over before the count is judged.
  for (auto& r : renders) good += r.get() ? 1 : 0;
  EXPECT_EQ(good, 48);
}

TEST_F(ServeApi, ClientsThatHangUpEarlyDoNotStopTheServer) {
  // Each asks for a full-size TIFF (about 1.3 MB) and closes the connection before reading it.
  for (int i = 0; i < 8; ++i) {
    // A small window, so that the server is still writing when the connection goes.
    const int fd = connect_to(server_->port(), 4096);
    ASSERT_GE(fd, 0);
    const std::string body = R"({"format": "tiff", "phrase": "Make reds more vivid."})";
    const std::string request = request_head(server_->port(), "/api/download", body.size()) + body;
    ASSERT_EQ(send(fd, request.data(), request.size(), 0), static_cast<ssize_t>(request.size()));
    char first[16];
    // Waiting for the first bytes makes sure that the connection goes while the answer is being
    // sent, and not while the request is still being read or worked on.
    ASSERT_GT(recv(fd, first, sizeof first, 0), 0);  // the answer has begun
    close(fd);
  }
  // A normal request after the eight hang-ups shows that the process survived and still has
  // capacity to answer.
  EXPECT_FALSE(render({{"width", 64}}).empty());
}

// Starts a long download on one thread and asks for previews on another, then checks that the
// download was still running when the previews were done. Without that last check the test could
// pass on a server that does one thing at a time.
TEST(ServeBusy, ASlowDownloadDoesNotStallPreviews) {
  ASSERT_EQ(VIPS_INIT("serve_api_test"), 0);
  // A server of its own, as the fixture's upload limit is too low: the raw pixels alone are 2500 *
  // 2500 * 3 = 18,750,000 bytes.
  server_process server({"--max-upload-mb", "64"});
  ASSERT_TRUE(server.started()) << server.output();
  // 2500 x 2500 of noise: its full-size PNG takes the encoder a while.
  VipsImage* noise = nullptr;
  VipsImage* bytes = nullptr;
  VipsImage* rgb = nullptr;
  ASSERT_EQ(vips_gaussnoise(&noise, 2500, 2500, "mean", 128.0, "sigma", 60.0, nullptr), 0);
  ASSERT_EQ(vips_cast_uchar(noise, &bytes, nullptr), 0);
  // The same band is used three times, which gives grey noise in RGB layout; noise hardly
  // compresses, so an encoder has to work for it.
  VipsImage* bands[] = {bytes, bytes, bytes};
  ASSERT_EQ(vips_bandjoin(bands, &rgb, 3, nullptr), 0);
  void* buffer = nullptr;
  size_t length = 0;
  // Compression is off because this upload only has to be made quickly; the slow encoding is meant
  // to happen in the server.
  ASSERT_EQ(vips_pngsave_buffer(rgb, &buffer, &length, "compression", 0, nullptr), 0);
  const std::string png(static_cast<char*>(buffer), length);
  g_free(buffer);
  // The images form a lazy chain that the save has just evaluated, so they may only be released
  // now.
  for (VipsImage* image : {noise, bytes, rgb}) g_object_unref(image);

  httplib::Client client("127.0.0.1", server.port());
  client.set_read_timeout(60);
  const auto uploaded = client.Post("/api/images?name=noise.png", png, "image/png");
  ASSERT_TRUE(uploaded);
  ASSERT_EQ(uploaded->status, 201) << uploaded->body;
  const std::string id = json::parse(uploaded->body)["id"];

  // The download has its own client, as one client sends its requests one at a time and the
  // previews would wait for it. The future is declared after the server, so if an assertion leaves
  // the test early, its destructor waits for the download before the server goes away.
  auto slow = std::async(std::launch::async, [&] {
    httplib::Client own("127.0.0.1", server.port());
    own.set_read_timeout(60);
    const auto result = own.Post("/api/download", json{{"image", id}, {"format", "png"}}.dump(),
                                 "application/json");
    return result && result->status == 200;
  });
  // Previews of the chart come back one after the other while the download is still going.
  for (int i = 0; i < 5; ++i) {
    // The width differs each time, 200 to 204, so no preview can be answered with the result of an
    // earlier one.
    const auto preview = client.Post(
        "/api/render", json{{"phrase", "Make reds more vivid."}, {"width", 200 + i}}.dump(),
        "application/json");
    ASSERT_TRUE(preview);
    EXPECT_EQ(preview->status, 200);
  }
  // A wait of zero seconds only asks for the state; timeout means that the download is still
  // running.
  EXPECT_EQ(slow.wait_for(std::chrono::seconds(0)), std::future_status::timeout)
      << "the download finished before five previews: it is not slow enough to show anything";
  // Now waits for the download, which must also succeed; the server is stopped only after that.
  EXPECT_TRUE(slow.get());
  EXPECT_EQ(server.stop(), 0);
}

// Runs the serve command in two situations where it cannot listen. run_program returns only once
// the program has ended, so a server that did start would hang the test instead of failing it.
TEST(ServeCommand, RefusesABusyPortAndWarnsBeforeListeningBeyondThisMachine) {
  server_process first;
  ASSERT_TRUE(first.started());
  int status = 0;
  // Standard error is folded in so that the message is found whichever stream it is written to.
  const std::string busy =
      run_program({"serve", "--port", std::to_string(first.port())}, &status, true);
  EXPECT_EQ(status, 1);
  EXPECT_NE(busy.find("cannot listen on 127.0.0.1:" + std::to_string(first.port())),
            std::string::npos)
      << busy;
  // The first server must be unaffected by the failed second one and still stop cleanly.
  EXPECT_EQ(first.stop(), 0);

  // An address of a documentation network, which this machine does not have: the warning comes
  // first, and nothing listens anywhere but on loopback.
  const std::string elsewhere =
      run_program({"serve", "--host", "192.0.2.1", "--port", "0"}, &status, true);
  EXPECT_NE(elsewhere.find("warning: listening on 192.0.2.1"), std::string::npos) << elsewhere;
  EXPECT_EQ(status, 1);
}

}  // namespace
