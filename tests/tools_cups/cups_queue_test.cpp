// SPDX-License-Identifier: Apache-2.0
// A real print queue: a private scheduler on a loopback port, in a temporary directory, with a
// queue made from the example PPD. What a print dialog sees (`lpoptions -l`), a job that picks a
// preset, and a job whose phrase is not understood: its WARNING in error_log at the default
// LogLevel and the printer-state reason `lpstat -l -p` shows, cleared by the next good job.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "loopback_port.h"
#include "raster_io.h"

namespace {

using loopback::accepts_connections;
using loopback::free_port;

// Searches a fixed list instead of PATH, since an ordinary user's PATH often lacks the sbin
// directories. The first executable match wins; "" means there is none.
std::string find_program(const char* name) {
  for (const char* dir : {"/usr/sbin", "/usr/bin", "/sbin", "/bin", "/usr/local/sbin"}) {
    std::string path = std::string(dir) + "/" + name;
    if (access(path.c_str(), X_OK) == 0) return path;
  }
  return "";
}

// Gives each test its own scheduler and directory. client() depends on the environment that SetUp
// sets once the scheduler answers, and TearDown stops the scheduler before the destructor of dir_
// removes the files it uses.
class CupsQueue : public ::testing::Test {
 protected:
  void SetUp() override {
    // A missing program skips the test instead of failing it. GTEST_SKIP leaves SetUp at once, but
    // TearDown still runs, with scheduler_ at -1.
    for (const char* name : {"cupsd", "lpadmin", "lpoptions", "lp", "lpstat"}) {
      if (find_program(name).empty()) {
        GTEST_SKIP() << name << " not found (Debian packages cups, cups-client)";
      }
    }
    if (access((std::string(COLORPHRASE_CUPS_SERVERBIN) + "/filter/imagetoraster").c_str(), X_OK) !=
        0) {
      GTEST_SKIP() << "imagetoraster not found (Debian package cups-filters)";
    }
    // An empty path means that no directory was made; `dir_ / "spool"` would then be "/spool", at
    // the root of the file system.
    ASSERT_FALSE(dir_.path().empty());
    // The scheduler runs filters as its own user: the directory must be readable, and no one
    // else may write the filter or its directory.
    ASSERT_EQ(chmod(dir_.path().c_str(), 0755), 0);
    for (const char* sub : {"spool", "cache", "state", "log"}) {
      std::filesystem::create_directory(dir_ / sub);
    }
    // Working on a copy lets the test set the mode without touching the built filter.
    const std::string filter = dir_ / "colorphrase-cups";
    std::filesystem::copy_file(COLORPHRASE_CUPS_FILTER, filter);
    ASSERT_EQ(chmod(filter.c_str(), 0755), 0);
    std::string ppd = raster_io::file_text(COLORPHRASE_EXAMPLE_PPD);
    // The PPD names the filter without a directory, which the scheduler would look up under
    // ServerBin. The full path makes it run the copy instead: ` 0 colorphrase-cups"` becomes ` 0
    // <dir>/colorphrase-cups"`. Only the first match is replaced, and the assertion keeps npos
    // from reaching replace, which would throw.
    const std::string filter_line_end = " 0 colorphrase-cups\"";
    const size_t at = ppd.find(filter_line_end);
    ASSERT_NE(at, std::string::npos);
    ppd.replace(at, filter_line_end.size(), " 0 " + filter + "\"");
    std::ofstream(dir_ / "test.ppd") << ppd;
    // A small photo; its colours are the ones the preset changes.
    {
      std::ofstream out(dir_ / "photo.ppm", std::ios::binary);
      // Binary PPM: 16 by 8 pixels of three bytes each, 384 bytes after the header. Green runs
      // from 150 to 169 with a period of 20, so rows of 16 pixels start at different values: 150
      // in the first, 166 in the second.
      out << "P6\n16 8\n255\n";
      for (int i = 0; i < 16 * 8; ++i)
        out << static_cast<char>(200) << static_cast<char>(150 + i % 20) << static_cast<char>(110);
    }

    port_ = free_port();
    ASSERT_NE(port_, 0);
    // The same text serves as the Listen address and as CUPS_SERVER, so the clients cannot end up
    // at a system scheduler.
    host_ = "127.0.0.1:" + std::to_string(port_);
    // LogLevel warn is the scheduler's default: what a user sees in error_log without asking.
    std::ofstream(dir_ / "cupsd.conf")
        << "LogLevel warn\nListen " << host_ << "\nBrowsing No\nBrowseLocalProtocols none\n"
        << "DefaultAuthType None\nWebInterface No\n<Location />\n  Order allow,deny\n"
        << "  Allow all\n</Location>\n<Policy default>\n  <Limit All>\n    Order allow,deny\n"
        << "    Allow all\n  </Limit>\n</Policy>\n";
    // FileDevice Yes is what permits the file: device of the queue added below. The paths are
    // plain strings, so they are written without the quotes that streaming a filesystem::path
    // would add.
    std::ofstream(dir_ / "cups-files.conf")
        << "ServerRoot " << dir_.path() << "\nRequestRoot " << (dir_ / "spool") << "\nCacheDir "
        << (dir_ / "cache") << "\nStateDir " << (dir_ / "state") << "\nTempDir " << (dir_ / "spool")
        << "\nErrorLog " << (dir_ / "log/error_log") << "\nAccessLog " << (dir_ / "log/access_log")
        << "\nPageLog " << (dir_ / "log/page_log") << "\nServerBin " << COLORPHRASE_CUPS_SERVERBIN
        << "\nDataDir " << COLORPHRASE_CUPS_DATADIR << "\nFileDevice Yes\n";

    const std::string cupsd = find_program("cupsd");
    const std::string conf = dir_ / "cupsd.conf", files = dir_ / "cups-files.conf",
                      log = dir_ / "cupsd.out";
    scheduler_ = fork();
    if (scheduler_ == 0) {
      // In a process group of its own, the scheduler does not get signals meant for the test's
      // group, such as an interrupt from the terminal.
      setpgid(0, 0);
      freopen(log.c_str(), "w", stdout);
      // Append mode, because stdout has the same file open separately and the two would otherwise
      // overwrite each other.
      freopen(log.c_str(), "a", stderr);
      // -f keeps cupsd in the foreground, so the pid from fork stays that of the scheduler and
      // TearDown can signal and reap it.
      execl(cupsd.c_str(), cupsd.c_str(), "-f", "-c", conf.c_str(), "-s", files.c_str(),
            static_cast<char*>(nullptr));
      // Reached only if execl fails. _exit skips the exit handlers and stdio buffers inherited
      // from the test process.
      _exit(127);
    }
    ASSERT_GT(scheduler_, 0);
    // Waits about five seconds at most. The loop ends on success and on timeout alike, so the
    // assertion after it probes once more.
    for (int i = 0; i < 100 && !accepts_connections(port_); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ASSERT_TRUE(accepts_connections(port_)) << raster_io::file_text(log);
    // Clients find the scheduler through CUPS_SERVER, and keep their own settings here.
    setenv("CUPS_SERVER", host_.c_str(), 1);
    setenv("HOME", dir_.path().c_str(), 1);

    // After -p, -E enables the queue and makes it accept jobs; placed before -p it would ask for
    // encryption instead.
    const auto added = client({"lpadmin", "-p", "test", "-E", "-v", "file://" + (dir_ / "out.ras"),
                               "-P", dir_ / "test.ppd"});
    ASSERT_EQ(added.exit_code, 0) << added.out << added.err;
  }

  void TearDown() override {
    // Runs even when SetUp stopped early. The guard matters: kill with pid -1 would signal every
    // process the user is allowed to signal.
    if (scheduler_ > 0) {
      kill(scheduler_, SIGTERM);
      int status = 0;
      // waitpid with WNOHANG gives 0 while the child still runs, so the loop ends as soon as it is
      // reaped, or after about five seconds.
      for (int i = 0; i < 100 && waitpid(scheduler_, &status, WNOHANG) == 0; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
      }
      // If the loop has already reaped the child, this call gives -1 and no SIGKILL goes to a pid
      // that may have been reused.
      if (waitpid(scheduler_, &status, WNOHANG) == 0) {
        kill(scheduler_, SIGKILL);
        waitpid(scheduler_, &status, 0);
      }
    }
    unsetenv("CUPS_SERVER");
  }

  struct output {
    int exit_code;
    std::string out, err;
  };

  // Takes argv by value because the program name is replaced by its full path, which run() needs.
  // Each call overwrites client.out and client.err, so their text is read before returning.
  output client(std::vector<std::string> argv) {
    argv[0] = find_program(argv[0].c_str());
    const auto r = raster_io::run(argv, "", dir_ / "client.out", dir_ / "client.err");
    return {r.exit_code, raster_io::file_text(dir_ / "client.out"), r.err};
  }

  // Prints the photo with `options` and waits (at most ten seconds) until the job is done; the
  // queue's device is a file, whose raster is returned.
  raster_io::page print(const std::vector<std::string>& options) {
    std::vector<std::string> argv = {"lp", "-d", "test", "-o", "PageSize=Card"};
    for (const auto& o : options) {
      argv.push_back("-o");
      argv.push_back(o);
    }
    argv.push_back(dir_ / "photo.ppm");
    const auto submitted = client(argv);
    EXPECT_EQ(submitted.exit_code, 0) << submitted.err;
    for (int i = 0; i < 100; ++i) {
      // An empty list means that no job is pending. The exit code is checked too, since a failed
      // query may also print nothing.
      const auto pending = client({"lpstat", "-W", "not-completed", "-o", "test"});
      if (pending.exit_code == 0 && pending.out.empty()) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    const auto s = raster_io::read_stream(dir_ / "out.ras");
    // One page is expected after every job, so out.ras must hold the latest raster alone, not one
    // appended to earlier ones. EXPECT does not leave the function, hence the empty page returned
    // when nothing was read.
    EXPECT_EQ(s.pages.size(), 1u) << raster_io::file_text(dir_ / "log/error_log");
    return s.pages.empty() ? raster_io::page{} : s.pages[0];
  }

  std::string alerts() {
    const auto status = client({"lpstat", "-l", "-p", "test"});
    const size_t at = status.out.find("Alerts:");
    // Cuts from "Alerts:" up to the line end, giving for example "Alerts: none" without
    // indentation or newline; "" if there is no such line.
    return at == std::string::npos ? "" : status.out.substr(at, status.out.find('\n', at) - at);
  }

  raster_io::temp_dir dir_;
  pid_t scheduler_ = -1;
  int port_ = 0;
  std::string host_;
};

TEST_F(CupsQueue, PrintDialogOptionsAndPhraseWarnings) {
  const auto listed = client({"lpoptions", "-p", "test", "-l"});
  ASSERT_EQ(listed.exit_code, 0) << listed.err;
  EXPECT_NE(listed.out.find("ColorphrasePreset/Colour adjustment: *None WarmSkin VividReds "
                            "LighterBlues WarmGrays\n"),
            std::string::npos)
      << listed.out;
  EXPECT_NE(listed.out.find("ColorphraseText/Colour phrase: *None Custom.STRING\n"),
            std::string::npos)
      << listed.out;

  // The job without options supplies the raster as it is before any adjustment. Running the
  // library on it with the preset's phrase gives the bytes that the WarmSkin job must print, under
  // an unchanged header.
  const auto plain = print({});
  const auto warm = print({"ColorphrasePreset=WarmSkin"});
  EXPECT_EQ(raster_io::header_difference(plain.header, warm.header), "");
  const auto expected =
      raster_io::expected_rgb(plain, nullptr, nullptr, "Make skin tones a little more warm.");
  // Without this check, a filter that did nothing would pass the next comparison whenever the
  // preset had no effect on the photo.
  EXPECT_FALSE(expected == plain.data) << "the preset changes nothing in this photo";
  EXPECT_TRUE(expected == warm.data) << raster_io::first_difference(expected, warm.data);
  EXPECT_EQ(alerts(), "Alerts: none");

  // The inner quotes keep the phrase together when lp splits its option text at spaces.
  print({"ColorphraseText=\"Custom.Make reds bluer.\""});
  EXPECT_EQ(alerts(), "Alerts: colorphrase-phrase-warning");
  const std::string log = raster_io::file_text(dir_ / "log/error_log");
  // "Make reds " is ten characters long, so offset 10 is where "bluer." starts. The quotes around
  // it appear in the log with a backslash before each.
  EXPECT_NE(log.find("colorphrase-cups: ColorphraseText not fully understood: 0 rules, 1 sentence "
                     "without a rule; stopped at offset 10: \\\"bluer.\\\"; would be understood "
                     "as: Make reds more blue."),
            std::string::npos)
      << log;

  print({"ColorphrasePreset=WarmGrays"});
  EXPECT_EQ(alerts(), "Alerts: none");
}

}  // namespace
