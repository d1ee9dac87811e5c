# SPDX-License-Identifier: Apache-2.0
"""Presets read by the package: the same files, bytes and messages as ``colorphrase apply
--preset``, the environment's folder, the errors and the file written back."""

from pathlib import Path

import numpy as np
import pytest

import colorphrase
from conftest import random_image, run_program

EXAMPLES = Path(__file__).resolve().parents[2] / "examples" / "presets"


def _write_ppm(path, image):
    height, width, _ = image.shape
    path.write_bytes(b"P6\n%d %d\n255\n" % (width, height) + image.tobytes())


def _read_ppm(path):
    data, at, fields = path.read_bytes(), 0, []
    while len(fields) < 4:  # magic, width, height, depth; "#" starts a comment line
        while data[at:at + 1].isspace():
            at += 1
        if data[at:at + 1] == b"#":
            at = data.index(b"\n", at)
            continue
        end = at
        while not data[end:end + 1].isspace():
            end += 1
        fields.append(data[at:end])
        at = end
    assert fields[0] == b"P6" and fields[3] == b"255"
    width, height = int(fields[1]), int(fields[2])
    return np.frombuffer(data[at + 1:], np.uint8).reshape(height, width, 3)


def test_a_preset_gives_the_bytes_of_apply_preset(tmp_path):
    image = random_image(29, 37, 3, seed=3)
    _write_ppm(tmp_path / "in.ppm", image)
    run_program("apply", tmp_path / "in.ppm", tmp_path / "out.ppm", "--preset", "SoftPress",
                "--preset-dir", EXAMPLES)
    adjustment = colorphrase.Adjustment.from_preset("SoftPress", EXAMPLES)
    np.testing.assert_array_equal(adjustment(image), _read_ppm(tmp_path / "out.ppm"))
    preset = colorphrase.read_preset(EXAMPLES / "SoftPress.preset")
    assert preset.name == "SoftPress" and preset.description
    assert adjustment.phrase == preset.phrase and adjustment.tone == preset.tone
    assert adjustment.mimic == preset.mimic
    assert not np.array_equal(adjustment(image), image)


def test_the_folder_comes_from_the_environment(monkeypatch):
    monkeypatch.setenv("COLORPHRASE_PRESET_DIR", str(EXAMPLES))
    assert colorphrase.preset_folder() == str(EXAMPLES)
    assert colorphrase.read_preset("WarmSkin").phrase == "Make skin tones a little more warm."
    names = [preset.name for preset in colorphrase.presets()]
    assert names == sorted(names) and "VividReds" in names


def test_errors_name_the_file_and_line(tmp_path):
    (tmp_path / "Bad.preset").write_text("name: Bad\nphrase: Make reds more vivid.\nhue: 3\n")
    (tmp_path / "Good.preset").write_text("name: Good\ntone: 0 0.1 0 0 0 0\n")
    with pytest.raises(ValueError, match=r"Bad\.preset:3: unknown key \"hue\""):
        colorphrase.read_preset("Bad", tmp_path)
    with pytest.raises(FileNotFoundError, match="no preset named Gone in .* \\(it holds Good\\)"):
        colorphrase.read_preset("Gone", tmp_path)
    with pytest.warns(colorphrase.PresetWarning, match=r"Bad\.preset:3:"):
        listed = colorphrase.presets(tmp_path)
    assert [preset.name for preset in listed] == ["Good"]
    assert listed[0].phrase is None and listed[0].mimic is None


def test_text_reads_back_as_the_same_preset(tmp_path):
    preset = colorphrase.Preset("Mine", "made here", "Make reds more vivid.\nMake blues less dark.",
                                tone=(0.1, 0, 0, 0, 0, 0.25))
    path = tmp_path / "Mine.preset"
    path.write_text(preset.text())
    back = colorphrase.read_preset(path)
    assert back.phrase == "Make reds more vivid. Make blues less dark."
    assert back.tone == pytest.approx(preset.tone)
    with pytest.raises(ValueError, match="not a preset name"):
        colorphrase.Preset("../x", phrase="Make reds more vivid.").text()
