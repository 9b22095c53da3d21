// The response over the whole Brillouin zone at once: chi0, chi_s or chi_c at
// every q = (i, j) 2 pi/L of the lattice, for a list of complex frequencies.
//
// Layout (frequency first): the value at frequency f and q = (i, j) 2 pi/L is
// element (f L + i) L + j of the result, so each frequency is an L x L block
// in the row-major order of the lattice's own arrays.
//
// How it is computed, and what that buys and costs. The band is tabulated once
// on the L x L momenta (L cosines, L^2 energies and L^2 Fermi factors instead
// of L^4 exponentials), and eps(k + q) is read at index (i + i_q, j + j_q) mod L:
// on the lattice k + q is again a lattice momentum, so nothing is lost. The
// cosine table is built so that values equal in exact arithmetic are equal bit
// for bit: cos(2 pi (L - m)/L) = cos(2 pi m/L), cos(pi - x) = -cos x, and
// cos(pi/2) = 0 exactly. Energies related by the lattice's symmetries
// (k -> -k, kx <-> ky, the mirror images) are therefore equal as doubles, so
// at z = 0 degenerate pairs are exactly degenerate: no value depends on how
// cos happens to round, and the grid is symmetric under q -> -q up to the
// order of the summation (a few ulps). The price: the grid does not evaluate
// cos(kx + qx) as bare_susceptibility does, so the two agree to rounding only:
// each energy differs by a few ulps of the band's scale W (4|t| + 4|t'| +
// |offset| + |mu|), which a term with denominator d amplifies by W/|d|, so
//   |grid - scalar| <= 128 W eps_mach (1/L^2) sum_k |term| / |Im z|
// (the tests hold them to this). At z = 0 no such bound exists: where a
// denominator vanishes in one and not in the other (under `drop`), they may
// differ by a whole term.
//
// Each term is the model's own (add_lindhard_term in model/lindhard_sum.hpp),
// and the sum over k runs in four lanes that vector registers take at once
// (model/grid_detail.hpp). Memory beyond the result: about 8 L^2 doubles
// (the energies and occupations, once as tabulated, once padded to the lanes
// and once with each row doubled so that eps(k + q) is read in straight runs),
// 8 MiB at L = 256, and nothing per thread. Work: L^4 terms per frequency,
// spread over threads by rows of q; each q is summed by one thread in a fixed
// order, so the result is identical bit for bit whatever the number of threads.
#pragma once

#include <complex>
#include <cstddef>
#include <functional>
#include <new>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include <lindhard/model/parametric.hpp>

namespace lindhard {

enum class Response { bare, spin, charge };

struct GridOptions {
  DegenerateTerms degenerate = DegenerateTerms::limit;
  // Worker threads; 0 takes std::thread::hardware_concurrency().
  int threads = 0;
  // Called after each finished row of q (L points of one frequency) with the
  // rows done so far and the total, from whichever thread finished it, never
  // two at a time. It may throw to abandon the computation: the exception is
  // passed on to the caller once every worker has stopped.
  std::function<void(std::size_t done, std::size_t total)> progress;
};

// Thrown before any work starts when a result could not fit in this machine's
// memory; what() names the function, the extents and the bytes needed. It is
// the std::bad_alloc that the allocation would have ended in, minutes or
// hours of computing later (or never, the system swapping to a halt).
class ResultTooLarge : public std::bad_alloc {
 public:
  explicit ResultTooLarge(std::string message) : message_(std::move(message)) {}
  [[nodiscard]] const char* what() const noexcept override { return message_.c_str(); }

 private:
  std::string message_;
};

// chi0 (or chi_s = chi0/(1 - U chi0), chi_c = chi0/(1 + U chi0)) at every
// lattice q for every frequency, in the layout above. Throws
// std::invalid_argument for invalid parameters or a negative thread count,
// and ResultTooLarge when frequencies.size() L^2 complex values exceed the
// machine's physical memory.
[[nodiscard]] std::vector<std::complex<double>> susceptibility_grid(const ModelParameters& parameters,
                                                                    std::span<const std::complex<double>> frequencies,
                                                                    Response response = Response::bare,
                                                                    const GridOptions& options = {});

// The band on the lattice as the grid sees it: cosines with the symmetries
// above, energies eps(i, j) at element i L + j, and their Fermi factors.
struct BandTable {
  int size = 0;
  std::vector<double> cosines;
  std::vector<double> energies;
  std::vector<double> occupations;
};

[[nodiscard]] BandTable tabulate_band(const ModelParameters& parameters);

}  // namespace lindhard
