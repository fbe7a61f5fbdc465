// Rows of an 80x25 screen as code page 437, for the browser test to hold the page's terminal
// against an independent one.
//   screen_rows render CAPTURE BYTES   libvterm draws the first BYTES bytes of CAPTURE (UTF-8,
//                                      as the door sent them) and prints its 25 rows
//   screen_rows map                    each line of standard input, the code points of one row
//                                      in hex separated by blanks, printed the same way
// A row prints as the hex of its code page 437 bytes ('?' for a character that has none), a
// tab, and the row as the glyphs of those bytes.

#include <vterm.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "codec/cp437.h"

namespace {

constexpr int kRows = 25;
constexpr int kColumns = 80;

std::string Cp437Of(const std::vector<uint32_t>& codePoints) {
    std::string bytes;
    for (uint32_t codePoint : codePoints) {
        const int b = gw::Cp437FromCodePoint(codePoint);
        bytes += static_cast<char>(b < 0 ? '?' : b);
    }
    return bytes;
}

void PrintRow(const std::string& bytes) {
    std::string glyphs;
    for (unsigned char b : bytes) {
        std::printf("%02X", b);
        glyphs += gw::Cp437Glyph(b);
    }
    std::printf("\t%s\n", glyphs.c_str());
}

int Render(const char* path, const char* count) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "screen_rows: cannot read %s\n", path);
        return 2;
    }
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const unsigned long wanted = std::strtoul(count, nullptr, 10);
    if (wanted < bytes.size()) bytes.resize(wanted);

    std::unique_ptr<VTerm, decltype(&vterm_free)> vt(vterm_new(kRows, kColumns), vterm_free);
    vterm_set_utf8(vt.get(), 1);
    VTermScreen* screen = vterm_obtain_screen(vt.get());
    vterm_screen_reset(screen, 1);
    vterm_input_write(vt.get(), bytes.data(), bytes.size());

    for (int row = 0; row < kRows; ++row) {
        std::vector<uint32_t> codePoints;
        for (int column = 0; column < kColumns; ++column) {
            VTermScreenCell cell;
            vterm_screen_get_cell(screen, VTermPos{row, column}, &cell);
            codePoints.push_back(cell.chars[0] == 0 ? ' ' : cell.chars[0]);  // 0: never written
        }
        PrintRow(Cp437Of(codePoints));
    }
    return 0;
}

int Map() {
    std::string line;
    while (std::getline(std::cin, line)) {
        std::istringstream words(line);
        std::vector<uint32_t> codePoints;
        std::string word;
        while (words >> word) codePoints.push_back(static_cast<uint32_t>(std::strtoul(word.c_str(), nullptr, 16)));
        PrintRow(Cp437Of(codePoints));
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "render" && argc == 4) return Render(argv[2], argv[3]);
    if (mode == "map" && argc == 2) return Map();
    std::fprintf(stderr, "usage: screen_rows render CAPTURE BYTES | screen_rows map\n");
    return 2;
}
