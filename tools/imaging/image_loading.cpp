// SPDX-License-Identifier: Apache-2.0
#include "imaging/image_loading.h"

#include <optional>
#include <utility>

#include "imaging/metadata_bounds.h"

namespace colorphrase::tools {

std::string find_loader(const image_source& source) {
  const char* loader = source.bytes != nullptr ? vips_foreign_find_load_buffer(source.bytes->data(),
                                                                               source.bytes->size())
                                               : vips_foreign_find_load(source.path.c_str());
  if (loader == nullptr) {
    vips_error_clear();
    return "";
  }
  return loader;
}

namespace {

bool has_argument(VipsOperation* operation, const char* name) {
  GParamSpec* param = nullptr;
  VipsArgumentClass* argument_class = nullptr;
  VipsArgumentInstance* argument_instance = nullptr;
  const bool has = vips_object_get_argument(VIPS_OBJECT(operation), name, &param, &argument_class,
                                            &argument_instance) == 0;
  if (!has) vips_error_clear();
  return has;
}

// The loader owns the bounded copy of a PNG, and frees it with its buffer.
int free_copy(void* data, void*) {
  g_free(data);
  return 0;
}

// `image`, or when some of its metadata is over the bounds a copy without it: the loaded image
// itself may be shared through libvips' cache of operations.
image_ref within_metadata_bounds(image_ref image, std::vector<std::string>* notes) {
  if (!image) return image;
  const std::vector<std::string> oversized = oversized_metadata(image.get(), notes);
  image_ref copy;
  if (oversized.empty() || vips_copy(image.get(), copy.out(), nullptr) != 0) return image;
  for (const std::string& name : oversized) vips_image_remove(copy.get(), name.c_str());
  return copy;
}

}  // namespace

bool loader_has(const std::string& loader, const char* name) {
  VipsOperation* operation = vips_operation_new(loader.c_str());
  if (operation == nullptr) {
    vips_error_clear();
    return false;
  }
  const bool has = has_argument(operation, name);
  g_object_unref(operation);
  return has;
}

std::vector<std::pair<std::string, std::string>> strict_load_settings() {
  return {{"access", "sequential"}, {"fail_on", "warning"}};
}

bool loader_blocked(const std::string& loader) {
  VipsOperation* operation = vips_operation_new(loader.c_str());
  if (operation == nullptr) {
    vips_error_clear();
    return true;
  }
  const bool blocked = (vips_operation_get_flags(operation) & VIPS_OPERATION_BLOCKED) != 0;
  g_object_unref(operation);
  return blocked;
}

paged_image open_all_pages(const image_source& source, const std::string& loader,
                           std::vector<std::pair<std::string, std::string>> settings,
                           std::string* error, std::vector<std::string>* notes) {
  paged_image result;
  result.image = open_image(source, loader, settings, error, notes);
  if (!result.image) return result;
  result.pages = vips_image_get_n_pages(result.image.get());
  // The loader by its class name: VipsForeignLoadNsgifBuffer, VipsForeignLoadWebpFile.
  result.frames =
      loader.find("gif") != std::string::npos || loader.find("Webp") != std::string::npos;
  if (result.pages <= 1 || !loader_has(loader, "n")) return result;
  settings.emplace_back("n", "-1");
  image_ref all = open_image(source, loader, settings, error);
  // libvips refuses pages of different sizes in one image, or leaves page-height unset.
  if (!all && error->find(" differs from page ") == std::string::npos) {
    result.image.reset();
    return result;
  }
  if (!all || vips_image_get_page_height(all.get()) == all.get()->Ysize) {
    error->clear();
    result.pages_differ = true;
    return result;
  }
  result.image = std::move(all);
  return result;
}

image_ref open_image(const image_source& source, const std::string& loader,
                     const std::vector<std::pair<std::string, std::string>>& settings,
                     std::string* error, std::vector<std::string>* notes) {
  // A PNG's compressed text and profile is measured before libpng expands it; when some of it
  // must go, the loader reads a copy without it.
  std::optional<std::string> bounded = source.bytes != nullptr
                                           ? png_within_bounds(*source.bytes, notes)
                                           : png_file_within_bounds(source.path, notes);
  VipsOperation* operation = vips_operation_new(bounded ? "pngload_buffer" : loader.c_str());
  if (operation == nullptr) {
    *error = take_vips_error();
    return image_ref();
  }
  // Built without libvips' operation cache: a process that opens many files (serve, Python)
  // must never get an earlier open of the same name, or of bytes at the same address, back.
  // The file name is set as a property, so that brackets in it are not read as options.
  if (bounded) {
    void* copy = g_memdup2(bounded->data(), bounded->size());
    VipsBlob* blob = vips_blob_new(free_copy, copy, bounded->size());
    g_object_set(operation, "buffer", blob, nullptr);
    vips_area_unref(VIPS_AREA(blob));
  } else if (source.bytes != nullptr) {
    VipsBlob* blob = vips_blob_new(nullptr, source.bytes->data(), source.bytes->size());
    g_object_set(operation, "buffer", blob, nullptr);
    vips_area_unref(VIPS_AREA(blob));
  } else {
    g_object_set(operation, "filename", source.path.c_str(), nullptr);
  }
  std::string options;
  for (const auto& [name, value] : settings)
    if (has_argument(operation, name.c_str()))
      options += (options.empty() ? "" : ",") + name + "=" + value;
  if ((!options.empty() && vips_object_set_from_string(VIPS_OBJECT(operation), options.c_str())) ||
      vips_object_build(VIPS_OBJECT(operation)) != 0) {
    *error = take_vips_error();
    vips_object_unref_outputs(VIPS_OBJECT(operation));
    g_object_unref(operation);
    return image_ref();
  }
  VipsImage* out = nullptr;
  g_object_get(operation, "out", &out, nullptr);
  vips_object_unref_outputs(VIPS_OBJECT(operation));
  g_object_unref(operation);
  return within_metadata_bounds(image_ref(out), notes);
}

}  // namespace colorphrase::tools
