# SPDX-License-Identifier: Apache-2.0
"""The adjustment baked into a grid, and the LUT files ``colorphrase lut`` writes."""

from __future__ import annotations

import operator
import os
from typing import Optional, Union

import numpy as np
import numpy.typing as npt

from . import _native
from .adjustment import Adjustment

_LIMITS = {
    "cube": "a Cube LUT has {} to {} points per axis",
    "hald": "a Hald CLUT's level is {} to {}",
    "icc": "an ICC device link has {} to {} points per axis",
    "icc-input": "an ICC profile's table has {} to {} points per axis",
    "icc-output": "an ICC profile's table has {} to {} points per axis",
}

PathLike = Union[str, "os.PathLike[str]"]


def _checked(adjustment: object) -> Adjustment:
    if not isinstance(adjustment, Adjustment):
        raise TypeError(f"a LUT is made from a colorphrase.Adjustment, not {type(adjustment).__name__}")
    if not adjustment._pass.has_inputs:
        raise ValueError("nothing to bake: the adjustment has no phrase, mimic block or tone settings")
    return adjustment


APPLIERS = ("rounding", "truncating")


def _truncating(applier: object) -> bool:
    if applier not in APPLIERS:
        raise ValueError(f"applier {applier!r}: accepted are 'rounding' and 'truncating'")
    return applier == "truncating"


def _size(size: object, format: str) -> int:
    low, high, default = _native.lut_sizes[format]
    if size is None:
        return default
    if isinstance(size, bool):
        raise TypeError("size is a whole number, not a bool")
    try:
        size = operator.index(size)  # type: ignore[arg-type]  # TypeError is the check
    except TypeError:
        raise TypeError(f"size is a whole number, not {type(size).__name__}") from None
    if not low <= size <= high:
        raise ValueError(f"size {size}: {_LIMITS[format].format(low, high)}")
    return size


def lut(
    adjustment: Adjustment, size: int = 33, applier: str = "rounding"
) -> npt.NDArray[np.float32]:
    """The adjustment sampled on a size x size x size grid over the colour cube.

    Returns a float32 array of shape (size, size, size, 3) indexed ``[blue, green, red]``, so
    that red varies fastest in memory as in a Cube file. Node i of an axis is the colour
    i / (size - 1); the values are the chain's output saturated to [0, 1], as the files carry
    them. ``size`` is 2 to 256. ``applier="truncating"`` gives the values of
    ``colorphrase lut --for truncating`` (half a level higher, for appliers that cut 8-bit
    results down instead of rounding them).
    """
    adjustment = _checked(adjustment)
    return adjustment._pass.lut(_size(size, "cube"), _truncating(applier))


def _file_name(path: PathLike) -> str:
    name = os.fspath(path)
    return name if isinstance(name, str) else os.fsdecode(name)


def write_lut(
    adjustment: Adjustment,
    path: PathLike,
    format: str = "cube",
    size: Optional[int] = None,
    applier: str = "rounding",
    base: Optional[PathLike] = None,
) -> None:
    """Writes ``adjustment`` as a Cube, Hald or ICC file; see :meth:`Adjustment.write_lut`."""
    adjustment = _checked(adjustment)
    if format not in _native.lut_sizes:
        raise ValueError(f"format {format!r}: accepted are 'cube', 'hald', 'icc', 'icc-input' "
                         "and 'icc-output'")
    if format == "icc-output" and base is None:
        raise ValueError("format 'icc-output' needs base=, the path of the printer's ICC profile")
    if format != "icc-output" and base is not None:
        raise ValueError(f"base is for format 'icc-output' only, not {format!r}")
    size = _size(size, format)
    truncating = _truncating(applier)
    if truncating and format == "icc-output":
        raise ValueError("applier 'truncating' is not for format 'icc-output': the renderer "
                         "that applies it rounds")
    path = _file_name(path)
    if os.path.isdir(path):
        raise IsADirectoryError(f"{path}: is a directory")
    adjustment._pass.write_lut(path, format, size, truncating,
                               None if base is None else _file_name(base))
