// SPDX-License-Identifier: Apache-2.0
// The printer application as a user runs it: a server on a loopback port with its own state
// folder (and its own local socket), a queue on a file device, PWG raster jobs sent with ipptool
// and with the application's `submit`, the pages compared with `colorphrase apply` on the same
// pixels, and a server that leaves nothing behind when it stops.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cups/cups.h>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "common/copy_as.h"
#include "loopback_port.h"
#include "program_run.h"
#include "raster_io.h"

namespace {

namespace fs = std::filesystem;
using colorphrase::test_support::run_program;

using loopback::accepts_connections;
using loopback::free_port;

// A string as ipptool reads it between double quotes.
std::string ipp_quoted(const std::string& text) {
  std::string out = "\"";
  for (const char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

struct picture {
  unsigned width = 0, height = 0;
  std::vector<unsigned char> rgb;
};

// A page of the real photograph (tiled when the page is larger), or of made-up colours when
// the photograph is not installed.
picture page_picture(unsigned width, unsigned height) {
  picture out{width, height, std::vector<unsigned char>(size_t{width} * height * 3)};
  std::ifstream in(COLORPHRASE_TEST_PHOTO, std::ios::binary);
  std::string magic;
  unsigned pw = 0, ph = 0, maxval = 0;
  in >> magic >> pw >> ph >> maxval;
  in.get();
  std::vector<unsigned char> photo(size_t{pw} * ph * 3);
  if (in && magic == "P6" && maxval == 255 &&
      in.read(reinterpret_cast<char*>(photo.data()), static_cast<std::streamsize>(photo.size()))) {
    for (unsigned y = 0; y < height; ++y) {
      for (unsigned x = 0; x < width; ++x) {
        const size_t from = (size_t{(y + 300) % ph} * pw + (x + 500) % pw) * 3;
        std::copy_n(photo.data() + from, 3, out.rgb.data() + (size_t{y} * width + x) * 3);
      }
    }
    return out;
  }
  const auto page =
      raster_io::make_page(raster_io::make_header(width, height, CUPS_CSPACE_SRGB, 3, 8), 1);
  out.rgb = page.data;
  return out;
}

void write_ppm(const fs::path& path, const picture& p) {
  std::ofstream out(path, std::ios::binary);
  out << "P6\n" << p.width << " " << p.height << "\n255\n";
  out.write(reinterpret_cast<const char*>(p.rgb.data()),
            static_cast<std::streamsize>(p.rgb.size()));
}

// The next number of a PPM header, past blanks and "#" comments (libvips writes one).
unsigned ppm_number(std::istream& in) {
  while (in) {
    const int c = in.peek();
    if (c == '#') {
      std::string comment;
      std::getline(in, comment);
    } else if (std::isspace(c)) {
      in.get();
    } else {
      break;
    }
  }
  unsigned value = 0;
  in >> value;
  return value;
}

std::vector<unsigned char> read_ppm_pixels(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::string magic(2, '\0');
  in.read(magic.data(), 2);
  const unsigned w = ppm_number(in), h = ppm_number(in), maxval = ppm_number(in);
  in.get();
  if (magic != "P6" || maxval != 255) return {};
  std::vector<unsigned char> out(size_t{w} * h * 3);
  in.read(reinterpret_cast<char*>(out.data()), static_cast<std::streamsize>(out.size()));
  return in ? out : std::vector<unsigned char>();
}

// One HTTP exchange with the application's web pages: the answer's status and body, and the
// session cookie it set.
struct web_answer {
  http_status_t status = HTTP_STATUS_ERROR;
  std::string body;
  std::string cookie;
};

web_answer web_request(int port, const std::string& path, const std::string& cookie,
                       const std::string& form = "") {
  web_answer answer;
  http_t* http =
      httpConnect2("127.0.0.1", port, nullptr, AF_INET, HTTP_ENCRYPTION_NEVER, 1, 10000, nullptr);
  if (http == nullptr) return answer;
  httpClearFields(http);
  if (!cookie.empty()) httpSetCookie(http, cookie.c_str());
  bool sent = false;
  if (form.empty()) {
    sent = httpGet(http, path.c_str()) == 0;
  } else {
    httpSetField(http, HTTP_FIELD_CONTENT_TYPE, "application/x-www-form-urlencoded");
    httpSetLength(http, form.size());
    sent = httpPost(http, path.c_str()) == 0 &&
           httpWrite2(http, form.data(), form.size()) == static_cast<ssize_t>(form.size());
  }
  if (sent) {
    while ((answer.status = httpUpdate(http)) == HTTP_STATUS_CONTINUE) {
    }
    if (const char* set = httpGetCookie(http); set != nullptr) {
      answer.cookie = set;
      answer.cookie = answer.cookie.substr(0, answer.cookie.find(';'));
    }
    char buffer[8192];
    ssize_t got = 0;
    while ((got = httpRead2(http, buffer, sizeof buffer)) > 0) {
      answer.body.append(buffer, static_cast<size_t>(got));
    }
  }
  httpClose(http);
  return answer;
}

// `text` as a form value.
std::string form_encoded(const std::string& text) {
  static const char digits[] = "0123456789ABCDEF";
  std::string out;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (std::isalnum(byte) || c == '-' || c == '.' || c == '_') {
      out += c;
    } else {
      out += '%';
      out += digits[byte >> 4];
      out += digits[byte & 15];
    }
  }
  return out;
}

class PrinterApp : public ::testing::Test {
 protected:
  // The pages the queue prints: US letter at 150 dpi, the job's resolution, so the framework
  // hands the driver the input's pixels unscaled.
  static constexpr unsigned width = 1275, height = 1650;

  void SetUp() override {
    for (const char* program : {COLORPHRASE_IPPTOOL}) {
      if (access(program, X_OK) != 0) GTEST_SKIP() << program << " not found (cups-ipp-utils)";
    }
    ASSERT_FALSE(dir_.path().empty());
    state_ = dir_ / "state";
    out_ = dir_ / "out";
    fs::create_directory(out_);
    port_ = free_port();
    ASSERT_NE(port_, 0);
    server_ = fork();
    if (server_ == 0) {
      setenv("TMPDIR", dir_.path().c_str(), 1);
      setenv("SNAP_COMMON", dir_.path().c_str(), 1);
      const std::string log = dir_ / "server.err";
      freopen(log.c_str(), "w", stderr);
      freopen("/dev/null", "w", stdout);
      execl(COLORPHRASE_PRINTER_APP, COLORPHRASE_PRINTER_APP, "server", "-o",
            "listen-hostname=127.0.0.1", "-o", ("server-port=" + std::to_string(port_)).c_str(),
            "-o", ("state-directory=" + state_).c_str(), "-o", "log-level=debug", "-o",
            "presets=" COLORPHRASE_EXAMPLE_PRESETS, static_cast<char*>(nullptr));
      _exit(127);
    }
    ASSERT_GT(server_, 0);
    for (int i = 0; i < 100 && !accepts_connections(port_); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ASSERT_TRUE(accepts_connections(port_)) << raster_io::file_text(dir_ / "server.err");
    const auto added = app({"add", "-d", "photo", "-m", "colorphrase-pwg", "-v", "file://" + out_});
    ASSERT_EQ(added.code, 0) << added.err;

    page_ = page_picture(width, height);
    write_ppm(dir_ / "page.ppm", page_);
    cups_page_header2_t header;
    ASSERT_TRUE(cupsRasterInitPWGHeader(&header, pwgMediaForPWG("na_letter_8.5x11in"), "srgb_8",
                                        150, 150, "one-sided", nullptr));
    ASSERT_EQ(header.cupsWidth, width);
    ASSERT_EQ(header.cupsHeight, height);
    raster_io::page page{header, page_.rgb};
    ASSERT_TRUE(raster_io::write_stream(dir_ / "page.pwg", CUPS_RASTER_WRITE_PWG, {page}));
  }

  void TearDown() override {
    if (server_ <= 0) return;
    kill(server_, SIGTERM);
    int status = 0;
    pid_t done = 0;
    for (int i = 0; i < 200 && done == 0; ++i) {
      done = waitpid(server_, &status, WNOHANG);
      if (done == 0) std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    if (done == 0) {
      kill(server_, SIGKILL);
      waitpid(server_, &status, 0);
      ADD_FAILURE() << "the server did not stop within 5 s of SIGTERM";
    }
    // Nothing of the server is left but its state folder: no socket, no other file.
    for (const auto& entry : fs::directory_iterator(dir_.path())) {
      const auto name = entry.path().filename().string();
      EXPECT_TRUE(name == "state" || name == "out" || name.starts_with("page.") ||
                  name.starts_with("expected") || name.ends_with(".test") || name == "server.err")
          << "left behind: " << entry.path();
    }
  }

  colorphrase::test_support::run_result app(const std::vector<std::string>& args) {
    // The local socket is in the test's own folder: TMPDIR names it for a user, SNAP_COMMON for
    // root.
    return run_program(COLORPHRASE_PRINTER_APP, args, dir_.path(), "/dev/null",
                       "env TMPDIR=" + dir_.path() + " SNAP_COMMON=" + dir_.path());
  }

  // Prints page.pwg with `attributes` (ipptool ATTR lines) as job `name`, waits for the job to
  // end and gives ipptool's result; `expect` adds EXPECT lines for the finished job.
  colorphrase::test_support::run_result print(const std::string& name,
                                              const std::string& attributes,
                                              const std::string& expect = "",
                                              const std::string& queue = "photo") {
    const std::string test = dir_ / (name + ".test");
    std::ofstream(test) << "{\n  NAME \"Print-Job\"\n  OPERATION Print-Job\n"
                        << "  GROUP operation-attributes-tag\n"
                        << "  ATTR charset attributes-charset utf-8\n"
                        << "  ATTR naturalLanguage attributes-natural-language en\n"
                        << "  ATTR uri printer-uri $uri\n"
                        << "  ATTR name requesting-user-name test\n"
                        << "  ATTR name job-name " << name << "\n"
                        << "  ATTR mimeMediaType document-format image/pwg-raster\n"
                        << "  GROUP job-attributes-tag\n"
                        << "  ATTR resolution printer-resolution 150dpi\n"
                        << attributes << "  FILE $filename\n  STATUS successful-ok\n"
                        << "  EXPECT job-id OF-TYPE integer\n}\n"
                        << "{\n  NAME \"Wait for the job\"\n  OPERATION Get-Job-Attributes\n"
                        << "  GROUP operation-attributes-tag\n"
                        << "  ATTR charset attributes-charset utf-8\n"
                        << "  ATTR naturalLanguage attributes-natural-language en\n"
                        << "  ATTR uri printer-uri $uri\n  ATTR integer job-id $job-id\n"
                        << "  ATTR name requesting-user-name test\n  DELAY 0,0.1\n"
                        << "  STATUS successful-ok\n"
                        << "  EXPECT job-state WITH-VALUE 9 REPEAT-NO-MATCH REPEAT-LIMIT 100\n"
                        << expect << "}\n";
    return run_program(COLORPHRASE_IPPTOOL,
                       {"-T", "20", "-t", "-f", dir_ / "page.pwg",
                        "ipp://127.0.0.1:" + std::to_string(port_) + "/ipp/print/" + queue, test},
                       dir_.path());
  }

  // The one page job `name` printed.
  raster_io::page printed_page(const std::string& name) {
    const auto stream = raster_io::read_stream(out_ + "/" + name + ".prn");
    if (stream.pages.size() != 1) {
      ADD_FAILURE() << name << ": " << stream.pages.size() << " pages printed";
      return {};
    }
    return stream.pages[0];
  }

  // The pixels of the one page job `name` printed.
  std::vector<unsigned char> printed(const std::string& name) {
    const auto stream = raster_io::read_stream(out_ + "/" + name + ".prn");
    if (stream.pages.size() != 1) {
      ADD_FAILURE() << name << ": " << stream.pages.size() << " pages printed";
      return {};
    }
    EXPECT_EQ(stream.pages[0].header.cupsWidth, width);
    EXPECT_EQ(stream.pages[0].header.cupsColorSpace, CUPS_CSPACE_SRGB);
    return stream.pages[0].data;
  }

  // What `colorphrase apply` makes of the page with `args`.
  std::vector<unsigned char> applied(const std::vector<std::string>& args) {
    std::vector<std::string> all{"apply", "-q", dir_ / "page.ppm", dir_ / "expected.ppm"};
    all.insert(all.end(), args.begin(), args.end());
    const auto run = run_program(COLORPHRASE_PROGRAM, all, dir_.path());
    EXPECT_EQ(run.code, 0) << run.err;
    return read_ppm_pixels(dir_ / "expected.ppm");
  }

  std::string log() { return raster_io::file_text(state_ + "/colorphrase-printer-app.log"); }

  // The line of the log that holds `text`, or "".
  std::string log_line(const std::string& text) {
    const std::string all = log();
    const size_t at = all.find(text);
    if (at == std::string::npos) return "";
    const size_t start = all.rfind('\n', at) + 1;  // 0 when there is no newline before it
    return all.substr(start, all.find('\n', at) - start);
  }

  raster_io::temp_dir dir_;
  std::string state_, out_;
  int port_ = 0;
  pid_t server_ = -1;
  picture page_;
};

TEST_F(PrinterApp, PhraseAsJobAttributeMatchesApply) {
  // Longer than the 1023 bytes the framework's driver options keep, and ending in brackets and
  // quotes, before which those options gain backslashes: read from the job attribute, the phrase
  // is the one sent, so its 31 rules are built and reading stops at the bracket.
  std::string phrase;
  for (int i = 0; i < 31; ++i) phrase += "Make skin tones a little more warm. ";
  const size_t bracket = phrase.size() + 5;
  phrase += "Make [blues] \"less\" dark.";
  const auto run = print("long", "  ATTR text colorphrase-text " + ipp_quoted(phrase) + "\n");
  ASSERT_EQ(run.code, 0) << run.out << run.err;
  const auto expected = applied({"--phrase", phrase});
  const auto got = printed("long");
  ASSERT_FALSE(expected.empty());
  EXPECT_NE(got, page_.rgb) << "the page was not adjusted";
  EXPECT_TRUE(got == expected) << raster_io::first_difference(got, expected);
  EXPECT_NE(log().find("phrase: 31 rules, 1 sentence without a rule; stopped at offset " +
                       std::to_string(bracket) + ":"),
            std::string::npos)
      << log();
}

// The bytes do not depend on the threads a job is adjusted on: one, three, the cores available
// (no count) and a count the job gets wrong, which is a warning and uses the cores.
TEST_F(PrinterApp, ThreadCountsPrintTheSameBytes) {
  const std::string phrase = "Make skin tones a little more warm. Make blues more vivid.";
  const auto expected = applied({"--phrase", phrase});
  ASSERT_FALSE(expected.empty());
  const struct {
    const char* name;
    const char* threads;  // nullptr: no colorphrase-threads attribute
  } cases[] = {{"one", "1"}, {"three", "3"}, {"cores", nullptr}, {"wrong", "many"}};
  for (const auto& c : cases) {
    std::string attributes = "  ATTR text colorphrase-text " + ipp_quoted(phrase) + "\n";
    if (c.threads != nullptr)
      attributes += std::string("  ATTR text colorphrase-threads ") + c.threads + "\n";
    const auto run = print(c.name, attributes);
    ASSERT_EQ(run.code, 0) << c.name << ": " << run.out << run.err;
    const auto got = printed(c.name);
    EXPECT_TRUE(got == expected) << c.name << ": " << raster_io::first_difference(got, expected);
  }
  EXPECT_TRUE(log_line("colorphrase-threads: \"many\" is not a whole number").starts_with("W ["))
      << log();
}

TEST_F(PrinterApp, PresetAndToneMatchApply) {
  // A preset of phrase, tone settings and mimic block, whose tone settings the job's replace:
  // apply --preset with --tone does the same.
  const auto run = print("preset",
                         "  ATTR keyword colorphrase-preset SoftPress\n"
                         "  ATTR text colorphrase-tone \"0.1,0.2,0,0,0,0.1\"\n");
  ASSERT_EQ(run.code, 0) << run.out << run.err;
  const auto expected = applied({"--preset", "SoftPress", "--preset-dir",
                                 COLORPHRASE_EXAMPLE_PRESETS, "--tone", "0.1,0.2,0,0,0,0.1"});
  const auto got = printed("preset");
  EXPECT_NE(got, page_.rgb) << "the page was not adjusted";
  EXPECT_TRUE(got == expected) << raster_io::first_difference(got, expected);
  EXPECT_TRUE(log_line("the tone settings of preset \"SoftPress\" are ignored").starts_with("W ["))
      << log();

  // The queue lists the folder's presets, and each format once.
  const std::string test = dir_ / "attributes.test";
  std::ofstream(test)
      << "{\n  OPERATION Get-Printer-Attributes\n"
      << "  GROUP operation-attributes-tag\n"
      << "  ATTR charset attributes-charset utf-8\n"
      << "  ATTR naturalLanguage attributes-natural-language en\n"
      << "  ATTR uri printer-uri $uri\n"
      << "  ATTR keyword requested-attributes "
         "colorphrase-preset-supported,printer-device-id\n"
      << "  STATUS successful-ok\n"
      << "  EXPECT colorphrase-preset-supported WITH-VALUE SoftPress\n"
      << "  EXPECT colorphrase-preset-supported WITH-VALUE none\n"
      << "  EXPECT printer-device-id WITH-VALUE \"/;CMD:PWGRaster,URF,JPEG,PNG;$/\"\n"
      << "}\n";
  const auto listed = run_program(
      COLORPHRASE_IPPTOOL,
      {"-T", "20", "-t", "ipp://127.0.0.1:" + std::to_string(port_) + "/ipp/print/photo", test},
      dir_.path());
  EXPECT_EQ(listed.code, 0) << listed.out << listed.err;
}

TEST_F(PrinterApp, QueueDefaultPresetAndAMissingPreset) {
  ASSERT_EQ(app({"modify", "-d", "photo", "-o", "colorphrase-preset-default=VividReds"}).code, 0);
  ASSERT_EQ(print("default-preset", "").code, 0);
  const auto expected =
      applied({"--preset", "VividReds", "--preset-dir", COLORPHRASE_EXAMPLE_PRESETS});
  const auto got = printed("default-preset");
  EXPECT_NE(got, page_.rgb);
  EXPECT_TRUE(got == expected) << raster_io::first_difference(got, expected);

  // A preset the folder does not have: the job's message says so and the page passes unchanged.
  const auto run = print("missing", "  ATTR keyword colorphrase-preset NoSuchPreset\n",
                         "  EXPECT job-state-message WITH-VALUE \"/NoSuchPreset.*pass through "
                         "unchanged/\"\n"
                         "  EXPECT job-state-reasons WITH-VALUE errors-detected\n");
  EXPECT_EQ(run.code, 0) << run.out << run.err;
  EXPECT_TRUE(printed("missing") == page_.rgb);
}

TEST_F(PrinterApp, QueueDefaultReachesJobsWithoutAPhrase) {
  // The framework splits option values at blanks unless they are quoted, as CUPS does.
  const auto modified =
      app({"modify", "-d", "photo", "-o", "colorphrase-text-default=\"Make greens more vivid.\""});
  ASSERT_EQ(modified.code, 0) << modified.err;
  ASSERT_EQ(print("plain", "").code, 0);
  const auto expected = applied({"--phrase", "Make greens more vivid."});
  const auto got = printed("plain");
  EXPECT_NE(got, page_.rgb) << "the queue's default phrase was not used";
  EXPECT_TRUE(got == expected) << raster_io::first_difference(got, expected);

  // A job that asks for no preset takes nothing from the queue.
  ASSERT_EQ(print("none", "  ATTR keyword colorphrase-preset none\n").code, 0);
  EXPECT_TRUE(printed("none") == page_.rgb);
}

TEST_F(PrinterApp, WebPageSetsTheQueueDefault) {
  const std::string page = "/photo/printing";
  const auto form = web_request(port_, page, "");
  ASSERT_EQ(form.status, HTTP_STATUS_OK) << form.body;
  EXPECT_NE(form.body.find("name=\"colorphrase-text\""), std::string::npos) << form.body;
  EXPECT_NE(form.body.find("<option value=\"SoftPress\""), std::string::npos);
  const std::string marker = "name=\"session\" value=\"";
  const size_t at = form.body.find(marker);
  ASSERT_NE(at, std::string::npos) << form.body;
  const std::string session = form.body.substr(
      at + marker.size(), form.body.find('"', at + marker.size()) - at - marker.size());
  const auto saved =
      web_request(port_, page, form.cookie,
                  "session=" + session + "&colorphrase-preset=none&colorphrase-text=" +
                      form_encoded("Make blues less dark. Make skin tones a little more warm.") +
                      "&colorphrase-tone=&colorphrase-mimic=");
  ASSERT_EQ(saved.status, HTTP_STATUS_OK);
  EXPECT_NE(saved.body.find("Changes saved."), std::string::npos) << saved.body;

  ASSERT_EQ(print("from-web", "").code, 0);
  const auto expected =
      applied({"--phrase", "Make blues less dark. Make skin tones a little more warm."});
  const auto got = printed("from-web");
  EXPECT_NE(got, page_.rgb);
  EXPECT_TRUE(got == expected) << raster_io::first_difference(got, expected);
}

// A printer's raw port on loopback: takes one connection and keeps what it sends, until the
// sender closes it or 20 s pass.
class raw_port {
 public:
  raw_port() {
    listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (listener_ >= 0 && bind(listener_, reinterpret_cast<sockaddr*>(&address), size) == 0 &&
        listen(listener_, 1) == 0 &&
        getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size) == 0) {
      port_ = ntohs(address.sin_port);
    }
    reader_ = std::thread([this] {
      pollfd waiting{listener_, POLLIN, 0};
      if (port_ == 0 || poll(&waiting, 1, 20000) != 1) return;
      const int connection = accept(listener_, nullptr, nullptr);
      if (connection < 0) return;
      timeval limit{20, 0};
      setsockopt(connection, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
      char buffer[65536];
      ssize_t got = 0;
      while ((got = recv(connection, buffer, sizeof buffer, 0)) > 0) {
        received_.append(buffer, static_cast<size_t>(got));
      }
      close(connection);
    });
  }
  ~raw_port() {
    if (reader_.joinable()) reader_.join();
    if (listener_ >= 0) close(listener_);
  }
  raw_port(const raw_port&) = delete;
  raw_port& operator=(const raw_port&) = delete;

  int port() const { return port_; }
  // Everything the one connection sent; waits for it to end.
  const std::string& received() {
    if (reader_.joinable()) reader_.join();
    return received_;
  }

 private:
  int listener_ = -1;
  int port_ = 0;
  std::string received_;
  std::thread reader_;
};

TEST_F(PrinterApp, SocketDeviceGetsThePwgRaster) {
  raw_port printer;
  ASSERT_NE(printer.port(), 0);
  const auto added = app({"add", "-d", "raw", "-m", "colorphrase-pwg", "-v",
                          "socket://127.0.0.1:" + std::to_string(printer.port())});
  ASSERT_EQ(added.code, 0) << added.err;
  const auto run =
      print("socket", "  ATTR text colorphrase-text \"Make blues less dark.\"\n", "", "raw");
  ASSERT_EQ(run.code, 0) << run.out << run.err;
  const std::string& bytes = printer.received();
  ASSERT_FALSE(bytes.empty()) << log();
  raster_io::write_bytes(dir_ / "page.socket", reinterpret_cast<const unsigned char*>(bytes.data()),
                         bytes.size());
  const auto stream = raster_io::read_stream(dir_ / "page.socket");
  ASSERT_EQ(stream.pages.size(), 1u);
  EXPECT_EQ(std::string(stream.pages[0].header.MediaClass), "PwgRaster");
  const auto expected = applied({"--phrase", "Make blues less dark."});
  EXPECT_TRUE(stream.pages[0].data == expected)
      << raster_io::first_difference(stream.pages[0].data, expected);
}

TEST_F(PrinterApp, SubmitSendsThePhrase) {
  // The application's own client: `submit -o` sends a text option only when the queue declares
  // no -supported list for it.
  const auto run = app({"submit", "-d", "photo", "-t", "submitted", "-o",
                        "colorphrase-text='Make blues less dark.'", "-o",
                        "printer-resolution=150dpi", dir_ / "page.pwg"});
  ASSERT_EQ(run.code, 0) << run.err;
  for (int i = 0; i < 100 && !fs::exists(out_ + "/submitted.prn"); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  const auto expected = applied({"--phrase", "Make blues less dark."});
  const auto got = printed("submitted");
  EXPECT_NE(got, page_.rgb);
  EXPECT_TRUE(got == expected) << raster_io::first_difference(got, expected);
}

TEST_F(PrinterApp, CopiedOptionsPrintWhatApplyMakes) {
  // The serve page's "copy as" text for this application, run as it is, with the queue's name
  // for PRINTER and the job's title and resolution added.
  colorphrase::tools::adjustment_inputs inputs;
  inputs.phrase = "Make skin tones a little more warm.\nMake blues less dark.";
  inputs.tone = std::vector<float>{0.1f, 0.2f, 0.0f, 0.05f, 0.0f, -0.1f};
  inputs.mimic =
      std::vector<float>{0.1f, 0.9f, 0.1f, 0, 0, 1, 0, 0, 0.1f, 0.9f, 0, 1, 1, 1, 0, 1, 1, 1, 0};
  const std::string text = colorphrase::tools::copy_as(inputs, dir_ / "page.pwg").printer_app;
  const std::string prefix = "colorphrase-printer-app submit -d PRINTER ";
  ASSERT_EQ(text.rfind(prefix, 0), 0u) << text;
  const std::string command = "env TMPDIR='" + dir_.path() + "' SNAP_COMMON='" + dir_.path() +
                              "' '" COLORPHRASE_PRINTER_APP
                              "' submit -d photo -t copied -o printer-resolution=150dpi " +
                              text.substr(prefix.size()) + " >/dev/null";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  for (int i = 0; i < 100 && !fs::exists(out_ + "/copied.prn"); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  const auto expected = applied({"--phrase", *inputs.phrase, "--tone", "0.1,0.2,0,0.05,0,-0.1",
                                 "--mimic", "0.1,0.9,0.1,0,0,1,0,0,0.1,0.9,0,1,1,1,0,1,1,1,0"});
  const auto got = printed("copied");
  EXPECT_NE(got, page_.rgb);
  EXPECT_TRUE(got == expected) << raster_io::first_difference(got, expected) << "\n" << text;
}

TEST_F(PrinterApp, GreyPagesFollowTheAdjustment) {
  // A grey page of the photograph's green, printed in grey. Tone settings move the three
  // channels of a grey alike, so each printed grey is apply's on the colour (g, g, g).
  cups_page_header2_t header;
  ASSERT_TRUE(cupsRasterInitPWGHeader(&header, pwgMediaForPWG("na_letter_8.5x11in"), "sgray_8", 150,
                                      150, "one-sided", nullptr));
  picture grey_as_rgb = page_;
  std::vector<unsigned char> grey(size_t{width} * height);
  for (size_t i = 0; i < grey.size(); ++i) {
    grey[i] = page_.rgb[3 * i + 1];
    std::fill_n(grey_as_rgb.rgb.begin() + static_cast<std::ptrdiff_t>(3 * i), 3, grey[i]);
  }
  ASSERT_TRUE(raster_io::write_stream(dir_ / "page.pwg", CUPS_RASTER_WRITE_PWG, {{header, grey}}));
  write_ppm(dir_ / "page.ppm", grey_as_rgb);
  const auto run = print("grey",
                         "  ATTR keyword print-color-mode monochrome\n"
                         "  ATTR text colorphrase-tone \"0.3,0.2,0,0,0,0\"\n");
  ASSERT_EQ(run.code, 0) << run.out << run.err;
  const auto page = printed_page("grey");
  EXPECT_EQ(page.header.cupsColorSpace, CUPS_CSPACE_SW);
  const auto expected_rgb = applied({"--tone", "0.3,0.2,0,0,0,0"});
  ASSERT_EQ(expected_rgb.size(), grey.size() * 3);
  std::vector<unsigned char> expected(grey.size());
  for (size_t i = 0; i < grey.size(); ++i) expected[i] = expected_rgb[3 * i];
  EXPECT_NE(page.data, grey) << "the grey page was not adjusted";
  EXPECT_TRUE(page.data == expected) << raster_io::first_difference(page.data, expected);
}

TEST_F(PrinterApp, MistypedPhraseWarnsWithTheRewrite) {
  const auto run = print("typo", "  ATTR text colorphrase-text \"Make reds more bleu.\"\n",
                         "  EXPECT job-state-message WITH-VALUE "
                         "\"/not fully understood.*would be understood as: Make reds more "
                         "blue[.]/\"\n"
                         "  EXPECT job-state-reasons WITH-VALUE warnings-detected\n");
  EXPECT_EQ(run.code, 0) << run.out << run.err;
  EXPECT_TRUE(
      log_line("] [Job 1] colorphrase-text not fully understood: 0 rules").starts_with("W ["))
      << log();
  EXPECT_NE(log().find("would be understood as: Make reds more blue."), std::string::npos);
  // The job still prints, unchanged: no rule was built.
  EXPECT_TRUE(printed("typo") == page_.rgb);
}

// Where reading stopped quotes the phrase: the message and the log show plain quotes, not the
// escaped ones of a log formatter.
TEST_F(PrinterApp, StoppedPhraseIsQuotedPlainly) {
  const auto run = print("stopped", "  ATTR text colorphrase-text \"Make the reds bleu.\"\n",
                         "  EXPECT job-state-message WITH-VALUE "
                         "\"/stopped at offset [0-9]+: \\\"the reds bleu[.]\\\";/\"\n"
                         "  EXPECT job-state-reasons WITH-VALUE warnings-detected\n");
  EXPECT_EQ(run.code, 0) << run.out << run.err;
  const std::string line = log_line("stopped at offset");
  EXPECT_NE(line.find(": \"the reds bleu.\""), std::string::npos) << log();
  EXPECT_EQ(line.find('\\'), std::string::npos) << line;
  // A '%' of the phrase is printed as it is, not read as a conversion.
  ASSERT_EQ(print("percent", "  ATTR text colorphrase-text \"Make reds 50%s bleu %d.\"\n").code, 0);
  EXPECT_NE(log().find("phrase from colorphrase-text: Make reds 50%s bleu %d."), std::string::npos)
      << log();
}

TEST_F(PrinterApp, BadToneNumbersPassThePagesWithAnError) {
  const auto run = print("badtone", "  ATTR text colorphrase-tone \"0.1,0.2\"\n",
                         "  EXPECT job-state-message WITH-VALUE \"/colorphrase-tone: .*6 "
                         "numbers.*pass through unchanged/\"\n"
                         "  EXPECT job-state-reasons WITH-VALUE errors-detected\n");
  EXPECT_EQ(run.code, 0) << run.out << run.err;
  EXPECT_TRUE(printed("badtone") == page_.rgb);
}

}  // namespace
