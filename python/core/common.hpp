// What the binding files share: array types, argument checks whose messages
// name the argument, and the elementwise loop the broadcasting methods use.
//
// The pure-Python layer (python/lindhard/) converts and broadcasts the
// caller's arguments and checks their dtypes; the functions here take
// C-contiguous arrays of the exact dtype and check again what they rely on,
// so that no call, however made, reaches the library outside its contract.
#pragma once

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <algorithm>
#include <complex>
#include <cstddef>
#include <span>
#include <string>
#include <tuple>
#include <vector>

#include "signals.hpp"

namespace lindhard::python {

namespace py = pybind11;
using complex = std::complex<double>;

// C-contiguous arrays of exactly T. pybind11 converts other arguments only by
// numpy's safe casts; anything else is a TypeError.
template <class T>
using array = py::array_t<T, py::array::c_style>;

[[noreturn]] inline void value_error(const std::string& message) { throw py::value_error(message); }

// A 1-D array's values as a span, and a vector's as a new array.
inline std::span<const complex> span_of(const array<complex>& a) {
  return {a.data(), static_cast<std::size_t>(a.size())};
}

inline array<complex> array_of(const std::vector<complex>& values) {
  array<complex> out(static_cast<py::ssize_t>(values.size()));
  std::copy(values.begin(), values.end(), out.mutable_data());
  return out;
}

// A shape as numpy prints it: (8, 8), (4,), ().
inline std::string shape_text(const py::array& a) {
  std::string text = "(";
  for (py::ssize_t d = 0; d < a.ndim(); ++d) text += (d == 0 ? "" : ", ") + std::to_string(a.shape(d));
  return text + (a.ndim() == 1 ? ",)" : ")");
}

// The FFT sign of the raw routines, as the Python functions take it: exactly
// -1 (exp(-2 pi i jk/N), numpy.fft.fft) or +1.
inline int checked_sign(const char* function, int sign) {
  if (sign != -1 && sign != 1) value_error(std::string(function) + ": sign must be -1 or +1, got " + std::to_string(sign));
  return sign;
}

inline std::vector<py::ssize_t> shape_of(const py::array& a) { return {a.shape(), a.shape() + a.ndim()}; }

// out[i] = f(in[i]...) over 1-D arrays of one length, with the interpreter
// free to run other threads meanwhile. f may throw; the exception reaches
// Python once the lock is held again. Signals are polled every CheckEvery
// elements (signals.hpp): 1 where one element is a lattice sum, more where it
// costs little beside the clock.
template <class R, std::size_t CheckEvery = 1024, class F, class... A>
array<R> map_elements(const char* function, F f, const array<A>&... in) {
  const py::ssize_t n = (in.size(), ...);
  if (((in.ndim() != 1 || in.size() != n) || ...)) {
    value_error(std::string(function) + ": the arguments must be 1-D arrays of one length");
  }
  array<R> out(n);
  R* o = out.mutable_data();
  const auto pointers = std::make_tuple(in.data()...);
  {
    SignalCheck interrupted(CheckEvery);
    py::gil_scoped_release unlocked;
    for (py::ssize_t i = 0; i < n; ++i) {
      o[i] = std::apply([&](const A*... p) { return f(p[i]...); }, pointers);
      interrupted();
    }
  }
  return out;
}

}  // namespace lindhard::python
