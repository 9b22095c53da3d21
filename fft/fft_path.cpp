// Choice of the FFT implementation: the widest vector path this CPU runs,
// unless the plain scalar form is asked for. All paths give the same bits, so
// the choice changes speed only.
#include <cstdlib>

#include <lindhard/fft/fft_detail.hpp>

namespace lindhard::detail {

namespace {

bool plain_requested() {
#if defined(LINDHARD_FFT_PLAIN)
  return true;
#else
  const char* env = std::getenv("LINDHARD_FFT_PLAIN");
  return env != nullptr && env[0] != '\0' && !(env[0] == '0' && env[1] == '\0');
#endif
}

// AVX2 before AVX-512: measured on Sapphire Rapids, the 512-bit registers win
// nothing (the butterflies are bound by loads, stores and shuffles, and the
// short spans of the first stages cannot fill them), so avx512 is left to be
// chosen explicitly (tests, benchmarks).
FftPath choose_path() {
  if (plain_requested()) return FftPath::plain;
  if (fft_path_available(FftPath::avx2)) return FftPath::avx2;
  return FftPath::sse2;
}

}  // namespace

bool fft_path_available(FftPath path) {
  switch (path) {
    case FftPath::plain:
    case FftPath::sse2:
      return true;
#if defined(__x86_64__) || defined(__i386__)
    // The runtime's feature check also asks the OS whether it saves the
    // wider registers.
    case FftPath::avx2:
      __builtin_cpu_init();
      return __builtin_cpu_supports("avx2");
    case FftPath::avx512:
      __builtin_cpu_init();
      return __builtin_cpu_supports("avx512f");
#else
    case FftPath::avx2:
    case FftPath::avx512:
      return false;
#endif
  }
  return false;
}

FftPath active_fft_path() {
  // Initialised once, thread-safely, and never written again.
  static const FftPath path = choose_path();
  return path;
}

const char* fft_path_name(FftPath path) {
  switch (path) {
    case FftPath::plain:
      return "plain";
    case FftPath::sse2:
      return "sse2";
    case FftPath::avx2:
      return "avx2";
    case FftPath::avx512:
      return "avx512";
  }
  return "?";
}

}  // namespace lindhard::detail
