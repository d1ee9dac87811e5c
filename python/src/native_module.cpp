// SPDX-License-Identifier: Apache-2.0
// The compiled half of the Python package: the library's pass over numpy arrays, and the tools'
// phrase explanation, vocabulary and LUT files, so that Python and the command line share one
// copy of each. Arguments arrive checked by the Python modules around it; what is checked again
// here is only what would otherwise touch memory outside the arrays.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "assistant/phrase_assistant.h"
#include "common/adjustment_inputs.h"
#include "common/atomic_file.h"
#include "common/band_queue.h"
#include "common/core_interface.h"
#include "common/phrase_diagnostics.h"
#include "common/vocabulary_listing.h"
#include "file_functions.h"
#include "luts/cube_writer.h"
#include "luts/hald_writer.h"
#include "luts/icc_output_writer.h"
#include "luts/icc_writer.h"
#include "luts/lut_file.h"
#include "luts/lut_grid.h"
#include "preset_functions.h"

namespace py = pybind11;

namespace colorphrase::python {

namespace {

// An image as the pass sees it: rows of pixels of 3 or 4 samples, every step in bytes and
// possibly negative (reversed axes), so any numpy layout of an (H, W, C) uint8 array fits.
struct image_view {
  uint8_t* data;
  ptrdiff_t row_step, pixel_step, sample_step;

