// The direction of a Fourier transform in the typed interfaces, in place of
// the raw routines' int whose sign matters.
#pragma once

namespace lindhard {

// forward:  X_k = sum_j x_j exp(-2 pi i jk/N), numpy.fft.fft's and FFTW's
//           FFTW_FORWARD convention; the raw routines' sign -1.
// backward: X_k = sum_j x_j exp(+2 pi i jk/N); the raw routines' sign +1.
// Whether a 1/N goes with either is stated by each routine; the FFT applies
// none.
enum class Direction { forward, backward };

// The raw routines' sign for a direction: -1 forward, +1 backward.
[[nodiscard]] constexpr int fft_sign(Direction direction) { return direction == Direction::forward ? -1 : 1; }

}  // namespace lindhard
