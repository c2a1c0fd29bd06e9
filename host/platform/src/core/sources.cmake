# The platform file stream and the pooled heap behind its storage, and the
# one file that asks the system where the library itself lies.
target_sources(corvane_platform PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/FileDataStream.cpp
  ${CMAKE_CURRENT_LIST_DIR}/LibraryLocation.cpp
)
target_link_libraries(corvane_platform PRIVATE ${CMAKE_DL_LIBS})
