# SPDX-License-Identifier: Apache-2.0
"""The arrays the pass accepts, checked before any pixel is touched."""

from __future__ import annotations

from typing import Optional

import numpy as np
import numpy.typing as npt

# An image as the pass takes it: uint8 samples, shape (H, W, 3) or (H, W, 4).
Image = npt.NDArray[np.uint8]

ACCEPTED = "a numpy.ndarray of dtype uint8 and shape (H, W, 3) for RGB or (H, W, 4) for RGBA"


def check_image(image: object, name: str = "image") -> Image:
    """``image`` itself when the pass accepts it; otherwise TypeError or ValueError."""
    if not isinstance(image, np.ndarray):
        hint = "; numpy.asarray() turns a PIL image into one" if hasattr(image, "getpixel") else ""
        raise TypeError(f"{name} is a {type(image).__name__}; accepted: {ACCEPTED}{hint}")
    if image.dtype != np.uint8:
        raise TypeError(f"{name} has dtype {image.dtype}; accepted: {ACCEPTED}")
    if image.ndim != 3 or image.shape[2] not in (3, 4):
        raise ValueError(f"{name} has shape {image.shape}; accepted: {ACCEPTED}")
    return image


def same_view(a: Image, b: Image) -> bool:
    """Whether two arrays name the same samples in the same order."""
    return (
        a.__array_interface__["data"][0] == b.__array_interface__["data"][0]
        and a.strides == b.strides
        and a.shape == b.shape
    )


def source_and_destination(
    image: object, out: Optional[object]
) -> tuple[Image, Image]:
    """The arrays to read and to write.

    Without ``out`` a new C-ordered array is made. ``out`` naming the same samples as ``image``
    processes in place; an ``out`` that overlaps the image any other way reads a copy of the
    image, so that every pixel is computed from the input as it was before the call.
    """
    image = check_image(image)
    if out is None:
        return image, np.empty(image.shape, dtype=np.uint8)
    out = check_image(out, "out")
    if out.shape != image.shape:
        raise ValueError(f"out has shape {out.shape} but the image has shape {image.shape}")
    if not out.flags.writeable:
        raise ValueError("out is read-only; give a writable array, or no out for a new one")
    if same_view(image, out):
        return out, out
    if np.may_share_memory(image, out):
        image = image.copy()
    return image, out
