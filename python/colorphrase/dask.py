# SPDX-License-Identifier: Apache-2.0
"""The adjustment over chunked arrays and folders of files on Dask.

``apply_array`` runs the pass over every block of a ``dask.array`` (whole pixels per block:
channels are never split), with the bytes one call on the whole array gives. ``apply_files``
processes image files on a ``distributed`` cluster: each worker reads a file, applies the
adjustment and writes the result atomically; each file gets a report line, and a failed file
does not stop the others.

    from dask.distributed import Client
    import colorphrase, colorphrase.dask

    client = Client("tcp://scheduler:8786")  # or Client() for the cores of this machine
    adj = colorphrase.Adjustment("Make skin tones slightly more warm.")
    report = colorphrase.dask.apply_files(glob.glob("scans/*.tif"), "proofs/", adj, client)

On a real cluster the workers read and write the paths themselves, so inputs and ``out_dir``
must be on storage every worker sees under the same names.
"""

from __future__ import annotations

import os
from typing import Any, Iterable, Optional, Union

import numpy as np

from .adjustment import Adjustment
from .files import output_paths, report, report_of
from .images import ACCEPTED, Image


def _check_adjustment(adjustment: object) -> None:
    if not isinstance(adjustment, Adjustment):
        raise TypeError(f"adjustment is a {type(adjustment).__name__}, not a colorphrase.Adjustment")


def _apply_block(block: Image, adjustment: Adjustment) -> Image:
    return adjustment(block)


def apply_array(array: Any, adjustment: Adjustment) -> Any:
    """``adjustment`` applied to a dask array of shape (H, W, 3) or (H, W, 4), dtype uint8.

    Blocks hold whole pixels: an array chunked along its channels is rechunked first. The
    result is lazy, like any dask array; its bytes equal ``adjustment(array.compute())``.
    """
    import dask.array

    _check_adjustment(adjustment)
    if not isinstance(array, dask.array.core.Array):
        raise TypeError(f"array is a {type(array).__name__}, not a dask.array.Array")
    if array.dtype != np.uint8 or array.ndim != 3 or array.shape[2] not in (3, 4):
        raise ValueError(f"array has dtype {array.dtype} and shape {array.shape}; accepted: "
                         + ACCEPTED.replace("a numpy.ndarray", "a dask array"))
    if len(array.chunks[2]) > 1:
        array = array.rechunk({2: -1})  # type: ignore[no-untyped-call]
    return array.map_blocks(_apply_block, adjustment, dtype=np.uint8,
                            meta=np.empty((0, 0, 0), dtype=np.uint8))


def apply_files(
    inputs: Iterable[Union[str, "os.PathLike[str]"]],
    out_dir: Union[str, "os.PathLike[str]"],
    adjustment: Adjustment,
    client: Optional[Any] = None,
) -> list[dict[str, Any]]:
    """Processes image files on a Dask cluster, one task per file.

    Each output is ``out_dir`` / the input's name, in the input's format, made as
    ``colorphrase apply INPUT... --out-dir OUT_DIR`` makes it (see
    :func:`colorphrase.files.apply_file`: every page, the ICC profile, resolution and a TIFF's
    compression kept), written to a temporary file and renamed into place; a temporary left in
    ``out_dir`` by a run that was killed is removed, with a note. ``client`` is a
    ``distributed.Client``; without one the current default client is used, and without that
    the files are processed here, one after another.

    Returns one report per input, in order: ``{"input", "output", "ok", "error", "notes"}``,
    where ``error`` is the reason text for a file that failed (None when it succeeded) and
    ``notes`` what was reduced, dropped or cleaned up on the way.
    """
    _check_adjustment(adjustment)
    inputs = [os.fspath(path) for path in inputs]
    os.makedirs(out_dir, exist_ok=True)
    outputs, problems = output_paths(inputs, out_dir)
    if client is None:
        client = _default_client()
    reports: list[Optional[dict[str, Any]]] = [
        None if problem is None else report(source, target, problem)
        for source, target, problem in zip(inputs, outputs, problems)
    ]
    todo = [i for i, report in enumerate(reports) if report is None]
    if client is None:
        for i in todo:
            reports[i] = report_of(inputs[i], outputs[i], adjustment)
        return [r for r in reports if r is not None]
    futures = client.map(report_of, [inputs[i] for i in todo], [outputs[i] for i in todo],
                         adjustment=adjustment, pure=False)
    for i, future in zip(todo, futures):
        try:
            reports[i] = future.result()
        except Exception as error:  # the worker itself failed (it died, or was lost)
            reports[i] = report(inputs[i], outputs[i], f"{inputs[i]}: the task failed: {error!r}")
    return [r for r in reports if r is not None]


def _default_client() -> Any:
    try:
        from distributed import default_client
    except ImportError:
        return None
    try:
        return default_client()  # type: ignore[no-untyped-call]
    except ValueError:
        return None
