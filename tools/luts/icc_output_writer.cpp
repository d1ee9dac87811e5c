// SPDX-License-Identifier: Apache-2.0
#include "luts/icc_output_writer.h"

#include <string>

#include "common/bounded_read.h"
#include "luts/icc_support.h"
#include "luts/icc_writer.h"
#include "luts/lut_grid.h"

namespace colorphrase::lut {

namespace {

// Profiles and transforms of one table, freed together.
struct transforms {
  cmsHTRANSFORM first = nullptr;
  cmsHTRANSFORM second = nullptr;
  // Handles left null are skipped: the reverse direction and an RGB printer's forward direction
  // use only `first`.
  ~transforms() {
    if (second != nullptr) cmsDeleteTransform(second);
    if (first != nullptr) cmsDeleteTransform(first);
  }
};

// For an RGB printer the adjustment acts on the printer's own RGB, the values a raster filter
// would adjust: Lab to the printer's RGB, then the adjustment. For any other printer it acts on
// sRGB on the way: Lab to sRGB, the adjustment, then sRGB to the printer.
struct forward_cargo {
  const pixel_chain* chain;
  cmsHTRANSFORM lab_to_rgb;
  cmsHTRANSFORM rgb_to_device;  // nullptr when the RGB is the device's
};

// One node of a table from Lab.
int sample_forward(const cmsUInt16Number in[], cmsUInt16Number out[], void* data) {
  const auto& cargo = *static_cast<const forward_cargo*>(data);
  cmsCIELab lab;
  // Table inputs arrive as 16-bit encoded Lab, so 65535, 32896, 32896 becomes L 100, a 0, b 0.
  cmsLabEncoded2Float(&lab, in);
  float rgb[3];
  cmsDoTransform(cargo.lab_to_rgb, &lab, rgb, 1);
  // A floating-point transform can return values outside the RGB cube for a Lab the space cannot
  // show. They are clipped before the chain sees them, and again after it because the chain may
  // move them out.
  for (float& c : rgb) c = saturate_channel(c);
  run_pixel_chain(*cargo.chain, rgb[0], rgb[1], rgb[2]);
  for (float& c : rgb) c = saturate_channel(c);
  if (cargo.rgb_to_device != nullptr) {
    // Writes 16-bit values straight into the node, as many as the device has channels; the
    // transform's output format was chosen to match.
    cmsDoTransform(cargo.rgb_to_device, rgb, out, 1);
  } else {
    // Three values are enough, since rgb_to_device is null only for an RGB base.
    for (int i = 0; i < 3; ++i) out[i] = channel_to_u16(rgb[i]);
  }
  // Nonzero tells LittleCMS to go on; zero would abandon the sampling.
  return 1;
}

// One node of a table back from the device: the base profile's own conversion.
int sample_reverse(const cmsUInt16Number in[], cmsUInt16Number out[], void* data) {
  // No conversion of the values is needed: the transform was created with 16-bit device input and
  // 16-bit Lab output, just as the table stores them.
  cmsDoTransform(static_cast<cmsHTRANSFORM>(data), in, out, 1);
  return 1;
}

// Allocates an empty CLUT and has LittleCMS call `sampler` once for each node to fill it. A
// failure at any step comes out as nullptr with the stage freed. `cargo` is used only during the
// call, so it may be a local of the caller, who owns the returned pipeline.
cmsPipeline* sampled_table(cmsContext context, int points, cmsUInt32Number in, cmsUInt32Number out,
                           cmsSAMPLER16 sampler, void* cargo) {
  cmsStage* clut =
      cmsStageAllocCLut16bit(context, static_cast<cmsUInt32Number>(points), in, out, nullptr);
  if (clut != nullptr && !cmsStageSampleCLut16bit(clut, sampler, cargo, 0)) {
    cmsStageFree(clut);
    clut = nullptr;
  }
  return icc::curves_around(context, clut);
}

constexpr const char* not_a_profile = "not an ICC profile LittleCMS reads";

// Why `base` cannot be the printer's profile, or "".
std::string output_problem(cmsHPROFILE base) {
  const cmsProfileClassSignature kind = cmsGetDeviceClass(base);
  // The three classes are not device profiles with a way from the connection space to a printer.
  // Perceptual is the intent tested because the others fall back to it when the tables are built.
  if (kind == cmsSigLinkClass || kind == cmsSigAbstractClass || kind == cmsSigNamedColorClass ||
      !cmsIsIntentSupported(base, INTENT_PERCEPTUAL, LCMS_USED_AS_OUTPUT)) {
    return "a profile that cannot be used for output (a device link, or an input profile?)";
  }
  return "";
}

}  // namespace

// Opens the bytes in a context of its own, so the silent error handler affects no other LittleCMS
// work. The profile is closed before the context it belongs to.
std::string icc_output_base_problem(std::string_view base_profile) {
  cmsContext context = cmsCreateContext(nullptr, nullptr);
  if (context == nullptr) return "no LittleCMS context";
  // LittleCMS reports what it refuses through the context; the reason given is ours.
  cmsSetLogErrorHandlerTHR(context, [](cmsContext, cmsUInt32Number, const char*) {});
  cmsHPROFILE base = cmsOpenProfileFromMemTHR(context, base_profile.data(),
                                              static_cast<cmsUInt32Number>(base_profile.size()));
  std::string problem = base == nullptr ? not_a_profile : output_problem(base);
  if (base != nullptr) cmsCloseProfile(base);
  cmsDeleteContext(context);
  return problem;
}

// `unusable` becomes true only once the bytes were read and then refused; a failed read leaves it
// false, with the error that read_bounded gave.
std::optional<std::string> read_output_base(const std::string& path, std::string& error,
                                            bool& unusable) {
  unusable = false;
  auto bytes = tools::read_bounded(path, icc_output_base_limit, &error);
  if (!bytes) return std::nullopt;
  if (std::string problem = icc_output_base_problem(*bytes); !problem.empty()) {
    unusable = true;
    error = path + ": " + problem;
    return std::nullopt;
  }
  return bytes;
}

// Opens the base, samples a table in each direction for every intent that converts differently,
// links the remaining intents to the perceptual tables, then adds the white point and texts and
// serialises. Header, tables and texts all go into the builder's profile, which finish turns into
// bytes.
bool icc_output_profile_bytes(const pixel_chain& chain, int size, std::string_view base_profile,
                              std::string_view description, std::string& profile,
                              std::string& error) {
  icc::profile_builder builder;
  auto fail = [&](const std::string& what) {
    error = builder.error(what);
    return false;
  };
  if (size < icc_min_size || size > icc_max_size) return fail("unsupported grid size");
  cmsContext context = builder.context();
  // The builder's constructor cannot report a failed context, so it is tested here before use.
  cmsHPROFILE base = context != nullptr ? cmsOpenProfileFromMemTHR(
                                              context, base_profile.data(),
                                              static_cast<cmsUInt32Number>(base_profile.size()))
                                        : nullptr;
  // Only the builder holds anything at this point, so a direct return leaks nothing. After this,
  // failures are noted in `problem` instead, so that control reaches close_all.
  if (base == nullptr) return fail(not_a_profile);
  cmsHPROFILE srgb = cmsCreate_sRGBProfileTHR(context);
  cmsHPROFILE lab = cmsCreateLab4ProfileTHR(context, nullptr);
  auto close_all = [&] {
    if (lab != nullptr) cmsCloseProfile(lab);
    if (srgb != nullptr) cmsCloseProfile(srgb);
    // Needs no test, as a null base has already returned.
    cmsCloseProfile(base);
  };

  const cmsColorSpaceSignature space = cmsGetColorSpace(base);
  // The output channels of the forward table and the input channels of the reverse one: 4 for
  // CMYK, 1 for grey.
  const cmsUInt32Number channels = cmsChannelsOf(space);
  // Two bytes a channel and not floating point, to match the cmsUInt16Number arrays of the
  // samplers.
  const cmsUInt32Number device_format = cmsFormatterForColorspaceOfProfile(base, 2, FALSE);
  std::string problem;
  if (srgb == nullptr || lab == nullptr) {
    problem = "no sRGB or Lab profile";
  } else if (const std::string why = output_problem(base); !why.empty()) {
    problem = why;
  } else if (!builder.start(cmsSigOutputClass, space, cmsSigLabData)) {
    problem = "no profile";
  }
  // A matrix-shaper base converts the same way for every intent.
  const bool one_conversion = cmsIsMatrixShaper(base) != 0;
  // The intent number also indexes the tag arrays. Perceptual has to come first, because later
  // intents link to its tags. With a base that has perceptual and relative colorimetric tables
  // only, rounds 0 and 1 sample tables and round 2 links.
  for (int intent = 0; intent < 3 && problem.empty(); ++intent) {
    // An intent the base lacks falls back to its perceptual table, as LittleCMS does; an intent
    // that converts as the perceptual one shares its tables.
    const int used =
        !one_conversion && cmsIsIntentSupported(base, static_cast<cmsUInt32Number>(intent),
                                                LCMS_USED_AS_OUTPUT)
            ? intent
            : INTENT_PERCEPTUAL;
    // Both directions are linked, so that a proof reads the reverse table belonging to the same
    // conversion as the forward one.
    if (intent != INTENT_PERCEPTUAL && used == INTENT_PERCEPTUAL) {
      if (!cmsLinkTag(builder.profile(), icc::pcs_to_device_tags[intent],
                      icc::pcs_to_device_tags[0]) ||
          !cmsLinkTag(builder.profile(), icc::device_to_pcs_tags[intent],
                      icc::device_to_pcs_tags[0])) {
        problem = "the tables of rendering intent " + std::to_string(intent);
      }
      continue;
    }
    const auto u_used = static_cast<cmsUInt32Number>(used);
    // Sampling should see the base's full conversion, not a precomputed approximation of it, which
    // would add its own error to that of the new grid.
    const cmsUInt32Number exact = cmsFLAGS_NOOPTIMIZE | cmsFLAGS_NOCACHE;
    // Declared inside the loop so that each round frees its transforms, also when it ends in a
    // break.
    transforms forward;
    // For RGB the second handle stays null, which makes sample_forward store the adjusted values
    // directly.
    if (space == cmsSigRgbData) {
      forward.first =
          cmsCreateTransformTHR(context, lab, TYPE_Lab_DBL, base, TYPE_RGB_FLT, u_used, exact);
    } else {
      // The step to sRGB is relative colorimetric whatever the round's intent; that intent applies
      // only in the second step, where the base profile maps colours to the printer.
      forward.first = cmsCreateTransformTHR(context, lab, TYPE_Lab_DBL, srgb, TYPE_RGB_FLT,
                                            INTENT_RELATIVE_COLORIMETRIC, exact);
      forward.second =
          cmsCreateTransformTHR(context, srgb, TYPE_RGB_FLT, base, device_format, u_used, exact);
    }
    transforms reverse;
    // TYPE_Lab_16 is the version 4 encoding, the one the finished profile's tables use.
    reverse.first =
        cmsCreateTransformTHR(context, base, device_format, lab, TYPE_Lab_16, u_used, exact);
    // A null second transform is an error only where the printer is not RGB.
    if (forward.first == nullptr || (space != cmsSigRgbData && forward.second == nullptr) ||
        reverse.first == nullptr) {
      problem = "a transform of the base profile";
      break;
    }
    // Borrows the handles that `forward` owns, which stay alive until the end of this round, after
    // the sampling.
    forward_cargo cargo{&chain, forward.first, forward.second};
    // The two grids differ in size for the sake of CMYK: 65 points over three Lab axes are 274625
    // nodes, and 17 points over four device axes are 83521.
    cmsPipeline* to_device = sampled_table(context, size, 3, channels, sample_forward, &cargo);
    cmsPipeline* to_lab =
        sampled_table(context, icc_output_reverse_size, channels, 3, sample_reverse, reverse.first);
    const bool ok = to_device != nullptr && to_lab != nullptr &&
                    cmsWriteTag(builder.profile(), icc::pcs_to_device_tags[intent], to_device) &&
                    cmsWriteTag(builder.profile(), icc::device_to_pcs_tags[intent], to_lab);
    // The profile keeps its own copy of a written pipeline, so both are freed here whether or not
    // the writing succeeded.
    if (to_device != nullptr) cmsPipelineFree(to_device);
    if (to_lab != nullptr) cmsPipelineFree(to_lab);
    if (!ok) problem = "the tables of rendering intent " + std::to_string(intent);
  }
  if (problem.empty()) {
    // The returned white point belongs to `base`, which therefore has to stay open until the tag
    // is written. A base without the tag gets D50.
    const void* white = cmsReadTag(base, cmsSigMediaWhitePointTag);
    if (!cmsWriteTag(builder.profile(), cmsSigMediaWhitePointTag,
                     white != nullptr ? white : cmsD50_XYZ()) ||
        !builder.describe(description)) {
      problem = "a tag was refused";
    } else if (!builder.finish(profile)) {
      problem = "serialising";
    }
  }
  // Runs on success and failure alike, and before the builder's destructor deletes the context
  // these profiles live in.
  close_all();
  // fail sets `error` and returns false, so an empty problem is the only way to true.
  return problem.empty() || fail(problem);
}

}  // namespace colorphrase::lut
