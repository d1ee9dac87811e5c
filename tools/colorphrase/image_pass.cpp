/*
 * Applies a pixel pass to an image file and writes the result as a new file, through a lazy
 * libvips pipeline. apply_file checks the paths, opens the input, has prepare_input normalise it
 * and attach_pass add the pixel step; pixels are computed when write_image saves. A failed read is
 * flagged in the shared pass_state, and libvips' warnings gather in a process-wide list, which
 * together let the writer tell bad input from bad output. That list fills only after
 * capture_vips_warnings has run, and because apply_file empties it, calls must not overlap.
 */
#include "image_pass.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <system_error>

#include "common/atomic_file.h"
#include "pipeline/process_pass.h"

namespace colorphrase::tools {

namespace fs = std::filesystem;

// Copies the text before clearing, since the buffer belongs to libvips. A part already contained
// in the line is skipped, so "a\nb\na\n" becomes "a; b". The result is never empty, so callers can
// put it straight into a message.
std::string take_vips_error() {
  std::string text = vips_error_buffer();
  vips_error_clear();
  // libvips stacks one message per line, the innermost first; keep them all on one line.
  std::string line;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string part = text.substr(start, end - start);
    while (!part.empty() && (part.back() == ' ' || part.back() == '\r')) part.pop_back();
    if (!part.empty() && line.find(part) == std::string::npos) {
      if (!line.empty()) line += "; ";
      line += part;
    }
    start = end + 1;
  }
  return line.empty() ? "unknown libvips error" : line;
}

namespace {

std::mutex warnings_mutex;
// Shared by all threads; hold warnings_mutex for every access.
std::vector<std::string> warnings;

void keep_warning(const gchar*, GLogLevelFlags, const gchar* message, gpointer) {
  // Worker threads report too.
  std::lock_guard<std::mutex> lock(warnings_mutex);
  // Keeps the first 20 until the list is next taken, so a badly damaged file cannot grow it
  // without limit.
  if (warnings.size() < 20) warnings.emplace_back(message != nullptr ? message : "");
}

}  // namespace

void capture_vips_warnings() {
  // Covers just the "VIPS" log domain at these two levels; other messages still go to GLib's usual
  // handling.
  g_log_set_handler("VIPS", static_cast<GLogLevelFlags>(G_LOG_LEVEL_WARNING | G_LOG_LEVEL_MESSAGE),
                    keep_warning, nullptr);
}

std::vector<std::string> take_vips_warnings() {
  std::lock_guard<std::mutex> lock(warnings_mutex);
  std::vector<std::string> taken;
  // Swapping under the lock hands over the list and empties it in one step, so no warning is lost
  // or returned twice.
  taken.swap(warnings);
  return taken;
}

namespace {

// libvips reports a tile of the input it could not read as a warning ("error in tile ..."), and
// a write can still succeed with that tile left blank. Returns the loader's own complaint (or
// the tile message) when that happened, else an empty string.
std::string unreadable_tile_warning() {
  // The list is read but not emptied, so fail() in apply_file can still add its entries to the
  // message. With "bad data" and "error in tile 0 x 128" the result is "bad data"; with "bad data"
  // alone it is empty, as no tile failed.
  std::lock_guard<std::mutex> lock(warnings_mutex);
  bool tile_failed = false;
  std::string cause;
  for (const auto& warning : warnings) {
    if (warning.rfind("error in tile", 0) == 0)
      tile_failed = true;
    else if (cause.empty())
      cause = warning;
  }
  if (!tile_failed) return "";
  return cause.empty() ? "a tile could not be read" : cause;
}

}  // namespace

namespace {

const char* interpretation_name(VipsInterpretation interpretation) {
  const char* nick = vips_enum_nick(VIPS_TYPE_INTERPRETATION, interpretation);
  return nick != nullptr ? nick : "unknown";
}

// A missing or unreadable profile counts as not grey. The length must be checked before the
// comparison, which reads up to byte 19.
bool is_grey_profile(VipsImage* image) {
  const void* data = nullptr;
  size_t length = 0;
  if (!vips_image_get_typeof(image, VIPS_META_ICC_NAME)) return false;
  if (vips_image_get_blob(image, VIPS_META_ICC_NAME, &data, &length) != 0) {
    vips_error_clear();
    return false;
  }
  // The data colour space signature sits at bytes 16 to 19 of the profile header.
  return length >= 20 && std::memcmp(static_cast<const char*>(data) + 16, "GRAY", 4) == 0;
}

}  // namespace

