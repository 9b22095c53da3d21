// The validated continuation at work: how far the N-point fraction, fitted on
// chi0 at nu_1 .. nu_N, lands from the exact real-axis chi0, by N and by the
// precision of data and fit. Half filling (offset 0, mu 0), t = -1, beta = 10,
// w = omega + 0.05 i on 321 frequencies in [-8, 8], the whole particle-hole
// band at half filling.
//
//   continuation_study table        Markdown tables of docs/continuation.md
//   continuation_study curves FILE  CSV for scripts/continuation.gp (1601
//                                   frequencies): omega,
//                                   exact Im chi0, Im of the continuation from
//                                   double data and from 128-bit data (L = 8,
//                                   q = (pi, pi), N = 32)
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

#include <lindhard/multiprecision/continued_response.hpp>

namespace {

constexpr double pi = 3.141592653589793;

lindhard::ModelParameters model(int lattice_size) {
  lindhard::ModelParameters p;
  p.lattice_size = lattice_size;
  p.beta = 10;
  p.energy_offset = 0;
  return p;
}

std::vector<std::complex<double>> frequencies(int count = 321) {
  std::vector<std::complex<double>> w;
  for (int i = 0; i < count; ++i) w.emplace_back(-8.0 + 16.0 * i / (count - 1), 0.05);
  return w;
}

// Distinct excitation energies e(k+q) - e(k) with weight, in long double: chi0
// is a sum of that many poles, so 2P Matsubara points determine it.
int distinct_excitations(const lindhard::ModelParameters& p, double qx, double qy) {
  using ld = long double;
  const int l = p.lattice_size;
  const auto band = [&](ld kx, ld ky) { return ld(2) * ld(p.hopping) * (std::cos(kx) + std::cos(ky)) + ld(p.energy_offset); };
  const auto fermi = [&](ld e) { return ld(1) / (std::exp(ld(p.beta) * e) + ld(1)); };
  const ld step = ld(2) * std::acos(ld(-1)) / ld(l);
  std::vector<ld> energies;
  for (int i = 0; i < l; ++i) {
    for (int j = 0; j < l; ++j) {
      const ld e_k = band(i * step, j * step), e_kq = band(i * step + qx, j * step + qy);
      if (std::abs(fermi(e_kq) - fermi(e_k)) > 1e-12L) energies.push_back(e_kq - e_k);  // not rounding residue
    }
  }
  std::sort(energies.begin(), energies.end());
  int count = 0;
  for (std::size_t i = 0; i < energies.size(); ++i) count += (i == 0 || energies[i] - energies[i - 1] > 1e-9L);
  return count;
}

int table() {
  const auto w = frequencies();
  struct Q {
    const char* name;
    double qx, qy;
  };
  const int precisions[] = {53, 64, 128, 256, 512};
  for (const int size : {8, 16}) {
    for (const Q q : {Q{"(π, π)", pi, pi}, Q{"(π/2, π/4)", pi / 2, pi / 4}}) {
      std::printf("\nL = %d, q = %s (%d distinct excitation energies): max |error| / L1 error over ω ∈ [−8, 8], "
                  "δ = 0.05\n\n",
                  size, q.name, distinct_excitations(model(size), q.qx, q.qy));
      std::printf("| N | double | long double | 128 bits | 256 bits | 512 bits |\n");
      std::printf("|---:|---|---|---|---|---|\n");
      for (const int n : {4, 8, 16, 32, 64, 128}) {
        std::printf("| %d |", n);
        for (const int bits : precisions) {
          try {
            const auto r = lindhard::continued_chi0(model(size), q.qx, q.qy, n, bits, w);
            std::printf(" %.1e / %.1e |", r.max_error, r.l1_error);
          } catch (const std::exception& e) {
            std::printf(" breakdown |");
          }
        }
        std::printf("\n");
      }
    }
  }
  return 0;
}

int curves(const char* path) {
  const auto w = frequencies(1601);  // fine enough to draw peaks of width 0.05
  const auto from_double = lindhard::continued_chi0(model(8), pi, pi, 32, 53, w);
  const auto from_mp = lindhard::continued_chi0(model(8), pi, pi, 32, 128, w);
  std::FILE* out = std::fopen(path, "w");
  if (out == nullptr) {
    std::fprintf(stderr, "continuation_study: cannot write %s\n", path);
    return 1;
  }
  std::fprintf(out, "# omega, exact Im chi0, Im from double data, Im from 128-bit data (L=8, beta=10, q=(pi,pi), N=32, "
                    "delta=0.05); max errors %.3e and %.3e\n",
               from_double.max_error, from_mp.max_error);
  for (std::size_t i = 0; i < w.size(); ++i) {
    std::fprintf(out, "%.6f,%.17g,%.17g,%.17g\n", w[i].real(), from_mp.exact[i].imag(), from_double.continued[i].imag(),
                 from_mp.continued[i].imag());
  }
  return std::fclose(out) == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "table") == 0) return table();
  if (argc == 3 && std::strcmp(argv[1], "curves") == 0) return curves(argv[2]);
  std::fprintf(stderr, "usage: continuation_study table | continuation_study curves FILE\n");
  return 2;
}
