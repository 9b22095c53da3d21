// Choice of the FFT implementation: the widest vector path this CPU runs,
// unless the plain scalar form is asked for. All paths give the same bits, so
// the choice changes speed only.
#include <chrono>
#include <cstdlib>

#include <lindhard/cpu/cpu.hpp>
#include <lindhard/fft/fft.hpp>
#include <lindhard/fft/fft_detail.hpp>

namespace lindhard::fft_internal {

namespace {

bool plain_requested() {
#if defined(LINDHARD_FFT_PLAIN)
  return true;
#else
  const char* env = std::getenv("LINDHARD_FFT_PLAIN");
  return env != nullptr && env[0] != '\0' && !(env[0] == '0' && env[1] == '\0');
#endif
}

// Where both wide paths run, the faster one on this machine. The paths give
// the same bits, so only speed is at stake, and it varies with how a CPU
// runs 512-bit instructions: on a Zen 5 class EPYC the split layout of the
// AVX-512 path takes 10-40 % off the AVX2 path's time, while on Sapphire
// Rapids an earlier AVX-512 path won nothing. So the first use times both on a transform of 1024 values, both
// directions, in 16 interleaved rounds, and takes AVX-512 only for a clear win
// (10 %); AVX2 otherwise. It costs 0.1-0.3 ms once per process, most of it
// the first table build and the first, cold transforms; the buffers are on
// the stack (20 KiB), nothing is allocated.
bool avx512_clearly_faster() {
  constexpr int n = 2048;
  double data[n];
  double twiddle[n / 4];
  int index[2 + 32];
  make_twiddle_table(n / 4, index, twiddle);
  using Clock = std::chrono::steady_clock;
  double best[2] = {1e300, 1e300};
  const FftPath paths[2] = {FftPath::avx2, FftPath::avx512};
  for (int round = 0; round < 16; ++round) {
    for (int p = 0; p < 2; ++p) {
      for (int k = 0; k < n; ++k) data[k] = static_cast<double>((k * 37) % 101) * 0.01 - 0.5;
      const auto start = Clock::now();
      complex_fft_via(paths[p], n, 1, data, index, twiddle);
      complex_fft_via(paths[p], n, -1, data, index, twiddle);
      const double t = std::chrono::duration<double>(Clock::now() - start).count();
      if (t < best[p]) best[p] = t;
    }
  }
  return best[1] < 0.9 * best[0];
}

FftPath choose_path() {
  if (plain_requested()) return FftPath::plain;
  if (!fft_path_available(FftPath::avx2)) return FftPath::sse2;
  if (fft_path_available(FftPath::avx512) && avx512_clearly_faster()) return FftPath::avx512;
  return FftPath::avx2;
}

}  // namespace

bool fft_path_available(FftPath path) {
  switch (path) {
    case FftPath::plain:
    case FftPath::sse2:
      return true;
    // Built for x86-64 only; elsewhere the probe finds neither.
    case FftPath::avx2:
      return cpu_features().avx2;
    case FftPath::avx512:
      return cpu_features().avx512f;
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

}  // namespace lindhard::fft_internal
