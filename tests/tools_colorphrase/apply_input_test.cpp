// SPDX-License-Identifier: Apache-2.0
// colorphrase apply on hostile and unlucky inputs: corrupt data, huge headers, streams and
// devices, option files without end, a NUL in a phrase, and memory limits.
#include <sys/stat.h>

#include <utility>

#include "cli_support.h"

namespace {

using namespace colorphrase::cli_test_support;
using colorphrase::test_support::shell_quote;

// A smooth picture: little data per block, so damage to the scan shows as damage.
pixels smooth_pixels(int width, int height) {
  pixels image{width, height, 3, {}};
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      image.data.insert(image.data.end(), {static_cast<uint8_t>(x * 255 / width),
                                           static_cast<uint8_t>(y * 255 / height), 128});
  return image;
}

class corrupt_input_test : public cli_test {
 protected:
  std::string whole_jpeg() {
    EXPECT_TRUE(save(smooth_pixels(600, 400), path("whole.jpg")));
    std::string bytes = read_whole_file(path("whole.jpg"));
    fs::remove(path("whole.jpg"));
    return bytes;
  }
};

struct corrupt_case {
  const char* name;
  const char* reason;  // words the one-line error holds
};

class corrupt_jpeg : public corrupt_input_test,
                     public ::testing::WithParamInterface<corrupt_case> {};

// libvips decodes each of these with only a warning, or none until the end.
TEST_P(corrupt_jpeg, fails_the_input_and_writes_nothing) {
  const std::string name = GetParam().name;
  std::string bytes = whole_jpeg();
  if (name == "cut_in_half_with_eoi") {
    bytes = bytes.substr(0, bytes.size() / 2) + "\xff\xd9";
  } else if (name == "zeros_mid_scan") {
    bytes.replace(bytes.size() / 2, 2000, std::string(2000, '\0'));
  } else if (name == "huge_frame_header") {
    const size_t frame = bytes.find("\xff\xc0");
    ASSERT_NE(frame, std::string::npos);
    for (size_t at : {frame + 5, frame + 7}) bytes.replace(at, 2, "\xff\xdc");  // 65500
    bytes.resize(803);
  }
  write_file(path("bad.jpg"), bytes);
  write_file(path("out.png"), "previous contents");
  const run_result result =
      run({"apply", path("bad.jpg"), path("out.png"), "--phrase", "Make reds more vivid."});
  EXPECT_EQ(result.code, 2) << result.err;
  EXPECT_NE(result.err.find("bad.jpg"), std::string::npos) << result.err;
  EXPECT_NE(result.err.find(GetParam().reason), std::string::npos) << result.err;
  EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
  EXPECT_EQ(read_whole_file(path("out.png")), "previous contents");
  EXPECT_EQ(stray_files({"bad.jpg", "out.png"}), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(
    jpegs, corrupt_jpeg,
    ::testing::Values(corrupt_case{"cut_in_half_with_eoi", "Corrupt JPEG data"},
                      corrupt_case{"zeros_mid_scan", "Corrupt JPEG data"},
                      corrupt_case{"huge_frame_header", "65500 x 65500 pixels is more than"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(cli_test, max_pixels_is_checked_before_decoding) {
  ASSERT_TRUE(save(make_pixels(40, 25, 3), path("in.png")));
  run_result result = run({"apply", path("in.png"), path("out.png"), "--max-pixels", "999"});
  EXPECT_EQ(result.code, 2) << result.err;
  EXPECT_NE(result.err.find("40 x 25 pixels is more than --max-pixels 999"), std::string::npos)
      << result.err;
  EXPECT_FALSE(fs::exists(path("out.png")));
  result = run({"apply", path("in.png"), path("out.png"), "--max-pixels", "1000", "-q"});
  EXPECT_EQ(result.code, 0) << result.err;
}

struct stream_case {
  const char* name;
  int code;
  const char* reason;  // in the error; "" when the run succeeds
};

class stream_input : public cli_test, public ::testing::WithParamInterface<stream_case> {};

// Inputs that are not regular files are read once into memory, up to a limit, or refused; none
// is waited on for ever.
TEST_P(stream_input, is_read_once_or_refused) {
  const std::string name = GetParam().name;
  const pixels image = make_pixels(30, 20, 3);
  ASSERT_TRUE(save(image, path("in.png")));
  ASSERT_EQ(::mkfifo(path("fifo").c_str(), 0600), 0);
  std::vector<std::string> args = {"apply", path("fifo"), path("out.png"), "-q"};
  std::string stdin_file = "/dev/null";
  std::string before;
  if (name == "fifo_with_a_writer") {
    before = "cat " + shell_quote(path("in.png")) + " >" + shell_quote(path("fifo")) + " &";
  } else if (name == "standard_input") {
    args[1] = "-";
    stdin_file = path("in.png");
  } else if (name == "empty_standard_input") {
    args[1] = "-";
  } else if (name == "dev_zero") {
    args[1] = "/dev/zero";
  } else if (name == "phrase_file_dev_zero") {
    args = {"apply", path("in.png"), path("out.png"), "--phrase-file", "/dev/zero"};
  } else if (name == "mimic_file_dev_zero") {
    args = {"apply", path("in.png"), path("out.png"), "--mimic", "/dev/zero"};
  } else if (name == "phrase_file_fifo_without_writer") {
    args = {"apply", path("in.png"), path("out.png"), "--phrase-file", path("fifo")};
  } else if (name == "tone_file_of_two_megabytes") {
    write_file(path("tone.txt"), std::string(2 << 20, ' ') + "0 0 0 0 0 0\n");
    args = {"apply", path("in.png"), path("out.png"), "--tone", path("tone.txt")};
  }
  const run_result result = run(args, stdin_file, before);
  EXPECT_EQ(result.code, GetParam().code) << result.err;
  if (GetParam().code == 0) {
    // An empty phrase is still a phrase; the other successes carry no adjustment.
    if (name != "phrase_file_fifo_without_writer")
      EXPECT_TRUE(same_pixels(image, load(path("out.png"))));
    else
      EXPECT_TRUE(load(path("out.png")));
  } else {
    EXPECT_NE(result.err.find(GetParam().reason), std::string::npos) << result.err;
    EXPECT_FALSE(fs::exists(path("out.png")));
  }
}

INSTANTIATE_TEST_SUITE_P(
    inputs, stream_input,
    ::testing::Values(stream_case{"fifo_with_a_writer", 0, ""},
                      stream_case{"fifo_without_a_writer", 2, "fifo: no data"},
                      stream_case{"standard_input", 0, ""},
                      stream_case{"empty_standard_input", 2, "standard input: no data"},
                      stream_case{"dev_zero", 2, "is a device, not a file"},
                      stream_case{"phrase_file_dev_zero", 1, "is a device, not a file"},
                      stream_case{"mimic_file_dev_zero", 1, "is a device, not a file"},
                      stream_case{"phrase_file_fifo_without_writer", 0, ""},
                      stream_case{"tone_file_of_two_megabytes", 1, "is larger than 1 MiB"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(cli_test, a_nul_in_a_phrase_file_warns_and_fails_under_strict) {
  const pixels image = make_pixels(12, 12, 3);
  ASSERT_TRUE(save(image, path("in.png")));
  write_file(path("phrase.txt"), std::string("Make reds more vivid.\0Make blues less dark.", 43));
  run_result result = run(
      {"apply", path("in.png"), path("out.png"), "--phrase-file", path("phrase.txt"), "--strict"});
  EXPECT_EQ(result.code, 1) << result.err;
  EXPECT_NE(result.err.find("byte 22 is a NUL"), std::string::npos) << result.err;
  EXPECT_FALSE(fs::exists(path("out.png")));

  result = run({"apply", path("in.png"), path("out.png"), "--phrase-file", path("phrase.txt")});
  EXPECT_EQ(result.code, 0) << result.err;
  EXPECT_NE(result.err.find("warning: "), std::string::npos) << result.err;
  EXPECT_NE(result.err.find("the 21 bytes after it are not read"), std::string::npos) << result.err;
  EXPECT_TRUE(same_pixels(reference(image, nullptr, nullptr, "Make reds more vivid."),
                          load(path("out.png"))));
}

#ifndef COLORPHRASE_CLI_SANITIZED
// Under an address-space limit the run succeeds, with fewer threads if libvips cannot start
// them all, or says it ran out of memory: never a crash, never "corrupt", never a leftover file.
// Sixteen threads whatever the machine, as on a large one. At 1 GB and 400 MB the run fits once
// the threads adapt (sixteen at once do not: "Error creating thread"), so it must succeed.
TEST_F(cli_test, memory_limits_give_a_result_or_out_of_memory) {
  ASSERT_TRUE(save(make_pixels(4000, 3000, 3), path("big.jpg")));
  for (const auto& [limit, must_succeed] :
       {std::pair{"1000000", true}, std::pair{"400000", true}, std::pair{"160000", false}}) {
    SCOPED_TRACE(std::string("ulimit -v ") + limit);
    const run_result result = run({"apply", path("big.jpg"), path("out.png"), "--phrase",
                                   "Make reds more vivid.", "-q", "--threads", "16"},
                                  "/dev/null", std::string("ulimit -v ") + limit + ";");
    if (must_succeed) {
      EXPECT_EQ(result.code, 0) << result.err;
    } else {
      EXPECT_TRUE(result.code == 0 || result.code == 3) << result.code << " " << result.err;
    }
    if (result.code == 3) {
      EXPECT_NE(result.err.find("out of memory"), std::string::npos) << result.err;
    }
    EXPECT_EQ(result.err.find("corrupt"), std::string::npos) << result.err;
    EXPECT_EQ(stray_files({"big.jpg", "out.png"}), std::vector<std::string>{});
    fs::remove(path("out.png"));
  }
}
#endif

}  // namespace
