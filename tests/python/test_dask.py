# SPDX-License-Identifier: Apache-2.0
"""colorphrase.dask on a LocalCluster of two worker processes on loopback: a chunked array and
a folder of files give the serial results byte for byte, and a corrupt file is reported while
the others are written."""

import logging
import os
import time

import numpy as np
import pytest
from PIL import Image, ImageCms

import colorphrase
import colorphrase.dask
from conftest import MIMIC, PHRASE, TONE, random_image, run_program

dask_array = pytest.importorskip("dask.array")
distributed = pytest.importorskip("distributed")

ADJUSTMENT = colorphrase.Adjustment(PHRASE, TONE, MIMIC)


@pytest.fixture(scope="module")
def client():
    cluster = distributed.LocalCluster(n_workers=2, threads_per_worker=1, processes=True,
                                       host="127.0.0.1", dashboard_address=None,
                                       silence_logs=logging.ERROR, worker_dashboard_address=None)
    try:
        with distributed.Client(cluster) as client:
            client.wait_for_workers(2, timeout=60)
            yield client
    finally:
        cluster.close(timeout=30)


@pytest.mark.parametrize("channels, chunks", [(3, (37, 50, 3)), (4, (64, 33, 2))])
def test_chunked_array_gives_the_bytes_of_one_call(client, channels, chunks):
    image = random_image(150, 120, channels, seed=channels)
    result = colorphrase.dask.apply_array(dask_array.from_array(image, chunks=chunks), ADJUSTMENT)
    assert result.numblocks[2] == 1
    np.testing.assert_array_equal(client.compute(result).result(timeout=60), ADJUSTMENT(image))


def test_apply_array_refuses_what_the_pass_does_not_take():
    with pytest.raises(ValueError, match="uint16"):
        colorphrase.dask.apply_array(dask_array.zeros((4, 4, 3), dtype=np.uint16), ADJUSTMENT)
    with pytest.raises(TypeError, match="dask.array"):
        colorphrase.dask.apply_array(np.zeros((4, 4, 3), np.uint8), ADJUSTMENT)


SRGB = ImageCms.ImageCmsProfile(ImageCms.createProfile("sRGB")).tobytes()


