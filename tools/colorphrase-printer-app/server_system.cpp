// SPDX-License-Identifier: Apache-2.0
#include "server_system.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string_view>
#include <utility>

#include "common/preset_file.h"
#include "printer_driver.h"

namespace colorphrase::printer_app {

namespace {

// Turns the server's options into a running printer system and finds or probes its local socket.
// make_system checks the port and log level before it touches the disk, then makes the
// directories, lists the presets into the shared app_context, creates the system, opens its
// listeners, registers the driver and last loads the saved queues. A failure on the way yields a
// null pointer and a message on standard error. The app_context is handed on by address, so it
// must outlive the system.
constexpr int default_port = 8632;
constexpr const char* footer_html =
    "colorphrase printer application: every page is adjusted with the job's colour phrase";

// The fallback stands in only for an option that is absent. One given with an empty value keeps
// that value, so an empty log-level is refused by parse_level.
std::string option(int count, cups_option_t* options, const char* name, std::string fallback) {
  const char* value = cupsGetOption(name, count, options);
  return value != nullptr ? std::string(value) : std::move(fallback);
}

// An empty XDG_STATE_HOME counts as unset. With HOME=/home/u and the name app, the result is
// /home/u/.local/state/app.
std::string default_state_directory(const std::string& name) {
  if (getuid() == 0) return "/var/lib/" + name;
  if (const char* xdg = std::getenv("XDG_STATE_HOME"); xdg != nullptr && *xdg != '\0') {
    return std::string(xdg) + "/" + name;
  }
  const char* home = std::getenv("HOME");
  return std::string(home != nullptr ? home : "/tmp") + "/.local/state/" + name;
}

// Matches the exact lower-case names, so "INFO" is refused. `level` is left alone when nothing
// matches.
bool parse_level(std::string_view text, pappl_loglevel_t& level) {
  static constexpr struct {
    const char* name;
    pappl_loglevel_t level;
  } levels[] = {{"debug", PAPPL_LOGLEVEL_DEBUG},
                {"info", PAPPL_LOGLEVEL_INFO},
                {"warn", PAPPL_LOGLEVEL_WARN},
                {"error", PAPPL_LOGLEVEL_ERROR},
                {"fatal", PAPPL_LOGLEVEL_FATAL}};
  for (const auto& l : levels) {
    if (text == l.name) {
      level = l.level;
      return true;
    }
  }
  return false;
}

bool parse_port(const std::string& text, int& port) {
  char* end = nullptr;
  errno = 0;
  const long value = std::strtol(text.c_str(), &end, 10);
  // Refuses overflow, text without digits, trailing characters and values out of range: "80a"
  // stops at the a, and 70000 is too large. errno is cleared beforehand because strtol sets it
  // only on failure.
  if (errno != 0 || end == text.c_str() || *end != '\0' || value < 1 || value > 65535) return false;
  port = static_cast<int>(value);
  return true;
}

}  // namespace

bool socket_answers(const std::string& path) {
  sockaddr_un address{};
  // A path as long as sun_path is refused too, since the copy below includes the terminating zero.
  if (path.size() >= sizeof address.sun_path) return false;
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  const int s = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (s < 0) return false;
  // Connecting tells a live server from a socket file left behind, which refuses the connection.
  const bool answers = connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  close(s);
  return answers;
}

namespace {

bool make_directory(const std::string& path, const char* what) {
  std::error_code error;
  // A directory that already exists is not an error here, so a restart passes.
  std::filesystem::create_directories(path, error);
  if (error) {
    std::fprintf(stderr, "colorphrase-printer-app: cannot make the %s %s: %s\n", what, path.c_str(),
                 error.message().c_str());
    return false;
  }
  return true;
}

bool save_state(pappl_system_t* system, void* data) {
  return papplSystemSaveState(system, static_cast<const char*>(data));
}

}  // namespace

// Has to give the same path the framework uses. For user 1000 with TMPDIR unset and the name app
// it is /tmp/app1000.sock.
std::string local_socket_path(const std::string& name) {
  if (getuid() != 0) {
    const char* tmp = std::getenv("TMPDIR");
    return std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/" + name +
           std::to_string(getuid()) + ".sock";
  }
  if (const char* snap = std::getenv("SNAP_COMMON"); snap != nullptr) {
    return std::string(snap) + "/" + name + ".sock";
  }
  return "/run/" + name + ".sock";
}

pappl_system_t* make_system(int num_options, cups_option_t* options, void* data) {
  auto& context = *static_cast<app_context*>(data);
  const char* program = "colorphrase-printer-app";

  const std::string host = option(num_options, options, "listen-hostname", "localhost");
  int port = default_port;
  if (const char* text = cupsGetOption("server-port", num_options, options);
      text != nullptr && !parse_port(text, port)) {
    std::fprintf(stderr, "%s: server-port=%s is not a port number (1 to 65535)\n", program, text);
    return nullptr;
  }
  pappl_loglevel_t level = PAPPL_LOGLEVEL_INFO;
  const std::string level_text = option(num_options, options, "log-level", "info");
  if (!parse_level(level_text, level)) {
    std::fprintf(stderr, "%s: log-level=%s is not one of debug, info, warn, error, fatal\n",
                 program, level_text.c_str());
    return nullptr;
  }
  const std::string state_dir =
      option(num_options, options, "state-directory", default_state_directory(context.name));
  const std::string spool_dir = state_dir + "/spool";
  const std::string log_file =
      option(num_options, options, "log-file", state_dir + "/" + context.name + ".log");
  if (!make_directory(state_dir, "state directory") || !make_directory(spool_dir, "spool")) {
    return nullptr;
  }

  context.preset_folder = tools::preset_folder(option(num_options, options, "presets", ""));
  const tools::preset_listing listing = tools::list_presets(context.preset_folder);
  // Emptied first, so that a second call with the same context does not list the presets twice.
  context.preset_names.clear();
  for (const auto& p : listing.presets) context.preset_names.push_back(p.name);

  pappl_system_t* system = papplSystemCreate(
      PAPPL_SOPTIONS_MULTI_QUEUE | PAPPL_SOPTIONS_WEB_INTERFACE | PAPPL_SOPTIONS_WEB_LOG, program,
      port, "_print,_universal", spool_dir.c_str(), log_file.c_str(), level, nullptr, false);
  if (system == nullptr) {
    std::fprintf(stderr, "%s: cannot create the printer system\n", program);
    return nullptr;
  }
  if (!papplSystemAddListeners(system, host.c_str())) {
    std::fprintf(stderr, "%s: cannot listen on %s port %d\n", program, host.c_str(), port);
    papplSystemDelete(system);
    return nullptr;
  }
  // "*" asks for every address and is not a name that clients could be given.
  if (host != "*") papplSystemSetHostName(system, host.c_str());
  // A NULL footer breaks every web page, so the system always has one.
  papplSystemSetFooterHTML(system, footer_html);
  papplSystemSetPrinterDrivers(system, 1, drivers, nullptr, nullptr, describe_driver, &context);
  // The preset problems were found before the system existed and are logged only now, because
  // papplLog needs the system.
  for (const auto& line : listing.errors) papplLog(system, PAPPL_LOGLEVEL_WARN, "%s", line.c_str());
  papplLog(system, PAPPL_LOGLEVEL_INFO, "%d presets from %s",
           static_cast<int>(context.preset_names.size()), context.preset_folder.c_str());

  // The drivers must be known before the state is loaded: loading makes the queues.
  static std::string state_file;
  // Static because the save callback is given a pointer to its characters and uses it after this
  // function has returned.
  state_file = state_dir + "/" + context.name + ".state";
  papplSystemLoadState(system, state_file.c_str());
  papplSystemSetSaveCallback(system, save_state, state_file.data());
  return system;
}

}  // namespace colorphrase::printer_app
