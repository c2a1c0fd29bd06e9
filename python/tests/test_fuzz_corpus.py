"""The blob reader's fuzz corpus through read_blob: an exception or a result, never a crash.

The checked-in corpus, and the seed blobs that norva-fuzz-seeds writes into
the build when the suite runs (NORVA_FUZZ_SEEDS_DIR). A crash ends the
interpreter, which fails the whole run.
"""

import os
import pathlib

import pytest

import norva_velmar as nv
from conftest import SOURCE_DIR


def corpus():
    folders = [SOURCE_DIR / "fuzz" / "corpus" / "blob_reader"]
    if os.environ.get("NORVA_FUZZ_SEEDS_DIR"):
        folders.append(pathlib.Path(os.environ["NORVA_FUZZ_SEEDS_DIR"]) / "blobs")
    return sorted(path for folder in folders if folder.is_dir() for path in folder.iterdir() if path.is_file())


INPUTS = corpus()


def test_the_corpus_is_there():
    assert len(INPUTS) >= 2


@pytest.mark.filterwarnings("ignore::norva_velmar.ExtractionWarning")
@pytest.mark.parametrize("path", INPUTS, ids=[f"{path.parent.name}/{path.name}" for path in INPUTS])
def test_corpus_input(path, folder):
    data = path.read_bytes()
    for source in (data, path):
        try:
            blob = nv.read_blob(source)
        except nv.Error:
            continue
        ids = blob.asset_ids()
        assets = blob.extract(ids, folder)
        assert len(assets) <= len(ids)
        for asset in assets:
            asset.schema, asset.name, asset.keywords
            for property in asset.properties.values():
                property.value
            try:
                asset.to_json()
            except nv.Error:
                pass
        try:
            nv.write_blob(assets)
        except nv.Error:
            pass
        # Whatever it unpacked stays inside the folder.
        for extracted in blob.extracted_files:
            assert pathlib.Path(extracted).resolve().parent == folder.resolve()
