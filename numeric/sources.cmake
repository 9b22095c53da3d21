if(TARGET lindhard_multiprecision)
  target_sources(lindhard_multiprecision PRIVATE ${CMAKE_CURRENT_LIST_DIR}/multiprecision.cpp)
endif()
