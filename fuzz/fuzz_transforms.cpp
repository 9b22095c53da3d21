// The fixed-size, Matsubara, lattice and all-point transforms with any int
// sign, scale or direction and any doubles; the first byte picks the routine.
// Checks that a non-unit sign acts as the unit sign of the same side, and that
// the all-point transforms write only the array they are meant to.
#include <array>
#include <complex>
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "input.hpp"
#include <lindhard/classic/fixed_size.hpp>
#include <lindhard/classic/lattice.hpp>
#include <lindhard/classic/matsubara.hpp>

using namespace lindhard;
using namespace lindhard::fuzz;

namespace {

template <std::size_t N>
using Values = std::array<std::complex<double>, N>;

template <std::size_t N>
Values<N> read_values(Input& in) {
  Values<N> v;
  for (auto& x : v) x = in.complex_value();
  return v;
}

template <std::size_t N>
bool same_bits(const Values<N>& a, const Values<N>& b) {
  return lindhard::fuzz::same_bits(a.data(), b.data(), sizeof(a));
}

int unit_sign(int sign) { return sign < 0 ? -1 : 1; }

// Runs a fixed-size transform with the given sign and, for a non-unit sign,
// checks it against the unit sign on its side of zero.
template <std::size_t N, class Transform>
void fixed_size(Input& in, int sign, Transform transform) {
  const Values<N> input = read_values<N>(in);
  Values<N> result = input;
  transform(result, sign);
  if (sign == 1 || sign == -1) return;
  Values<N> unit = input;
  transform(unit, unit_sign(sign));
  check(same_bits(result, unit), "non-unit sign differs from the unit sign");
}

// direction +1 must leave the time array as it was, -1 the frequency array,
// and anything else both.
template <std::size_t M, class Transform>
void all_points(Input& in, int direction, Transform transform) {
  const Values<512> tau_in = read_values<512>(in);
  const Values<64 * M> freq_in = read_values<64 * M>(in);
  Values<512> tau = tau_in;
  Values<64 * M> freq = freq_in;
  transform(tau, freq, direction);
  if (direction != -1) check(same_bits(tau, tau_in), "time array changed");
  if (direction != 1) check(same_bits(freq, freq_in), "frequency array changed");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // Non-unit signs print "flag error" on standard output, once per call or slice.
  if (std::freopen("/dev/null", "w", stdout) == nullptr) check(false, "cannot redirect standard output");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Input in(data, size);
  const int routine = in.byte() % 12;
  const int sign = in.integer();  // the direction of the lattice and all-point routines
  switch (routine) {
    case 0:
      fixed_size<4>(in, sign, [](Values<4>& v, int s) { fourier_4(v, s); });
      break;
    case 1: {
      const int scale = in.integer();
      fixed_size<16>(in, sign, [scale](Values<16>& v, int s) { fourier_16(v, s, scale); });
      break;
    }
    case 2:
      fixed_size<64>(in, sign, [](Values<64>& v, int s) { fourier_8x8(v, s); });
      break;
    case 3: {
      Values<8> tau;
      fermion_freq_to_tau(read_values<4>(in), tau);
      break;
    }
    case 4: {
      Values<4> freq;
      fermion_tau_to_freq(read_values<8>(in), freq);
      break;
    }
    case 5: {
      Values<5> freq;
      boson_tau_to_freq(read_values<8>(in), freq);
      break;
    }
    case 6: {
      Values<8> tau;
      boson_freq_to_tau(read_values<5>(in), tau);
      break;
    }
    case 7: {
      Values<256> values = read_values<256>(in);
      lattice_fourier_fermion(values, sign);
      break;
    }
    case 8: {
      Values<320> values = read_values<320>(in);
      lattice_fourier_boson(values, sign);
      break;
    }
    case 9: {
      Values<512> values = read_values<512>(in);
      lattice_fourier_tau(values, sign);
      break;
    }
    case 10:
      all_points<4>(in, sign, [](Values<512>& t, Values<256>& f, int d) { fermion_tau_freq_all(t, f, d); });
      break;
    default:
      all_points<5>(in, sign, [](Values<512>& t, Values<320>& f, int d) { boson_tau_freq_all(t, f, d); });
      break;
  }
  return 0;
}