  uint8_t* row(size_t y) const { return data + static_cast<ptrdiff_t>(y) * row_step; }
  bool packed_rows(size_t channels) const {
    return sample_step == 1 && pixel_step == static_cast<ptrdiff_t>(channels);
  }
};

struct image_shape {
  size_t height, width, channels;
};

image_view view_of(const py::array& array) {
  return {static_cast<uint8_t*>(const_cast<void*>(array.data())), array.strides(0),
          array.strides(1), array.strides(2)};
}

// Copies one row between a view and a packed buffer, in whichever direction `to_buffer` says.
// Both are constants here so that the copy of one pixel unrolls.
template <size_t channels, bool to_buffer>
void move_pixels(const image_view& view, size_t y, size_t width, uint8_t* buffer) {
  uint8_t* pixel = view.row(y);
  for (size_t x = 0; x < width; ++x, pixel += view.pixel_step, buffer += channels) {
    uint8_t* sample = pixel;
    for (size_t c = 0; c < channels; ++c, sample += view.sample_step) {
      if constexpr (to_buffer)
        buffer[c] = *sample;
      else
        *sample = buffer[c];
    }
  }
}

template <bool to_buffer>
void move_row(const image_view& view, size_t y, size_t width, size_t channels, uint8_t* buffer) {
  if (channels == 3)
    move_pixels<3, to_buffer>(view, y, width, buffer);
  else
    move_pixels<4, to_buffer>(view, y, width, buffer);
}

// Rows [first, last) of `source` through the pass into `destination`. Packed rows go to the
// library as they are; any other layout is gathered into a packed row, processed there and
// scattered back. Alpha, when there is one, is carried over unchanged.
void process_rows(const prepared_pass& pass, const image_view& source,
                  const image_view& destination, const image_shape& shape, size_t first,
                  size_t last) {
  const size_t width = shape.width;
  const size_t channels = shape.channels;
  const size_t row_bytes = width * channels;
  if (source.packed_rows(channels) && destination.packed_rows(channels)) {
    // Rows back to back in both arrays are one run for the library.
    const bool one_run = source.row_step == static_cast<ptrdiff_t>(row_bytes) &&
                         destination.row_step == static_cast<ptrdiff_t>(row_bytes);
    const size_t rows_per_call = one_run ? last - first : 1;
    for (size_t y = first; y < last; y += rows_per_call) {
      const size_t count = width * std::min(rows_per_call, last - y);
      const uint8_t* from = source.row(y);
      uint8_t* to = destination.row(y);
      if (channels == 4 && from != to) {
        // The library writes colour bytes only; the destination's alpha comes from the source.
        std::memcpy(to, from, count * channels);
        from = to;
      }
      process_interleaved(pass, from, to, count, channels);
    }
    return;
  }
  std::vector<uint8_t> buffer(row_bytes);
  for (size_t y = first; y < last; ++y) {
    move_row<true>(source, y, width, channels, buffer.data());
    process_interleaved(pass, buffer.data(), buffer.data(), width, channels);
    move_row<false>(destination, y, width, channels, buffer.data());
  }
}

// A pending signal (Ctrl-C) is looked for between bands, at most this often: each look takes
// the interpreter lock.
constexpr auto signal_check_interval = std::chrono::milliseconds(20);

// The rows in bands of tools::default_band_rows, taken in turn by `threads` threads, so that
// a slow part of the image holds up one thread, not a whole share. Between bands this thread
// looks for a pending signal, runs its Python handler and, when that raises (KeyboardInterrupt),
// stops starting bands and returns false with the exception set; the rows already written stay
// so. The bytes do not depend on the threads.
bool process_image(const prepared_pass& pass, const image_view& source,
                   const image_view& destination, const image_shape& shape, size_t threads) {
  if (shape.width == 0) return true;
  auto last_check = std::chrono::steady_clock::now();
  bool interrupted = false;
  const auto no_signal = [&] {
    const auto now = std::chrono::steady_clock::now();
    if (now - last_check < signal_check_interval) return true;
    last_check = now;
    py::gil_scoped_acquire locked;
    interrupted = PyErr_CheckSignals() != 0;
    return !interrupted;
  };
  tools::run_band_queue(
      shape.height, tools::default_band_rows, threads,
      [&](size_t first, size_t last) {
        process_rows(pass, source, destination, shape, first, last);
      },
      no_signal);
  return !interrupted;
}

}  // namespace

// The three inputs, kept alive as long as the pass that points into them, and read once.
class adjustment_pass {
 public:
  adjustment_pass(std::optional<std::string> phrase, std::optional<std::vector<float>> mimic,
                  std::optional<std::vector<float>> tone)
      : phrase_(std::move(phrase)), mimic_(std::move(mimic)), tone_(std::move(tone)) {
    if ((mimic_ && mimic_->size() != tools::mimic_count) ||
        (tone_ && tone_->size() != tools::tone_count))
      throw py::value_error("the mimic block takes 19 numbers and the tone settings 6");
    text_ = phrase_ ? phrase_->c_str() : nullptr;
    const char* start = text_;
    pass_ = std::make_unique<prepared_pass>(mimic_ ? mimic_->data() : nullptr,
                                            tone_ ? tone_->data() : nullptr,
                                            phrase_ ? &text_ : nullptr);
    // On one thread, the images of one Adjustment share their colours: each is computed once
    // (the bytes of computing it every time), in at most 64 MiB taken as colours are first
    // seen. Several threads filling that table at once still spend more than it saves on a new
    // image (a 34 Mpx photograph on 4 threads: 33.5 ms against 26.5 ms, mostly waiting on the
    // table's words, where a call's memo stays in cache; a second call 12 ms against 28 ms), so
    // calls on threads use a pass of their own without it.
    const char* again = phrase_ ? phrase_->c_str() : nullptr;
    kept_pass_ = std::make_unique<prepared_pass>(mimic_ ? mimic_->data() : nullptr,
                                                 tone_ ? tone_->data() : nullptr,
                                                 phrase_ ? &again : nullptr);
    kept_pass_->keep_colours_across_calls();
    // The library writes the text pointer back: null when the whole text was read.
    if (phrase_ && text_ != nullptr) stop_offset_ = static_cast<size_t>(text_ - start);
  }

  std::optional<size_t> stop_offset() const { return stop_offset_; }
  const prepared_pass& pass() const { return *pass_; }
  bool has_inputs() const { return phrase_ || mimic_ || tone_; }
  bool has_mimic() const { return mimic_.has_value(); }
  bool has_tone() const { return tone_.has_value(); }
  const std::optional<std::string>& phrase() const { return phrase_; }

