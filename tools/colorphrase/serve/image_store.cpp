// SPDX-License-Identifier: Apache-2.0
#include "serve/image_store.h"

#include <algorithm>
#include <filesystem>
#include <random>

#include "imaging/format_policy.h"
#include "imaging/image_loading.h"
#include "imaging/input_preparation.h"
#include "imaging/metadata_bounds.h"
#include "imaging/profile_keeping.h"
#include "imaging/tiff_fields.h"

namespace colorphrase::serve {

using tools::image_ref;

namespace {

// Turns pixels, files and uploads into images held in memory and hands them out by id. Each way in
// goes through decode, which checks the size, prepares the image and copies it into memory; files
// and uploads reach it through open_source, which also parts the first page from a stack of pages.
// keep then adds the finished image to the list, dropping older uploads when a cap is passed. An
// image is altered only before keep; afterwards it is shared as const, and one mutex guards the
// list that keep, find and list use.
std::string random_id() {
  static std::mutex mutex;
  static std::mt19937_64 generator{std::random_device{}()};
  std::lock_guard<std::mutex> lock(mutex);
  const uint64_t value = generator();
  static const char digits[] = "0123456789abcdef";
  std::string id = "u";
  // Takes the top 48 bits as 12 hex digits, highest first: 0x0123456789abcdef gives
  // "u0123456789ab". The low 16 bits are not used.
  for (int shift = 60; shift >= 16; shift -= 4) id += digits[(value >> shift) & 15];
  return id;
}

// `message`, with libvips' own reason in brackets when it gave one.
std::string with_vips_reason(const std::string& message) {
  const std::string reason = tools::take_vips_error();
  return reason == "unknown libvips error" ? message : message + " (" + reason + ")";
}

// The decoded, prepared image in memory, or an error for the page.
store_result decode(VipsImage* loaded, uint64_t max_pixels) {
  store_result result;
  // Widened before multiplying, so that two large int sides cannot overflow. For a file of several
  // pages Ysize is the height of the whole stack, so the limit counts every page.
  const uint64_t pixels =
      static_cast<uint64_t>(loaded->Xsize) * static_cast<uint64_t>(loaded->Ysize);
  if (pixels > max_pixels) {
    result.status = 413;
    result.error = "the image is " + std::to_string(loaded->Xsize) + " x " +
                   std::to_string(loaded->Ysize) + " pixels; at most " +
                   std::to_string(max_pixels / 1'000'000) +
                   " million pixels can be opened here (colorphrase apply takes any size)";
    return result;
  }
  tools::prepared_input prepared = tools::prepare_input(loaded);
  if (!prepared.error.empty()) {
    result.status = 415;
    result.error = prepared.error;
    return result;
  }
  // A fault in the pixel data is only a warning to libvips, and the copy would succeed with a
  // tile blank. The warnings are one list for the process, so decodes take turns.
  static std::mutex decode_turn;
  const std::lock_guard<std::mutex> turn(decode_turn);
  // Empties the list of what earlier work left there, so that what is read after the copy belongs
  // to this image. The lock has to span the clearing, the copy and the reading.
  tools::take_vips_log();
  VipsImage* memory = vips_image_copy_memory(prepared.image.get());
  const tools::vips_log log = tools::take_vips_log();
  const std::string fault = tools::data_fault(log);
  if (memory != nullptr && !fault.empty()) {
    // No image_ref owns the copy yet, so it is released by hand on this path.
    g_object_unref(memory);
    result.status = 422;
    result.error = rule_text(tools::input_case::data_warning, fault);
    return result;
  }
  if (memory == nullptr) {
    result.status = 422;
    result.error = with_vips_reason("the image data is truncated or corrupt");
    return result;
  }
  auto image = std::make_shared<stored_image>();
  image->image = image_ref(memory);
  image->width = memory->Xsize;
  image->height = memory->Ysize;
  // The budget counts all an image keeps: its pixels and its metadata.
  image->bytes = VIPS_IMAGE_SIZEOF_IMAGE(memory) + tools::metadata_bytes(memory);
  image->notes = std::move(prepared.notes);
  result.image = std::move(image);
  return result;
}

// "PDF files" of "VipsForeignLoadPdfBuffer".
std::string format_of_loader(const std::string& loader) {
  if (loader.find("Magick") != std::string::npos) return "Files that only ImageMagick reads";
  std::string name = loader;
  // Each part is cut out once: "VipsForeignLoadPdfBuffer" becomes "PdfBuffer", then "Pdf", which
  // is put in capitals below. A name made of these parts alone ends up empty and reads "Such
  // files".
  for (const char* part : {"VipsForeignLoad", "Buffer", "File", "Source"}) {
    const size_t at = name.find(part);
    if (at != std::string::npos) name.erase(at, std::string(part).size());
  }
  for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return (name.empty() ? "Such" : name) + " files";
}

// What the page and each download lose of `image`, from the policy table.
std::vector<std::string> losses(const stored_image& image, const tools::paged_image& opened) {
  using tools::input_case;
  using tools::rule_text;
  std::vector<std::string> lost;
  const std::string count = std::to_string(opened.pages) + (opened.frames ? " frames" : " pages");
  // At most one line is about pages. Pages of different sizes take precedence, and their rule is
  // given the bare number, "3", where the other gets "3 pages" or "3 frames".
  if (opened.pages_differ)
    lost.push_back(rule_text(input_case::pages_differ_first, std::to_string(opened.pages)));
  else if (opened.pages > 1)
    lost.push_back(rule_text(input_case::first_page_shown, count));
  const std::string profile = tools::embedded_profile(image.image.get());
  if (!profile.empty())
    for (const auto& [suffix, name] :
         {std::pair{".png", "PNG"}, {".jpg", "JPEG"}, {".tif", "TIFF"}})
      if (!tools::format_keeps_profile(suffix, profile))
        lost.push_back(rule_text(input_case::download_loses_profile, name));
  if (vips_image_hasalpha(image.image.get()))
    lost.push_back(rule_text(input_case::download_loses_alpha));
  return lost;
}

// A file or an upload: opened with every page, prepared and held in memory, or an error for
// the page.
store_result open_source(const tools::image_source& source, uint64_t max_pixels) {
  store_result result;
  const std::string loader = tools::find_loader(source);
  if (loader.empty()) {
    result.status = 415;
    result.error =
        "not an image this page can open, or the file is corrupt (PNG, JPEG, TIFF, WebP, GIF "
        "and HEIF are read)";
    return result;
  }
  // Checked before the file is opened, so a blocked loader is never run on it.
  if (tools::loader_blocked(loader)) {
    result.status = 415;
    result.error = rule_text(tools::input_case::not_opened_here, format_of_loader(loader));
    return result;
  }
  // As strictly as colorphrase apply: a fault in the pixel data fails the decode below.
  std::string error;
  std::vector<std::string> dropped;  // metadata over the bounds
  tools::paged_image opened =
      tools::open_all_pages(source, loader, tools::strict_load_settings(), &error, &dropped);
  if (!opened.image) {
    result.status = 422;
    result.error = "the file is corrupt or truncated (" + error + ")";
    return result;
  }
  result = decode(opened.image.get(), max_pixels);
  if (!result.image) return result;
  // The object was created non-const in decode and nobody else holds it yet, so casting the const
  // away to finish it is allowed.
  auto image = std::const_pointer_cast<stored_image>(result.image);
  image->notes.insert(image->notes.begin(), dropped.begin(), dropped.end());
  const int page_height = vips_image_get_page_height(image->image.get());
  // Pages of one size arrive as a single tall image. Three pages of 100 x 200 are held as 100 x
  // 600: `pages` keeps that stack and `image` becomes the top 100 x 200. `bytes` stays as decode
  // counted it, for the whole stack.
  if (opened.pages > 1 && !opened.pages_differ && page_height < image->height) {
    image->pages = std::move(image->image);
    // The crop reads from `pages`, because the line above has just moved the stack out of `image`.
    if (vips_crop(image->pages.get(), image->image.out(), 0, 0, image->width, page_height,
                  nullptr) != 0) {
      result.image.reset();
      result.status = 500;
      result.error = tools::take_vips_error();
      return result;
    }
    image->height = page_height;
  }
  // The fields are read from the source again, and for the TIFF loader alone; other formats get
  // the defaults, with no compression to pass on.
  const tools::tiff_fields tiff = loader.find("LoadTiff") != std::string::npos
                                      ? tools::read_tiff_fields(source)
                                      : tools::tiff_fields();
  image->tiff_compression = tiff.compression;
  if (tiff.resolution_without_unit) {
    std::string text;
    if (!tools::resolution_in_inches(&image->image, &text)) {
      result.image.reset();
      result.status = 500;
      result.error = text;
      return result;
    }
    if (image->pages) tools::resolution_in_inches(&image->pages, &text);
    image->notes.push_back(text);
  }
  // Comes after the crop, as the profile and the alpha are looked up on the image that is shown.
  image->lost = losses(*image, opened);
  return result;
}

}  // namespace

// Both kinds of slash end a folder, whatever system the client runs: "C:\pics\a.png" gives
// "a.png". A name that ends in a slash, or has nothing but control characters, becomes "upload".
std::string display_name(std::string_view name) {
  const size_t slash = name.find_last_of("/\\");
  if (slash != std::string_view::npos) name.remove_prefix(slash + 1);
  std::string out;
  for (char c : name) {
    if (out.size() >= 100) break;
    // Compared as unsigned, so that the bytes of UTF-8 letters, 0x80 and up, are kept; as signed
    // chars they would be negative and be dropped.
    if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7f) out += c;
  }
  return out.empty() ? "upload" : out;
}

