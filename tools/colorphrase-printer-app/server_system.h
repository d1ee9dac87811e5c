// SPDX-License-Identifier: Apache-2.0
// The system the `server` sub-command runs: where it listens, where it keeps its state, and the
// presets its queues offer, all from the sub-command's -o options:
//
//   listen-hostname=HOST   the address to listen on (default localhost: this machine only)
//   server-port=N          the TCP port of IPP and the web pages (default 8632)
//   state-directory=DIR    queues, defaults and spooled jobs (default /var/lib/NAME as root,
//                          else $XDG_STATE_HOME/NAME or ~/.local/state/NAME)
//   log-file=FILE          the log ("-" for standard error; default DIR/NAME.log)
//   log-level=LEVEL        debug, info, warn, error or fatal (default info)
//   presets=DIR            the folder of NAME.preset files the queues offer (default
//                          $COLORPHRASE_PRESET_DIR, else the installed presets)
#pragma once

#include <cups/cups.h>
#include <pappl/pappl.h>

#include <string>
#include <vector>

namespace colorphrase::printer_app {

// What the process shares with the framework's callbacks.
struct app_context {
  std::string name;                       // the program's name, which also names its socket
  std::string preset_folder;              // where the presets jobs name are read from
  std::vector<std::string> preset_names;  // the presets offered, listed when the server starts
};

// The framework's system callback for the `server` sub-command; `data` is the app_context.
// The framework also calls it for sub-commands that list what a system offers (`drivers`).
pappl_system_t* make_system(int num_options, cups_option_t* options, void* data);

// The local socket the framework listens on for the sub-commands, as it names it.
std::string local_socket_path(const std::string& name);

// Whether a server answers on the local socket at `path`.
bool socket_answers(const std::string& path);

}  // namespace colorphrase::printer_app
