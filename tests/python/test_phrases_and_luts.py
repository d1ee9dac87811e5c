# SPDX-License-Identifier: Apache-2.0
"""explain(), vocabulary() and the LUT files are those of the colorphrase program."""

import json
from pathlib import Path

import numpy as np
import pytest

import colorphrase
from conftest import MIMIC, PHRASE, TONE, random_image, reference, run_program

PHRASES = [
    PHRASE,
    "Make the reds more vivid.",
    "Make greys slightly warmer.",
    "Make reds.",
    "make skin tones a bit warmer",
    "Make reds more vivid.   Make sky blues less cyan:",
    "Make rouges plus vifs. é",
    "Make reds, greens and blues more vivid.",
    "MAKE REDS MORE VIVID.",
]


@pytest.mark.parametrize("text", PHRASES)
def test_explain_is_the_programs_json(text):
    shown = run_program("explain", "--json", "--", text, check=False)
    assert colorphrase.explain(text) == json.loads(shown.stdout)


def test_the_assistants_rewrite_is_used_only_when_asked():
    text = "Make the reds warmer."
    rewritten = colorphrase.explain(text)["rewrite"]
    assert rewritten == "Make reds more warm."
    with pytest.warns(colorphrase.PhraseWarning, match="rewrite=True uses the rewrite"):
        as_written = colorphrase.Adjustment(text)
    assert (as_written.phrase, as_written.fully_read) == (text, False)
    with pytest.warns(colorphrase.PhraseWarning, match="used in place of the phrase"):
        rewrite = colorphrase.Adjustment(text, rewrite=True, strict=True)
    assert (rewrite.phrase, rewrite.fully_read, len(rewrite.rules)) == (rewritten, True, 1)
    image = random_image(12, 12, 3)
    np.testing.assert_array_equal(rewrite(image), reference(image, rewritten))
    with pytest.raises(colorphrase.PhraseError, match="rewrite: Make reds more warm."):
        colorphrase.Adjustment(text, strict=True)


def test_vocabulary_is_the_programs_json():
    listed = json.loads(run_program("vocabulary", "--json").stdout)
    vocabulary = colorphrase.vocabulary()
    assert vocabulary == listed
    assert list(vocabulary) == list(listed)


def _numbers(values):
    return ",".join(repr(v) for v in values)


INPUTS = [
    dict(phrase=PHRASE),
    dict(tone=TONE),
    dict(phrase="Make sky blues a lot more cyan.", tone=TONE, mimic=MIMIC),
    dict(mimic=MIMIC),
]


def _program_options(inputs):
    options = []
    if "phrase" in inputs:
        options += ["--phrase", inputs["phrase"]]
    if "tone" in inputs:
        options += [f"--tone={_numbers(inputs['tone'])}"]
    if "mimic" in inputs:
        options += [f"--mimic={_numbers(inputs['mimic'])}"]
    return options


def _dateless(data, format):
    # An ICC header carries the second it was made (bytes 24-35) and, from it, the profile ID.
    if not format.startswith("icc"):
        return data
    return data[:24] + bytes(12) + data[36:84] + bytes(16) + data[100:]


# Printer profiles of Ghostscript's package, one of each device space.
PRINTERS = "/usr/share/color/icc/ghostscript"


@pytest.mark.parametrize("format, size, applier, base", [
    ("cube", None, "rounding", None), ("cube", 5, "truncating", None),
    ("hald", 2, "rounding", None), ("icc", 9, "rounding", None), ("icc", 5, "truncating", None),
    ("icc-input", 9, "rounding", None), ("icc-input", 5, "truncating", None),
    ("icc-output", 9, "rounding", "default_rgb.icc"),
    ("icc-output", 5, "rounding", "default_cmyk.icc"),
    ("icc-output", 7, "rounding", "default_gray.icc"),
])
@pytest.mark.parametrize("inputs", INPUTS, ids=lambda i: "+".join(i))
def test_write_lut_writes_the_programs_file(tmp_path, inputs, format, size, applier, base):
    ours, theirs = tmp_path / "ours", tmp_path / "theirs"
    printer = {} if base is None else {"base": Path(PRINTERS) / base}
    colorphrase.Adjustment(**inputs).write_lut(ours, format=format, size=size, applier=applier,
                                               **printer)
    run_program("lut", *_program_options(inputs), "--format", format, "--for", applier,
                *(["--size", size] if size else []),
                *(["--base", printer["base"]] if printer else []), theirs)
    assert _dateless(ours.read_bytes(), format) == _dateless(theirs.read_bytes(), format)
    assert sorted(p.name for p in tmp_path.iterdir()) == ["ours", "theirs"]


def test_icc_output_at_its_default_size_is_the_programs(tmp_path):
    # 65 points per axis unless told: the default is the program's too.
    adjustment = colorphrase.Adjustment(PHRASE)
    adjustment.write_lut(tmp_path / "ours", "icc-output", base=f"{PRINTERS}/default_rgb.icc")
    run_program("lut", "--phrase", PHRASE, "--format", "icc-output", "--base",
                f"{PRINTERS}/default_rgb.icc", tmp_path / "theirs")
    ours, theirs = ((tmp_path / name).read_bytes() for name in ("ours", "theirs"))
    assert _dateless(ours, "icc") == _dateless(theirs, "icc")


def test_lut_array_holds_the_cube_files_values(tmp_path):
    adjustment = colorphrase.Adjustment(PHRASE, TONE)
    grid = colorphrase.lut(adjustment, size=7)
    assert grid.shape == (7, 7, 7, 3) and grid.dtype == np.float32
    for applier in ("rounding", "truncating"):
        adjustment.write_lut(tmp_path / "x.cube", size=7, applier=applier)
        rows = [line.split() for line in (tmp_path / "x.cube").read_text().splitlines()
                if line[:1].isdigit()]
        in_file = np.array(rows, dtype=np.float64).reshape(7, 7, 7, 3)  # red fastest
        np.testing.assert_allclose(colorphrase.lut(adjustment, 7, applier), in_file, atol=5e-7,
                                   rtol=0)
    # The corners of the cube: node [0, 0, 0] is black, node [0, 0, 6] pure red.
    assert grid[0, 0, 0].tolist() == pytest.approx(colorphrase.lut(adjustment, 2)[0, 0, 0].tolist())
    red = colorphrase.apply(np.array([[[255, 0, 0]]], np.uint8), PHRASE, TONE)[0, 0]
    assert np.abs(grid[0, 0, 6] * 255 - red).max() <= 0.5 + 1e-3


def test_version_is_the_programs():
    assert colorphrase.__version__ in run_program("--version").stdout
