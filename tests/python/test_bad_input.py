# SPDX-License-Identifier: Apache-2.0
"""Bad input gets the right exception and a message saying what was given and what is
accepted; the image is never changed by a failed call."""

import math

import numpy as np
import pytest

import colorphrase
from conftest import MIMIC, TONE, random_image, run_program

IMAGE = random_image(8, 9, 3, seed=1)

# (case, keyword arguments of apply, exception type, words the message must hold)
CASES = [
    ("float image", dict(image=IMAGE.astype(np.float32)), TypeError, ["float32", "uint8"]),
    ("16-bit image", dict(image=IMAGE.astype(np.uint16)), TypeError, ["uint16", "uint8"]),
    ("list for image", dict(image=IMAGE.tolist()), TypeError, ["list", "numpy.ndarray"]),
    ("greyscale", dict(image=IMAGE[..., 0]), ValueError, ["(8, 9)", "(H, W, 3)"]),
    ("two channels", dict(image=IMAGE[..., :2]), ValueError, ["(8, 9, 2)", "(H, W, 4)"]),
    ("four axes", dict(image=IMAGE[None]), ValueError, ["(1, 8, 9, 3)"]),
    ("short tone", dict(tone=TONE[:5]), ValueError, ["tone", "6 numbers", "5 numbers"]),
    ("long mimic", dict(mimic=MIMIC + [0]), ValueError, ["mimic", "19 numbers", "20 numbers"]),
    ("nested tone", dict(tone=[TONE]), ValueError, ["tone", "shape (1, 6)"]),
    ("NaN in tone", dict(tone=[0, math.nan, 0, 0, 0, 0]), ValueError, ["tone item 2", "nan"]),
    ("inf in mimic", dict(mimic=[math.inf] + MIMIC[1:]), ValueError, ["mimic item 1", "finite"]),
    ("tone too large for floats", dict(tone=[1e39, 0, 0, 0, 0, 0]), ValueError,
     ["single precision"]),
    ("tone as text", dict(tone="0,0.1,0,0,0,0"), TypeError, ["tone", "str", "6 numbers"]),
    ("tone of words", dict(tone=["a"] * 6), TypeError, ["tone", "6 numbers"]),
    ("bytes phrase", dict(phrase=b"Make reds more vivid."), TypeError, ["str", "bytes"]),
    ("number phrase", dict(phrase=3), TypeError, ["str", "int"]),
    ("NUL in phrase", dict(phrase="Make reds more vivid.\0Make blues less dark."), ValueError,
     ["NUL", "21"]),
    ("lone surrogate", dict(phrase="Make reds \ud800"), ValueError, ["Unicode"]),
    ("strict and stopped", dict(phrase="Make the reds more vivid.", strict=True),
     colorphrase.PhraseError, ["offset 5", "     ^", "Make reds more vivid."]),
    ("strict, no rule", dict(phrase="Make reds.", strict=True), colorphrase.PhraseError,
     ["not fully understood", "built no rule"]),
    ("out of another shape", dict(out=np.zeros((9, 8, 3), np.uint8)), ValueError,
     ["(9, 8, 3)", "(8, 9, 3)"]),
    ("out of another dtype", dict(out=np.zeros((8, 9, 3), np.int16)), TypeError, ["out", "int16"]),
    ("read-only out", dict(out=np.zeros((8, 9, 3), np.uint8)[:][:]), ValueError, ["read-only"]),
    ("no threads", dict(threads=0), ValueError, ["threads", "at least 1"]),
    ("fractional threads", dict(threads=2.5), TypeError, ["threads", "float"]),
]


@pytest.mark.parametrize("case, arguments, error, words", CASES, ids=[c[0] for c in CASES])
def test_bad_input(case, arguments, error, words):
    arguments = dict(arguments)
    image = arguments.pop("image", IMAGE.copy())
    if case == "read-only out":
        arguments["out"].flags.writeable = False
    before = np.array(image, copy=True)
    with pytest.raises(error) as raised:
        colorphrase.apply(image, **arguments)
    for word in words:
        assert word in str(raised.value), f"{word!r} not in {str(raised.value)!r}"
    np.testing.assert_array_equal(np.asarray(image), before)


def test_phrase_error_carries_the_stop_and_the_caret():
    with pytest.raises(colorphrase.PhraseError) as raised:
        colorphrase.Adjustment("Make reds more vivid. make the blues less dark.", strict=True)
    error = raised.value
    assert isinstance(error, ValueError)
    assert error.offset == 27
    assert error.caret == ("Make reds more vivid. make the blues less dark.\n"
                           "                           ^")
    assert error.explanation == colorphrase.explain(
        "Make reds more vivid. make the blues less dark.")


