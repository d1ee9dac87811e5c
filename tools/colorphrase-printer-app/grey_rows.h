// SPDX-License-Identifier: Apache-2.0
// The pass over 8-bit grey lines. A grey pixel goes through as the colour (g, g, g) and comes
// back as the grey of the result, so a grey page stays grey and follows the adjustment's
// lightness (a phrase that tints greys has nothing to tint on such a page).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "common/core_interface.h"

namespace colorphrase::printer_app {

// `rows` lines of `width` grey bytes, `stride` apart, adjusted in place; `scratch` is grown to
// hold one band of RGB.
void run_grey_rows(uint8_t* lines, size_t stride, uint32_t width, uint32_t rows,
                   const prepared_pass& pass, std::vector<uint8_t>& scratch);

}  // namespace colorphrase::printer_app
