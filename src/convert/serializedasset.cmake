# The route from a render style's serialized asset to the common model.
target_sources(norva_objects PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/SerializedAssetToCommonTexture.cpp
)
