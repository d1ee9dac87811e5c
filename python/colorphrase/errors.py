# SPDX-License-Identifier: Apache-2.0
"""The exception and the warning raised for a phrase the library did not wholly understand."""

from __future__ import annotations

from typing import Any, Optional


class PhraseError(ValueError):
    """A phrase that was not wholly understood, refused because ``strict=True`` was given.

    The message is what ``colorphrase explain`` shows for the problem: a summary, the line with
    a caret under the first word not understood, and suggestions.

    Attributes:
        offset: where reading stopped, in bytes of the UTF-8 text (None when the whole text was
            read but a sentence made no rule).
        caret: the line holding the stop and the caret line under it, as ``explain`` prints
            them ("" when reading did not stop early).
        explanation: what :func:`colorphrase.explain` returns for the phrase.
    """

    def __init__(self, message: str, explanation: dict[str, Any]) -> None:
        super().__init__(message)
        self.explanation = explanation
        self.offset: Optional[int] = explanation["stop_offset"]
        self.caret: str = "\n".join(explanation["caret"])


class PhraseWarning(UserWarning):
    """A phrase that was not wholly understood, used as far as it was (without ``strict``).

    The message lists the problems as ``colorphrase explain`` shows them; pass ``strict=True``
    to refuse such phrases, or filter the warning with the ``warnings`` module.
    """
