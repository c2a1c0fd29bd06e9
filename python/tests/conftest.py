"""Fixtures of the module's tests.

Every test must leave as many live host objects as it found, counted by the
host's test hook after a garbage collection; the system library, which stays
open once used, is opened before the first test. Temporary folders come from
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
def balanced_host_objects(system_library_open):
    before = live_objects()
    yield
    after = live_objects()
    assert after == before, f"{before} live host objects before the test, {after} after"


@pytest.fixture
def folder():
    with tempfile.TemporaryDirectory(prefix="norva-python-") as made:
        yield pathlib.Path(made)


@pytest.fixture(scope="module")
def library():
    with nv.Library(SAMPLE_LIBRARY) as opened:
        yield opened


@pytest.fixture(scope="module")
def sample_blob(library):
    """The sample library's materials (and what they connect to), textures packed."""
    return nv.write_blob([library[id] for id in ("brick", "frosted-glass", "brushed-steel")])
