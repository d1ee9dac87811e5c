// SPDX-License-Identifier: Apache-2.0
// The batch kernels for processors with AVX2, built with -mavx2 (CMakeLists.txt sets the flags).
#define COLORPHRASE_ISA avx2
#include "pipeline/batch_kernel_body.h"
