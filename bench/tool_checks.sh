# SPDX-License-Identifier: Apache-2.0
# shellcheck shell=bash
# For the scripts that time the programs (sourced): what a script needs and cannot find makes it
# say so and stop with status 0, so that `make bench` goes on to time the rest.
#
#   skip_without KIND HINT ITEM...
#
# KIND is program (an executable file), file (a file that exists) or command (a name on the
# PATH); HINT says how to get what is missing ("" for nothing). The line names the script.
skip_without() {
  local kind=$1 hint=$2 item script=${0##*/}
  shift 2
  for item in "$@"; do
    case $kind in
      program) [ -x "$item" ] ;;
      file) [ -e "$item" ] ;;
      command) command -v "$item" >/dev/null 2>&1 ;;
      *) echo "skip_without: unknown kind $kind" >&2; exit 1 ;;
    esac && continue
    echo "${script%.sh}: $item not found${hint:+ ($hint)}; skipped"
    exit 0
  done
}
