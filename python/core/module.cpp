// The extension lindhard._core. Its functions are documented, converted and
// broadcast by the pure-Python package around it (python/lindhard/).
#include <lindhard/config.hpp>

#include <cctype>
#include <new>
#include <stdexcept>
#include <string>

#include <lindhard/continuation/pade_fraction.hpp>
#include <lindhard/model/grid.hpp>

#include "common.hpp"

namespace lindhard::python {
void bind_transforms(py::module_& m);
void bind_fft_any(py::module_& m);
void bind_model(py::module_& m);
void bind_band(py::module_& m);
void bind_bubble(py::module_& m);
void bind_imaginary_time(py::module_& m);
void bind_tpsc(py::module_& m);
void bind_continuation(py::module_& m);
#if LINDHARD_HAS_MPFR
void bind_nevanlinna(py::module_& m);
#endif

namespace {

// The library's messages begin with the C++ function or class that refused
// ("lindhard::Tpsc: ", "lindhard::FftPlan::plan: "), which no Python caller
// called: Python sees what was wrong without those names.
std::string without_cpp_names(std::string text) {
  static const std::string prefix = "lindhard::";
  for (std::size_t at = text.find(prefix); at != std::string::npos; at = text.find(prefix, at)) {
    std::size_t end = at + prefix.size();
    while (end < text.size()) {
      if (std::isalnum(static_cast<unsigned char>(text[end])) != 0 || text[end] == '_') {
        ++end;
      } else if (text.compare(end, 2, "::") == 0) {
        end += 2;
      } else {
        break;
      }
    }
    if (text.compare(end, 2, ": ") == 0) {
      text.erase(at, end + 2 - at);
    } else {
      at = end;
    }
  }
  return text;
}

// The public function of the package that made the failing call, as its
// caller knows it ("lindhard.Model.chi0_grid", "lindhard.tau_to_freq"): the
// innermost frame of the package whose qualified name has no private or
// local part, and is the package's own or a method of its classes. Empty when there is none (or Python cannot say).
std::string python_caller() {
  try {
    py::object frame = py::module_::import("sys").attr("_getframe")(0);
    for (int depth = 0; depth < 32 && !frame.is_none(); ++depth, frame = frame.attr("f_back")) {
      const py::object module = frame.attr("f_globals").attr("get")("__name__", "");
      const std::string name = py::str(module);
      if (name != "lindhard" && name.rfind("lindhard.", 0) != 0) break;  // left the package
      const py::object code = frame.attr("f_code");
      std::string qualified = py::str(py::hasattr(code, "co_qualname") ? code.attr("co_qualname")
                                                                        : code.attr("co_name"));
      // Model.__init__, Pade.__call__: the class, as the caller wrote it.
      const std::size_t last = qualified.rfind(".__");
      if (last != std::string::npos && qualified.size() > last + 5 &&
          qualified.compare(qualified.size() - 2, 2, "__") == 0) {
        qualified.erase(last);
      }
      if (qualified.empty() || qualified.front() == '_' || qualified.find(".<") != std::string::npos ||
          qualified.find("._") != std::string::npos || qualified.front() == '<') {
        continue;
      }
      // A function of a private module (lindhard._bubble) is a helper unless
      // the package exports it; its classes' methods are the package's.
      if (name != "lindhard" && qualified.find('.') == std::string::npos &&
          !py::hasattr(py::module_::import("lindhard"), qualified.c_str())) {
        continue;
      }
      return "lindhard." + qualified;
    }
  } catch (const std::exception&) {
  }
  return {};
}

// What Python sees of a library message: named by the package's function
// instead of the C++ one.
std::string python_message(const char* what) {
  std::string text = without_cpp_names(what);
  if (text.rfind("lindhard.", 0) == 0) return text;
  const std::string caller = python_caller();
  return caller.empty() ? text : caller + ": " + text;
}

// The Python exceptions pybind11 would raise, with the messages above; a
// failed allocation a MemoryError in plain words instead of "std::bad_alloc".
void translate_library_errors(py::module_& m) {
  static py::handle breakdown = m.attr("PadeBreakdown");
  py::register_exception_translator([](std::exception_ptr error) {
    try {
      std::rethrow_exception(error);
    } catch (const py::builtin_exception&) {
      throw;  // the binding's own, already in Python's terms
    } catch (const PadeBreakdown& e) {
      PyErr_SetString(breakdown.ptr(), python_message(e.what()).c_str());
    } catch (const ResultTooLarge& e) {
      PyErr_SetString(PyExc_MemoryError, python_message(e.what()).c_str());
    } catch (const std::bad_alloc&) {
      PyErr_SetString(PyExc_MemoryError,
                      python_message("not enough memory: an allocation this call needs failed (free memory, or ask "
                                     "for a smaller lattice or fewer frequencies)")
                          .c_str());
    } catch (const std::out_of_range& e) {
      PyErr_SetString(PyExc_IndexError, python_message(e.what()).c_str());
    } catch (const std::overflow_error& e) {
      PyErr_SetString(PyExc_OverflowError, python_message(e.what()).c_str());
    } catch (const std::invalid_argument& e) {
      PyErr_SetString(PyExc_ValueError, python_message(e.what()).c_str());
    } catch (const std::domain_error& e) {
      PyErr_SetString(PyExc_ValueError, python_message(e.what()).c_str());
    } catch (const std::length_error& e) {
      PyErr_SetString(PyExc_ValueError, python_message(e.what()).c_str());
    } catch (const std::range_error& e) {
      PyErr_SetString(PyExc_ValueError, python_message(e.what()).c_str());
    } catch (const std::runtime_error& e) {
      PyErr_SetString(PyExc_RuntimeError, python_message(e.what()).c_str());
    } catch (const std::logic_error& e) {
      PyErr_SetString(PyExc_RuntimeError, python_message(e.what()).c_str());
    }
  });
}

}  // namespace
}  // namespace lindhard::python

PYBIND11_MODULE(_core, m) {
  m.doc() = "The compiled core of the lindhard package; use the package, not this module.";
  m.attr("__version__") = LINDHARD_VERSION;  // project(lindhard VERSION ...) through <lindhard/config.hpp>
  lindhard::python::bind_transforms(m);
  lindhard::python::bind_fft_any(m);
  lindhard::python::bind_model(m);
  lindhard::python::bind_band(m);
  lindhard::python::bind_bubble(m);
  lindhard::python::bind_imaginary_time(m);
  lindhard::python::bind_tpsc(m);
  lindhard::python::bind_continuation(m);
#if LINDHARD_HAS_MPFR
  lindhard::python::bind_nevanlinna(m);
#endif
  // Last: tried before pybind11's own translations.
  lindhard::python::translate_library_errors(m);
}
