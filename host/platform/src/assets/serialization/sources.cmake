# Serializer and deserializer sources.
target_sources(corvane_platform PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/BlobFormat.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Deserializer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Serializer.cpp
)
