#pragma once
#include <string>

namespace gw {

struct Door;

// Prints the prompt, then a blank field of `length` columns in the field's
// colours, and returns the text typed into it when Enter comes. Backspace
// (or DEL) takes back one character, Escape all of them; a local extended key and
// any other control character are ignored, and a full field takes nothing
// more. A negative length means the same length with every key upper-cased.
// Ends with the colour found at the call and the cursor on the next line.
std::string FieldInput(Door& door, const std::string& prompt, int fieldForeground,
                       int fieldBackground, int length);

}  // namespace gw
