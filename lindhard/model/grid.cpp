#include <lindhard/model/grid.hpp>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstdint>
#include <cmath>
#include <cstddef>
#include <exception>
#include <limits>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>

#include <lindhard/model/grid_detail.hpp>
#include <lindhard/model/grid_division_detail.hpp>
#include <lindhard/model/lindhard_sum.hpp>
#include <lindhard/model/memory.hpp>
#include <lindhard/model/polled.hpp>
#include <lindhard/numeric/shortest.hpp>

namespace lindhard {

namespace {

using complex = std::complex<double>;

// "L^2" for the square lattice's L x L, "L1 x L2 [x L3]" otherwise.
std::string extents_text(std::span<const int> extents) {
  if (extents.size() == 2 && extents[0] == extents[1]) return std::to_string(extents[0]) + "^2";
  std::string text;
  for (const int extent : extents) text += (text.empty() ? "" : " x ") + std::to_string(extent);
  return text;
}

// Refuses, before any work, a call whose result and working tables together
// exceed what this process may use: on the largest lattices the tables are
// several times the result (about 128 bytes a momentum against 16 a value),
// and an allocation failing minutes in, or the kernel's OOM killer, would cost
// the caller all their work. `tables` says whether the band and its layouts
// are built by the call (the grids) or not (assemble_grid); `smith` whether
// the layout for Smith's quotient is needed beside the one-division one.
void require_fits(const char* function, std::size_t frequencies, std::span<const int> extents, bool tables = false,
                  bool smith = false) {
  double points = 1.0;
  for (const int extent : extents) points *= double(extent);
  const double row = double(extents.back()), rows = points / row;
  const double result = double(frequencies) * points * double(sizeof(complex));
  double working = 0.0;
  if (tables) {
    const double lanes8 = std::ceil(row / 8.0) * 8.0, lanes4 = std::ceil(row / 4.0) * 4.0;
    working += 2.0 * points * 8.0;                                  // energies and occupations
    working += 2.0 * rows * (lanes8 + 2.0 * row + 8.0) * 8.0;       // one-division layout
    if (smith) working += 2.0 * rows * (lanes4 + 2.0 * row + 4.0) * 8.0;  // Smith's layout
    working += points * 8.0;                                        // the points' indices, at most
  }
  const double bytes = result + working;
  const double memory = usable_memory();
  const bool beyond_addresses = bytes >= double(std::numeric_limits<std::ptrdiff_t>::max());
  if (beyond_addresses || (memory > 0.0 && bytes > memory)) {
    throw ResultTooLarge(std::string("lindhard::") + function + ": " + std::to_string(frequencies) +
                         " frequencies x " + extents_text(extents) + " momenta need " + memory_text(result) +
                         " for the result" +
                         (tables ? " and " + memory_text(working) + " for the band's tables while it is computed"
                                 : std::string()) +
                         ", more than the " +
                         (memory > 0.0 ? memory_text(memory) + " of memory this process may use"
                                       : std::string("address space")));
  }
}

// A NaN or infinite frequency would give NaN (or numbers of no meaning)
// without a word.
void require_finite(const char* function, std::span<const complex> frequencies) {
  for (std::size_t f = 0; f < frequencies.size(); ++f) {
    const complex z = frequencies[f];
    if (std::isfinite(z.real()) && std::isfinite(z.imag())) continue;
    throw std::invalid_argument(std::string("lindhard::") + function + ": frequency " + std::to_string(f) + ", z = (" +
                                shortest(z.real()) + ", " + shortest(z.imag()) + "), is not finite");
  }
}

// Whether some frequency needs Smith's quotient (one_division below), judged
// before the band is tabulated: a real nonzero z, or one far from 1.
bool needs_smith(std::span<const complex> frequencies) {
  return std::any_of(frequencies.begin(), frequencies.end(), [](complex z) {
    if (z.real() == 0.0 && z.imag() == 0.0) return false;
    const double size = std::abs(z);
    return z.imag() == 0.0 || size < 1e-130 || size > 1e130;
  });
}

}  // namespace

namespace model_internal {

BandTable tabulate_band_unchecked(const BandModel& m) {
  BandTable table;
  table.extents.assign(m.band.extents().begin(), m.band.extents().end());
  table.size = table.extents[0];
  const std::span<const double> band = m.band.energies();
  table.energies.resize(band.size());
  table.occupations.resize(band.size());
  for (std::size_t k = 0; k < band.size(); ++k) {
    table.energies[k] = band[k] - m.chemical_potential;
    table.occupations[k] = fermi_at<double>(m.beta, table.energies[k]);
  }
  return table;
}

}  // namespace model_internal

BandTable tabulate_band(const BandModel& m) {
  validate(m);
  return model_internal::tabulate_band_unchecked(m);
}

namespace {

// The work of the grid: for every frequency, chi0 at a list of q points,
// numbered frequency by frequency in the order of `points`. With the square
// lattice's symmetry that list is the irreducible wedge, whose values the
// rest of the zone copies; without it, every q.
struct Plan {
  model_internal::GridTable table;           // Smith's sum: where one division is not safe
  model_internal::DivisionTable division;    // one division per term, and the static sum
  int size = 0;                      // L1, the first extent (L on the square lattice)
  int columns = 0;                   // the last extent
  bool symmetric = false;
  // (row of q, last index of q) of one frequency: (i_q, j_q) in two
  // dimensions, (i_q L2 + j_q, l_q) in three (model/grid_rows_detail.hpp).
  std::vector<std::pair<int, int>> points;
  double tolerance = 0.0;
  double beta = 0.0;
  DegenerateTerms degenerate = DegenerateTerms::limit;
  model_internal::GridMethod method = model_internal::GridMethod::fast;
};

std::vector<std::pair<int, int>> plan_points(std::span<const int> extents, bool symmetric) {
  const int size = extents[0];
  std::vector<std::pair<int, int>> points;
  if (symmetric) {
    // 0 <= b <= a <= L/2: one q of each orbit of the eight symmetries.
    points.reserve(std::size_t(size / 2 + 1) * (size / 2 + 2) / 2);
    for (int a = 0; a <= size / 2; ++a) {
      for (int b = 0; b <= a; ++b) points.emplace_back(a, b);
    }
  } else {
    const int columns = extents.back();
    int rows = 1;
    for (std::size_t d = 0; d + 1 < extents.size(); ++d) rows *= extents[d];
    points.reserve(std::size_t(rows) * columns);
    for (int a = 0; a < rows; ++a) {
      for (int b = 0; b < columns; ++b) points.emplace_back(a, b);
    }
  }
  return points;
}

bool one_division(const Plan& plan, complex z) {
  if (plan.method != model_internal::GridMethod::fast) return false;
  if (z.real() == 0.0 && z.imag() == 0.0) return model_internal::static_is_safe(plan.division);
  return model_internal::division_is_safe(plan.division, z);
}

bool is_stopped(const bool& abandoned) { return __atomic_load_n(&abandoned, __ATOMIC_RELAXED); }

// The plan, its stages skipped once `abandoned` is set (see polled below).
Plan make_plan(const BandModel& m, std::span<const complex> frequencies, const GridOptions& options,
               model_internal::GridMethod method, const bool& abandoned) {
  Plan plan;
  if (is_stopped(abandoned)) return plan;
  const BandTable band = model_internal::tabulate_band_unchecked(m);
  plan.size = band.extents[0];
  plan.columns = band.extents.back();
  if (is_stopped(abandoned)) return plan;
  plan.symmetric = method == model_internal::GridMethod::fast && model_internal::has_square_symmetry(band);
  plan.points = plan_points(band.extents, plan.symmetric);
  if (is_stopped(abandoned)) return plan;
  if (method == model_internal::GridMethod::fast) plan.division = model_internal::lay_out_for_division(band);
  plan.method = method;
  if (is_stopped(abandoned)) return plan;
  if (!std::all_of(frequencies.begin(), frequencies.end(), [&](complex z) { return one_division(plan, z); })) {
    plan.table = model_internal::lay_out(band);
  }
  plan.tolerance = tolerance_of_scale<double>(m.band.scale() + std::abs(m.chemical_potential),
                                              std::numeric_limits<double>::epsilon());
  plan.beta = m.beta;
  plan.degenerate = options.degenerate;
  return plan;
}

// chi0 by Smith's sum, one q at a time.
complex smith_chi0_at(const Plan& plan, std::pair<int, int> q, complex z) {
  if (z.imag() != 0.0) return model_internal::vector_grid_point(plan.table, q.first, q.second, z);
  return model_internal::plain_grid_point(plan.table, q.first, q.second, z, plan.degenerate, plan.beta, plan.tolerance);
}

complex response_of(double hubbard_u, Response response, complex chi0) {
  switch (response) {
    case Response::spin: return rpa_spin_at<double>(hubbard_u, chi0);
    case Response::charge: return rpa_charge_at<double>(hubbard_u, chi0);
    case Response::bare: break;
  }
  return chi0;
}

// Writes a wedge point's value to every q of its orbit: (+-a, +-b), (+-b, +-a);
// without the symmetry, to the point itself, element a L_n + b.
void fill_orbit(complex* block, int size, int columns, std::pair<int, int> q, complex value, bool symmetric) {
  const auto [a, b] = q;
  if (!symmetric) {
    block[std::size_t(a) * columns + b] = value;
    return;
  }
  const int as[2] = {a, (size - a) % size}, bs[2] = {b, (size - b) % size};
  for (const int x : as) {
    for (const int y : bs) {
      block[std::size_t(x) * size + y] = value;
      block[std::size_t(y) * size + x] = value;
    }
  }
}

void check_threads(const char* function, const GridOptions& options) {
  if (options.threads < 0) {
    throw std::invalid_argument(std::string("lindhard::") + function + ": threads = " +
                                std::to_string(options.threads) + " is negative");
  }
}

void check_share(const char* function, const GridShare& share) {
  if (share.parts < 1 || share.part >= share.parts) {
    throw std::invalid_argument(std::string("lindhard::") + function + ": share " + std::to_string(share.part) +
                                " of " + std::to_string(share.parts) + " does not exist");
  }
}

// Computes the share's points (global numbers part, part + parts, ...) and
// hands each to store(local number, global number, chi0). The share's points
// are cut into frequencies x L pieces of (nearly) equal length, one piece the
// unit of work and of progress, so that a share reports as many steps as the
// whole grid would; each point is summed by one thread in a fixed order, so
// its bits depend neither on the thread count nor on the share.
template <class Store>
void run_share(Plan& plan, std::span<const complex> frequencies, const GridShare& share,
               const GridOptions& options, bool& abandoned, Store store) {
  const std::size_t per_frequency = plan.points.size();
  const std::size_t total = frequencies.size() * per_frequency;
  const std::size_t mine = total > share.part ? (total - share.part + share.parts - 1) / share.parts : 0;
  const std::size_t pieces = frequencies.size() * std::size_t(plan.size);
  auto piece_start = [&](std::size_t piece) {
    return (mine / pieces) * piece + std::min(piece, mine % pieces);
  };
  std::atomic<std::size_t> next_piece{0};
  // `abandoned` is set once the work is abandoned (by a throwing progress, or
  // the poll of polled()); the kernels read it once per row of the table
  // (model_internal::stopped), the loops here once per batch of points.
  auto stop = [&abandoned] { __atomic_store_n(&abandoned, true, __ATOMIC_RELAXED); };
  auto is_stopped = [&abandoned] { return __atomic_load_n(&abandoned, __ATOMIC_RELAXED); };
  plan.table.stop = &abandoned;
  plan.division.stop = &abandoned;
  std::mutex progress_mutex;
  std::size_t pieces_done = 0;
  std::exception_ptr failure;

  auto work = [&] {
    for (;;) {
      if (is_stopped()) return;
      const std::size_t piece = next_piece.fetch_add(1, std::memory_order_relaxed);
      if (piece >= pieces) return;
      const std::size_t end = piece_start(piece + 1);
      for (std::size_t local = piece_start(piece); local < end;) {
        if (is_stopped()) return;
        const std::size_t global = share.part + local * share.parts;
        const std::size_t frequency = global / per_frequency;
        const complex z = frequencies[frequency];
        const int a = plan.points[global % per_frequency].first;
        if (!one_division(plan, z)) {
          store(local, global, smith_chi0_at(plan, plan.points[global % per_frequency], z));
          ++local;
          continue;
        }
        // The following points of the same frequency and the same i_q, up to
        // a batch, share the rows of the table.
        int b[model_internal::grid_batch];
        int count = 0;
        for (; count < model_internal::grid_batch && local + count < end; ++count) {
          const std::size_t next = global + count * share.parts;
          if (next / per_frequency != frequency || plan.points[next % per_frequency].first != a) break;
          b[count] = plan.points[next % per_frequency].second;
        }
        complex values[model_internal::grid_batch];
        if (z.imag() != 0.0) {
          model_internal::division_points(plan.division, a, b, count, z, values);
        } else {
          model_internal::static_points(plan.division, a, b, count, plan.degenerate == DegenerateTerms::limit,
                                        plan.beta, plan.tolerance, values);
        }
        for (int c = 0; c < count; ++c) store(local + c, global + c * share.parts, values[c]);
        local += count;
      }
      if (options.progress) {
        const std::lock_guard lock(progress_mutex);
        if (failure) return;
        try {
          options.progress(++pieces_done, pieces);
        } catch (...) {
          failure = std::current_exception();
          stop();
          return;
        }
      }
    }
  };

  const unsigned hardware = std::max(1u, std::thread::hardware_concurrency());
  const std::size_t wanted = options.threads == 0 ? hardware : unsigned(options.threads);
  const std::size_t count = std::max<std::size_t>(1, std::min(wanted, pieces));
  std::vector<std::thread> workers;
  workers.reserve(count - 1);
  for (std::size_t t = 1; t < count; ++t) workers.emplace_back(work);
  work();
  for (auto& worker : workers) worker.join();
  plan.table.stop = nullptr;
  plan.division.stop = nullptr;
  if (failure) std::rethrow_exception(failure);
}

// The body with options.poll (model/polled.hpp): its stages and
// kernels see `abandoned` between stages and once per row of the table, so
// the poll's latency is its interval plus one stage of setting up
// (tabulating and laying out the band) or one row of the sums.
template <class Body>
auto grid_polled(const GridOptions& options, Body body) -> decltype(body(std::declval<bool&>())) {
  return run_polled(options.poll, options.poll_interval, std::move(body));
}

std::vector<complex> grid_of(const BandModel& m, std::span<const complex> frequencies, Response response,
                             const GridOptions& options, model_internal::GridMethod method, bool& abandoned) {
  Plan plan = make_plan(m, frequencies, options, method, abandoned);
  if (is_stopped(abandoned)) return {};
  const std::size_t block = m.band.points();
  std::vector<complex> result(frequencies.size() * block);
  if (is_stopped(abandoned)) return {};
  const std::size_t per_frequency = plan.points.size();
  // Distinct wedge points own disjoint orbits: no two threads write one element.
  run_share(plan, frequencies, GridShare{}, options, abandoned, [&](std::size_t, std::size_t global, complex chi0) {
    fill_orbit(result.data() + (global / per_frequency) * block, plan.size, plan.columns,
               plan.points[global % per_frequency], response_of(m.hubbard_u, response, chi0), plan.symmetric);
  });
  return result;
}

std::vector<complex> share_of(const BandModel& m, std::span<const complex> frequencies, const GridShare& share,
                              const GridOptions& options, bool& abandoned) {
  Plan plan = make_plan(m, frequencies, options, model_internal::GridMethod::fast, abandoned);
  if (is_stopped(abandoned)) return {};
  const std::size_t total = frequencies.size() * plan.points.size();
  std::vector<complex> values(total > share.part ? (total - share.part + share.parts - 1) / share.parts : 0);
  run_share(plan, frequencies, share, options, abandoned,
            [&](std::size_t local, std::size_t, complex chi0) { values[local] = chi0; });
  return values;
}

}  // namespace

namespace model_internal {

bool has_square_symmetry(const BandTable& band) {
  // Only an L x L table can have the square's symmetries; the cube's are not
  // used, a three-dimensional table is summed over the whole zone.
  if (band.extents.size() != 2 || band.extents[0] != band.extents[1]) return false;
  const int size = band.extents[0];
  auto same = [](double x, double y) { return std::bit_cast<std::uint64_t>(x) == std::bit_cast<std::uint64_t>(y); };
  for (int i = 0; i < size; ++i) {
    for (int j = 0; j < size; ++j) {
      const std::size_t k = std::size_t(i) * size + j;
      // The mirror kx -> -kx and the swap kx <-> ky generate all eight.
      for (const std::size_t image : {std::size_t(j) * size + i, std::size_t((size - i) % size) * size + j}) {
        if (!same(band.energies[k], band.energies[image]) || !same(band.occupations[k], band.occupations[image])) {
          return false;
        }
      }
    }
  }
  return true;
}

std::vector<complex> susceptibility_grid(const BandModel& m, std::span<const complex> frequencies,
                                         Response response, const GridOptions& options, GridMethod method) {
  validate(m);
  check_threads("susceptibility_grid", options);
  require_finite("susceptibility_grid", frequencies);
  require_fits("susceptibility_grid", frequencies.size(), m.band.extents(), true, needs_smith(frequencies));
  return grid_polled(options, [&](bool& abandoned) {
    return grid_of(m, frequencies, response, options, method, abandoned);
  });
}

}  // namespace model_internal

std::vector<complex> susceptibility_grid(const BandModel& m, std::span<const complex> frequencies, Response response,
                                         const GridOptions& options) {
  return model_internal::susceptibility_grid(m, frequencies, response, options, model_internal::GridMethod::fast);
}

std::vector<double> grid_momenta(int lattice_size) {
  if (lattice_size < 1 || lattice_size > MAX_LATTICE_SIZE) {
    throw std::invalid_argument("lindhard::grid_momenta: lattice_size = " + std::to_string(lattice_size) +
                                " is outside 1 .. " + std::to_string(MAX_LATTICE_SIZE));
  }
  std::vector<double> q(static_cast<std::size_t>(lattice_size));
  for (int i = 0; i < lattice_size; ++i) q[std::size_t(i)] = grid_momentum(i, lattice_size);
  return q;
}

std::size_t grid_point_count(const BandModel& m, std::size_t frequencies) {
  const BandTable band = tabulate_band(m);
  return frequencies * plan_points(band.extents, model_internal::has_square_symmetry(band)).size();
}

std::vector<complex> susceptibility_grid_share(const BandModel& m, std::span<const complex> frequencies,
                                               const GridShare& share, const GridOptions& options) {
  validate(m);
  check_threads("susceptibility_grid_share", options);
  check_share("susceptibility_grid_share", share);
  require_finite("susceptibility_grid_share", frequencies);
  const std::size_t mine = (frequencies.size() + share.parts - 1) / share.parts;
  require_fits("susceptibility_grid_share", mine, m.band.extents(), true, needs_smith(frequencies));
  return grid_polled(options, [&](bool& abandoned) { return share_of(m, frequencies, share, options, abandoned); });
}

std::vector<complex> assemble_grid(const BandModel& m, std::span<const complex> points, Response response) {
  validate(m);
  const BandTable band = model_internal::tabulate_band_unchecked(m);
  const bool symmetric = model_internal::has_square_symmetry(band);
  const auto wedge = plan_points(band.extents, symmetric);
  if (points.size() % wedge.size() != 0) {
    throw std::invalid_argument("lindhard::assemble_grid: " + std::to_string(points.size()) +
                                " values are not a whole number of frequencies of " + std::to_string(wedge.size()) +
                                " points");
  }
  const std::size_t frequencies = points.size() / wedge.size();
  require_fits("assemble_grid", frequencies, band.extents);
  const std::size_t block = m.band.points();
  std::vector<complex> result(frequencies * block);
  for (std::size_t n = 0; n < points.size(); ++n) {
    fill_orbit(result.data() + (n / wedge.size()) * block, band.extents[0], band.extents.back(),
               wedge[n % wedge.size()], response_of(m.hubbard_u, response, points[n]), symmetric);
  }
  return result;
}

namespace {

// chi0 at the q of `index` (already reduced modulo the extents) on the plan.
complex point_value(const Plan& plan, std::span<const int> extents, const int* index, complex z) {
  std::pair<int, int> point;
  if (plan.symmetric) {
    // The grid sums the orbit's wedge point and copies it: so does this.
    const int size = plan.size;
    const int a = std::min(index[0], size - index[0]), b = std::min(index[1], size - index[1]);
    point = {std::max(a, b), std::min(a, b)};
  } else {
    point = extents.size() == 2 ? std::pair{index[0], index[1]} : std::pair{index[0] * extents[1] + index[1], index[2]};
  }
  if (!one_division(plan, z)) return smith_chi0_at(plan, point, z);
  complex value;
  const int b = point.second;
  if (z.imag() != 0.0) {
    model_internal::division_points(plan.division, point.first, &b, 1, z, &value);
  } else {
    model_internal::static_points(plan.division, point.first, &b, 1, plan.degenerate == DegenerateTerms::limit,
                                  plan.beta, plan.tolerance, &value);
  }
  return value;
}

}  // namespace

std::vector<complex> bare_susceptibility(const BandModel& m, std::span<const int> q, std::span<const complex> z,
                                         DegenerateTerms degenerate) {
  validate(m);
  const std::span<const int> extents = m.band.extents();
  const std::size_t d = extents.size();
  if (q.size() != z.size() * d) {
    throw std::invalid_argument("lindhard::bare_susceptibility: " + std::to_string(q.size()) + " q indices for " +
                                std::to_string(z.size()) + " points of a table of " + std::to_string(d) +
                                " dimensions");
  }
  require_finite("bare_susceptibility", z);
  GridOptions options;
  options.degenerate = degenerate;
  const bool never = false;
  const Plan plan = make_plan(m, z, options, model_internal::GridMethod::fast, never);
  std::vector<complex> values(z.size());
  for (std::size_t p = 0; p < z.size(); ++p) {
    int index[3] = {0, 0, 0};
    for (std::size_t a = 0; a < d; ++a) index[a] = ((q[p * d + a] % extents[a]) + extents[a]) % extents[a];
    values[p] = point_value(plan, extents, index, z[p]);
  }
  return values;
}

complex bare_susceptibility(const BandModel& m, std::span<const int> q, complex z, DegenerateTerms degenerate) {
  validate(m);
  const std::span<const int> extents = m.band.extents();
  if (q.size() != extents.size()) {
    throw std::invalid_argument("lindhard::bare_susceptibility: q has " + std::to_string(q.size()) +
                                " indices for a table of " + std::to_string(extents.size()) + " dimensions");
  }
  return bare_susceptibility(m, q, std::span(&z, 1), degenerate)[0];
}

complex rpa_spin_susceptibility(const BandModel& m, std::span<const int> q, complex z, DegenerateTerms degenerate) {
  return rpa_spin_at<double>(m.hubbard_u, bare_susceptibility(m, q, z, degenerate));
}

complex rpa_charge_susceptibility(const BandModel& m, std::span<const int> q, complex z, DegenerateTerms degenerate) {
  return rpa_charge_at<double>(m.hubbard_u, bare_susceptibility(m, q, z, degenerate));
}

}  // namespace lindhard
