# SPDX-License-Identifier: Apache-2.0
"""Presets: a named phrase, tone settings and mimic block kept in a ``NAME.preset`` file.

The files are read by the same code as ``colorphrase apply --preset`` and the CUPS filter
(docs/presets.md). A folder of presets is the one given, else the environment's
``COLORPHRASE_PRESET_DIR``, else the installed folder (:func:`preset_folder`). ::

    warm = colorphrase.read_preset("WarmSkin")
    proof = warm.adjustment()(image)
    for preset in colorphrase.presets("my-presets"):
        print(preset.name, preset.description)
"""

from __future__ import annotations

import os
import warnings
from dataclasses import dataclass
from typing import TYPE_CHECKING, Any, Optional, Union

from . import _native

if TYPE_CHECKING:
    from .adjustment import Adjustment

Folder = Optional[Union[str, "os.PathLike[str]"]]


class PresetWarning(UserWarning):
    """A file of a presets folder that is not a valid preset, left out of :func:`presets`."""


@dataclass(frozen=True)
class Preset:
    """One preset as its file holds it; a part the file does not set is None."""

    name: str
    description: str = ""
    phrase: Optional[str] = None
    tone: Optional[tuple[float, ...]] = None
    mimic: Optional[tuple[float, ...]] = None

    def adjustment(self, strict: bool = False, rewrite: bool = False) -> "Adjustment":
        """The :class:`colorphrase.Adjustment` of the preset's phrase, tone and mimic block."""
        from .adjustment import Adjustment

        return Adjustment(self.phrase, tone=self.tone, mimic=self.mimic, strict=strict,
                          rewrite=rewrite)

    def text(self) -> str:
        """The preset's file, as :func:`read_preset` reads it back (save it as NAME.preset)."""
        return _native.format_preset(
            self.name, self.description, self.phrase,
            None if self.tone is None else list(self.tone),
            None if self.mimic is None else list(self.mimic))


def _folder(folder: Folder) -> str:
    return "" if folder is None else os.fspath(folder)


def _preset(fields: dict[str, Any]) -> Preset:
    tone, mimic = fields["tone"], fields["mimic"]
    return Preset(fields["name"], fields["description"], fields["phrase"],
                  None if tone is None else tuple(tone), None if mimic is None else tuple(mimic))


def preset_folder(folder: Folder = None) -> str:
    """The folder named presets are looked for in: ``folder``, else ``COLORPHRASE_PRESET_DIR``,
    else the installed one."""
    return _native.preset_folder(_folder(folder))


def read_preset(name: Union[str, "os.PathLike[str]"], folder: Folder = None) -> Preset:
    """The preset ``name`` (``NAME.preset`` in the presets folder), or the preset file at a
    path (one holding a ``/`` or ending in ``.preset``).

    Raises FileNotFoundError when there is no such preset, OSError when its file cannot be read
    and ValueError, naming the file and line, when the file is not a valid preset.
    """
    return _preset(_native.read_preset(os.fspath(name), _folder(folder)))


def presets(folder: Folder = None) -> list[Preset]:
    """Every valid preset in the presets folder, by name; each file that is not one gives a
    :class:`PresetWarning` saying why."""
    found, errors = _native.list_presets(_folder(folder))
    for error in errors:
        warnings.warn(PresetWarning(error), stacklevel=2)
    return [_preset(fields) for fields in found]
