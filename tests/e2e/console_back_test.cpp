// The sysop's console on a pseudo-terminal, as a terminal emulator shows it:
// after a chat and after the shell (a script that writes over the screen) its
// rows 1-23 are what they were before, at four places of the game; and a
// Ctrl-L typed at a wiped terminal draws the screen again whole.

#ifdef GW_HAVE_VTERM

#include <sys/stat.h>
#include <vterm.h>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "e2e/program_call.h"

namespace gw::testing {
namespace {

constexpr int kRows = 25;
constexpr int kColumns = 80;
constexpr int kTextRows = 23;

// The sysop's terminal: what the door's console draws on it.
class ConsoleScreen {
public:
    explicit ConsoleScreen(ProgramCall& call) : call_(call), vt_(vterm_new(kRows, kColumns), vterm_free) {
        vterm_set_utf8(vt_.get(), 1);
        screen_ = vterm_obtain_screen(vt_.get());
        vterm_screen_reset(screen_, 1);
    }

    // Takes in what came, for about |seconds|.
    void Read(double seconds) {
        const std::string& received = call_.ReceiveAll(seconds);
        if (received.size() > fed_) vterm_input_write(vt_.get(), received.data() + fed_, received.size() - fed_);
        fed_ = received.size();
    }

    // Rows 1-23: each cell's character and colours; a blank's foreground does not show.
    std::vector<std::string> TextRows() const {
        std::vector<std::string> rows;
        for (int row = 0; row < kTextRows; ++row) {
            std::string cells;
            for (int column = 0; column < kColumns; ++column) {
                VTermScreenCell cell;
                vterm_screen_get_cell(screen_, VTermPos{row, column}, &cell);
                const uint32_t character = cell.chars[0] == 0 ? ' ' : cell.chars[0];
                cells += std::to_string(character) + "/" + Colour(cell.bg);
                if (character != ' ') cells += "/" + Colour(cell.fg) + (cell.attrs.bold ? "b" : "");
                cells += " ";
            }
            rows.push_back(cells);
        }
        return rows;
    }

    bool Shows(const std::string& text) const {
        for (int row = 0; row < kRows; ++row) {
            std::string line;
            for (int column = 0; column < kColumns; ++column) {
                VTermScreenCell cell;
                vterm_screen_get_cell(screen_, VTermPos{row, column}, &cell);
                line += cell.chars[0] > 0 && cell.chars[0] < 128 ? static_cast<char>(cell.chars[0]) : ' ';
            }
            if (line.find(text) != std::string::npos) return true;
        }
        return false;
    }

    // Reads until |done| holds or |seconds| pass.
    template <typename Done>
    bool ReadUntil(Done done, double seconds = 10.0) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (!done()) {
            if (std::chrono::steady_clock::now() >= end) return false;
            Read(0.05);
        }
        return true;
    }
    bool ReadUntilShown(const std::string& text) {
        return ReadUntil([&] { return Shows(text); });
    }

    // A terminal that lost its picture: blank, then noise.
    void Wipe() {
        vterm_screen_reset(screen_, 1);
        const std::string noise = "\x1b[4;4H\x1b[1;35mline noise\x1b[0m\x1b[12;50H###";
        vterm_input_write(vt_.get(), noise.data(), noise.size());
    }

private:
    static std::string Colour(const VTermColor& colour) {
        return VTERM_COLOR_IS_INDEXED(&colour) ? std::to_string(colour.indexed.idx) : "d";
    }

    ProgramCall& call_;
    std::unique_ptr<VTerm, decltype(&vterm_free)> vt_;
    VTermScreen* screen_ = nullptr;
    size_t fed_ = 0;
};

struct ConsolePlace {
    const char* name;
    std::vector<std::string> keys;  // after the title and sign-in, each once the last has shown
    std::vector<std::string> shown;  // what shows once each has been taken
};

void PrintTo(const ConsolePlace& place, std::ostream* out) { *out << place.name; }

class ConsoleBack : public ::testing::TestWithParam<ConsolePlace> {};

TEST_P(ConsoleBack, ChatShellAndCtrlLLeaveTheSysopsRowsAsTheyWere) {
    ScratchFolder folder;
    MakeDoorFolder(folder);
    folder.Write("DOOR.SYS", DoorSys("Grace Hopper"));
    const std::string shell = folder.Write("shell.sh", "#!/bin/sh\nprintf '\\033[2J\\033[HTHE SHELL WAS HERE\\n'\n");
    chmod(shell.c_str(), 0755);
    ProgramCall call({{"--local", "DOOR.SYS"}, folder.Path(), LineKind::Terminal, {{"SHELL", shell}}});
    ConsoleScreen console(call);
    ASSERT_TRUE(console.ReadUntilShown("to continue")) << call.StandardError();
    call.Type("\r");
    ASSERT_TRUE(console.ReadUntilShown("New Player!"));
    call.Type("\r");
    ASSERT_TRUE(console.ReadUntilShown("Quit to BBS"));
    const ConsolePlace& place = GetParam();
    for (size_t i = 0; i < place.keys.size(); ++i) {
        call.Type(place.keys[i]);
        ASSERT_TRUE(console.ReadUntilShown(place.shown[i])) << place.shown[i];
    }
    console.Read(0.3);
    const std::vector<std::string> before = console.TextRows();
    auto asBefore = [&] { return console.TextRows() == before; };

    call.Type("\x1b" "c");
    ASSERT_TRUE(console.ReadUntilShown("Sysop Chat Mode Entered"));
    call.Type("hello");
    ASSERT_TRUE(console.ReadUntilShown("hello"));
    call.Type("\x1b");
    EXPECT_TRUE(console.ReadUntil(asBefore)) << "after the chat";

    call.Type("\x1bj");
    ASSERT_TRUE(console.ReadUntilShown("Thanks for Waiting!")) << call.StandardError();
    EXPECT_TRUE(console.ReadUntil(asBefore)) << "after the shell";

    console.Wipe();
    call.Type("\x0C");
    EXPECT_TRUE(console.ReadUntil(asBefore)) << "after Ctrl-L on a wiped terminal";

    std::optional<int> code;
    for (int tries = 0; tries < 20 && !code; ++tries) {
        call.Type("\x1bx");
        code = call.Ended(0.5);
    }
    EXPECT_EQ(code, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Places, ConsoleBack,
    ::testing::Values(ConsolePlace{"MainMenu", {}, {}},
                      ConsolePlace{"HorseMenu", {"P"}, {"Pick yer pony"}},
                      ConsolePlace{"StakeField", {"P", "B"}, {"Pick yer pony", "Amount:"}},
                      ConsolePlace{"ResultPrompt", {"P", "B", "5\r", "W", "B"},
                                   {"Pick yer pony", "Amount:", "Win Place or Show", "Quit to BBS", "ENTER> to continue"}}),
    [](const auto& tc) { return std::string(tc.param.name); });

}  // namespace
}  // namespace gw::testing

#endif  // GW_HAVE_VTERM
