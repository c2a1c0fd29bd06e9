"""Fixtures of the module's tests.

Every test must leave as many live host objects as it found, counted by the
host's test hook after a garbage collection; the system library, which stays
open once used, the sample library and a blob of its materials are made
before the first test and kept for the whole session. A test makes the other
assets it uses in its own body: a function-scoped fixture's value ends only
after the count. Temporary folders come from
tempfile, below the suite's own temporary folder that ctest hands over.
"""

import gc
import os
import pathlib
import tempfile

import pytest

import _norva_velmar_testing as testing
import norva_velmar as nv

SOURCE_DIR = pathlib.Path(os.environ.get("NORVA_SOURCE_DIR", pathlib.Path(__file__).resolve().parents[2]))
SAMPLE_LIBRARY = SOURCE_DIR / "samples" / "library"


def live_objects():
    gc.collect()
    return testing.live_object_count()


@pytest.fixture(scope="session", autouse=True)
def system_library_open():
    nv.new_asset("Generic")
    gc.collect()


@pytest.fixture(autouse=True)
def balanced_host_objects(system_library_open, library, sample_blob):
    # The shared library and blob are made before the first count.
    before = live_objects()
    yield
    after = live_objects()
    assert after == before, f"{before} live host objects before the test, {after} after"


@pytest.fixture
def folder():
    with tempfile.TemporaryDirectory(prefix="norva-python-") as made:
        yield pathlib.Path(made)


@pytest.fixture(scope="session")
def library():
    with nv.Library(SAMPLE_LIBRARY) as opened:
        yield opened


@pytest.fixture(scope="session")
def sample_blob(library):
    """The sample library's materials (and what they connect to), textures packed."""
    return nv.write_blob([library[id] for id in ("brick", "frosted-glass", "brushed-steel")])


def write_library(folder, identifier, assets_json):
    """A library folder of its own, with the given assets."""
    folder.mkdir(parents=True, exist_ok=True)
    (folder / "library.json").write_text(
        '{"format": 1, "identifier": "%s", "assets": [%s]}\n' % (identifier, assets_json))
    return folder


GLASS = ('{"id": "glass", "schema": "GenericSchema", "type": "materialappearance", "properties": ['
         '{"name": "generic_transparency", "type": "scalar", "values": [0.5], "minimum": 0, "maximum": 1}]}')
