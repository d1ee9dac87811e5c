// SPDX-License-Identifier: Apache-2.0
// Memory for a large table that starts zeroed, is read and written word by word from several
// threads at once, and should take memory only where it is touched.
#pragma once

#include <cstddef>

namespace colorphrase {

// `bytes` of zeroed memory, taken from the system a page at a time as each page is first read
// or written; nullptr when none can be had. Given back with free_zeroed_table(table, bytes).
void* allocate_zeroed_table(size_t bytes) noexcept;
void free_zeroed_table(void* table, size_t bytes) noexcept;

}  // namespace colorphrase
