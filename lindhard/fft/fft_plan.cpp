/*
 * Builds and runs the checked multidimensional FFT. The constructor validates shape, axes and
 * threads, works out both sizes, and builds one shared Line per distinct transformed length, plus
 * twiddle tables when the last two axes of a complex plan are powers of two. Complex execution
 * then runs complex_fft_2d over each 2D block, or complex_axis along each transformed axis. Real
 * forward transforms the real axis first and then the others on the half spectrum; backward does
 * the reverse on a private copy. Every stage goes through parallel_for, which gives each thread
 * its own Workspace, so the const plan keeps no state between calls.
 */
#include <lindhard/fft/fft_plan.hpp>

#include <algorithm>
#include <cstring>
#include <exception>
#include <map>
#include <stdexcept>
#include <string>
#include <thread>

#include <lindhard/fft/any_length_detail.hpp>
#include <lindhard/fft/fft.hpp>
#include <lindhard/fft/fft_2d.hpp>

namespace lindhard {
namespace fft_internal {

// Built once by the constructor and held through a shared_ptr to const, so copies of a plan read
// the same tables and never write them.
struct PlanTables {
  // One line per axis of the shape (shared between axes of equal length);
  // empty for axes not transformed.
  std::vector<std::shared_ptr<const Line>> lines;
  // complex_fft_2d over the last two axes of every block, when those are the
  // transformed axes and both powers of two: the tables for max(2 rows, 2 columns) doubles.
  bool two_d = false;
  // Twiddle table filled by make_twiddle_table; read only by the two_d path in execute, with nw as
  // the first word of each call's index array and index_size as that array's length.
  std::vector<double> table;
  int nw = 0;
  std::size_t index_size = 0;
};

namespace {

// Clearing the lowest set bit leaves zero only for a single set bit: 8 & 7 == 0, but 6 & 5 == 4.
bool is_power_of_two(std::size_t n) { return n != 0 && (n & (n - 1)) == 0; }

// Formats like a Python tuple, so {4} gives "(4,)" and {2, 3} gives "(2, 3)".
std::string text(const std::vector<std::size_t>& v) {
  std::string s = "(";
  for (std::size_t i = 0; i < v.size(); ++i) s += (i ? ", " : "") + std::to_string(v[i]);
  return s + (v.size() == 1 ? ",)" : ")");
}

[[noreturn]] void refuse(const char* function, const std::string& what) {
  throw std::invalid_argument(std::string("lindhard::FftPlan::") + function + ": " + what);
}

void require_size(const char* function, const char* name, std::size_t got, std::size_t want) {
  if (got != want) {
    refuse(function, std::string(name) + ".size() " + std::to_string(got) + " differs from the plan's " +
                         std::to_string(want));
  }
}

// Runs fn(begin, end, workspace) over [0, tasks) in contiguous chunks, one per
// thread. Each task's result depends on the task alone, so the bits do not
// depend on the split.
template <class Fn>
void parallel_for(std::size_t tasks, int threads, std::size_t work, const Fn& fn) {
  // Never more threads than tasks, so every chunk below gets at least one task.
  const std::size_t t = std::min<std::size_t>(static_cast<std::size_t>(threads), tasks);
  // Below 2^15 values, the work runs on the calling thread with a single workspace.
  if (t <= 1 || work < (std::size_t{1} << 15)) {
    Workspace ws;
    fn(std::size_t{0}, tasks, ws);
    return;
  }
  // One slot per chunk, so an exception can be carried out of its thread; once all threads are
  // joined, the first filled slot is rethrown.
  std::vector<std::exception_ptr> errors(t);
  std::vector<std::thread> pool;
  pool.reserve(t - 1);
  auto body = [&](std::size_t k) {
    try {
      Workspace ws;
      // Chunk k covers [tasks*k/t, tasks*(k+1)/t). For tasks 10 and t 4, the bounds are 0, 2, 5,
      // 7, 10.
      fn(tasks * k / t, tasks * (k + 1) / t, ws);
    } catch (...) {
      errors[k] = std::current_exception();
    }
  };
  try {
    for (std::size_t k = 1; k < t; ++k) pool.emplace_back(body, k);
  } catch (...) {
    for (std::thread& th : pool) th.join();
    throw;
  }
  // The calling thread takes chunk 0 itself, so only t - 1 threads are spawned.
  body(0);
  for (std::thread& th : pool) th.join();
  for (const std::exception_ptr& e : errors) {
    if (e) std::rethrow_exception(e);
  }
}

struct AxisGeometry {
  std::size_t outer, n, inner;
};

// Views the row-major array as outer × n × inner, with element (o, t, i) at (o*n + t)*inner + i.
// Shape (2, 3, 4) along axis 1 gives outer 2, n 3, inner 4.
AxisGeometry geometry(const std::vector<std::size_t>& shape, std::size_t axis) {
  AxisGeometry g{1, shape[axis], 1};
  for (std::size_t a = 0; a < axis; ++a) g.outer *= shape[a];
  for (std::size_t a = axis + 1; a < shape.size(); ++a) g.inner *= shape[a];
  return g;
}

// The columns of a strided axis are gathered this many at a time.
constexpr std::size_t block = 8;

// Transforms every line along `axis` of a complex array of `shape` in place.
void complex_axis(complex* data, const std::vector<std::size_t>& shape, std::size_t axis, const Line& line,
                  Direction direction, int threads) {
  const AxisGeometry g = geometry(shape, axis);
  // A length-1 DFT is the identity.
  if (g.n == 1) return;
  const std::size_t total = g.outer * g.n * g.inner;
  // With inner 1, each line is contiguous and is transformed where it lies.
  if (g.inner == 1) {
    parallel_for(g.outer, threads, total, [&](std::size_t begin, std::size_t end, Workspace& ws) {
      for (std::size_t o = begin; o < end; ++o) line.execute(data + o * g.n, direction, ws);
    });
    return;
  }
  // Strided lines are handled in groups of up to 8 columns. inner 20 gives 3 blocks, the last one
  // 4 wide.
  const std::size_t blocks = (g.inner + block - 1) / block;
  parallel_for(g.outer * blocks, threads, total, [&](std::size_t begin, std::size_t end, Workspace& ws) {
    ws.line.resize(block * g.n);
    for (std::size_t task = begin; task < end; ++task) {
      // Each task is one (outer index, column block) pair.
      const std::size_t o = task / blocks, i0 = (task % blocks) * block;
      const std::size_t width = std::min(block, g.inner - i0);
      complex* base = data + o * g.n * g.inner + i0;
      // Gathers the block's columns into width contiguous lines of n values each, transforms them,
      // then scatters them back to the same places.
      for (std::size_t t = 0; t < g.n; ++t) {
        for (std::size_t b = 0; b < width; ++b) ws.line[b * g.n + t] = base[t * g.inner + b];
      }
      for (std::size_t b = 0; b < width; ++b) line.execute(ws.line.data() + b * g.n, direction, ws);
      for (std::size_t t = 0; t < g.n; ++t) {
        for (std::size_t b = 0; b < width; ++b) base[t * g.inner + b] = ws.line[b * g.n + t];
      }
    }
  });
}

}  // namespace
}  // namespace fft_internal

using fft_internal::complex;
using fft_internal::Line;
using fft_internal::PlanTables;
using fft_internal::Workspace;

FftPlan::FftPlan(std::vector<std::size_t> shape, FftKind kind, std::vector<std::size_t> axes, int threads)
    : shape_(std::move(shape)), axes_(std::move(axes)), kind_(kind), threads_(threads) {
  const char* function = "FftPlan";
  if (shape_.empty()) fft_internal::refuse(function, "shape () has no axis");
  if (kind_ != FftKind::complex && kind_ != FftKind::real) fft_internal::refuse(function, "unknown kind");
  if (threads_ < 0) fft_internal::refuse(function, "threads " + std::to_string(threads_) + " is negative");
  // hardware_concurrency may return 0, so at least one thread is kept.
  if (threads_ == 0) threads_ = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  for (const std::size_t e : shape_) {
    if (e == 0) fft_internal::refuse(function, "shape " + fft_internal::text(shape_) + " has an extent 0");
    // Checks before multiplying that size_ * e stays within 2^40, so the product cannot overflow.
    // With size_ 2^30 and e 2^11, the bound 2^40 / 2^11 = 2^29 is below 2^30, and the shape is
    // refused.
    if (size_ > (std::size_t{1} << 40) / e) {
      fft_internal::refuse(function, "shape " + fft_internal::text(shape_) + " has too many values");
    }
    size_ *= e;
  }
  if (axes_.empty()) {
    for (std::size_t a = 0; a < shape_.size(); ++a) axes_.push_back(a);
  }
  // Marks each axis as it is read, so a repeated axis is caught.
  std::vector<bool> seen(shape_.size(), false);
  for (const std::size_t a : axes_) {
    if (a >= shape_.size()) {
      fft_internal::refuse(function, "axis " + std::to_string(a) + " is outside shape " + fft_internal::text(shape_));
    }
    if (seen[a]) fft_internal::refuse(function, "axis " + std::to_string(a) + " is repeated in axes " +
                                                    fft_internal::text(axes_));
    seen[a] = true;
    if (shape_[a] > max_length) {
      fft_internal::refuse(function, "extent " + std::to_string(shape_[a]) + " along axis " + std::to_string(a) +
                                         " is beyond " + std::to_string(max_length));
    }
  }
  spectrum_shape_ = shape_;
  // The real axis is the last entry of axes_, whatever its position. n 6 gives 4 spectrum values
  // and n 7 also gives 4. Since n/2 + 1 <= n for every n >= 1, spectrum_size_ never exceeds size_.
  if (kind_ == FftKind::real) spectrum_shape_[axes_.back()] = shape_[axes_.back()] / 2 + 1;
  spectrum_size_ = 1;
  for (const std::size_t e : spectrum_shape_) spectrum_size_ *= e;

  auto tables = std::make_shared<PlanTables>();
  tables->lines.resize(shape_.size());
  // Axes of equal length share one Line.
  std::map<std::size_t, std::shared_ptr<const Line>> by_length;
  for (const std::size_t a : axes_) {
    auto& line = by_length[shape_[a]];
    if (!line) {
      try {
        line = std::make_shared<const Line>(shape_[a]);
      } catch (const std::invalid_argument& e) {
        // Drops that prefix's length of characters from Line's message and rethrows the rest under
        // this function's name.
        fft_internal::refuse(function, std::string(e.what()).substr(std::string("lindhard::FftPlan: ").size()));
      }
    }
    tables->lines[a] = line;
  }
  // The last two axes of 2D blocks, both powers of two: complex_fft_2d, bit for bit.
  const std::size_t d = shape_.size();
  // Only a complex plan transforming exactly the last two axes, in either order, with both extents
  // powers of two.
  if (kind_ == FftKind::complex && d >= 2 && axes_.size() == 2 &&
      std::min(axes_[0], axes_[1]) == d - 2 && std::max(axes_[0], axes_[1]) == d - 1 &&
      fft_internal::is_power_of_two(shape_[d - 2]) && fft_internal::is_power_of_two(shape_[d - 1])) {
    tables->two_d = true;
    // For 8 × 16 complex values, doubles is 32, nw 8 and log2n 5, so index_size is 2 + 2^2 = 6.
    const std::size_t doubles = 2 * std::max(shape_[d - 2], shape_[d - 1]);
    tables->nw = static_cast<int>(doubles / 4);
    int log2n = 0;
    while ((std::size_t{1} << log2n) < doubles) ++log2n;
    tables->index_size = 2 + (std::size_t{1} << ((log2n - 1) / 2));
    tables->table.assign(std::max<std::size_t>(doubles / 4, 1), 0.0);
    std::vector<int> index(tables->index_size, 0);
    // This index array is discarded once the table is built; each call starts a fresh index with
    // index[0] = nw and index[1] = 1.
    make_twiddle_table(tables->nw, index.data(), tables->table.data());
  }
  tables_ = std::move(tables);
}

// Each call's scratch comes from the Workspace in parallel_for, so concurrent calls on different
// data share only the read-only tables.
void FftPlan::execute(std::span<std::complex<double>> data, Direction direction) const {
  if (kind_ != FftKind::complex) fft_internal::refuse("execute", "the plan is for real data: use forward/backward");
  fft_internal::require_size("execute", "data", data.size(), size_);
  const PlanTables& t = *tables_;
  complex* values = data.data();
  if (t.two_d) {
    const std::size_t d = shape_.size(), rows = shape_[d - 2], columns = shape_[d - 1];
    // Every leading index picks one rows × columns block, and blocks are split across threads.
    const std::size_t blocks = size_ / (rows * columns);
    fft_internal::parallel_for(blocks, threads_, size_, [&](std::size_t begin, std::size_t end, Workspace& ws) {
      std::vector<double*> pointers(rows);
      ws.index.resize(t.index_size);
      for (std::size_t b = begin; b < end; ++b) {
        for (std::size_t r = 0; r < rows; ++r) {
          // complex_fft_2d takes row pointers and a row length in doubles, hence the 2 * columns
          // and the double* view of each complex row.
          pointers[r] = reinterpret_cast<double*>(values + (b * rows + r) * columns);
        }
        ws.index[0] = t.nw;
        ws.index[1] = 1;
        complex_fft_2d(static_cast<int>(rows), static_cast<int>(2 * columns), direction, pointers.data(),
                       ws.index.data(), const_cast<double*>(t.table.data()));
      }
    });
    return;
  }
  // Axes run from the last listed to the first, each one completing over the whole array before
  // the next starts.
  for (auto a = axes_.rbegin(); a != axes_.rend(); ++a) {
    fft_internal::complex_axis(values, shape_, *a, *t.lines[*a], direction, threads_);
  }
}

void FftPlan::execute(std::span<const std::complex<double>> in, std::span<std::complex<double>> out,
                      Direction direction) const {
  if (kind_ != FftKind::complex) fft_internal::refuse("execute", "the plan is for real data: use forward/backward");
  fft_internal::require_size("execute", "in", in.size(), size_);
  fft_internal::require_size("execute", "out", out.size(), size_);
  // memmove allows in and out to overlap partially; when they are the same memory, no copy is
  // needed.
  if (in.data() != out.data()) std::memmove(out.data(), in.data(), size_ * sizeof(complex));
  execute(out, direction);
}

void FftPlan::forward(std::span<const double> in, std::span<std::complex<double>> out) const {
  if (kind_ != FftKind::real) fft_internal::refuse("forward", "the plan is for complex data: use execute");
  fft_internal::require_size("forward", "in", in.size(), size_);
  fft_internal::require_size("forward", "out", out.size(), spectrum_size_);
  const PlanTables& t = *tables_;
  const std::size_t ra = axes_.back();
  const Line& line = *t.lines[ra];
  const fft_internal::AxisGeometry g = fft_internal::geometry(shape_, ra);
  const std::size_t h = g.n / 2 + 1;
  const double* x = in.data();
  complex* y = out.data();
  fft_internal::parallel_for(g.outer * g.inner, threads_, size_,
                             [&](std::size_t begin, std::size_t end, Workspace& ws) {
                               ws.line.resize(g.n);
                               for (std::size_t task = begin; task < end; ++task) {
                                 // Each task is one line along the real axis, read with stride
                                 // inner from the real input.
                                 const std::size_t o = task / g.inner, i = task % g.inner;
                                 const double* src = x + o * g.n * g.inner + i;
                                 for (std::size_t k = 0; k < g.n; ++k) ws.line[k] = complex(src[k * g.inner], 0.0);
                                 // A full n-point complex transform of the real line, of which
                                 // only the first h values are stored.
                                 line.execute(ws.line.data(), Direction::forward, ws);
                                 complex* dst = y + o * h * g.inner + i;
                                 for (std::size_t k = 0; k < h; ++k) dst[k * g.inner] = ws.line[k];
                               }
                             });
  // k runs from axes_.size() - 2 down to 0, over the spectrum's shape, since the real axis now has
  // h entries.
  for (std::size_t k = axes_.size() - 1; k-- > 0;) {
    fft_internal::complex_axis(y, spectrum_shape_, axes_[k], *t.lines[axes_[k]], Direction::forward, threads_);
  }
}

void FftPlan::backward(std::span<const std::complex<double>> in, std::span<double> out) const {
  if (kind_ != FftKind::real) fft_internal::refuse("backward", "the plan is for complex data: use execute");
  fft_internal::require_size("backward", "in", in.size(), spectrum_size_);
  fft_internal::require_size("backward", "out", out.size(), size_);
  const PlanTables& t = *tables_;
  const std::size_t ra = axes_.back();
  const Line& line = *t.lines[ra];
  const fft_internal::AxisGeometry g = fft_internal::geometry(shape_, ra);
  const std::size_t h = g.n / 2 + 1;
  const complex* spectrum = in.data();
  std::vector<complex> copy;
  // The other axes are transformed on a copy, so in stays untouched as the header promises.
  if (axes_.size() > 1) {
    copy.assign(in.begin(), in.end());
    for (std::size_t k = 0; k + 1 < axes_.size(); ++k) {
      fft_internal::complex_axis(copy.data(), spectrum_shape_, axes_[k], *t.lines[axes_[k]], Direction::backward,
                                 threads_);
    }
    spectrum = copy.data();
  }
  double* x = out.data();
  fft_internal::parallel_for(g.outer * g.inner, threads_, size_,
                             [&](std::size_t begin, std::size_t end, Workspace& ws) {
                               ws.line.resize(g.n);
                               for (std::size_t task = begin; task < end; ++task) {
                                 const std::size_t o = task / g.inner, i = task % g.inner;
                                 const complex* src = spectrum + o * h * g.inner + i;
                                 for (std::size_t k = 0; k < h; ++k) ws.line[k] = src[k * g.inner];
                                 // Rebuilds the upper half from Hermitian symmetry. For n 6 and h
                                 // 4, entry 4 takes conj of entry 2 and entry 5 takes conj of
                                 // entry 1. For n 5 and h 3, entries 3 and 4 take conj of entries
                                 // 2 and 1.
                                 for (std::size_t k = h; k < g.n; ++k) ws.line[k] = std::conj(ws.line[g.n - k]);
                                 line.execute(ws.line.data(), Direction::backward, ws);
                                 double* dst = x + o * g.n * g.inner + i;
                                 // Only real parts are kept, so any imaginary part that a real
                                 // signal's transform cannot have is dropped.
                                 for (std::size_t k = 0; k < g.n; ++k) dst[k * g.inner] = ws.line[k].real();
                               }
                             });
}

}  // namespace lindhard
