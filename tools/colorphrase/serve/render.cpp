// SPDX-License-Identifier: Apache-2.0
#include "serve/render.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <semaphore>
#include <thread>

#include "common/colour_reach.h"
#include "common/core_interface.h"
#include "imaging/region_pass.h"
#include "serve/weight_map.h"

namespace colorphrase::serve {

using tools::image_ref;

namespace {

// One render per core at a time: a burst of requests queues instead of overcommitting the
// machine, and every render still gets libvips' threads.
std::counting_semaphore<1024>& render_slots() {
  // hardware_concurrency may return 0 when the number is unknown, so at least 2 slots are given.
  // The upper bound is the semaphore's own maximum, which the starting count must not exceed.
  static std::counting_semaphore<1024> slots(
      static_cast<std::ptrdiff_t>(std::clamp(std::thread::hardware_concurrency(), 2u, 1024u)));
  return slots;
}

// Holds one render slot for as long as it lives. Callers must ask held(): the wait may have run
// out without a slot.
class slot_guard {
 public:
  explicit slot_guard(std::chrono::milliseconds wait)
      : held_(render_slots().try_acquire_for(wait)) {}
  ~slot_guard() {
    // Giving back a slot that was never taken would let one render too many run from then on.
    if (held_) render_slots().release();
  }
  slot_guard(const slot_guard&) = delete;
  slot_guard& operator=(const slot_guard&) = delete;
  bool held() const { return held_; }

