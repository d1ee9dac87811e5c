// SPDX-License-Identifier: Apache-2.0
// The settings every benchmark scenario draws on: a mimic block, tone settings and phrase texts,
// shared by the timed benchmark and the instruction counter.
#pragma once

namespace colorphrase::bench {

// A mild mimic block: a slight lift of the middle tones and every corner pulled a little inwards,
// as a driver does to imitate a printer with a smaller gamut.
inline constexpr float kMimic[19] = {
    0.08f,                // curve
    0.94f, 0.06f, 0.10f,  // red
    0.08f, 0.90f, 0.16f,  // green
    0.06f, 0.12f, 0.90f,  // blue
    0.08f, 0.90f, 0.94f,  // cyan
    0.90f, 0.10f, 0.88f,  // magenta
    0.97f, 0.94f, 0.08f,  // yellow
};

// Tone settings in the host's order: lightness, contrast, chroma, red, green, blue curve.
inline constexpr float kTone[6] = {0.05f, 0.10f, 0.05f, 0.02f, -0.02f, 0.03f};

inline constexpr const char* kOneSentence = "Make dark reds a lot more vivid.";
inline constexpr const char* kTwoSentences =
    "Make dark reds a lot more vivid. make all colors except skin tones slightly less cool.";
// Every qualifier function and operators of both families: lightness ramp + tint, lightness band
// + lively, chroma ramp + target colour, lightness and chroma + sunny, chroma band + colorful,
// complement + contrasty, all + dark, a second lightness band + zippy.
inline constexpr const char* kEightSentences =
    "Make light blues a little more warm. "
    "Make medium greens slightly more lively. "
    "Make vivid oranges less red. "
    "Make pale skintones a little more sunny. "
    "Make moderate purples more colorful. "
    "Make all colors except grays slightly more contrasty. "
    "Make all colors slightly less dark. "
    "Make medium-light pinks a little more zippy.";

}  // namespace colorphrase::bench
