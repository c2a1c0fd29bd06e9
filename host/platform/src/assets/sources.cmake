# Asset API sources.
target_sources(corvane_platform PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/Interfaces.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ModelDefinition.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ModelInstance.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ModelProperty.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ModelValues.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Testing.cpp
)
include(${CMAKE_CURRENT_LIST_DIR}/serialization/sources.cmake)
