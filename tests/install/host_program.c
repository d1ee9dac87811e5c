// SPDX-License-Identifier: Apache-2.0
/* A minimal C host: interleaved RGB processed in place with a phrase, a phrase checked before
 * use, and the library's version. */
#include <colorphrase/colorphrase.h>
#include <stdio.h>
#include <string.h>

int main(void) {
  unsigned char pixels[6] = {180, 40, 30, 128, 128, 128};
  unsigned char* slots[6];
  for (int i = 0; i < 6; ++i) slots[i] = &pixels[i];
  const char* text = "Make dark reds a lot more vivid.";
  /* A prepared adjustment gives the same bytes as the call that follows. */
  unsigned char prepared[6];
  memcpy(prepared, pixels, sizeof prepared);
  const char* prepared_text = text;
  colorphrase_adjustment* adjustment = colorphrase_adjustment_new(NULL, NULL, &prepared_text);
  if (adjustment == NULL || prepared_text != NULL) return 1;
  colorphrase_adjustment_process_rgb8(adjustment, prepared, 6, prepared, 6, 2, 1);
  colorphrase_adjustment_free(adjustment);
  process_mimic_data(slots, slots, 3, 2, 0, 0, NULL, NULL, &text);
  if (memcmp(prepared, pixels, sizeof prepared) != 0) return 1;
  int32_t hundred = 0;
  test_method2(&hundred);
  if (text != NULL || test_method(-3) != 9 || hundred != 100) return 1;
  const char* checked = "Make dark reds a lot more vivid. Make reds more purplish.";
  colorphrase_phrase_report report;
  if (colorphrase_report_phrase(checked, &report) != 0 || report.rule_count != 1 ||
      report.stopped_at == NULL || strcmp(report.stopped_at, "purplish.") != 0 ||
      (report.expected & COLORPHRASE_EXPECTS_EFFECT) == 0)
    return 1;
  const char* version = colorphrase_version();
  if (version == NULL || strcmp(version, COLORPHRASE_VERSION_STRING) != 0) return 1;
  printf("%d %d %d %d %d %d\n", pixels[0], pixels[1], pixels[2], pixels[3], pixels[4], pixels[5]);
  printf("colorphrase %s; phrase check: %u rule, stopped at \"%s\"\n", version, report.rule_count,
         report.stopped_at);
  return 0;
}
