// SPDX-License-Identifier: Apache-2.0
// GLib never returns from an allocation it cannot make: it logs a fatal error and ends the
// process with SIGTRAP, as a crash looks. libvips allocates its pixel buffers so that a failure
// is an ordinary error, but its smaller allocations (text, structures) go through GLib. This
// turns such an end into the programs' own: one line naming the cause, no temporary file left
// behind, and exit code 3 (out of memory).
#pragma once

namespace colorphrase::tools {

// For the program called `program` ("colorphrase"), which must outlive the process. Call once,
// after libvips has started.
void end_cleanly_on_glib_failure(const char* program);

}  // namespace colorphrase::tools