 private:
  bool held_;
};

// Shared by a render and its progress callback. `expired` tells a stopped render from a failed
// one; it is atomic so that the callback may set it from whichever thread emits the signal.
struct deadline_watch {
  std::chrono::steady_clock::time_point end;
  std::atomic<bool> expired{false};
};

void check_deadline(VipsImage* image, VipsProgress*, void* data) {
  auto* watch = static_cast<deadline_watch*>(data);
  if (std::chrono::steady_clock::now() > watch->end) {
    watch->expired = true;
    // Makes the running evaluation fail, so that the copy in evaluate returns null.
    vips_image_set_kill(image, TRUE);
  }
}

// Computes a lazy image into memory, stopped once the deadline passes.
image_ref evaluate(VipsImage* lazy, deadline_watch& watch, std::string* error) {
  // libvips emits "eval" only for images with progress turned on.
  vips_image_set_progress(lazy, TRUE);
  const gulong handler =
      g_signal_connect(lazy, "eval", reinterpret_cast<GCallback>(check_deadline), &watch);
  image_ref memory(vips_image_copy_memory(lazy));
  // The handler points at the caller's watch, which may be gone before the lazy image is.
  g_signal_handler_disconnect(lazy, handler);
  vips_image_set_progress(lazy, FALSE);
  if (!memory) *error = tools::take_vips_error();
  return memory;
}

// Blends linearly between the two stops around t. With five stops, 0.6 gives position 2.4: stop 2,
// {188, 55, 84}, and 0.4 of the way to stop 3, {249, 142, 9}, which rounds to {212, 90, 54}.
void heat_colour(double t, uint8_t* out) {
  const std::vector<heat_stop>& stops = change_scale();
  const int count = static_cast<int>(stops.size());
  const double position = std::clamp(t, 0.0, 1.0) * (count - 1);
  // At t = 1 the position is the last stop itself; holding `low` one below it keeps low + 1 inside
  // the list, and f = 1 still gives the last colour.
  const int low = std::min(static_cast<int>(position), count - 2);
  const double f = position - low;
  const heat_stop& a = stops[low];
  const heat_stop& b = stops[low + 1];
  out[0] = static_cast<uint8_t>(std::lround(a.r + f * (b.r - a.r)));
  out[1] = static_cast<uint8_t>(std::lround(a.g + f * (b.g - a.g)));
  out[2] = static_cast<uint8_t>(std::lround(a.b + f * (b.b - a.b)));
}

// The RGB distance of each pixel between two images of one size, coloured by the heat map
// scaled to the largest distance.
image_ref change_map(VipsImage* before, VipsImage* after, double* largest) {
  const int width = before->Xsize;
  const int height = before->Ysize;
  const size_t bands = static_cast<size_t>(before->Bands);
  std::vector<float> distance(static_cast<size_t>(width) * height);
  double top = 0.0;
  for (int y = 0; y < height; ++y) {
    const auto* a = reinterpret_cast<const uint8_t*>(VIPS_IMAGE_ADDR(before, 0, y));
    const auto* b = reinterpret_cast<const uint8_t*>(VIPS_IMAGE_ADDR(after, 0, y));
    // Steps by the number of bands, so that an alpha after the colours is passed over and does not
    // count as change. Both images must be in memory, 8-bit, with the same bands.
    for (int x = 0; x < width; ++x, a += bands, b += bands) {
      const double dr = a[0] - b[0], dg = a[1] - b[1], db = a[2] - b[2];
      const double d = std::sqrt(dr * dr + dg * dg + db * db);
      distance[static_cast<size_t>(y) * width + x] = static_cast<float>(d);
      top = std::max(top, d);
    }
  }
  std::vector<uint8_t> rgb(distance.size() * 3);
  // Two equal images have a largest distance of 0; they are painted in the darkest colour instead
  // of dividing by it.
  for (size_t i = 0; i < distance.size(); ++i)
    heat_colour(top > 0.0 ? distance[i] / top : 0.0, &rgb[3 * i]);
  *largest = top;
  return image_ref(
      vips_image_new_from_memory_copy(rgb.data(), rgb.size(), width, height, 3, VIPS_FORMAT_UCHAR));
}

}  // namespace

// Dark to bright, so that the map reads in grey too.
const std::vector<heat_stop>& change_scale() {
  static const std::vector<heat_stop> stops = {
      {0, 0, 4}, {87, 16, 110}, {188, 55, 84}, {249, 142, 9}, {252, 255, 164}};
  return stops;
}

// Never enlarges. When there is nothing to do, the source is returned with a reference added,
// since the image_ref will give one up. Otherwise the result is lazy: 4000 pixels to 1000 is a
// scale of 0.25, computed when evaluated. Empty on failure, with the reason left in libvips' error
// buffer.
image_ref scale_to_width(VipsImage* source, std::optional<int> width) {
  if (!width || *width >= source->Xsize) {
    g_object_ref(source);
    return image_ref(source);
  }
  const double scale = static_cast<double>(*width) / source->Xsize;
  image_ref scaled;
  if (vips_resize(source, scaled.out(), scale, nullptr) != 0) return image_ref();
  return scaled;
}

render_result render_image(VipsImage* source, std::optional<int> width,
                           const tools::adjustment_inputs& inputs, render_view view,
                           std::chrono::milliseconds time_limit, scaled_lookup lookup,
                           size_t rule) {
  render_result result;
  deadline_watch watch;
  // The clock starts before the wait for a slot, so queueing uses up the limit: after 3 s in the
  // queue, a limit of 10 s leaves 7 s to compute.
  watch.end = std::chrono::steady_clock::now() + time_limit;
  const slot_guard slot(time_limit);
  if (!slot.held()) {
    result.status = 503;
    result.error = "the server is busy with other renders; try again";
    return result;
  }
  // Turns a failure into an answer: 503 if the deadline stopped the work, otherwise 500 with the
  // given error. `expired` must be up to date before it is called.
  auto fail = [&](const std::string& error) {
    result.image.reset();
    result.status = watch.expired ? 503 : 500;
    result.error = watch.expired
                       ? "the render took longer than " +
                             std::to_string(time_limit.count() / 1000) + " s and was stopped"
                       : error;
    return std::move(result);
  };

  // Scaled once, into memory, so that the pass and the change map see the same pixels; and kept,
  // for the next render at this width.
  std::string error;
  // A picture at full width is not cached, being no smaller than the stored image.
  const bool scales = width && *width < source->Xsize;
  const bool cached = scales && lookup.cache != nullptr;
  image_ref scaled = cached ? lookup.cache->find(lookup.id, *width) : image_ref();
  if (!scaled) {
    image_ref lazy_scaled = scale_to_width(source, width);
    if (!lazy_scaled) return fail(tools::take_vips_error());
    scaled = evaluate(lazy_scaled.get(), watch, &error);
    if (!scaled) return fail(error);
    // Kept before the views part ways, so any view can reuse what another one scaled.
    if (cached) lookup.cache->keep(lookup.id, *width, scaled.get());
  }
  if (view == render_view::before) {
    result.image = std::move(scaled);
    return result;
  }

  const prepared_pass pass = tools::prepare_pass(inputs);
  if (view == render_view::weight) {
    // Rule 0 of a phrase that makes none is an empty mask: the page asks for it while the phrase
    // has no rule yet. Any other rule the phrase does not make is the caller's mistake.
    const size_t rules = tools::rule_reach(pass.chain()).rule_count();
    if (rule >= rules && !(rule == 0 && rules == 0)) {
      result.status = 400;
      result.member = "rule";
      result.error = "rule: the phrase makes " + std::to_string(rules) +
                     (rules == 1 ? " rule" : " rules") + ", counted from 0";
      return result;
    }
    result.image = weight_mask(scaled.get(), pass.chain(), rule, watch.end, &result.weight_max);
    if (result.image) return result;
    // weight_mask is given the end time rather than the watch, so whether time ran out is worked
    // out here for fail to choose the status.
    watch.expired = std::chrono::steady_clock::now() > watch.end;
    return fail(tools::take_vips_error());
  }
  // The lazy image computes its pixels through `state`, which points to `pass`; both have to live
  // until evaluate has copied the result into memory.
  tools::pass_state state;
  state.pass = &pass;
  image_ref lazy_after = tools::attach_pass(scaled.get(), &state);
  if (!lazy_after) return fail(tools::take_vips_error());
  image_ref after = evaluate(lazy_after.get(), watch, &error);
  if (!after) return fail(error);
  if (view == render_view::after) {
    result.image = std::move(after);
    return result;
  }
  // Reads both images by address, which works because each has been evaluated into memory.
  result.image = change_map(scaled.get(), after.get(), &result.change_max);
  if (!result.image) return fail(tools::take_vips_error());
  return result;
}

encoded_image encode_image(VipsImage* image, image_format format, const std::string& tiff_options) {
  encoded_image encoded;
  std::string suffix = ".png";
  switch (format) {
    case image_format::png_preview:
      // No compression: a preview is larger this way but quicker to encode.
      suffix = ".png[compression=0]";
      break;
    case image_format::png:
      break;
    case image_format::jpeg:
      // Transparent parts print as paper: the saver flattens them onto white.
      suffix = ".jpg[Q=92,background=255]";
      encoded.content_type = "image/jpeg";
      break;
    case image_format::tiff:
      // The options go into libvips' file name syntax: "compression=lzw" gives
      // ".tif[compression=lzw]".
      suffix = tiff_options.empty() ? ".tif" : ".tif[" + tiff_options + "]";
      encoded.content_type = "image/tiff";
      break;
  }
  void* buffer = nullptr;
  size_t length = 0;
  if (vips_image_write_to_buffer(image, suffix.c_str(), &buffer, &length, nullptr) != 0) {
    encoded.error = tools::take_vips_error();
    return encoded;
  }
  encoded.bytes.assign(static_cast<const char*>(buffer), length);
  // The buffer was allocated by libvips and belongs to the caller, so it is freed with g_free once
  // the bytes are copied.
  g_free(buffer);
  return encoded;
}

}  // namespace colorphrase::serve
