// grid: chi0, chi_s and chi_c at every lattice q, at Matsubara or real
// frequencies.
#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

#include <lindhard/model/grid.hpp>
#include <lindhard/model/lindhard_sum.hpp>

#include "options.hpp"
#include "output.hpp"
#include "ranks.hpp"
#include "result_file.hpp"
#include "subcommands.hpp"

namespace lindhard::cli {
namespace {

using complex = std::complex<double>;

// Filled by CLI11 through the shared pointer made in setup_grid and read once by run. matsubara
// and omegas may both be empty, in which case run uses only the static index 0.
struct Options {
  ModelOptions common;
  std::vector<int> matsubara;
  std::vector<double> omegas;
  // The imaginary part given to every real frequency.
  double delta = 0.05;
  // CLI11 admits only "limit" or "drop"; run maps anything but "drop" to the limit.
  std::string degenerate = "limit";
};

void check(const Options& o) {
  check_model_options(o.common);
  // Written as !(delta > 0) so that NaN fails too, since every comparison with NaN is false.
  if (!(o.delta > 0.0) || !std::isfinite(o.delta)) bad("--delta", "must be positive and finite", o.delta);
  for (const double w : o.omegas) {
    if (!std::isfinite(w)) bad("--omega", "must be finite", w);
  }
}

// The grid as a result file (docs/formats.md): chi0, chi_spin and chi_charge
// of shape (frequencies, *lattice), the momenta per axis, z, the Matsubara
// indices, a table's energies, and the metadata as one JSON text.
void write_grid_file(Output& output, const Options& o, const BandModel& m, const std::vector<int>& matsubara,
                     const std::vector<complex>& frequencies, const std::vector<complex>& chi0) {
  ResultFile file(output, o.common.output);
  // Frequency is the slowest axis: 3 frequencies on a 4 x 4 lattice give shape (3, 4, 4), matching
  // chi0's 48 values laid out as f * block + k.
  std::vector<std::size_t> shape = {frequencies.size()};
  for (const int e : m.band.extents()) shape.push_back(std::size_t(e));
  file.add("chi0", chi0, shape);
  {
    // One buffer serves both responses; each transform overwrites all of it before the add that
    // follows.
    std::vector<complex> response(chi0.size());
    std::transform(chi0.begin(), chi0.end(), response.begin(), [&](complex c) { return rpa_spin_at<double>(m.hubbard_u, c); });
    file.add("chi_spin", response, shape);
    std::transform(chi0.begin(), chi0.end(), response.begin(), [&](complex c) { return rpa_charge_at<double>(m.hubbard_u, c); });
    file.add("chi_charge", response, shape);
  }
  file.add_momenta(m);
  file.add("z", frequencies, {frequencies.size()});
  const std::vector<std::int64_t> indices(matsubara.begin(), matsubara.end());
  file.add("matsubara", indices, {indices.size()});
  file.add_band(m, o.common);
  Metadata metadata = result_metadata("grid", o.common, m);
  metadata.text("degenerate_terms", o.degenerate).number("delta", o.delta);
  file.finish(metadata);
}

void run(const Options& o) {
  check(o);
  const BandModel m = resolved_model(o.common);
  // Rank 0 writes; the others only compute their shares.
  const bool root = ranks::root();
  // Only rank 0 constructs the output, so the other ranks must never dereference it; they return
  // before any use.
  std::optional<Output> output;
  ranks::together([&] {
    if (root) output.emplace(o.common.output, o.common.force);
    if (root) ResultFile::check(*output, o.common.output);  // before any work
  });
  Progress progress;

  std::vector<int> matsubara = o.matsubara;
  // With no frequency given at all, the grid is the static one at m = 0.
  if (matsubara.empty() && o.omegas.empty()) matsubara.push_back(0);
  std::vector<complex> frequencies;
  // Bosonic Matsubara frequencies: beta = 10 and n = 1 give z = 0.6283i, and n = 0 gives exactly
  // zero, which static_row below depends on.
  for (const int n : matsubara) frequencies.emplace_back(0.0, 2.0 * n * std::numbers::pi / m.beta);
  // Real frequencies come after the Matsubara ones, so f >= matsubara.size() identifies a
  // real-axis row.
  for (const double w : o.omegas) frequencies.emplace_back(w, o.delta);

  // The number of q points per frequency, i.e. the stride between frequencies in chi0.
  const std::size_t block = m.band.points();
  GridOptions options;
  options.degenerate = o.degenerate == "drop" ? DegenerateTerms::drop : DegenerateTerms::limit;
  options.threads = o.common.threads;
  if (root) options.progress = [&progress](std::size_t done, std::size_t total) { progress.update(done, total); };
  // Every rank takes part in the sum; ranks other than 0 stop once their share is done.
  const std::vector<complex> points = ranks::grid_points(m, frequencies, options);
  if (!root) return;
  // The zone is summed once: the RPA responses are the library's own
  // functions of chi0, the very ones its spin and charge grids apply.
  const std::vector<complex> chi0 = assemble_grid(m, points, Response::bare);
  std::FILE* out = output->stream();
  if (is_result_file(o.common.output)) {
    write_grid_file(*output, o, m, matsubara, frequencies, chi0);
    return;
  }

  write_header(out,
               "kind,m,z_re,z_im," + q_columns(m) + ",chi0_re,chi0_im,chi_s_re,chi_s_im,chi_c_re,chi_c_im,unstable",
               "grid", o.common, m);
  write_degenerate_terms(out, options.degenerate);
  std::fputs("# frequencies: matsubara rows at z = i nu_m = 2 pi m i / beta; real rows at z = omega + i delta\n", out);
  std::fputs(
      "# unstable: 1 on a static row (z = 0) past the RPA instability, where 1 - U chi0 <= 0 (chi_s) or "
      "1 + U chi0 <= 0 (chi_c): the response printed there describes no stable paramagnet; 0 otherwise\n",
      out);
  const auto extents = m.band.extents();
  for (std::size_t f = 0; f < frequencies.size(); ++f) {
    const bool real_axis = f >= matsubara.size();
    // Only an m = 0 row can be exactly zero, because real rows carry delta > 0 as imaginary part.
    const bool static_row = frequencies[f] == complex(0.0, 0.0);
    const std::string m_text = real_axis ? "" : std::to_string(matsubara[f]);
    // Element k of the block in row-major order, and its index on each axis.
    int index[3] = {0, 0, 0};
    for (std::size_t k = 0; k < block; ++k) {
      const complex bare = chi0[f * block + k];
      std::fprintf(out, "%s,%s,%s,%s,%s", real_axis ? "real" : "matsubara", m_text.c_str(),
                   number(frequencies[f].real()).c_str(), number(frequencies[f].imag()).c_str(),
                   q_fields(m, index).c_str());
      for (const complex value : {bare, rpa_spin_at<double>(m.hubbard_u, bare), rpa_charge_at<double>(m.hubbard_u, bare)}) {
        std::fprintf(out, ",%s,%s", number(value.real()).c_str(), number(value.imag()).c_str());
      }
      std::fprintf(out, ",%d\n", static_row && past_instability(m.hubbard_u, bare) ? 1 : 0);
      output->check();
      // Advances index like an odometer, last axis fastest: with extents (4, 4), (0, 3) becomes
      // (1, 0). After the last point it wraps to all zeros, which the next frequency's row starts
      // from.
      for (std::size_t d = extents.size(); d-- > 0;) {
        if (++index[d] < extents[d]) break;
        index[d] = 0;
      }
    }
  }
  // Reached only after every row has been written.
  output->commit();
}

}  // namespace

void setup_grid(CLI::App& app) {
  // Shared ownership keeps the options alive after setup_grid returns, because the callback holds
  // its own copy of the pointer.
  auto o = std::make_shared<Options>();
  auto* grid = app.add_subcommand("grid",
                                  "chi0, chi_s and chi_c at every q of the lattice or table, at Matsubara or real "
                                  "frequencies (default: the static nu_0 = 0)");
  add_model_options(*grid, o->common, Uses{});
  // The delimiter splits "0,1,2" into three indices.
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
