"""Result files (docs/formats.md): numpy's .npz with the values, their meshes
and the metadata as one JSON text, the layout lindhard-rpa grid -o FILE.npz
writes, or the same layout in HDF5 through h5py."""

import hashlib as _hashlib
import io as _io
import json as _json
import os as _os
import zipfile as _zipfile

import numpy as _np

from lindhard import _core

FORMAT = "lindhard-result"
FORMAT_VERSION = 1
# What the library's numbers mean; a file that says otherwise is refused.
CONVENTIONS = {"fourier_sign": -1, "chi0_per_spin": True, "hopping_sign": "plus", "momentum_grid": "2 pi i / L"}


class Result(dict):
    """A result with its meshes: a dict of arrays (chi0, chi_spin,
    chi_charge, momenta_0, ..., z, matsubara, ...) and `metadata`, a dict
    (model, beta, mu, density, U, conventions, how it was made)."""

    def __init__(self, arrays, metadata):
        super().__init__(arrays)
        self.metadata = metadata

    def bubble(self):
        """What evaluates a bubble's result again at any bosonic index or time
        from its kept coefficients, without computing it anew: an object with
        the methods of lindhard.Bubble (matsubara, chi_spin, chi_charge, tau,
        equal_time) giving the same bits."""
        if self.metadata.get("kind") != "bubble":
            raise ValueError(f"lindhard.Result.bubble: this result is a {self.metadata.get('kind')!r}, not a bubble")
        from lindhard import _bubble

        return _bubble.StoredBubble(self)

    def __repr__(self):
        return f"lindhard.Result(kind={self.metadata.get('kind')!r}, arrays={sorted(self)})"


def grid_result(model, z, degenerate="limit", threads=0):
    """chi0, chi_spin and chi_charge over the zone at the frequencies z (a
    scalar or 1-D), with the momenta per axis, as a Result for save()."""
    f = "lindhard.grid_result"
    zs = _np.atleast_1d(_np.asarray(z, dtype=_np.complex128))
    if zs.ndim != 1:
        raise ValueError(f"{f}: z must be a scalar or 1-D, not of shape {zs.shape}")
    arrays = {
        "chi0": model.chi0_grid(zs, degenerate=degenerate, threads=threads),
        "chi_spin": model.chi_spin_grid(zs, degenerate=degenerate, threads=threads),
        "chi_charge": model.chi_charge_grid(zs, degenerate=degenerate, threads=threads),
    }
    momenta(model, arrays)
    arrays["z"] = zs
    nu1 = 2 * _np.pi / model.beta
    matsubara = []
    for w in zs:  # the leading blocks at i nu_m, as the command line lays them out
        m = w.imag / nu1
        if w.real != 0 or m != round(m) or complex(0.0, 2 * round(m) * _np.pi / model.beta) != w:
            break
        matsubara.append(int(round(m)))
    arrays["matsubara"] = _np.array(matsubara, dtype=_np.int64)
    extra = {"degenerate_terms": degenerate}
    return Result(arrays, metadata_of("grid", model, arrays, extra))


def metadata_of(kind, model, arrays, extra):
    """The metadata every result carries (docs/formats.md), then extra's keys;
    a band table's model adds the table to arrays."""
    metadata = {
        "format": FORMAT,
        "format_version": FORMAT_VERSION,
        "kind": kind,
        "version": _core.__version__,
        "command": "python",
        "beta": model.beta,
        "chemical_potential": model.chemical_potential,
        "density": model.density(),
        "hubbard_u": model.hubbard_u,
        "model": _model_metadata(model, arrays),
        "conventions": dict(CONVENTIONS),
    }
    metadata.update(extra)
    return metadata


def momenta(model, arrays):
    """momenta_0, ... of the model's axes, 2 pi i / L_d as the library
    computes them (i * (2 pi / L_d), model/grid.hpp's grid_momentum)."""
    for axis, extent in enumerate(model.shape):
        arrays[f"momenta_{axis}"] = _np.arange(extent) * ((2 * _np.pi) / extent)


def _model_metadata(model, arrays):
    if hasattr(model, "lattice_size"):
        return {
            "lattice": "square",
            "lattice_size": model.lattice_size,
            "hopping": model.hopping,
            "next_hopping": model.next_hopping,
            "energy_offset": model.energy_offset,
        }
    band = _np.ascontiguousarray(model.band, dtype="<f8")
    arrays["band"] = band
    return {"lattice": "band", "extents": list(band.shape), "sha256": _hashlib.sha256(band.tobytes()).hexdigest()}


