// SPDX-License-Identifier: Apache-2.0
// A fresh directory under /tmp for each test, removed with all it holds when the test ends.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <utility>

namespace colorphrase::test_support {

class TempDirTest : public ::testing::Test {
 protected:
  // The directory is named `prefix` followed by six random characters, e.g. "colorphrase-cli-".
  explicit TempDirTest(std::string prefix) : prefix_(std::move(prefix)) {}

  void SetUp() override {
    std::string pattern = "/tmp/" + prefix_ + "XXXXXX";
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  std::filesystem::path dir_;

 private:
  std::string prefix_;
};

}  // namespace colorphrase::test_support
