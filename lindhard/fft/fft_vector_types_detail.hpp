// The vector types of the FFT's vector paths and the lane operations on them:
// registers of W complex values (W = 1, 2 or 4 for 128-, 256- and 512-bit
// registers) as the compilers' generic vector types, loads and stores, and
// the shuffles and sign flips the kernels are written with.
//
// Bit-for-bit contract. Every value is computed by exactly the operations of
// the plain scalar butterflies (radix4_detail.hpp), on the same operands:
// a register holds W complex values (W = 1, 2 or 4 for 128-, 256- and 512-bit
// registers) that all undergo the same butterfly with the same twiddle
// factors, so every lane performs the scalar sequence. The identities used
// are exact in IEEE arithmetic, signed zeros included:
//   a*b == b*a        (-a)*b == -(a*b)        a - (w*b) == a + ((-w)*b)
// The last, used with a twiddle factor w, never a data value, in the negated
// place, lets a product d*w = (w.re d.re - w.im d.im, w.re d.im + w.im d.re)
// be formed as d*(w.re, w.re) + (d.im, d.re)*(-w.im, w.im). A NaN keeps its
// sign through it, since negating the factor leaves the NaN operand as it is.
// Where the plain form subtracts two data values, the vector form subtracts
// too: a + (-b) would flip the sign bit of a NaN b. So x1 + i*x3 =
// (x1.re - x3.im, x1.im + x3.re) is taken lane by lane from x1 - (x3.im,
// x3.re) and x1 + (x3.im, x3.re). What is never used: b - a for -(a - b) (they
// differ when a == b: +0 against -0), a + (-b) for a data value b, fused
// multiply-add, or any regrouping of a sum. No path is compiled for a target
// with FMA. Where two NaNs meet, which one an addition returns follows its
// operand order, which the compilers may swap; that alone may differ.
//
// Freedom taken: the order in which independent butterflies run. A stage of
// span l works on blocks of 4l doubles independently, so all stages whose
// blocks fit in a cache-sized chunk are run chunk by chunk (depth first), and
// the column stages of the two-dimensional transform run stripe by stripe;
// every butterfly still sees exactly the values it would see in stage order.
//
// The kernels are written once over the register width with the compilers'
// generic vector types; each unit instantiates the width it is compiled for:
// 128 bits at the baseline (SSE2 on x86-64, the same generic vectors on other
// processors), 256 bits with AVX2, 512 with AVX-512F (x86-64 only).
//
// Linkage. Everything here has internal linkage (the unnamed namespace), and
// so has radix4_detail.hpp: an inline function or template instance of
// external linkage would be one symbol for the whole program, and the linker
// could keep the AVX-512 unit's copy for every caller, an illegal instruction
// on a processor without it. The test Build.IsaUnitsDefineOnlyTheirEntryPoints
// holds the units to that.
//
// The butterflies are those of radix4_detail.hpp on two kinds of complex
// type, each in a header of its own over these types:
//  - fft_interleaved_detail.hpp: interleaved registers of W values
//    (InterleavedOps supplies their arithmetic), in every vector unit;
//  - fft_split_detail.hpp: on the AVX-512 path, real and imaginary parts in
//    separate registers (the split layout), one butterfly per lane; included
//    by fft_avx512.cpp only.
// fft_dispatch_detail.hpp picks the kernel for a transform. The unit of a
// path (fft_vector128.cpp, fft_avx2.cpp, fft_avx512.cpp) includes them.
#pragma once

#include <cstdint>
#include <cstring>
#include <limits>

#define LINDHARD_FFT_INLINE inline __attribute__((always_inline))
// The passes of the split layout (see there why they stay out of line).
#define LINDHARD_FFT_OUT_OF_LINE __attribute__((noinline))