prepared_input prepare_input(VipsImage* loaded) {
  prepared_input result;
  // image_ref drops one reference when it ends, so one is added here and the caller keeps its own.
  g_object_ref(loaded);
  image_ref image(loaded);

  // The guess replaces a colour space tag that does not fit the image's bands or format, so the
  // switch does not rely on the stored tag alone.
  const VipsInterpretation interpretation = vips_image_guess_interpretation(image.get());
  const int bands = vips_image_get_bands(image.get());
  bool grey = false;
  switch (interpretation) {
    case VIPS_INTERPRETATION_B_W:
    case VIPS_INTERPRETATION_GREY16:
      grey = true;
      break;
    case VIPS_INTERPRETATION_sRGB:
    case VIPS_INTERPRETATION_RGB:
    case VIPS_INTERPRETATION_RGB16:
      break;
    // With no colour meaning given, one or two bands are taken as grey with optional alpha, and
    // three or more as RGB with extras.
    case VIPS_INTERPRETATION_MULTIBAND:
      grey = bands < 3;
      break;
    case VIPS_INTERPRETATION_CMYK:
      result.error = "CMYK images are not supported; convert the image to RGB first";
      return result;
    default:
      result.error = std::string("the ") + interpretation_name(interpretation) +
                     " colour space is not supported; convert the image to RGB first";
      return result;
  }
  // Catches tags that disagree with the band count, such as sRGB with two bands. Past this point
  // grey means one or two bands, which the widening below relies on.
  if ((grey && bands > 2) || (!grey && bands < 3)) {
    result.error = std::to_string(bands) + "-band " + interpretation_name(interpretation) +
                   " images are not supported";
    return result;
  }

  switch (vips_image_get_format(image.get())) {
    case VIPS_FORMAT_UCHAR:
      break;
    case VIPS_FORMAT_USHORT: {
      // The top byte of each sample: exact for 8-bit data widened by 257.
      image_ref shifted;
      image_ref narrowed;
      // The shift must come before the cast, because the cast clips: 51400 shifts to 200, but cast
      // directly it would become 255. Alpha, if present, is reduced in the same way.
      if (vips_rshift_const1(image.get(), shifted.out(), 8, nullptr) != 0 ||
          vips_cast_uchar(shifted.get(), narrowed.out(), nullptr) != 0) {
        result.error = take_vips_error();
        return result;
      }
      image = std::move(narrowed);
      result.notes.push_back("16-bit samples reduced to 8 bits");
      break;
    }
    default:
      result.error =
          std::string(vips_enum_nick(VIPS_TYPE_BAND_FORMAT, vips_image_get_format(image.get()))) +
          " samples are not supported; only 8- and 16-bit images are";
      return result;
  }

  if (grey) {
    // Grey as RGB: the grey band three times, then the alpha band if there is one.
    image_ref luminance;
    image_ref widened;
    if (vips_extract_band(image.get(), luminance.out(), 0, nullptr) != 0) {
      result.error = take_vips_error();
      return result;
    }
    // One band pointer is listed three times, so no pixels are duplicated here. One band becomes
    // three, and grey with alpha becomes four.
    std::vector<VipsImage*> parts = {luminance.get(), luminance.get(), luminance.get()};
    image_ref alpha;
    if (bands == 2) {
      if (vips_extract_band(image.get(), alpha.out(), 1, nullptr) != 0) {
        result.error = take_vips_error();
        return result;
      }
      parts.push_back(alpha.get());
    }
    if (vips_bandjoin(parts.data(), widened.out(), static_cast<int>(parts.size()), nullptr) != 0) {
      result.error = take_vips_error();
      return result;
    }
    image = std::move(widened);
    if (is_grey_profile(image.get())) {
      // A grey profile does not describe RGB pixels; keeping it would make a broken file.
      image_ref copy;
      // The profile is removed from a copy because libvips may share the joined image through its
      // cache, and a shared header must not be changed.
      if (vips_copy(image.get(), copy.out(), nullptr) != 0) {
        result.error = take_vips_error();
        return result;
      }
      vips_image_remove(copy.get(), VIPS_META_ICC_NAME);
      image = std::move(copy);
      result.notes.push_back("greyscale processed as RGB; its grey ICC profile was dropped");
    } else {
      result.notes.push_back("greyscale processed as RGB");
    }
  }

  image_ref tagged;
  // Changes only the tag, not the pixels. Without it, widened or narrowed data could keep a grey
  // or 16-bit tag and be misread when saved.
  if (vips_copy(image.get(), tagged.out(), "interpretation", VIPS_INTERPRETATION_sRGB, nullptr) !=
      0) {
    result.error = take_vips_error();
    return result;
  }
  result.image = std::move(tagged);
  return result;
}

