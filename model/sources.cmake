target_sources(lindhard PRIVATE ${CMAKE_CURRENT_LIST_DIR}/model.cpp)
