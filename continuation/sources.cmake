target_sources(lindhard PRIVATE ${CMAKE_CURRENT_LIST_DIR}/pade.cpp ${CMAKE_CURRENT_LIST_DIR}/pade_fraction.cpp)
if(TARGET lindhard_multiprecision)
  target_sources(lindhard_multiprecision PRIVATE ${CMAKE_CURRENT_LIST_DIR}/pade_multiprecision.cpp)
endif()