namespace {

// Fills one output rectangle and runs on several threads at once. Each thread has its own input
// region, made by vips_start_one, while the pass and the state are shared.
int generate_region(VipsRegion* out_region, void* sequence, void* /*input*/, void* state_pointer,
                    gboolean* /*stop*/) {
  auto* input_region = static_cast<VipsRegion*>(sequence);
  auto* state = static_cast<pass_state*>(state_pointer);
  const VipsRect* area = &out_region->valid;
  // This call makes libvips compute the input pixels, so a decoding error surfaces here. The flag
  // is set atomically because other workers may set it too, and write_image reads it afterwards.
  if (vips_region_prepare(input_region, area) != 0) {
    g_atomic_int_set(&state->input_failed, 1);
    return -1;
  }
  const size_t bands = static_cast<size_t>(out_region->im->Bands);
  const size_t row_bytes = static_cast<size_t>(area->width) * bands;
  // Addresses are looked up for each row because rows of a region need not lie next to each other
  // in memory. A row of 256 RGBA pixels copies 1024 bytes.
  for (int y = 0; y < area->height; ++y) {
    const auto* source =
        reinterpret_cast<const uint8_t*>(VIPS_REGION_ADDR(input_region, area->left, area->top + y));
    auto* destination =
        reinterpret_cast<uint8_t*>(VIPS_REGION_ADDR(out_region, area->left, area->top + y));
    // Extra bands (alpha) are copied; the pass writes only the colour bytes.
    std::memcpy(destination, source, row_bytes);
    // Source and destination are the same row, so the pass works in place on the fresh copy and
    // the input region is left untouched.
    process_interleaved(*state->pass, destination, destination, static_cast<size_t>(area->width),
                        bands);
  }
  return 0;
}

}  // namespace

// Nothing is computed yet: `input`, `state` and the pass it points to must stay alive until the
// result has been written. On failure the reason stays in libvips' error buffer for the caller to
// take.
image_ref attach_pass(VipsImage* input, pass_state* state) {
  image_ref output(vips_image_new());
  VipsImage* inputs[] = {input, nullptr};
  if (vips_image_pipeline_array(output.get(), VIPS_DEMAND_STYLE_THINSTRIP, inputs) != 0 ||
      vips_image_generate(output.get(), vips_start_one, generate_region, vips_stop_one, input,
                          state) != 0)
    return image_ref();
  return output;
}

namespace {

// "out.jpg[Q=95]" -> ("out.jpg", "[Q=95]").
std::pair<std::string, std::string> split_save_options(const std::string& output) {
  // Only a bracket group at the very end counts, so "a[1].jpg" stays whole. A name that is nothing
  // but a group, such as "[Q=95]", is also taken as a path.
  if (!output.empty() && output.back() == ']') {
    const size_t open = output.rfind('[');
    if (open != std::string::npos && open > 0) return {output.substr(0, open), output.substr(open)};
  }
  return {output, ""};
}

std::string lower_extension(const std::string& path) {
  std::string extension = fs::path(path).extension().string();
  // The cast to unsigned char is required, since tolower is undefined for negative values, which
  // bytes of non-ASCII names can have.
  for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return extension;
}

struct progress_bar {
  std::string label;
  // The last percentage drawn; -1 means none yet, so that 0% is still drawn the first time.
  int shown = -1;
};

void draw_progress(VipsImage*, VipsProgress* progress, void* data) {
  auto* bar = static_cast<progress_bar*>(data);
  const int percent = std::clamp(progress->percent, 0, 100);
  if (percent == bar->shown) return;
  bar->shown = percent;
  constexpr int width = 30;
  // Integer division rounds down: 45 percent fills 13 of the 30 cells, and the bar is full only at
  // 100.
  const int filled = percent * width / 100;
  std::fprintf(stderr, "\r%3d%% [%s%s] %s", percent, std::string(filled, '#').c_str(),
               std::string(width - filled, ' ').c_str(), bar->label.c_str());
  if (progress->eta > 0) std::fprintf(stderr, " (%ds left)", progress->eta);
  // Erases the rest of the line, which a longer earlier text, such as one with a time left, may
  // have filled.
  std::fprintf(stderr, "\033[K");
  std::fflush(stderr);
}

void clear_progress(VipsImage*, VipsProgress*, void* data) {
  auto* bar = static_cast<progress_bar*>(data);
  if (bar->shown >= 0) std::fprintf(stderr, "\r\033[K");
  std::fflush(stderr);
}

}  // namespace

