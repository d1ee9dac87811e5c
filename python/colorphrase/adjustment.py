# SPDX-License-Identifier: Apache-2.0
"""An adjustment: the phrase, tone settings and mimic block, read once and applied to images."""

from __future__ import annotations

import math
import operator
import os
import warnings
from typing import Any, Optional, Sequence, Union

import numpy as np

from . import _native
from .errors import PhraseError, PhraseWarning
from .images import Image, source_and_destination
from .phrases import explain, phrase_bytes

Numbers = Union[Sequence[float], "np.ndarray[Any, np.dtype[np.floating[Any]]]"]

TONE_ORDER = "lightness, contrast, chroma, red curve, green curve, blue curve"
MIMIC_ORDER = (
    "curve strength, then the images of red, green, blue, cyan, magenta and yellow, "
    "three numbers each"
)


def _numbers(
    values: Optional[Numbers], count: int, name: str, order: str
) -> Optional[tuple[float, ...]]:
    """The numbers as the library takes them (single precision), or ValueError / TypeError."""
    if values is None:
        return None
    if isinstance(values, (str, bytes)):
        raise TypeError(f"{name} is a {type(values).__name__}; give {count} numbers ({order})")
    try:
        array = np.asarray(values, dtype=np.float64)
    except (TypeError, ValueError) as error:
        raise TypeError(f"{name} must be {count} numbers ({order}): {error}") from None
    if array.ndim != 1 or array.size != count:
        given = f"{array.size} numbers" if array.ndim == 1 else f"an array of shape {array.shape}"
        raise ValueError(f"{name} takes {count} numbers ({order}); {given} given")
    for index, value in enumerate(array):
        if not math.isfinite(value):
            raise ValueError(f"{name} item {index + 1} is {value}; every number must be finite")
    with np.errstate(over="ignore"):
        single = array.astype(np.float32)
    for index, value in enumerate(single):
        if not math.isfinite(value):
            raise ValueError(
                f"{name} item {index + 1} ({array[index]}) is out of single precision range"
            )
    return tuple(float(x) for x in single)


def _thread_count(threads: object) -> int:
    try:
        count = operator.index(threads)  # type: ignore[arg-type]  # TypeError is the check
    except TypeError:
        raise TypeError(f"threads is a whole number, not {type(threads).__name__}") from None
    if count < 1:
        raise ValueError(f"threads must be at least 1, not {count}")
    return count