def _folder(path):
    """A folder of images in several formats and modes, and one corrupt file."""
    path.mkdir()
    pages = {
        "profiled.png": Image.fromarray(random_image(40, 50, 3, seed=1)),
        "alpha.png": Image.fromarray(random_image(30, 20, 4, seed=2), "RGBA"),
        "photo.jpg": Image.fromarray(random_image(32, 48, 3, seed=3)),
        "scan.tif": Image.fromarray(random_image(25, 35, 3, seed=4)),
        "grey.png": Image.fromarray(random_image(20, 20, 3, seed=5)[..., 0], "L"),
    }
    for name, picture in pages.items():
        extra = {"icc_profile": SRGB} if name in ("profiled.png", "photo.jpg") else {}
        picture.save(path / name, dpi=(300, 300), **extra)
    good = (path / "profiled.png").read_bytes()
    (path / "broken.png").write_bytes(good[: len(good) // 2])
    return sorted(path.iterdir())


def test_a_folder_of_files_on_the_cluster(client, tmp_path):
    inputs = _folder(tmp_path / "in")
    reports = colorphrase.dask.apply_files(inputs, tmp_path / "out", ADJUSTMENT, client=client)
    serial = colorphrase.dask.apply_files(inputs, tmp_path / "serial", ADJUSTMENT, client=None)

    assert [r["input"] for r in reports] == [str(p) for p in inputs]
    failed = {r["input"]: r["error"] for r in reports if not r["ok"]}
    assert list(failed) == [str(tmp_path / "in" / "broken.png")]
    assert "broken.png" in failed[str(tmp_path / "in" / "broken.png")]
    assert [r["ok"] for r in serial] == [r["ok"] for r in reports]

    written = sorted(p.name for p in (tmp_path / "out").iterdir())
    assert written == sorted(p.name for p in inputs if p.name != "broken.png")  # no temporaries
    for name in written:
        assert (tmp_path / "out" / name).read_bytes() == (tmp_path / "serial" / name).read_bytes()
        with Image.open(tmp_path / "in" / name) as source, \
                Image.open(tmp_path / "out" / name) as result:
            assert result.info.get("icc_profile") == source.info.get("icc_profile")
            assert result.info["dpi"] == pytest.approx(source.info["dpi"], abs=0.01)
            if source.format != "JPEG":
                mode = "RGBA" if source.mode == "RGBA" else "RGB"
                np.testing.assert_array_equal(
                    np.asarray(result), ADJUSTMENT(np.asarray(source.convert(mode))))


def test_files_match_the_colorphrase_program(tmp_path):
    inputs = _folder(tmp_path / "in")
    chosen = [p for p in inputs if p.name in ("profiled.png", "alpha.png", "grey.png")]
    colorphrase.dask.apply_files(chosen, tmp_path / "ours", ADJUSTMENT)
    for source in chosen:
        theirs = tmp_path / f"theirs-{source.name}"
        run_program("apply", source, theirs, "--phrase", PHRASE,
                    "--tone=" + ",".join(map(repr, TONE)), "--mimic=" + ",".join(map(repr, MIMIC)))
        with Image.open(tmp_path / "ours" / source.name) as ours, Image.open(theirs) as program:
            assert ours.mode == program.mode
            np.testing.assert_array_equal(np.asarray(ours), np.asarray(program))
            assert ours.info.get("icc_profile") == program.info.get("icc_profile")
            assert ours.info["dpi"] == pytest.approx(program.info["dpi"], abs=0.01)


def test_pages_are_kept_and_the_input_is_never_the_output(tmp_path):
    folder = tmp_path / "in"
    folder.mkdir()
    frames = [Image.fromarray(random_image(6, 6, 3, seed=i)) for i in range(3)]
    frames[0].save(folder / "pages.gif", save_all=True, append_images=frames[1:])
    Image.fromarray(random_image(6, 6, 3)).save(folder / "same.png")
    before = {p.name: p.read_bytes() for p in folder.iterdir()}
    [pages] = colorphrase.dask.apply_files([folder / "pages.gif"], tmp_path / "out", ADJUSTMENT)
    [same] = colorphrase.dask.apply_files([folder / "same.png"], folder, ADJUSTMENT)
    assert pages["ok"] and any("all 3 pages processed" in note for note in pages["notes"])
    with Image.open(tmp_path / "out" / "pages.gif") as result:
        assert result.n_frames == 3
    assert "is the input file" in same["error"]
    assert {p.name: p.read_bytes() for p in folder.iterdir()} == before


def test_a_temporary_left_in_out_dir_by_a_killed_run_is_removed_and_said(tmp_path):
    folder = tmp_path / "in"
    folder.mkdir()
    Image.fromarray(random_image(6, 6, 3)).save(folder / "x.png")
    out = tmp_path / "out"
    out.mkdir()
    # The name atomic writes give their temporaries, of a process that no longer runs.
    left = out / ".x.tmp-999999-AbC123.png"
    left.write_bytes(b"half a file")
    os.utime(left, (time.time() - 120, time.time() - 120))
    [result] = colorphrase.dask.apply_files([folder / "x.png"], out, ADJUSTMENT)
    assert result["ok"], result["error"]
    assert not left.exists()
    assert any(f"removed {left}" in note for note in result["notes"]), result["notes"]
    assert sorted(p.name for p in out.iterdir()) == ["x.png"]


def test_a_name_met_twice_and_an_unreadable_mode_are_reported(tmp_path):
    (tmp_path / "a").mkdir()
    (tmp_path / "b").mkdir()
    Image.fromarray(random_image(5, 5, 3)).save(tmp_path / "a" / "x.png")
    Image.fromarray(random_image(5, 5, 3)).save(tmp_path / "b" / "x.png")
    Image.new("CMYK", (4, 4)).save(tmp_path / "a" / "cmyk.tif")
    reports = colorphrase.dask.apply_files(
        [tmp_path / "a" / "x.png", tmp_path / "b" / "x.png", tmp_path / "a" / "cmyk.tif"],
        tmp_path / "out", ADJUSTMENT)
    assert [r["ok"] for r in reports] == [True, False, False]
    assert reports[1]["error"] == (
        f"{tmp_path / 'out' / 'x.png'}: not made from {tmp_path / 'b' / 'x.png'}: it is the output "
        f"of {tmp_path / 'a' / 'x.png'}, an earlier input of the same name")
    assert "CMYK" in reports[2]["error"]
    assert sorted(p.name for p in (tmp_path / "out").iterdir()) == ["x.png"]
