// SPDX-License-Identifier: Apache-2.0
/*
 * colorphrase: a colour-adjustment filter for printer drivers.
 *
 * One call runs a number of 8-bit RGB pixels through a fixed chain: an optional mimic
 * transform, optional tone settings, and optional rules read from a plain-English phrase
 * text, followed by a fold-back into the printable range. Nothing is kept between calls,
 * nothing is reported: a missing optional input simply leaves its stage out.
 *
 * Pixel addressing
 * ----------------
 * Pixels are reached through two arrays of byte pointers, one pointer per sample. A pixel
 * occupies three consecutive pointer slots (red, green, blue) in both arrays; source and
 * destination use the same slot numbers. Pixel k starts at slot
 *
 *     k * pixel_step + (k / row_length) * row_skip      (row_length > 0)
 *     k * pixel_step                                   (row_length == 0)
 *
 * Steps count pointer slots, not bytes. Pointers may go anywhere: three planes, one
 * interleaved buffer, or the same sample more than once. A destination pointer may equal
 * the source pointer of the same slot (in-place processing). Pixels are processed as if one
 * after another: where slots alias, a pixel reads what an earlier one wrote. With pixel_count
 * 0 no sample is read or written.
 *
 * Calls may run at the same time on different threads as long as they share no destination
 * sample and no text pointer; the library starts no thread and takes no lock.
 *
 * Example: an interleaved RGB buffer of W x H pixels, processed in place. The pointer array
 * takes one pointer per sample (808 MB for a letter page at 600 dpi), so it is allocated rather
 * than put on the stack; for plain rows, process_rgb8 below needs no array at all.
 *
 *     size_t samples = (size_t)3 * W * H;
 *     unsigned char **slots = malloc(samples * sizeof *slots);
 *     if (slots == NULL) return -1;
 *     for (size_t i = 0; i < samples; ++i) slots[i] = buffer + i;
 *     const char *text = "Make dark reds a lot more vivid.";
 *     process_mimic_data(slots, slots, 3, (uint32_t)(W * H), 0, 0, NULL, NULL, &text);
 *     free(slots);
 *     // text is now NULL: the whole phrase was understood. Otherwise it points to the
 *     // first word that was not.
 *
 * Samples become v / 255 in [0, 1]; results go back as the nearest byte, halves up, and
 * channels outside [0, 1] saturate to 0 or 255.
 *
 * NULL pointers
 * -------------
 * Every pointer argument may be NULL, whatever the counts:
 *   - source or destination (the slot arrays, or the rows) NULL: no sample is read or written,
 *     even with a non-zero pixel count, width or height; the phrase is still read and the text
 *     pointer written back, so the host still learns where reading stopped;
 *   - mimic or tone_settings NULL: that stage is left out;
 *   - phrase_text NULL: no rules; *phrase_text NULL: no rules, and it stays NULL;
 *   - an adjustment NULL: the call does nothing; colorphrase_adjustment_free(NULL) does nothing;
 *   - colorphrase_report_phrase with either pointer NULL returns -1;
 *   - test_method2(NULL) stores nothing.
 * The pointers inside the slot arrays are not checked: every slot the addressing names must
 * point to a sample the host owns.
 */
#ifndef COLORPHRASE_COLORPHRASE_H
#define COLORPHRASE_COLORPHRASE_H

#include <stddef.h>
#include <stdint.h>

/* COLORPHRASE_VERSION_MAJOR, _MINOR, _PATCH and COLORPHRASE_VERSION_STRING: the version of this
 * header, which colorphrase_version() gives at run time for the library loaded. */
#include "colorphrase/colorphrase_version.h"

#if defined(_WIN32)
#if defined(COLORPHRASE_BUILDING)
#define COLORPHRASE_EXPORT __declspec(dllexport)
#else
#define COLORPHRASE_EXPORT __declspec(dllimport)
#endif
#else
#define COLORPHRASE_EXPORT __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

/*
 * Runs pixel_count pixels through the chain and writes the results.
 *
 * mimic:         19 floats (curve strength, then the images of red, green, blue, cyan,
 *                magenta and yellow, three floats each), or NULL.
 * tone_settings: 6 floats in the order lightness, contrast, chroma, red curve, green curve,
 *                blue curve, or NULL.
 * phrase_text:   address of the host's text pointer, or NULL. The text is a zero-terminated
 *                string of sentences. The pointer is written back after every sentence:
 *                NULL when the whole text was read, otherwise where reading stopped.
 *
 * The text is read forward, never past its zero, and only where the operating system confirms
 * the memory readable, so that a text running into unreadable memory stops the reading there
 * instead of faulting. Where the system cannot tell (every way of asking refused), only the
 * memory page holding the text's first byte counts as readable: a text that goes on past that
 * page stops there, and the pointer says where reading stopped.
 */
COLORPHRASE_EXPORT void process_mimic_data(unsigned char** source, unsigned char** destination,
                                           int32_t pixel_step, uint32_t pixel_count,
                                           uint32_t row_length, int32_t row_skip,
                                           const float* mimic, const float* tone_settings,
                                           const char** phrase_text);

