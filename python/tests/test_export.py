"""The material document from Python is the library's, byte for byte."""

import json
import os
import pathlib
import subprocess
import tempfile

import pytest

import norva_velmar as nv
from conftest import GLASS, SAMPLE_LIBRARY, write_library

MATERIALS = ["brick", "frosted-glass", "brushed-steel"]


@pytest.fixture(scope="module")
def tool_documents():
    """What the command-line tool writes for each material of the sample library."""
    tool = os.environ.get("NORVA_TOOL")
    if not tool:
        pytest.skip("NORVA_TOOL names no tool to compare with")
    with tempfile.TemporaryDirectory(prefix="norva-python-tool-") as out:
        subprocess.run([tool, "export-json", str(SAMPLE_LIBRARY), "-o", out], check=True, stdout=subprocess.DEVNULL)
        yield {
            id: ((pathlib.Path(out) / f"{id}.json").read_text(), json.loads((pathlib.Path(out) / f"{id}.files.json").read_text()))
            for id in MATERIALS
        }


@pytest.mark.parametrize("id", MATERIALS)
def test_to_json_is_what_the_tool_writes(library, tool_documents, id):
    document, files = library[id].to_json()
    expected_document, expected_files = tool_documents[id]
    assert document == expected_document
    assert [{"uri": f.uri, "fullPath": f.full_path, "isAbsolute": f.is_absolute} for f in files] == expected_files


def test_files_of_a_textured_material(library):
    _, files = library["brick"].to_json()
    assert [file.uri for file in files] == ["maps/brick-bump.png", "maps/brick-color.png"]
    for file in files:
        assert not file.is_absolute
        assert pathlib.Path(file.full_path) == SAMPLE_LIBRARY / file.uri
    assert repr(files[0]).startswith("FileReference(uri='maps/brick-bump.png', full_path=")


def test_extracted_materials_name_the_unpacked_files(library, sample_blob, folder):
    blob = nv.read_blob(sample_blob)
    (brick,) = blob.extract(blob.asset_ids()[:1], folder)
    document, files = brick.to_json()
    assert json.loads(document)["materials"]["0"]["tag"] == "brick"
    assert len(files) == 2
    for file in files:
        assert file.is_absolute and pathlib.Path(file.uri).parent == folder and file.full_path == file.uri


def test_a_material_of_a_library_not_open_is_refused(folder):
    with nv.Library(write_library(folder / "glasses", "python-export-glasses", GLASS)) as library:
        data = nv.write_blob([library["glass"]])
        assert library["glass"].to_json()[0]
    blob = nv.read_blob(data)
    (glass,) = blob.extract(blob.asset_ids(), folder)
    with pytest.raises(nv.LibraryNotOpenError, match="python-export-glasses") as raised:
        glass.to_json()
    assert raised.value.code == "library_not_open"
    with nv.Library(folder / "glasses"):
        assert glass.to_json()[0]
