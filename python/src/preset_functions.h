// SPDX-License-Identifier: Apache-2.0
// The compiled module's preset functions: preset_folder, read_preset, list_presets and
// format_preset.
#pragma once

#include <pybind11/pybind11.h>

namespace colorphrase::python {

void add_preset_functions(pybind11::module_& module);

}  // namespace colorphrase::python
