// SPDX-License-Identifier: Apache-2.0
// What every request to the local server must pass before a route sees it, and the headers every
// answer carries: the page is for this machine's browser, not for other sites.
#pragma once

#include <httplib.h>

#include <string>
#include <string_view>

namespace colorphrase::serve {

// Where the server listens, as the user gave it (--host, --port after binding).
struct listen_address {
  std::string host;
  int port = 0;
};

// The Host header must name this server: "localhost", the --host value or the address the
// connection arrived on, with the listening port. Any other name may be a page that rebound its
// own domain to this machine's address.
bool host_header_allowed(std::string_view host_header, const listen_address& address,
                         std::string_view local_addr);

// Requests that a browser marks as coming from another site (Origin of another host,
// Sec-Fetch-Site cross-site or same-site) are refused: another page could otherwise post to the
// server on the user's behalf.
bool origin_allowed(std::string_view origin, std::string_view fetch_site,
                    const listen_address& address, std::string_view local_addr);

// The reason a request is refused (403), or an empty string when it may proceed.
std::string refusal_reason(const httplib::Request& request, const listen_address& address);

// The headers of every answer: no cross-origin access, no framing, no inline script, no
// sniffing of content types, no caching.
httplib::Headers security_headers();

// Whether a host given to --host is a loopback address (no warning needed).
bool is_loopback_host(std::string_view host);

}  // namespace colorphrase::serve
