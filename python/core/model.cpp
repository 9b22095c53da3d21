// The model, its response over the zone, the filling and the instability.
// The pointwise functions take the closed form's validated Parameters; the
// whole zone, the filling and the studies take the one model, a BandModel
// (the square lattice's from band_model(parameters), or any table). The array
// forms loop over 1-D arrays of one length (the Python layer broadcasts), with
// the interpreter released; the long ones poll for Ctrl-C (signals.hpp).
#include <memory>
#include <optional>
#include <span>
#include <utility>

#include <pybind11/complex.h>
#include <pybind11/stl.h>

#include <lindhard/model/band.hpp>
#include <lindhard/model/filling.hpp>
#include <lindhard/model/grid.hpp>
#include <lindhard/model/parametric.hpp>
#include <lindhard/studies/instability.hpp>

#include "common.hpp"

namespace lindhard::python {
namespace {

using Parameters = ModelParameters;

complex response_at(const Parameters& p, Response response, double qx, double qy, complex z, DegenerateTerms d) {
  switch (response) {
    case Response::spin:
      return rpa_spin_susceptibility(p, qx, qy, z, d);
    case Response::charge:
      return rpa_charge_susceptibility(p, qx, qy, z, d);
    case Response::bare:
      break;
  }
  return bare_susceptibility(p, qx, qy, z, d);
}

// The vector's storage handed to numpy without a copy: the array keeps the
// vector alive.
array<complex> adopt(std::vector<complex>&& values, std::vector<py::ssize_t> shape) {
  auto owned = std::make_unique<std::vector<complex>>(std::move(values));
  complex* data = owned->data();
  py::capsule owner(owned.get(), [](void* p) { delete static_cast<std::vector<complex>*>(p); });
  owned.release();
  return array<complex>(std::move(shape), data, owner);
}

// Grid options whose progress polls for signals (signals.hpp); `check` must
// outlive the computation.
GridOptions interruptible(DegenerateTerms degenerate, int threads, SignalCheck& check) {
  GridOptions options;
  options.degenerate = degenerate;
  options.threads = threads;
  // The calling thread polls by the clock while the workers compute, so that
  // Ctrl-C is answered within a fraction of a second at every lattice size.
  options.poll = [&check] { check(); };
  return options;
}

// The studies' static grid, as their own overloads taking a thread count
// compute it, polling for signals as it goes.
StaticGridSource interruptible_static_grid(int threads, SignalCheck& check) {
  return [threads, &check](const BandModel& q) {
    const complex zero{0.0, 0.0};
    return susceptibility_grid(q, std::span(&zero, 1), Response::bare,
                               interruptible(DegenerateTerms::limit, threads, check));
  };
}

std::vector<py::ssize_t> extents_of(const BandModel& m) { return {m.band.extents().begin(), m.band.extents().end()}; }

// The grid's values shaped (frequencies, L1, L2[, L3]).
std::vector<py::ssize_t> grid_shape(const BandModel& m, std::size_t values) {
  std::vector<py::ssize_t> shape = extents_of(m);
  shape.insert(shape.begin(), py::ssize_t(values / m.band.points()));
  return shape;
}

// (value, q*) with one momentum per axis of the table.
py::object instability_tuple(const BandModel& m, double value, const LeadingInstability& found) {
  if (m.band.dimensions() == 3) return py::make_tuple(value, py::make_tuple(found.qx, found.qy, found.qz));
  return py::make_tuple(value, py::make_tuple(found.qx, found.qy));
}

}  // namespace

void bind_continued_response(py::module_& m);  // continuation.cpp

void bind_model(py::module_& m) {
  m.attr("MAX_LATTICE_SIZE") = MAX_LATTICE_SIZE;
  m.def("grid_momenta", [](int lattice_size) {
    const std::vector<double> q = grid_momenta(lattice_size);
    return array<double>(py::ssize_t(q.size()), q.data());
  });
  // Responses and degenerate-term rules cross as the library's own enums, so
  // that no code number stands between the Python names and the library.
  py::enum_<Response>(m, "Response")
      .value("bare", Response::bare)
      .value("spin", Response::spin)
      .value("charge", Response::charge);
  py::enum_<DegenerateTerms>(m, "DegenerateTerms")
      .value("drop", DegenerateTerms::drop)
      .value("limit", DegenerateTerms::limit);
  // The defaults the Python layer offers are the library's own.
  m.attr("DEFAULT_DEGENERATE") = GridOptions{}.degenerate;
  bind_continued_response(m);

  py::class_<Parameters>(m, "Parameters")
      .def(py::init([](int lattice_size, double beta, double hubbard_u, double hopping, double next_hopping,
                       double energy_offset, double chemical_potential) {
             const Parameters p{lattice_size, beta, hubbard_u, hopping, next_hopping, energy_offset, chemical_potential};
             validate(p);
             return p;
           }),
           py::arg("lattice_size"), py::arg("beta"), py::arg("hubbard_u"), py::arg("hopping"),
           py::arg("next_hopping"), py::arg("energy_offset"), py::arg("chemical_potential"))
      .def_readonly("lattice_size", &Parameters::lattice_size)
      .def_readonly("beta", &Parameters::beta)
      .def_readonly("hubbard_u", &Parameters::hubbard_u)
      .def_readonly("hopping", &Parameters::hopping)
      .def_readonly("next_hopping", &Parameters::next_hopping)
      .def_readonly("energy_offset", &Parameters::energy_offset)
      .def_readonly("chemical_potential", &Parameters::chemical_potential);
  m.def("default_parameters", [] { return Parameters{}; });
  // Tabulating the band takes seconds on the largest lattices: it polls too.
  m.def("band_model", [](const Parameters& p) {
    SignalCheck check;
    py::gil_scoped_release unlocked;
    return band_model(p, [&check] { check(); });
  });

  // Scalar forms: one call, no arrays, for the small calls of scripts.
  m.def("band_energy_scalar", [](const Parameters& p, double kx, double ky) { return band_energy(p, kx, ky); });
  m.def("fermi_function_scalar", [](const Parameters& p, double e) { return fermi_function(p, e); });
  m.def("green_function_scalar",
        [](const Parameters& p, double kx, double ky, complex z) { return bare_green_function(p, kx, ky, z); });
  m.def("response_scalar", [](const Parameters& p, double qx, double qy, complex z, Response response,
                              DegenerateTerms degenerate) {
    py::gil_scoped_release unlocked;
    return response_at(p, response, qx, qy, z, degenerate);
  });

  m.def("band_energy", [](const Parameters& p, const array<double>& kx, const array<double>& ky) {
    return map_elements<double>("lindhard.Model.band_energy", [&p](double x, double y) { return band_energy(p, x, y); },
                                kx, ky);
  });
  m.def("fermi_function", [](const Parameters& p, const array<double>& e) {
    return map_elements<double>("lindhard.Model.fermi_function", [&p](double x) { return fermi_function(p, x); }, e);
  });
  m.def("green_function",
        [](const Parameters& p, const array<double>& kx, const array<double>& ky, const array<complex>& z) {
          return map_elements<complex>(
              "lindhard.Model.green_function",
              [&p](double x, double y, complex w) { return bare_green_function(p, x, y, w); }, kx, ky, z);
        });
  m.def("response", [](const Parameters& p, const array<double>& qx, const array<double>& qy,
                       const array<complex>& z, Response response, DegenerateTerms degenerate) {
    return map_elements<complex, 1>(
        "lindhard.Model.chi0",
        [&p, response, degenerate](double x, double y, complex w) { return response_at(p, response, x, y, w, degenerate); },
        qx, qy, z);
  });

  m.def("response_grid", [](const BandModel& b, const array<complex>& z, Response kind, DegenerateTerms degenerate,
                            int threads, py::object progress) {
    if (z.ndim() != 1) value_error("lindhard.Model.chi0_grid: z must be a scalar or 1-D");
    SignalCheck check;
    ProgressRelay relay(std::move(progress));
    GridOptions options = interruptible(degenerate, threads, check);
    options.progress = relay.counter();
    options.poll = [&check, &relay] {
      check();
      relay.report();
    };
    std::span<const complex> frequencies(z.data(), static_cast<std::size_t>(z.size()));
    std::vector<complex> values;
    {
      py::gil_scoped_release unlocked;
      values = susceptibility_grid(b, frequencies, kind, options);
    }
    relay.finish();
    std::vector<py::ssize_t> shape = extents_of(b);
    shape.insert(shape.begin(), z.size());
    return adopt(std::move(values), std::move(shape));
  });

  // The grid in shares and the studies on grids from elsewhere: what
  // comm= (mpi4py) in lindhard/__init__.py spreads over ranks.
  m.def("grid_point_count", [](const BandModel& b, std::size_t frequencies) {
    return grid_point_count(b, frequencies);
  });
  m.def("grid_share", [](const BandModel& b, const array<complex>& z, std::size_t part, std::size_t parts,
                         DegenerateTerms degenerate, int threads) {
    GridOptions options;
    options.degenerate = degenerate;
    options.threads = threads;
    std::span<const complex> frequencies(z.data(), static_cast<std::size_t>(z.size()));
    std::vector<complex> values;
    {
      py::gil_scoped_release unlocked;
      values = susceptibility_grid_share(b, frequencies, GridShare{part, parts}, options);
    }
    const auto count = static_cast<py::ssize_t>(values.size());
    return adopt(std::move(values), {count});
  });
  m.def("assemble_grid", [](const BandModel& b, const array<complex>& points, Response response) {
    std::span<const complex> values(points.data(), static_cast<std::size_t>(points.size()));
    std::vector<complex> grid = assemble_grid(b, values, response);
    std::vector<py::ssize_t> shape = grid_shape(b, grid.size());
    return adopt(std::move(grid), std::move(shape));
  });

  m.def("density", [](const BandModel& b) {
    py::gil_scoped_release unlocked;
    return density(b);
  });
  m.def("at_density", [](const BandModel& b, double n) {
    py::gil_scoped_release unlocked;
    return at_density(b, n);
  });

  m.def("leading_instability", [](const BandModel& b, int threads) {
    SignalCheck check;
    LeadingInstability found;
    {
      py::gil_scoped_release unlocked;
      found = leading_instability(b, interruptible_static_grid(threads, check));
    }
    return instability_tuple(b, found.critical_interaction, found);
  });
  // static_grid(model) returns the static chi0 grid as an array of the
  // table's shape or flat, complex128; called with the interpreter held.
  auto grid_source = [](py::function static_grid) -> StaticGridSource {
    return [static_grid](const BandModel& q) {
      const array<complex> values = py::cast<array<complex>>(static_grid(q));
      return std::vector<complex>(values.data(), values.data() + values.size());
    };
  };
  m.def("leading_instability_with", [grid_source](const BandModel& b, py::function static_grid) {
    const LeadingInstability found = leading_instability(b, grid_source(static_grid));
    return instability_tuple(b, found.critical_interaction, found);
  });
  m.def("ordering_temperature_with", [grid_source](const BandModel& b, double minimum_temperature,
                                                   std::optional<double> density,
                                                   py::function static_grid) -> py::object {
    OrderingOptions options;
    options.minimum_temperature = minimum_temperature;
    options.fixed_density = density;
    const auto found = ordering_temperature(b, options, grid_source(static_grid));
    if (!found) return py::none();
    return instability_tuple(b, found->temperature, found->instability);
  });
  m.def("ordering_temperature", [](const BandModel& b, double minimum_temperature, std::optional<double> density,
                                   int threads) -> py::object {
    OrderingOptions options;
    options.minimum_temperature = minimum_temperature;
    options.threads = threads;
    options.fixed_density = density;
    SignalCheck check;
    std::optional<OrderingTemperature> found;
    {
      py::gil_scoped_release unlocked;
      found = ordering_temperature(b, options, interruptible_static_grid(threads, check));
    }
    if (!found) return py::none();
    return instability_tuple(b, found->temperature, found->instability);
  });
}

}  // namespace lindhard::python
