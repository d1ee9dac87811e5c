// SPDX-License-Identifier: Apache-2.0
// ICC output profiles with the adjustment baked in: a printer's profile whose tables from the
// connection space adjust the colour on the way to the printer, for a renderer that is given
// only the printer's profile (CUPS's *cupsICCProfile, Ghostscript's -sOutputICCProfile). For an
// RGB printer the adjustment acts on the printer's RGB, as a raster filter after the renderer
// would; for a CMYK or grey printer it acts on sRGB between the connection space and the
// printer.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "common/core_interface.h"

namespace colorphrase::lut {

// Points per axis of the tables to the device: the printer's own conversion is sampled in them
// too, which 33 points over Lab do coarsely (16 levels off at most without any adjustment).
constexpr int icc_output_default_size = 65;

// The points per axis of the tables back from the device, which only proofing reads: CMYK's
// four axes keep it small.
constexpr int icc_output_reverse_size = 17;

// Printer profiles run to a few MiB (a 33-point CMYK table is 2 MiB a rendering intent).
constexpr size_t icc_output_base_limit = size_t{64} << 20;

// A version 4 output profile in the base profile's device space with a Lab connection space.
// Its BToA0, BToA1 and BToA2 tags are each a 16-bit CLUT of `size` points per axis over Lab: a
// node's Lab converted by `base_profile` (an ICC profile's bytes) with that tag's rendering
// intent to the printer's RGB and run through `chain`; or, for a printer of another space,
// converted to sRGB (clipped to the sRGB cube), run through `chain` and converted to the device
// by the base profile. The AToB
// tags are the base profile's conversions back, sampled at icc_output_reverse_size points, so the
// reverse direction does not undo the adjustment. `description` goes into the description tag.
// Returns false and sets `error` when the base cannot be read or used for output, or LittleCMS
// refuses.
// Why `base_profile` cannot be a printer's profile ("not an ICC profile LittleCMS reads", "a
// profile that cannot be used for output ..."), or "" when it can.
std::string icc_output_base_problem(std::string_view base_profile);

// The printer's profile at `path` (at most icc_output_base_limit bytes), read and checked before
// anything is written. On failure gives nullopt and sets `error` to "PATH: REASON"; `unusable`
// tells a file that was read but is no printer's profile from one that could not be read.
std::optional<std::string> read_output_base(const std::string& path, std::string& error,
                                            bool& unusable);

bool icc_output_profile_bytes(const pixel_chain& chain, int size, std::string_view base_profile,
                              std::string_view description, std::string& profile,
                              std::string& error);

}  // namespace colorphrase::lut