/*
 * The same pass for ordinary interleaved RGB rows, without the pointer arrays: the bytes are
 * exactly those process_mimic_data writes for slots naming these samples, whatever the layout.
 * Row y starts at source + y * source_stride (destination likewise); each row holds width pixels
 * of three bytes. Strides are signed offsets held in a size_t: (size_t)-n puts each row n bytes
 * before the last, for images stored bottom-up, and 0 repeats one row. Source and destination may
 * be the same buffer or overlap in any way; pixels are processed as if one after another, row by
 * row, as in process_mimic_data.
 */
COLORPHRASE_EXPORT void process_rgb8(const unsigned char* source, size_t source_stride,
                                     unsigned char* destination, size_t destination_stride,
                                     uint32_t width, uint32_t height, const float* mimic,
                                     const float* tone_settings, const char** phrase_text);

/*
 * A read-only report on a phrase text, for checking a user's phrase before printing: the text is
 * read exactly as process_mimic_data reads it (same words, same stop), and nothing is processed
 * or kept.
 *
 * rule_count: the sentences that became rules.
 * stopped_at: NULL when the whole text was read, otherwise where reading stopped (the value
 *             process_mimic_data would leave in the host's text pointer).
 * expected:   at stopped_at, the kinds of word that would have been read there, as
 *             COLORPHRASE_EXPECTS_* bits: a new sentence may begin with a verb, a qualifier or
 *             a colour class, and a sentence left unfinished before it adds the word it lacks
 *             (a colour class, an amount or an effect). When the whole text was read, only
 *             what an unfinished last sentence lacks (it made no rule), else 0.
 */
#define COLORPHRASE_EXPECTS_QUALIFIER (1u << 1)
#define COLORPHRASE_EXPECTS_COLOR_CLASS (1u << 2)
#define COLORPHRASE_EXPECTS_AMOUNT (1u << 3)
#define COLORPHRASE_EXPECTS_EFFECT (1u << 4)
#define COLORPHRASE_EXPECTS_VERB (1u << 5)

typedef struct colorphrase_phrase_report {
  uint32_t rule_count;
  const char* stopped_at;
  uint32_t expected;
} colorphrase_phrase_report;

/*
 * Fills *report for the zero-terminated phrase_text and returns 0; returns -1, leaving *report
 * alone, when phrase_text or report is NULL or no memory can be had for the rules.
 */
COLORPHRASE_EXPORT int32_t colorphrase_report_phrase(const char* phrase_text,
                                                     colorphrase_phrase_report* report);

/*
 * A prepared adjustment, for the many bands of a job: the mimic block, the tone settings and the
 * phrase are read once, and every call gives exactly the bytes process_mimic_data or
 * process_rgb8 gives with the same inputs. The adjustment also keeps each colour it computes,
 * so that a colour met again, in any later call and on any thread, is not computed again: a
 * job's later bands run mostly from what its first ones computed. The kept colours take at most
 * 64 MiB (one 4-byte word for each of the 2^24 colours), taken from the system as colours are
 * first seen, and given back by colorphrase_adjustment_free.
 *
 * Calls with one adjustment may run at the same time on any number of threads, as long as they
 * share no destination sample; the library starts no thread and takes no lock. The adjustment
 * is only read by the calls (its kept colours are written word by word, atomically).
 */
typedef struct colorphrase_adjustment colorphrase_adjustment;

/*
 * Reads mimic, tone_settings and the phrase as process_mimic_data does (NULL leaves a stage
 * out) and writes the host's text pointer back in the same way; the inputs are copied, so the
 * host may free or change them afterwards. Returns NULL when no memory can be had for the
 * adjustment (the text pointer has then not been read). Without memory for the kept colours the
 * adjustment still works, computing every colour, with the same bytes.
 */
COLORPHRASE_EXPORT colorphrase_adjustment* colorphrase_adjustment_new(const float* mimic,
                                                                      const float* tone_settings,
                                                                      const char** phrase_text);

/* process_mimic_data's pass with the adjustment's stages; the same addressing and aliasing. */
COLORPHRASE_EXPORT void colorphrase_adjustment_process(const colorphrase_adjustment* adjustment,
                                                       unsigned char** source,
                                                       unsigned char** destination,
                                                       int32_t pixel_step, uint32_t pixel_count,
                                                       uint32_t row_length, int32_t row_skip);

/* process_rgb8's pass with the adjustment's stages; the same rows, strides and overlaps. */
COLORPHRASE_EXPORT void colorphrase_adjustment_process_rgb8(
    const colorphrase_adjustment* adjustment, const unsigned char* source, size_t source_stride,
    unsigned char* destination, size_t destination_stride, uint32_t width, uint32_t height);

/* Frees the adjustment and its kept colours; NULL is accepted. No call may be using it. */
COLORPHRASE_EXPORT void colorphrase_adjustment_free(colorphrase_adjustment* adjustment);

/* The library's version, "MAJOR.MINOR.PATCH"; a static string. */
COLORPHRASE_EXPORT const char* colorphrase_version(void);

/* Returns value * value, the low 32 bits of the product. */
COLORPHRASE_EXPORT int32_t test_method(int32_t value);

/* Stores 100 at *out (nothing when out is NULL). */
COLORPHRASE_EXPORT void test_method2(int32_t* out);

#ifdef __cplusplus
}
#endif

#endif
