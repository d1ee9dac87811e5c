// SPDX-License-Identifier: Apache-2.0
// What the library makes of a phrase, for people and for logs: the explanation, the rewrites it
// suggests, and their display. One include for the tools that use all three.
#pragma once

#include "explanation_format.h"  // IWYU pragma: export
#include "phrase_explanation.h"  // IWYU pragma: export
#include "phrase_suggestions.h"  // IWYU pragma: export
