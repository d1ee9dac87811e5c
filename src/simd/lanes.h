// SPDX-License-Identifier: Apache-2.0
// Width-generic arithmetic. Every colour operation is written once as a template over F, the
// type of one channel: `float` for one pixel, `float_lanes` for a batch of pixels that the
// compiler maps to SIMD registers. D is F's double-precision twin. Each lane of a batch does
// exactly the IEEE operations that the one-pixel version does, in the same order and
// precision, so a batch gives the same bits; branches are written as selects that pick the
// value the branch would have taken.
//
// Constants must be written in the precision of the step: a double constant only combines with
// D, a float constant with F. The batch types refuse silent narrowing, which keeps the one-pixel
// version honest too.
#pragma once

#include <bit>
#include <cstdint>
#if defined(__AVX__) || defined(__AVX512F__)
#include <immintrin.h>
#elif defined(__SSE2__)
#include <emmintrin.h>
#endif

// Where width-generic code lives, here and in every header built on this one. A translation
// unit built for one instruction set (a batch kernel) defines the scope as a namespace of that
// set before any core header, so that every inline function it compiles gets a name of its own:
// the linker can then never keep one set's copy for code built for another. Everywhere else the
// scope is empty.
#ifndef COLORPHRASE_ISA_SCOPE_BEGIN
#define COLORPHRASE_ISA_SCOPE_BEGIN
#define COLORPHRASE_ISA_SCOPE_END
#endif

