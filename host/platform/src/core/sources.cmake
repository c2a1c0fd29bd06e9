# The platform file stream and the pooled heap behind its storage.
target_sources(corvane_platform PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/FileDataStream.cpp
)
