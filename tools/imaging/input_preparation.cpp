// SPDX-License-Identifier: Apache-2.0
#include "imaging/input_preparation.h"

#include <string>
#include <utility>

#include "imaging/format_policy.h"
#include "imaging/profile_keeping.h"

namespace colorphrase::tools {

namespace {

// The fallback matters because callers build a std::string from the result, which a null pointer
// would break.
const char* interpretation_name(VipsInterpretation interpretation) {
  const char* nick = vips_enum_nick(VIPS_TYPE_INTERPRETATION, interpretation);
  return nick != nullptr ? nick : "unknown";
}

bool is_grey_profile(VipsImage* image) {
  // The data colour space signature sits at bytes 16 to 19 of the profile header.
  const std::string profile = embedded_profile(image);
  // The size test comes first because compare throws when its start lies past the end; a profile
  // under 20 bytes counts as not grey.
  return profile.size() >= 20 && profile.compare(16, 4, "GRAY") == 0;
}

}  // namespace

// Takes its own reference, so the caller keeps `loaded`. Each step replaces `image` with its
// result, and `result.image` is set only at the end: every early return leaves it empty with
// `error` set, though `notes` may already hold entries.
prepared_input prepare_input(VipsImage* loaded) {
  prepared_input result;
  g_object_ref(loaded);
  image_ref image(loaded);

  const VipsInterpretation interpretation = vips_image_guess_interpretation(image.get());
  const int bands = vips_image_get_bands(image.get());
  const VipsBandFormat format = vips_image_get_format(image.get());
  // Shared by the scRGB test below and the sample format switch, so both refuse with the same
  // text.
  auto samples_refused = [&] {
    return rule_text(input_case::float_samples, vips_enum_nick(VIPS_TYPE_BAND_FORMAT, format));
  };
  // libvips names RGB of float samples scRGB: the samples are what cannot be read, not the
  // colour space.
  if (interpretation == VIPS_INTERPRETATION_scRGB && format != VIPS_FORMAT_UCHAR &&
      format != VIPS_FORMAT_USHORT) {
    result.error = samples_refused();
    return result;
  }
  bool grey = false;
  switch (interpretation) {
    case VIPS_INTERPRETATION_B_W:
    case VIPS_INTERPRETATION_GREY16:
      grey = true;
      break;
    case VIPS_INTERPRETATION_sRGB:
    case VIPS_INTERPRETATION_RGB:
    case VIPS_INTERPRETATION_RGB16:
      break;
    case VIPS_INTERPRETATION_MULTIBAND:
      // With no colour space named, the band count decides: 1 or 2 bands are grey with optional
      // alpha, 3 or more are taken as RGB first.
      grey = bands < 3;
      break;
    case VIPS_INTERPRETATION_CMYK:
      result.error = rule_text(input_case::cmyk);
      return result;
    default:
      result.error = rule_text(input_case::other_colour_space, interpretation_name(interpretation));
      return result;
  }
  // Grey may have 1 or 2 bands, colour needs at least 3. The widening below relies on this: it
  // reads only bands 0 and 1, so further grey bands would be lost silently.
  if ((grey && bands > 2) || (!grey && bands < 3)) {
    result.error = rule_text(input_case::band_count, std::to_string(bands) + "-band " +
                                                         interpretation_name(interpretation));
    return result;
  }

  switch (format) {
    case VIPS_FORMAT_UCHAR:
      break;
    case VIPS_FORMAT_USHORT: {
      // The top byte of each sample: exact for 8-bit data widened by 257.
      image_ref shifted;
      image_ref narrowed;
      // 51400 (200 * 257) becomes 200, and 65535 becomes 255. The shift must precede the cast,
      // which would otherwise clip every sample above 255.
      if (vips_rshift_const1(image.get(), shifted.out(), 8, nullptr) != 0 ||
          vips_cast_uchar(shifted.get(), narrowed.out(), nullptr) != 0) {
        result.error = take_vips_error();
        return result;
      }
      image = std::move(narrowed);
      result.notes.push_back(rule_text(input_case::sixteen_bit));
      break;
    }
    default:
      result.error = samples_refused();
      return result;
  }

  if (grey) {
    // Grey as RGB: the grey band three times, then the alpha band if there is one.
    image_ref luminance;
    image_ref widened;
    if (vips_extract_band(image.get(), luminance.out(), 0, nullptr) != 0) {
      result.error = take_vips_error();
      return result;
    }
    // These pointers are borrowed, so `luminance` and `alpha` must outlive the join; `alpha` is
    // declared outside the `if` for that reason.
    std::vector<VipsImage*> parts = {luminance.get(), luminance.get(), luminance.get()};
    image_ref alpha;
    if (bands == 2) {
      if (vips_extract_band(image.get(), alpha.out(), 1, nullptr) != 0) {
        result.error = take_vips_error();
        return result;
      }
      parts.push_back(alpha.get());
    }
    if (vips_bandjoin(parts.data(), widened.out(), static_cast<int>(parts.size()), nullptr) != 0) {
      result.error = take_vips_error();
      return result;
    }
    image = std::move(widened);
    if (is_grey_profile(image.get())) {
      // A grey profile does not describe RGB pixels; keeping it would make a broken file.
      image_ref copy;
      // libvips may share an image with other users, so the profile is removed from a copy.
      if (vips_copy(image.get(), copy.out(), nullptr) != 0) {
        result.error = take_vips_error();
        return result;
      }
      vips_image_remove(copy.get(), VIPS_META_ICC_NAME);
      image = std::move(copy);
      result.notes.push_back(rule_text(input_case::grey_profile));
    } else {
      result.notes.push_back(rule_text(input_case::grey));
    }
  }

  image_ref tagged;
  // Narrowing and joining can leave the old tag, such as 16-bit RGB or greyscale; this changes the
  // header, not the samples.
  if (vips_copy(image.get(), tagged.out(), "interpretation", VIPS_INTERPRETATION_sRGB, nullptr) !=
      0) {
    result.error = take_vips_error();
    return result;
  }
  result.image = std::move(tagged);
  return result;
}

}  // namespace colorphrase::tools