def save(path, result):
    """Writes a Result (from grid_result, instability_result,
    ordering_temperature_result, continued_result, bubble_result, tpsc_result
    or load) to path as .npz, or as HDF5 for a name ending in .h5
    (through h5py), in the layout of docs/formats.md. The bytes depend only on
    the result: no timestamps."""
    f = "lindhard.save"
    if not isinstance(result, Result):
        raise TypeError(f"{f}: result must be a lindhard.Result (from grid_result, bubble_result, ... or load), not {type(result).__name__}")
    text = _json.dumps(result.metadata, sort_keys=False)
    if str(path).endswith(".h5"):
        return _save_hdf5(f, path, result, text)
    if not str(path).endswith(".npz"):
        raise ValueError(f"{f}: {path} must end in .npz or .h5")
    members = list(result.items()) + [("metadata", _np.array(text))]
    with open(path, "wb") as out, _zipfile.ZipFile(out, "w", compression=_zipfile.ZIP_STORED) as archive:
        for name, value in members:
            info = _zipfile.ZipInfo(f"{name}.npy", date_time=(1980, 1, 1, 0, 0, 0))
            buffer = _io.BytesIO()
            _np.lib.format.write_array(buffer, _np.asarray(value, order="C"), allow_pickle=False)
            archive.writestr(info, buffer.getvalue())


def _h5py(function):
    try:
        import h5py
    except ImportError:
        raise ImportError(f"{function}: HDF5 files need h5py (Debian: python3-h5py)") from None
    return h5py


def _save_hdf5(function, path, result, text):
    """The same layout in HDF5: one dataset per array, the metadata as the
    root's attribute `metadata` (JSON) and its scalars as attributes of their
    own, no times recorded, so that the bytes depend on the result only."""
    h5py = _h5py(function)
    # The root group records no times either (its creation list is the file's).
    fcpl = h5py.h5p.create(h5py.h5p.FILE_CREATE)
    fcpl.set_obj_track_times(False)
    fcpl.set_link_creation_order(h5py.h5p.CRT_ORDER_TRACKED | h5py.h5p.CRT_ORDER_INDEXED)
    identifier = h5py.h5f.create(_os.fsencode(str(path)), h5py.h5f.ACC_TRUNC, fcpl=fcpl)
    with h5py.File(identifier) as out:
        for name, value in result.items():
            out.create_dataset(name, data=_np.asarray(value), track_times=False)
        out.attrs["metadata"] = text
        for key, value in result.metadata.items():
            if isinstance(value, (int, float, str)) and not isinstance(value, bool):
                out.attrs[key] = value
        for key, value in result.metadata.get("conventions", {}).items():
            out.attrs[f"conventions.{key}"] = value


def _read(function, path):
    if str(path).endswith(".h5"):
        h5py = _h5py(function)
        with h5py.File(path, "r") as data:
            if "metadata" not in data.attrs:
                raise ValueError(f"{function}: {path} has no metadata: not a lindhard result file")
            text = data.attrs["metadata"]
            arrays = {name: _np.asarray(data[name][()]) for name in data}
        return _json.loads(text if isinstance(text, str) else text.decode()), arrays
    with _np.load(path, allow_pickle=False) as data:
        if "metadata" not in data.files:
            raise ValueError(f"{function}: {path} has no metadata: not a lindhard result file")
        metadata = _json.loads(str(data["metadata"]))
        return metadata, {name: data[name] for name in data.files if name != "metadata"}


def load(path):
    """Reads a result file back as a Result, refusing one whose format or
    conventions differ from this library's (naming the field)."""
    f = "lindhard.load"
    if not _os.path.exists(path):
        raise FileNotFoundError(f"{f}: {path} does not exist")
    metadata, arrays = _read(f, path)
    if metadata.get("format") != FORMAT:
        raise ValueError(f"{f}: {path}: format is {metadata.get('format')!r}, not {FORMAT!r}")
    if not isinstance(metadata.get("format_version"), int) or metadata["format_version"] > FORMAT_VERSION:
        raise ValueError(f"{f}: {path}: format_version {metadata.get('format_version')!r} is newer than {FORMAT_VERSION}")
    conventions = metadata.get("conventions", {})
    for field, value in CONVENTIONS.items():
        if conventions.get(field) != value:
            raise ValueError(
                f"{f}: {path}: conventions.{field} is {conventions.get(field)!r}, the library's is {value!r}; "
                "its numbers would be read under another convention"
            )
    if metadata.get("model", {}).get("lattice") == "band" and "band" in arrays:
        digest = _hashlib.sha256(_np.ascontiguousarray(arrays["band"], dtype="<f8").tobytes()).hexdigest()
        if digest != metadata["model"].get("sha256"):
            raise ValueError(f"{f}: {path}: the band table's sha256 is not the one recorded")
    return Result(arrays, metadata)