// `rgb` holds three bytes a pixel, row after row without padding, so its size must be width *
// height * 3. It is copied, and the caller may free it afterwards.
store_result image_store::add_pixels(std::string id, std::string name, int width, int height,
                                     const std::vector<uint8_t>& rgb) {
  image_ref wrapped(
      vips_image_new_from_memory_copy(rgb.data(), rgb.size(), width, height, 3, VIPS_FORMAT_UCHAR));
  store_result result;
  if (!wrapped) {
    result.status = 500;
    result.error = tools::take_vips_error();
    return result;
  }
  // UINT64_MAX lifts the pixel limit, which is meant for uploads; add_file does the same.
  result = decode(wrapped.get(), UINT64_MAX);
  if (!result.image) return result;
  auto image = std::const_pointer_cast<stored_image>(result.image);
  image->id = std::move(id);
  image->name = std::move(name);
  // Must be set before keep, which makes room only for images that are not pinned.
  image->pinned = true;
  return keep(std::move(image));
}

store_result image_store::add_file(std::string id, const std::string& path) {
  store_result result = open_source({path, path, nullptr}, UINT64_MAX);
  if (!result.image) {
    // The path is put in front so that, with several files named, the message tells which one
    // failed. The status stays as open_source set it.
    result.error = path + ": " + result.error;
    return result;
  }
  auto image = std::const_pointer_cast<stored_image>(result.image);
  image->id = std::move(id);
  image->name = std::filesystem::path(path).filename().string();
  image->pinned = true;
  return keep(std::move(image));
}

