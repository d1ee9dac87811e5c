// SPDX-License-Identifier: Apache-2.0
// The presets reader of the tools for the Python package, so that Python reads preset files
// exactly as `colorphrase apply --preset` and the CUPS filter do.
#include "preset_functions.h"

#include <pybind11/stl.h>

#include <optional>
#include <string>
#include <vector>

#include "common/preset_file.h"

namespace py = pybind11;

namespace colorphrase::python {

namespace {

// Shared by read_preset and list_presets, so a preset has the same five keys in Python whichever
// call returned it.
py::dict preset_dict(const tools::preset& p) {
  py::dict out;
  out["name"] = p.name;
  out["description"] = p.description;
  out["phrase"] = p.phrase;
  out["tone"] = p.tone;
  out["mimic"] = p.mimic;
  return out;
}

// Sets Python's error indicator first, because constructing error_already_set takes the pending
// error from it; pybind11 hands that error back to Python when the exception leaves the bound
// function.
[[noreturn]] void raise(const tools::preset_error& error) {
  // ValueError stays for every failure other than the two tested below. FileNotFoundError is a
  // subclass of OSError, so a Python caller catching OSError gets both of those.
  PyObject* type = PyExc_ValueError;
  if (error.failure == tools::preset_failure::not_found) type = PyExc_FileNotFoundError;
  if (error.failure == tools::preset_failure::unreadable) type = PyExc_OSError;
  PyErr_SetString(type, error.message.c_str());
  throw py::error_already_set();
}

}  // namespace

void add_preset_functions(py::module_& module) {
  module.def(
      "preset_folder", [](const std::string& given) { return tools::preset_folder(given); },
      py::arg("given"));
  module.def(
      "read_preset",
      [](const std::string& name, const std::string& folder) {
        tools::preset_error error;
        auto found = tools::find_preset(name, tools::preset_folder(folder), &error);
        // raise does not return, so the dereference below is reached only with a preset found.
        if (!found) raise(error);
        return preset_dict(*found);
      },
      py::arg("name"), py::arg("folder"));
  module.def(
      "list_presets",
      [](const std::string& folder) {
        const tools::preset_listing listing = tools::list_presets(tools::preset_folder(folder));
        py::list presets;
        for (const auto& p : listing.presets) presets.append(preset_dict(p));
        // Listing errors are returned beside the presets instead of raised, so one does not cost
        // the caller the presets that were read.
        return py::make_tuple(presets, listing.errors);
      },
      py::arg("folder"));
  module.def(
      "format_preset",
      [](const std::string& name, const std::string& description, std::optional<std::string> phrase,
         std::optional<std::vector<float>> tone, std::optional<std::vector<float>> mimic) {
        if (!tools::is_preset_name(name))
          throw py::value_error("\"" + name +
                                "\" is not a preset name: 1 to 64 letters, digits, '-' and '_', "
                                "beginning with a letter or digit");
        // The fields are filled by position, and tone and mimic have the same type here, so
        // swapping them would still compile.
        return tools::format_preset(
            {name, description, std::move(phrase), std::move(tone), std::move(mimic)});
      },
      py::arg("name"), py::arg("description"), py::arg("phrase"), py::arg("tone"),
      py::arg("mimic"));
}

}  // namespace colorphrase::python
