# The Python module: pybind11 and an interpreter that imports numpy. The
# interpreter is Python3_EXECUTABLE when given; otherwise the first of the
# system's /usr/bin/python3 and the python3 on PATH that imports numpy (a
# pyenv or virtualenv interpreter first on PATH often cannot import the
# system's numpy). LINDHARD_PYTHON defaults to ON when all of it is found,
# except in sanitized and fuzzing builds, whose library a plain interpreter
# cannot load.
set(LINDHARD_PYTHON_FOUND OFF)
if(NOT Python3_EXECUTABLE)
  find_program(LINDHARD_SYSTEM_PYTHON python3 PATHS /usr/bin NO_DEFAULT_PATH)
  find_program(LINDHARD_PATH_PYTHON python3)
  mark_as_advanced(LINDHARD_SYSTEM_PYTHON LINDHARD_PATH_PYTHON)
  foreach(candidate IN ITEMS ${LINDHARD_SYSTEM_PYTHON} ${LINDHARD_PATH_PYTHON})
    execute_process(COMMAND ${candidate} -c "import numpy" RESULT_VARIABLE status OUTPUT_QUIET ERROR_QUIET)
    if(status EQUAL 0)
      set(Python3_EXECUTABLE ${candidate} CACHE FILEPATH "The Python interpreter the module is built for")
      break()
    endif()
  endforeach()
endif()
find_package(Python3 QUIET COMPONENTS Interpreter Development.Module)
if(Python3_FOUND)
  # Found after Python3, pybind11 builds for that same interpreter.
  find_package(pybind11 CONFIG QUIET)
  execute_process(COMMAND ${Python3_EXECUTABLE} -c "import numpy" RESULT_VARIABLE status OUTPUT_QUIET ERROR_QUIET)
  if(pybind11_FOUND AND status EQUAL 0)
    set(LINDHARD_PYTHON_FOUND ON)
  elseif(NOT pybind11_FOUND)
    set(LINDHARD_PYTHON_MISSING "pybind11 was not found (Debian: pybind11-dev)")
  else()
    set(LINDHARD_PYTHON_MISSING "${Python3_EXECUTABLE} cannot import numpy (Debian: python3-numpy, or choose "
                                "another interpreter with -DPython3_EXECUTABLE=...)")
  endif()
elseif(Python3_EXECUTABLE)
  set(LINDHARD_PYTHON_MISSING "no headers for ${Python3_EXECUTABLE} (Debian: python3-dev)")
else()
  set(LINDHARD_PYTHON_MISSING "no Python 3 that imports numpy was found (Debian: python3-numpy)")
endif()
set(LINDHARD_PYTHON_DEFAULT ${LINDHARD_PYTHON_FOUND})
if(LINDHARD_SANITIZE OR LINDHARD_FUZZ)
  set(LINDHARD_PYTHON_DEFAULT OFF)
endif()
option(LINDHARD_PYTHON "Build the Python module (default: ON when pybind11 and a Python with numpy are found)"
       ${LINDHARD_PYTHON_DEFAULT})
if(LINDHARD_PYTHON AND NOT LINDHARD_PYTHON_FOUND)
  message(FATAL_ERROR "LINDHARD_PYTHON is ON but pybind11 (Debian: pybind11-dev) or a Python 3 with its headers "
                      "that imports numpy (python3-dev, python3-numpy) was not found. Choose the interpreter "
                      "with -DPython3_EXECUTABLE=..., or turn LINDHARD_PYTHON off.")
endif()
if(LINDHARD_PYTHON)
  message(STATUS "Python module for ${Python3_EXECUTABLE} (Python ${Python3_VERSION})")
elseif(NOT LINDHARD_PYTHON_FOUND)
  message(STATUS "The Python module is not built: ${LINDHARD_PYTHON_MISSING}")
endif()
