// Prints, as exact hex bytes, the report's numbers and the outputs of every
// transform family on fixed inputs. The golden file beside it holds these
// bytes; builds at other optimisation levels and with other compilers must
// print them unchanged.
#include <array>
#include <bit>
#include <complex>
#include <cstdint>
#include <cstdio>
#include <vector>

#include <lindhard/classic/fft.hpp>
#include <lindhard/classic/fft_2d.hpp>
#include <lindhard/classic/fixed_size.hpp>
#include <lindhard/classic/lattice.hpp>
#include <lindhard/classic/matsubara.hpp>
#include <lindhard/classic/model.hpp>
#include <lindhard/classic/pade.hpp>

namespace {

using complex = std::complex<double>;

// Inputs from a 64-bit LCG, mapped exactly onto multiples of 2^-53 in [-1, 1),
// so they are the same bits on every platform.
std::uint64_t state = 0x2385'0000'1234'5678u;
// Each call advances the shared LCG state once. The top 54 bits, shifted down, give an integer in
// [0, 2^54). Subtracting 2^53 yields an exactly representable integer, and scaling by 2^-53 lands
// it in [-1, 1). For example, state >> 10 = 2^52 gives (2^52 - 2^53) * 2^-53 = -0.5.
double next_value() {
  state = state * 6364136223846793005u + 1442695040888963407u;
  return static_cast<double>(static_cast<std::int64_t>(state >> 10) - (std::int64_t{1} << 53)) * 0x1p-53;
}

// Prints each double as the 16 hex digits of its bit pattern, so a one-ulp change shows up. Values
// go eight to a line, each line indented by one space under the label.
void dump(const char* label, const double* values, std::size_t count) {
  std::printf("%s", label);
  for (std::size_t i = 0; i < count; ++i) {
    std::printf("%s%016llx", i % 8 == 0 ? "\n " : " ",
                static_cast<unsigned long long>(std::bit_cast<std::uint64_t>(values[i])));
  }
  std::printf("\n");
}

// std::complex<double> is laid out as two doubles, real then imaginary, so a vector of them dumps
// as 2 * size doubles in that order.
void dump(const char* label, const std::vector<complex>& values) {
  dump(label, reinterpret_cast<const double*>(values.data()), 2 * values.size());
}

// Every caller draws from the same LCG state, so adding, removing or reordering a call changes the
// inputs of every later section and all of its golden bytes.
std::vector<complex> random_complex(std::size_t count) {
  std::vector<complex> v(count);
  for (auto& z : v) {
    const double re = next_value();  // sequenced: argument order is unspecified
    z = complex(re, next_value());
  }
  return v;
}

}  // namespace

