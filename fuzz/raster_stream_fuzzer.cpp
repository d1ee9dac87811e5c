// SPDX-License-Identifier: Apache-2.0
// The CUPS filter's page loop on any bytes as its input stream, with a phrase, tone settings and a
// mimic block so that RGB pages go through the pass. Page headers and lines come from whoever
// prints: whatever they say, the loop must end without a crash, an allocation beyond its limits
// or a read out of bounds, and report a failure only with a page count it wrote whole.
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "common/core_interface.h"
#include "raster_pass.h"

namespace {

const float kTone[6] = {0.1f, 0.2f, 0.1f, -0.1f, 0.05f, 0.0f};
const float kMimic[19] = {0.2f, 0.9f, 0.1f,  0.1f,  0.1f, 0.85f, 0.1f,  0.05f, 0.1f, 0.9f,
                          0.1f, 0.9f, 0.95f, 0.95f, 0.1f, 0.9f,  0.95f, 0.9f,  0.1f};
const char* kText = "Make skin tones a little more warm. Make dark reds a lot more vivid.";

int output_fd = -1;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // The filter's messages go to the stdio stream stderr; the sanitizers and libFuzzer write to
  // file descriptor 2 themselves, which stays as it is.
  if (FILE* quiet = std::fopen("/dev/null", "w")) stderr = quiet;
  output_fd = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  return output_fd >= 0 ? 0 : 1;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const char* text = kText;
  static const colorphrase::prepared_pass pass(kMimic, kTone, &text);
  const int input = memfd_create("raster", MFD_CLOEXEC);
  if (input < 0) std::abort();
  for (size_t done = 0; done < size;) {
    const ssize_t put = ::write(input, data + done, size - done);
    if (put <= 0) std::abort();
    done += static_cast<size_t>(put);
  }
  ::lseek(input, 0, SEEK_SET);
  const auto outcome = colorphrase::cups::filter_raster(input, output_fd, &pass);
  ::close(input);
  if (outcome.pages < 0) std::abort();
  return 0;
}
