#pragma once
// A caller talking to the game on the test double: keys are handed over only
// when the program sits waiting for one, and checks run at those moments, so a
// test reads as the screens a caller sees and the keys the caller answers with.

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "door/door.h"
#include "game/game.h"
#include "platform/double/test_platform.h"
#include "support/door_fixture.h"
#include "support/scratch_folder.h"

namespace gw::testing {

class Conversation {
public:
    explicit Conversation(TestPlatform& platform, bool localKeys = false)
        : platform_(platform), localKeys_(localKeys) {}
    ~Conversation() { *alive_ = false; }
    Conversation(const Conversation&) = delete;
    Conversation& operator=(const Conversation&) = delete;

    // The caller's next keys, one per byte, given when the program next waits.
    Conversation& Send(const std::string& bytes) {
        steps_.push_back({bytes, false, nullptr});
        return *this;
    }
    // One whole local key (NUL + scan code), given when the program next waits.
    Conversation& SendKey(const std::string& key) {
        steps_.push_back({key, true, nullptr});
        return *this;
    }
    // Runs when the program next waits for a key with nothing typed ahead.
    Conversation& Then(std::function<void()> check) {
        steps_.push_back({{}, false, std::move(check)});
        return *this;
    }
    // Starts listening; once the steps run out a further wait throws ScriptExhausted.
    void Begin() {
        seenSlices_ = platform_.timeSlicesReleased;
        Arm();
    }
    bool Finished() const { return steps_.empty(); }

private:
    struct Step {
        std::string keys;
        bool wholeKey;
        std::function<void()> check;
    };

    // The platform keeps the event after this conversation is gone; it then does nothing.
    void Arm() {
        platform_.At(platform_.ReadTickCount() + 1, [this, alive = alive_] {
            if (*alive) OnTick();
        });
    }

    // A tick that came from giving up the time slice is the program waiting for a key.
    void OnTick() {
        bool waiting = platform_.timeSlicesReleased != seenSlices_;
        seenSlices_ = platform_.timeSlicesReleased;
        bool typedAhead = platform_.LocalKeyWaiting() || platform_.CharsWaiting() > 0;
        if (waiting && !typedAhead) Advance();
        Arm();
    }

    void Advance() {
        if (steps_.empty()) throw ScriptExhausted{platform_.ticksWaited};
        while (!steps_.empty()) {
            Step step = std::move(steps_.front());
            steps_.pop_front();
            if (step.check) {
                step.check();
                continue;
            }
            Type(step);
            return;
        }
    }

    void Type(const Step& step) {
        if (step.wholeKey) {
            platform_.QueueLocalKey(step.keys);
        } else if (localKeys_) {
            platform_.QueueLocalKeys(step.keys);
        } else {
            platform_.QueueReceived(step.keys);
        }
    }

