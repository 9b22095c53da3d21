// Nevanlinna-Pick continuation with its Weyl disk against the exact real-axis
// chi0, beside the Pade fraction of the same Matsubara data. Half filling
// (offset 0, mu 0), t = -1, beta = 10, q = (pi, pi), w = omega + i eta on 61
// frequencies in [-8, 8] for each eta (21 for L > 64).
//
//   nevanlinna_study table [L...]   Markdown tables of docs/continuation.md
//                                   (default L = 16 64 1024; above 64 only in
//                                   double and for N = 8, 32, 128, the lattice
//                                   sum of 10^6 terms per frequency being too
//                                   slow in MPFR here)
//   nevanlinna_study curves FILE    CSV for scripts/nevanlinna.gp (801
//                                   frequencies): omega, exact Im chi0,
//                                   Im of the Nevanlinna centre, its radius,
//                                   Im of the Pade (L = 16, N = 64, 256 bits,
//                                   eta = 0.05)
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

#include <lindhard/multiprecision/continued_response.hpp>

namespace {

constexpr double pi = 3.141592653589793;
constexpr double etas[] = {0.01, 0.05, 0.2};

lindhard::ModelParameters model(int lattice_size) {
  lindhard::ModelParameters p;
  p.lattice_size = lattice_size;
  p.beta = 10;
  p.energy_offset = 0;
  return p;
}

std::vector<std::complex<double>> frequencies(int per_eta) {
  std::vector<std::complex<double>> w;
  for (const double eta : etas) {
    for (int i = 0; i < per_eta; ++i) w.emplace_back(-8.0 + 16.0 * i / (per_eta - 1), eta);
  }
  return w;
}

struct Cell {
  double error = 0, radius = 0, inside = 0, pade_error = 0;
  int violations = 0;
  bool pade_broke = false, refused = false;
};

std::string text(double x) {
  char b[32];
  if (std::isinf(x)) return "∞";
  std::snprintf(b, sizeof b, "%.1e", x);
  return b;
}

int table(const std::vector<int>& sizes) {
  const int all_bits[] = {53, 128, 256, 512};
  for (const int size : sizes) {
    // Above L = 64 the lattice sum has 10^6 terms per frequency: double only,
    // fewer N and frequencies.
    const bool only_double = size > 64;
    const int per_eta = only_double ? 21 : 61;
    const auto w = frequencies(per_eta);
    const std::vector<int> ns = only_double ? std::vector<int>{8, 32, 128} : std::vector<int>{8, 16, 32, 64, 128, 256};
    // cells[n][bits][eta]
    std::vector<std::vector<std::vector<Cell>>> cells;
    for (const int n : ns) {
      auto& row = cells.emplace_back();
      for (const int bits : all_bits) {
        auto& by_eta = row.emplace_back(3);
        if (only_double && bits != 53) continue;
        try {
          const auto r = lindhard::nevanlinna_chi0(model(size), pi, pi, n, bits, w);
          for (std::size_t i = 0; i < w.size(); ++i) {
            Cell& c = by_eta[i / per_eta];
            c.error = std::max(c.error, std::abs(r.centre[i] - r.exact[i]));
            c.radius = std::max(c.radius, r.radius[i]);
          }
          for (auto& c : by_eta) c.inside = per_eta;
          for (const auto i : r.outside_disk) by_eta[i / per_eta].inside -= 1;
        } catch (const std::invalid_argument&) {
          for (auto& c : by_eta) c.refused = true;
        }
        try {
          const auto r = lindhard::continued_chi0(model(size), pi, pi, n, bits, w);
          for (std::size_t i = 0; i < w.size(); ++i) {
            Cell& c = by_eta[i / per_eta];
            c.pade_error = std::max(c.pade_error, std::abs(r.continued[i] - r.exact[i]));
          }
          for (const auto i : r.causality_violations) by_eta[i / per_eta].violations += 1;
        } catch (const std::exception&) {
          for (auto& c : by_eta) c.pade_broke = true;
        }
      }
    }
    for (std::size_t e = 0; e < 3; ++e) {
      std::printf("\n**L = %d, η = %g**: Nevanlinna max |centre − exact| / max radius / inside the disk ‖ Padé "
                  "max |error| / causality violations (of %d frequencies)\n\n",
                  size, etas[e], per_eta);
      std::printf("| N | double | 128 bits | 256 bits | 512 bits |\n|---:|---|---|---|---|\n");
      for (std::size_t k = 0; k < cells.size(); ++k) {
        std::printf("| %d |", ns[k]);
        for (std::size_t b = 0; b < 4; ++b) {
          const Cell& c = cells[k][b][e];
          if (only_double && b > 0) {
            std::printf(" — |");
            continue;
          }
          if (c.refused) {
            std::printf(" refused |");
            continue;
          }
          std::printf(" %s / %s / %.0f %% ‖ %s / %d |", text(c.error).c_str(), text(c.radius).c_str(),
                      100.0 * c.inside / per_eta, c.pade_broke ? "breakdown" : text(c.pade_error).c_str(),
                      c.violations);
        }
        std::printf("\n");
      }
    }
    std::fflush(stdout);
  }
  return 0;
}

int curves(const char* path) {
  std::vector<std::complex<double>> w;
  for (int i = 0; i < 801; ++i) w.emplace_back(-8.0 + 16.0 * i / 800, 0.05);
  const auto p = model(16);
  const auto nevanlinna = lindhard::nevanlinna_chi0(p, pi, pi, 64, 256, w);
  const auto pade = lindhard::continued_chi0(p, pi, pi, 64, 256, w);
  std::FILE* out = std::fopen(path, "w");
  if (!out) {
    std::fprintf(stderr, "nevanlinna_study: cannot write %s\n", path);
    return 1;
  }
  std::fprintf(out, "omega,exact_im,centre_im,radius,pade_im\n");
  for (std::size_t i = 0; i < w.size(); ++i) {
    std::fprintf(out, "%.17g,%.17g,%.17g,%.17g,%.17g\n", w[i].real(), nevanlinna.exact[i].imag(),
                 nevanlinna.centre[i].imag(), nevanlinna.radius[i], pade.continued[i].imag());
  }
  return std::fclose(out) == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 2 && std::strcmp(argv[1], "table") == 0) {
    std::vector<int> sizes;
    for (int i = 2; i < argc; ++i) sizes.push_back(std::atoi(argv[i]));
    if (sizes.empty()) sizes = {16, 64, 1024};
    return table(sizes);
  }
  if (argc == 3 && std::strcmp(argv[1], "curves") == 0) return curves(argv[2]);
  std::fprintf(stderr, "usage: nevanlinna_study table [L...] | curves FILE\n");
  return 2;
}
