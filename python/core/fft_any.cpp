// The n-dimensional transforms behind lindhard.fft, ifft, ..., irfftn: an
// FftPlan over the array's shape and the axes the Python layer has normalised,
// unnormalised (python/lindhard/_fft.py applies norm). Each returns a new array
// and leaves its argument unchanged.
#include <algorithm>
#include <cstdint>
#include <iterator>
#include <list>
#include <memory>
#include <mutex>
#include <tuple>
#include <vector>

#include <lindhard/fft/fft_plan.hpp>

#include <pybind11/stl.h>

#include "common.hpp"

namespace lindhard::python {
namespace {

std::vector<std::size_t> extents(const py::array& a) {
  std::vector<std::size_t> s(static_cast<std::size_t>(a.ndim()));
  for (py::ssize_t d = 0; d < a.ndim(); ++d) s[static_cast<std::size_t>(d)] = static_cast<std::size_t>(a.shape(d));
  return s;
}

std::vector<std::size_t> checked_axes(const char* function, const py::array& a, const std::vector<std::int64_t>& axes) {
  if (a.ndim() < 1) value_error(std::string(function) + ": a must have at least one axis, not shape ()");
  if (axes.empty()) value_error(std::string(function) + ": no axis to transform");
  std::vector<std::size_t> out;
  for (const std::int64_t axis : axes) {
    if (axis < 0 || axis >= a.ndim()) {
      value_error(std::string(function) + ": axis " + std::to_string(axis) + " is outside an array of " +
                  std::to_string(a.ndim()) + " dimensions");
    }
    if (a.shape(axis) < 1) {
      value_error(std::string(function) + ": invalid number of data points (0) along axis " + std::to_string(axis));
    }
    out.push_back(static_cast<std::size_t>(axis));
  }
  return out;
}

// The plans of the last calls, most recent first, as numpy.fft keeps its own:
// a loop over arrays of one shape then builds the twiddles (and, for a length
// with a large prime factor, Bluestein's chirp spectrum) once. A plan is
// immutable and its execution const, so calls on several Python threads share
// one; the lock guards the list only. A plan holds tables of the order of the
// sum of its transformed extents, never the data, so the list stays small.
std::shared_ptr<const FftPlan> cached_plan(const std::vector<std::size_t>& shape, FftKind kind,
                                           const std::vector<std::size_t>& axes, int threads) {
  struct Entry {
    std::vector<std::size_t> shape, axes;
    FftKind kind;
    int threads;
    std::shared_ptr<const FftPlan> plan;
  };
  constexpr std::size_t capacity = 16;
  static std::mutex lock;
  static std::list<Entry> entries;
  const auto same = [&](const Entry& e) {
    return std::tie(e.shape, e.axes, e.kind, e.threads) == std::tie(shape, axes, kind, threads);
  };
  {
    const std::lock_guard<std::mutex> guard(lock);
    const auto found = std::find_if(entries.begin(), entries.end(), same);
    if (found != entries.end()) {
      entries.splice(entries.begin(), entries, found);
      return entries.front().plan;
    }
  }
  // Built outside the lock: a large plan must not hold up the other threads'
  // transforms. Two threads may build the same plan; both are the same bits.
  auto plan = std::make_shared<const FftPlan>(shape, kind, axes, threads);
  const std::lock_guard<std::mutex> guard(lock);
  if (std::find_if(entries.begin(), entries.end(), same) == entries.end()) {
    entries.push_front(Entry{shape, axes, kind, threads, plan});
    if (entries.size() > capacity) entries.pop_back();
  }
  return plan;
}

int threads_of(const char* function, int workers) {
  if (workers < 1) value_error(std::string(function) + ": workers must be at least 1, got " + std::to_string(workers));
  return workers;
}

array<complex> complex_nd(const array<complex>& a, const std::vector<std::int64_t>& axes, int sign, int workers) {
  const char* function = "lindhard.fftn";
  const std::vector<std::size_t> ax = checked_axes(function, a, axes);
  const Direction direction = checked_sign(function, sign) < 0 ? Direction::forward : Direction::backward;
  const int threads = threads_of(function, workers);
  array<complex> out(shape_of(a));
  std::copy_n(a.data(), a.size(), out.mutable_data());
  if (out.size() == 0) return out;
  complex* data = out.mutable_data();
  {
    py::gil_scoped_release unlocked;
    const auto plan = cached_plan(extents(a), FftKind::complex, ax, threads);
    plan->execute({data, plan->size()}, direction);
  }
  return out;
}

array<complex> real_forward(const array<double>& a, const std::vector<std::int64_t>& axes, int workers) {
  const char* function = "lindhard.rfftn";
  const std::vector<std::size_t> ax = checked_axes(function, a, axes);
  const int threads = threads_of(function, workers);
  std::vector<py::ssize_t> shape = shape_of(a);
  shape[ax.back()] = shape[ax.back()] / 2 + 1;
  array<complex> out(shape);
  if (a.size() == 0) return out;
  const double* in = a.data();
  complex* data = out.mutable_data();
  {
    py::gil_scoped_release unlocked;
    const auto plan = cached_plan(extents(a), FftKind::real, ax, threads);
    plan->forward({in, plan->size()}, {data, plan->spectrum_size()});
  }
  return out;
}

// a holds the half spectrum: extent last_n/2 + 1 along the last named axis.
array<double> real_backward(const array<complex>& a, const std::vector<std::int64_t>& axes, std::int64_t last_n,
                            int workers) {
  const char* function = "lindhard.irfftn";
  const std::vector<std::size_t> ax = checked_axes(function, a, axes);
  const int threads = threads_of(function, workers);
  if (last_n < 1) value_error(std::string(function) + ": invalid number of data points (" + std::to_string(last_n) + ")");
  if (a.shape(static_cast<py::ssize_t>(ax.back())) != last_n / 2 + 1) {
    value_error(std::string(function) + ": the half spectrum has " +
                std::to_string(a.shape(static_cast<py::ssize_t>(ax.back()))) + " values along axis " +
                std::to_string(ax.back()) + ", not " + std::to_string(last_n / 2 + 1));
  }
  std::vector<py::ssize_t> shape = shape_of(a);
  shape[ax.back()] = static_cast<py::ssize_t>(last_n);
  array<double> out(shape);
  if (out.size() == 0) return out;
  std::vector<std::size_t> real_shape = extents(a);
  real_shape[ax.back()] = static_cast<std::size_t>(last_n);
  const complex* in = a.data();
  double* data = out.mutable_data();
  {
    py::gil_scoped_release unlocked;
    const auto plan = cached_plan(real_shape, FftKind::real, ax, threads);
    plan->backward({in, plan->spectrum_size()}, {data, plan->size()});
  }
  return out;
}

}  // namespace

void bind_fft_any(py::module_& m) {
  m.def("fftn", &complex_nd, py::arg("a"), py::arg("axes"), py::arg("sign"), py::arg("workers"));
  m.def("rfftn", &real_forward, py::arg("a"), py::arg("axes"), py::arg("workers"));
  m.def("irfftn", &real_backward, py::arg("a"), py::arg("axes"), py::arg("last_n"), py::arg("workers"));
}

}  // namespace lindhard::python
