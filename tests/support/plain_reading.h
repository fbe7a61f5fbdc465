#pragma once
// How a plain-text caller reads the stream: line by line, as a teletype, a
// screen reader or a braille display takes it. No screen is emulated: a line
// ends at LF or FF, CR is dropped, BS steps back over the line so far, and a
// line holds its text without trailing blanks. Empty lines are left out.

#include <string>
#include <vector>

namespace gw::testing {

inline std::vector<std::string> ReadAsLines(const std::string& stream) {
    std::vector<std::string> lines;
    std::string line;
    size_t at = 0;  // where the next character falls in the line
    auto end = [&] {
        line.erase(line.find_last_not_of(' ') + 1);
        if (!line.empty()) lines.push_back(line);
        line.clear();
        at = 0;
    };
    for (char b : stream) {
        switch (b) {
            case '\n': case '\f': end(); break;
            case '\r': case '\a': break;
            case '\b': if (at > 0) --at; break;
            default:
                if (at < line.size()) line[at] = b;
                else line += b;
                ++at;
                break;
        }
    }
    end();
    return lines;
}

}  // namespace gw::testing
