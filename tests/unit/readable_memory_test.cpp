// The readability probe against a real guard page.
#include <gtest/gtest.h>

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

}  // namespace
}  // namespace colorphrase
