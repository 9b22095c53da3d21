// The bubble through the compact imaginary-time basis (lindhard/bubble/):
// built from either model type, its values returned flat in the table's
// row-major order, which the Python layer shapes.
#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <string>
#include <vector>

#include <pybind11/complex.h>
#include <pybind11/stl.h>

#include <lindhard/bubble/bubble.hpp>
#include <lindhard/model/band.hpp>
#include <lindhard/model/lindhard_sum.hpp>

#include "common.hpp"

namespace lindhard::python {
namespace {

// Builds a Bubble with the lock released, relaying progress and Ctrl-C through the poll callback
// that the construction calls.
Bubble make(const BandModel& model, double epsilon, int threads, bool check, py::object progress) {
  ProgressRelay relay(std::move(progress));
  BubbleOptions options;
  options.progress = relay.counter();
  options.epsilon = epsilon;
  options.threads = threads;
  // The Python flag picks between enforcing the certificate and skipping the check.
  options.check = check ? CertificateCheck::enforce : CertificateCheck::off;
  SignalCheck interrupted;  // Ctrl-C (signals.hpp)
  // Both captures are by reference, so relay and interrupted must outlive the construction, which
  // they do because it finishes inside this function.
  options.poll = [&interrupted, &relay] {
    interrupted();
    relay.report();
  };
  // An optional lets the Bubble be constructed inside the unlocked block and still live past it.
  std::optional<Bubble> bubble;
  {
    py::gil_scoped_release release;
    bubble.emplace(model, options);
  }
  // Called after the lock is held again, once construction has finished.
  relay.finish();
  // The Bubble is moved out of the optional rather than copied.
  return std::move(*bubble);
}

array<complex> values_of(const std::vector<complex>& v) { return array_of(v); }

// Copies the Matsubara indices into a vector; the array is taken as C-contiguous, so size()
// elements are read in order.
std::vector<long long> indices(const array<long long>& n) { return {n.data(), n.data() + n.size()}; }

}  // namespace

void bind_bubble(py::module_& m) {
  py::class_<Bubble>(m, "Bubble")
      .def_property_readonly("rank", &Bubble::rank)
      .def_property_readonly("frequencies", &Bubble::frequencies)
      .def_property_readonly("times", &Bubble::times)
      .def_property_readonly("extents", [](const Bubble& b) { return std::vector<int>(b.extents().begin(), b.extents().end()); })
      .def_property_readonly("beta", &Bubble::beta)
      // The basis's dimensionless frequencies w_l and the coefficients c_l(q)
      // ([l * points + q]): what a file keeps to evaluate the bubble again.
      .def_property_readonly("nodes", [](const Bubble& b) {
        // The basis frequencies copied into a list.
        return std::vector<double>(b.basis().frequencies().begin(), b.basis().frequencies().end());
      })
      .def_property_readonly("coefficients", [](const Bubble& b) {
        // A flat copy; the Python side reshapes it using rank and the number of points.
        const std::span<const double> c = b.coefficients();
        array<double> out(static_cast<py::ssize_t>(c.size()));
        std::copy(c.begin(), c.end(), out.mutable_data());
        return out;
      })
      .def("matsubara", [](const Bubble& b, const array<long long>& n) { return values_of(b.matsubara(indices(n))); })
      .def("spin", [](const Bubble& b, const array<long long>& n) { return values_of(b.spin(indices(n))); })
      .def("charge", [](const Bubble& b, const array<long long>& n) { return values_of(b.charge(indices(n))); })
      .def("tau", [](const Bubble& b, double t) {
        // The values at imaginary time t, returned as a new float array.
        const std::vector<double> v = b.tau(t);
        array<double> out(static_cast<py::ssize_t>(v.size()));
        std::copy(v.begin(), v.end(), out.mutable_data());
        return out;
      })
      .def_property_readonly("certificate", [](const Bubble& b) {
        // The certificate as a plain dict; worst_q becomes a tuple, and every other entry is a
        // scalar.
        const BubbleCertificate& c = b.certificate();
        py::dict d;
        d["epsilon"] = c.epsilon;
        d["basis_epsilon"] = c.basis_epsilon;
        d["rho_norm"] = c.rho_norm;
        d["bound"] = c.bound;
        d["samples"] = c.samples;
        d["seed"] = c.seed;
        d["max_deviation"] = c.max_deviation;
        d["worst_q"] = py::tuple(py::cast(c.worst_q));
        d["worst_m"] = c.worst_m;
        d["max_abs"] = c.max_abs;
        d["passed"] = c.passed;
        return d;
      });
  // A bubble from its kept coefficients: the values Bubble's own methods give,
  // bit for bit (chi_s and chi_c by the same rpa_*_at).
  m.def("stored_bubble_matsubara", [](const array<double>& nodes, double beta, const array<double>& coefficients,
                                      const array<long long>& n, double hubbard_u, int response) {
    // Evaluates from kept nodes and coefficients without a Bubble object; response 1 maps each
    // value through the spin RPA, 2 through the charge RPA, and any other value returns the bare
    // values.
    std::vector<complex> v = bubble_matsubara({nodes.data(), std::size_t(nodes.size())}, beta,
                                              {coefficients.data(), std::size_t(coefficients.size())}, indices(n));
    if (response == 1)
      for (complex& x : v) x = rpa_spin_at<double>(hubbard_u, x);
    if (response == 2)
      for (complex& x : v) x = rpa_charge_at<double>(hubbard_u, x);
    return values_of(v);
  });
  m.def("stored_bubble_tau", [](const array<double>& nodes, double beta, const array<double>& coefficients, double t) {
    // The imaginary-time counterpart of stored_bubble_matsubara, built from the same kept arrays.
    const std::vector<double> v =
        bubble_tau({nodes.data(), std::size_t(nodes.size())}, beta, {coefficients.data(), std::size_t(coefficients.size())}, t);
    array<double> out(static_cast<py::ssize_t>(v.size()));
    std::copy(v.begin(), v.end(), out.mutable_data());
    return out;
  });
  m.def("bubble_of_band", [](const BandModel& b, double epsilon, int threads, bool check, py::object progress) {
    // The progress object is moved into make, whose relay holds it for the whole construction.
    return make(b, epsilon, threads, check, std::move(progress));
  });
}

}  // namespace lindhard::python
