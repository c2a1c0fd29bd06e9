"""examples/export_library_json.py, with its progress bar and without."""

import json
import os
import subprocess
import sys

import pytest

from conftest import SAMPLE_LIBRARY, SOURCE_DIR

SCRIPT = SOURCE_DIR / "examples" / "export_library_json.py"
# Runs the script with tqdm hidden, as on a machine without it.
WITHOUT_TQDM = "import runpy, sys; sys.modules['tqdm'] = None; sys.argv = sys.argv[1:]; runpy.run_path(sys.argv[0], run_name='__main__')"


def run(folder, hide_tqdm):
    command = [sys.executable] + (["-c", WITHOUT_TQDM] if hide_tqdm else []) + [str(SCRIPT), str(SAMPLE_LIBRARY), str(folder)]
    return subprocess.run(command, capture_output=True, text=True, env=os.environ)


@pytest.mark.parametrize("hide_tqdm", [False, True], ids=["tqdm", "no-tqdm"])
def test_the_example_exports_every_material(library, folder, hide_tqdm):
    pytest.importorskip("tqdm") if not hide_tqdm else None
    done = run(folder, hide_tqdm)
    assert done.returncode == 0, done.stderr
    materials = ["brick", "brushed-steel", "frosted-glass"]
    assert sorted(path.name for path in folder.iterdir()) == sorted(
        [f"{id}.json" for id in materials] + [f"{id}.files.json" for id in materials])
    assert (folder / "brick.json").read_text() == library["brick"].to_json()[0]
    assert [file["uri"] for file in json.loads((folder / "brick.files.json").read_text())] == [
        "maps/brick-bump.png", "maps/brick-color.png"]
    if hide_tqdm:
        assert done.stdout.splitlines() == [str(folder / f"{id}.json") for id in ("brick", "frosted-glass", "brushed-steel")]
    else:
        assert "exporting" in done.stderr and done.stdout == ""


def test_the_example_replaces_nothing(folder):
    (folder / "brick.json").write_text("mine")
    done = run(folder, hide_tqdm=True)
    assert done.returncode == 1 and "brick.json" in done.stderr
    assert (folder / "brick.json").read_text() == "mine"
