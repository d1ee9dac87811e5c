// SPDX-License-Identifier: Apache-2.0
// The part of the core the tools rely on, and the one way they include it. The core's headers
// are its own to rearrange; when one moves, this file changes and the tools do not.
//
// What a tool may use:
// - prepared_pass (pipeline/prepared_pass.h): everything one adjustment prepares (mimic block,
//   tone settings, phrase rules), built once and shared read-only by threads; chain() is the
//   one-pixel form. For a whole job (many bands, pages or files), call
//   keep_colours_across_calls() once before sharing it: every colour computed is then kept for
//   all later calls on any thread (at most 64 MiB, freed with the object), the same bytes
//   faster. This is the public prepared adjustment (colorphrase_adjustment_* in
//   colorphrase/colorphrase.h), which a tool may use instead where it needs no RGBA.
// - process_interleaved, run_rows, run_pass and pass_addressing (pipeline/process_pass.h): the
//   pass over interleaved pixels, rows or the host's pointer slots, with the core's own choice of
//   batch kernels. The only way a tool changes pixels in bulk.
// - run_pixel_chain and pixel_chain (pipeline/pixel_chain.h): one pixel through the chain, for
//   sampling a grid; not for images (the pass above is faster and gives the same bytes).
// - read_phrase_rules and sentence_report (pipeline/sentence_loop.h): the library's own sentence
//   loop with an observer per turn, so that explanations never read phrases a second way; the
//   rule_list it returns is released with release_rule_list, and of a rule only its signed
//   strength is read (rules/color_rule.h).
// - rule_weight (rules/apply_rules.h), build_rule (rules/build_rule.h) and byte_to_channel and
//   channel_to_byte (pipeline/sample_conversion.h): how strongly a rule reaches a colour, rules
//   made from words without a phrase, and the pass's own conversions of samples, so that a tool
//   can show where a rule acts with the weights the pass uses.
// - is_phrase_blank (phrase/phrase_blank.h): the bytes the library passes over between words.
// - The vocabulary: word_category, canonical_word and describe_word (phrase/canonical_word.h),
//   phrases_of (phrase/phrase_lists.h), match_phrase_word and match_reads_within
//   (phrase/match_phrase_word.h), to list words and to suggest a word where reading stopped.
//
// Anything else in src/ is the core's inside and may change without notice.
#pragma once

#include "phrase/canonical_word.h"       // IWYU pragma: export
#include "phrase/match_phrase_word.h"    // IWYU pragma: export
#include "phrase/phrase_blank.h"         // IWYU pragma: export
#include "phrase/phrase_lists.h"         // IWYU pragma: export
#include "pipeline/pixel_chain.h"        // IWYU pragma: export
#include "pipeline/prepared_pass.h"      // IWYU pragma: export
#include "pipeline/process_pass.h"       // IWYU pragma: export
#include "pipeline/sample_conversion.h"  // IWYU pragma: export
#include "pipeline/sentence_loop.h"      // IWYU pragma: export
#include "rules/apply_rules.h"           // IWYU pragma: export
#include "rules/build_rule.h"            // IWYU pragma: export
#include "rules/color_rule.h"            // IWYU pragma: export
