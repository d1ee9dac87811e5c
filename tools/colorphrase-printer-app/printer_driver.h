// SPDX-License-Identifier: Apache-2.0
// The one driver the application offers: a printer that takes PWG raster, with the colour
// adjustment in front of it.
#pragma once

#include <pappl/pappl.h>

namespace colorphrase::printer_app {

inline constexpr const char* driver_name = "colorphrase-pwg";

// The driver list for the framework.
extern pappl_pr_driver_t drivers[1];

// Fills in what a queue of the driver supports. `data` is the app_context, kept as the driver's
// extension for the raster callbacks.
bool describe_driver(pappl_system_t* system, const char* driver_name, const char* device_uri,
                     const char* device_id, pappl_pr_driver_data_t* driver_data,
                     ipp_t** driver_attrs, void* data);

}  // namespace colorphrase::printer_app