int main() {
  using namespace lindhard;

  std::array<complex, 4> points;
  std::vector<complex> values(4);
  // The four points are i pi (2n + 1) / beta for n = 0..3, and chi0 is taken at q = (PI, PI) at
  // each of them.
  for (int n = 0; n < 4; ++n) {
    points[n] = ((imaginary_unit * PI) * (n * 2.0 + 1.0)) / beta;
    values[n] = bare_susceptibility(PI, PI, points[n]);
  }
  std::vector<complex> coefficients(4);
  pade_coefficients(points, std::span<const complex, 4>(values.data(), 4), std::span<complex, 4>(coefficients.data(), 4));
  std::vector<complex> evaluated(4);
  // Evaluates the fitted continuant back at each of its own four nodes.
  for (int n = 0; n < 4; ++n) {
    evaluated[n] = pade_evaluate(std::span<const complex, 4>(coefficients.data(), 4), points, points[n]);
  }
  dump("report chi0", values);
  dump("report coefficients", coefficients);
  dump("report evaluated", evaluated);
  dump("rpa", {rpa_spin_susceptibility(PI / 2, PI, complex(0.3, 2.385)),
               rpa_charge_susceptibility(PI / 4, 0.0, complex(-1.1, 0.7)),
               bare_green_function(0.9, -2.2, complex(0.5, PI))});

  // Both scratch tables are allocated once and passed to every 1-D and 2-D transform below.
  std::vector<int> index_table(2 + 1024);
  std::vector<double> twiddle_table(1 << 18);
  for (const int n : {4, 8, 32, 512, 4096, 1 << 20}) {
    for (const int sign : {1, -1}) {
      // n counts doubles, so n / 2 complex values are drawn. For example, n = 4 is two complex
      // inputs.
      std::vector<complex> data = random_complex(static_cast<std::size_t>(n / 2));
      complex_fft(n, sign, reinterpret_cast<double*>(data.data()), index_table.data(), twiddle_table.data());
      char label[64];
      std::snprintf(label, sizeof label, "complex_fft n=%d sign=%d", n, sign);
      // Above n = 512 only the first 64 complex outputs (128 doubles) are dumped.
      dump(label, n <= 512 ? data : std::vector<complex>(data.begin(), data.begin() + 64));
    }
  }

  for (const auto [n1, n2] : {std::array{8, 16}, std::array{16, 64}, std::array{64, 8}}) {
    for (const int sign : {1, -1}) {
      std::vector<complex> data = random_complex(static_cast<std::size_t>(n1 * n2 / 2));
      std::vector<double*> rows(static_cast<std::size_t>(n1));
      // Row r begins r * n2 doubles in, so rows are contiguous and n2 doubles wide. For 8x16 that
      // is 8 rows of 16 doubles, which is the 64 complex values drawn.
      for (int r = 0; r < n1; ++r) rows[r] = reinterpret_cast<double*>(data.data()) + r * n2;
      complex_fft_2d(n1, n2, sign, rows.data(), index_table.data(), twiddle_table.data());
      char label[64];
      std::snprintf(label, sizeof label, "complex_fft_2d %dx%d sign=%d", n1, n2, sign);
      dump(label, data);
    }
  }

  std::vector<complex> v16 = random_complex(16);
  fourier_16(std::span<complex, 16>(v16.data(), 16), 1, 1);
  dump("fourier_16", v16);
  std::vector<complex> v64 = random_complex(64);
  fourier_8x8(std::span<complex, 64>(v64.data(), 64), -1);
  dump("fourier_8x8", v64);

  const std::vector<complex> tau = random_complex(8);
  std::vector<complex> fermion(4), boson(5), back(8);
  fermion_tau_to_freq(std::span<const complex, 8>(tau.data(), 8), std::span<complex, 4>(fermion.data(), 4));
  boson_tau_to_freq(std::span<const complex, 8>(tau.data(), 8), std::span<complex, 5>(boson.data(), 5));
  dump("fermion_tau_to_freq", fermion);
  dump("boson_tau_to_freq", boson);
  // back is reused, so the boson call below overwrites the fermion result after it has been
  // dumped.
  fermion_freq_to_tau(std::span<const complex, 4>(fermion.data(), 4), std::span<complex, 8>(back.data(), 8));
  dump("fermion_freq_to_tau", back);
  boson_freq_to_tau(std::span<const complex, 5>(boson.data(), 5), std::span<complex, 8>(back.data(), 8));
  dump("boson_freq_to_tau", back);

  std::vector<complex> lattice = random_complex(512);
  std::vector<complex> lattice_freq(320);
  // The lattice is transformed in place, and that output, not the raw draw, feeds
  // boson_tau_freq_all.
  lattice_fourier_tau(std::span<complex, 512>(lattice), 1);
  dump("lattice_fourier_tau", std::vector<complex>(lattice.begin(), lattice.begin() + 64));
  boson_tau_freq_all(std::span<complex, 512>(lattice), std::span<complex, 320>(lattice_freq), 1);
  lattice_fourier_boson(std::span<complex, 320>(lattice_freq), -1);
  dump("boson_tau_freq_all + lattice_fourier_boson", std::vector<complex>(lattice_freq.begin(), lattice_freq.begin() + 64));
  return 0;
}
