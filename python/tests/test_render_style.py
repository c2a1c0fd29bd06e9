"""The render-style record and the conversions both ways."""

import copy
import json
import pathlib

import pytest

import norva_velmar as nv
from conftest import SAMPLE_LIBRARY

BRICK_IMAGE = SAMPLE_LIBRARY / "maps" / "brick-color.png"

STYLE_MEMBERS = [
    ("diffuse_color", (0.5, 0.25, 0.125, 1.0)),
    ("diffuse_texture", "wood"),
    ("diffuse_factor", 0.5),
    ("ambient_color", (0.1, 0.2, 0.3, 0.4)),
    ("ambient_texture", "ambient"),
    ("ambient_factor", 0.25),
    ("emission_color", (1.0, 0.0, 0.0, 1.0)),
    ("emission_texture", "glow"),
    ("emission_factor", 2.0),
    ("specular_color", (0.9, 0.9, 0.9, 1.0)),
    ("specular_texture", "shine"),
    ("specular_factor", 0.75),
    ("shininess", 0.6),
    ("reflection", 0.125),
    ("transparency", 0.25),
    ("transparency_color", (0.0, 0.5, 1.0, 1.0)),
    ("bump_map", "relief"),
    ("cutout_texture", "holes"),
]


@pytest.mark.parametrize("member, value", STYLE_MEMBERS, ids=[m for m, _ in STYLE_MEMBERS])
def test_each_member_starts_unset_and_is_marked_alone(member, value):
    style = nv.RenderStyle()
    assert getattr(style, member) is None
    setattr(style, member, value)
    assert getattr(style, member) == value
    others = [other for other, _ in STYLE_MEMBERS if other != member]
    assert [getattr(style, other) for other in others] == [None] * len(others)
    with pytest.raises(TypeError, match=f"RenderStyle.{member}: a specified value cannot be unset"):
        setattr(style, member, None)


def test_a_colour_of_three_numbers_is_opaque():
    style = nv.RenderStyle()
    style.diffuse_color = [0.1, 0.2, 0.3]
    assert style.diffuse_color == (0.1, 0.2, 0.3, 1.0)
    with pytest.raises(ValueError, match="3 or 4 numbers, not 2"):
        style.diffuse_color = (0.1, 0.2)


def test_copies_are_independent():
    style = nv.RenderStyle()
    style.id, style.label, style.shininess = "oak", "Oak wood", 0.5
    for duplicate in (nv.RenderStyle(style), copy.copy(style), copy.deepcopy(style)):
        duplicate.shininess = 0.9
        assert (duplicate.id, duplicate.label) == ("oak", "Oak wood")
        assert style.shininess == 0.5


def test_material_texture_record():
    texture = nv.MaterialTexture("wood", "Wood", file=BRICK_IMAGE)
    assert (texture.id, texture.label, texture.file) == ("wood", "Wood", str(BRICK_IMAGE))
    assert (texture.scale, texture.offset, texture.size_for_scale, texture.rotation) == (None,) * 4
    texture.scale, texture.offset, texture.size_for_scale, texture.rotation = (2, 3), (0.5, 0.25), (60, 30), 1.5
    assert (texture.scale, texture.offset, texture.size_for_scale, texture.rotation) == (
        (2.0, 3.0), (0.5, 0.25), (60.0, 30.0), 1.5)
    assert nv.MaterialTexture("bare").file is None


def test_style_and_texture_to_assets_and_back(folder):
    texture = nv.MaterialTexture("oak-texture", "oak.png", file=BRICK_IMAGE)
    bitmap = nv.texture_to_asset(texture, folder)
    copied = folder / "brick-color.png"
    assert copied.read_bytes() == BRICK_IMAGE.read_bytes()
    assert bitmap.schema == "UnifiedBitmapSchema"
    assert bitmap.properties["unifiedbitmap_Bitmap"].value == str(copied)

    style = nv.RenderStyle()
    style.diffuse_color = (0.5, 0.25, 0.125, 1.0)
    style.transparency = 0.25
    style.shininess = 0.6
    style.diffuse_texture = "oak-texture"
    material = nv.render_style_to_asset(style, {"oak-texture": bitmap})
    properties = material.properties
    assert material.schema == "GenericSchema"
    assert properties["generic_glossiness"].value == pytest.approx(0.6)
    assert properties["generic_transparency"].value == pytest.approx(0.75)  # stored as 1 - transparency
    # The diffuse is a colour, connected to the bitmap as well.
    assert properties["generic_diffuse"].values == ((0.5, 0.25, 0.125, 1.0),)
    (connected,) = properties["generic_diffuse"].connections
    assert connected.properties["unifiedbitmap_Bitmap"].value == str(copied)

    back, textures = material.to_render_style()
    assert [t.file for t in textures] == [str(copied)]
    assert back.diffuse_texture == textures[0].id
    assert back.shininess is None  # only texture ids come back
    kept, _ = material.to_render_style(style)
    assert kept.shininess == 0.6 and style.diffuse_texture == "oak-texture"


def test_textures_without_an_entry_stay_unconnected():
    style = nv.RenderStyle()
    style.diffuse_texture = "unknown"
    material = nv.render_style_to_asset(style, {})
    assert material.properties["generic_diffuse"].connections == ()


def test_render_style_to_json_writes_the_converted_material():
    style = nv.RenderStyle()
    style.diffuse_color = (0.7, 0.6, 0.5, 1.0)
    document, files = nv.render_style_to_json(style)
    assert files == []
    material = json.loads(document)["materials"]["0"]
    assert material["definition"] == "Generic"
    assert document == nv.render_style_to_asset(style).to_json()[0]


def test_a_texture_without_a_file_or_with_a_missing_one_is_refused(folder):
    with pytest.raises(nv.InvalidArgumentError, match="names no image file"):
        nv.texture_to_asset(nv.MaterialTexture("bare"), folder)
    with pytest.raises(nv.FileError, match="missing.png"):
        nv.texture_to_asset(nv.MaterialTexture("lost", file=folder / "missing.png"), folder / "out")
    assert list(folder.iterdir()) == []


def test_an_asset_without_appearance_has_no_render_style(library):
    with pytest.raises(nv.UnsupportedError):
        library["brick-color"].to_render_style()


def test_new_system_assets():
    assert nv.new_asset("UnifiedBitmap").schema == "UnifiedBitmapSchema"
    with pytest.raises(nv.NotFoundError, match="no asset 'Oak'"):
        nv.new_asset("Oak")
