/*
 * Case and trimming go byte by byte and touch only ASCII, so accented code page 437 letters pass
 * unchanged. A trimmed view points into the caller's text and must not outlive it.
 */
#include "codec/text.h"

namespace gw {
namespace {

std::string_view Trimmed(std::string_view text, std::string_view around) {
    const size_t first = text.find_first_not_of(around);
    // Nothing but padding, or no text at all, gives an empty view.
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(around) - first + 1);
}

}  // namespace

char UpperCased(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
char LowerCased(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::string UpperCased(std::string text) {
    for (char& c : text) c = UpperCased(c);
    return text;
}

std::string_view TrimBlanks(std::string_view text) { return Trimmed(text, " "); }
std::string_view TrimBlanksAndTabs(std::string_view text) { return Trimmed(text, " \t"); }

}  // namespace gw
