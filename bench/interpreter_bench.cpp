// The local interpreter's throughput on three streams of about 20 MB: a generated
// BBS-style ANSI stream, an AVATAR-heavy stream, and the bytes an ANSI caller received in
// scripted whole calls. Each is measured against libvterm on exactly the same bytes (its
// byte mode, UTF-8 off: the streams hold no 0x80-0x9F byte, which it would take for a C1
// control), against a plain cell writer and against memcpy, all divided by the same length.
// Each figure is the median of several rounds in the same run; the ratios follow the table.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "game/game.h"
#include "platform/double/test_platform.h"
#include "support/scratch_folder.h"
#include "term/interpreter.h"
#include "term/local_video.h"

#ifdef GW_HAVE_VTERM
#include <vterm.h>
#endif

namespace gw {
namespace {

constexpr size_t kStreamBytes = 20u << 20;
constexpr size_t kChunkBytes = 4096;  // as a display file or a line read hands them over
constexpr int kRounds = 5;

// A fixed generator, so every run measures the very same bytes.
class Draws {
public:
    uint32_t Next(uint32_t below) {
        state_ = state_ * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<uint32_t>(state_ >> 33) % below;
    }

private:
    uint64_t state_ = 0x5EED;
};

const std::string kArtGlyphs = "\xB0\xB1\xB2\xDB\xDC\xDD\xDE\xDF\xC4\xCD\xB3\xBA\xDA\xBF\xC0\xD9\xFE\xF9";
const std::string kTextGlyphs = "abcdefghijklmnopqrstuvwxyz ABCDEFGHIJKLMNOPQRSTUVWXYZ 0123456789 .,:!?-";

std::string Run(Draws& draws, int length) {
    const std::string& from = draws.Next(2) == 0 ? kArtGlyphs : kTextGlyphs;
    std::string run;
    for (int i = 0; i < length; ++i) run += from[draws.Next(static_cast<uint32_t>(from.size()))];
    return run;
}

std::string Number(uint32_t n) { return std::to_string(n); }

// Colour changes, forward skips, CP437 art and long glyph runs, line by line;
// a clear and the odd cursor placement start each screen. No row is written to its last
// column, where a BBS terminal wraps at once and a VT terminal only at the next glyph.
std::string BbsAnsiStream() {
    Draws draws;
    std::string s;
    s.reserve(kStreamBytes + 256);
    while (s.size() < kStreamBytes) {
        s += "\x1B[0m\x1B[2J\x1B[H";  // the clear the door sends, homing on every terminal
        for (int line = 1; line <= 23; ++line) {
            if (draws.Next(4) == 0) s += "\x1B[" + Number(line) + ";1H";
            int column = 1;
            while (column < 76) {
                const uint32_t pick = draws.Next(20);
                if (pick < 7) {
                    s += "\x1B[" + std::string(draws.Next(2) ? "1;" : "0;") + Number(30 + draws.Next(8));
                    if (draws.Next(2)) s += ";" + Number(40 + draws.Next(8));
                    s += "m";
                } else if (pick < 9) {
                    const uint32_t skip = 1 + draws.Next(8);
                    s += "\x1B[" + Number(skip) + "C";
                    column += static_cast<int>(skip);
                } else {
                    const int length = 1 + static_cast<int>(draws.Next(static_cast<uint32_t>(std::min(60, 80 - column))));
                    s += Run(draws, length);
                    column += length;
                }
            }
            if (draws.Next(8) == 0) s += "\x1B[K";
            s += "\r\n";
        }
    }
    return s;
}

std::string Bytes(std::initializer_list<int> bytes) {
    std::string s;
    for (int b : bytes) s += static_cast<char>(b);
    return s;
}

// Attribute and place commands, repeated characters, repeated patterns (some
// holding an inner repeat), line clears and glyph runs.
std::string AvatarStream() {
    Draws draws;
    std::string s;
    s.reserve(kStreamBytes + 256);
    while (s.size() < kStreamBytes) {
        s += "\f";
        for (int line = 1; line <= 23; ++line) {
            s += Bytes({22, 8, line, 1});
            int column = 1;
            while (column < 76) {
                const uint32_t pick = draws.Next(20);
                const int room = 81 - column;
                if (pick < 6) {
                    s += Bytes({22, 1, static_cast<int>(draws.Next(128))});
                } else if (pick < 9) {
                    const int count = 1 + static_cast<int>(draws.Next(static_cast<uint32_t>(std::min(40, room))));
                    s += Bytes({25, static_cast<uint8_t>(kArtGlyphs[draws.Next(8)]), count});
                    column += count;
                } else if (pick < 11 && room >= 12) {
                    std::string pattern = Run(draws, 2 + static_cast<int>(draws.Next(3)));
                    if (draws.Next(2)) pattern += Bytes({22, 25, 1, '\xDB', 2});
                    const int count = std::max(1, room / (static_cast<int>(pattern.size()) + 2) / 2);
                    s += Bytes({22, 25, static_cast<int>(pattern.size())}) + pattern + Bytes({count});
                    column += count * static_cast<int>(pattern.size());
                } else if (pick < 12) {
                    s += Bytes({22, 7});
                } else {
                    const int length = 1 + static_cast<int>(draws.Next(static_cast<uint32_t>(std::min(60, room))));
                    s += Run(draws, length);
                    column += length;
                }
            }
            s += "\r\n";
        }
    }
    return s;
}

// --- Whole calls, as an ANSI caller receives them ---

std::string ReadWholeFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The caller types the next part of the script whenever the door waits with nothing typed
// ahead, and the run ends when the script is done.
class ScriptedCaller : public TestPlatform {
public:
    explicit ScriptedCaller(std::vector<std::string> script) : script_(std::move(script)) {}

