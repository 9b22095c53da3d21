// grid: chi0, chi_s and chi_c at every lattice q, at Matsubara or real
// frequencies.
#include <cmath>
#include <complex>
#include <cstdio>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include <lindhard/model/grid.hpp>

#include "options.hpp"
#include "output.hpp"
#include "subcommands.hpp"

namespace lindhard::cli {
namespace {

using complex = std::complex<double>;

struct Options {
  ModelOptions common;
  std::vector<int> matsubara;
  std::vector<double> omegas;
  double delta = 0.05;
  std::string degenerate = "limit";
};

void check(const Options& o) {
  check_model_options(o.common);
  if (!(o.delta > 0.0) || !std::isfinite(o.delta)) bad("--delta", "must be positive and finite", o.delta);
  for (const double w : o.omegas) {
    if (!std::isfinite(w)) bad("--omega", "must be finite", w);
  }
}

void run(const Options& o) {
  check(o);
  const ModelParameters m = resolved_model(o.common);
  Output output(o.common.output);
  Progress progress;
  std::FILE* out = output.stream();
  write_header(out, "grid", o.common, m, Interactions::one);

  std::vector<int> matsubara = o.matsubara;
  if (matsubara.empty() && o.omegas.empty()) matsubara.push_back(0);
  std::vector<complex> frequencies;
  for (const int n : matsubara) frequencies.emplace_back(0.0, 2.0 * n * std::numbers::pi / m.beta);
  for (const double w : o.omegas) frequencies.emplace_back(w, o.delta);

  const std::size_t block = std::size_t(m.lattice_size) * std::size_t(m.lattice_size);
  const bool drop = o.degenerate == "drop";
  GridOptions options;
  options.degenerate = drop ? DegenerateTerms::drop : DegenerateTerms::limit;
  options.threads = o.common.threads;
  const Response responses[] = {Response::bare, Response::spin, Response::charge};
  std::vector<std::vector<complex>> values;
  for (std::size_t r = 0; r < 3; ++r) {
    options.progress = [&progress, r](std::size_t done, std::size_t total) {
      progress.update(r * total + done, 3 * total);
    };
    values.push_back(susceptibility_grid(m, frequencies, responses[r], options));
  }

  std::fputs(drop ? "# degenerate terms: drop (a term with an exactly zero denominator is skipped)\n"
                  : "# degenerate terms: limit (at z = 0 a term with eps(k+q) = eps(k) to rounding is -f'(eps) = "
                    "beta f (1 - f))\n",
             out);
  std::fputs("# frequencies: matsubara rows at z = i nu_m = 2 pi m i / beta; real rows at z = omega + i delta\n", out);
  std::fputs("kind,m,z_re,z_im,ix,iy,qx,qy,chi0_re,chi0_im,chi_s_re,chi_s_im,chi_c_re,chi_c_im\n", out);
  for (std::size_t f = 0; f < frequencies.size(); ++f) {
    const bool real_axis = f >= matsubara.size();
    const std::string m_text = real_axis ? "" : std::to_string(matsubara[f]);
    for (int i = 0; i < m.lattice_size; ++i) {
      for (int j = 0; j < m.lattice_size; ++j) {
        const std::size_t at = f * block + std::size_t(i) * std::size_t(m.lattice_size) + std::size_t(j);
        std::fprintf(out, "%s,%s,%s,%s,%d,%d,%s,%s", real_axis ? "real" : "matsubara", m_text.c_str(),
                     number(frequencies[f].real()).c_str(), number(frequencies[f].imag()).c_str(), i, j,
                     number(momentum(m, i)).c_str(), number(momentum(m, j)).c_str());
        for (const auto& response : values) {
          std::fprintf(out, ",%s,%s", number(response[at].real()).c_str(), number(response[at].imag()).c_str());
        }
        std::fputc('\n', out);
      }
    }
  }
  output.commit();
}

}  // namespace

void setup_grid(CLI::App& app) {
  auto o = std::make_shared<Options>();
  auto* grid = app.add_subcommand("grid",
                                  "chi0, chi_s and chi_c at every lattice q, at Matsubara or real "
                                  "frequencies (default: the static nu_0 = 0)");
  add_model_options(*grid, o->common, Interactions::one);
  grid->add_option("--matsubara", o->matsubara, "bosonic Matsubara indices m of i nu_m = 2 pi m i / beta, e.g. 0,1,2")
      ->delimiter(',')
      ->default_str("0 when --omega is not given");
  grid->add_option("--omega", o->omegas, "real frequencies omega of z = omega + i delta, e.g. -1,0.5,2")
      ->delimiter(',')
      ->default_str("");
  grid->add_option("--delta", o->delta, "broadening delta > 0 of the real frequencies");
  grid->add_option("--degenerate", o->degenerate,
                   "terms with a vanishing denominator at z = 0: limit (-f'(eps)) or drop (skip them)")
      ->check(CLI::IsMember({"limit", "drop"}));
  grid->callback([o] { run(*o); });
}

}  // namespace lindhard::cli
