# SPDX-License-Identifier: Apache-2.0
"""Shared pieces of the Python package's tests: the C library reached through ctypes as the
reference for every byte, the colorphrase program, test images and adjustment inputs."""

import ctypes
import os
import subprocess
from pathlib import Path

import numpy as np
import pytest


def _library():
    library = ctypes.CDLL(os.environ["COLORPHRASE_LIBRARY"])
    entry = library.process_mimic_data
    slots = ctypes.POINTER(ctypes.c_void_p)
    floats = ctypes.POINTER(ctypes.c_float)
    entry.argtypes = [slots, slots, ctypes.c_int32, ctypes.c_uint32, ctypes.c_uint32,
                      ctypes.c_int32, floats, floats, ctypes.POINTER(ctypes.c_char_p)]
    entry.restype = None
    return entry


_process_mimic_data = _library()


def _floats(values):
    if values is None:
        return None
    return (ctypes.c_float * len(values))(*values)


def _slots(array):
    """One pointer per colour sample of an (H, W, C) array, pixel by pixel, from its strides."""
    height, width, _ = array.shape
    base = array.__array_interface__["data"][0]
    y = np.arange(height, dtype=np.int64)[:, None, None] * array.strides[0]
    x = np.arange(width, dtype=np.int64)[None, :, None] * array.strides[1]
    c = np.arange(3, dtype=np.int64)[None, None, :] * array.strides[2]
    return np.ascontiguousarray((base + y + x + c).reshape(-1).astype(np.uintp))


def reference(image, phrase=None, tone=None, mimic=None):
    """What process_mimic_data writes for slots naming the image's samples where they lie,
    into a new C-ordered array that starts as a copy (so alpha is the image's)."""
    out = np.array(image, order="C", copy=True)
    source, destination = _slots(image), _slots(out)
    slot_type = ctypes.POINTER(ctypes.c_void_p)
    text = None
    if phrase is not None:
        text = ctypes.c_char_p(phrase.encode("utf-8"))
    _process_mimic_data(source.ctypes.data_as(slot_type), destination.ctypes.data_as(slot_type),
                        3, image.shape[0] * image.shape[1], 0, 0, _floats(mimic), _floats(tone),
                        None if text is None else ctypes.byref(text))
    return out


def run_program(*args, check=True):
    """The colorphrase program, as a user runs it."""
    return subprocess.run([os.environ["COLORPHRASE_PROGRAM"], *map(str, args)],
                          capture_output=True, text=True, check=check)


PHRASE = "Make dark reds a lot more vivid. make all colors except skin tones slightly less cool."
TONE = [0.1, 0.2, -0.1, 0.05, 0.0, -0.05]
MIMIC = [0.4, 0.9, 0.05, 0.1, 0.1, 0.85, 0.05, 0.0, 0.1, 0.95,
         0.1, 0.9, 0.9, 0.85, 0.1, 0.9, 0.95, 0.9, 0.05]


def random_image(height, width, channels, seed=0):
    return np.random.default_rng(seed).integers(0, 256, (height, width, channels), dtype=np.uint8)


@pytest.fixture(scope="session")
def chart(tmp_path_factory):
    """The demo's test chart as an RGB array, drawn by the colorphrase program."""
    from PIL import Image

    folder = tmp_path_factory.mktemp("demo")
    run_program("demo", folder)
    with Image.open(Path(folder) / "chart.png") as picture:
        return np.asarray(picture.convert("RGB")).copy()
