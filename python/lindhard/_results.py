"""Results with their meshes for lindhard.save (docs/formats.md): one builder
per kind of result, each giving a lindhard.Result whose members and metadata
are those lindhard-rpa SUBCOMMAND -o FILE.npz writes."""

import numpy as _np

from lindhard import _core
from lindhard._convert import real as _real
from lindhard._files import Result, metadata_of, momenta

__all__ = ["instability_result", "ordering_temperature_result", "continued_result", "bubble_result", "tpsc_result"]

# TPSC's scalars, one member each, one value per U (the command line's columns).
TPSC_SCALARS = (
    "density", "spin_vertex", "charge_vertex", "double_occupancy", "chemical_potential",
    "chemical_potential_level2", "trace_sigma_g1", "trace_sigma_g2", "spin_correlation_length",
)


def _floats(function, name, value, default):
    a = _np.asarray(default if value is None else value, dtype=_np.float64)
    if a.ndim > 1:
        raise ValueError(f"{function}: {name} must be a scalar or 1-D, not of shape {a.shape}")
    return a


def instability_result(model, beta=None, density=None, threads=0):
    """Model.leading_instability as a Result: critical_u, q_star (the
    momenta of q*, last axis one per lattice axis), beta and density, each
    with the shape of the sweep (() for one study; beta and density broadcast,
    each a scalar or 1-D; density None keeps the model's chemical potential)."""
    f = "lindhard.instability_result"
    betas = _floats(f, "beta", beta, model.beta)
    densities = None if density is None else _floats(f, "density", density, None)
    shape = _np.broadcast_shapes(betas.shape, () if densities is None else densities.shape)
    betas = _np.broadcast_to(betas, shape)
    u_c = _np.empty(shape)
    q = _np.empty(shape + (len(model.shape),))
    n = _np.empty(shape)
    for index in _np.ndindex(shape):
        m = model.replace(beta=float(betas[index]))._m
        if densities is not None:
            m = _core.at_density(m, float(_np.broadcast_to(densities, shape)[index]))
        u_c[index], q[index] = _core.leading_instability(m, threads)
        n[index] = _core.density(m)
    arrays = {"critical_u": u_c, "q_star": q, "beta": _np.array(betas, dtype=_np.float64), "density": n}
    extra = {} if densities is None else {"density_given": densities.tolist()}
    return Result(arrays, metadata_of("instability", model, arrays, extra))


def ordering_temperature_result(model, hubbard_u=None, minimum_temperature=1e-3, density=None, threads=0):
    """Model.ordering_temperature as a Result for U = hubbard_u (a scalar or
    1-D; the model's by default): hubbard_u, temperature (T*, NaN where the
    paramagnet is stable down to minimum_temperature), q_star (NaN there too),
    and chemical_potential and density at T* (density held when given)."""
    f = "lindhard.ordering_temperature_result"
    us = _floats(f, "hubbard_u", hubbard_u, model.hubbard_u)
    minimum_temperature = _real(f, "minimum_temperature", minimum_temperature)
    held = None if density is None else _real(f, "density", density)
    t = _np.full(us.shape, _np.nan)
    q = _np.full(us.shape + (len(model.shape),), _np.nan)
    mu = _np.full(us.shape, _np.nan)
    n = _np.full(us.shape, _np.nan)
    for index in _np.ndindex(us.shape):
        m = model.replace(hubbard_u=float(us[index]))._m
        found = _core.ordering_temperature(m, minimum_temperature, held, threads)
        if found is None:
            continue
        t[index], q[index] = found
        at = m.replace(1.0 / found[0], m.hubbard_u, m.chemical_potential)
        if held is not None:
            at = _core.at_density(at, held)
        mu[index], n[index] = at.chemical_potential, _core.density(at)
    arrays = {"hubbard_u": _np.array(us), "temperature": t, "q_star": q, "chemical_potential": mu, "density": n}
    extra = {"minimum_temperature": minimum_temperature}
    if held is not None:
        extra["density_given"] = held
    return Result(arrays, metadata_of("ordering_temperature", model, arrays, extra))


