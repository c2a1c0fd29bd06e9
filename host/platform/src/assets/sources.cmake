# Asset API sources.
target_sources(corvane_platform PRIVATE
)
include(${CMAKE_CURRENT_LIST_DIR}/serialization/sources.cmake)