namespace colorphrase {
COLORPHRASE_ISA_SCOPE_BEGIN

// A batch fills the widest float register: 16 lanes where the unit is built for AVX-512, 8
// elsewhere (two SSE registers, or one AVX register).
#if defined(__AVX512F__)
constexpr int lane_count = 16;
#else
constexpr int lane_count = 8;
#endif

typedef float float_lanes __attribute__((vector_size(lane_count * sizeof(float))));
typedef double double_lanes __attribute__((vector_size(lane_count * sizeof(double))));
typedef int32_t mask_lanes __attribute__((vector_size(lane_count * sizeof(int32_t))));

// A batch from memory and back.
inline float_lanes load_lanes(const float* from) {
  float_lanes lanes;
  __builtin_memcpy(&lanes, from, sizeof lanes);
  return lanes;
}
inline void store_lanes(float* to, float_lanes lanes) {
  __builtin_memcpy(to, &lanes, sizeof lanes);
}

// Precision changes.
inline double widen(float x) { return x; }
inline double_lanes widen(float_lanes x) { return __builtin_convertvector(x, double_lanes); }
inline float narrow(double x) { return static_cast<float>(x); }
inline float_lanes narrow(double_lanes x) { return __builtin_convertvector(x, float_lanes); }

template <class F>
using double_of = decltype(widen(F{}));

// One operation on two floats made in double and rounded to single gives the single-precision
// result of that operation (double carries more than twice single's digits, so the second
// rounding cannot move the first's result). Such a step is written in single precision: the
// same bits without the conversions.

// Comparisons give bool for one pixel and a lane mask for a batch.
template <class F>
using mask_of = decltype(F{} < F{});

inline bool both(bool a, bool b) { return a && b; }
inline bool either(bool a, bool b) { return a || b; }
inline bool negate(bool a) { return !a; }
inline mask_lanes both(mask_lanes a, mask_lanes b) { return a & b; }
inline mask_lanes either(mask_lanes a, mask_lanes b) { return a | b; }
inline mask_lanes negate(mask_lanes a) { return ~a; }

inline bool any(bool m) { return m; }
inline bool any(mask_lanes m) {
#if defined(__AVX512F__)
  // A lane of a mask is all ones or all zeros: one test of every lane into a mask register.
  const __m512i lanes = reinterpret_cast<__m512i>(m);
  return _mm512_test_epi32_mask(lanes, lanes) != 0;
#else
  // The halves are folded into one, whose sign bits one instruction collects where there is one;
  // lane-by-lane extraction costs a move per lane.
  static_assert(lane_count == 8);
  typedef int32_t half_mask __attribute__((vector_size(lane_count / 2 * sizeof(int32_t))));
  half_mask folded =
      __builtin_shufflevector(m, m, 0, 1, 2, 3) | __builtin_shufflevector(m, m, 4, 5, 6, 7);
#if defined(__SSE__)
  typedef float half_floats __attribute__((vector_size(lane_count / 2 * sizeof(float))));
  return __builtin_ia32_movmskps(reinterpret_cast<half_floats>(folded)) != 0;
#else
  folded |= __builtin_shufflevector(folded, folded, 2, 3, 0, 1);
  folded |= __builtin_shufflevector(folded, folded, 1, 0, 3, 2);
  return folded[0] != 0;
#endif
#endif
}

// cond ? a : b, lane by lane.
inline float select(bool c, float a, float b) { return c ? a : b; }
inline float_lanes select(mask_lanes c, float_lanes a, float_lanes b) { return c ? a : b; }
inline float_lanes select(bool c, float_lanes a, float_lanes b) { return c ? a : b; }

// a < b ? a : b, lane by lane (b where either is NaN): what the processor's minimum
// instructions compute. GCC 12 compiles a conditional of double lanes wider than a register one
// lane at a time, so the lanes go through the instruction a register at a time.
inline double min_or_second(double a, double b) { return a < b ? a : b; }
inline double_lanes min_or_second(double_lanes a, double_lanes b) {
#if defined(__AVX512F__)
  typedef __m512d part;
  // The masked form with every lane: the plain one leaves a register undefined, which GCC warns
  // about.
  auto minimum = [](part x, part y) { return _mm512_maskz_min_pd(0xff, x, y); };
#elif defined(__AVX__)
  typedef __m256d part;
  auto minimum = [](part x, part y) { return _mm256_min_pd(x, y); };
#elif defined(__SSE2__)
  typedef __m128d part;
  auto minimum = [](part x, part y) { return _mm_min_pd(x, y); };
#else
  typedef double part;
  auto minimum = [](part x, part y) { return x < y ? x : y; };
#endif
  constexpr int parts = sizeof(double_lanes) / sizeof(part);
  part pa[parts], pb[parts];
  __builtin_memcpy(pa, &a, sizeof a);
  __builtin_memcpy(pb, &b, sizeof b);
  for (int i = 0; i < parts; ++i) pa[i] = minimum(pa[i], pb[i]);
  __builtin_memcpy(&a, pa, sizeof a);
  return a;
}

// A float constant in every lane (bit for bit, -0 included). Written as x minus +0 in each lane,
// like splat_wide below: building the lanes one by one compiles, for a value held in a
// register, to a masked move per lane.
template <class F>
inline F splat(float x) {
  if constexpr (sizeof(F) == sizeof(float)) {
    return x;
  } else {
    return x - F{};
  }
}

// A double in every lane. Written as x minus +0 in each lane, which is x itself (-0 included)
// and compiles to one broadcast; building the lanes one by one goes through memory.
template <class D>
inline D splat_wide(double x) {
  if constexpr (sizeof(D) == sizeof(double)) {
    return x;
  } else {
    return x - D{};
  }
}

// A double for every lane of F's twin: a value of the strength's steps, made once for a batch
// (a double) or per lane (already lanes). Written out where such a value meets lanes: GCC
// builds a double widened to lanes wider than a register through memory.
template <class F, class T>
inline double_of<F> wide_like(T x) {
  if constexpr (sizeof(T) == sizeof(double)) {
    return splat_wide<double_of<F>>(x);
  } else {
    return x;
  }
}

// Float bounds of a double constant d, for comparing floats with it without widening them:
// for every float x, x < d exactly when x < float_at_or_above(d), and d < x exactly when
// float_at_or_below(d) < x (NaN compares false on both sides).
constexpr float next_float_toward(float f, bool up) {
  if (f == 0.0f) return std::bit_cast<float>(up ? 0x00000001u : 0x80000001u);
  const uint32_t bits = std::bit_cast<uint32_t>(f);
  return std::bit_cast<float>((f > 0.0f) == up ? bits + 1 : bits - 1);
}
constexpr float float_at_or_above(double d) {
  const float f = static_cast<float>(d);
  return static_cast<double>(f) < d ? next_float_toward(f, true) : f;
}
constexpr float float_at_or_below(double d) {
  const float f = static_cast<float>(d);
  return static_cast<double>(f) > d ? next_float_toward(f, false) : f;
}

// Truncation toward zero of values known to lie well inside the int32 range.
inline int32_t truncate_to_int(double x) { return static_cast<int32_t>(x); }
inline mask_lanes truncate_to_int(double_lanes x) { return __builtin_convertvector(x, mask_lanes); }
inline int32_t select(bool c, int32_t a, int32_t b) { return c ? a : b; }
inline mask_lanes select(mask_lanes c, mask_lanes a, mask_lanes b) { return c ? a : b; }

COLORPHRASE_ISA_SCOPE_END
}  // namespace colorphrase
