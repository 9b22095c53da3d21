# lindhard::multiprecision: the instances over lindhard::MultiprecisionReal
# (MPFR), a library of its own so that lindhard::lindhard keeps needing only
# the standard library. Built when MPFR and GMP are found (Debian: libmpfr-dev).
option(LINDHARD_MULTIPRECISION "Build lindhard::multiprecision when MPFR is found (default: ON)" ON)
# CMAKE_DISABLE_FIND_PACKAGE_MPFR hides MPFR, as it would a find_package.
if(LINDHARD_MULTIPRECISION AND NOT CMAKE_DISABLE_FIND_PACKAGE_MPFR)
  find_path(LINDHARD_MPFR_INCLUDE_DIR mpfr.h)
  find_library(LINDHARD_MPFR_LIBRARY mpfr)
  find_library(LINDHARD_GMP_LIBRARY gmp)
  if(LINDHARD_MPFR_INCLUDE_DIR AND LINDHARD_MPFR_LIBRARY AND LINDHARD_GMP_LIBRARY)
    add_library(lindhard_multiprecision STATIC)
    add_library(lindhard::multiprecision ALIAS lindhard_multiprecision)
    set_target_properties(lindhard_multiprecision PROPERTIES EXPORT_NAME multiprecision)
    target_include_directories(lindhard_multiprecision PUBLIC $<BUILD_INTERFACE:${LINDHARD_MPFR_INCLUDE_DIR}>)
    # Installed, the libraries are found by name, so the package can move.
    target_link_libraries(lindhard_multiprecision
                          PUBLIC lindhard $<BUILD_INTERFACE:${LINDHARD_MPFR_LIBRARY}> $<BUILD_INTERFACE:${LINDHARD_GMP_LIBRARY}>
                                 $<INSTALL_INTERFACE:mpfr> $<INSTALL_INTERFACE:gmp>
                          PRIVATE $<BUILD_INTERFACE:lindhard_warnings>)
    message(STATUS "lindhard: building lindhard::multiprecision with ${LINDHARD_MPFR_LIBRARY}")
  else()
    message(STATUS "lindhard: MPFR not found, lindhard::multiprecision is not built")
  endif()
endif()
