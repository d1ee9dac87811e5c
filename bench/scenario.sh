# SPDX-License-Identifier: Apache-2.0
# The benchmarks' full scenario for the scripts that time the programs (sourced): a 600-dpi US
# letter page, the mimic block, the tone settings and two sentences. Keep these in step with
# kMimic, kTone and kTwoSentences in pass_bench.cpp.
width=5100
height=6600
mimic="0.08,0.94,0.06,0.10,0.08,0.90,0.16,0.06,0.12,0.90,0.08,0.90,0.94,0.90,0.10,0.88,0.97,0.94,0.08"
tone="0.05,0.10,0.05,0.02,-0.02,0.03"
phrase="Make dark reds a lot more vivid. make all colors except skin tones slightly less cool."