    void ReleaseTimeSlice(int32_t maxTicks) override {
        if (CharsWaiting() == 0) {
            if (next_ == script_.size()) throw ScriptExhausted{ticksWaited};
            QueueReceived(script_[next_++]);
        }
        TestPlatform::ReleaseTimeSlice(maxTicks);
    }

private:
    std::vector<std::string> script_;
    size_t next_ = 0;
};

// A new player's call: the title, the sign-in, ten races of varied bets (some won, some
// lost, each with the race drawn), then quit, the high-score board and the exit prompt.
std::vector<std::string> CallScript(Draws& draws) {
    std::vector<std::string> script = {"\r", "\r"};
    for (int race = 0; race < 10; ++race) {
        const std::string horse(1, static_cast<char>('A' + draws.Next(6)));
        const std::string kind(1, "WPS"[draws.Next(3)]);
        script.push_back("P" + horse + std::to_string(1 + draws.Next(9)) + "\r" + kind);
        script.push_back("B");
        script.push_back("\r");
    }
    for (const char* end : {"Q", "\r", "\r"}) script.push_back(end);
    return script;
}

std::string PlayerFileOfTwentyPlayers() {
    std::string bytes;
    for (int32_t i = 1; i <= 20; ++i) {
        bytes += EncodePlayerRecord({"Regular Player " + std::to_string(i), "12-22-2026", 5,
                                     static_cast<int16_t>(i * 3), static_cast<int16_t>(i * 2), 40 * i - 300, i});
    }
    return bytes;
}

// Scripted whole calls on the test double, until about kStreamBytes were sent to callers.
std::string CapturedCallStream() {
    testing::ScratchFolder folder;
    folder.Write("board.cfg", "Bench Board\r\nThe Sysop\r\n10\r\n0\r\n0\r\n0\r\n");
    for (const char* picture : {"pony2.ANS", "pony2.ASC"}) {
        folder.Write(picture, ReadWholeFile(std::string(GW_SOURCE_DIR) + "/assets/" + picture));
    }
    const std::string drop = folder.Write("DOOR.SYS", ReadWholeFile(std::string(GW_SOURCE_DIR) + "/assets/dropfiles/DOOR.SYS"));
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(folder.Path());
    Draws draws;
    std::string stream;
    for (int call = 0; stream.size() < kStreamBytes; ++call) {
        folder.Write("user.lst", PlayerFileOfTwentyPlayers());
        ScriptedCaller caller(CallScript(draws));
        caller.SetTicks(18 * 60 * (call % 1000));  // a different seed for each call's odds
        try {
            RunGame(caller, drop);
        } catch (const ProgramEnded&) {
        } catch (const ScriptExhausted&) {
        }
        if (caller.sent.empty()) break;
        stream += caller.sent;
    }
    std::filesystem::current_path(previous);
    return stream;
}

std::vector<std::string> Chunks(const std::string& stream) {
    std::vector<std::string> chunks;
    for (size_t at = 0; at < stream.size(); at += kChunkBytes) chunks.push_back(stream.substr(at, kChunkBytes));
    return chunks;
}

const std::vector<std::string>& AnsiChunks() {
    static const std::vector<std::string> chunks = Chunks(BbsAnsiStream());
    return chunks;
}

const std::vector<std::string>& AvatarChunks() {
    static const std::vector<std::string> chunks = Chunks(AvatarStream());
    return chunks;
}

const std::vector<std::string>& CapturedChunks() {
    static const std::vector<std::string> chunks = Chunks(CapturedCallStream());
    return chunks;
}

size_t TotalBytes(const std::vector<std::string>& chunks) {
    size_t total = 0;
    for (const std::string& chunk : chunks) total += chunk.size();
    return total;
}

void Interpreter(benchmark::State& state, const std::vector<std::string>& chunks) {
    TestPlatform platform;
    LocalVideo video(platform);
    LocalScreen screen(video);
    for (auto _ : state) {
        screen.ResetLocalScreen(false, true);
        for (const std::string& chunk : chunks) screen.InterpretText(chunk);
        benchmark::DoNotOptimize(video.Memory().data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * TotalBytes(chunks)));
}

// The floor of any interpreter: every byte stored in the next cell, nothing parsed.
void PlainCellWriter(benchmark::State& state, const std::vector<std::string>& chunks) {
    ScreenMemory cells{};
    for (auto _ : state) {
        size_t cell = 0;
        for (const std::string& chunk : chunks) {
            for (char c : chunk) {
                cells[cell * 2] = static_cast<uint8_t>(c);
                cells[cell * 2 + 1] = 7;
                if (++cell == cells.size() / 2) cell = 0;
            }
        }
        benchmark::DoNotOptimize(cells.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * TotalBytes(chunks)));
}

// The floor below that: the chunks copied into one buffer.
void Memcpy(benchmark::State& state, const std::vector<std::string>& chunks) {
    std::vector<char> buffer(kChunkBytes);
    for (auto _ : state) {
        for (const std::string& chunk : chunks) std::memcpy(buffer.data(), chunk.data(), chunk.size());
        benchmark::DoNotOptimize(buffer.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * TotalBytes(chunks)));
}

#ifdef GW_HAVE_VTERM
// The caller's part of the screen: the interpreter's window, rows 1-23, scrolls at row 23.
constexpr int kCallerRows = 23;

VTerm* NewByteModeTerminal() {
    VTerm* vt = vterm_new(kCallerRows, kScreenColumns);
    vterm_set_utf8(vt, 0);
    vterm_screen_reset(vterm_obtain_screen(vt), 1);
    return vt;
}

// Exactly the interpreter's bytes, in libvterm's byte mode.
void Libvterm(benchmark::State& state, const std::vector<std::string>& chunks) {
    for (auto _ : state) {
        state.PauseTiming();
        VTerm* vt = NewByteModeTerminal();
        state.ResumeTiming();
        for (const std::string& chunk : chunks) vterm_input_write(vt, chunk.data(), chunk.size());
        state.PauseTiming();
        vterm_free(vt);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * TotalBytes(chunks)));
}

bool HoldsNoC1Byte(const std::vector<std::string>& chunks) {
    for (const std::string& chunk : chunks) {
        for (unsigned char b : chunk) {
            if (b >= 0x80 && b < 0xA0) return false;
        }
    }
    return true;
}

uint32_t CellGlyph(VTerm* vt, int row, int column) {
    VTermScreenCell cell;
    vterm_screen_get_cell(vterm_obtain_screen(vt), VTermPos{row, column}, &cell);
    return cell.chars[0] == 0 ? ' ' : cell.chars[0];
}

// What libvterm's byte mode shows for each byte drawn alone (its own charset for 0xA0-0xFF).
std::vector<uint32_t> LibvtermByteGlyphs() {
    std::vector<uint32_t> glyphs(256, ' ');
    for (int b = 0x20; b < 0x100; ++b) {
        if (b >= 0x7F && b < 0xA0) continue;  // DEL and the C1 controls: never drawn
        VTerm* vt = NewByteModeTerminal();
        const char byte = static_cast<char>(b);
        vterm_input_write(vt, &byte, 1);
        glyphs[b] = CellGlyph(vt, 0, 0);
        vterm_free(vt);
    }
    return glyphs;
}

// The same-bytes figure means something only when both read the stream alike: after the
// feed, every cell of the last screen holds the same byte's glyph in both.
bool ScreensAgree(const std::vector<std::string>& chunks) {
    static const std::vector<uint32_t> byteGlyphs = LibvtermByteGlyphs();
    TestPlatform platform;
    LocalVideo video(platform);
    LocalScreen screen(video);
    screen.ResetLocalScreen(false, true);
    VTerm* vt = NewByteModeTerminal();
    for (const std::string& chunk : chunks) {
        screen.InterpretText(chunk);
        vterm_input_write(vt, chunk.data(), chunk.size());
    }
    int differing = 0;
    for (int row = 0; row < kCallerRows; ++row) {
        for (int column = 0; column < kScreenColumns; ++column) {
            const uint8_t ours = video.Memory()[(row * kScreenColumns + column) * 2];
            if (CellGlyph(vt, row, column) != byteGlyphs[ours == 0 ? ' ' : ours]) ++differing;
        }
    }
    vterm_free(vt);
    return differing == 0;
}
#endif

// Keeps every round's throughput, shows only the aggregates, and prints each ratio of
// medians at the end with the rounds' spread (slowest to fastest round) beside it.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        std::vector<Run> shown;
        for (const Run& run : runs) {
            const auto rate = run.counters.find("bytes_per_second");
            if (run.run_type == Run::RT_Aggregate) {
                shown.push_back(run);
            } else if (rate != run.counters.end()) {
                rounds_[run.run_name.function_name].push_back(rate->second);
            }
        }
        if (!shown.empty()) ConsoleReporter::ReportRuns(shown);
    }

    // A ratio below `target` (0: none) is marked MISSED; the bench still succeeds.
    void Ratio(const char* what, const std::string& ours, const std::string& theirs, double target) const {
        const auto a = rounds_.find(ours);
        const auto b = rounds_.find(theirs);
        if (a == rounds_.end() || b == rounds_.end()) return;
        const double ratio = Median(a->second) / Median(b->second);
        std::printf("  %-48s %6.2fx  (rounds %.2f-%.2fx)", what, ratio, Lowest(a->second) / Highest(b->second),
                    Highest(a->second) / Lowest(b->second));
        if (target > 0) std::printf("  target >= %.1fx%s", target, ratio >= target ? "" : "  MISSED");
        std::printf("\n");
    }

    void Rate(const char* what, const std::string& name) const {
        const auto a = rounds_.find(name);
        if (a == rounds_.end()) return;
        std::printf("  %-48s %6.0f MiB/s  (rounds %.0f-%.0f)\n", what, Median(a->second) / (1 << 20),
                    Lowest(a->second) / (1 << 20), Highest(a->second) / (1 << 20));
    }

