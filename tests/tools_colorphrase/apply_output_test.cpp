// SPDX-License-Identifier: Apache-2.0
// colorphrase apply and its output file: nothing half-written whatever stops the run, leftovers
// of a killed run cleaned up, every legal output name usable, streams to standard output.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "cli_support.h"

namespace {

using namespace colorphrase::cli_test_support;
using colorphrase::test_support::shell_quote;

// Runs apply as a separate process, stops it or makes it fail while it works, and then looks at
// the exit status, the messages and the test directory. For the signal tests, the fixture forks a
// deliberately slow compression and returns the child's pid once a name starting with .out.tmp-
// shows up, so the signal lands while the output is being written. The caller then has to wait for
// that child before it lists the directory, or the listing would race with a process still at
// work. The remaining tests go through run(), which waits by itself, and cover a size limit, long
// names, standard output and the re-encoding note.
class running_output_test : public cli_test {
 protected:
  // Starts the program writing a large, slow PNG; returns its pid once its temporary file exists.
  pid_t start_slow_write() {
    // Made once per directory. The .v format is libvips's own uncompressed one, so the child loads
    // it quickly and spends its time compressing.
    if (!fs::exists(path("big.v"))) {
      pixels big = make_pixels(2500, 2500, 3);
      VipsImage* image = to_vips(big);
      EXPECT_TRUE(save(image, path("big.v")));
      g_object_unref(image);
    }
    const pid_t pid = ::fork();
    if (pid == 0) {
      // The child's three standard streams go to /dev/null, so nothing it prints mixes with the
      // test's own output.
      const int null = ::open("/dev/null", O_RDWR);
      ::dup2(null, 0);
      ::dup2(null, 1);
      ::dup2(null, 2);
      // The highest deflate level on a single thread stretches the time in which a signal can
      // arrive. The _exit below is reached only if execl fails, and it skips the exit handlers the
      // child inherited from the test process.
      const std::string input = path("big.v"), output = path("out.png[compression=9]");
      ::execl(COLORPHRASE_PROGRAM, COLORPHRASE_PROGRAM, "apply", input.c_str(), output.c_str(),
              "--threads", "1", "-q", "--phrase", "Make reds more vivid.",
              static_cast<char*>(nullptr));
      ::_exit(127);
    }
    // Polls for at least 20000 x 250 microseconds, 5 seconds, before giving up, and stops at the
    // first temporary seen.
    for (int i = 0; i < 20000 && temporaries().empty(); ++i)
      std::this_thread::sleep_for(std::chrono::microseconds(250));
    // EXPECT rather than ASSERT: an ASSERT needs a void function, and the caller still needs the
    // pid to reap the child.
    EXPECT_FALSE(temporaries().empty()) << "the run made no temporary file";
    return pid;
  }

