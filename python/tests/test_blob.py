"""Blobs: written from assets, read from bytes or files, extracted into folders."""

import os
import pathlib

import pytest

import norva_velmar as nv

MATERIALS = ["Red brick", "Frosted glass", "Brushed steel"]


def names(assets):
    return [asset.name for asset in assets]


@pytest.mark.parametrize(
    "as_source",
    [bytes, bytearray, memoryview],
    ids=["bytes", "bytearray", "memoryview"],
)
def test_read_blob_takes_any_bytes_like(sample_blob, as_source, folder):
    blob = nv.read_blob(as_source(sample_blob))
    ids = blob.asset_ids()
    assert len(ids) == 5  # three materials and the two bitmaps they connect to
    assert names(blob.extract(ids[:3], folder)) == MATERIALS


@pytest.mark.parametrize("as_path", [str, pathlib.Path], ids=["str", "Path"])
def test_write_and_read_a_blob_file(library, folder, as_path):
    path = as_path(folder / "sample.blob")
    assert nv.write_blob([library["brick"]], path) is None
    with nv.read_blob(path) as blob:
        (brick,) = blob.extract(blob.asset_ids()[:1], folder / "images")
        assert brick.name == "Red brick"
    assert pathlib.Path(path).stat().st_size > 0


def test_extract_unpacks_the_textures_and_points_the_uris_at_them(sample_blob, folder):
    blob = nv.read_blob(sample_blob)
    (brick,) = blob.extract(blob.asset_ids()[:1], folder)
    bitmap = brick.properties["generic_diffuse"].value
    unpacked = pathlib.Path(bitmap.properties["unifiedbitmap_Bitmap"].value)
    assert unpacked.parent == folder and unpacked.is_file()
    assert unpacked.read_bytes() == (pathlib.Path(os.environ["NORVA_SOURCE_DIR"]) / "samples/library/maps/brick-color.png").read_bytes()
    assert sorted(blob.extracted_files) == sorted(str(path) for path in folder.iterdir())
    assert len(blob.extracted_files) == 2


def test_extract_keeps_the_order_asked_and_leaves_out_unknown_ids(sample_blob, folder):
    blob = nv.read_blob(sample_blob)
    ids = blob.asset_ids()
    with pytest.warns(nv.ExtractionWarning) as warned:
        found = blob.extract([ids[2], "no-such-id", "", ids[0]], folder)
    assert [str(warning.message) for warning in warned] == ['asset "no-such-id" is not in the data read']
    assert [asset.id for asset in found] == [ids[2], ids[0]]
    assert names(found) == ["Brushed steel", "Red brick"]


def test_extracting_again_writes_each_file_once(sample_blob, folder):
    blob = nv.read_blob(sample_blob)
    ids = blob.asset_ids()
    blob.extract(ids, folder)
    blob.extract(ids, folder)
    assert len(blob.extracted_files) == 2 == len(list(folder.iterdir()))


def test_each_folder_gets_its_own_files(sample_blob, folder):
    blob = nv.read_blob(sample_blob)
    first = blob.extract(blob.asset_ids()[:1], folder / "one")[0]
    second = blob.extract(blob.asset_ids()[:1], folder / "two")[0]
    uri = lambda asset: pathlib.Path(asset.properties["generic_diffuse"].value.properties["unifiedbitmap_Bitmap"].value)
    assert uri(first).parent == folder / "one" and uri(second).parent == folder / "two"
    assert len(blob.extracted_files) == 4


def test_without_packing_the_blob_keeps_the_library_paths(library, folder):
    blob = nv.read_blob(nv.write_blob([library["brick"]], pack_files=False))
    (brick,) = blob.extract(blob.asset_ids()[:1], folder)
    bitmap = brick.properties["generic_diffuse"].value
    assert bitmap.properties["unifiedbitmap_Bitmap"].value == "maps/brick-color.png"
    assert blob.extracted_files == [] and list(folder.iterdir()) == []


@pytest.mark.parametrize(
    "data, size",
    [(b"", 0), (b"not a blob at all", 17), (b"\x00" * 64, 64)],
    ids=["empty", "text", "zeros"],
)
def test_refused_bytes_carry_the_librarys_reason(data, size):
    with pytest.raises(nv.FormatError) as raised:
        nv.read_blob(data)
    assert raised.value.code == "format"
    assert str(raised.value).startswith(f"the blob of {size} bytes is not serialized assets that can be read")


def test_refused_files(folder):
    with pytest.raises(nv.NotFoundError, match="missing.blob") as raised:
        nv.read_blob(folder / "missing.blob")
    assert raised.value.code == "not_found"
    (folder / "text.blob").write_text("hello")
    with pytest.raises(nv.FormatError, match="text.blob"):
        nv.read_blob(folder / "text.blob")


def test_a_failed_write_leaves_nothing(library, folder):
    with pytest.raises(nv.FileError, match="missing") as raised:
        nv.write_blob([library["brick"]], folder / "missing" / "sample.blob")
    assert isinstance(raised.value, OSError) and raised.value.code == "io"
    assert list(folder.iterdir()) == []


def test_empty_list_writes_an_empty_blob():
    assert nv.read_blob(nv.write_blob([])).asset_ids() == []


def test_a_closed_blob_refuses_use_and_its_assets_stay(sample_blob, folder):
    with nv.read_blob(sample_blob) as blob:
        (brick,) = blob.extract(blob.asset_ids()[:1], folder)
    assert blob.closed
    for use in (lambda: blob.asset_ids(), lambda: blob.extract([], folder), lambda: blob.extracted_files):
        with pytest.raises(ValueError, match="closed"):
            use()
    blob.close()
    bitmap = brick.properties["generic_diffuse"].value
    assert pathlib.Path(bitmap.properties["unifiedbitmap_Bitmap"].value).is_file()


def test_files_that_cannot_be_written_are_warned_of(sample_blob, folder):
    blocked = folder / "a-file"
    blocked.write_text("not a folder")
    blob = nv.read_blob(sample_blob)
    with pytest.warns(nv.ExtractionWarning) as warned:
        (brick,) = blob.extract(blob.asset_ids()[:1], blocked)
    assert warned and all("a-file" in str(warning.message) for warning in warned)
    # The asset is there; its texture still names the packed file.
    uri = brick.properties["generic_diffuse"].value.properties["unifiedbitmap_Bitmap"].value
    assert uri.startswith("zem:?asset=")
    assert blob.extracted_files == [] and blocked.read_text() == "not a folder"
