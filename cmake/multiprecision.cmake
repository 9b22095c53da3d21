# Finds MPFR and GMP for lindhard::multiprecision (lindhard/multiprecision),
# the instances over lindhard::MultiprecisionReal: a library of its own, so
# that lindhard::lindhard keeps needing only the standard library (Debian:
# libmpfr-dev).
option(LINDHARD_MULTIPRECISION "Build lindhard::multiprecision when MPFR is found (default: ON)" ON)
set(LINDHARD_MPFR_FOUND OFF)
# CMAKE_DISABLE_FIND_PACKAGE_MPFR hides MPFR, as it would a find_package.
if(LINDHARD_MULTIPRECISION AND NOT CMAKE_DISABLE_FIND_PACKAGE_MPFR)
  find_path(LINDHARD_MPFR_INCLUDE_DIR mpfr.h)
  find_library(LINDHARD_MPFR_LIBRARY mpfr)
  find_library(LINDHARD_GMP_LIBRARY gmp)
  if(LINDHARD_MPFR_INCLUDE_DIR AND LINDHARD_MPFR_LIBRARY AND LINDHARD_GMP_LIBRARY)
    set(LINDHARD_MPFR_FOUND ON)
    message(STATUS "lindhard: building lindhard::multiprecision with ${LINDHARD_MPFR_LIBRARY}")
  else()
    message(STATUS "lindhard: MPFR not found, lindhard::multiprecision is not built")
  endif()
endif()
