#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# docs/driver-integration.md's phrase check, compiled as it is printed there against the built
# library, gives for each phrase the line the page shows under it.
set -euo pipefail
source_dir=$1
library=$2
compiler=${3:-cc}
# Where the build wrote the version header that colorphrase.h includes.
generated_include=${4:-$source_dir/include}
page="$source_dir/docs/driver-integration.md"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The C block that defines check_phrase, and the text block that follows it.
awk '/^```c$/ { block = ""; inside = 1; next }
     inside && /^```$/ { inside = 0; if (block ~ /int check_phrase\(/) { printf "%s", block; exit } next }
     inside { block = block $0 "\n" }' "$page" >"$work/check_phrase.c"
awk '/int check_phrase\(/ { seen = 1 }
     seen && /^```text$/ { inside = 1; next }
     inside && /^```$/ { exit }
     inside { print }' "$page" >"$work/expected.txt"
grep -q 'int check_phrase(' "$work/check_phrase.c"
[ -s "$work/expected.txt" ]

cat >"$work/main.c" <<'MAIN'
#include <stdio.h>
int check_phrase(const char *phrase, char *line, size_t size);
int main(int argc, char **argv) {
  for (int i = 1; i < argc; ++i) {
    char line[200];
    check_phrase(argv[i], line, sizeof line);
    printf("%s\n  %s\n", argv[i], line);
  }
  return 0;
}
MAIN
"$compiler" -std=c11 -Wall -Wextra -pedantic -Werror -I"$source_dir/include" -I"$generated_include" \
  "$work/check_phrase.c" "$work/main.c" "$library" -o "$work/check"

phrases=()
while IFS= read -r phrase && IFS= read -r _; do phrases+=("$phrase"); done <"$work/expected.txt"
LD_LIBRARY_PATH=$(dirname "$library") "$work/check" "${phrases[@]}" >"$work/actual.txt"
diff -u "$work/expected.txt" "$work/actual.txt"
echo "the page's phrase check gives the lines it shows (${#phrases[@]} phrases)"
