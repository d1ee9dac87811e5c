// SPDX-License-Identifier: Apache-2.0
// colorphrase serve against clients that try to wear it down, over loopback: a Range header of
// thousands of ranges, connections that send a header line now and then or nothing at all, more
// connections than the caps, and uploads sent with whatever content type a tool picks.
#include <gtest/gtest.h>
#include <httplib.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vips/vips.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "png_chunks.h"
#include "raw_http.h"
#include "server_process.h"

namespace {

using json = nlohmann::json;
using serve_test::closed_within;
using serve_test::connect_to;
using serve_test::read_answer;
using serve_test::read_until_closed;
using serve_test::server_process;

// A PNG of noise, `width` x `height`, larger than a form body may be (8 KiB).
std::string noise_png(int width, int height) {
  VipsImage* noise = nullptr;
  VipsImage* bytes = nullptr;
  if (vips_gaussnoise(&noise, width, height, "mean", 128.0, "sigma", 60.0, nullptr) != 0 ||
      vips_cast_uchar(noise, &bytes, nullptr) != 0)
    return "";
  void* buffer = nullptr;
  size_t length = 0;
  const int saved = vips_pngsave_buffer(bytes, &buffer, &length, nullptr);
  g_object_unref(noise);
  g_object_unref(bytes);
  if (saved != 0) return "";
  std::string png(static_cast<char*>(buffer), length);
  g_free(buffer);
  return png;
}

// How a raw client sends a body: with its length, or in chunks.
enum class framing { length, chunked };

class ServeLimits : public ::testing::Test {
 public:
  static void SetUpTestSuite() {
    ASSERT_EQ(VIPS_INIT("serve_limits_test"), 0);
    signal(SIGPIPE, SIG_IGN);
  }

  void SetUp() override {
    server_ = std::make_unique<server_process>(
        std::vector<std::string>{"--max-upload-mb", "1", "--request-timeout", "3"});
    ASSERT_TRUE(server_->started()) << server_->output();
  }
  void TearDown() override { EXPECT_EQ(server_->stop(), 0) << server_->output(); }

  httplib::Client client() const {
    httplib::Client c("127.0.0.1", server_->port());
    c.set_connection_timeout(5);
    c.set_read_timeout(10);
    return c;
  }

  // Whether a preview of the chart comes back (within the client's ten seconds).
  bool preview_answered() const {
    const auto result =
        client().Post("/api/render", json{{"width", 64}}.dump(), "application/json");
    return result && result->status == 200;
  }

  std::string head_line() const { return "Host: 127.0.0.1:" + std::to_string(server_->port()); }

  // A request of its own, hidden in a body: the server must never answer it.
  std::string hidden_request() const {
    return "GET /api/images HTTP/1.1\r\n" + head_line() + "\r\n\r\n";
  }

  // A request as a raw client sends it: with a Content-Length and then the body (unless it is
  // not `finished`), or in chunks of 4 KiB ending with the empty one (when it is `finished`).
  std::string raw_request(const std::string& method, const std::string& path,
                          const std::string& headers, framing sent, const std::string& body,
                          bool finished) const {
    std::string request = method + " " + path + " HTTP/1.1\r\n" + head_line() + "\r\n" + headers;
    if (sent == framing::length) {
      request += "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n";
      return finished ? request + body : request;
    }
    request += "Transfer-Encoding: chunked\r\n\r\n";
    constexpr size_t piece = 4096;
    for (size_t at = 0; at < body.size(); at += piece) {
      const std::string chunk = body.substr(at, piece);
      char size[16];
      std::snprintf(size, sizeof size, "%zx\r\n", chunk.size());
      request += size + chunk + "\r\n";
    }
    return finished ? request + "0\r\n\r\n" : request;
  }

  // Sends `request` on a connection of its own, from a thread (a server that stops reading must
  // not stall the test), and returns the answer, or all that comes until the server closes.
  std::string exchange(const std::string& request, bool until_closed) const {
    const int fd = connect_to(server_->port());
    if (fd < 0) return "";
    std::thread sender([fd, &request] {
      for (size_t at = 0; at < request.size();) {
        const ssize_t n = send(fd, request.data() + at, request.size() - at, MSG_NOSIGNAL);
        if (n <= 0) break;
        at += static_cast<size_t>(n);
      }
    });
    std::string answer = until_closed ? read_until_closed(fd, 8) : read_answer(fd);
    shutdown(fd, SHUT_RDWR);
    sender.join();
    close(fd);
    return answer;
  }