  void apply(const py::array& source, py::array& destination, size_t threads) const {
    const image_shape shape = checked_shape(source, destination);
    if (!destination.writeable()) throw py::value_error("the output array is read-only");
    const image_view from = view_of(source);
    const image_view to = view_of(destination);
    bool finished = false;
    {
      py::gil_scoped_release unlocked;
      finished = process_image(threads == 1 ? *kept_pass_ : *pass_, from, to, shape, threads);
    }
    if (!finished) throw py::error_already_set();
  }

 private:
  static image_shape checked_shape(const py::array& source, const py::array& destination) {
    for (const py::array* array : {&source, &destination})
      if (array->ndim() != 3 || array->itemsize() != 1 || array->dtype().kind() != 'u')
        throw py::type_error("images are uint8 arrays of shape (H, W, 3) or (H, W, 4)");
    const image_shape shape{static_cast<size_t>(source.shape(0)),
                            static_cast<size_t>(source.shape(1)),
                            static_cast<size_t>(source.shape(2))};
    if (shape.channels != 3 && shape.channels != 4)
      throw py::value_error("images have 3 or 4 channels");
    for (int axis = 0; axis < 3; ++axis)
      if (destination.shape(axis) != source.shape(axis))
        throw py::value_error("the output array's shape differs from the image's");
    return shape;
  }

  std::optional<std::string> phrase_;
  std::optional<std::vector<float>> mimic_;
  std::optional<std::vector<float>> tone_;
  const char* text_ = nullptr;
  std::unique_ptr<prepared_pass> pass_;
  std::unique_ptr<prepared_pass> kept_pass_;  // the same, keeping its colours across calls
  std::optional<size_t> stop_offset_;
};

namespace {

// `truncating`: the values of `colorphrase lut --for truncating`, for appliers that cut 8-bit
// results down instead of rounding them.
lut::lut_grid sampled(const adjustment_pass& adjustment, int size, bool truncating) {
  py::gil_scoped_release unlocked;
  lut::lut_grid grid = lut::sample_grid(adjustment.pass().chain(), size);
  if (truncating) lut::offset_for_truncating(grid);
  return grid;
}

// The grid as the files carry it, saturated, in an array indexed [blue][green][red][channel].
py::array_t<float> lut_array(const adjustment_pass& adjustment, int size, bool truncating) {
  if (size < lut::cube_min_size || size > lut::cube_max_size)
    throw py::value_error("a LUT has " + std::to_string(lut::cube_min_size) + " to " +
                          std::to_string(lut::cube_max_size) + " points per axis, not " +
                          std::to_string(size));
  const lut::lut_grid grid = sampled(adjustment, size, truncating);
  const auto n = static_cast<py::ssize_t>(size);
  py::array_t<float> out({n, n, n, py::ssize_t{3}});
  float* values = out.mutable_data();
  for (size_t i = 0; i < grid.rgb.size(); ++i) values[i] = lut::saturate_channel(grid.rgb[i]);
  return out;
}

// Writes the file `colorphrase lut --format FORMAT --size SIZE` writes, through a temporary file
// renamed into place. `size` is points per axis, or the level for "hald"; `base` the printer
// profile of "icc-output", read and refused (ValueError) as `--base` is, before anything is
// written.
void write_lut(const adjustment_pass& adjustment, const std::string& path,
               const std::string& format, int size, bool truncating,
               const std::optional<std::string>& base) {
  std::string base_profile;
  std::string error;
  if (base) {
    bool unusable = false;
    auto bytes = lut::read_output_base(*base, error, unusable);
    if (!bytes) {
      PyErr_SetString(unusable ? PyExc_ValueError : PyExc_OSError, ("base " + error).c_str());
      throw py::error_already_set();
    }
    base_profile = std::move(*bytes);
  }
  const std::string description =
      lut::describe_adjustment(adjustment.phrase(), adjustment.has_mimic(), adjustment.has_tone());
  const lut::lut_request request{format, size, truncating, base_profile};
  bool written = false;
  {
    py::gil_scoped_release unlocked;
    tools::atomic_file file(path);
    const auto to_file = [&](std::string_view piece, std::string* why) {
      return file.write(piece, why);
    };
    written =
        file.open(&error) &&
        lut::encode_lut_file(adjustment.pass().chain(), request, description, to_file, error) &&
        file.commit(&error);
  }
  if (!written) {
    PyErr_SetString(PyExc_OSError, (path + ": cannot write: " + error).c_str());
    throw py::error_already_set();
  }
}

}  // namespace

}  // namespace colorphrase::python

