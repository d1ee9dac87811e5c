// SPDX-License-Identifier: Apache-2.0
#include "luts/icc_writer.h"

#include <lcms2.h>

#include <cstdint>
#include <vector>

#include "common/utf8.h"

namespace colorphrase::lut {
namespace {

void collect_error(cmsContext context, cmsUInt32Number /*code*/, const char* text) {
  auto* messages = static_cast<std::string*>(cmsGetContextUserData(context));
  if (messages == nullptr || text == nullptr) return;
  if (!messages->empty()) *messages += "; ";
  *messages += text;
}

// UTF-8 to wide characters; a byte that starts no valid sequence stands for itself (Latin-1),
// and control characters become blanks so the tag stays one readable line.
std::wstring wide_text(std::string_view text) {
  std::wstring out;
  size_t i = 0;
  while (i < text.size()) {
    const tools::utf8_char c = tools::decode_utf8(text, i);
    out += static_cast<wchar_t>(c.code < 0x20 || c.code == 0x7f ? U' ' : c.code);
    i += c.length;
  }
  return out;
}

struct lcms_objects {
  cmsContext context = nullptr;
  cmsHPROFILE profile = nullptr;
  cmsPipeline* pipeline = nullptr;
  cmsMLU* description = nullptr;
  cmsMLU* copyright = nullptr;
  cmsSEQ* sequence = nullptr;
  ~lcms_objects() {
    if (sequence != nullptr) cmsFreeProfileSequenceDescription(sequence);
    if (copyright != nullptr) cmsMLUfree(copyright);
    if (description != nullptr) cmsMLUfree(description);
    if (pipeline != nullptr) cmsPipelineFree(pipeline);
    if (profile != nullptr) cmsCloseProfile(profile);
    if (context != nullptr) cmsDeleteContext(context);
  }
};

cmsMLU* make_mlu(cmsContext context, const std::wstring& text) {
  cmsMLU* mlu = cmsMLUalloc(context, 1);
  if (mlu != nullptr && !cmsMLUsetWide(mlu, "en", "US", text.c_str())) {
    cmsMLUfree(mlu);
    return nullptr;
  }
  return mlu;
}

bool build_pipeline(lcms_objects& lcms, const lut_grid& grid) {
  // LittleCMS tables run with the last input channel fastest: blue, then green, then red.
  const int n = grid.size;
  std::vector<cmsUInt16Number> table(grid.rgb.size());
  size_t out = 0;
  for (int r = 0; r < n; ++r) {
    for (int g = 0; g < n; ++g) {
      for (int b = 0; b < n; ++b) {
        const float* v = grid.node(r, g, b);
        table[out++] = channel_to_u16(v[0]);
        table[out++] = channel_to_u16(v[1]);
        table[out++] = channel_to_u16(v[2]);
      }
    }
  }
  lcms.pipeline = cmsPipelineAlloc(lcms.context, 3, 3);
  if (lcms.pipeline == nullptr) return false;
  // Version 4 AToB tags want curves on both sides of the table; identity ones cost nothing.
  cmsStage* stages[] = {
      cmsStageAllocToneCurves(lcms.context, 3, nullptr),
      cmsStageAllocCLut16bit(lcms.context, static_cast<cmsUInt32Number>(n), 3, 3, table.data()),
      cmsStageAllocToneCurves(lcms.context, 3, nullptr),
  };
  bool ok = true;
  for (cmsStage* stage : stages) {
    if (ok && stage != nullptr && cmsPipelineInsertStage(lcms.pipeline, cmsAT_END, stage)) continue;
    ok = false;
    if (stage != nullptr) cmsStageFree(stage);
  }
  return ok;
}

}  // namespace

bool icc_profile_bytes(const lut_grid& grid, std::string_view description, std::string& profile,
                       std::string& error) {
  std::string messages;
  lcms_objects lcms;
  auto fail = [&](const char* what) {
    error = std::string("cannot build the ICC profile: ") + what;
    if (!messages.empty()) error += " (" + messages + ")";
    return false;
  };
  if (grid.size < icc_min_size || grid.size > icc_max_size) return fail("unsupported grid size");

  lcms.context = cmsCreateContext(nullptr, &messages);
  if (lcms.context == nullptr) return fail("no LittleCMS context");
  cmsSetLogErrorHandlerTHR(lcms.context, collect_error);
  if (!build_pipeline(lcms, grid)) return fail("the CLUT stage");

  const std::wstring wide = wide_text(description);
  lcms.description = make_mlu(lcms.context, wide);
  lcms.copyright = make_mlu(lcms.context, L"No copyright, use freely");
  lcms.sequence = cmsAllocProfileSequenceDescription(lcms.context, 1);
  if (lcms.description == nullptr || lcms.copyright == nullptr || lcms.sequence == nullptr) {
    return fail("out of memory");
  }
  cmsPSEQDESC& step = lcms.sequence->seq[0];
  step.deviceMfg = 0;
  step.deviceModel = 0;
  step.attributes = 0;
  step.technology = static_cast<cmsTechnologySignature>(0);
  cmsMLUsetWide(step.Description, "en", "US", wide.c_str());

  lcms.profile = cmsCreateProfilePlaceholder(lcms.context);
  if (lcms.profile == nullptr) return fail("no profile");
  cmsHPROFILE h = lcms.profile;
  cmsSetProfileVersion(h, 4.3);
  cmsSetDeviceClass(h, cmsSigLinkClass);
  cmsSetColorSpace(h, cmsSigRgbData);
  cmsSetPCS(h, cmsSigRgbData);  // a link's PCS field names its output space
  cmsSetHeaderRenderingIntent(h, INTENT_PERCEPTUAL);
  if (!cmsWriteTag(h, cmsSigAToB0Tag, lcms.pipeline) ||
      !cmsWriteTag(h, cmsSigProfileDescriptionTag, lcms.description) ||
      !cmsWriteTag(h, cmsSigCopyrightTag, lcms.copyright) ||
      !cmsWriteTag(h, cmsSigProfileSequenceDescTag, lcms.sequence)) {
    return fail("a tag was refused");
  }
  if (!cmsMD5computeID(h)) return fail("the profile ID");

  cmsUInt32Number length = 0;
  if (!cmsSaveProfileToMem(h, nullptr, &length) || length == 0) return fail("serialising");
  profile.assign(length, '\0');
  if (!cmsSaveProfileToMem(h, profile.data(), &length)) return fail("serialising");
  profile.resize(length);
  return true;
}

}  // namespace colorphrase::lut
