// The mimic transform: a curve on each channel, then the six saturated corners of the cube are
// carried to six given colours, interpolating linearly inside six tetrahedra around the grey axis.
#pragma once

namespace colorphrase {

// The host's 19-float block, read in place.
struct mimic_params {
  float curve;
  float red_image[3];
  float green_image[3];
  float blue_image[3];
  float cyan_image[3];
  float magenta_image[3];
  float yellow_image[3];
};
static_assert(sizeof(mimic_params) == 19 * sizeof(float));

inline float apply_mimic_curve(float x, float curve) {
  const float bend = curve * x;
  return static_cast<float>(((static_cast<double>(curve) + 1.0) - static_cast<double>(bend)) *
                            static_cast<double>(x));
}

inline void apply_mimic_transform(const mimic_params& block, float& r, float& g, float& b) {
  const float R = apply_mimic_curve(r, block.curve);
  const float G = apply_mimic_curve(g, block.curve);
  const float B = apply_mimic_curve(b, block.curve);

  float base, w1, w2;
  const float *image1, *image2;
  if (R >= G) {
    if (G >= B) {
      base = B, w1 = R - G, image1 = block.red_image, w2 = G - B, image2 = block.yellow_image;
    } else if (R >= B) {
      base = G, w1 = R - B, image1 = block.red_image, w2 = B - G, image2 = block.magenta_image;
    } else {
      base = G, w1 = B - R, image1 = block.blue_image, w2 = R - G, image2 = block.magenta_image;
    }
  } else {
    if (R >= B) {
      base = B, w1 = G - R, image1 = block.green_image, w2 = R - B, image2 = block.yellow_image;
    } else if (G >= B) {
      base = R, w1 = G - B, image1 = block.green_image, w2 = B - R, image2 = block.cyan_image;
    } else {
      base = R, w1 = B - G, image1 = block.blue_image, w2 = G - R, image2 = block.cyan_image;
    }
  }
  r = (w1 * image1[0] + w2 * image2[0]) + base;
  g = (w1 * image1[1] + w2 * image2[1]) + base;
  b = (w1 * image1[2] + w2 * image2[2]) + base;
}

}  // namespace colorphrase
