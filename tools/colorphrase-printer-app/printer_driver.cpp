// SPDX-License-Identifier: Apache-2.0
#include "printer_driver.h"

#include <cstring>
#include <iterator>

#include "queue_options.h"
#include "raster_driver.h"
#include "server_system.h"

namespace colorphrase::printer_app {

pappl_pr_driver_t drivers[1] = {{driver_name, "colorphrase colour adjustment, PWG raster printer",
                                 "MFG:colorphrase;MDL:PWG;", nullptr}};

namespace {

void copy_text(char* out, size_t size, const char* text) {
  std::strncpy(out, text, size - 1);
  out[size - 1] = '\0';
}

pappl_media_col_t media(const char* name, int width, int length) {
  pappl_media_col_t col{};
  copy_text(col.size_name, sizeof col.size_name, name);
  col.size_width = width;
  col.size_length = length;
  // A driver without a source and type for its media fails to set up, with no word of why.
  copy_text(col.source, sizeof col.source, "main");
  copy_text(col.type, sizeof col.type, "stationery");
  return col;
}

}  // namespace

bool describe_driver(pappl_system_t* /*system*/, const char* /*driver_name*/,
                     const char* /*device_uri*/, const char* /*device_id*/,
                     pappl_pr_driver_data_t* d, ipp_t** driver_attrs, void* data) {
  auto* context = static_cast<app_context*>(data);
  d->extension = context;
  d->rstartjob_cb = start_job;
  d->rstartpage_cb = start_page;
  d->rwriteline_cb = write_line;
  d->rendpage_cb = end_page;
  d->rendjob_cb = end_job;
  // No format of its own: the device gets the PWG raster the framework writes for every raster
  // driver, and naming it here would list it twice in the formats and the device ID.
  d->format = nullptr;
  copy_text(d->make_and_model, sizeof d->make_and_model, drivers[0].description);
  // A colour page rate of 0 makes clients treat the queue as grey only, and every page would
  // arrive grey.
  d->ppm = 10;
  d->ppm_color = 10;
  d->kind = PAPPL_KIND_DOCUMENT | PAPPL_KIND_PHOTO;
  d->color_supported = PAPPL_COLOR_MODE_AUTO | PAPPL_COLOR_MODE_COLOR | PAPPL_COLOR_MODE_MONOCHROME;
  d->color_default = PAPPL_COLOR_MODE_COLOR;
  d->content_default = PAPPL_CONTENT_AUTO;
  d->quality_default = IPP_QUALITY_NORMAL;
  d->scaling_default = PAPPL_SCALING_AUTO;
  d->orient_default = IPP_ORIENT_NONE;
  // The framework renders every page into one of these for the driver, so clients are offered
  // only the kinds the pass adjusts.
  d->raster_types = PAPPL_PWG_RASTER_TYPE_SRGB_8 | PAPPL_PWG_RASTER_TYPE_SGRAY_8;
  d->duplex = PAPPL_DUPLEX_NONE;
  d->sides_supported = PAPPL_SIDES_ONE_SIDED;
  d->sides_default = PAPPL_SIDES_ONE_SIDED;
  d->num_resolution = 3;
  const int resolutions[] = {150, 300, 600};
  for (int i = 0; i < 3; ++i) d->x_resolution[i] = d->y_resolution[i] = resolutions[i];
  d->x_default = d->y_default = 300;
  d->left_right = 423;  // 1/6 inch, in hundredths of millimetres
  d->bottom_top = 423;
  d->num_media = 2;
  d->media[0] = "na_letter_8.5x11in";
  d->media[1] = "iso_a4_210x297mm";
  d->media_default = media("na_letter_8.5x11in", 21590, 27940);
  d->media_ready[0] = d->media_default;
  d->media_ready[0].bottom_margin = d->media_ready[0].top_margin = d->bottom_top;
  d->media_ready[0].left_margin = d->media_ready[0].right_margin = d->left_right;
  d->media_default = d->media_ready[0];
  d->num_source = 1;
  d->source[0] = "main";
  d->num_type = 1;
  d->type[0] = "stationery";
  d->num_vendor = static_cast<int>(std::size(vendor_attributes));
  for (int i = 0; i < d->num_vendor; ++i) d->vendor[i] = vendor_attributes[i];
  *driver_attrs = make_option_attributes(context->preset_names);
  return true;
}

}  // namespace colorphrase::printer_app
