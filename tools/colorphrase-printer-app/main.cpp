// SPDX-License-Identifier: Apache-2.0
// colorphrase-printer-app: a printer application whose queues adjust every page with the job's
// colour phrase, tone settings and mimic block, and send PWG raster to the queue's device.
//
//   colorphrase-printer-app server -o server-port=8632 -o state-directory=DIR
//   colorphrase-printer-app add -d myprinter -m colorphrase-pwg -v socket://printer.local
//   colorphrase-printer-app submit -d myprinter -o colorphrase-preset=WarmSkin photo.jpg
//
// The sub-commands are the framework's own; server_system.h lists the server's options.
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "printer_driver.h"
#include "server_system.h"

namespace {

void usage(void* /*data*/) {
  std::puts(
      "Usage: colorphrase-printer-app SUB-COMMAND [OPTIONS] [FILES]\n"
      "A printer application whose queues adjust every page with a colour phrase.\n"
      "Server options (-o NAME=VALUE): listen-hostname, server-port, state-directory,\n"
      "log-file, log-level, presets. Job and queue options: colorphrase-text,\n"
      "colorphrase-preset, colorphrase-tone, colorphrase-mimic (see docs/printer-app.md).");
}

}  // namespace

int main(int argc, char* argv[]) {
  using namespace colorphrase::printer_app;
  app_context context;
  const char* slash = argc > 0 ? std::strrchr(argv[0], '/') : nullptr;
  context.name = slash != nullptr ? slash + 1 : (argc > 0 ? argv[0] : "colorphrase-printer-app");
  // The sub-command is the first argument that is not an option.
  const char* command = nullptr;
  for (int i = 1; i < argc && command == nullptr; ++i) {
    if (argv[i][0] != '-') command = argv[i];
  }
  const bool server = command != nullptr && std::strcmp(command, "server") == 0;
  // The local socket is the sub-commands' way in; a second server would take it from the first.
  const std::string socket_path = local_socket_path(context.name);
  if (server && socket_answers(socket_path)) {
    std::fprintf(stderr, "%s: a server already answers on %s\n", context.name.c_str(),
                 socket_path.c_str());
    return 1;
  }
  const int status = papplMainloop(argc, argv, COLORPHRASE_VERSION, nullptr, 1, drivers, nullptr,
                                   describe_driver, nullptr, nullptr, make_system, usage, &context);
  // The framework leaves its local socket behind when the server stops.
  if (server) unlink(socket_path.c_str());
  return status;
}
