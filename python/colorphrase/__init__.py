# SPDX-License-Identifier: Apache-2.0
"""colorphrase: the colour adjustment of printer drivers, steered by plain English, for numpy.

Images are uint8 arrays of shape (H, W, 3) or (H, W, 4); every pixel gets exactly the bytes the
C library's ``process_mimic_data`` gives it. ::

    import colorphrase
    adj = colorphrase.Adjustment("Make dark reds a lot more vivid.", tone=[0, 0.1, 0, 0, 0, 0])
    proof = adj(image)                          # or colorphrase.apply(image, phrase=...)
    colorphrase.explain("Make the reds more vivid.")["suggestions"]
    adj.write_lut("reds.cube")

- :class:`Adjustment`, :func:`apply`: the pass over images.
- :func:`explain`, :func:`vocabulary`: how a phrase is read, and what may be said.
- :func:`lut`, :meth:`Adjustment.write_lut`: the adjustment as a grid, or a Cube/Hald/ICC file
  (device link, input profile, or a printer's output profile with it baked in).
- :func:`read_preset`, :func:`presets`, :meth:`Adjustment.from_preset`: named settings kept in
  ``.preset`` files, shared with the command line and the CUPS filter.
- ``colorphrase.dask`` (imported on its own): chunked arrays and folders of files on a Dask
  cluster.
"""

from ._native import version as __version__
from .adjustment import Adjustment, apply
from .errors import PhraseError, PhraseWarning
from .luts import lut
from .phrases import explain, vocabulary
from .presets import Preset, PresetWarning, preset_folder, presets, read_preset

__all__ = [
    "Adjustment",
    "PhraseError",
    "PhraseWarning",
    "Preset",
    "PresetWarning",
    "apply",
    "explain",
    "lut",
    "preset_folder",
    "presets",
    "read_preset",
    "vocabulary",
]
