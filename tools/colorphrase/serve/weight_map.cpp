// SPDX-License-Identifier: Apache-2.0
#include "serve/weight_map.h"

#include <algorithm>
#include <vector>

#include "common/colour_reach.h"
#include "common/json_writer.h"

namespace colorphrase::serve {

namespace {

using tools::json_writer;

// Shows where a phrase acts, using the weights of `tools::rule_reach`. `weight_mask` weighs one
// rule at every pixel and stores the result as the opacity of a single-colour picture.
// `pixel_reach_json` takes one pixel instead and reports the classes that reach it, the weight of
// every rule, and sentence openings built from the strongest classes.
const uint8_t* pixel_at(VipsImage* picture, int x, int y) {
  return reinterpret_cast<const uint8_t*>(VIPS_IMAGE_ADDR(picture, x, y));
}

// The start of a sentence for each of the strongest classes (all that share the top weight, at
// most three; "colors" only when nothing closer reaches the pixel), with the class's strongest
// qualifier where it keeps at least half of the class's weight: "Make light sky blues ".
std::vector<std::string> sentence_starts(const std::vector<tools::class_weight>& classes) {
  std::vector<std::string> starts;
  for (const tools::class_weight& entry : classes) {
    // Relies on the strongest class coming first: weights 0.8, 0.8, 0.5 give two starts and stop
    // at the third. An empty list never enters the loop, so `front` is not called on it.
    if (entry.weight < classes.front().weight || starts.size() == 3) break;
    if (entry.color_class == canonical_word::colors && !starts.empty()) continue;
    std::string start = "Make ";
    // Only the first qualifier is considered. For a class of weight 0.8 it needs at least 0.4 to
    // be named.
    if (!entry.qualifiers.empty() && entry.qualifiers.front().weight >= 0.5f * entry.weight)
      start += tools::phrase_for(entry.qualifiers.front().qualifier, category_qualifier) + " ";
    starts.push_back(start + tools::phrase_for(entry.color_class, category_color_class) + " ");
  }
  return starts;
}

void write_classes(json_writer& out, const std::vector<tools::class_weight>& classes) {
  out.begin_array();
  for (const tools::class_weight& entry : classes) {
    out.begin_object(json_writer::layout::one_line);
    out.key("class");
    out.string(describe_word(entry.color_class).text);
    out.key("phrase");
    out.string(tools::phrase_for(entry.color_class, category_color_class));
    out.key("weight");
    out.number(entry.weight);
    out.key("qualifiers");
    out.begin_array();
    for (const tools::qualifier_weight& qualifier : entry.qualifiers) {
      out.begin_object();
      out.key("qualifier");
      out.string(describe_word(qualifier.qualifier).text);
      out.key("weight");
      out.number(qualifier.weight);
      out.end_object();
    }
    out.end_array();
    out.end_object();
  }
  out.end_array();
}

}  // namespace

tools::image_ref weight_mask(VipsImage* picture, const pixel_chain& chain, size_t rule,
                             std::chrono::steady_clock::time_point deadline, float* largest) {
  const int width = picture->Xsize;
  const int height = picture->Ysize;
  const size_t bands = static_cast<size_t>(picture->Bands);
  const tools::rule_reach reach(chain);
  // The width is widened to size_t first, so the product is not computed in int, where a large
  // picture could overflow.
  std::vector<uint8_t> rgba(static_cast<size_t>(width) * height * 4);
  float top = 0.0f;
  uint8_t* out = rgba.data();
  for (int y = 0; y < height; ++y) {
    // Checked once per row, which keeps the clock out of the inner loop and lets the work overrun
    // by one row at most. On this return `*largest` is left unwritten.
    if (std::chrono::steady_clock::now() > deadline) return tools::image_ref();
    const uint8_t* in = pixel_at(picture, 0, y);
    // The input steps by the picture's own band count, so an alpha sample is passed over, while
    // the output always steps by four.
    for (int x = 0; x < width; ++x, in += bands, out += 4) {
      const float weight = reach.weigh_one(byte_to_channel(in[0]), byte_to_channel(in[1]),
                                           byte_to_channel(in[2]), rule);
      // Taken from the float before it is reduced to a byte, so a weight too faint to show in the
      // mask still counts.
      top = std::max(top, weight);
      out[0] = weight_mask_colour.r;
      out[1] = weight_mask_colour.g;
      out[2] = weight_mask_colour.b;
      out[3] = channel_to_byte(weight);
    }
  }
  *largest = top;
  // The pixels are copied because `rgba` is freed when the function returns.
  return tools::image_ref(vips_image_new_from_memory_copy(rgba.data(), rgba.size(), width, height,
                                                          4, VIPS_FORMAT_UCHAR));
}

std::string pixel_reach_json(const uint8_t* pixel, int x, int y,
                             const tools::adjustment_inputs& inputs) {
  const prepared_pass pass = tools::prepare_pass(inputs);
  const tools::rule_reach reach(pass.chain());
  float r = byte_to_channel(pixel[0]), g = byte_to_channel(pixel[1]), b = byte_to_channel(pixel[2]);
  std::vector<float> rule_weights(reach.rule_count());
  // The order matters: `weigh_all` needs the pixel's own colour, as in `weight_mask`, and
  // `reaching_colour` then changes r, g and b in place. The classes, and "reaching" in the answer,
  // are taken from the changed values, while "colour" is written from the untouched bytes.
  reach.weigh_all(r, g, b, rule_weights.data());
  reach.reaching_colour(r, g, b);
  const std::vector<tools::class_weight> classes = tools::classes_reaching(r, g, b);

  json_writer out;
  out.begin_object();
  out.key("x");
  // The cast expects coordinates of 0 or more; a negative one would be written as a huge number.
  out.number(static_cast<size_t>(x));
  out.key("y");
  out.number(static_cast<size_t>(y));
  out.key("colour");
  out.begin_array(json_writer::layout::one_line);
  for (int i = 0; i < 3; ++i) out.number(static_cast<size_t>(pixel[i]));
  out.end_array();
  out.key("reaching");
  out.begin_array(json_writer::layout::one_line);
  for (const float channel : {r, g, b}) out.number(channel);
  out.end_array();
  out.key("classes");
  write_classes(out, classes);
  out.key("rules");
  out.begin_array(json_writer::layout::one_line);
  for (const float weight : rule_weights) out.number(weight);
  out.end_array();
  out.key("starts");
  out.begin_array(json_writer::layout::one_line);
  for (const std::string& start : sentence_starts(classes)) out.string(start);
  out.end_array();
  out.end_object();
  return out.finish();
}

}  // namespace colorphrase::serve
