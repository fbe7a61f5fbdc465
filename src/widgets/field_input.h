#pragma once
#include <string>

namespace gw {

struct Door;

// A negative length means the same length with every key upper-cased.
std::string FieldInput(Door& door, const std::string& prompt, int fieldForeground,
                       int fieldBackground, int length);

}  // namespace gw
