// SPDX-License-Identifier: Apache-2.0
// The batch kernels for processors with AVX-512 (F, VL, DQ, BW), built with those -m flags
// (CMakeLists.txt sets the flags).
#define COLORPHRASE_ISA avx512
#include "pipeline/batch_kernel_body.h"
