// bubble: chi0, chi_s and chi_c at every lattice q for a list of bosonic
// Matsubara indices, through the compact imaginary-time basis, with the
// certificate against the exact zone sum in the header.
#include <cmath>
#include <complex>
#include <cstdio>
#include <cstdint>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include <lindhard/bubble/bubble.hpp>
#include <lindhard/model/band.hpp>
#include <lindhard/model/lindhard_sum.hpp>

#include "options.hpp"
#include "output.hpp"
#include "ranks.hpp"
#include "result_file.hpp"
#include "subcommands.hpp"

namespace lindhard::cli {
namespace {

using complex = std::complex<double>;

// Options of the bubble subcommand, filled by CLI11 in setup_bubble and read by run. matsubara
// starts as {0}, the static index, and run requires epsilon to lie in [1e-15, 1e-2].
struct Options {
  ModelOptions common;
  std::vector<long long> matsubara{0};
  double epsilon = 1e-12;
  bool no_check = false;
};

// The bubble as a result file, lindhard.bubble_result's layout: the
// responses at the indices asked, and what evaluates the bubble again (the
// basis's frequencies, times and the coefficients of every q).
void write_file(Output& output, const Options& o, const BandModel& model, const Bubble& bubble,
                const std::vector<complex>& chi0) {
  // Every array is added under a name. chi0 and the two RPA responses share the shape {number of
  // indices, extents...} and are laid out index-major like chi0; the spin and charge arrays reuse
  // one buffer.
  ResultFile file(output, o.common.output);
  std::vector<std::size_t> shape = {o.matsubara.size()};
  for (const int e : bubble.extents()) shape.push_back(std::size_t(e));
  file.add("chi0", chi0, shape);
  std::vector<complex> response(chi0.size());
  for (std::size_t i = 0; i < chi0.size(); ++i) response[i] = rpa_spin_at<double>(model.hubbard_u, chi0[i]);
  file.add("chi_spin", response, shape);
  for (std::size_t i = 0; i < chi0.size(); ++i) response[i] = rpa_charge_at<double>(model.hubbard_u, chi0[i]);
  file.add("chi_charge", response, shape);
  file.add_momenta(model);
  std::vector<complex> z;
  // z is recomputed from the indices as 2 pi m i / beta, the same formula as the text output's
  // frequency line.
  for (const long long m : o.matsubara) z.emplace_back(0.0, 2.0 * double(m) * std::numbers::pi / model.beta);
  file.add("z", z, {z.size()});
  const std::vector<std::int64_t> indices(o.matsubara.begin(), o.matsubara.end());
  file.add("matsubara", indices, {indices.size()});
  const std::size_t r = bubble.rank();
  file.add("dlr_nodes", bubble.basis().frequencies(), {r});
  file.add("dlr_frequencies", bubble.frequencies(), {r});
  file.add("dlr_times", bubble.times(), {r});
  // The coefficients take the same per-q shape with the rank r in place of the index count, e.g. r
  // = 10 on a 16x16 lattice gives {10, 16, 16}.
  shape[0] = r;
  file.add("dlr_coefficients", bubble.coefficients(), shape);
  file.add_band(model, o.common);
  // The certificate goes into the metadata as a nested object, with worst_q written as a JSON
  // array built from its indices.
  const BubbleCertificate& c = bubble.certificate();
  std::string worst_q;
  for (const int i : c.worst_q) worst_q += (worst_q.empty() ? "" : ", ") + std::to_string(i);
  Metadata certificate;
  certificate.number("epsilon", c.epsilon).number("basis_epsilon", c.basis_epsilon).number("rho_norm", c.rho_norm);
  certificate.number("bound", c.bound).integer("samples", (long long)c.samples).integer("seed", (long long)c.seed);
  certificate.number("max_deviation", c.max_deviation).json("worst_q", "[" + worst_q + "]");
  certificate.integer("worst_m", c.worst_m).number("max_abs", c.max_abs).boolean("passed", c.passed);
  Metadata metadata = result_metadata("bubble", o.common, model);
  metadata.number("epsilon", o.epsilon).integer("rank", (long long)r).object("certificate", certificate);
  file.finish(metadata);
}

void run(const Options& o) {
  check_model_options(o.common);
  // The negated test also rejects NaN, which fails both comparisons.
  if (!(o.epsilon >= 1e-15 && o.epsilon <= 1e-2)) bad("--epsilon", "must be in [1e-15, 1e-2]", o.epsilon);
  const BandModel model = resolved_model(o.common);
  Output output(o.common.output, o.common.force);
  ResultFile::check(output, o.common.output);  // before any work
  BubbleOptions options;
  options.epsilon = o.epsilon;
  options.threads = o.common.threads;
  // The check is off only with --no-check. A failing certificate then still shows in the header as
  // 'FAILED (check off)'.
  options.check = o.no_check ? CertificateCheck::off : CertificateCheck::enforce;
  const Bubble bubble(model, options);
  const std::vector<complex> chi0 = bubble.matsubara(o.matsubara);
  // For a result-file output path, the arrays and metadata are written instead of CSV, and
  // everything below is skipped.
  if (is_result_file(o.common.output)) return write_file(output, o, model, bubble, chi0);
  std::FILE* out = output.stream();
  const auto extents = bubble.extents();
  const std::size_t d = extents.size();
  std::string columns = "m,ix,iy";
  if (d == 3) columns += ",iz";
  columns += ",chi0_re,chi0_im,chi_s_re,chi_s_im,chi_c_re,chi_c_im";
  write_header(out, columns, "bubble", o.common, model);
  const BubbleCertificate& c = bubble.certificate();
  std::fprintf(out, "# method: compact imaginary-time basis, rank %zu, cutoff beta W = %s\n", bubble.rank(),
               number(bubble.basis().cutoff()).c_str());
  std::fprintf(out,
               "# certificate: epsilon=%s basis_epsilon=%s rho_norm=%s bound=%s samples=%zu seed=%llu "
               "max_deviation=%s max_abs=%s worst_m=%lld worst_q=",
               number(c.epsilon).c_str(), number(c.basis_epsilon).c_str(), number(c.rho_norm).c_str(),
               number(c.bound).c_str(), c.samples, (unsigned long long)c.seed, number(c.max_deviation).c_str(),
               number(c.max_abs).c_str(), c.worst_m);
  for (std::size_t a = 0; a < c.worst_q.size(); ++a) std::fprintf(out, "%s%d", a ? "," : "", c.worst_q[a]);
  std::fprintf(out, " %s\n", c.passed ? "passed" : (o.no_check ? "FAILED (check off)" : "FAILED"));
  std::fputs("# frequencies: z = i nu_m = 2 pi m i / beta\n", out);
  const std::size_t n = bubble.points();
  for (std::size_t f = 0; f < o.matsubara.size(); ++f) {
    for (std::size_t k = 0; k < n; ++k) {
      std::fprintf(out, "%lld", o.matsubara[f]);
      // Recovers the lattice indices of k by dividing stride down by each extent. With extents {4,
      // 6}, n = 24 and k = 13 give stride 6, index 2 and rest 1, then stride 1 and index 1. No
      // momentum columns follow, unlike the band table's rows.
      std::size_t rest = k, stride = n;
      for (std::size_t a = 0; a < d; ++a) {
        stride /= std::size_t(extents[a]);
        std::fprintf(out, ",%zu", rest / stride);
        rest %= stride;
      }
      const complex bare = chi0[f * n + k];
      for (const complex v : {bare, rpa_spin_at<double>(model.hubbard_u, bare), rpa_charge_at<double>(model.hubbard_u, bare)})
        std::fprintf(out, ",%s,%s", number(v.real()).c_str(), number(v.imag()).c_str());
      std::fputc('\n', out);
      output.check();
    }
  }
  output.commit();
}

}  // namespace

void setup_bubble(CLI::App& app) {
  // The options live in a shared_ptr that the callback captures, because setup_bubble returns
  // before CLI11 parses the arguments and runs the callback.
  auto o = std::make_shared<Options>();
  auto* bubble = app.add_subcommand(
      "bubble",
      "chi0, chi_s and chi_c at every lattice q through the compact imaginary-time basis, certified against the "
      "exact zone sum (the certificate in the header)");
  add_model_options(*bubble, o->common, Uses{});
  bubble->add_option("--matsubara", o->matsubara, "bosonic Matsubara indices m of i nu_m = 2 pi m i / beta, e.g. 0,1,-2")
      ->delimiter(',');
  bubble->add_option("--epsilon", o->epsilon, "tolerance of the basis, in [1e-15, 1e-2]");
  bubble->add_flag("--no-check", o->no_check,
                   "write the result even when the certificate's deviation exceeds 10 epsilon max|chi0|");
  // Not spread over ranks: under mpirun rank 0 computes and writes, once.
  bubble->callback([o] { ranks::on_root([&] { run(*o); }); });
}

}  // namespace lindhard::cli
