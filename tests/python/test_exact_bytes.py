# SPDX-License-Identifier: Apache-2.0
"""Every pixel gets the bytes process_mimic_data gives it, whatever the array's layout."""

import itertools
import pickle
import warnings

import numpy as np
import pytest

import colorphrase
from conftest import MIMIC, PHRASE, TONE, random_image, reference

# Each subset of the three inputs, absent ones left out as in the C call.
INPUTS = [
    dict(zip(("phrase", "tone", "mimic"), chosen))
    for chosen in itertools.product((PHRASE, None), (TONE, None), (MIMIC, None))
]


def input_id(inputs):
    return "+".join(name for name, value in inputs.items() if value is not None) or "none"


@pytest.mark.parametrize("inputs", INPUTS, ids=input_id)
def test_chart_with_each_set_of_inputs(chart, inputs):
    result = colorphrase.apply(chart, **inputs)
    np.testing.assert_array_equal(result, reference(chart, **inputs))


def _planar(image):
    # Channels in separate planes, seen as (H, W, C): the samples of a pixel are far apart.
    planes = np.ascontiguousarray(np.moveaxis(image, 2, 0))
    return np.moveaxis(planes, 0, 2)


def _read_only(image):
    view = image.copy()
    view.flags.writeable = False
    return view


LAYOUTS = {
    "contiguous": lambda image: image.copy(),
    "row and column slice": lambda image: image[3:-2:2, 1:-1],
    "reversed columns": lambda image: image[:, ::-1],
    "reversed rows": lambda image: image[::-1],
    "reversed channels": lambda image: image[:, :, ::-1],
    "fortran order": lambda image: np.asfortranarray(image),
    "planar": _planar,
    "every other column": lambda image: image[:, ::2],
    "read-only": _read_only,
    # One row seen as every row (a zero row step, read-only).
    "broadcast row": lambda image: np.broadcast_to(image[:1], image.shape),
}


@pytest.mark.parametrize("channels", [3, 4])
@pytest.mark.parametrize("layout", LAYOUTS, ids=str)
@pytest.mark.parametrize("inputs", [INPUTS[0], INPUTS[-1]], ids=input_id)
def test_layouts_with_and_without_alpha(layout, channels, inputs):
    image = LAYOUTS[layout](random_image(41, 57, channels, seed=channels))
    before = image.copy()
    result = colorphrase.Adjustment(**inputs)(image)
    np.testing.assert_array_equal(result, reference(before, **inputs))
    np.testing.assert_array_equal(image, before)
    if channels == 4:
        np.testing.assert_array_equal(result[..., 3], before[..., 3])


@pytest.mark.parametrize("channels", [3, 4])
@pytest.mark.parametrize("layout", ["contiguous", "reversed columns", "fortran order", "planar"])
def test_in_place(layout, channels):
    image = LAYOUTS[layout](random_image(33, 29, channels, seed=7))
    expected = reference(image, PHRASE, TONE, MIMIC)
    returned = colorphrase.apply(image, PHRASE, TONE, MIMIC, out=image)
    assert returned is image
    np.testing.assert_array_equal(image, expected)


@pytest.mark.parametrize("out_layout", ["contiguous", "fortran order", "reversed rows"])
def test_into_a_separate_out_of_another_layout(out_layout):
    image = _read_only(random_image(30, 40, 4, seed=3))
    out = LAYOUTS[out_layout](np.zeros_like(image))
    returned = colorphrase.apply(image, PHRASE, TONE, MIMIC, out=out)
    assert returned is out
    np.testing.assert_array_equal(out, reference(image, PHRASE, TONE, MIMIC))


def test_out_overlapping_the_image_reads_the_image_as_it_was():
    image = random_image(20, 30, 3, seed=5)
    expected = reference(image[:, ::-1], PHRASE, TONE, MIMIC)
    colorphrase.apply(image[:, ::-1], PHRASE, TONE, MIMIC, out=image)
    np.testing.assert_array_equal(image, expected)


@pytest.mark.parametrize("phrase, warned", [
    ("Make the reds more vivid.", True),  # stops at once: no rules, the fold-back alone
    ("Make reds more vivid. make greys less dark.", True),  # one rule, then a stop
    ("Make reds.", True),  # read wholly, but no rule
    ("", False),
])
def test_phrases_not_wholly_understood_are_applied_as_far_as_read(phrase, warned):
    image = random_image(16, 16, 3, seed=11)
    with warnings.catch_warnings(record=True) as caught:
        warnings.simplefilter("always")
        result = colorphrase.apply(image, phrase)
    assert [w.category for w in caught] == ([colorphrase.PhraseWarning] if warned else [])
    np.testing.assert_array_equal(result, reference(image, phrase))


def test_empty_images():
    for shape in [(0, 5, 3), (4, 0, 4)]:
        image = np.zeros(shape, np.uint8)
        assert colorphrase.apply(image, PHRASE).shape == shape


def test_a_pickled_copy_gives_the_same_bytes():
    adjustment = colorphrase.Adjustment(PHRASE, TONE, MIMIC)
    copy = pickle.loads(pickle.dumps(adjustment))
    image = random_image(25, 25, 3, seed=2)
    np.testing.assert_array_equal(copy(image), adjustment(image))
    assert (copy.phrase, copy.tone, copy.mimic) == (adjustment.phrase, adjustment.tone,
                                                    adjustment.mimic)
