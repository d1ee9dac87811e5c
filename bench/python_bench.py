# SPDX-License-Identifier: Apache-2.0
"""Throughput of the Python package on a 5100 x 6600 page (US letter at 600 dpi); not a test.

Mpx/s of Adjustment(image) against the C library's contiguous entry (process_rgb8, called
through ctypes on the same page), with threads, and apply_array on a LocalCluster of 1, 2 and
4 worker processes. The settings are the benchmarks' full scenario (mimic block, tone settings,
two sentences).

    PYTHONPATH=build/python /usr/bin/python3 bench/python_bench.py \
        --library build/lib/libcolorphrase.so [--page photo.ppm] [--repeats 3]

--page reads a page such as `colorphrase_bench_page photo photo.ppm` writes (the C benchmark's
pages, so the figures compare with bench/README.md); without it a page of smooth waves is drawn
here.
"""

import argparse
import ctypes
import logging
import time

import numpy as np

import colorphrase

MIMIC = [0.08, 0.94, 0.06, 0.10, 0.08, 0.90, 0.16, 0.06, 0.12, 0.90,
         0.08, 0.90, 0.94, 0.90, 0.10, 0.88, 0.97, 0.94, 0.08]
TONE = [0.05, 0.10, 0.05, 0.02, -0.02, 0.03]
PHRASE = "Make dark reds a lot more vivid. make all colors except skin tones slightly less cool."
WIDTH, HEIGHT = 5100, 6600


def waves_page(width=WIDTH, height=HEIGHT):
    y, x = np.mgrid[0:height, 0:width].astype(np.float32)
    red = 128 + 100 * np.sin(x / 700.0) * np.cos(y / 900.0)
    green = 128 + 90 * np.sin((x + y) / 1100.0)
    blue = 128 + 110 * np.cos(x / 1300.0 - y / 800.0)
    return np.stack([red, green, blue], axis=2).astype(np.uint8)


def best_seconds(work, repeats):
    """The shortest of `repeats` runs; a run that returns a number has timed itself."""
    times = []
    for _ in range(repeats):
        start = time.perf_counter()
        timed = work()
        elapsed = time.perf_counter() - start
        times.append(timed if isinstance(timed, float) else elapsed)
    return min(times)


def c_contiguous_entry(library_path, page, out):
    entry = ctypes.CDLL(library_path).process_rgb8
    floats = ctypes.c_float * 19
    tone = (ctypes.c_float * 6)(*TONE)
    mimic = floats(*MIMIC)
    entry.argtypes = [ctypes.c_void_p, ctypes.c_size_t, ctypes.c_void_p, ctypes.c_size_t,
                      ctypes.c_uint32, ctypes.c_uint32, ctypes.c_void_p, ctypes.c_void_p,
                      ctypes.POINTER(ctypes.c_char_p)]
    height, width, _ = page.shape

    def run():
        text = ctypes.c_char_p(PHRASE.encode())
        entry(page.ctypes.data, width * 3, out.ctypes.data, width * 3, width, height,
              ctypes.cast(mimic, ctypes.c_void_p), ctypes.cast(tone, ctypes.c_void_p),
              ctypes.byref(text))
    return run


def dask_rates(page, adjustment, workers_list, repeats):
    import dask.array
    import dask.core
    import distributed

    rates = {}
    for workers in workers_list:
        with distributed.LocalCluster(n_workers=workers, threads_per_worker=1, processes=True,
                                      host="127.0.0.1", dashboard_address=None,
                                      silence_logs=logging.ERROR) as cluster, \
                distributed.Client(cluster) as client:
            # The page lives on the workers, in bands of 256 rows; the result comes back whole.
            bands = client.scatter(dask.array.from_array(page, chunks=(256, -1, -1)))
            array = bands.result()
            array = client.persist(array)
            distributed.wait(array)

            def to_client():
                colorphrase.dask.apply_array(array, adjustment).compute()

            def kept_on_workers():
                start = time.perf_counter()
                result = client.persist(colorphrase.dask.apply_array(array, adjustment))
                distributed.wait(result)
                elapsed = time.perf_counter() - start
                # Equal adjustments make equal keys: forget these before the next run, or it
                # would find them computed.
                keys = list(dask.core.flatten(result.__dask_keys__()))
                del result
                while any(client.who_has(keys).values()):
                    time.sleep(0.01)
                return elapsed

            megapixels = page.shape[0] * page.shape[1] / 1e6
            for name, run in (("result to the client", to_client),
                              ("result kept on the workers", kept_on_workers)):
                run()  # warm the workers (imports, first tasks)
                rates[workers, name] = megapixels / best_seconds(run, repeats)
    return rates


def main():
    import colorphrase.dask  # noqa: F401

    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--library", required=True, help="libcolorphrase.so")
    parser.add_argument("--page", help="a PPM page; default: smooth waves drawn here")
    parser.add_argument("--repeats", type=int, default=3)
    parser.add_argument("--no-dask", action="store_true")
    args = parser.parse_args()

    if args.page:
        from PIL import Image
        with Image.open(args.page) as picture:
            page = np.asarray(picture.convert("RGB")).copy()
    else:
        page = waves_page()
    megapixels = page.shape[0] * page.shape[1] / 1e6
    adjustment = colorphrase.Adjustment(PHRASE, TONE, MIMIC)
    out = np.empty_like(page)
    reference = np.empty_like(page)
    c_run = c_contiguous_entry(args.library, page, reference)

    rows = [
        ("C process_rgb8 (ctypes), 1 thread", c_run),
        ("adj(page), new array, 1 thread", lambda: adjustment(page)),
        ("adj(page, out=out), 1 thread", lambda: adjustment(page, out=out)),
        ("adj(page, out=out, threads=4)", lambda: adjustment(page, out=out, threads=4)),
        ("adj(page[:, ::-1]) (gathered rows), 1 thread", lambda: adjustment(page[:, ::-1])),
    ]
    print(f"page {page.shape[1]} x {page.shape[0]} ({args.page or 'smooth waves'}), "
          f"best of {args.repeats}")
    for name, run in rows:
        run()
        rate = megapixels / best_seconds(run, args.repeats)
        print(f"  {name:48s} {rate:8.1f} Mpx/s")
    c_run()
    assert np.array_equal(adjustment(page), reference), "bytes differ from process_rgb8"
    if not args.no_dask:
        for (workers, name), rate in dask_rates(page, adjustment, (1, 2, 4), args.repeats).items():
            label = f"dask, {workers} worker{'s' if workers > 1 else ''}, {name}"
            print(f"  {label:48s} {rate:8.1f} Mpx/s")


if __name__ == "__main__":
    main()