namespace lindhard::detail {
namespace {

// W complex values, 2W doubles, per register.
template <int W>
struct Lanes;
template <>
struct Lanes<1> {
  typedef double V __attribute__((vector_size(16)));
  typedef std::int64_t I __attribute__((vector_size(16)));
};
template <>
struct Lanes<2> {
  typedef double V __attribute__((vector_size(32)));
  typedef std::int64_t I __attribute__((vector_size(32)));
};
template <>
struct Lanes<4> {
  typedef double V __attribute__((vector_size(64)));
  typedef std::int64_t I __attribute__((vector_size(64)));
};
template <int W>
using Vec = typename Lanes<W>::V;
template <int W>
using IVec = typename Lanes<W>::I;

template <int W>
LINDHARD_FFT_INLINE Vec<W> load(const double* p) {
  Vec<W> v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

template <int W>
LINDHARD_FFT_INLINE void store(double* p, const Vec<W>& v) {
  std::memcpy(p, &v, sizeof v);
}

// Written as an initialiser: GCC compiles a loop over the lanes into one
// masked broadcast per lane.
template <int W>
LINDHARD_FFT_INLINE Vec<W> splat(double x) {
  if constexpr (W == 1) {
    return Vec<W>{x, x};
  } else if constexpr (W == 2) {
    return Vec<W>{x, x, x, x};
  } else {
    return Vec<W>{x, x, x, x, x, x, x, x};
  }
}

// Same-size vector types convert bit for bit (the vector extensions' cast).
template <class To, class From>
LINDHARD_FFT_INLINE To reinterpret_bits(const From& v) {
  static_assert(sizeof(To) == sizeof(From));
  return (To)v;
}

// Negates (flips the sign bit of) the real parts, the imaginary parts or both.
template <int W, bool Re, bool Im>
LINDHARD_FFT_INLINE Vec<W> negate(const Vec<W>& v) {
  constexpr std::int64_t sign = std::numeric_limits<std::int64_t>::min();
  IVec<W> mask;
  for (int i = 0; i < 2 * W; ++i) mask[i] = (i % 2 == 0 ? Re : Im) ? sign : 0;
  return reinterpret_bits<Vec<W>>(reinterpret_bits<IVec<W>>(v) ^ mask);
}

// (re, im) -> (im, re) in every complex value.
template <int W>
LINDHARD_FFT_INLINE Vec<W> swap_parts(const Vec<W>& v) {
  if constexpr (W == 1) {
    return __builtin_shufflevector(v, v, 1, 0);
  } else if constexpr (W == 2) {
    return __builtin_shufflevector(v, v, 1, 0, 3, 2);
  } else {
    return __builtin_shufflevector(v, v, 1, 0, 3, 2, 5, 4, 7, 6);
  }
}

// (re, re) in every complex value.
template <int W>
LINDHARD_FFT_INLINE Vec<W> real_twice(const Vec<W>& v) {
  if constexpr (W == 1) {
    return __builtin_shufflevector(v, v, 0, 0);
  } else if constexpr (W == 2) {
    return __builtin_shufflevector(v, v, 0, 0, 2, 2);
  } else {
    return __builtin_shufflevector(v, v, 0, 0, 2, 2, 4, 4, 6, 6);
  }
}

// (im, im) in every complex value.
template <int W>
LINDHARD_FFT_INLINE Vec<W> imag_twice(const Vec<W>& v) {
  if constexpr (W == 1) {
    return __builtin_shufflevector(v, v, 1, 1);
  } else if constexpr (W == 2) {
    return __builtin_shufflevector(v, v, 1, 1, 3, 3);
  } else {
    return __builtin_shufflevector(v, v, 1, 1, 3, 3, 5, 5, 7, 7);
  }
}

// (a.im, b.re) in every complex value.
template <int W>
LINDHARD_FFT_INLINE Vec<W> imag_real(const Vec<W>& a, const Vec<W>& b) {
  if constexpr (W == 1) {
    return __builtin_shufflevector(a, b, 1, 2);
  } else if constexpr (W == 2) {
    return __builtin_shufflevector(a, b, 1, 4, 3, 6);
  } else {
    return __builtin_shufflevector(a, b, 1, 8, 3, 10, 5, 12, 7, 14);
  }
}

// (a.re, b.re) in every complex value.
template <int W>
LINDHARD_FFT_INLINE Vec<W> real_real(const Vec<W>& a, const Vec<W>& b) {
  if constexpr (W == 1) {
    return __builtin_shufflevector(a, b, 0, 2);
  } else if constexpr (W == 2) {
    return __builtin_shufflevector(a, b, 0, 4, 2, 6);
  } else {
    return __builtin_shufflevector(a, b, 0, 8, 2, 10, 4, 12, 6, 14);
  }
}

// (a.im, b.im) in every complex value.
template <int W>
LINDHARD_FFT_INLINE Vec<W> imag_imag(const Vec<W>& a, const Vec<W>& b) {
  if constexpr (W == 1) {
    return __builtin_shufflevector(a, b, 1, 3);
  } else if constexpr (W == 2) {
    return __builtin_shufflevector(a, b, 1, 5, 3, 7);
  } else {
    return __builtin_shufflevector(a, b, 1, 9, 3, 11, 5, 13, 7, 15);
  }
}

// Real parts from a, imaginary parts from b.
template <int W>
LINDHARD_FFT_INLINE Vec<W> real_of_a_imag_of_b(const Vec<W>& a, const Vec<W>& b) {
  if constexpr (W == 1) {
    return __builtin_shufflevector(a, b, 0, 3);
  } else if constexpr (W == 2) {
    return __builtin_shufflevector(a, b, 0, 5, 2, 7);
  } else {
    return __builtin_shufflevector(a, b, 0, 9, 2, 11, 4, 13, 6, 15);
  }
}

}  // namespace
}  // namespace lindhard::detail