def test_a_phrase_stopped_early_is_described():
    with pytest.warns(colorphrase.PhraseWarning, match="offset 27"):
        adjustment = colorphrase.Adjustment("Make reds more vivid. make the blues less dark.")
    assert (adjustment.stop_offset, adjustment.fully_read, len(adjustment.rules)) == (27, False, 1)
    assert adjustment.rules[0]["effect"] == "vibrant"
    whole = colorphrase.Adjustment("Make reds more vivid.")
    assert (whole.stop_offset, whole.fully_read, len(whole.rules)) == (None, True, 1)


@pytest.mark.parametrize("arguments, error, words", [
    (dict(size=1), ValueError, ["2 to 256"]),
    (dict(size=257), ValueError, ["2 to 256"]),
    (dict(size=True), TypeError, ["bool"]),
])
def test_bad_lut_sizes(arguments, error, words):
    with pytest.raises(error) as raised:
        colorphrase.lut(colorphrase.Adjustment("Make reds more vivid."), **arguments)
    assert all(word in str(raised.value) for word in words), str(raised.value)


def test_bad_lut_requests(tmp_path):
    adjustment = colorphrase.Adjustment(tone=TONE)
    with pytest.raises(TypeError, match="Adjustment"):
        colorphrase.lut("Make reds more vivid.")
    with pytest.raises(ValueError, match="nothing to bake"):
        colorphrase.lut(colorphrase.Adjustment())
    with pytest.raises(ValueError, match="'cube', 'hald', 'icc', 'icc-input' and 'icc-output'"):
        adjustment.write_lut(tmp_path / "x.lut", format="3dl")
    with pytest.raises(ValueError, match="level is 2 to 16"):
        adjustment.write_lut(tmp_path / "x.png", format="hald", size=17)
    with pytest.raises(ValueError, match="'rounding' and 'truncating'"):
        adjustment.write_lut(tmp_path / "x.cube", applier="floor")
    with pytest.raises(IsADirectoryError):
        adjustment.write_lut(tmp_path, format="cube")
    with pytest.raises(OSError, match="cannot write"):
        adjustment.write_lut(tmp_path / "missing" / "x.cube")
    assert list(tmp_path.iterdir()) == []


PRINTER = "/usr/share/color/icc/ghostscript/default_rgb.icc"


@pytest.mark.parametrize("arguments, words", [
    (dict(format="icc-output"), "'icc-output' needs base="),
    (dict(format="icc", base=PRINTER), "base is for format 'icc-output' only, not 'icc'"),
    (dict(format="cube", base=PRINTER), "base is for format 'icc-output' only, not 'cube'"),
    (dict(format="icc-output", base=PRINTER, applier="truncating"), "'truncating' is not for"),
    (dict(format="icc-output", base=PRINTER, size=256), "table has 2 to 255 points"),
    (dict(format="icc-input", size=1), "table has 2 to 255 points"),
])
def test_bad_printer_profile_requests(tmp_path, arguments, words):
    with pytest.raises(ValueError, match=words):
        colorphrase.Adjustment(tone=TONE).write_lut(tmp_path / "x.icc", **arguments)
    assert list(tmp_path.iterdir()) == []


def test_a_base_that_is_no_printer_profile_is_refused_as_the_program_refuses_it(tmp_path):
    adjustment = colorphrase.Adjustment(tone=TONE)
    inputs = tmp_path / "inputs"
    inputs.mkdir()
    adjustment.write_lut(inputs / "link.icc", format="icc", size=3)
    adjustment.write_lut(inputs / "input.icc", format="icc-input", size=3)
    (inputs / "empty.icc").write_bytes(b"")
    adjustment.write_lut(inputs / "lut.cube", size=2)
    output = tmp_path / "printer.icc"
    output.write_bytes(b"old contents")
    for name, error in [("link.icc", ValueError), ("input.icc", ValueError),
                        ("empty.icc", ValueError), ("lut.cube", ValueError),
                        ("missing.icc", OSError), (".", OSError)]:
        base = inputs / name
        with pytest.raises(error) as raised:
            adjustment.write_lut(output, format="icc-output", base=base)
        refused = run_program("lut", "--tone", ",".join(map(str, TONE)), "--format", "icc-output",
                              "--base", base, output, check=False)
        assert refused.returncode == 1
        # The program's words, from its "--base ..." on.
        assert f"colorphrase: error: --{raised.value}\n" == refused.stderr, name
        assert output.read_bytes() == b"old contents"
    assert sorted(p.name for p in tmp_path.iterdir()) == ["inputs", "printer.icc"]
