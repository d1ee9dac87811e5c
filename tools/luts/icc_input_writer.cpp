// SPDX-License-Identifier: Apache-2.0
#include "luts/icc_input_writer.h"

#include <vector>

#include "luts/icc_support.h"
#include "luts/icc_writer.h"

namespace colorphrase::lut {

namespace {

// The grid's colours, read as sRGB, in Lab, 16-bit encoded, in LittleCMS's table order (blue
// fastest).
bool lab_table(const icc::profile_builder& builder, const lut_grid& grid,
               std::vector<cmsUInt16Number>& table) {
  // Working in the builder's context lets LittleCMS's complaints about these profiles end up in
  // the text of builder.error.
  cmsContext context = builder.context();
  cmsHPROFILE srgb = cmsCreate_sRGBProfileTHR(context);
  cmsHPROFILE lab = cmsCreateLab4ProfileTHR(context, nullptr);
  // Without the two flags LittleCMS may replace the conversion with a coarser precomputed table
  // and keep a one-pixel cache. Here each node should get the full calculation.
  cmsHTRANSFORM to_lab = srgb != nullptr && lab != nullptr
                             ? cmsCreateTransformTHR(context, srgb, TYPE_RGB_FLT, lab, TYPE_Lab_DBL,
                                                     INTENT_RELATIVE_COLORIMETRIC,
                                                     cmsFLAGS_NOOPTIMIZE | cmsFLAGS_NOCACHE)
                             : nullptr;
  if (to_lab != nullptr) {
    const int n = grid.size;
    table.resize(grid.rgb.size());
    size_t out = 0;
    for (int r = 0; r < n; ++r) {
      for (int g = 0; g < n; ++g) {
        // Blue has to be innermost to match the CLUT's layout. With n = 2, node (0, 0, 1) fills
        // entries 3 to 5 and node (1, 0, 0) entries 12 to 14.
        for (int b = 0; b < n; ++b) {
          const float* v = grid.node(r, g, b);
          const float rgb[3] = {saturate_channel(v[0]), saturate_channel(v[1]),
                                saturate_channel(v[2])};
          cmsCIELab colour;
          cmsDoTransform(to_lab, rgb, &colour, 1);
          // The version 4 encoding, matching the profile's version: L 100, a 0, b 0 is stored as
          // 65535, 32896, 32896.
          cmsFloat2LabEncoded(&table[out], &colour);
          out += 3;
        }
      }
    }
    cmsDeleteTransform(to_lab);
  }
  if (lab != nullptr) cmsCloseProfile(lab);
  if (srgb != nullptr) cmsCloseProfile(srgb);
  return to_lab != nullptr;
}

}  // namespace

// Checks the size before any work, then start creates the profile that the tags are written to,
// and finish comes last. Each failure returns through fail; the builder's destructor frees the
// profile and context on all paths.
bool icc_input_profile_bytes(const lut_grid& grid, std::string_view description,
                             std::string& profile, std::string& error) {
  icc::profile_builder builder;
  auto fail = [&](const char* what) {
    error = builder.error(what);
    return false;
  };
  if (grid.size < icc_min_size || grid.size > icc_max_size) return fail("unsupported grid size");
  if (!builder.start(cmsSigInputClass, cmsSigRgbData, cmsSigLabData)) return fail("no profile");
  std::vector<cmsUInt16Number> table;
  if (!lab_table(builder, grid, table)) return fail("the sRGB to Lab transform");
  // The stage copies the table, and curves_around takes the stage over. If the stage could not be
  // allocated, curves_around passes the null on, so one test below covers both failures.
  cmsPipeline* pipeline = icc::curves_around(
      builder.context(),
      cmsStageAllocCLut16bit(builder.context(), static_cast<cmsUInt32Number>(grid.size), 3, 3,
                             table.data()));
  if (pipeline == nullptr) return fail("the CLUT stage");
  // tag_every_intent frees the pipeline even when it fails, so there is nothing to release on the
  // way out.
  if (!builder.tag_every_intent(icc::device_to_pcs_tags, pipeline) ||
      !cmsWriteTag(builder.profile(), cmsSigMediaWhitePointTag, cmsD50_XYZ()) ||
      !builder.describe(description)) {
    return fail("a tag was refused");
  }
  if (!builder.finish(profile)) return fail("serialising");
  return true;
}

}  // namespace colorphrase::lut