// Looks only at the suffix; neither the bracketed options nor the directory is checked. The error
// buffer is cleared because an unknown suffix is an answer here.
bool can_save(const std::string& output) {
  const auto [path, options] = split_save_options(output);
  const bool known = vips_foreign_find_save(path.c_str()) != nullptr;
  vips_error_clear();
  return known;
}

int write_image(VipsImage* image, const std::string& output, const pass_state* state, bool progress,
                std::string* error) {
  auto [path, options] = split_save_options(output);
  // Options from the caller replace the default entirely: "out.jpg[strip]" gets no Q=92 added.
  if (options.empty()) {
    const std::string extension = lower_extension(path);
    // libvips' default quality is meant for the web; a proof should show the colours.
    if (extension == ".jpg" || extension == ".jpeg" || extension == ".jpe" || extension == ".webp")
      options = "[Q=92]";
  }
  // libvips picks the saver by file name, so the temporary name must end in the same suffix as the
  // output.
  atomic_file file(path);
  if (!file.open(error)) return exit_output;

  progress_bar bar{fs::path(path).filename().string()};
  gulong handlers[3] = {0, 0, 0};
  if (progress) {
    vips_image_set_progress(image, TRUE);
    handlers[0] = g_signal_connect(image, "eval", reinterpret_cast<GCallback>(draw_progress), &bar);
    handlers[1] =
        g_signal_connect(image, "posteval", reinterpret_cast<GCallback>(clear_progress), &bar);
  }
  // The whole pipeline runs inside this call, including decoding and the pass, so a failure here
  // may come from the input as well as the output.
  const int failed =
      vips_image_write_to_file(image, (file.temporary().string() + options).c_str(), nullptr);
  // The handlers point at `bar` on this stack frame while the image outlives the call, so they
  // must be disconnected before returning.
  if (progress) {
    for (gulong handler : handlers)
      if (handler != 0) g_signal_handler_disconnect(image, handler);
    vips_image_set_progress(image, FALSE);
    // Clears the bar even if the run stopped before "posteval"; clearing it twice does no harm.
    if (bar.shown >= 0) clear_progress(nullptr, nullptr, &bar);
  }
  if (failed != 0) {
    const bool input_failed = state != nullptr && g_atomic_int_get(&state->input_failed);
    *error = take_vips_error();
    if (input_failed) {
      // The saver's complaint about the temporary file is a consequence, not the cause.
      std::string cause;
      size_t start = 0;
      // Undoes the "; " joining of take_vips_error and drops the parts about writing. "x.png:
      // unable to write; bad strip" leaves "bad strip".
      while (start <= error->size()) {
        size_t end = error->find("; ", start);
        if (end == std::string::npos) end = error->size();
        const std::string part = error->substr(start, end - start);
        if (part.find(file.temporary().filename().string()) == std::string::npos &&
            part.find("unable to write") == std::string::npos && !part.empty())
          cause += (cause.empty() ? "" : "; ") + part;
        start = end + 2;
      }
      *error = cause;
    }
    file.discard();
    return input_failed ? exit_input : exit_output;
  }
  // The input failed without failing the write: the file would hold blank tiles.
  const bool input_failed = state != nullptr && g_atomic_int_get(&state->input_failed);
  // Reads the warning list, so warnings from an earlier image must have been taken before this one
  // is written, as apply_file does.
  const std::string unreadable = unreadable_tile_warning();
  if (input_failed || !unreadable.empty()) {
    *error = unreadable.empty() ? "a tile could not be read" : unreadable;
    file.discard();
    return exit_input;
  }
  // Committing comes last, after both failure checks, so a damaged result never replaces an
  // existing output.
  if (!file.commit(error)) return exit_output;
  return exit_ok;
}