    TestPlatform& platform_;
    bool localKeys_;
    std::deque<Step> steps_;
    int seenSlices_ = 0;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// Keeps the last picture the program handed to the sysop's console.
class WatchedPlatform : public TestPlatform {
public:
    void PresentScreen(const ScreenMemory& cells, int row, int column) override {
        screen_ = cells;
        TestPlatform::PresentScreen(cells, row, column);
    }
    std::string Row(int row) const {
        std::string text;
        for (int column = 0; column < kScreenColumns; ++column) {
            text += static_cast<char>(screen_[((row - 1) * kScreenColumns + column) * 2]);
        }
        return text;
    }
    uint8_t Char(int row, int column) const { return screen_[((row - 1) * kScreenColumns + column - 1) * 2]; }
    uint8_t Attr(int row, int column) const {
        return screen_[((row - 1) * kScreenColumns + column - 1) * 2 + 1];
    }

private:
    ScreenMemory screen_{};
};

// How a run under test came to an end.
struct RunEnd {
    bool programEnded = false;
    int exitCode = -1;
    std::string errorLine;
    bool scriptRanOut = false;
};

template <typename Run>
RunEnd HowItEnds(Run run) {
    RunEnd end;
    try {
        run();
    } catch (const ProgramEnded& e) {
        end.programEnded = true;
        end.exitCode = e.exitCode;
        end.errorLine = e.errorLine;
    } catch (const ScriptExhausted&) {
        end.scriptRanOut = true;
    }
    return end;
}

inline std::string Cells(const Door& door, int row, int column, int length) {
    return door.video.RowText(row).substr(column - 1, length);
}

inline uint8_t Attr(const Door& door, int row, int column) { return door.video.AttributeAt(row, column); }

inline std::string Trimmed(const std::string& text) {
    size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

inline std::string RowTrimmed(const Door& door, int row) { return Trimmed(door.video.RowText(row)); }

// A player record as stored: 51 bytes, little-endian numbers.
struct StoredRecord {
    std::string name;
    std::string date;
    int16_t racesLeft = 0;
    int16_t wins = 0;
    int16_t losses = 0;
    int32_t cash = 0;
    int32_t recordNumber = 0;
};

inline std::string ReadWholeFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline StoredRecord DecodeStored(const std::string& bytes, size_t at = 0) {
    auto u8 = [&](size_t i) { return static_cast<uint32_t>(static_cast<uint8_t>(bytes.at(at + i))); };
    auto i16 = [&](size_t i) { return static_cast<int16_t>(u8(i) | u8(i + 1) << 8); };
    auto i32 = [&](size_t i) {
        return static_cast<int32_t>(u8(i) | u8(i + 1) << 8 | u8(i + 2) << 16 | u8(i + 3) << 24);
    };
    StoredRecord r;
    r.name = bytes.substr(at, 25);
    r.date = bytes.substr(at + 25, 12);
    r.racesLeft = i16(37);
    r.wins = i16(39);
    r.losses = i16(41);
    r.cash = i32(43);
    r.recordNumber = i32(47);
    return r;
}

// A scratch folder made the working folder while it lives, as a board runs the door.
class WorkingFolder {
public:
    WorkingFolder() : previous_(std::filesystem::current_path()) {
        std::filesystem::current_path(scratch_.Path());
    }
    ~WorkingFolder() { std::filesystem::current_path(previous_); }
    WorkingFolder(const WorkingFolder&) = delete;
    WorkingFolder& operator=(const WorkingFolder&) = delete;

    std::filesystem::path Path() const { return scratch_.Path(); }
    void Write(const std::string& name, const std::string& bytes) const { scratch_.Write(name, bytes); }
    // The game's own pictures, as a board would install them.
    void CopyPictures() const {
        for (const char* name : {"pony2.ANS", "pony2.ASC"}) {
            std::filesystem::copy_file(std::filesystem::path(GW_SOURCE_DIR) / "assets" / name, Path() / name);
        }
    }

private:
    ScratchFolder scratch_;
    std::filesystem::path previous_;
};

// Every draw the same: all odds 6, every horse 4 columns a step, so horses 1, 2
// and 3 reach the post together in step 16 and place in that order.
inline std::vector<double> EvenDraws() { return std::vector<double>(2000, 0.9); }

// The caller's keys for a Win bet on Brown Sugar.
inline std::string WinBetOnBrownSugar(const std::string& stake) { return "PB" + stake + "\rW"; }

// A signed-in player on a door with an ANSI caller on the line, in a scratch
// folder holding the pictures and an open player file; a test that watches the
// door from inside the platform gives its own.
template <typename PlatformType = TestPlatform>
class BasicGameTest : public ::testing::Test {
protected:
    BasicGameTest() {
        PrepareDoor(door, platform, 1);
        folder.CopyPictures();
        game.config.bbsName = "Test Board";
        game.config.racesPerDay = 5;
        game.ledger.path = "user.lst";
        std::string reason;
        EXPECT_TRUE(game.ledger.file.Open(game.ledger.path, reason)) << reason;
        PlayerRecord& record = game.ledger.current;
        record.name = "Jo Caller";
        record.lastPlayDate = platform.date + "  ";
        record.racesLeft = 5;
        record.cash = 100;
        record.recordNumber = 1;
        game.state.workingCash = record.cash;
        platform.SetRandomDraws(EvenDraws());
    }

    RunEnd Play() {
        talk.Begin();
        return HowItEnds([&] { PlayGame(game); });
    }

    // Plays until the program waits for a key after the script's last step.
    void PlayWholeScript() {
        RunEnd end = Play();
        EXPECT_TRUE(end.scriptRanOut) << (end.programEnded ? "the call ended early" : "");
        EXPECT_TRUE(talk.Finished()) << "steps left over";
    }

    StoredRecord OnDisk() {
        std::string bytes = ReadWholeFile(folder.Path() / "user.lst");
        EXPECT_EQ(bytes.size(), 51u);
        if (bytes.size() < 51) return {};
        return DecodeStored(bytes);
    }

    WorkingFolder folder;
    PlatformType platform;
    Door door{platform};
    Game game{door};
    Conversation talk{platform};
};

using GameTest = BasicGameTest<>;

}  // namespace gw::testing
