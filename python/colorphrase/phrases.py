# SPDX-License-Identifier: Apache-2.0
"""What the library makes of a phrase, and everything a phrase may say.

Both come from the command-line tool's own code, so they are the same data as
``colorphrase explain --json`` and ``colorphrase vocabulary --json``.
"""

from __future__ import annotations

import json
from typing import Any

from . import _native


def phrase_bytes(phrase: object) -> bytes:
    """The phrase as the library reads it (UTF-8), or TypeError / ValueError saying why not."""
    if not isinstance(phrase, str):
        raise TypeError(f"a phrase is a str, not {type(phrase).__name__}")
    nul = phrase.find("\0")
    if nul >= 0:
        raise ValueError(
            f"the phrase holds a NUL character at index {nul}; the library reads text up to "
            "the first NUL, so what follows would be lost"
        )
    try:
        return phrase.encode("utf-8")
    except UnicodeEncodeError as error:
        raise ValueError(f"the phrase is not valid Unicode text: {error}") from None


def explain(text: str) -> dict[str, Any]:
    """How the library reads ``text``, sentence by sentence.

    Returns the data ``colorphrase explain --json`` prints, as Python objects:

    - ``text``, ``ok`` (everything read and every sentence made a rule), ``fully_read``,
      ``rule_count``, ``stop_offset`` (bytes into the UTF-8 text, or None);
    - ``sentences``: one dict per sentence with ``start``, ``end``, ``text``, ``verb``,
      ``qualifier``, ``qualifier_given``, ``color_class``, ``amount``, ``effect``, ``rule``
      (whether it made a rule), ``strength`` and ``missing`` (the word category it lacks);
    - ``expected``: the word categories that would have been accepted where reading stopped;
    - ``caret``: the line holding the stop and a caret under the first word not understood;
    - ``suggestions``: rewrites the vocabulary would accept there, each with ``replaced``,
      ``replacement``, ``reason`` and ``rewritten`` (the whole text with the rewrite made);
    - ``rewrite``: the phrase assistant's one rewrite of the whole text in which every sentence
      is understood (the ``rewrite:`` line of ``colorphrase explain``), or None when the text
      is already understood or no rewrite was found; ``rewrite_changes``: each change of it as
      ``{"from": ..., "to": ..., "reason": ...}``; ``rewrite_reason``: why none was found.

    >>> explain("Make dark reds a lot more vivid.")["sentences"][0]["effect"]
    'vibrant'
    """
    explanation: dict[str, Any] = json.loads(_native.explain_json(phrase_bytes(text)))
    return explanation


def vocabulary() -> dict[str, list[dict[str, str]]]:
    """Every phrase the library understands, by category.

    The data of ``colorphrase vocabulary --json``: for each of "verb", "qualifier",
    "colour class", "amount" and "effect", the phrases in the order they are tried, each as
    ``{"phrase": ..., "word": ...}`` with the canonical word it yields.
    """
    listing: dict[str, list[dict[str, str]]] = json.loads(_native.vocabulary_json())
    return listing
