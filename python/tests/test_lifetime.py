"""Every asset API object ends exactly once, whatever order a script drops things in.

Besides the balance that every test checks, these tests see the objects made
while the script runs, so that a count that never rose proves nothing.
"""

import gc
import random

import pytest

import _norva_velmar_testing as testing
import norva_velmar as nv
from conftest import GLASS, SAMPLE_LIBRARY, write_library


def live():
    gc.collect()
    return testing.live_object_count()


def everything(folder, data):
    """One of each object the module holds, with connections and extractions."""
    library = nv.Library(SAMPLE_LIBRARY)
    brick = library["brick"]
    bitmap = brick.properties["generic_diffuse"].value
    blob = nv.read_blob(data)
    extracted = blob.extract(blob.asset_ids(), folder)
    connected = extracted[0].properties["generic_bump_map"].value
    style = nv.RenderStyle()
    style.diffuse_texture = "t"
    material = nv.render_style_to_asset(style, {"t": bitmap})
    return {"library": library, "brick": brick, "bitmap": bitmap, "blob": blob, "extracted": extracted,
            "connected": connected, "material": material}


@pytest.mark.parametrize("seed", range(6))
def test_objects_end_in_any_order(sample_blob, folder, seed):
    before = live()
    held = everything(folder, sample_blob)
    assert live() > before
    order = list(held)
    random.Random(seed).shuffle(order)
    for name in order:
        if name in ("library", "blob") and seed % 2:
            held[name].close()  # closed first, dropped later
        del held[name]
        gc.collect()
    assert live() == before


def test_assets_outlive_their_blob_and_library(sample_blob, folder):
    before = live()
    blob = nv.read_blob(sample_blob)
    (brick,) = blob.extract(blob.asset_ids()[:1], folder)
    del blob
    bump = brick.properties["generic_bump_map"].value
    del brick
    gc.collect()
    # The bitmap still reads, through the blob's data that it keeps.
    assert bump.properties["unifiedbitmap_Bitmap"].value.startswith(str(folder))
    library = nv.Library(write_library(folder / "glasses", "python-lifetime-glasses", GLASS))
    glass = library["glass"]
    library.close()
    del library
    assert glass.name == ""
    del bump, glass
    assert live() == before


def test_failures_leave_nothing(folder):
    before = live()
    for call in (
        lambda: nv.read_blob(b"junk"),
        lambda: nv.Library(folder / "nowhere"),
        lambda: nv.new_asset("nothing"),
        lambda: nv.texture_to_asset(nv.MaterialTexture("t", file=folder / "missing.png"), folder),
        lambda: nv.write_blob([nv.new_asset("Generic")], folder / "no" / "such" / "folder.blob"),
    ):
        with pytest.raises(nv.Error):
            call()
    assert live() == before


def test_a_closed_library_closes_at_once(folder):
    before = live()
    library = nv.Library(write_library(folder, "python-lifetime-close", GLASS))
    opened = live()
    assert opened > before
    library.close()
    assert live() == before
    del library
    assert live() == before