def continued_result(model, qx, qy, w, n_points=32, precision=256, method="pade"):
    """Model.continued_chi0 (full_output) as a Result: continued and exact at
    the 1-D w, the momenta q = (qx, qy), matsubara (the fitted indices
    1..n_points), and for method="nevanlinna" the Weyl disk's centre and
    radius; the errors and checks go to the metadata's certificate."""
    w = _np.atleast_1d(_np.asarray(w, dtype=_np.complex128))
    if w.ndim != 1:
        raise ValueError(f"lindhard.continued_result: w must be a scalar or 1-D, not of shape {w.shape}")
    continued, details = model.continued_chi0(qx, qy, w, n_points, precision, full_output=True, method=method)
    arrays = {"continued": continued, "exact": details["exact"], "w": w, "q": _np.array([qx, qy], dtype=_np.float64),
              "matsubara": _np.arange(1, n_points + 1, dtype=_np.int64)}
    certificate = {"max_error": details["max_error"], "l1_error": details["l1_error"]}
    if method == "nevanlinna":
        arrays["centre"], arrays["radius"] = details["centre"], details["radius"]
        certificate["max_radius"] = details["max_radius"]
        certificate["outside_disk"] = [int(i) for i in details["outside_disk"]]
    certificate["causality_violations"] = [int(i) for i in details["causality_violations"]]
    extra = {"method": method, "fit_points": n_points, "precision": details["precision"],
             "coefficient_count": details["coefficient_count"], "certificate": certificate}
    return Result(arrays, metadata_of("continuation", model, arrays, extra))


def bubble_result(model, matsubara=0, epsilon=1e-12, threads=0, check=True):
    """Model.bubble as a Result: chi0, chi_spin and chi_charge at the bosonic
    indices matsubara (a scalar or 1-D), the momenta, and what evaluates the
    bubble again at any index or time (Result.bubble()): dlr_nodes (the
    basis's dimensionless frequencies w_l), dlr_frequencies (w_l/beta) and
    dlr_times (beta tau_j), float64 (r,), and dlr_coefficients, float64
    (r, *lattice); the certificate goes to the metadata."""
    from lindhard import _bubble

    bubble = model.bubble(epsilon=epsilon, threads=threads, check=check)
    m = _np.atleast_1d(_np.asarray(matsubara))
    if m.ndim != 1 or (m.size and m.dtype.kind not in "iu"):
        raise TypeError(f"lindhard.bubble_result: matsubara must be integers, a scalar or 1-D, not {matsubara!r}")
    m = m.astype(_np.int64)
    arrays = {"chi0": bubble.matsubara(m), "chi_spin": bubble.chi_spin(m), "chi_charge": bubble.chi_charge(m)}
    momenta(model, arrays)
    # +0 real parts, as the command line writes them (complex arithmetic would give -0 for m < 0).
    arrays["z"] = _np.zeros(len(m), dtype=_np.complex128)
    arrays["z"].imag = 2.0 * m * _np.pi / model.beta
    arrays["matsubara"] = m
    arrays.update(_bubble.kept(bubble))
    certificate = dict(bubble.certificate)
    certificate["worst_q"] = list(certificate["worst_q"])
    extra = {"epsilon": epsilon, "rank": bubble.rank, "certificate": certificate}
    return Result(arrays, metadata_of("bubble", model, arrays, extra))


def tpsc_result(model, hubbard_u=None, density=None, epsilon=1e-12):
    """Model.tpsc for each U of hubbard_u (a scalar or 1-D; the model's by
    default) as a Result: hubbard_u, temperature, the scalars of TPSC_SCALARS
    and residual_spin, residual_charge (the sum rules'), each float64 with one
    value per U. density: electrons per site, both spins, as in Model.tpsc."""
    f = "lindhard.tpsc_result"
    us = _floats(f, "hubbard_u", hubbard_u, model.hubbard_u)
    values = {name: _np.empty(us.shape) for name in ("temperature",) + TPSC_SCALARS + ("residual_spin", "residual_charge")}
    for index in _np.ndindex(us.shape):
        t = model.replace(hubbard_u=float(us[index])).tpsc(density=density, epsilon=epsilon)
        values["temperature"][index] = 1.0 / model.beta
        for name in TPSC_SCALARS:
            values[name][index] = getattr(t, name)
        values["residual_spin"][index], values["residual_charge"][index] = t.sum_rule_residuals
    arrays = {"hubbard_u": _np.array(us), **values}
    extra = {"epsilon": epsilon, "level2": True}
    if density is not None:
        extra["density_given"] = _real(f, "density", density) / 2  # per spin, as everywhere in the metadata
    return Result(arrays, metadata_of("tpsc", model, arrays, extra))