class Adjustment:
    """A colour adjustment, read once and applied to any number of images.

    Args:
        phrase: sentences in plain English, e.g. ``"Make dark reds a lot more vivid."``, or None.
        tone: six numbers in the host's order (lightness, contrast, chroma, red curve, green
            curve, blue curve), any sequence or numpy array, or None.
        mimic: nineteen numbers (curve strength, then the images of red, green, blue, cyan,
            magenta and yellow, three each), or None.
        strict: refuse a phrase that is not wholly understood with :class:`PhraseError`.
            Otherwise such a phrase is used as far as it was read, with a :class:`PhraseWarning`.
        rewrite: for a phrase that is not wholly understood, use the phrase assistant's rewrite
            (shown by :func:`colorphrase.explain`) in its place when there is one, with a
            :class:`PhraseWarning` saying so; ``adj.phrase`` is then the rewrite.

    A missing input leaves its stage out, as in the C library. Wrong counts, NaN or infinite
    numbers raise ValueError; a phrase that is not a str raises TypeError.

    Example::

        adj = colorphrase.Adjustment("Make skin tones slightly more warm.", tone=[0, 0.2, 0, 0, 0, 0])
        proof = adj(image)              # a new array
        adj(image, out=image)           # in place
    """

    def __init__(
        self,
        phrase: Optional[str] = None,
        tone: Optional[Numbers] = None,
        mimic: Optional[Numbers] = None,
        strict: bool = False,
        rewrite: bool = False,
    ) -> None:
        self._build(phrase, tone, mimic, strict, rewrite, warn=True)

    def _build(
        self,
        phrase: Optional[str],
        tone: Optional[Numbers],
        mimic: Optional[Numbers],
        strict: bool,
        rewrite: bool,
        warn: bool,
    ) -> None:
        text = None if phrase is None else phrase_bytes(phrase)
        self._tone = _numbers(tone, _native.tone_count, "tone", TONE_ORDER)
        self._mimic = _numbers(mimic, _native.mimic_count, "mimic", MIMIC_ORDER)
        self._explanation: Optional[dict[str, Any]] = None
        if phrase is not None:
            self._explanation = explain(phrase)
            if not self._explanation["ok"] and (strict or warn or rewrite) and text is not None:
                summary, problems = _native.phrase_problems(text)
                rewritten, shown = _native.rewrite(text)
                report = f"{summary}\n{problems}{shown}".rstrip()
                if rewrite and rewritten is not None:
                    if warn:
                        warnings.warn(PhraseWarning(
                            f"{report}\nthe rewrite is used in place of the phrase"), stacklevel=3)
                    phrase, text = rewritten, phrase_bytes(rewritten)
                    self._explanation = explain(phrase)
                elif strict:
                    raise PhraseError(f"the phrase was not fully understood: {report}",
                                      self._explanation)
                elif warn:
                    hint = "\nthe phrase is used as written; rewrite=True uses the rewrite"
                    warnings.warn(PhraseWarning(report + (hint if rewritten else "")),
                                  stacklevel=3)
        self._phrase: Optional[str] = phrase
        self._pass = _native.Pass(
            text,
            None if self._mimic is None else list(self._mimic),
            None if self._tone is None else list(self._tone),
        )

    @classmethod
    def from_preset(
        cls,
        name: Union[str, "os.PathLike[str]"],
        folder: Optional[Union[str, "os.PathLike[str]"]] = None,
        strict: bool = False,
        rewrite: bool = False,
    ) -> "Adjustment":
        """The adjustment of a preset: ``read_preset(name, folder).adjustment(strict, rewrite)``.

        ``name`` is a preset's name, looked for as NAME.preset in ``folder`` (by default the
        environment's ``COLORPHRASE_PRESET_DIR``, else the installed presets), or the path of a
        ``.preset`` file. See :func:`colorphrase.read_preset` for the errors.
        """
        from .presets import read_preset

        return read_preset(name, folder).adjustment(strict=strict, rewrite=rewrite)

    # What the adjustment was made of, and how its phrase was read.

    @property
    def phrase(self) -> Optional[str]:
        """The phrase in use: as given, or the assistant's rewrite under ``rewrite=True``."""
        return self._phrase

    @property
    def tone(self) -> Optional[tuple[float, ...]]:
        """The six tone settings as the library takes them (single precision), or None."""
        return self._tone

    @property
    def mimic(self) -> Optional[tuple[float, ...]]:
        """The nineteen numbers of the mimic block (single precision), or None."""
        return self._mimic

    @property
    def rules(self) -> tuple[dict[str, Any], ...]:
        """The sentences that made a rule, as :func:`colorphrase.explain` describes them."""
        if self._explanation is None:
            return ()
        return tuple(s for s in self._explanation["sentences"] if s["rule"])

    @property
    def stop_offset(self) -> Optional[int]:
        """Where the library stopped reading the phrase (bytes into its UTF-8 text), or None."""
        return self._pass.stop_offset

    @property
    def fully_read(self) -> bool:
        """Whether the library read the whole phrase (True when there is none)."""
        return self._pass.stop_offset is None

    @property
    def explanation(self) -> Optional[dict[str, Any]]:
        """What :func:`colorphrase.explain` says about the phrase, or None without one."""
        return self._explanation

    # Applying it.

    def __call__(self, image: Image, out: Optional[Image] = None, threads: int = 1) -> Image:
        """Runs ``image`` through the pass and returns the result.

        ``image`` is a uint8 array of shape (H, W, 3) or (H, W, 4), in any memory layout
        (slices, reversed axes, Fortran order, read-only arrays); alpha is copied unchanged.
        Every pixel gets exactly the bytes ``process_mimic_data`` gives it.

        Args:
            out: where to write, of the image's shape; ``out=image`` processes in place. By
                default a new array is returned.
            threads: this many threads take bands of 64 rows in turn (at most one thread per
                band, and 256); the bytes do not depend on it. With one thread, the colours
                computed are kept for this adjustment's later calls (at most 64 MiB), so
                images that share colours run faster.

        The interpreter lock is released while the pixels are processed. A signal (Ctrl-C) is
        looked for between bands, so a long call raises KeyboardInterrupt within a band's time;
        ``out`` then holds some rows processed and others not (its contents are unspecified),
        while ``image`` is left as it was, unless it is ``out`` itself.
        """
        threads = _thread_count(threads)
        source, destination = source_and_destination(image, out)
        self._pass.apply(source, destination, threads)
        return destination

    def write_lut(
        self,
        path: Union[str, "os.PathLike[str]"],
        format: str = "cube",
        size: Optional[int] = None,
        applier: str = "rounding",
        base: Optional[Union[str, "os.PathLike[str]"]] = None,
    ) -> None:
        """Writes the adjustment as the file ``colorphrase lut --format FORMAT`` writes.

        Args:
            path: the file; written to a temporary file beside it and renamed into place, so a
                failure leaves no partial file and an existing file stays as it was.
            format: "cube" (Cube 3D LUT), "hald" (Hald CLUT PNG), "icc" (ICC device link),
                "icc-input" (ICC input profile: the adjustment followed by sRGB, for
                Ghostscript's ``-sDefaultRGBProfile``) or "icc-output" (the printer profile
                ``base`` with the adjustment baked in, for CUPS's ``*cupsICCProfile``).
            size: points per axis (cube 2-256; icc and icc-input 2-255, default 33; icc-output
                2-255, default 65), or for "hald" the level (2-16, level L has L*L points per
                axis, default 8).
            applier: "rounding" for appliers that round to the nearest level (LittleCMS,
                ImageMagick to TIFF, FFmpeg on 16-bit pictures), "truncating" for those that cut
                8-bit results down (``colorphrase lut --for``; not for "icc-output").
            base: for "icc-output" only, and needed there: the printer's ICC profile (RGB, CMYK
                or grey; ``--base``). A file that is no printer's profile (a device link, an
                input profile, not ICC at all) raises ValueError, one that cannot be read
                OSError, before anything is written.
        """
        from .luts import write_lut

        write_lut(self, path, format, size, applier, base)

    # Copies and workers.

    def __reduce__(self) -> tuple[Any, ...]:
        return (_rebuild, (self._phrase, self._tone, self._mimic))

    def __dask_tokenize__(self) -> tuple[Any, ...]:
        # Equal settings make equal adjustments, so Dask may share their results.
        return ("colorphrase.Adjustment", self._phrase, self._tone, self._mimic)

    def __repr__(self) -> str:
        parts = [f"{name}={value!r}" for name, value in
                 (("phrase", self._phrase), ("tone", self._tone), ("mimic", self._mimic))
                 if value is not None]
        return f"colorphrase.Adjustment({', '.join(parts)})"


def _rebuild(
    phrase: Optional[str], tone: Optional[Numbers], mimic: Optional[Numbers]
) -> Adjustment:
    # A copy (on a Dask worker, say) was checked when it was first made: no second warning.
    adjustment = Adjustment.__new__(Adjustment)
    adjustment._build(phrase, tone, mimic, strict=False, rewrite=False, warn=False)
    return adjustment


def apply(
    image: Image,
    phrase: Optional[str] = None,
    tone: Optional[Numbers] = None,
    mimic: Optional[Numbers] = None,
    out: Optional[Image] = None,
    threads: int = 1,
    strict: bool = False,
    rewrite: bool = False,
) -> Image:
    """Applies a phrase, tone settings and a mimic block to ``image`` in one call.

    The same as ``Adjustment(phrase, tone, mimic, strict, rewrite)(image, out, threads)``; make an
    :class:`Adjustment` once to apply the same settings to many images.
    """
    return Adjustment(phrase, tone, mimic, strict, rewrite)(image, out=out, threads=threads)
