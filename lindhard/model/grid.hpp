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
// cos happens to round.
//
// Symmetry, used exactly. The table is checked, bit for bit, for the square
// lattice's eight symmetries R (kx -> -kx, ky -> -ky, kx <-> ky and their
// products), which the square lattice's table (BandModel::square_lattice) has
// for any t, t', offset and mu. When
// it has them, the term of (Rk, Rq) is the term of (k, q), so chi0(Rq) and
// chi0(q) are sums of the same terms: only the wedge 0 <= j_q <= i_q <= L/2
// (indices folded to min(i, L - i)), about L^2/8 points, is summed, and every
// other q receives the value of its image in the wedge, so chi0(Rq) = chi0(q)
// bit for bit. A table without the symmetry (any other table may lack it) is
// summed over the whole zone.
//
// The terms. Their numerator f(eps(k+q)) - f(eps(k)) is real, so n/(z - de)
// is n (x - i y)/(x^2 + y^2) with x + i y = z - de: one real division instead
// of Smith's three, and two groups of terms share even that one
// (model/grid_division_detail.hpp). It is taken where |z - de|^2 stays far
// from overflow and underflow, checked once per frequency against the band's
// largest energy; elsewhere each term is the model's own (add_lindhard_term
// in model/lindhard_sum.hpp, Smith's quotient). At z = 0 the terms are those
// of add_lindhard_term (the limit -f'(eps) or nothing for degenerate pairs),
// summed the same way. Eight lanes run in vector registers (AVX-512F, AVX2 or
// the baseline's, whichever the processor has) with the bits of the plain
// form.
//
// Against the closed form's bare_susceptibility (model/parametric.hpp). The
// grid does not evaluate cos(kx + qx) as that does, so the two agree to rounding only: each energy
// differs by a few ulps of the band's scale W (4|t| + 4|t'| + |offset| +
// |mu|), which a term with denominator d amplifies by W/|d|, so
//   |grid - scalar| <= 128 W eps_mach (1/L^2) sum_k |term| / |Im z|
// (the tests hold them to this; the grid's own handful of roundings per term
// are a small part of it where |Im z| is below a few W). At z = 0 no such
// bound exists: where a denominator vanishes in one and not in the other
// (under `drop`), they may differ by a whole term.
//
// Memory beyond the result: about 8 L^2 doubles at most (the energies and
// occupations as tabulated, padded to the lanes, and with each row doubled so
// that eps(k + q) is read in straight runs), 4 MiB at L = 256, and nothing per
// thread. Work: L^4/8 terms per frequency (L^4 without the symmetry), spread
// over threads in pieces of the wedge, up to four q of a row at a time; each
// q is summed by one thread in a fixed order, so the result is identical bit
// for bit whatever the number of threads (or of processes, see
// susceptibility_grid_share below).
#pragma once

#include <chrono>

#include <complex>
#include <cstddef>
#include <functional>
#include <new>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include <lindhard/model/band.hpp>
#include <lindhard/model/constants.hpp>
#include <lindhard/model/parametric.hpp>  // DegenerateTerms

