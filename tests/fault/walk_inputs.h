// The inputs of the fault tests, one TEST_P case each, so that each input's
// counts of faults tried are its own in the test report.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <string>

#include "test_support.h"

// One input read through a file: a file of the tree, or a text that the
// test makes, written into a scratch directory.
struct WalkInput {
  const char* name;                   // the case's name in the report
  const char* path = nullptr;         // a file of the tree
  std::function<std::string()> text;  // otherwise, the text to write
  std::size_t read_piece_limit = 0;   // as for set_read_piece_limit
};

// Where the input is to be read: its path, or the made text written into
// directory as file_name. Empty when it cannot be written.
inline std::string input_path(const WalkInput& input, ScratchDirectory& directory,
                              const char* file_name) {
  if (!input.text) return input.path;
  if (!directory.ok()) return "";
  return directory.write(file_name, input.text());
}

// Names each case of a TEST_P by its parameter's `name`.
struct NamedByInput {
  template <typename Input>
  std::string operator()(const testing::TestParamInfo<Input>& info) const {
    return info.param.name;
  }
};
