// SPDX-License-Identifier: Apache-2.0
// The batch kernels for every x86-64 (or other) processor, built with the compiler's default
// instructions (CMakeLists.txt sets the flags).
#define COLORPHRASE_ISA baseline
#include "pipeline/batch_kernel_body.h"
