# The asset-backed render style.
target_sources(norva_objects PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/VelmarRenderStyle.cpp
)
