// TPSC on the square lattice's model: the library's Tpsc behind a small class;
// the arrays come back shaped (L, L).
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include <pybind11/stl.h>

#include <lindhard/model/band.hpp>
#include <lindhard/tpsc/tpsc.hpp>

#include "common.hpp"

namespace lindhard::python {

namespace {

// Copies a flat result into a new array shaped by the bubble's extents, e.g. (L, L) for an L x L
// lattice; std::copy writes every element of values, so values must hold no more than the product
// of the extents.
array<complex> lattice_array(const Tpsc& t, const std::vector<complex>& values) {
  const auto e = t.bubble().extents();
  array<complex> out(std::vector<py::ssize_t>(e.begin(), e.end()));
  std::copy(values.begin(), values.end(), out.mutable_data());
  return out;
}

}  // namespace

void bind_tpsc(py::module_& m) {
  py::class_<Tpsc>(m, "Tpsc")
      .def_property_readonly("density", &Tpsc::density)
      .def_property_readonly("spin_vertex", &Tpsc::spin_vertex)
      .def_property_readonly("charge_vertex", &Tpsc::charge_vertex)
      .def_property_readonly("double_occupancy", &Tpsc::double_occupancy)
      .def_property_readonly("chemical_potential", &Tpsc::chemical_potential)
      .def_property_readonly("chemical_potential_level2", &Tpsc::chemical_potential_level2)
      .def_property_readonly("trace_sigma_g1", &Tpsc::trace_sigma_g1)
      .def_property_readonly("trace_sigma_g2", &Tpsc::trace_sigma_g2)
      .def_property_readonly("spin_correlation_length", &Tpsc::spin_correlation_length)
      .def_property_readonly("sum_rule_residuals",
                             [](const Tpsc& t) { return py::make_tuple(t.sum_rule_residuals()[0], t.sum_rule_residuals()[1]); })
      .def("chi_spin", [](const Tpsc& t, long long n) { return lattice_array(t, t.chi_spin(n)); })
      .def("chi_charge", [](const Tpsc& t, long long n) { return lattice_array(t, t.chi_charge(n)); })
      .def("self_energy", [](const Tpsc& t, long long n) { return lattice_array(t, t.self_energy(n)); });
  // progress is a Python callable or None; with None the counter is empty, so the library gets no
  // progress callback and report and finish show nothing.
  m.def("tpsc", [](const ModelParameters& p, std::optional<double> density, double epsilon, py::object progress) {
    ProgressRelay relay(std::move(progress));
    TpscOptions options;
    options.progress = relay.counter();
    options.density = density;
    options.epsilon = epsilon;
    SignalCheck interrupted;  // Ctrl-C (signals.hpp)
    // The poll checks Ctrl-C first and then shows progress, both on the calling thread; it holds
    // interrupted and relay by reference.
    options.poll = [&interrupted, &relay] {
      interrupted();
      relay.report();
    };
    std::unique_ptr<Tpsc> tpsc;
    {
      py::gil_scoped_release release;
      // Building the model takes the same poll, so it can be interrupted too; an exception from
      // either step leaves the block, which takes the interpreter back on the way out.
      const BandModel model = band_model(p, options.poll);
      tpsc = std::make_unique<Tpsc>(model, options);
    }
    // With the interpreter held again, this shows the last count, which report misses if the work
    // ends between two polls.
    relay.finish();
    return tpsc;
  });
}

}  // namespace lindhard::python