  // Matches only temporaries of an output whose stem is "out", which is why the tests here write
  // to out.png.
  std::vector<std::string> temporaries() const {
    std::vector<std::string> found;
    for (const auto& entry : fs::directory_iterator(dir_)) {
      const std::string name = entry.path().filename().string();
      // rfind with position 0 can match only at the start, so this is a prefix test.
      if (name.rfind(".out.tmp-", 0) == 0) found.push_back(name);
    }
    return found;
  }
};

class killed_run : public running_output_test, public ::testing::WithParamInterface<int> {};

// Every signal that ends the process by default, sent while the output is being written.
TEST_P(killed_run, leaves_no_temporary_file) {
  const int signal_number = GetParam();
  const pid_t pid = start_slow_write();
  ASSERT_EQ(::kill(pid, signal_number), 0);
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  // The process must die of the signal itself. Cleaning up and then leaving with an ordinary exit
  // code would fail here, because the parent could no longer tell what ended the run.
  ASSERT_TRUE(WIFSIGNALED(status)) << "status " << status;
  EXPECT_EQ(WTERMSIG(status), signal_number);
  for (const auto& left : temporaries())
    ADD_FAILURE() << left << " left, " << fs::file_size(path(left)) << " bytes, child " << pid;
  // The final name must not appear either, not even with partial contents.
  EXPECT_FALSE(fs::exists(path("out.png")));
}

// The crash signals are left out of sanitized builds, since sanitizer runtimes install handlers of
// their own for some of them. sigabbrev_np turns SIGHUP into "HUP", which becomes the end of the
// test's name.
INSTANTIATE_TEST_SUITE_P(signals, killed_run,
                         ::testing::Values(SIGHUP, SIGINT, SIGQUIT, SIGABRT, SIGUSR1, SIGUSR2,
                                           SIGPIPE, SIGALRM, SIGTERM, SIGXCPU, SIGVTALRM, SIGPROF,
                                           SIGIO, SIGPWR
#ifndef COLORPHRASE_CLI_SANITIZED
                                           ,
                                           SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS
#endif
                                           ),
                         [](const auto& info) { return std::string(sigabbrev_np(info.param)); });

TEST_F(running_output_test, a_temporary_left_by_sigkill_is_removed_by_the_next_run) {
  const pid_t pid = start_slow_write();
  ASSERT_EQ(::kill(pid, SIGKILL), 0);
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  // Listed only after waitpid, when the killed process can no longer change the directory.
  const std::vector<std::string> left = temporaries();
  ASSERT_EQ(left.size(), 1u) << "SIGKILL cannot be caught";
  // Look-alikes the next run must leave alone: another process's that still runs (this one),
  // and another output's.
  const std::string live = ".out.tmp-" + std::to_string(::getpid()) + "-AbC123.png";
  const std::string other = ".other.tmp-999999-AbC123.png";
  write_file(path(live), "x");
  write_file(path(other), "x");

  // From here on the runs are small and finish normally; what matters is how they treat the
  // leftover of the same output.
  ASSERT_TRUE(save(make_pixels(20, 20, 3), path("small.png")));
  // Fresh, it may still be written by a run elsewhere: it is reported, not removed.
  run_result result = run({"apply", path("small.png"), path("out.png")});
  ASSERT_EQ(result.code, 0) << result.err;
  EXPECT_NE(result.err.find(left[0] + " looks left by an earlier run"), std::string::npos)
      << result.err;
  EXPECT_TRUE(fs::exists(path(left[0])));

  // Sets access and modification time two minutes back, so the same leftover now counts as old
  // without the test having to wait.
  const timeval old[2] = {{::time(nullptr) - 120, 0}, {::time(nullptr) - 120, 0}};
  ASSERT_EQ(::utimes(path(left[0]).c_str(), old), 0);
  result = run({"apply", path("small.png"), path("out.png")});
  ASSERT_EQ(result.code, 0) << result.err;
  // The removal is reported with the full path, whereas the earlier warning is matched by the bare
  // file name.
  EXPECT_NE(result.err.find("removed " + path(left[0]).string()), std::string::npos) << result.err;
  EXPECT_FALSE(fs::exists(path(left[0])));
  EXPECT_TRUE(fs::exists(path(live)));
  EXPECT_TRUE(fs::exists(path(other)));
}

// An uncompressed RGB TIFF of two flat pages of the sizes given: libvips holds the pages of an
// image at one size, so the tool writes such a file page by page through libtiff.
std::string two_size_tiff(int width1, int height1, int width2, int height2) {
  std::string out = {'I', 'I', 42, 0, 0, 0, 0, 0};
  auto add = [&out](uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out += static_cast<char>((value >> (8 * i)) & 0xff);
  };
  size_t link = 4;  // where the offset of the next page's directory goes
  for (const auto& [width, height] : {std::pair{width1, height1}, std::pair{width2, height2}}) {
    const auto pixels_at = static_cast<uint32_t>(out.size());
    const uint32_t pixel_bytes = static_cast<uint32_t>(width) * static_cast<uint32_t>(height) * 3;
    for (uint32_t i = 0; i < pixel_bytes; ++i) out += static_cast<char>(i % 3 == 0 ? 200 : 40);
    const auto bits_at = static_cast<uint32_t>(out.size());
    for (int band = 0; band < 4; ++band) add(8, 2);  // three used, one to keep the word even
    const auto directory_at = static_cast<uint32_t>(out.size());
    for (int i = 0; i < 4; ++i) out[link + i] = static_cast<char>((directory_at >> (8 * i)) & 0xff);
    // tag, type (3 short, 4 long), count, value
    const uint32_t entries[][4] = {
        {256, 4, 1, static_cast<uint32_t>(width)},
        {257, 4, 1, static_cast<uint32_t>(height)},
        {258, 3, 3, bits_at},
        {259, 3, 1, 1},
        {262, 3, 1, 2},
        {273, 4, 1, pixels_at},
        {277, 3, 1, 3},
        {278, 4, 1, static_cast<uint32_t>(height)},
        {279, 4, 1, pixel_bytes},
        {284, 3, 1, 1},
    };
    add(std::size(entries), 2);
    for (const auto& [tag, type, count, value] : entries) {
      add(tag, 2);
      add(type, 2);
      add(count, 4);
      add(value, 4);  // a single short sits in the low bytes
    }
    link = out.size();
    add(0, 4);
  }
  return out;
}

// A write the storage refuses is one line naming the output and the system's reason, not the
// chain of messages of each layer that gave up (libvips, its saver, libtiff), and the old
// output stays. Each saver, and the TIFF of pages of two sizes, written page by page.
TEST_F(cli_test, a_file_size_limit_is_a_write_error_and_keeps_the_old_output) {
  ASSERT_TRUE(save(make_pixels(400, 400, 3), path("in.png")));
  write_file(path("pages.tif"), two_size_tiff(400, 400, 500, 300));
  for (const auto& [input, output] :
       {std::pair{"in.png", "out.png"}, std::pair{"in.png", "out.jpg"},
        std::pair{"in.png", "out.tif"}, std::pair{"in.png", "out.webp"},
        std::pair{"pages.tif", "out.tif"}}) {
    SCOPED_TRACE(std::string(input) + " -> " + output);
    for (const bool existed : {true, false}) {
      if (existed)
        write_file(path(output), "previous contents");
      else
        fs::remove(path(output));
      const run_result result =
          run({"apply", path(input), path(output), "-q"}, "/dev/null", "ulimit -f 40;");
      EXPECT_EQ(result.code, 3) << result.err;
      EXPECT_EQ(result.err, "colorphrase: error: " + path(output).string() +
                                ": cannot write: File too large" +
                                (existed ? " (the file there is kept as it was)" : "") + "\n");
      if (existed)
        EXPECT_EQ(read_whole_file(path(output)), "previous contents");
      else
        EXPECT_FALSE(fs::exists(path(output)));
      EXPECT_EQ(stray_files({"in.png", "pages.tif", output}), std::vector<std::string>{});
    }
  }
}

// One output name and the exit code it should give. The label names the test, because the file
// name holds characters that GoogleTest does not allow there.
struct name_case {
  const char* label;
  std::string name;
  int code;
};

class output_name : public cli_test, public ::testing::WithParamInterface<name_case> {};

// The temporary file's name never makes a legal output name fail, nor shows in a message.
TEST_P(output_name, is_written_or_refused_by_its_own_name) {
  const name_case& c = GetParam();
  const pixels image = make_pixels(16, 16, 3);
  ASSERT_TRUE(save(image, path("in.png")));
  const run_result result = run({"apply", path("in.png"), path(c.name), "-q"});
  EXPECT_EQ(result.code, c.code) << result.err;
  EXPECT_EQ(result.err.find(".tmp-"), std::string::npos) << result.err;
  if (c.code == 0) {
    EXPECT_TRUE(same_pixels(image, load(path(c.name))));
  }
  // The known names are only left out of the listing and need not exist, so this also holds for
  // the refused name.
  EXPECT_EQ(stray_files({"in.png", c.name}), std::vector<std::string>{});
}

// Common file systems allow 255 bytes in a name: 251 + 4 just fits and 252 + 4 does not. The UTF-8
// case is 247 + 2 x 2 + 4 = 255 bytes and ends its stem in two-byte characters, so shortening by
// bytes could split one. To std::filesystem, ".png" is a stem with no extension.
INSTANTIATE_TEST_SUITE_P(
    names, output_name,
    ::testing::Values(name_case{"bytes_244", std::string(240, 'a') + ".png", 0},
                      name_case{"bytes_250", std::string(246, 'b') + ".png", 0},
                      name_case{"bytes_255", std::string(251, 'c') + ".png", 0},
                      name_case{"bytes_255_utf8",
                                std::string(247, 'd') + "\xc3\xa9\xc3\xa9.png"
                                                        "",
                                0},
                      name_case{"bytes_256", std::string(252, 'e') + ".png", 3},
                      name_case{"suffix_only", ".png", 0}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(cli_test, standard_output_gets_the_whole_file_or_nothing) {
  const pixels image = make_pixels(30, 20, 3);
  ASSERT_TRUE(save(image, path("in.png")));
  run_result result = run({"apply", path("in.png"), "-", "--format", "png", "-q"});
  ASSERT_EQ(result.code, 0) << result.err;
  // The captured bytes go to a file so that the same loader can check them.
  write_file(path("streamed.png"), result.out);
  EXPECT_TRUE(same_pixels(image, load(path("streamed.png"))));

  // Through both ends at once, with save options in the format.
  result = run({"apply", "-", "-", "--format", "tif[compression=lzw]", "-q"}, path("in.png"));
  ASSERT_EQ(result.code, 0) << result.err;
  write_file(path("streamed.tif"), result.out);
  // LZW loses nothing, so the pixels can be compared exactly.
  EXPECT_TRUE(same_pixels(image, load(path("streamed.tif"))));

  // With "-" there is no file name to take the format from, so leaving out --format is a usage
  // error.
  result = run({"apply", path("in.png"), "-"});
  EXPECT_EQ(result.code, 1) << result.err;
  EXPECT_NE(result.err.find("--format"), std::string::npos) << result.err;

  const std::string bytes = read_whole_file(path("in.png"));
  write_file(path("cut.png"), bytes.substr(0, bytes.size() / 2));
  result = run({"apply", path("cut.png"), "-", "--format", "png"});
  EXPECT_EQ(result.code, 2) << result.err;
  // A damaged input must be noticed before the first byte goes out, since bytes sent down a pipe
  // cannot be taken back.
  EXPECT_EQ(result.out, "");
}

TEST_F(cli_test, a_run_without_adjustment_says_it_only_re_encodes) {
  ASSERT_TRUE(save(make_pixels(8, 8, 3), path("in.png")));
  // Run without -q, since the note on standard error is what is being checked.
  run_result result = run({"apply", path("in.png"), path("out.png")});
  EXPECT_EQ(result.code, 0) << result.err;
  EXPECT_NE(result.err.find("note: no --phrase, --phrase-file, --mimic or --tone given: the image "
                            "is only re-encoded"),
            std::string::npos)
      << result.err;
  result = run({"apply", path("in.png"), path("out.png"), "--phrase", "Make reds more vivid."});
  EXPECT_EQ(result.code, 0) << result.err;
  EXPECT_EQ(result.err.find("re-encoded"), std::string::npos) << result.err;
}

}  // namespace
