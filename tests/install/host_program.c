/* A minimal C host: interleaved RGB processed in place with a phrase. */
#include <colorphrase/colorphrase.h>
#include <stdio.h>

int main(void) {
  unsigned char pixels[6] = {180, 40, 30, 128, 128, 128};
  unsigned char* slots[6];
  for (int i = 0; i < 6; ++i) slots[i] = &pixels[i];
  const char* text = "Make dark reds a lot more vivid.";
  process_mimic_data(slots, slots, 3, 2, 0, 0, NULL, NULL, &text);
  int32_t hundred = 0;
  test_method2(&hundred);
  if (text != NULL || test_method(-3) != 9 || hundred != 100) return 1;
  printf("%d %d %d %d %d %d\n", pixels[0], pixels[1], pixels[2], pixels[3], pixels[4], pixels[5]);
  return 0;
}
