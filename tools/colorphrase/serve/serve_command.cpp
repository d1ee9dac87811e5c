// SPDX-License-Identifier: Apache-2.0
#include "commands.h"

#include <spawn.h>
#include <sys/wait.h>

#include <CLI/CLI.hpp>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "common/error_printer.h"
#include "common/exit_codes.h"
#include "common/terminal_text.h"
#include "serve/image_store.h"
#include "serve/request_checks.h"
#include "serve/server.h"
#include "test_chart.h"

// Defines the subcommand that runs the local web page. Parsed options land in a `serve_arguments`,
// which `run_serve` turns into an image store, connection options and route settings. The store is
// filled with the test chart and the command line's images before the server starts, so a bad
// image ends the program without opening a port. `run_server` then blocks until the server stops,
// and the store, a local of `run_serve`, outlives it.
extern char** environ;

namespace colorphrase::tools {

struct serve_arguments {
  std::string host = "127.0.0.1";
  int port = 8765;
  bool open = false;
  std::vector<std::string> images;
  size_t max_upload_mb = 50;
  size_t max_uploads = 16;
  int request_timeout = 30;
  std::string preset_dir;
};

namespace {

// The desktop's browser, through xdg-open with the address as its one argument (no shell).
void open_in_browser(const std::string& url) {
  // The list must end in a null pointer, which is how the spawned program's argument count is
  // found.
  const char* argv[] = {"xdg-open", url.c_str(), nullptr};
  pid_t child = 0;
  // posix_spawnp returns an error number, or 0 on success. A detached thread waits for the child,
  // so it leaves no zombie and the caller, which has yet to start serving, is not held up.
  if (posix_spawnp(&child, "xdg-open", nullptr, nullptr, const_cast<char**>(argv), environ) != 0)
    print_note("could not start xdg-open; open " + url + " by hand");
  else
    std::thread([child] { waitpid(child, nullptr, 0); }).detach();
}

int run_serve(const serve_arguments& args) {
  serve::store_limits limits;
  // MiB to bytes: the default 50 becomes 52,428,800. The option's range stops at 1024, so the
  // largest result is 1 GiB.
  limits.max_upload_bytes = args.max_upload_mb << 20;
  limits.max_uploads = args.max_uploads;
  serve::image_store store(limits);

  const rgb_image chart = draw_test_chart();
  serve::store_result added =
      store.add_pixels("chart", "built-in test chart", chart.width, chart.height, chart.pixels);
  if (!added.image) {
    print_error("cannot prepare the test chart: " + added.error);
    return exit_usage;
  }
  // These files go in before the loaders are blocked below, so a path given by the user may need a
  // loader that uploads are denied. Ids count from 1: the first image is "arg1".
  for (size_t i = 0; i < args.images.size(); ++i) {
    added = store.add_file("arg" + std::to_string(i + 1), args.images[i]);
    if (!added.image) {
      print_error(added.error);
      return exit_input;
    }
    for (const auto& note : added.image->notes) print_note(args.images[i] + ": " + note);
  }

  // Loaders that libvips marks as unsafe for untrusted files (documents, vector formats and the
  // catch-all ImageMagick loader) are closed to uploads.
  vips_block_untrusted_set(TRUE);

  serve::server_options options;
  options.host = args.host;
  options.port = args.port;
  options.connections.limits.request = std::chrono::seconds(args.request_timeout);
  // Only a warning: the server still starts on the address asked for.
  if (!serve::is_loopback_host(args.host))
    std::fprintf(stderr,
                 "colorphrase: warning: listening on %s, not only on this machine: anyone who can "
                 "reach it can use the page and send it images\n",
                 terminal_safe(args.host).c_str());
  // `address` is left unset here, since with port 0 the real port is known only after binding;
  // `run_server` fills it in.
  serve::route_settings routes;
  routes.preset_folder = args.preset_dir;
  std::string error;
  const int code = serve::run_server(
      options, store, routes,
      [&](const std::string& url) {
        std::printf("colorphrase serve: %s (Ctrl-C stops)\n", terminal_safe(url).c_str());
        // When stdout is a pipe or a file it is fully buffered, and without the flush the address
        // would stay in the buffer while the server runs.
        std::fflush(stdout);
        if (args.open) open_in_browser(url);
      },
      &error);
  if (code != 0) {
    print_error(error);
    return exit_usage;
  }
  std::printf("colorphrase serve: stopped\n");
  return exit_ok;
}

}  // namespace

// The options are bound to the fields of `*args_`, and CLI11 writes to them when it parses, after
// this constructor has returned. That object must therefore stay in place until `run` reads it. A
// field whose option is not given keeps its initial value.
template <>
command_of<serve_arguments>::command_of(CLI::App& app) {
  serve_arguments* args = args_.get();
  CLI::App* serve = app_ = app.add_subcommand(
      "serve",
      "A local web page: type a phrase and watch the test chart or your image change, fix what "
      "was\n"
      "not understood with a click, and download the result, a LUT or a preset. Listens on\n"
      "127.0.0.1 only unless --host says otherwise; Ctrl-C stops it.");
  serve->add_option("images", args->images, "Images to offer on the page besides the chart")
      ->type_name("IMAGE");
  serve->add_option("--port", args->port, "Port to listen on; 0 picks a free one (default 8765)")
      ->check(CLI::Range(0, 65535));
  serve->add_option("--host", args->host,
                    "Address to listen on (default 127.0.0.1); any other prints a warning");
  serve->add_flag("--open", args->open, "Open the page in the desktop's browser");
  serve
      ->add_option("--max-upload-mb", args->max_upload_mb,
                   "Largest image file the page may send, in MiB (default 50)")
      ->check(CLI::Range(1, 1024));
  serve
      ->add_option("--max-uploads", args->max_uploads,
                   "Uploads kept in memory; the oldest is forgotten first (default 16)")
      ->check(CLI::Range(1, 256));
  serve
      ->add_option("--request-timeout", args->request_timeout,
                   "Seconds a client has to send a whole request, headers and body (default 30)")
      ->check(CLI::Range(1, 3600));
  serve
      ->add_option("--preset-dir", args->preset_dir,
                   "The presets folder of the page's preset menu (default: "
                   "$COLORPHRASE_PRESET_DIR, else the installed folder)")
      ->type_name("DIR");
}

template <>
int command_of<serve_arguments>::run() const {
  return run_serve(*args_);
}

std::unique_ptr<command> make_serve_command(CLI::App& app) {
  return std::make_unique<command_of<serve_arguments>>(app);
}

}  // namespace colorphrase::tools