  std::unique_ptr<server_process> server_;
};

TEST_F(ServeLimits, ManyRangesGetTheWholeFileOnce) {
  const auto whole = client().Get("/app.js");
  ASSERT_TRUE(whole);
  ASSERT_EQ(whole->status, 200);
  std::string ranges = "bytes=0-";
  for (int i = 1; i < 2000; ++i) ranges += ",0-";
  const auto many = client().Get("/app.js", {{"Range", ranges}});
  ASSERT_TRUE(many);
  EXPECT_EQ(many->status, 200);
  EXPECT_EQ(many->body.size(), whole->body.size());
  EXPECT_TRUE(many->body == whole->body);
  EXPECT_EQ(many->get_header_value("Content-Type").find("multipart"), std::string::npos);
  // One range is still one range.
  const auto one = client().Get("/app.js", {{"Range", "bytes=0-9"}});
  ASSERT_TRUE(one);
  EXPECT_EQ(one->status, 206);
  EXPECT_TRUE(one->body == whole->body.substr(0, 10));
  const auto download =
      client().Post("/api/download", {{"Range", ranges}},
                    json{{"format", "tone"}, {"tone", "0,0.2,0,0,0,0"}}.dump(), "application/json");
  ASSERT_TRUE(download);
  EXPECT_EQ(download->status, 200);
  EXPECT_LT(download->body.size(), 200u);
}

// Files (the page's own and the downloads) are read whole or in one range and say so; a range
// past the end is refused with the length there is; JSON answers and errors always go whole.
TEST_F(ServeLimits, RangesAreHonouredOnFilesOnly) {
  const std::string png_download = json{{"format", "png"}}.dump();
  struct file_case {
    const char* name;
    std::function<httplib::Result(const httplib::Headers&)> get;
  };
  const file_case files[] = {
      {"page", [&](const httplib::Headers& headers) { return client().Get("/app.js", headers); }},
      {"download",
       [&](const httplib::Headers& headers) {
         return client().Post("/api/download", headers, png_download, "application/json");
       }},
  };
  for (const auto& file : files) {
    const auto whole = file.get({});
    ASSERT_TRUE(whole) << file.name;
    ASSERT_EQ(whole->status, 200) << file.name;
    EXPECT_EQ(whole->get_header_value("Accept-Ranges"), "bytes") << file.name;
    const std::string size = std::to_string(whole->body.size());
    const auto part = file.get({{"Range", "bytes=2-5"}});
    ASSERT_TRUE(part) << file.name;
    EXPECT_EQ(part->status, 206) << file.name;
    EXPECT_EQ(part->get_header_value("Content-Range"), "bytes 2-5/" + size) << file.name;
    EXPECT_TRUE(part->body == whole->body.substr(2, 4)) << file.name;
    EXPECT_EQ(part->get_header_value("Accept-Ranges"), "bytes") << file.name;
    const auto past = file.get({{"Range", "bytes=99999999-"}});
    ASSERT_TRUE(past) << file.name;
    EXPECT_EQ(past->status, 416) << file.name;
    EXPECT_EQ(past->get_header_value("Content-Range"), "bytes */" + size) << file.name;
    const json refusal = json::parse(past->body, nullptr, false);
    EXPECT_EQ(refusal.value("code", ""), "range_not_satisfiable") << past->body;
  }

  // A list and an error are whole JSON, with no range and no offer of ranges.
  const auto list = client().Get("/api/images", {{"Range", "bytes=0-3"}});
  const auto error =
      client().Post("/api/render", {{"Range", "bytes=0-3"}}, R"({"width": 0})", "application/json");
  ASSERT_TRUE(list && error);
  EXPECT_EQ(list->status, 200);
  EXPECT_EQ(error->status, 400);
  for (const auto* answer : {&list.value(), &error.value()}) {
    EXPECT_TRUE(json::parse(answer->body, nullptr, false).is_object()) << answer->body;
    EXPECT_FALSE(answer->has_header("Content-Range")) << answer->body;
    EXPECT_FALSE(answer->has_header("Accept-Ranges")) << answer->body;
  }
}

TEST_F(ServeLimits, UploadsOfAnyContentTypeAreTakenUpToTheLimit) {
  const std::string png = noise_png(120, 100);
  ASSERT_GT(png.size(), 8192u);
  // curl --data-binary's content type, the file's own, none, and a multipart form (curl -F).
  for (const char* type :
       {"application/x-www-form-urlencoded", "image/png", "", "application/octet-stream"}) {
    const auto uploaded = client().Post("/api/images?name=noise.png", png, type);
    ASSERT_TRUE(uploaded);
    EXPECT_EQ(uploaded->status, 201) << type << ": " << uploaded->body;
  }
  const httplib::MultipartFormDataItems form = {{"note", "a photo", "", ""},
                                                {"file", png, "form.png", "image/png"}};
  const auto multipart = client().Post("/api/images", form);
  ASSERT_TRUE(multipart);
  ASSERT_EQ(multipart->status, 201) << multipart->body;
  EXPECT_EQ(json::parse(multipart->body)["name"], "form.png");
  EXPECT_EQ(json::parse(multipart->body)["width"], 120);

  // Past the limit, sent without a length (chunked): refused with the limit as the reason.
  const std::string big((1u << 20) + 4096, 'x');
  const auto chunked = client().Post(
      "/api/images", big.size(),
      [&](size_t offset, size_t length, httplib::DataSink& sink) {
        sink.write(big.data() + offset, std::min<size_t>(length, 65536));
        return true;
      },
      "application/x-www-form-urlencoded");
  if (chunked) {  // the server may close before the client has sent it all
    EXPECT_EQ(chunked->status, 413);
    EXPECT_NE(chunked->body.find("larger than 1 MiB"), std::string::npos) << chunked->body;
  }
  EXPECT_TRUE(preview_answered());
}

// JSON and phrase bodies up to 64 KiB are taken however they are sent (a length, chunks, curl's
// form type); one byte more is refused as soon as it is known: from the length before the body is
// read, and from chunks as they arrive, without waiting for the end of a body that never ends.
// The connection then closes: what is left of the body is never read as a request of its own.
TEST_F(ServeLimits, JsonBodiesAreRefusedOnceTheyPassTheLimit) {
  constexpr size_t limit = 64u << 10;
  struct body_case {
    const char* path;
    const char* type;
    framing sent;
    size_t bytes;
    bool finished;  // the body is sent to its end (else the last chunk never comes)
    int status;
  };
  const body_case cases[] = {
      {"/api/render", "application/json", framing::length, limit, true, 200},
      {"/api/render", "application/json", framing::chunked, limit, true, 200},
      {"/api/explain", "application/x-www-form-urlencoded", framing::length, limit, true, 200},
      {"/api/explain", "text/plain", framing::chunked, limit, true, 200},
      {"/api/render", "application/json", framing::length, limit + 1, true, 413},
      {"/api/render", "application/json", framing::chunked, limit + 1, false, 413},
      {"/api/explain", "text/plain", framing::chunked, limit + 1, false, 413},
      {"/api/download", "application/json", framing::chunked, 8u << 20, false, 413},
  };
  for (const auto& c : cases) {
    const std::string what = std::string(c.path) +
                             (c.sent == framing::chunked ? " chunked " : " ") +
                             std::to_string(c.bytes);
    // Taken: valid JSON or a phrase, padded with blanks to the size. Refused: a request of its
    // own, which must never be answered.
    const std::string start = c.status == 413 ? hidden_request()
                              : c.path == std::string("/api/explain")
                                  ? "Make the reds more vivid."
                                  : R"({"width": 16, "phrase": "Make the reds more vivid."})";
    const std::string request =
        raw_request("POST", c.path, "Content-Type: " + std::string(c.type) + "\r\n", c.sent,
                    start + std::string(c.bytes - start.size(), ' '), c.finished);
    const std::string answer = exchange(request, c.status == 413);
    const bool as_expected = answer.rfind("HTTP/1.1 " + std::to_string(c.status), 0) == 0;
    EXPECT_TRUE(as_expected) << what << ": " << answer.substr(0, 300);
    if (!as_expected || c.status != 413) continue;
    const size_t body_at = answer.find("\r\n\r\n") + 4;
    const json refusal = json::parse(
        answer.substr(body_at, answer.find("HTTP/1.1", body_at) - body_at), nullptr, false);
    ASSERT_TRUE(refusal.is_object()) << what << ": " << answer;
    EXPECT_EQ(refusal.value("error", ""), "the request body is larger than 64 KiB") << what;
    EXPECT_EQ(refusal.value("code", ""), "too_large") << what;
    EXPECT_NE(answer.find("Connection: close"), std::string::npos) << what;
    EXPECT_EQ(answer.find("HTTP/1.1", 1), std::string::npos) << what << ": " << answer;
  }
  // A client that asks before sending (curl does for large bodies) is refused at once instead
  // of invited to send; one within the limit is invited (and sends at once all the same).
  for (const size_t bytes : {limit + 1, limit}) {
    const std::string asked =
        exchange(raw_request("POST", "/api/render", "Expect: 100-continue\r\nConnection: close\r\n",
                             framing::length, std::string(bytes, ' '), bytes <= limit),
                 true);
    EXPECT_EQ(asked.rfind(bytes > limit ? "HTTP/1.1 413" : "HTTP/1.1 100", 0), 0u)
        << bytes << ": " << asked.substr(0, 300);
  }
  EXPECT_TRUE(preview_answered());
}

// A route that takes no body answers without reading one, however long it is and whether or not
// it ends, and closes the connection: nothing of the body is read as a request of its own. So
// does a request refused before any route sees it.
TEST_F(ServeLimits, BodiesOfRoutesThatTakeNoneAreNeverRead) {
  struct unread_case {
    const char* method;
    const char* path;
    framing sent;
    int status;
  };
  const unread_case cases[] = {
      {"PUT", "/api/images", framing::chunked, 405},
      {"DELETE", "/api/render", framing::chunked, 405},
      {"POST", "/api/presets", framing::chunked, 405},
      {"POST", "/api/nothing", framing::chunked, 404},
      {"PATCH", "/a/b", framing::chunked, 404},
      {"GET", "/api/images", framing::length, 200},
      {"OPTIONS", "/", framing::length, 405},
  };
  for (const auto& c : cases) {
    const std::string what = std::string(c.method) + " " + c.path;
    // 8 MiB in chunks that never end; the hidden request alone with a length.
    const std::string body =
        hidden_request() + (c.sent == framing::chunked ? std::string(8u << 20, ' ') : "");
    const std::string answer =
        exchange(raw_request(c.method, c.path, "", c.sent, body, c.sent == framing::length), true);
    EXPECT_EQ(answer.rfind("HTTP/1.1 " + std::to_string(c.status), 0), 0u)
        << what << ": " << answer.substr(0, 300);
    EXPECT_EQ(answer.find("HTTP/1.1", 1), std::string::npos) << what << ": " << answer;
  }
  // Nor is the body of a request refused for its Host (a page that rebound its name to this
  // machine) read as a request that names this server.
  const std::string foreign =
      "POST /api/render HTTP/1.1\r\nHost: rebound.example:" + std::to_string(server_->port()) +
      "\r\nContent-Length: " + std::to_string(hidden_request().size()) + "\r\n\r\n" +
      hidden_request();
  const std::string refused = exchange(foreign, true);
  EXPECT_EQ(refused.rfind("HTTP/1.1 403", 0), 0u) << refused.substr(0, 300);
  EXPECT_EQ(refused.find("HTTP/1.1", 1), std::string::npos) << refused;
  EXPECT_TRUE(preview_answered());
}

TEST_F(ServeLimits, SlowClientsHoldOnlyTheirOwnConnections) {
  // 48 connections that send one header line a second, as a slow client would.
  std::vector<int> slow;
  for (int i = 0; i < 48; ++i) {
    const int fd = connect_to(server_->port());
    ASSERT_GE(fd, 0);
    const std::string start = "POST /api/explain HTTP/1.1\r\n" + head_line() + "\r\n";
    ASSERT_GT(send(fd, start.data(), start.size(), MSG_NOSIGNAL), 0);
    slow.push_back(fd);
  }
  std::atomic<bool> sending{true};
  std::thread dribble([&] {
    for (int line = 0; sending && line < 10; ++line) {
      std::this_thread::sleep_for(std::chrono::seconds(1));
      const std::string header = "X-Slow-" + std::to_string(line) + ": 1\r\n";
      for (const int fd : slow) send(fd, header.data(), header.size(), MSG_NOSIGNAL);
    }
  });
  // Others are answered meanwhile, one after the other.
  for (int i = 0; i < 10; ++i) EXPECT_TRUE(preview_answered()) << "request " << i;
  // The whole request had to arrive within --request-timeout (3 s): each slow one is closed.
  int closed = 0;
  for (const int fd : slow) closed += closed_within(fd, 8) ? 1 : 0;
  sending = false;
  dribble.join();
  for (const int fd : slow) close(fd);
  EXPECT_EQ(closed, 48);
  EXPECT_TRUE(preview_answered());
}

TEST_F(ServeLimits, IdleConnectionsMakeRoomForNewOnes) {
  // More idle connections than the caps allow (64 from one address): the longest idle is closed
  // for each new one, so requests are answered at once.
  std::vector<int> idle;
  for (int i = 0; i < 300; ++i) {
    const int fd = connect_to(server_->port());
    ASSERT_GE(fd, 0);
    idle.push_back(fd);
  }
  for (int i = 0; i < 10; ++i) EXPECT_TRUE(preview_answered()) << "request " << i;
  // The oldest were closed to make room.
  EXPECT_TRUE(closed_within(idle.front(), 5));
  for (const int fd : idle) close(fd);
}

TEST_F(ServeLimits, ConnectionsInTheMiddleOfARequestAreCappedPerAddress) {
  // 64 connections each in the middle of a request (its head sent, its body not): they are not
  // closed for others, so the 65th from the same address is refused with a reason.
  std::vector<int> busy;
  const std::string head = serve_test::request_head(server_->port(), "/api/explain", 100);
  for (int i = 0; i < 64; ++i) {
    const int fd = connect_to(server_->port());
    ASSERT_GE(fd, 0);
    ASSERT_GT(send(fd, head.data(), head.size(), MSG_NOSIGNAL), 0);
    busy.push_back(fd);
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(300));  // each has begun its request
  const int extra = connect_to(server_->port());
  ASSERT_GE(extra, 0);
  const std::string answer = read_answer(extra, 5);
  close(extra);
  EXPECT_EQ(answer.rfind("HTTP/1.1 503", 0), 0u) << answer;
  EXPECT_NE(answer.find("too many connections"), std::string::npos) << answer;
  // Their time runs out (3 s); then the server takes requests again.
  for (const int fd : busy) EXPECT_TRUE(closed_within(fd, 8));
  for (const int fd : busy) close(fd);
  EXPECT_TRUE(preview_answered());
}

TEST_F(ServeLimits, PackedTextIsMeasuredBeforeItIsExpanded) {
  // 1 x 1 pixel, about 390 KB, holding eight texts of 48 MiB each once expanded.
  const std::string bomb = colorphrase::test_support::png_with_chunks(
      std::vector<std::string>(8, colorphrase::test_support::ztxt_chunk("Comment", 48 << 20)));
  ASSERT_LT(bomb.size(), 1u << 20);
  for (int i = 0; i < 3; ++i) {
    const auto uploaded = client().Post("/api/images?name=bomb.png", bomb, "image/png");
    ASSERT_TRUE(uploaded);
    ASSERT_EQ(uploaded->status, 201) << uploaded->body;
    const json image = json::parse(uploaded->body);
    EXPECT_EQ(image["width"], 1);
    ASSERT_EQ(image["notes"].size(), 1u) << uploaded->body;
    EXPECT_NE(image["notes"][0].get<std::string>().find("dropped 8"), std::string::npos);
    // What the upload keeps, pixels and metadata, is what the budget counts.
    EXPECT_LT(image["bytes"].get<size_t>(), 4096u);
  }
  EXPECT_TRUE(preview_answered());
}

}  // namespace
