#pragma once
// The small rules on the door's texts (code page 437 bytes, where only the ASCII letters
// have a case), each written once: case, and the blanks around a value.

#include <string>
#include <string_view>

namespace gw {

char UpperCased(char c);
char LowerCased(char c);
std::string UpperCased(std::string text);

// A value without the blanks around it: a fixed-width field's padding, a typed name's.
std::string_view TrimBlanks(std::string_view text);
// A line of a board's text file without the blanks and tabs around its value.
std::string_view TrimBlanksAndTabs(std::string_view text);

}  // namespace gw
