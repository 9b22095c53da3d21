// The RPA magnetic phase diagram: the ordering temperature T*(U) at half
// filling and at n = 0.4, on lattices of 16 and 32 sites a side (and 64 up to
// U = 3, where the finite size still shows), and the
// spin response over the zone of a 32 x 32 lattice just above T* (U = 0.95 U_c),
// where its enhancement over chi0 is plain. Writes two CSV files into the
// folder given as the first argument:
//   phase_diagram.csv: u, filling, lattice_size, t_star, qx_over_pi, qy_over_pi
//   spin_zone.csv:     qx_over_pi, qy_over_pi, chi0, chi_spin (static, real parts)
#include <cstdio>
#include <string>

#include <lindhard/model/filling.hpp>
#include <lindhard/model/grid.hpp>
#include <lindhard/model/model.hpp>
#include <lindhard/studies/instability.hpp>

int main(int argc, char** argv) {
  using namespace lindhard;
  const std::string folder = argc > 1 ? argv[1] : ".";

  std::FILE* diagram = std::fopen((folder + "/phase_diagram.csv").c_str(), "w");
  if (!diagram) return 1;
  std::fprintf(diagram, "u,filling,lattice_size,t_star,qx_over_pi,qy_over_pi\n");
  for (const int size : {16, 32, 64}) {
    for (const double filling : {0.5, 0.4}) {
      for (int step = 1; step <= (size == 64 ? 6 : 12); ++step) {
        ModelParameters p;
        p.lattice_size = size;
        p.energy_offset = 0.0;
        p.hubbard_u = 0.5 * step;
        OrderingOptions options;
        options.fixed_density = filling;
        options.minimum_temperature = 0.02;
        const auto t = ordering_temperature(p, options);
        if (!t) continue;
        std::fprintf(diagram, "%g,%g,%d,%.10g,%.6g,%.6g\n", p.hubbard_u, filling, size, t->temperature,
                     t->instability.qx / PI, t->instability.qy / PI);
      }
    }
  }
  if (std::fclose(diagram) != 0) return 1;

  ModelParameters p;
  p.lattice_size = 32;
  p.energy_offset = 0.0;
  p.beta = 4.0;
  p = at_density(p, 0.4);
  p.hubbard_u = 0.95 * leading_instability(p).critical_interaction;
  GridOptions options;
  options.degenerate = DegenerateTerms::limit;
  const std::complex<double> zero{0.0, 0.0};
  const auto chi0 = susceptibility_grid(p, std::span(&zero, 1), Response::bare, options);
  const auto chi_s = susceptibility_grid(p, std::span(&zero, 1), Response::spin, options);
  std::FILE* zone = std::fopen((folder + "/spin_zone.csv").c_str(), "w");
  if (!zone) return 1;
  std::fprintf(zone, "# L = 32, beta = 4, n = 0.4, mu = %.6g, U = 0.95 U_c = %.6g\n", p.chemical_potential,
               p.hubbard_u);
  std::fprintf(zone, "qx_over_pi,qy_over_pi,chi0,chi_spin\n");
  for (int i = 0; i <= 32; ++i) {
    for (int j = 0; j <= 32; ++j) {
      const std::size_t at = std::size_t(i % 32) * 32 + j % 32;
      std::fprintf(zone, "%.6g,%.6g,%.8g,%.8g\n", i / 16.0, j / 16.0, chi0[at].real(), chi_s[at].real());
    }
    std::fprintf(zone, "\n");
  }
  return std::fclose(zone) == 0 ? 0 : 1;
}
