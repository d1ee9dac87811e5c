# SPDX-License-Identifier: Apache-2.0
"""One corpus of awkward real files through the three front ends: `colorphrase apply`, the serve
API and the Python package. Each gets the same pixels, pages, profile and resolution, or the same
refusal for the same reason; where the policy table gives serve another answer (a PDF it does
not open, pages of different sizes of which it takes the first), that answer is checked too."""

import io
import json
import os
import re
import subprocess
import urllib.error
import urllib.request
from pathlib import Path

import numpy as np
import pytest
from PIL import Image, ImageCms, TiffImagePlugin

import colorphrase
import colorphrase.files
from conftest import PHRASE, random_image, run_program

ADJUSTMENT = colorphrase.Adjustment(PHRASE)
TESTDATA = Path("/usr/share/libjxl-testdata")


def _two_pages(path):
    pages = [Image.fromarray(random_image(12, 20, 3, seed=s)) for s in (1, 2)]
    pages[0].save(path, save_all=True, append_images=pages[1:], dpi=(300, 300))


def _pages_of_two_sizes(path):
    pages = [Image.fromarray(random_image(12, 20, 3, seed=3)),
             Image.fromarray(random_image(30, 16, 3, seed=4))]
    pages[0].save(path, save_all=True, append_images=pages[1:])


def _animation(path):
    frames = [Image.fromarray(random_image(8, 8, 3, seed=s)) for s in range(3)]
    frames[0].save(path, save_all=True, append_images=frames[1:])


def _alpha(path):
    Image.fromarray(random_image(10, 14, 4, seed=5), "RGBA").save(path, dpi=(150, 150))


def _iptc(path):
    # IPTC of an odd length: libvips rounds it up when it writes a TIFF, and warns.
    directory = TiffImagePlugin.ImageFileDirectory_v2()
    directory[33723] = b"\x1c\x02\x00\x00\x02\x00\x04\x1c\x02\x78\x00\x03abc"
    directory.tagtype[33723] = 7
    Image.fromarray(random_image(10, 10, 3, seed=6)).save(path, tiffinfo=directory)


def _no_unit(path):
    Image.fromarray(random_image(9, 9, 3, seed=7)).save(path, resolution=72, resolution_unit=1,
                                                        compression="tiff_lzw")


def _jpeg(seed):
    stream = io.BytesIO()
    Image.fromarray(random_image(64, 64, 3, seed=seed)).save(stream, "JPEG", quality=90)
    return bytearray(stream.getvalue())


