// The one model (lindhard/model/band.hpp): a band table, a real array of 2
// or 3 dimensions, element [i, j(, l)] the band at the reduced momenta
// 2 pi (i/L1, j/L2(, l/L3)), with beta, U and mu. The grids, the filling and
// the studies on it are bound in model.cpp.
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

std::vector<py::ssize_t> extents_of(const BandModel& m) { return {m.band.extents().begin(), m.band.extents().end()}; }

}  // namespace

void bind_band(py::module_& m) {
  py::class_<BandModel>(m, "BandModel")
      .def(py::init([](const array<double>& energies, double beta, double hubbard_u, double chemical_potential) {
             if (energies.ndim() != 2 && energies.ndim() != 3) {
               value_error("lindhard.Model: band must have 2 or 3 dimensions, not shape " + shape_text(energies));
             }
             std::vector<int> extents;
             for (py::ssize_t d = 0; d < energies.ndim(); ++d) {
               if (energies.shape(d) > py::ssize_t(MAX_BAND_POINTS)) {
                 value_error("lindhard.Model: band of shape " + shape_text(energies) + " is too large");
               }
               extents.push_back(int(energies.shape(d)));
             }
             std::vector<double> values(energies.data(), energies.data() + energies.size());
             BandModel model{Band(std::move(extents), std::move(values)), beta, hubbard_u, chemical_potential};
             validate(model);
             return model;
           }),
           py::arg("energies"), py::arg("beta"), py::arg("hubbard_u"), py::arg("chemical_potential"))
      .def_readonly("beta", &BandModel::beta)
      .def_readonly("hubbard_u", &BandModel::hubbard_u)
      .def_readonly("chemical_potential", &BandModel::chemical_potential)
      .def_property_readonly("extents", [](const BandModel& b) { return py::tuple(py::cast(extents_of(b))); })
      .def_property_readonly("energies", [](const BandModel& b) {
        array<double> out(extents_of(b));
        std::copy(b.band.energies().begin(), b.band.energies().end(), out.mutable_data());
        return out;
      })
      .def("replace", [](const BandModel& b, double beta, double hubbard_u, double chemical_potential) {
        BandModel model{b.band, beta, hubbard_u, chemical_potential};
        validate(model);
        return model;
      })
      .def("__eq__", [](const BandModel& a, const BandModel& b) { return a == b; });

  m.def("band_response_at", [](const BandModel& b, std::vector<int> q, complex z, Response kind, DegenerateTerms d) {
    py::gil_scoped_release unlocked;
    return kind == Response::spin     ? rpa_spin_susceptibility(b, q, z, d)
           : kind == Response::charge ? rpa_charge_susceptibility(b, q, z, d)
                                      : bare_susceptibility(b, q, z, d);
  });
}

}  // namespace lindhard::python
