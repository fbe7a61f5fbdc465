#include "door/drop_file.h"

#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/files.h"
#include "platform/platform.h"
#include "term/output.h"

namespace gw {
namespace {

// Boards write a few hundred bytes; anything past this is never looked at.
constexpr size_t kDropFileLimit = 64 * 1024;

char AsciiUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }
char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

std::string UpperCase(std::string text) {
    for (char& c : text) c = AsciiUpper(c);
    return text;
}

std::string DropLeadingBlanks(const std::string& text) {
    size_t first = text.find_first_not_of(' ');
    return first == std::string::npos ? std::string() : text.substr(first);
}

bool Contains(const std::string& text, std::string_view part) { return text.find(part) != std::string::npos; }

bool EndsWith(const std::string& text, std::string_view tail) {
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// --- Choosing the layout by the file's name ---

struct KindTest {
    DropFileKind kind;
    bool (*matches)(const std::string& upperPath);
};

// Run in order, every match overriding the one before (CALLINFO.BBS also ends in INFO.BBS).
const KindTest kKindTests[] = {
    {DropFileKind::Dorinfo, [](const std::string& p) { return Contains(p, "DORINFO"); }},
    {DropFileKind::DoorSys, [](const std::string& p) { return Contains(p, "DOOR.SYS"); }},
    {DropFileKind::InfoBbs, [](const std::string& p) { return EndsWith(p, "INFO.BBS"); }},
    {DropFileKind::Callinfo, [](const std::string& p) { return Contains(p, "CALLINF"); }},
    {DropFileKind::SfDat, [](const std::string& p) { return Contains(p, "SF") && Contains(p, ".DAT"); }},
    {DropFileKind::ChainTxt, [](const std::string& p) { return Contains(p, "CHAIN.TXT"); }},
    {DropFileKind::Pcboard, [](const std::string& p) { return Contains(p, "PCBOARD"); }},
};

// --- Numbers in text lines ---

// Decimal text (blanks, sign, digits, fraction) to the nearest whole number,
// halves to the even one, held within [low, high] however long the digits run.
int64_t RoundedValue(const std::string& text, int64_t low, int64_t high) {
    constexpr uint64_t kSaturated = 1'000'000'000'000'000ull;  // far beyond any 32-bit value
    size_t i = text.find_first_not_of(" \t");
    if (i == std::string::npos) return 0;
    bool negative = text[i] == '-';
    if (text[i] == '-' || text[i] == '+') ++i;
    auto isDigit = [&](size_t at) { return at < text.size() && text[at] >= '0' && text[at] <= '9'; };
    uint64_t whole = 0;
    for (; isDigit(i); ++i) {
        if (whole < kSaturated) whole = whole * 10 + static_cast<uint64_t>(text[i] - '0');
    }
    if (i < text.size() && text[i] == '.') {
        ++i;
        int first = isDigit(i) ? text[i++] - '0' : 0;
        bool restNonZero = false;
        for (; isDigit(i); ++i) restNonZero = restNonZero || text[i] != '0';
        bool roundUp = first > 5 || (first == 5 && (restNonZero || whole % 2 == 1));
        if (roundUp && whole < kSaturated) ++whole;
    }
    int64_t value = negative ? -static_cast<int64_t>(whole) : static_cast<int64_t>(whole);
    return value < low ? low : (value > high ? high : value);
}

// --- Text layouts ---

// A text drop file's lines, numbered from 1 as the layouts count them.
class DropLines {
public:
    explicit DropLines(std::vector<std::string> lines) : lines_(std::move(lines)) {}
    const std::string& operator[](int number) const { return lines_[static_cast<size_t>(number - 1)]; }

private:
    std::vector<std::string> lines_;
};

// Splits off up to `wanted` lines. A line ends at CR (an LF right after it is
// part of the end) or at a lone LF, as boards on Unix write them. A last line
// without an end counts, unless the read was cut short inside it.
std::vector<std::string> SplitLines(const std::string& bytes, size_t wanted, bool cut) {
    std::vector<std::string> lines;
    std::string line;
    for (size_t i = 0; i < bytes.size() && lines.size() < wanted; ++i) {
        char c = bytes[i];
        if (c != '\r' && c != '\n') {
            line += c;
            continue;
        }
        if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
        lines.push_back(std::move(line));
        line.clear();
    }
    if (lines.size() < wanted && !line.empty() && !cut) lines.push_back(std::move(line));
    return lines;
}

std::string LastCharacter(const std::string& line) { return line.empty() ? "" : line.substr(line.size() - 1); }

std::string CharacterAt(const std::string& line, size_t position) {
    return position <= line.size() ? line.substr(position - 1, 1) : "";
}

std::string OneIf(bool condition) { return condition ? "1" : ""; }

void ReadDorinfo(const DropLines& l, CallerInfo& c) {
    c.portText = LastCharacter(l[4]);
    c.baudText = l[5];
    c.userName = l[7] + " " + l[8];
    c.graphicsText = l[10];
    c.minutesText = l[12];
}

void ReadDoorSys(const DropLines& l, CallerInfo& c) {
    c.portText = CharacterAt(l[1], 4);
    c.baudText = l[2] + " Baud";
    c.userName = l[10];
    c.minutesText = l[19];
    c.graphicsText = OneIf(l[20] == "GR" || l[20] == "RIP");
}

void ReadInfoBbs(const DropLines& l, CallerInfo& c) {
    c.userName = l[1];
    c.baudText = l[2];
    c.portText = l[5] == "TRUE" ? "0" : l[3];
    c.minutesText = l[7];
    c.graphicsText = OneIf(l[8] == "TRUE");
}

std::string CallinfoSpeed(const std::string& line) {
    int64_t code = RoundedValue(line, INT16_MIN, INT16_MAX);
    static const char* const kSpeeds[] = {"300 Baud", "1200 Baud", "9600 Baud", "2400 Baud"};
    return (code >= 1 && code <= 4) ? kSpeeds[code - 1] : NumberText(static_cast<long>(code));
}

void ReadCallinfo(const DropLines& l, CallerInfo& c) {
    c.userName = l[1];
    c.baudText = CallinfoSpeed(l[2]);
    c.minutesText = l[5];
    c.graphicsText = l[6] == "MONO" ? "" : "1";
    c.portText = l[28] == "LOCAL" ? "0" : LastCharacter(l[29]);
}

void ReadSfDat(const DropLines& l, CallerInfo& c) {
    c.userName = l[2];
    c.baudText = l[5] + " Baud";
    c.portText = l[6];
    c.minutesText = l[7];
    c.graphicsText = OneIf(l[10] == "TRUE");
}

void ReadChainTxt(const DropLines& l, CallerInfo& c) {
    c.userName = l[3];
    c.graphicsText = l[14];
    int64_t seconds = RoundedValue(l[16], INT32_MIN, INT32_MAX);
    c.minutesText = SignedNumberText(static_cast<long>(seconds / 60));
    c.baudText = l[20];
    c.portText = l[21];
}

struct TextLayout {
    DropFileKind kind;
    size_t lineCount;
    void (*read)(const DropLines&, CallerInfo&);
};

const TextLayout kTextLayouts[] = {
    {DropFileKind::Dorinfo, 12, ReadDorinfo},   {DropFileKind::DoorSys, 20, ReadDoorSys},
    {DropFileKind::InfoBbs, 9, ReadInfoBbs},    {DropFileKind::Callinfo, 29, ReadCallinfo},
    {DropFileKind::SfDat, 11, ReadSfDat},       {DropFileKind::ChainTxt, 32, ReadChainTxt},
};

void ReadTextLayout(Platform& platform, const std::string& path, const TextLayout& layout,
                    const std::string& bytes, bool cut, CallerInfo& caller) {
    std::vector<std::string> lines = SplitLines(bytes, layout.lineCount, cut);
    size_t got = lines.size();
    if (got < layout.lineCount && cut) {
        platform.FatalError("Drop file " + path + ": line " + std::to_string(got + 1) +
                            " does not end within its first " + std::to_string(kDropFileLimit) + " bytes");
    }
    if (got < layout.lineCount) {
        platform.FatalError("Drop file " + path + " ends after " + std::to_string(got) + " lines; " +
                            std::to_string(layout.lineCount) + " expected");
    }
    layout.read(DropLines(std::move(lines)), caller);
}

// --- The PCBOARD record ---

constexpr size_t kPcboardBytesRead = 126;  // the last byte the record's fields use

std::string BytesWithoutTrailingBlanks(const std::string& record, size_t first, size_t count) {
    std::string field = record.substr(first - 1, count);
    size_t end = field.find_last_not_of(' ');
    return end == std::string::npos ? std::string() : field.substr(0, end + 1);
}

void ReadPcboard(Platform& platform, const std::string& path, const std::string& record, CallerInfo& c) {
    if (record.size() < kPcboardBytesRead) {
        platform.FatalError("Drop file " + path + " ends after " + std::to_string(record.size()) + " bytes; " +
                            std::to_string(kPcboardBytesRead) + " expected");
    }
    c.graphicsText = OneIf(record[11] == 'Y');
    c.baudText = BytesWithoutTrailingBlanks(record, 19, 5);
    c.userName = BytesWithoutTrailingBlanks(record, 85, 25);
    c.minutesText = NumberText(static_cast<uint8_t>(record[109]));
    c.portText = record.substr(125, 1);
}

// --- The run of one read ---

CallerInfo LocalDefaults() {
    return CallerInfo{"No file Name", "Unknown", "0 BAUD,N,8,1", "0", "2", "180"};
}

[[noreturn]] void ErrorStop(Platform& platform, const std::string& dropFilePath) {
    platform.WriteConsoleLine("");
    platform.WriteConsoleLine("ERROR: " + dropFilePath + " not found or BBS type not recognized");
    platform.EndProgram(0);
}

void ReadByKind(Platform& platform, const std::string& path, DropFileKind kind, CallerInfo& caller) {
    std::string bytes;
    std::string reason;
    bool cut = false;
    if (!ReadFileHead(path, kDropFileLimit, bytes, cut, reason)) {
        platform.FatalError("Drop file " + path + " cannot be read: " + reason);
    }
    if (kind == DropFileKind::Pcboard) {
        ReadPcboard(platform, path, bytes, caller);
        return;
    }
    for (const TextLayout& layout : kTextLayouts) {
        if (layout.kind == kind) ReadTextLayout(platform, path, layout, bytes, cut, caller);
    }
}

// The kind is told by the upper-cased name, but Linux names carry case: the
// file is looked up by the name as given.
DropFileKind ReadNamedFile(Platform& platform, const std::string& given, CallerInfo& caller) {
    caller.dropFilePath = UpperCase(given);
    std::string path;
    if (!FileExists(given, &path)) ErrorStop(platform, caller.dropFilePath);
    DropFileKind kind = DropFileKindOf(caller.dropFilePath);
    if (kind == DropFileKind::NoMatch) ErrorStop(platform, caller.dropFilePath);
    ReadByKind(platform, path, kind, caller);
    return kind;
}

}  // namespace

CallerInfo ReadDropFile(Platform& platform, const std::string& commandLine, DropFileKind* kind) {
    std::string given = DropLeadingBlanks(commandLine);
    CallerInfo caller;
    DropFileKind found = DropFileKind::NoneGiven;
    if (given.empty()) {
        caller = LocalDefaults();
    } else {
        found = ReadNamedFile(platform, given, caller);
    }
    caller.userName = ProperCase(caller.userName);
    if (kind != nullptr) *kind = found;
    return caller;
}

DropFileKind DropFileKindOf(const std::string& upperPath) {
    DropFileKind kind = DropFileKind::NoMatch;
    for (const KindTest& test : kKindTests) {
        if (test.matches(upperPath)) kind = test.kind;
    }
    return kind;
}

std::string ProperCase(const std::string& name) {
    constexpr std::string_view kWordStarts = "' -.";
    std::string result = name;
    bool upperNext = true;
    for (char& c : result) {
        c = upperNext ? AsciiUpper(c) : AsciiLower(c);
        upperNext = kWordStarts.find(c) != std::string_view::npos;
    }
    return result;
}

int FEXIST(const std::string& fileName) { return FileExists(fileName) ? 1 : 0; }

}  // namespace gw
