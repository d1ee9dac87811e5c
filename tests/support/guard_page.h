// SPDX-License-Identifier: Apache-2.0
// Memory whose readable part ends at a page that cannot be read, for tests of code that must not
// read past the end of what it was given.
#pragma once

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstring>

namespace colorphrase::test_support {

// Two pages: the first readable and writable, the second PROT_NONE (the guard).
class GuardPageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    page_ = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    void* p = mmap(nullptr, 2 * page_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(p, MAP_FAILED);
    base_ = static_cast<char*>(p);
    ASSERT_EQ(mprotect(base_ + page_, page_, PROT_NONE), 0);
  }
  void TearDown() override { munmap(base_, 2 * page_); }

  // The address `readable` bytes before the guard.
  const char* before_guard(size_t readable) const { return base_ + page_ - readable; }

  // Copies the first `readable` bytes of `text` (its zero included when `readable` exceeds its
  // length) so that they end at the guard.
  const char* place(const char* text, size_t readable) {
    char* at = base_ + page_ - readable;
    std::memcpy(at, text, readable);
    return at;
  }

  size_t page_ = 0;
  char* base_ = nullptr;
};

}  // namespace colorphrase::test_support
