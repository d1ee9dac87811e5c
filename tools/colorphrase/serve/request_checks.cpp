// SPDX-License-Identifier: Apache-2.0
#include "serve/request_checks.h"

#include <charconv>

#include "common/ascii_case.h"

namespace colorphrase::serve {

namespace {

// "name:port", "[v6]:port", "name" -> name (brackets removed) and port (-1 when absent, 0 when
// not a number).
void split_host_port(std::string_view text, std::string& name, int& port) {
  // Port stays -1 only when nothing follows the name. A port part that cannot be read becomes 0,
  // so the caller can tell "absent" from "wrong".
  port = -1;
  std::string_view rest;
  if (!text.empty() && text.front() == '[') {
    // The colons inside an IPv6 address are not port separators, so the brackets mark where the
    // name ends.
    const size_t close = text.find(']');
    if (close == std::string_view::npos) {
      name.clear();
      port = 0;
      return;
    }
    name = tools::ascii_lower(text.substr(1, close - 1));
    rest = text.substr(close + 1);
  } else {
    const size_t colon = text.rfind(':');
    // Without a colon the count is npos and the whole text is the name. "LocalHost:8080" gives
    // "localhost" and leaves ":8080" in rest.
    name = tools::ascii_lower(text.substr(0, colon));
    rest = colon == std::string_view::npos ? std::string_view() : text.substr(colon);
  }
  if (rest.empty()) return;
  port = 0;
  // A port part is a colon and one to five characters, so its size is 2 to 6.
  if (rest.front() != ':' || rest.size() < 2 || rest.size() > 6) return;
  int value = 0;
  // The number must reach the end of the text: ":80a" stops at the "a" and leaves the port at 0.
  const auto [end, error] = std::from_chars(rest.data() + 1, rest.data() + rest.size(), value);
  if (error == std::errc() && end == rest.data() + rest.size()) port = value;
}

bool names_this_server(std::string_view host_and_port, const listen_address& address,
                       std::string_view local_addr) {
  std::string name;
  int port = 0;
  split_host_port(host_and_port, name, port);
  // An empty name, as from ":8080" or an unclosed bracket, must fail here, or it would equal an
  // empty address.host below.
  if (name.empty()) return false;
  // A browser leaves the port out only when it is the scheme's default.
  if (port != address.port && !(port == -1 && address.port == 80)) return false;
  return name == "localhost" || name == tools::ascii_lower(address.host) ||
         (!local_addr.empty() && name == tools::ascii_lower(local_addr));
}

}  // namespace

bool host_header_allowed(std::string_view host_header, const listen_address& address,
                         std::string_view local_addr) {
  return names_this_server(host_header, address, local_addr);
}

bool origin_allowed(std::string_view origin, std::string_view fetch_site,
                    const listen_address& address, std::string_view local_addr) {
  // This comes before the Origin test, so a request without an Origin is refused too. A page on
  // another port of this machine counts as same-site.
  if (fetch_site == "cross-site" || fetch_site == "same-site") return false;
  if (origin.empty()) return true;
  constexpr std::string_view scheme = "http://";
  // The opaque origin "null" fails here, as does an https one.
  if (!origin.starts_with(scheme)) return false;
  return names_this_server(origin.substr(scheme.size()), address, local_addr);
}

std::string refusal_reason(const httplib::Request& request, const listen_address& address) {
  // get_header_value gives an empty string for an absent header, so absence is tested first to get
  // its own message.
  if (!request.has_header("Host")) return "the request has no Host header";
  if (!host_header_allowed(request.get_header_value("Host"), address, request.local_addr))
    return "the Host header does not name this server; open the address the server printed";
  if (!origin_allowed(request.get_header_value("Origin"),
                      request.get_header_value("Sec-Fetch-Site"), address, request.local_addr))
    return "requests from other sites are refused";
  return "";
}

httplib::Headers security_headers() {
  return {
      {"Content-Security-Policy",
       "default-src 'none'; script-src 'self'; style-src 'self'; img-src 'self' blob: data:; "
       "connect-src 'self'; form-action 'none'; frame-ancestors 'none'; base-uri 'none'"},
      {"X-Content-Type-Options", "nosniff"},
      {"X-Frame-Options", "DENY"},
      {"Referrer-Policy", "no-referrer"},
      {"Cross-Origin-Resource-Policy", "same-origin"},
      {"Cross-Origin-Opener-Policy", "same-origin"},
      {"Cache-Control", "no-store"},
  };
}

bool is_loopback_host(std::string_view host) {
  const std::string name = tools::ascii_lower(host);
  return name == "localhost" || name == "::1" || name.starts_with("127.");
}

}  // namespace colorphrase::serve
