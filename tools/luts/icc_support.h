// SPDX-License-Identifier: Apache-2.0
// What the ICC writers share: a LittleCMS context that collects its error messages, the tags
// every profile carries, the adjustment's grid as a CLUT stage, the same table tagged for every
// rendering intent, and the profile's bytes.
#pragma once

#include <lcms2.h>

#include <string>
#include <string_view>

#include "luts/lut_grid.h"

namespace colorphrase::lut::icc {

// The tags that name each rendering intent's table of one direction: perceptual, relative
// colorimetric, saturation.
inline constexpr cmsTagSignature device_to_pcs_tags[] = {cmsSigAToB0Tag, cmsSigAToB1Tag,
                                                         cmsSigAToB2Tag};
inline constexpr cmsTagSignature pcs_to_device_tags[] = {cmsSigBToA0Tag, cmsSigBToA1Tag,
                                                         cmsSigBToA2Tag};

// One profile being built, with its context; everything is freed with it.
class profile_builder {
 public:
  profile_builder();
  ~profile_builder();
  profile_builder(const profile_builder&) = delete;
  profile_builder& operator=(const profile_builder&) = delete;

  cmsContext context() const { return context_; }
  cmsHPROFILE profile() const { return profile_; }

  // The profile's header: version 4.3, the class, the device and connection spaces, and the
  // perceptual intent.
  bool start(cmsProfileClassSignature device_class, cmsColorSpaceSignature space,
             cmsColorSpaceSignature pcs);
  // The description (UTF-8; invalid bytes read as Latin-1) and copyright tags.
  bool describe(std::string_view description);
  // `pipeline` (taken over) as the table of the first of `tags`, the others linked to it, so
  // that whichever intent a program asks for finds the same table.
  bool tag_every_intent(const cmsTagSignature (&tags)[3], cmsPipeline* pipeline);
  // Computes the profile ID and serialises the profile.
  bool finish(std::string& bytes);

  // "cannot build the ICC profile: WHAT", with LittleCMS's messages when it gave any.
  std::string error(std::string_view what) const;

 private:
  std::string messages_;
  cmsContext context_ = nullptr;
  cmsHPROFILE profile_ = nullptr;
};

// The text as LittleCMS's wide strings take it; control characters become blanks.
std::wstring wide_text(std::string_view text);

// A pipeline of identity curves, the given stage and identity curves, as version 4 tables want
// curves on both sides of a CLUT; nullptr (with the stage freed) when LittleCMS refuses.
cmsPipeline* curves_around(cmsContext context, cmsStage* clut);

// The grid as a 16-bit RGB-to-RGB CLUT stage.
cmsStage* adjustment_clut(cmsContext context, const lut_grid& grid);

}  // namespace colorphrase::lut::icc