PYBIND11_MODULE(_native, module) {
  using namespace colorphrase;
  using namespace colorphrase::python;
  module.doc() = "The compiled part of colorphrase; use the colorphrase package instead.";
  start_imaging();

  py::class_<adjustment_pass>(module, "Pass")
      .def(py::init<std::optional<std::string>, std::optional<std::vector<float>>,
                    std::optional<std::vector<float>>>(),
           py::arg("phrase"), py::arg("mimic"), py::arg("tone"))
      .def_property_readonly("stop_offset", &adjustment_pass::stop_offset)
      .def_property_readonly("has_inputs", &adjustment_pass::has_inputs)
      .def("apply", &adjustment_pass::apply, py::arg("source"), py::arg("destination"),
           py::arg("threads"))
      .def("lut", &lut_array, py::arg("size"), py::arg("truncating"))
      .def("write_lut", &write_lut, py::arg("path"), py::arg("format"), py::arg("size"),
           py::arg("truncating"), py::arg("base"))
      .def(
          "apply_file",
          [](const adjustment_pass& adjustment, const std::string& source,
             const std::string& target, int page, bool drop_profile) {
            return apply_image_file(adjustment.pass(), source, target, page, drop_profile);
          },
          py::arg("source"), py::arg("target"), py::arg("page"), py::arg("drop_profile"));

  module.def(
      "explain_json",
      [](const std::string& text) {
        return tools::format_explanation_json(tools::explain_phrase(text));
      },
      py::arg("text"));
  module.def(
      "phrase_problems",
      [](const std::string& text) {
        const auto explanation = tools::explain_phrase(text);
        return py::make_tuple(tools::summarize_explanation(explanation),
                              tools::format_problems_text(explanation));
      },
      py::arg("text"));
  module.def(
      "rewrite",
      [](const std::string& text) {
        const tools::phrase_rewrite rewrite = tools::rewrite_phrase(text);
        return py::make_tuple(rewrite.found() ? py::object(py::str(rewrite.text)) : py::none(),
                              tools::format_rewrite_text(rewrite));
      },
      py::arg("text"));
  module.def("vocabulary_json", &tools::format_vocabulary_json);
  add_preset_functions(module);

  module.attr("version") = COLORPHRASE_VERSION;
  module.attr("mimic_count") = tools::mimic_count;
  module.attr("tone_count") = tools::tone_count;
  py::dict sizes;
  sizes["cube"] = py::make_tuple(lut::cube_min_size, lut::cube_max_size, lut::cube_default_size);
  sizes["hald"] = py::make_tuple(lut::hald_min_level, lut::hald_max_level, lut::hald_default_level);
  sizes["icc"] = py::make_tuple(lut::icc_min_size, lut::icc_max_size, lut::icc_default_size);
  sizes["icc-input"] = py::make_tuple(lut::icc_min_size, lut::icc_max_size, lut::icc_default_size);
  sizes["icc-output"] =
      py::make_tuple(lut::icc_min_size, lut::icc_max_size, lut::icc_output_default_size);
  module.attr("lut_sizes") = sizes;
}
