# SPDX-License-Identifier: Apache-2.0
"""One image file through an adjustment, by the imaging library of ``colorphrase apply``: the
same pages, bit depths, profile, resolution and compression kept, the same notes and refusals,
the same atomic write (and the same removal of temporaries left by a run that was killed)."""

from __future__ import annotations

import os
from typing import Any, Iterable, Optional, Union

from .adjustment import Adjustment

PathLike = Union[str, os.PathLike]

# colorphrase apply's exit codes: usage, input, output.
_USAGE, _INPUT, _OUTPUT = 1, 2, 3


def apply_file(source: PathLike, target: PathLike, adjustment: Adjustment, *,
               page: Optional[int] = None, drop_profile: bool = False) -> list[str]:
    """Reads ``source``, applies ``adjustment`` and writes ``target``, as
    ``colorphrase apply SOURCE TARGET`` does; the format is ``target``'s suffix.

    Every page is processed where the format holds pages (TIFF, GIF, WebP); ``page`` (from 1)
    takes one. 16-bit samples are reduced to 8 bits, greyscale is processed as RGB, alpha is
    kept (flattened onto white where the format has none); the ICC profile, the resolution and
    a TIFF's compression are kept, and a format that cannot keep the profile is refused unless
    ``drop_profile``. ``target`` is written to a temporary file beside it and renamed into
    place. Returns the notes (what was reduced or dropped); raises ValueError for what cannot
    be processed (with the file's name), OSError for what cannot be read or written.
    """
    source, target = os.fspath(source), os.fspath(target)
    code, error, notes = adjustment._pass.apply_file(source, target, page or 0, drop_profile)
    if code == 0:
        return notes
    if code == _OUTPUT:
        raise OSError(error)
    if not os.path.isfile(source) or not os.access(source, os.R_OK):
        raise OSError(error)
    raise ValueError(error)


def report(source: PathLike, target: PathLike, error: Optional[str] = None,
           notes: Optional[list[str]] = None) -> dict[str, Any]:
    """One file's report line: ok without an error, else the error's text; and the notes."""
    return {"input": os.fspath(source), "output": os.fspath(target), "ok": error is None,
            "error": error, "notes": notes or []}


def report_of(source: PathLike, target: PathLike, adjustment: Adjustment) -> dict[str, Any]:
    """apply_file, with the outcome as a report instead of an exception."""
    try:
        notes = apply_file(source, target, adjustment)
    except Exception as error:  # every failure is this file's, reported, never the batch's
        return report(source, target, str(error))
    return report(source, target, notes=notes)


def output_paths(
    inputs: Iterable[PathLike], out_dir: PathLike
) -> tuple[list[str], list[Optional[str]]]:
    """Each input's output in ``out_dir`` (same name), and for a name met twice the error.

    An output is made from the first input that names it (whether or not that one succeeds);
    a later input of the same name is refused with the first one's name, as
    ``colorphrase apply --out-dir`` refuses it.
    """
    outputs: list[str] = []
    problems: list[Optional[str]] = []
    input_of_output: dict[str, str] = {}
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
