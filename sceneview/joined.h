// One string from several pieces. (g++ 12 at -O3 warns falsely about
// overlapping copies in chains of "text" + string; appending does not.)
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

inline std::string joined(std::initializer_list<std::string_view> parts) {
  std::string text;
  for (std::string_view part : parts) text += part;
  return text;
}
