// The model on a band given as a table (lindhard/model/band.hpp): a real
// array of 2 or 3 dimensions, element [i, j(, l)] the band at the reduced
// momenta 2 pi (i/L1, j/L2(, l/L3)). The grids come back shaped
// (frequencies, L1, L2(, L3)); q* as one momentum per axis.
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <pybind11/complex.h>
#include <pybind11/stl.h>

#include <lindhard/model/band.hpp>
#include <lindhard/model/filling.hpp>
#include <lindhard/model/grid.hpp>
#include <lindhard/studies/instability.hpp>

#include "common.hpp"

namespace lindhard::python {
namespace {

// The band's extents as numpy shape entries, one per axis, so 2 or 3 of them; the energies
// property and the grid's output shape are both built from this.
std::vector<py::ssize_t> extents_of(const BandModel& m) { return {m.band.extents().begin(), m.band.extents().end()}; }

// The momentum tuple has as many entries as the band has axes; qz is read only for a 3-D band.
py::tuple momentum_of(const BandModel& m, const LeadingInstability& found) {
  if (m.band.dimensions() == 3) return py::make_tuple(found.qx, found.qy, found.qz);
  return py::make_tuple(found.qx, found.qy);
}

// Same rule as momentum_of, for the grid indices of the instability.
py::tuple index_of(const BandModel& m, const LeadingInstability& found) {
  if (m.band.dimensions() == 3) return py::make_tuple(found.ix, found.iy, found.iz);
  return py::make_tuple(found.ix, found.iy);
}

}  // namespace

void bind_band(py::module_& m) {
  py::class_<BandModel>(m, "BandModel")
      .def(py::init([](const array<double>& energies, double beta, double hubbard_u, double chemical_potential) {
             // The rank is checked first, so the loop below only ever sees 2 or 3 axes.
             if (energies.ndim() != 2 && energies.ndim() != 3) {
               value_error("lindhard.Model: band must have 2 or 3 dimensions, not shape " + shape_text(energies));
             }
             std::vector<int> extents;
             for (py::ssize_t d = 0; d < energies.ndim(); ++d) {
               // Each axis is checked against MAX_BAND_POINTS before it is narrowed to int, so a
               // very long axis is refused rather than wrapped by the cast.
               if (energies.shape(d) > py::ssize_t(MAX_BAND_POINTS)) {
                 value_error("lindhard.Model: band of shape " + shape_text(energies) + " is too large");
               }
               extents.push_back(int(energies.shape(d)));
             }
             // The array type is C-contiguous, so this copies the values in row-major order,
             // element [i, j] at i * L2 + j; the model owns this copy and does not depend on the
             // numpy buffer afterwards.
             std::vector<double> values(energies.data(), energies.data() + energies.size());
             BandModel model{Band(std::move(extents), std::move(values)), beta, hubbard_u, chemical_potential};
             // The constructor and replace both run validate on the finished model before it
             // reaches Python.
             validate(model);
             return model;
           }),
           py::arg("energies"), py::arg("beta"), py::arg("hubbard_u"), py::arg("chemical_potential"))
      .def_readonly("beta", &BandModel::beta)
      .def_readonly("hubbard_u", &BandModel::hubbard_u)
      .def_readonly("chemical_potential", &BandModel::chemical_potential)
      .def_property_readonly("extents", [](const BandModel& b) { return py::tuple(py::cast(extents_of(b))); })
      .def_property_readonly("energies", [](const BandModel& b) {
        // A fresh array each time: changing it in Python does not change the model.
        array<double> out(extents_of(b));
        std::copy(b.band.energies().begin(), b.band.energies().end(), out.mutable_data());
        return out;
      })
      .def("replace", [](const BandModel& b, double beta, double hubbard_u, double chemical_potential) {
        // The band table is kept and only the three scalars change; the original model is left as
        // it was.
        BandModel model{b.band, beta, hubbard_u, chemical_potential};
        validate(model);
        return model;
      })
      .def("__eq__", [](const BandModel& a, const BandModel& b) { return a == b; });

  m.def("band_response_grid", [](const BandModel& b, const array<complex>& z, Response kind, DegenerateTerms d,
                                 int threads) {
    // A scalar z is expected to arrive here already as a 1-D array of length 1.
    if (z.ndim() != 1) value_error("lindhard.Model.chi0_grid: z must be a scalar or 1-D");
    GridOptions options;
    options.degenerate = d;
    options.threads = threads;
    SignalCheck check;
    // The poll captures check by reference; check outlives the grid call because both live in this
    // lambda's scope.
    options.poll = [&check] { check(); };
    std::span<const complex> frequencies(z.data(), static_cast<std::size_t>(z.size()));
    std::vector<complex> values;
    {
      // The frequencies span points into z's buffer, which the argument keeps alive while the lock
      // is released.
      py::gil_scoped_release unlocked;
      values = susceptibility_grid(b, frequencies, kind, options);
    }
    std::vector<py::ssize_t> shape = extents_of(b);
    // Frequency is the leading axis: 5 frequencies on an 8 by 8 band give shape (5, 8, 8), so
    // values must hold 320 entries in that order.
    shape.insert(shape.begin(), z.size());
    array<complex> out(shape);
    std::copy(values.begin(), values.end(), out.mutable_data());
    return out;
  });
  m.def("band_response_at", [](const BandModel& b, std::vector<int> q, complex z, Response kind, DegenerateTerms d) {
    py::gil_scoped_release unlocked;
    // Any kind other than spin or charge gives the bare chi0.
    return kind == Response::spin     ? rpa_spin_susceptibility(b, q, z, d)
           : kind == Response::charge ? rpa_charge_susceptibility(b, q, z, d)
                                      : bare_susceptibility(b, q, z, d);
  });
  m.def("band_density", [](const BandModel& b) {
    py::gil_scoped_release unlocked;
    return density(b);
  });
  m.def("band_at_density", [](const BandModel& b, double n) {
    py::gil_scoped_release unlocked;
    return at_density(b, n);
  });
  m.def("band_leading_instability", [](const BandModel& b, int threads) {
    LeadingInstability found;
    {
      py::gil_scoped_release unlocked;
      found = leading_instability(b, threads);
    }
    // Returns (critical interaction, momentum tuple, index tuple), each tuple sized to the band's
    // rank.
    return py::make_tuple(found.critical_interaction, momentum_of(b, found), index_of(b, found));
  });
  m.def("band_ordering_temperature", [](const BandModel& b, double minimum_temperature, std::optional<double> density,
                                        int threads) -> py::object {
    OrderingOptions options;
    options.minimum_temperature = minimum_temperature;
    options.threads = threads;
    options.fixed_density = density;
    std::optional<OrderingTemperature> found;
    {
      py::gil_scoped_release unlocked;
      found = ordering_temperature(b, options);
    }
    // None when ordering_temperature finds no temperature; otherwise the instability is reported
    // together with the temperature and the chemical potential found.
    if (!found) return py::none();
    return py::make_tuple(found->temperature, momentum_of(b, found->instability), index_of(b, found->instability),
                          found->chemical_potential);
  });
}

}  // namespace lindhard::python
