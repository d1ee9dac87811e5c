# SPDX-License-Identifier: Apache-2.0
"""One image file through an adjustment: read with Pillow, processed, written atomically with
its ICC profile and resolution kept."""

from __future__ import annotations

import os
import tempfile
from typing import Any, Optional, Union

import numpy as np

from .adjustment import Adjustment

PathLike = Union[str, os.PathLike]

# Modes read as they are, and modes widened to RGB or RGBA first (greyscale is processed, and
# written, as RGB, as colorphrase apply does).
_WIDENED = {"RGB": "RGB", "RGBA": "RGBA", "L": "RGB", "1": "RGB", "LA": "RGBA", "La": "RGBA",
            "RGBa": "RGBA"}


def _mode_for(picture) -> str:
    if picture.mode == "P" or picture.mode == "PA":
        return "RGBA" if picture.mode == "PA" or "transparency" in picture.info else "RGB"
    if picture.mode in _WIDENED:
        return _WIDENED[picture.mode]
    if picture.mode.startswith("I;16") or picture.mode in ("I", "F"):
        raise ValueError(f"has {picture.mode} samples; only 8-bit images are processed here "
                         "(colorphrase apply reduces 16-bit ones)")
    raise ValueError(f"is in colour space {picture.mode}; only RGB, RGBA and greyscale images "
                     "are processed")


def _save_options(picture) -> dict[str, Any]:
    """What the output keeps of the input: its format, profile, resolution, EXIF and, for JPEG
    and TIFF, its compression."""
    options: dict[str, Any] = {"format": picture.format}
    for key in ("icc_profile", "dpi", "exif"):
        if picture.info.get(key):
            options[key] = picture.info[key]
    if picture.format == "JPEG":
        from PIL import JpegImagePlugin

        options["qtables"] = picture.quantization
        sampling = JpegImagePlugin.get_sampling(picture)
        if sampling >= 0:
            options["subsampling"] = sampling
    elif picture.format == "TIFF" and picture.info.get("compression"):
        options["compression"] = picture.info["compression"]
    elif picture.format == "WEBP":
        options["lossless"] = True
    return options


def _new_file_mode(target: str) -> int:
    try:
        return os.stat(target).st_mode & 0o7777
    except FileNotFoundError:
        pass
    try:
        with open("/proc/self/status") as status:
            for line in status:
                if line.startswith("Umask:"):
                    return 0o666 & ~int(line.split()[1], 8)
    except OSError:
        pass
    return 0o644


def _write_atomically(picture, target: str, options: dict[str, Any]) -> None:
    folder, name = os.path.split(os.path.abspath(target))
    handle, temporary = tempfile.mkstemp(prefix=f".{name}.", suffix=os.path.splitext(name)[1],
                                         dir=folder)
    try:
        with os.fdopen(handle, "wb") as stream:
            picture.save(stream, **options)
            stream.flush()
            os.fsync(stream.fileno())
        os.chmod(temporary, _new_file_mode(target))
        os.replace(temporary, target)
    except BaseException:
        try:
            os.unlink(temporary)
        except FileNotFoundError:
            pass
        raise


def apply_file(source: PathLike, target: PathLike, adjustment: Adjustment) -> None:
    """Reads ``source``, applies ``adjustment`` and writes ``target`` in the source's format.

    The ICC profile, the resolution and EXIF data are kept; JPEG keeps its quantisation tables,
    TIFF its compression, WebP is written lossless. Alpha is kept; greyscale and palette images
    are processed and written as RGB (RGBA with transparency). ``target`` is written to a
    temporary file beside it and renamed into place, so a failure leaves no partial file and an
    existing ``target`` stays as it was. Raises ValueError for what cannot be processed (with
    the file's name), OSError for what cannot be read or written.
    """
    from PIL import Image, UnidentifiedImageError

    source, target = os.fspath(source), os.fspath(target)
    if os.path.exists(target) and os.path.samefile(source, target):
        raise ValueError(f"{target}: is the input file; write the result elsewhere")
    try:
        with Image.open(source) as picture:
            frames = getattr(picture, "n_frames", 1)
            if frames > 1:
                raise ValueError(f"{source}: has {frames} pages or frames; only single-page "
                                 "images are processed here")
            picture.load()
            mode = _mode_for(picture)
            options = _save_options(picture)
            pixels = np.asarray(picture if picture.mode == mode else picture.convert(mode))
    except ValueError as error:
        raise ValueError(str(error) if str(error).startswith(source) else f"{source}: {error}")
    except (UnidentifiedImageError, OSError, SyntaxError) as error:
        raise OSError(f"{source}: cannot read: {error}") from None
    result = Image.fromarray(adjustment(pixels), mode)
    try:
        _write_atomically(result, target, options)
    except (OSError, ValueError, KeyError) as error:
        raise OSError(f"{target}: cannot write: {error}") from None


def report(source: PathLike, target: PathLike, error: Optional[str] = None) -> dict[str, Any]:
    """One file's report line: ok without an error, else the error's text."""
    return {"input": os.fspath(source), "output": os.fspath(target), "ok": error is None,
            "error": error}


def report_of(source: PathLike, target: PathLike, adjustment: Adjustment) -> dict[str, Any]:
    """apply_file, with the outcome as a report instead of an exception."""
    try:
        apply_file(source, target, adjustment)
    except Exception as error:  # every failure is this file's, reported, never the batch's
        return report(source, target, str(error))
    return report(source, target)


def output_paths(inputs, out_dir: PathLike) -> tuple[list[str], list[Optional[str]]]:
    """Each input's output in ``out_dir`` (same name), and for a name met twice the error.

    An output is made from the first input that names it (whether or not that one succeeds);
    a later input of the same name is refused with the first one's name, as
    ``colorphrase apply --out-dir`` refuses it.
    """
    outputs, problems, input_of_output = [], [], {}
    for source in inputs:
        source = os.fspath(source)
        target = os.path.join(os.fspath(out_dir), os.path.basename(source))
        outputs.append(target)
        first = input_of_output.get(target)
        if first is None:
            input_of_output[target] = source
            problems.append(None)
        else:
            problems.append(f"{target}: not made from {source}: it is the output of {first}, "
                            "an earlier input of the same name")
    return outputs, problems
