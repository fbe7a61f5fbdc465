#pragma once
// The values of the sysop's log lines (key=value), as every writer of a line forms them.

#include <cstddef>
#include <string>

namespace gw {

// A value longer than this (code page 437 bytes) is cut: a caller's name of a thousand
// bytes must not crowd out the rest of the line, nor leave its quotes open.
constexpr size_t kLongestLogValue = 256;

// The value cut to the cap, in quotes with its quotes and backslashes escaped.
std::string QuotedLogValue(const std::string& value);
// The same, but bare when it is plainly one word.
std::string LogValue(const std::string& value);

}  // namespace gw
