// SPDX-License-Identifier: Apache-2.0
// The driver's raster callbacks: each page the framework renders or reads (PWG and Apple raster,
// JPEG, PNG) arrives line by line, is adjusted a band of lines at a time and goes to the
// queue's device as PWG raster.
//
// 8-bit RGB and sRGB pages go through the pass, 8-bit grey pages through its grey form
// (grey_rows.h); pages of any other kind pass unchanged, with one log line per job.
#pragma once

#include <pappl/pappl.h>

namespace colorphrase::printer_app {

bool start_job(pappl_job_t* job, pappl_pr_options_t* options, pappl_device_t* device);
bool start_page(pappl_job_t* job, pappl_pr_options_t* options, pappl_device_t* device,
                unsigned page);
bool write_line(pappl_job_t* job, pappl_pr_options_t* options, pappl_device_t* device, unsigned y,
                const unsigned char* line);
bool end_page(pappl_job_t* job, pappl_pr_options_t* options, pappl_device_t* device, unsigned page);
bool end_job(pappl_job_t* job, pappl_pr_options_t* options, pappl_device_t* device);

}  // namespace colorphrase::printer_app
