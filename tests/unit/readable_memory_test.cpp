// SPDX-License-Identifier: Apache-2.0
// The readability probe against a real guard page.
#include <gtest/gtest.h>
#include <sys/mman.h>

#include <cstring>

#include "guard_page.h"
#include "platform/readable_memory.h"

namespace colorphrase {
namespace {

// Two pages: the first readable (and filled), the second PROT_NONE.
class GuardPage : public test_support::GuardPageTest {
 protected:
  void SetUp() override {
    GuardPageTest::SetUp();
    if (HasFatalFailure()) return;
    std::memset(base_, 'x', page_);
  }
};

TEST_F(GuardPage, ReadablePrefixEndsAtTheGuard) {
  for (size_t readable : {0, 1, 7, 15, 16, 40}) {
    const size_t expected = readable < 16 ? readable : 16;
    EXPECT_EQ(readable_prefix(before_guard(readable), 16), expected) << readable;
    const long vm = platform_detail::probe_with_process_vm_readv(before_guard(readable), 16);
    if (vm >= 0) {
      EXPECT_EQ(vm, static_cast<long>(expected)) << "process_vm_readv " << readable;
    }
    EXPECT_EQ(platform_detail::probe_with_pipe_write(before_guard(readable), 16),
              static_cast<long>(expected))
        << "pipe " << readable;
  }
}

TEST_F(GuardPage, LengthIsCappedAtThirtyTwo) {
  EXPECT_EQ(readable_prefix(base_, 64), 32u);
  EXPECT_EQ(readable_prefix(base_, 5), 5u);
  EXPECT_EQ(readable_prefix(base_, 0), 0u);
}

TEST(ReadableMemory, NullIsUnreadable) { EXPECT_EQ(readable_prefix(nullptr, 16), 0u); }

TEST_F(GuardPage, ExtentCoversWholePagesUpToTheGuard) {
  readable_extent extent;
  EXPECT_TRUE(extent.covers(base_, 16));
  EXPECT_TRUE(extent.covers(before_guard(21), 21));
  EXPECT_FALSE(extent.covers(before_guard(20), 21));
  EXPECT_FALSE(extent.covers(base_ + page_, 1));
}

// A text's zero ends every probe: nothing after it is read, so a probe never leaves the text.
TEST_F(GuardPage, ProbesStopAfterTheTextsZero) {
  char* text = base_ + page_ - 16;
  std::memcpy(text, "ab", 3);  // 'a', 'b', 0, then 13 bytes of 'x' up to the guard
  EXPECT_EQ(readable_prefix(text, 16), 3u);
  const long vm = platform_detail::probe_with_process_vm_readv(text, 16);
  if (vm >= 0) {
    EXPECT_EQ(vm, 3);
  }
  EXPECT_EQ(platform_detail::probe_with_pipe_write(text, 16), 3);
  EXPECT_EQ(platform_detail::probe_with_pipe_write(text + 2, 16), 1);  // the zero alone
}

long refuse_every_probe(const void*, size_t) noexcept { return -1; }

// The real probe, noting the furthest byte it read (it stops after a zero).
const char* furthest_read = nullptr;
long recording_probe(const void* at, size_t length) noexcept {
  const long readable = probe_readable_prefix(at, length);
  const char* last = static_cast<const char*>(at) + (readable > 1 ? readable - 1 : 0);
  if (furthest_read == nullptr || last > furthest_read) furthest_read = last;
  return readable;
}

// A text ending just before a page boundary: the extent does not ask about the next page (that
// would read past the text), and the caller learns the end through readable_prefix.
TEST_F(GuardPage, AZeroBeforeThePageEndKeepsProbesOffTheNextPage) {
  ASSERT_EQ(mprotect(base_ + page_, page_, PROT_READ | PROT_WRITE), 0);
  char* text = base_ + page_ - 12;
  std::memcpy(text, "Make reds", 10);  // its zero 3 bytes before the next page
  furthest_read = nullptr;
  readable_extent extent(recording_probe);
  EXPECT_TRUE(extent.covers(text, 1));
  EXPECT_FALSE(extent.covers(text + 5, 21));
  EXPECT_EQ(extent.readable_prefix(text + 5, 21), 5u);
  EXPECT_LE(furthest_read, text + 9);
  // A text going on into the next page: asking about it reads no further than the text.
  text[9] = ' ';
  std::memcpy(base_ + page_, "more vivid.", 12);
  EXPECT_TRUE(extent.covers(text + 5, 21));
  EXPECT_LE(furthest_read, base_ + page_);
}

// Where the system cannot tell, only the page of the text's first byte counts as readable: an
// unterminated text stops at that page's end instead of faulting on the next.
TEST_F(GuardPage, WithoutProbesOnlyTheFirstPageIsRead) {
  readable_extent extent(refuse_every_probe);
  const char* text = before_guard(40);
  EXPECT_TRUE(extent.covers(text, 16));
  EXPECT_TRUE(extent.covers(before_guard(21), 21));
  EXPECT_FALSE(extent.covers(before_guard(20), 21));
  EXPECT_FALSE(extent.covers(base_ + page_, 1));
  EXPECT_EQ(extent.readable_prefix(before_guard(5), 16), 5u);
  EXPECT_EQ(extent.readable_prefix(base_ + page_, 16), 0u);
  char* with_zero = base_ + page_ - 10;
  with_zero[3] = 0;
  EXPECT_EQ(extent.readable_prefix(with_zero, 16), 4u);
}

TEST_F(GuardPage, WithoutProbesATextStartingLaterOwnsItsPage) {
  readable_extent extent(refuse_every_probe);
  EXPECT_FALSE(extent.covers(base_ + page_ - 8, 16));  // its page ends 8 bytes on
  EXPECT_EQ(extent.readable_prefix(base_ + page_ - 8, 16), 8u);
}

}  // namespace
}  // namespace colorphrase