private:
    static double Median(std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v.empty() ? 0 : v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
    }
    static double Lowest(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }
    static double Highest(const std::vector<double>& v) { return *std::max_element(v.begin(), v.end()); }

    std::map<std::string, std::vector<double>> rounds_;
};

void Register(const std::string& name, void (*body)(benchmark::State&)) {
    benchmark::RegisterBenchmark(name.c_str(), body)
        ->Repetitions(kRounds)
        ->ReportAggregatesOnly(false)
        ->Unit(benchmark::kMillisecond);
}

using Stream = const std::vector<std::string>& (*)();

struct Measured {
    const char* name;
    const char* label;
    Stream chunks;
    bool ansi;  // libvterm reads it
};

// The interpreter's targets: against libvterm on the ANSI streams, and against the cell writer.
constexpr double kLibvtermTarget = 12.0;
constexpr double kCellWriterTarget = 0.5;

const Measured kStreams[] = {
    {"AnsiStream", "generated ANSI stream", AnsiChunks, true},
    {"CapturedCalls", "captured whole calls", CapturedChunks, true},
    {"AvatarStream", "AVATAR-heavy stream", AvatarChunks, false},
};

template <size_t I>
void RegisterStream() {
    const Measured& m = kStreams[I];
    const std::string name = m.name;
    Register("Interpreter/" + name, [](benchmark::State& s) { Interpreter(s, kStreams[I].chunks()); });
#ifdef GW_HAVE_VTERM
    if (m.ansi) Register("Libvterm/" + name, [](benchmark::State& s) { Libvterm(s, kStreams[I].chunks()); });
#endif
    Register("PlainCellWriter/" + name, [](benchmark::State& s) { PlainCellWriter(s, kStreams[I].chunks()); });
    Register("Memcpy/" + name, [](benchmark::State& s) { Memcpy(s, kStreams[I].chunks()); });
}