apply_result apply_file(const std::string& input, const std::string& output,
                        const apply_options& options) {
  apply_result result;
  // Drops leftovers from earlier work; an old tile message would make write_image reject this
  // image.
  take_vips_warnings();
  // Builds the one-line error and uses up the captured warnings. Tile messages and warnings
  // already quoted in the reason are left out, so the same cause is not given twice.
  auto fail = [&](int code, const std::string& file, const std::string& reason) {
    result.code = code;
    result.error = file + ": " + reason;
    std::string details;
    for (const auto& warning : take_vips_warnings())
      if (warning.rfind("error in tile", 0) != 0 && reason.find(warning) == std::string::npos)
        details += "; " + warning;
    result.error += details;
    return result;
  };

  std::error_code ec;
  const fs::file_status status = fs::status(input, ec);
  if (!fs::exists(status)) return fail(exit_input, input, "no such file");
  if (fs::is_directory(status)) return fail(exit_input, input, "is a directory");
  if (::access(input.c_str(), R_OK) != 0)
    return fail(exit_input, input, std::string("cannot read: ") + std::strerror(errno));

  const std::string output_path = split_save_options(output).first;
  if (!can_save(output))
    return fail(exit_usage, output,
                "unknown output format \"" + fs::path(output_path).extension().string() +
                    "\" (use .png, .jpg, .tif, .webp or .ppm)");
  // Compares the files themselves, not their names, so another spelling such as "./a.png" or a
  // link to the input is caught too. With in_place, the input can still be read during the write,
  // because the result goes to a temporary file first.
  if (fs::exists(output_path, ec) && fs::equivalent(input, output_path, ec) && !options.in_place)
    return fail(exit_usage, output, "is the input file; pass --in-place to replace it");

  if (vips_foreign_find_load(input.c_str()) == nullptr) {
    vips_error_clear();
    return fail(exit_input, input, "not an image format libvips reads, or the file is corrupt");
  }
  // Sequential access lets libvips stream the file from top to bottom without holding it whole.
  // With fail_on set, a decoding error stops the read and does not pass on as damaged pixels.
  image_ref loaded(vips_image_new_from_file(input.c_str(), "access", VIPS_ACCESS_SEQUENTIAL,
                                            "fail_on", VIPS_FAIL_ON_ERROR, nullptr));
  if (!loaded) return fail(exit_input, input, "cannot read: " + take_vips_error());

  prepared_input prepared = prepare_input(loaded.get());
  if (!prepared.error.empty()) return fail(exit_input, input, prepared.error);
  for (auto& note : prepared.notes) result.notes.push_back(input + ": " + note);

  // Lives in this function, as do `loaded` and `prepared`, because the lazy image uses them until
  // write_image returns.
  pass_state state;
  state.pass = options.pass;
  image_ref processed = attach_pass(prepared.image.get(), &state);
  if (!processed) return fail(exit_input, input, take_vips_error());

  const std::string extension = lower_extension(output_path);
  // Flattening comes after the pass, so the white background is not altered by it. A fully
  // transparent pixel becomes 255, and black at alpha 128 becomes 127.
  if (vips_image_hasalpha(processed.get()) &&
      (extension == ".jpg" || extension == ".jpeg" || extension == ".jpe" || extension == ".ppm" ||
       extension == ".pnm")) {
    // Transparent parts print as paper, so they become white rather than black.
    double white[] = {255, 255, 255};
    VipsArrayDouble* background = vips_array_double_new(white, 3);
    image_ref flat;
    const int failed = vips_flatten(processed.get(), flat.out(), "background", background, nullptr);
    // Released before the result is checked, so that both the failing and the normal path free it.
    vips_area_unref(VIPS_AREA(background));
    if (failed != 0) return fail(exit_output, output, take_vips_error());
    processed = std::move(flat);
    result.notes.push_back(output + ": the format has no alpha channel; flattened onto white");
  }

  std::string error;
  const int code = write_image(processed.get(), output, &state, options.progress, &error);
  // The code decides which file is blamed: a failed read names the input, anything else the
  // output.
  if (code == exit_input)
    return fail(code, input, "the image data is truncated or corrupt (" + error + ")");
  if (code != exit_ok) return fail(code, output, "cannot write: " + error);
  // Warnings that did not stop the write still reach the user, as notes on the input.
  for (const auto& warning : take_vips_warnings()) result.notes.push_back(input + ": " + warning);
  return result;
}

}  // namespace colorphrase::tools
