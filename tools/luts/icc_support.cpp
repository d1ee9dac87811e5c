// SPDX-License-Identifier: Apache-2.0
#include "luts/icc_support.h"

#include <cstdint>
#include <vector>

#include "common/utf8.h"

namespace colorphrase::lut::icc {

namespace {

// LittleCMS calls this for each error in the context. The user data is the builder's message
// string, and several errors are joined with "; " in the order they occur.
void collect_error(cmsContext context, cmsUInt32Number /*code*/, const char* text) {
  auto* messages = static_cast<std::string*>(cmsGetContextUserData(context));
  if (messages == nullptr || text == nullptr) return;
  if (!messages->empty()) *messages += "; ";
  *messages += text;
}

// Stores the text as a single en-US entry. The string is passed up to its first null, which
// wide_text has already turned into a blank in a description. The tag write copies the entry, so
// it is freed in either case.
bool write_text_tag(cmsHPROFILE profile, cmsContext context, cmsTagSignature tag,
                    const std::wstring& text) {
  cmsMLU* mlu = cmsMLUalloc(context, 1);
  const bool ok = mlu != nullptr && cmsMLUsetWide(mlu, "en", "US", text.c_str()) &&
                  cmsWriteTag(profile, tag, mlu);
  if (mlu != nullptr) cmsMLUfree(mlu);
  return ok;
}

}  // namespace

// The context keeps the address of messages_, so a builder has to stay where it was constructed;
// the deleted copy operations ensure that. A failed context is left null for start to report.
profile_builder::profile_builder() {
  context_ = cmsCreateContext(nullptr, &messages_);
  if (context_ != nullptr) cmsSetLogErrorHandlerTHR(context_, collect_error);
}

// The profile goes first, as it was allocated in the context.
profile_builder::~profile_builder() {
  if (profile_ != nullptr) cmsCloseProfile(profile_);
  if (context_ != nullptr) cmsDeleteContext(context_);
}

// Has to succeed, once per builder, before describe, tag_every_intent or finish, which use
// profile_ without testing it.
bool profile_builder::start(cmsProfileClassSignature device_class, cmsColorSpaceSignature space,
                            cmsColorSpaceSignature pcs) {
  if (context_ == nullptr) return false;
  profile_ = cmsCreateProfilePlaceholder(context_);
  if (profile_ == nullptr) return false;
  cmsSetProfileVersion(profile_, 4.3);
  cmsSetDeviceClass(profile_, device_class);
  cmsSetColorSpace(profile_, space);
  cmsSetPCS(profile_, pcs);
  cmsSetHeaderRenderingIntent(profile_, INTENT_PERCEPTUAL);
  return true;
}

bool profile_builder::describe(std::string_view description) {
  return write_text_tag(profile_, context_, cmsSigProfileDescriptionTag, wide_text(description)) &&
         write_text_tag(profile_, context_, cmsSigCopyrightTag, L"No copyright, use freely");
}

bool profile_builder::tag_every_intent(const cmsTagSignature (&tags)[3], cmsPipeline* pipeline) {
  if (pipeline == nullptr) return false;
  const bool written = cmsWriteTag(profile_, tags[0], pipeline);
  // Freed whether or not the write succeeded, since the profile holds its own copy. The links come
  // after the write because they point at tags[0].
  cmsPipelineFree(pipeline);
  return written && cmsLinkTag(profile_, tags[1], tags[0]) &&
         cmsLinkTag(profile_, tags[2], tags[0]);
}

bool profile_builder::finish(std::string& bytes) {
  // The ID is a digest of the profile's contents, so every tag has to be in place before this
  // call.
  if (!cmsMD5computeID(profile_)) return false;
  cmsUInt32Number length = 0;
  // With no buffer the call only measures; the second one fills a string of that length.
  if (!cmsSaveProfileToMem(profile_, nullptr, &length) || length == 0) return false;
  bytes.assign(length, '\0');
  if (!cmsSaveProfileToMem(profile_, bytes.data(), &length)) return false;
  bytes.resize(length);
  return true;
}

// LittleCMS's collected messages follow in brackets, as in "cannot build the ICC profile:
// serialising (first; second)".
std::string profile_builder::error(std::string_view what) const {
  std::string out = "cannot build the ICC profile: " + std::string(what);
  if (!messages_.empty()) out += " (" + messages_ + ")";
  return out;
}

// Decodes one character at a time and moves on by the bytes it took, so a two-byte letter gives
// one wide character. Each control character gives its own blank; runs are not merged.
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

// Takes `clut` over in every case: on success it belongs to the pipeline, otherwise it has been
// freed. A null stage is accepted, so callers can pass an allocation straight in.
cmsPipeline* curves_around(cmsContext context, cmsStage* clut) {
  if (clut == nullptr) return nullptr;
  const cmsUInt32Number in = cmsStageInputChannels(clut), out = cmsStageOutputChannels(clut);
  cmsPipeline* pipeline = cmsPipelineAlloc(context, in, out);
  // A null curve list means identity curves. The counts follow the CLUT: 3 inputs and 4 outputs
  // get 3 curves before it and 4 after.
  cmsStage* stages[] = {cmsStageAllocToneCurves(context, in, nullptr), clut,
                        cmsStageAllocToneCurves(context, out, nullptr)};
  bool ok = pipeline != nullptr;
  for (cmsStage* stage : stages) {
    // After one failure `ok` stays false, so the remaining stages are freed here, while those
    // already inserted go with the pipeline below. If the CLUT is refused, the loop frees it and
    // the last curves, and the pipeline frees the first.
    if (ok && stage != nullptr && cmsPipelineInsertStage(pipeline, cmsAT_END, stage)) continue;
    ok = false;
    if (stage != nullptr) cmsStageFree(stage);
  }
  if (!ok && pipeline != nullptr) {
    cmsPipelineFree(pipeline);
    return nullptr;
  }
  return pipeline;
}

cmsStage* adjustment_clut(cmsContext context, const lut_grid& grid) {
  // LittleCMS tables run with the last input channel fastest: blue, then green, then red.
  const int n = grid.size;
  std::vector<cmsUInt16Number> table(grid.rgb.size());
  size_t out = 0;
  for (int r = 0; r < n; ++r) {
    for (int g = 0; g < n; ++g) {
      for (int b = 0; b < n; ++b) {
        const float* v = grid.node(r, g, b);
        // `out` simply counts up, so the loop order alone decides the layout: with n = 2, node (0,
        // 1, 0) is the third and fills entries 6 to 8.
        table[out++] = channel_to_u16(v[0]);
        table[out++] = channel_to_u16(v[1]);
        table[out++] = channel_to_u16(v[2]);
      }
    }
  }
  // The stage copies the table, so the local vector may go; the caller owns the stage, which is
  // null if LittleCMS refuses.
  return cmsStageAllocCLut16bit(context, static_cast<cmsUInt32Number>(n), 3, 3, table.data());
}

}  // namespace colorphrase::lut::icc
