// The local interpreter's throughput on 20 MB streams of the kind boards send:
// a BBS-style ANSI stream against libvterm (the same stream, as UTF-8, through
// its screen layer), and an AVATAR-heavy stream against a plain cell writer
// that only stores each byte in the next cell. Each is the median of several
// rounds in the same run; the ratios are printed after the table.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "platform/double/test_platform.h"
#include "term/interpreter.h"
#include "term/local_video.h"

#ifdef GW_HAVE_VTERM
#include <vterm.h>

#include "platform/posix/cp437.h"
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
// a clear and the odd cursor placement start each screen.
std::string BbsAnsiStream() {
    Draws draws;
    std::string s;
    s.reserve(kStreamBytes + 256);
    while (s.size() < kStreamBytes) {
        s += "\x1B[0m\x1B[2J";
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
                    const int length = 1 + static_cast<int>(draws.Next(static_cast<uint32_t>(std::min(60, 81 - column))));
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

#ifdef GW_HAVE_VTERM
// The same chunks as a UTF-8 caller's terminal receives them.
std::vector<std::string> Utf8Chunks(const std::vector<std::string>& chunks) {
    std::vector<std::string> converted;
    for (const std::string& chunk : chunks) {
        std::string utf8;
        for (unsigned char b : chunk) {
            if (b < 0x80) utf8 += static_cast<char>(b);
            else utf8 += Cp437Glyph(b);
        }
        converted.push_back(std::move(utf8));
    }
    return converted;
}

const std::vector<std::string>& AnsiUtf8Chunks() {
    static const std::vector<std::string> chunks = Utf8Chunks(AnsiChunks());
    return chunks;
}

// Counted in the stream's own bytes, so the figure compares with the interpreter's.
void Libvterm(benchmark::State& state, const std::vector<std::string>& chunks,
              const std::vector<std::string>& utf8) {
    for (auto _ : state) {
        state.PauseTiming();
        VTerm* vt = vterm_new(kScreenRows, kScreenColumns);
        vterm_set_utf8(vt, 1);
        VTermScreen* screen = vterm_obtain_screen(vt);
        vterm_screen_reset(screen, 1);
        state.ResumeTiming();
        for (const std::string& chunk : utf8) vterm_input_write(vt, chunk.data(), chunk.size());
        state.PauseTiming();
        vterm_free(vt);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * TotalBytes(chunks)));
}
#endif

// Keeps each benchmark's median throughput and prints the ratios at the end.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Aggregate || run.aggregate_name != "median") continue;
            const auto rate = run.counters.find("bytes_per_second");
            if (rate != run.counters.end()) medians_[run.run_name.function_name] = rate->second;
        }
        ConsoleReporter::ReportRuns(runs);
    }

    void PrintRatios() const {
        std::printf("\nmedian throughput ratios, same run:\n");
        Ratio("interpreter/libvterm, ANSI stream", "Interpreter/AnsiStream", "Libvterm/AnsiStream");
        Ratio("interpreter/plain cell writer, ANSI stream", "Interpreter/AnsiStream", "PlainCellWriter/AnsiStream");
        Ratio("interpreter/plain cell writer, AVATAR stream", "Interpreter/AvatarStream",
              "PlainCellWriter/AvatarStream");
        const auto avatar = medians_.find("Interpreter/AvatarStream");
        if (avatar != medians_.end())
            std::printf("  interpreter, AVATAR stream: %.0f MiB/s\n", avatar->second / (1 << 20));
    }

private:
    void Ratio(const char* what, const std::string& ours, const std::string& theirs) const {
        const auto a = medians_.find(ours);
        const auto b = medians_.find(theirs);
        if (a == medians_.end() || b == medians_.end() || b->second <= 0) return;
        std::printf("  %s: %.2f\n", what, a->second / b->second);
    }

    std::map<std::string, double> medians_;
};

void Register(const char* name, void (*body)(benchmark::State&)) {
    benchmark::RegisterBenchmark(name, body)
        ->Repetitions(kRounds)
        ->ReportAggregatesOnly(true)
        ->Unit(benchmark::kMillisecond);
}

}  // namespace
}  // namespace gw

int main(int argc, char** argv) {
    using namespace gw;
    Register("Interpreter/AnsiStream", [](benchmark::State& s) { Interpreter(s, AnsiChunks()); });
#ifdef GW_HAVE_VTERM
    Register("Libvterm/AnsiStream", [](benchmark::State& s) { Libvterm(s, AnsiChunks(), AnsiUtf8Chunks()); });
#endif
    Register("PlainCellWriter/AnsiStream", [](benchmark::State& s) { PlainCellWriter(s, AnsiChunks()); });
    Register("Interpreter/AvatarStream", [](benchmark::State& s) { Interpreter(s, AvatarChunks()); });
    Register("PlainCellWriter/AvatarStream", [](benchmark::State& s) { PlainCellWriter(s, AvatarChunks()); });
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatios();
    benchmark::Shutdown();
    return 0;
}