void PrintRatios(const RatioReporter& reporter) {
    std::printf("\nmedians of %d rounds, same bytes for every peer:\n", kRounds);
    for (const Measured& m : kStreams) {
        const std::string name = m.name;
        std::printf("%s, %.1f MB:\n", m.label, static_cast<double>(TotalBytes(m.chunks())) / 1e6);
        reporter.Rate("interpreter", "Interpreter/" + name);
#ifdef GW_HAVE_VTERM
        if (m.ansi) {
            reporter.Ratio("interpreter / libvterm (byte mode)", "Interpreter/" + name, "Libvterm/" + name,
                           kLibvtermTarget);
            std::printf("  %-48s %s\n", "no byte 0x80-0x9F (a C1 control to libvterm)",
                        HoldsNoC1Byte(m.chunks()) ? "yes" : "NO");
            std::printf("  %-48s %s\n", "libvterm's last screen agrees, glyph for glyph",
                        ScreensAgree(m.chunks()) ? "yes" : "NO");
        }
#endif
        reporter.Ratio("interpreter / plain cell writer", "Interpreter/" + name, "PlainCellWriter/" + name,
                       m.ansi ? kCellWriterTarget : 0);
        reporter.Ratio("interpreter / memcpy", "Interpreter/" + name, "Memcpy/" + name, 0);
    }
}

}  // namespace
}  // namespace gw

int main(int argc, char** argv) {
    using namespace gw;
    RegisterStream<0>();
    RegisterStream<1>();
    RegisterStream<2>();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    PrintRatios(reporter);
    benchmark::Shutdown();
    return 0;
}
