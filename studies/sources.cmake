file(GLOB LINDHARD_FOLDER_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*.cpp)
# Sources named *multiprecision* need MPFR and go into lindhard::multiprecision.
set(LINDHARD_FOLDER_MP_SOURCES ${LINDHARD_FOLDER_SOURCES})
list(FILTER LINDHARD_FOLDER_SOURCES EXCLUDE REGEX "multiprecision[^/]*$")
list(FILTER LINDHARD_FOLDER_MP_SOURCES INCLUDE REGEX "multiprecision[^/]*$")
target_sources(lindhard PRIVATE ${LINDHARD_FOLDER_SOURCES})
if(TARGET lindhard_multiprecision)
  target_sources(lindhard_multiprecision PRIVATE ${LINDHARD_FOLDER_MP_SOURCES})
endif()