namespace lindhard {

// q_i = i (2 pi/L) along an axis of L points: the momentum at index i of every
// grid and of the instability's q*, with these two roundings.
[[nodiscard]] inline double grid_momentum(int index, int extent) { return index * ((2.0 * PI) / double(extent)); }

// grid_momentum(i, L) for i = 0 .. L-1; std::invalid_argument unless
// 1 <= lattice_size <= MAX_LATTICE_SIZE.
[[nodiscard]] std::vector<double> grid_momenta(int lattice_size);

enum class Response { bare, spin, charge };

struct GridOptions {
  DegenerateTerms degenerate = DegenerateTerms::limit;
  // Worker threads; 0 takes std::thread::hardware_concurrency().
  int threads = 0;
  // Called after each finished piece of the work, frequencies x L pieces in
  // all (an L-th of one frequency's q points each), with the pieces done so
  // far and that total, from whichever thread finished it, never two at a
  // time. It may throw to abandon the computation: the exception is
  // passed on to the caller once every worker has stopped.
  std::function<void(std::size_t done, std::size_t total)> progress;
  // When set, called on the calling thread every poll_interval while the
  // call runs, the band's tabulation and layout included (the calling thread
  // then only polls, and `threads` other threads work). It may throw to
  // abandon the computation: the work stops within one row of the table, or
  // one stage of tabulating and laying out the band, and the exception is
  // passed on to the caller. This is how a caller answers an interrupt
  // (Ctrl-C) within a bounded time, where progress, called per piece, may
  // wait minutes on the largest lattices.
  std::function<void()> poll;
  std::chrono::milliseconds poll_interval{50};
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

// The band as the grid sees it: energies eps - mu in the table's row-major
// order (eps(i, j) at element i L + j on the square lattice) and their Fermi
// factors. Validates the model.
struct BandTable {
  int size = 0;              // the first extent: L on the square lattice
  std::vector<int> extents;  // {L, L} on the square lattice
  std::vector<double> energies;
  std::vector<double> occupations;
};

[[nodiscard]] BandTable tabulate_band(const BandModel& model);

// chi0 (or chi_s = chi0/(1 - U chi0), chi_c = chi0/(1 + U chi0)) at every q
// of the table for every frequency, in the layout above with the table's
// extents for L x L: the value at frequency f and q = 2 pi (i/L1, j/L2[,
// l/L3]) is element f N + (i L2 + j) [L3 + l], N = L1 L2 [L3]. The symmetry
// is used when the table is L x L and has it, checked bit for bit as above
// (the cube's symmetries are not used: a three-dimensional table is summed
// over all its N^2 pairs); the work is frequencies x L1 pieces. Throws
// std::invalid_argument for an invalid model, a negative thread count or a
// frequency that is not finite, and
// ResultTooLarge when frequencies.size() N complex values exceed the
// machine's physical memory.
[[nodiscard]] std::vector<std::complex<double>> susceptibility_grid(const BandModel& model,
                                                                    std::span<const std::complex<double>> frequencies,
                                                                    Response response = Response::bare,
                                                                    const GridOptions& options = {});

// chi0 (chi_s, chi_c) at the one q = 2 pi (q[0]/L1, q[1]/L2[, q[2]/L3]) of the
// table, the indices taken modulo the extents: the value the grid gives
// there, bit for bit, for the cost of one point (and of tabulating the band).
// Throws std::invalid_argument for an invalid model, a z that is not finite or
// a q whose number of indices is not the table's dimension.
[[nodiscard]] std::complex<double> bare_susceptibility(const BandModel& model, std::span<const int> q,
                                                       std::complex<double> z,
                                                       DegenerateTerms degenerate = DegenerateTerms::limit);
// The same at many points at once, for the cost of tabulating the band once:
// chi0 at q = q[p d .. p d + d - 1] and z[p] for each p (d the table's
// dimension), each value bit for bit the one-point form's. Throws
// std::invalid_argument for an invalid model or q.size() != d z.size().
[[nodiscard]] std::vector<std::complex<double>> bare_susceptibility(const BandModel& model, std::span<const int> q,
                                                                    std::span<const std::complex<double>> z,
                                                                    DegenerateTerms degenerate = DegenerateTerms::limit);
[[nodiscard]] std::complex<double> rpa_spin_susceptibility(const BandModel& model, std::span<const int> q,
                                                           std::complex<double> z,
                                                           DegenerateTerms degenerate = DegenerateTerms::limit);
[[nodiscard]] std::complex<double> rpa_charge_susceptibility(const BandModel& model, std::span<const int> q,
                                                             std::complex<double> z,
                                                             DegenerateTerms degenerate = DegenerateTerms::limit);

// The grid in shares, for spreading it over processes (lindhard/mpi/ does so
// over MPI). Its work is a list of independent points: for each frequency in
// turn, chi0 at the wedge's q points (a = i_q from 0 to L/2, and for each
// b = j_q from 0 to a), or at every q in row-major order where the table is
// not L x L with the symmetry; grid_point_count(model, frequencies) of them.
// Share `part` of `parts` is the points part, part + parts, part + 2 parts, ...
// (interleaved: every point costs the same, and neighbouring points fall to
// different shares). susceptibility_grid_share returns chi0 at the share's
// points in that order, computed with `options` (progress counts
// frequencies x L pieces of the share); a point's value has the same bits in
// every share and at every thread count. assemble_grid takes the values of
// all points in order (the shares interleaved back) and returns what
// susceptibility_grid would: the same layout, the same response, the same
// bits. Both throw std::invalid_argument for an invalid model, a share that
// does not exist (parts < 1 or part >= parts), or a number of values that is
// not a whole number of frequencies' points.
struct GridShare {
  std::size_t part = 0;
  std::size_t parts = 1;
};

[[nodiscard]] std::size_t grid_point_count(const BandModel& model, std::size_t frequencies);

[[nodiscard]] std::vector<std::complex<double>> susceptibility_grid_share(
    const BandModel& model, std::span<const std::complex<double>> frequencies, const GridShare& share,
    const GridOptions& options = {});

[[nodiscard]] std::vector<std::complex<double>> assemble_grid(const BandModel& model,
                                                              std::span<const std::complex<double>> points,
                                                              Response response = Response::bare);

}  // namespace lindhard
