# The asset-backed render style.
target_sources(norva_objects PRIVATE
)
