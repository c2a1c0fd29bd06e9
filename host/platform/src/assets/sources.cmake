# Asset API sources.
target_sources(corvane_platform PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/Interfaces.cpp
)
include(${CMAKE_CURRENT_LIST_DIR}/serialization/sources.cmake)
