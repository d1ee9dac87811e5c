// SPDX-License-Identifier: Apache-2.0
// Which instruction sets this build has and this processor runs, and the choice among them.
#include "pipeline/batch_kernels.h"

#include <initializer_list>

namespace colorphrase {

#ifdef COLORPHRASE_KERNELS_AVX2
// Two build-time flags feed a chain of checks: whether a set was built, then whether the processor
// supports it, then which kernels to return. Both selectors fall back to the baseline kernels.
constexpr bool avx2_built = true;
#else
constexpr bool avx2_built = false;
#endif
#ifdef COLORPHRASE_KERNELS_AVX512
constexpr bool avx512_built = true;
#else
constexpr bool avx512_built = false;
#endif

bool instruction_set_built(instruction_set isa) noexcept {
  return isa == instruction_set::baseline || (isa == instruction_set::avx2 && avx2_built) ||
         (isa == instruction_set::avx512 && avx512_built);
}

bool instruction_set_available(instruction_set isa) noexcept {
  if (!instruction_set_built(isa)) return false;
  switch (isa) {
    case instruction_set::baseline:
      return true;
#if defined(__x86_64__)
    case instruction_set::avx2:
      return __builtin_cpu_supports("avx2");
    case instruction_set::avx512:
      // All four extensions are required: with avx512f alone, kernels_for(avx512) gives the
      // baseline, while best_kernels goes on to try AVX2.
      return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vl") &&
             __builtin_cpu_supports("avx512dq") && __builtin_cpu_supports("avx512bw");
#endif
    // Off x86-64 the wider sets end here, even when built.
    default:
      return false;
  }
}

const batch_kernel_set& kernels_for(instruction_set isa) noexcept {
  if (!instruction_set_available(isa)) return baseline_kernels;
  switch (isa) {
#ifdef COLORPHRASE_KERNELS_AVX512
    // Compiled only when the set is built, so a build without it makes no reference to an
    // undefined avx512_kernels.
    case instruction_set::avx512:
      return avx512_kernels;
#endif
#ifdef COLORPHRASE_KERNELS_AVX2
    case instruction_set::avx2:
      return avx2_kernels;
#endif
    default:
      return baseline_kernels;
  }
}

const batch_kernel_set& best_kernels() noexcept {
  // The static's initialiser runs once, even when threads make the first call together.
  static const batch_kernel_set& best = []() -> const batch_kernel_set& {
    // Widest first, since the first available set wins.
    for (instruction_set isa : {instruction_set::avx512, instruction_set::avx2})
      if (instruction_set_available(isa)) return kernels_for(isa);
    return baseline_kernels;
  }();
  return best;
}

}  // namespace colorphrase
