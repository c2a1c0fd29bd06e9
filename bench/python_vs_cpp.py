#!/usr/bin/python3
"""Python against C++ on the same work, in one run.

    python_vs_cpp.py --baseline BUILD/bench/python_baseline [--rounds N]

(with PYTHONPATH naming the folder of the norva_velmar module of the same
build). The work of one round: with the sample library open, read the
sample blob (its three materials and the two bitmaps they connect to,
textures packed) from memory, extract every asset into a fresh folder and
export each material appearance as a JSON document. The C++ side is
bench/python_baseline.cpp through the same shared library. Rounds of the
two sides alternate in batches, so that load on the machine falls on both;
the first batch of each is a warm-up and not counted. Prints the median and
the fastest round of each side and their ratio; the target is at most 1.5.

With --threads N it then runs the Python rounds on a pool of 1 and of N
threads and prints rounds per second of wall time: what releasing the GIL
gives a script that converts materials in parallel.
"""

import concurrent.futures

import argparse
import pathlib
import statistics
import subprocess
import sys
import tempfile
import time

import norva_velmar as nv

ROOT = pathlib.Path(__file__).resolve().parents[1]
LIBRARY = ROOT / "samples" / "library"
TARGET = 1.5


def python_round(data, folder):
    start = time.perf_counter()
    blob = nv.read_blob(data)
    documents = [asset.to_json()[0] for asset in blob.extract(blob.asset_ids(), folder)
                 if asset.type == "materialappearance"]
    took = time.perf_counter() - start
    assert len(documents) == 3
    return took


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--baseline", required=True, help="the python_baseline program of the same build")
    parser.add_argument("--rounds", type=int, default=2000, help="rounds per side (default 2000)")
    parser.add_argument("--batch", type=int, default=100, help="rounds per batch (default 100)")
    parser.add_argument("--threads", type=int, default=0, help="also measure a pool of this many threads")
    arguments = parser.parse_args()

    python_times, cpp_times = [], []
    with nv.Library(LIBRARY) as library, tempfile.TemporaryDirectory(prefix="norva-bench-") as work:
        work = pathlib.Path(work)
        data = nv.write_blob([library[id] for id in ("brick", "frosted-glass", "brushed-steel")])
        (work / "sample.blob").write_bytes(data)
        batches = -(-arguments.rounds // arguments.batch) + 1
        for batch in range(batches):
            folder = work / f"batch-{batch}"
            times = [python_round(data, folder / "python" / f"round-{n}") for n in range(arguments.batch)]
            done = subprocess.run([arguments.baseline, str(LIBRARY), str(work / "sample.blob"), str(folder / "cpp"),
                                   str(arguments.batch)], check=True, capture_output=True, text=True)
            if batch > 0:
                python_times += times
                cpp_times += [float(line) for line in done.stdout.split()]

    def line(name, times):
        return f"{name:<8} median {statistics.median(times) * 1e6:8.1f} us   fastest {min(times) * 1e6:8.1f} us"

    print(f"{len(python_times)} rounds per side: read the sample blob ({len(data)} bytes), extract its 5 assets, "
          f"export its 3 materials")
    print(line("C++", cpp_times))
    print(line("Python", python_times))
    ratio = statistics.median(python_times) / statistics.median(cpp_times)
    fastest = min(python_times) / min(cpp_times)
    print(f"Python / C++: {ratio:.2f} x (medians), {fastest:.2f} x (fastest); target at most {TARGET} x")
    if arguments.threads > 1:
        with nv.Library(LIBRARY), tempfile.TemporaryDirectory(prefix="norva-bench-") as work:
            for threads in (1, arguments.threads):
                count = arguments.rounds
                with concurrent.futures.ThreadPoolExecutor(max_workers=threads) as pool:
                    start = time.perf_counter()
                    list(pool.map(lambda n: python_round(data, pathlib.Path(work) / f"{threads}-{n}"), range(count)))
                    took = time.perf_counter() - start
                print(f"Python on {threads:2} thread(s): {count / took:8.0f} rounds/s")
    return 0 if ratio <= TARGET else 1


if __name__ == "__main__":
    sys.exit(main())
