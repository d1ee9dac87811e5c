// SPDX-License-Identifier: Apache-2.0
#include "luts/icc_writer.h"

#include "luts/icc_support.h"

namespace colorphrase::lut {

namespace {

// The one-step profile sequence a device link carries, with the description as the step's.
bool write_sequence(icc::profile_builder& builder, std::string_view description) {
  cmsSEQ* sequence = cmsAllocProfileSequenceDescription(builder.context(), 1);
  if (sequence == nullptr) return false;
  cmsPSEQDESC& step = sequence->seq[0];
  step.deviceMfg = 0;
  step.deviceModel = 0;
  step.attributes = 0;
  step.technology = static_cast<cmsTechnologySignature>(0);
  // The step's own description starts with room for no entry, and LittleCMS does not grow it.
  cmsMLUfree(step.Description);
  step.Description = cmsMLUalloc(builder.context(), 1);
  const bool ok =
      step.Description != nullptr &&
      cmsMLUsetWide(step.Description, "en", "US", icc::wide_text(description).c_str()) &&
      cmsWriteTag(builder.profile(), cmsSigProfileSequenceDescTag, sequence);
  cmsFreeProfileSequenceDescription(sequence);
  return ok;
}

}  // namespace

bool icc_profile_bytes(const lut_grid& grid, std::string_view description, std::string& profile,
                       std::string& error) {
  icc::profile_builder builder;
  auto fail = [&](const char* what) {
    error = builder.error(what);
    return false;
  };
  if (grid.size < icc_min_size || grid.size > icc_max_size) return fail("unsupported grid size");
  // A link's PCS field names its output space.
  if (!builder.start(cmsSigLinkClass, cmsSigRgbData, cmsSigRgbData)) return fail("no profile");
  cmsPipeline* pipeline =
      icc::curves_around(builder.context(), icc::adjustment_clut(builder.context(), grid));
  if (pipeline == nullptr) return fail("the CLUT stage");
  if (!builder.tag_every_intent(icc::device_to_pcs_tags, pipeline) ||
      !builder.describe(description) || !write_sequence(builder, description)) {
    return fail("a tag was refused");
  }
  if (!builder.finish(profile)) return fail("serialising");
  return true;
}

}  // namespace colorphrase::lut
