#!/usr/bin/python3
"""Exports every material of an asset library as a JSON document.

    export_library_json.py LIBRARY OUTPUT_FOLDER

writes OUTPUT_FOLDER/<id>.json, the material document, and
OUTPUT_FOLDER/<id>.files.json, the files it names, for each material
appearance of the library, exported on a pool of threads (the module lets
the GIL go while it exports). A progress bar shows on stderr when Debian's
python3-tqdm is installed. Files that exist already are left alone and the
run fails; ids that are no plain file name are written under their position.
"""

import concurrent.futures
import json
import os
import pathlib
import re
import sys

import norva_velmar as nv

try:
    from tqdm import tqdm
except ImportError:  # the progress bar is a nicety
    tqdm = None


def file_stem(asset_id, position):
    # An id names a file only when it cannot lead out of the folder.
    if re.fullmatch(r"[A-Za-z0-9_-][A-Za-z0-9._-]{0,63}", asset_id):
        return asset_id
    return f"material-{position}"


def export(asset, stem, folder):
    document, files = asset.to_json()
    listing = [{"uri": f.uri, "fullPath": f.full_path, "isAbsolute": f.is_absolute} for f in files]
    # "x": never replace a file that is there.
    with open(folder / f"{stem}.json", "x", encoding="utf-8") as out:
        out.write(document)
    with open(folder / f"{stem}.files.json", "x", encoding="utf-8") as out:
        json.dump(listing, out, indent=2)
    return stem


def main(argv):
    if len(argv) != 3:
        print(__doc__.strip().splitlines()[2].strip(), file=sys.stderr)
        return 2
    folder = pathlib.Path(argv[2])
    folder.mkdir(parents=True, exist_ok=True)
    with nv.Library(argv[1]) as library:
        materials = [asset for asset in library if asset.type == "materialappearance"]
        stems = [file_stem(asset.id, n) for n, asset in enumerate(materials)]
        with concurrent.futures.ThreadPoolExecutor(max_workers=os.cpu_count() or 1) as pool:
            done = pool.map(export, materials, stems, [folder] * len(materials))
            if tqdm is not None:
                done = tqdm(done, total=len(materials), desc="exporting", unit="material")
            for stem in done:
                if tqdm is None:
                    print(folder / f"{stem}.json")
    return 0


if __name__ == "__main__":
    try:
        sys.exit(main(sys.argv))
    except (nv.Error, OSError) as error:
        print(f"export_library_json: {error}", file=sys.stderr)
        sys.exit(1)
