"""Libraries and the assets they make: ids, summaries, properties."""

import pytest

import norva_velmar as nv
from conftest import SAMPLE_LIBRARY

SAMPLE_IDS = ["brick", "frosted-glass", "brushed-steel", "brick-color", "brick-bump"]


def test_library_lists_and_makes_its_assets(library):
    assert library.identifier == "norva-samples"
    assert library.asset_ids() == SAMPLE_IDS
    assert len(library) == 5
    assert "brick" in library and "oak" not in library and 5 not in library
    assert [asset.id for asset in library] == SAMPLE_IDS
    with pytest.raises(KeyError):
        library["oak"]


@pytest.mark.parametrize(
    "id, schema, asset_type, name, keywords, categories",
    [
        ("brick", "GenericSchema", "materialappearance", "Red brick", ["brick", "masonry"], ["Masonry"]),
        ("brushed-steel", "MetalSchema", "materialappearance", "Brushed steel", ["metal", "steel"], ["Metal"]),
        ("brick-color", "UnifiedBitmapSchema", "texture", "Brick colour", ["bitmap"], ["Textures"]),
    ],
)
def test_asset_summary(library, id, schema, asset_type, name, keywords, categories):
    asset = library[id]
    assert (asset.id, asset.schema, asset.type, asset.name) == (id, schema, asset_type, name)
    assert (asset.keywords, asset.categories) == (keywords, categories)
    assert (asset.definition, asset.library) == (id, "norva-samples")


@pytest.mark.parametrize(
    "id, name, type, unit, flags, values",
    [
        ("brick", "UIName", "text", None, 0, ("Red brick",)),
        ("brick", "generic_glossiness", "scalar", "", 0, (0.15,)),
        ("frosted-glass", "generic_diffuse", "color", None, 0, ((0.85, 0.92, 0.95, 1.0),)),
        ("brushed-steel", "metal_finish", "choicelist", None, 0, ("metal_finish_brushed",)),
        ("brick-color", "unifiedbitmap_Bitmap", "uri", None, 1, ("maps/brick-color.png",)),
        ("brick-color", "texture_RealWorldScaleX", "scalar", "cm", 0, (60.0,)),
        ("brick-color", "texture_URepeat", "boolean", None, 0, (True,)),
    ],
)
def test_property_values(library, id, name, type, unit, flags, values):
    property = library[id].properties[name]
    assert (property.name, property.type, property.unit, property.flags) == (name, type, unit, flags)
    assert property.values == values
    assert property.value == values[0]
    assert property.connections == ()
    # 60.0 is a float, True a bool: equal values of another Python type fail.
    assert [value.__class__ for value in property.values] == [value.__class__ for value in values]


def test_properties_keep_the_definitions_order_and_are_read_only(library):
    properties = library["brick"].properties
    assert list(properties) == [
        "UIName", "generic_diffuse", "generic_bump_map", "generic_bump_amount", "generic_glossiness",
        "generic_transparency",
    ]
    with pytest.raises(TypeError):
        properties["UIName"] = None
    assert properties.get("missing") is None


def test_choice_lists_name_their_entries(library):
    finish = library["brushed-steel"].properties["metal_finish"]
    assert finish.choices == (
        "metal_finish_polished", "metal_finish_semi_polished", "metal_finish_satin", "metal_finish_brushed",
    )
    assert library["brick"].properties["UIName"].choices == ()


def test_texture_properties_give_the_connected_assets(library):
    diffuse = library["brick"].properties["generic_diffuse"]
    assert (diffuse.type, diffuse.values) == ("texture", ())
    (bitmap,) = diffuse.connections
    assert isinstance(bitmap, nv.Asset) and isinstance(diffuse.value, nv.Asset)
    assert (bitmap.definition, bitmap.schema) == ("brick-color", "UnifiedBitmapSchema")
    assert bitmap.properties["unifiedbitmap_Bitmap"].value == "maps/brick-color.png"
    # A connected asset is known by its own instance id, not by its library's.
    assert bitmap.id not in SAMPLE_IDS and bitmap.id


def test_refused_library_says_where_and_why(folder):
    (folder / "library.json").write_text(
        '{"format": 1, "identifier": "woods", "assets": [\n'
        ' {"id": "oak", "schema": "GenericSchema", "type": "materialappearance", "properties": [\n'
        '  {"name": "generic_glossiness", "type": "scalar", "values": [1.3], "minimum": 0, "maximum": 1}]}]}\n'
    )
    with pytest.raises(nv.LibraryError) as raised:
        nv.Library(folder)
    error = raised.value
    assert isinstance(error, nv.Error)
    assert error.file == str(folder / "library.json")
    assert (error.line, error.column) != (0, 0) and error.line == 3
    assert error.reason == "scalar 'generic_glossiness' value 1.3 is above its maximum 1"
    assert str(error) == f"{error.file}:{error.line}:{error.column}: {error.reason}"


def test_missing_library(folder):
    with pytest.raises(nv.LibraryError, match="no file or folder") as raised:
        nv.Library(folder / "nowhere")
    assert (raised.value.line, raised.value.column) == (0, 0)
