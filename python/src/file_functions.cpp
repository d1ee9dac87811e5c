// SPDX-License-Identifier: Apache-2.0
#include "file_functions.h"

#include <pybind11/stl.h>

#include <stdexcept>

#include "imaging/apply_file.h"
#include "imaging/vips_support.h"

namespace py = pybind11;

namespace colorphrase::python {

void start_imaging() {
  // Runs while the module is being initialised, so a throw here makes the Python import fail.
  if (VIPS_INIT("colorphrase") != 0)
    throw std::runtime_error("cannot start libvips: " + tools::take_vips_error());
  tools::capture_vips_warnings();
}

py::tuple apply_image_file(const prepared_pass& pass, const std::string& source,
                           const std::string& target, int page, bool drop_profile) {
  tools::apply_options options;
  options.pass = &pass;
  options.page = page;
  options.drop_profile = drop_profile;
  tools::apply_result result;
  {
    // The lock is taken back when this block ends, since building the tuple below creates Python
    // objects.
    py::gil_scoped_release unlocked;
    result = tools::apply_file(source, target, options);
  }
  // A failure that apply_file reports in its result reaches Python as values, not as an exception.
  return py::make_tuple(result.code, result.error, result.notes);
}

}  // namespace colorphrase::python
