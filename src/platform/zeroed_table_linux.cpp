// SPDX-License-Identifier: Apache-2.0
// A shared anonymous mapping rather than private memory (calloc's large blocks). In private
// memory a page first read is the system's one zero page, mapped read-only; the first store to
// it then puts a page of its own in its place, and the system must drop the old mapping from
// every core that runs the process, interrupting each one. A table read before it is written
// pays that for most of its pages, and with several threads on several cores (above all in a
// virtual machine) the interrupts cost more than the table saved: the CUPS filter on 4 threads
// spent 27 % of its processor time sending them and waiting for them. In a shared mapping the
// first touch, read or write, gives the page its own memory, writable at once, so no later
// store needs the system. A child made by fork() shares the table; a table's words
// only ever take the one value its owner would store, so the two keep the same results.
#include <sys/mman.h>

#include "platform/zeroed_table.h"

namespace colorphrase {

void* allocate_zeroed_table(size_t bytes) noexcept {
  // No swap space is set aside for the whole table: most jobs touch a part of it.
  void* table = mmap(nullptr, bytes, PROT_READ | PROT_WRITE,
                     MAP_SHARED | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  return table == MAP_FAILED ? nullptr : table;
}

void free_zeroed_table(void* table, size_t bytes) noexcept {
  if (table != nullptr) munmap(table, bytes);
}

}  // namespace colorphrase
