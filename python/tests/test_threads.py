"""A thread pool converts materials at once and gets what one thread gets.

Reading, extraction, writing and export run without the GIL, so these runs
truly overlap in the library; each compares every result with the one of a
single thread.
"""

import concurrent.futures
import pathlib

import norva_velmar as nv

THREADS = 8
ROUNDS = 3


def convert(data, folder):
    """Reads the blob, extracts it into folder and exports every material."""
    blob = nv.read_blob(data)
    assets = blob.extract(blob.asset_ids(), folder)
    documents = [asset.to_json() for asset in assets if asset.type == "materialappearance"]
    # The documents name the files unpacked into folder: take it out, so
    # that runs in different folders compare equal.
    return [(text.replace(str(folder), "<folder>"), [file.uri.replace(str(folder), "<folder>") for file in files])
            for text, files in documents], nv.write_blob(assets, pack_files=False) != b""


def run_in_pool(count, task):
    with concurrent.futures.ThreadPoolExecutor(max_workers=THREADS) as pool:
        return list(pool.map(task, range(count)))


def test_eight_threads_read_extract_and_export_as_one_does(sample_blob, folder):
    alone = convert(sample_blob, folder / "alone")
    assert len(alone[0]) == 3
    results = run_in_pool(THREADS * ROUNDS, lambda n: convert(sample_blob, folder / f"thread-{n}"))
    assert all(result == alone for result in results)


def test_threads_sharing_one_blob_and_one_folder(sample_blob, folder):
    blob = nv.read_blob(sample_blob)
    ids = blob.asset_ids()
    alone = [asset.name for asset in blob.extract(ids, folder)]
    results = run_in_pool(THREADS * ROUNDS, lambda n: [asset.name for asset in blob.extract(ids, folder)])
    assert all(result == alone for result in results)
    # Each file was unpacked once, however many threads asked for it.
    assert len(blob.extracted_files) == 2 == len(list(folder.iterdir()))


def test_threads_exporting_one_asset(library):
    brick = library["brick"]
    alone = brick.to_json()
    results = run_in_pool(THREADS * ROUNDS, lambda n: brick.to_json())
    assert all((text, [f.full_path for f in files]) == (alone[0], [f.full_path for f in alone[1]])
               for text, files in results)


def test_threads_writing_gltf(library):
    materials = [library[id] for id in ("brick", "frosted-glass", "brushed-steel")]
    alone = nv.to_gltf(materials, binary=True).document
    results = run_in_pool(THREADS, lambda n: nv.to_gltf(materials, binary=True).document)
    assert all(result == alone for result in results)


def test_threads_converting_render_styles():
    def document(n):
        style = nv.RenderStyle()
        style.diffuse_color = (n / 32, 0.5, 0.25, 1.0)
        style.shininess = 0.5
        return nv.render_style_to_json(style)[0]

    alone = [document(n) for n in range(THREADS * ROUNDS)]
    assert run_in_pool(THREADS * ROUNDS, document) == alone
