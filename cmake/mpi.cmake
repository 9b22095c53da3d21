# Finds MPI for lindhard::mpi (lindhard/mpi/), the grid and the studies spread
# over the ranks of a communicator: an archive of its own, so that
# liblindhard.a keeps needing only the standard library (Debian:
# libopenmpi-dev and openmpi-bin).
option(LINDHARD_MPI "Build lindhard::mpi when an MPI is found (default: ON)" ON)
set(LINDHARD_MPI_FOUND OFF)
if(LINDHARD_MPI AND NOT CMAKE_DISABLE_FIND_PACKAGE_MPI)
  find_package(MPI COMPONENTS CXX QUIET)
  if(MPI_CXX_FOUND)
    set(LINDHARD_MPI_FOUND ON)
    message(STATUS "lindhard: building lindhard::mpi with MPI ${MPI_CXX_VERSION}")
  else()
    message(STATUS "lindhard: no MPI found, lindhard::mpi is not built")
  endif()
endif()