// The checks on the raw bytes come first, since they cost nothing next to a decode. The id is
// drawn only once the image is accepted.
store_result image_store::add_upload(const std::string& bytes, std::string_view name) {
  store_result result;
  if (bytes.empty()) {
    result.status = 400;
    result.error = "the upload is empty; send the image file as the request body";
    return result;
  }
  if (bytes.size() > limits_.max_upload_bytes) {
    result.status = 413;
    result.error = "the file is " + std::to_string(bytes.size() >> 20) + " MiB; images of up to " +
                   std::to_string(limits_.max_upload_bytes >> 20) + " MiB can be opened here";
    return result;
  }
  // The image reads from these bytes until it is copied into memory.
  result = open_source({"upload", "", &bytes}, limits_.max_pixels);
  if (!result.image) return result;
  // An image larger than the whole budget has to be refused here: keep would forget every other
  // upload and then store it all the same.
  if (result.image->bytes > limits_.max_stored_bytes) {
    result.image.reset();
    result.status = 413;
    result.error = "the decoded image needs more memory than this server keeps for uploads";
    return result;
  }
  auto image = std::const_pointer_cast<stored_image>(result.image);
  image->id = random_id();
  image->name = display_name(name);
  return keep(std::move(image));
}

store_result image_store::keep(std::shared_ptr<stored_image> image) {
  // Held from the count to the insertion, so that two uploads arriving together cannot both take
  // the last place.
  std::lock_guard<std::mutex> lock(mutex_);
  if (!image->pinned) {
    // Forget the oldest uploads until the new one fits.
    size_t uploads = 0;
    size_t upload_bytes = 0;
    for (const auto& i : images_) {
      if (i->pinned) continue;
      ++uploads;
      upload_bytes += i->bytes;
    }
    // With 16 uploads and a cap of 16, 16 + 1 is over, so one goes; 15 + 1 then fits. The byte
    // total can make more of them go.
    while (uploads + 1 > limits_.max_uploads ||
           upload_bytes + image->bytes > limits_.max_stored_bytes) {
      const auto oldest =
          std::find_if(images_.begin(), images_.end(), [](const auto& i) { return !i->pinned; });
      // No upload is left to forget, as with a cap of 0 uploads, where the condition above stays
      // true; without this the loop would erase the end iterator.
      if (oldest == images_.end()) break;
      --uploads;
      upload_bytes -= (*oldest)->bytes;
      // Before the erase, which would leave `oldest` invalid and its id out of reach.
      scaled_.forget((*oldest)->id);
      // Drops the store's own reference; a request that got the image from find can go on using
      // it.
      images_.erase(oldest);
    }
  }
  // Appending is what keeps the list oldest first, as the search above relies on.
  images_.push_back(image);
  store_result result;
  result.image = std::move(image);
  return result;
}

// Returns a shared pointer, so the image outlives the lock and a later eviction. An unknown or
// forgotten id gives nullptr.
std::shared_ptr<const stored_image> image_store::find(std::string_view id) const {
  std::lock_guard<std::mutex> lock(mutex_);
  for (const auto& image : images_)
    if (image->id == id) return image;
  return nullptr;
}

// Copies the pointers under the lock, not the pixels; the caller's list does not change when
// images come or go.
std::vector<std::shared_ptr<const stored_image>> image_store::list() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return images_;
}

}  // namespace colorphrase::serve