def _truncated_jpeg(path):
    data = _jpeg(8)
    path.write_bytes(data[: len(data) * 2 // 3])


def _zeroed_scan(path):
    # A run of zeros inside the entropy-coded data of a real photograph: libjpeg meets a marker
    # where it expects data and warns.
    data = bytearray((TESTDATA / "jxl/flower/flower.png.im_q85_420.jpg").read_bytes())
    scan = data.find(b"\xff\xda")
    start = scan + (len(data) - scan) // 3
    data[start: start + 2000] = bytes(2000)
    path.write_bytes(data)


def _cmyk(path):
    Image.new("CMYK", (6, 6), (10, 20, 30, 40)).save(path)


def _float_rgb(path):
    # RGB of float samples, which libvips's TIFF loader names scRGB.
    source = path.with_suffix(".source.png")
    Image.fromarray(random_image(8, 8, 3, seed=11)).save(source)
    # Without the sanitizer build's preloaded runtime, under which the vips program hangs.
    environment = {key: value for key, value in os.environ.items() if key != "LD_PRELOAD"}
    subprocess.run(["vips", "cast", str(source), str(path), "float"], check=True, timeout=60,
                   env=environment)
    source.unlink()


def _pdf(path):
    Image.fromarray(random_image(20, 30, 3, seed=10)).save(path, "PDF", resolution=72)


def _copy(source):
    def make(path):
        path.write_bytes(Path(source).read_bytes())
    return make


# (name, how it is made, what serve answers where the policy gives it another answer)
CORPUS = [
    ("two-pages.tif", _two_pages, None),
    ("two-sizes.tif", _pages_of_two_sizes, "first page"),
    ("animation.gif", _animation, None),
    ("alpha.png", _alpha, None),
    ("iptc.tif", _iptc, None),
    ("no-unit.tif", _no_unit, None),
    ("truncated.jpg", _truncated_jpeg, None),
    ("zeroed-scan.jpg", _zeroed_scan, None),
    ("cmyk.tif", _cmyk, None),
    ("float.tif", _float_rgb, None),
    ("document.pdf", _pdf, "not opened"),
    ("p3.png", _copy(TESTDATA / "external/wide-gamut-tests/P3-sRGB-color-ring.png"), None),
    ("rec2020.png", _copy(TESTDATA / "external/wide-gamut-tests/R2020-sRGB-blue.png"), None),
    ("sixteen-bit.png",
     _copy(TESTDATA / "external/raw.pixls/DJI-FC6310-16bit_709_v4_krita.png"), None),
    ("grey.png", _copy(TESTDATA / "external/pngsuite/ct1n0g04.png"), None),
    ("traffic-light.gif", _copy(TESTDATA / "jxl/traffic_light.gif"), None),
]

# What every front end refuses.
REFUSED = {"truncated.jpg", "zeroed-scan.jpg", "cmyk.tif", "float.tif"}

# The causes a refusal may name; each front end must name the same one.
CAUSES = ["truncated or corrupt", "CMYK", "not opened here", "float samples are not supported"]


def _cause(message):
    found = [cause for cause in CAUSES if cause in message]
    assert found, message
    return found[0]


def _read(path):
    """Pages as arrays, the profile and the resolution of a written TIFF."""
    with Image.open(path) as picture:
        pages = []
        for index in range(getattr(picture, "n_frames", 1)):
            picture.seek(index)
            pages.append(np.asarray(picture).copy())
        dpi = picture.info.get("dpi")
        return {"pages": pages, "profile": picture.info.get("icc_profile"),
                "compression": picture.info.get("compression"),
                "dpi": None if dpi is None else tuple(round(float(d), 2) for d in dpi)}


@pytest.fixture(scope="module")
def corpus(tmp_path_factory):
    folder = tmp_path_factory.mktemp("corpus")
    for name, make, _ in CORPUS:
        make(folder / name)
    return folder


@pytest.fixture(scope="module")
def server():
    process = subprocess.Popen([os.environ["COLORPHRASE_PROGRAM"], "serve", "--port", "0"],
                               stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    try:
        line = process.stdout.readline()
        address = re.search(r"http://127\.0\.0\.1:\d+", line)
        assert address, line
        yield address.group(0)
    finally:
        process.terminate()
        process.wait(timeout=30)


def _call(url, body, content_type):
    request = urllib.request.Request(url, data=body, headers={"Content-Type": content_type})
    try:
        with urllib.request.urlopen(request, timeout=60) as answer:
            return answer.status, answer.read()
    except urllib.error.HTTPError as error:
        return error.code, error.read()


def _through_program(source, target):
    run = run_program("apply", source, target, "--phrase", PHRASE, check=False)
    if run.returncode != 0:
        return {"refused": run.stderr}
    return {**_read(target), "said": run.stderr}


def _through_python(source, target):
    try:
        notes = colorphrase.files.apply_file(source, target, ADJUSTMENT)
    except (ValueError, OSError) as error:
        return {"refused": str(error)}
    return {**_read(target), "said": " ".join(notes)}


def _through_serve(address, source, target):
    status, body = _call(f"{address}/api/images?name={source.name}", source.read_bytes(),
                         "application/octet-stream")
    answer = json.loads(body)
    if status != 201:
        return {"refused": answer["error"], "status": status}
    request = json.dumps({"image": answer["id"], "format": "tiff", "phrase": PHRASE}).encode()
    status, file = _call(f"{address}/api/download", request, "application/json")
    assert status == 200, file
    target.write_bytes(file)
    return {**_read(target), "said": " ".join(answer["notes"]), "lost": answer["lost"]}


@pytest.mark.parametrize("name, make, serve_differs", CORPUS, ids=[c[0] for c in CORPUS])
def test_every_front_end_gets_the_same(corpus, server, tmp_path, name, make, serve_differs):
    source = corpus / name
    program = _through_program(source, tmp_path / "program.tif")
    python = _through_python(source, tmp_path / "python.tif")
    served = _through_serve(server, source, tmp_path / "served.tif")

    assert ("refused" in program) == (name in REFUSED), program
    assert ("refused" in program) == ("refused" in python), (program, python)
    if "refused" in program:
        assert _cause(program["refused"]) == _cause(python["refused"])
        # One message, after the program's prefix; libvips' detail in brackets may differ.
        assert python["refused"].split(" (")[0] in program["refused"]
    else:
        for key in ("profile", "dpi", "compression"):
            assert program[key] == python[key], key
        assert len(program["pages"]) == len(python["pages"])
        for ours, theirs in zip(program["pages"], python["pages"]):
            np.testing.assert_array_equal(ours, theirs)
        for note in ("16-bit samples reduced", "greyscale processed as RGB",
                     "taken as dots per inch"):
            assert (note in program["said"]) == (note in python["said"]), note
        assert "corrupt" not in program["said"]
        if source.suffix != ".pdf":
            with Image.open(source) as read:
                assert len(program["pages"]) == getattr(read, "n_frames", 1)

    if serve_differs == "not opened":
        assert served["status"] == 415 and "not opened here" in served["refused"]
        assert "refused" not in program  # the program draws it
        return
    if serve_differs == "first page":
        # The program and Python write each page on its own; serve takes the first.
        assert "differ in size" in " ".join(served["lost"])
        assert [p.shape for p in program["pages"]] == [(12, 20, 3), (30, 16, 3)]
        assert "each was processed and written on its own" in program["said"]
        np.testing.assert_array_equal(served["pages"][0], program["pages"][0])
        return
    assert ("refused" in served) == ("refused" in program), (served, program)
    if "refused" in served:
        assert _cause(served["refused"]) == _cause(program["refused"])
        return
    for key in ("profile", "dpi", "compression"):
        assert served[key] == program[key], key
    assert len(served["pages"]) == len(program["pages"])
    if len(served["pages"]) > 1:
        assert "TIFF download keeps them all" in " ".join(served["lost"])
    for ours, theirs in zip(program["pages"], served["pages"]):
        np.testing.assert_array_equal(ours, theirs)
    for note in ("16-bit samples reduced", "greyscale processed as RGB",
                 "taken as dots per inch"):
        assert (note in program["said"]) == (note in served["said"]), note


def test_what_is_refused_names_a_format_that_then_works(corpus, tmp_path):
    """The wide-gamut PNGs' profile is one libpng will not write: PNG output is refused with
    the formats that keep it, and each of those then works."""
    source = corpus / "p3.png"
    run = run_program("apply", source, tmp_path / "out.png", check=False)
    assert run.returncode == 3 and "corrupt" not in run.stderr, run.stderr
    advice = run.stderr.split("so the colours would be read as sRGB;")[1]
    named = re.findall(r"(\.[a-z]+)(?=[ ,])", advice)
    assert named and ".png" not in named, run.stderr
    profile = ImageCms.getOpenProfile(io.BytesIO(Image.open(source).info["icc_profile"]))
    assert profile is not None
    for suffix in named:
        target = tmp_path / f"out{suffix}"
        again = run_program("apply", source, target, check=False)
        assert again.returncode == 0, again.stderr
        with Image.open(target) as written, Image.open(source) as read:
            assert written.info.get("icc_profile") == read.info["icc_profile"]
