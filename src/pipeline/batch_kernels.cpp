#include "pipeline/batch_kernels.h"

#include <cstddef>

#include "colour/class_weights.h"
#include "colour/effect_operators.h"
#include "colour/qualifier_weights.h"
#include "pipeline/sample_conversion.h"

namespace colorphrase {

#define COLORPHRASE_ISA isa_baseline
#define COLORPHRASE_ISA_ATTRIBUTES __attribute__((flatten))
#include "pipeline/batch_kernels.inc"
#undef COLORPHRASE_ISA
#undef COLORPHRASE_ISA_ATTRIBUTES

// The wider sets need every operation inlined into their kernels (batch values cross no call
// between code built for different sets), which only an optimising GCC build does; clang refuses
// batch values at the boundary of a function built for another set.
#if defined(__x86_64__) && defined(__OPTIMIZE__) && !defined(__clang__) && \
    !defined(COLORPHRASE_BASELINE_ONLY)
#define COLORPHRASE_HAS_X86_VARIANTS 1
#define COLORPHRASE_ISA isa_avx2
#define COLORPHRASE_ISA_ATTRIBUTES __attribute__((target("avx2"), flatten))
#include "pipeline/batch_kernels.inc"
#undef COLORPHRASE_ISA
#undef COLORPHRASE_ISA_ATTRIBUTES

#define COLORPHRASE_ISA isa_avx512
#define COLORPHRASE_ISA_ATTRIBUTES \
  __attribute__((target("avx512f,avx512vl,avx512dq,avx512bw"), flatten))
#include "pipeline/batch_kernels.inc"
#undef COLORPHRASE_ISA
#undef COLORPHRASE_ISA_ATTRIBUTES
#endif

namespace {
constexpr batch_kernel_set baseline_set{instruction_set::baseline, "baseline",
                                        isa_baseline::run_batch, isa_baseline::find_batch_functions,
                                        isa_baseline::slots_consecutive};
#ifdef COLORPHRASE_HAS_X86_VARIANTS
constexpr batch_kernel_set avx2_set{instruction_set::avx2, "avx2", isa_avx2::run_batch,
                                    isa_avx2::find_batch_functions, isa_avx2::slots_consecutive};
constexpr batch_kernel_set avx512_set{instruction_set::avx512, "avx512", isa_avx512::run_batch,
                                      isa_avx512::find_batch_functions,
                                      isa_avx512::slots_consecutive};
#endif
}  // namespace

bool instruction_set_available(instruction_set isa) noexcept {
  switch (isa) {
    case instruction_set::baseline:
      return true;
#ifdef COLORPHRASE_HAS_X86_VARIANTS
    case instruction_set::avx2:
      return __builtin_cpu_supports("avx2");
    case instruction_set::avx512:
      return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vl") &&
             __builtin_cpu_supports("avx512dq") && __builtin_cpu_supports("avx512bw");
#endif
    default:
      return false;
  }
}

const batch_kernel_set& kernels_for(instruction_set isa) noexcept {
#ifdef COLORPHRASE_HAS_X86_VARIANTS
  if (isa == instruction_set::avx512 && instruction_set_available(isa)) return avx512_set;
  if (isa == instruction_set::avx2 && instruction_set_available(isa)) return avx2_set;
#endif
  (void)isa;
  return baseline_set;
}

const batch_kernel_set& best_kernels() noexcept {
  static const batch_kernel_set& best = []() -> const batch_kernel_set& {
    for (instruction_set isa : {instruction_set::avx512, instruction_set::avx2})
      if (instruction_set_available(isa)) return kernels_for(isa);
    return kernels_for(instruction_set::baseline);
  }();
  return best;
}

}  // namespace colorphrase
