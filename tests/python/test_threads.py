# SPDX-License-Identifier: Apache-2.0
"""Rows split over threads give the bytes of one thread, and adjustments used from several
Python threads at once give their sequential results."""

import threading

import numpy as np
import pytest

import colorphrase
from conftest import MIMIC, PHRASE, TONE, random_image


@pytest.mark.parametrize("shape, view", [
    ((101, 67, 3), lambda image: image),
    ((97, 50, 4), lambda image: image[:, ::-1]),
    ((3, 40, 3), lambda image: image),  # fewer rows than threads
])
def test_threads_give_the_bytes_of_one_thread(shape, view):
    image = view(random_image(*shape, seed=shape[0]))
    adjustment = colorphrase.Adjustment(PHRASE, TONE, MIMIC)
    one = adjustment(image, threads=1)
    for threads in (2, 4, 8, 1000):
        np.testing.assert_array_equal(adjustment(image, threads=threads), one)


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
