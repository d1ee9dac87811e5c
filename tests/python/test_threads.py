# SPDX-License-Identifier: Apache-2.0
"""Rows split over threads give the bytes of one thread, and adjustments used from several
Python threads at once give their sequential results."""

import subprocess
import sys
import textwrap
import threading

import numpy as np
import pytest

import colorphrase
from conftest import MIMIC, PHRASE, TONE, random_image, reference


@pytest.mark.parametrize("shape, view", [
    ((101, 67, 3), lambda image: image),
    ((97, 50, 4), lambda image: image[:, ::-1]),
    ((3, 40, 3), lambda image: image),  # fewer rows than threads
    ((64 * 5 + 7, 23, 3), lambda image: image[::-1]),  # bands of 64 rows and a short last one
])
def test_threads_give_the_bytes_of_one_thread(shape, view):
    image = view(random_image(*shape, seed=shape[0]))
    adjustment = colorphrase.Adjustment(PHRASE, TONE, MIMIC)
    one = adjustment(image, threads=1)
    for threads in (2, 4, 8, 1000):
        np.testing.assert_array_equal(adjustment(image, threads=threads), one)


def test_colours_kept_from_earlier_images_give_the_same_bytes():
    adjustment = colorphrase.Adjustment(PHRASE, TONE, MIMIC)
    first = random_image(90, 70, 3, seed=21)
    second = first.copy()
    second[::2] = random_image(45, 70, 3, seed=22)  # half its colours new
    for image, threads in ((first, 1), (second, 4), (first, 3), (second[:, :, ::-1], 2)):
        np.testing.assert_array_equal(adjustment(image, threads=threads),
                                      reference(image, PHRASE, TONE, MIMIC))


def test_python_threads_applying_different_adjustments_at_once():
    adjustments = [
        colorphrase.Adjustment(PHRASE),
        colorphrase.Adjustment(tone=TONE),
        colorphrase.Adjustment("Make sky blues a lot more cyan.", mimic=MIMIC),
        colorphrase.Adjustment(PHRASE, TONE, MIMIC),
    ]
    images = [random_image(120, 90, 3 + i % 2, seed=i) for i in range(len(adjustments))]
    expected = [adjust(image) for adjust, image in zip(adjustments, images)]
    start = threading.Barrier(len(adjustments))
    results = [[] for _ in adjustments]

    def work(index):
        start.wait()
        for _ in range(5):
            results[index].append(adjustments[index](images[index], threads=2))

    workers = [threading.Thread(target=work, args=(i,)) for i in range(len(adjustments))]
    for worker in workers:
        worker.start()
    for worker in workers:
        worker.join(timeout=60)
    assert not any(worker.is_alive() for worker in workers)
    for got, want in zip(results, expected):
        assert len(got) == 5
        for result in got:
            np.testing.assert_array_equal(result, want)


def test_one_adjustment_shared_by_threads_writing_one_image_in_place():
    image = random_image(64, 64, 4, seed=9)
    expected = colorphrase.apply(image, PHRASE, TONE, MIMIC)
    adjustment = colorphrase.Adjustment(PHRASE, TONE, MIMIC)
    quarters = [image[i * 16:(i + 1) * 16] for i in range(4)]
    workers = [threading.Thread(target=adjustment, args=(q,), kwargs={"out": q}) for q in quarters]
    for worker in workers:
        worker.start()
    for worker in workers:
        worker.join(timeout=60)
    np.testing.assert_array_equal(image, expected)


# Ctrl-C during a long call: seen between bands, not once the call has written all of ``out``.
INTERRUPTED_CALL = textwrap.dedent("""
    import os, signal, threading, time
    import numpy as np
    import colorphrase
    phrase = " ".join(["Make skin tones more warm.", "Make sky blues a lot more vivid.",
                       "Make dark reds slightly more light.", "Make grays more cool.",
                       "Make greens less vivid.", "Make yellows a little more orange."])
    adjustment = colorphrase.Adjustment(phrase, tone=[0.1, 0.2, 0.1, 0, 0, 0])
    image = np.random.default_rng(1).integers(0, 256, (4096, 4096, 3), dtype=np.uint8)
    before = image.copy()
    out = np.zeros_like(image)
    threading.Timer(0.02, os.kill, (os.getpid(), signal.SIGINT)).start()
    try:
        adjustment(image, out=out, threads={threads})
        print("finished")
    except KeyboardInterrupt:
        rows_left = int(np.count_nonzero(~out.any(axis=(1, 2))))
        print("interrupted", rows_left, bool(np.array_equal(image, before)))
""")


@pytest.mark.parametrize("threads", [1, 3])
def test_ctrl_c_stops_a_long_call_between_bands(threads):
    result = subprocess.run([sys.executable, "-c", INTERRUPTED_CALL.format(threads=threads)],
                            capture_output=True, text=True, timeout=240)
    words = result.stdout.split()
    assert words and words[0] == "interrupted", result.stdout + result.stderr
    rows_left, input_untouched = int(words[1]), words[2] == "True"
    assert rows_left > 64, "the call ran on to the end before it stopped"
    assert input_untouched
