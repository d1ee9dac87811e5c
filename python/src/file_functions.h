// SPDX-License-Identifier: Apache-2.0
// The compiled module's file work: an image file through a pass into another file, by the
// imaging library that `colorphrase apply` uses, so that both read, keep and refuse the same.
#pragma once

#include <pybind11/pybind11.h>

#include <string>

#include "common/core_interface.h"

namespace colorphrase::python {

// Starts libvips for the module and keeps its warnings for the file they concern.
void start_imaging();

// (exit code, error, notes) of `colorphrase apply SOURCE TARGET` with `pass`; `page` 0 takes
// every page. The interpreter's lock is released while the file is done.
pybind11::tuple apply_image_file(const prepared_pass& pass, const std::string& source,
                                 const std::string& target, int page, bool drop_profile);

}  // namespace colorphrase::python
