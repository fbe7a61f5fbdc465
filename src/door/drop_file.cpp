#include "door/drop_file.h"

#include <algorithm>
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "codec/text.h"
#include "door/call_log.h"
#include "door/output.h"
#include "platform/files.h"
#include "platform/platform.h"

namespace gw {
namespace {

// Boards write a few hundred bytes; anything past this is never looked at.
constexpr size_t kDropFileLimit = 64 * 1024;

bool Contains(const std::string& text, std::string_view part) { return text.find(part) != std::string::npos; }

// Only decimal digits, at least one, up to a 16-bit number; -1 for anything else.
int DigitsValue(std::string_view digits) {
    constexpr int kMost = INT16_MAX;
    if (digits.empty()) return -1;
    int value = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') return -1;
        value = value * 10 + (c - '0');
        if (value > kMost) return -1;
    }
    return value;
}

// A node or comm type line: its digits, blanks around them allowed; -1 for anything else.
int WholeNumber(const std::string& line) { return DigitsValue(TrimBlanksAndTabs(line)); }

// The name after the last '/': the file's own, upper-cased.
std::string OwnName(const std::string& path) {
    const size_t slash = path.rfind('/');
    return UpperCased(slash == std::string::npos ? path : path.substr(slash + 1));
}

bool EndsWith(const std::string& text, std::string_view tail) {
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// --- Choosing the layout by the file's name ---

struct KindTest {
    DropFileKind kind;
    bool (*matches)(const std::string& upperName);
};

// Run in order on the file's own name, every match overriding the one before
// (CALLINFO.BBS also ends in INFO.BBS).
const KindTest kKindTests[] = {
    {DropFileKind::Dorinfo, [](const std::string& p) { return Contains(p, "DORINFO"); }},
    {DropFileKind::DoorSys, [](const std::string& p) { return Contains(p, "DOOR.SYS"); }},
    {DropFileKind::InfoBbs, [](const std::string& p) { return EndsWith(p, "INFO.BBS"); }},
    {DropFileKind::Callinfo, [](const std::string& p) { return Contains(p, "CALLINF"); }},
    {DropFileKind::SfDat, [](const std::string& p) { return Contains(p, "SF") && Contains(p, ".DAT"); }},
    {DropFileKind::ChainTxt, [](const std::string& p) { return Contains(p, "CHAIN.TXT"); }},
    {DropFileKind::Pcboard, [](const std::string& p) { return Contains(p, "PCBOARD"); }},
    {DropFileKind::Door32, [](const std::string& p) { return Contains(p, "DOOR32.SYS"); }},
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

std::string PortText(const std::string& line) { return NumberText(ParsePort(line)); }

std::string OneIf(bool condition) { return condition ? "1" : ""; }

void ReadDorinfo(const DropLines& l, CallerInfo& c) {
    c.portText = PortText(l[4]);
    c.baudText = l[5];
    c.userName = l[7] + " " + l[8];
    c.graphicsText = l[10];
    c.minutesText = l[12];
}

void ReadDoorSys(const DropLines& l, CallerInfo& c) {
    c.portText = PortText(l[1]);
    c.baudText = l[2] + " Baud";
    c.node = std::max(WholeNumber(l[4]), 0);
    c.userName = l[10];
    c.minutesText = l[19];
    c.graphicsText = OneIf(l[20] == "GR" || l[20] == "RIP");
}

void ReadInfoBbs(const DropLines& l, CallerInfo& c) {
    c.userName = l[1];
    c.baudText = l[2];
    c.portText = l[5] == "TRUE" ? "0" : PortText(l[3]);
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
    c.portText = l[28] == "LOCAL" ? "0" : PortText(l[29]);
}

void ReadSfDat(const DropLines& l, CallerInfo& c) {
    c.userName = l[2];
    c.baudText = l[5] + " Baud";
    c.portText = PortText(l[6]);
    c.minutesText = l[7];
    c.graphicsText = OneIf(l[10] == "TRUE");
}

void ReadChainTxt(const DropLines& l, CallerInfo& c) {
    c.userName = l[3];
    c.graphicsText = l[14];
    int64_t seconds = RoundedValue(l[16], INT32_MIN, INT32_MAX);
    c.minutesText = SignedNumberText(static_cast<long>(seconds / 60));
    c.baudText = l[20];
    c.portText = PortText(l[21]);
}

// Emulations past AVATAR (RIP, MaxGfx) draw ANSI; an unknown one gets plain text.
std::string Door32Graphics(const std::string& line) {
    static const char* const kGraphics[] = {"0", "1", "2", "1", "1"};
    const int emulation = WholeNumber(line);
    return (emulation >= 0 && emulation <= 4) ? kGraphics[emulation] : "0";
}

bool IsBlank(const std::string& line) { return TrimBlanksAndTabs(line).empty(); }

void ReadDoor32(const DropLines& l, CallerInfo& c) {
    c.commType = static_cast<CommType>(WholeNumber(l[1]));
    c.handle = WholeNumber(l[2]);
    c.portText = c.commType == CommType::Local ? "0" : NumberText(c.handle);
    c.baudText = l[3] + " Baud";
    c.userName = IsBlank(l[7]) ? l[6] : l[7];
    c.minutesText = l[9];
    c.graphicsText = Door32Graphics(l[10]);
    c.node = std::max(WholeNumber(l[11]), 0);
}

// What in a DOOR32.SYS cannot be played, or empty: the line's link must be one the door knows.
std::string Door32Fault(const DropLines& l) {
    const int commType = WholeNumber(l[1]);
    if (commType < 0 || commType > 2) return "line 1, the comm type \"" + l[1] + "\", is not 0, 1 or 2";
    if (commType != 0 && WholeNumber(l[2]) < 0) return "line 2, the handle \"" + l[2] + "\", is not a descriptor";
    return "";
}

struct TextLayout {
    DropFileKind kind;
    size_t lineCount;
    void (*read)(const DropLines&, CallerInfo&);
    std::string (*fault)(const DropLines&);  // null: nothing is checked
};

const TextLayout kTextLayouts[] = {
    {DropFileKind::Dorinfo, 12, ReadDorinfo, nullptr},  {DropFileKind::DoorSys, 20, ReadDoorSys, nullptr},
    {DropFileKind::InfoBbs, 9, ReadInfoBbs, nullptr},   {DropFileKind::Callinfo, 29, ReadCallinfo, nullptr},
    {DropFileKind::SfDat, 11, ReadSfDat, nullptr},      {DropFileKind::ChainTxt, 32, ReadChainTxt, nullptr},
    {DropFileKind::Door32, 11, ReadDoor32, Door32Fault},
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
    const DropLines numbered(std::move(lines));
    if (layout.fault != nullptr) {
        if (std::string fault = layout.fault(numbered); !fault.empty()) platform.FatalError("Drop file " + path + ": " + fault);
    }
    layout.read(numbered, caller);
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
    c.portText = PortText(record.substr(125, 1));
}

// --- The run of one read ---

CallerInfo LocalDefaults() {
    return CallerInfo{"No file Name", "Unknown", "0 BAUD,N,8,1", "0", "2", "180"};
}

// A caller on standard input and output with no drop file: the options say it all.
CallerInfo CallerFromOptions(const LaunchOptions& launch) {
    CallerInfo caller = LocalDefaults();
    caller.userName = launch.askName ? kNameToBeAsked : launch.callerName;
    caller.baudText = "Direct";  // no modem speed to show
    caller.minutesText = NumberText(launch.minutes);
    caller.graphicsText = NumberText(launch.graphics);
    return caller;
}

// The board sees the door did not run: a non-zero exit, the path as it was typed.
// The sysop's log says so too, as it does for every other end of a call.
[[noreturn]] void ErrorStop(Platform& platform, const std::string& given) {
    const std::string line = "ERROR: " + given + " not found or BBS type not recognized";
    LogEvent(platform, "end", {{"how", EndingName(CallEnding::Error)}, {"seconds", "0"}, {"reason", line}});
    platform.WriteConsoleLine("");
    platform.WriteConsoleLine(line);
    platform.EndProgram(1);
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

// DORINFO<N>.DEF names its node.
int DorinfoNode(const std::string& path) {
    const std::string name = OwnName(path);
    const size_t at = name.find("DORINFO");
    if (at == std::string::npos) return 0;
    const size_t from = at + 7;
    return std::max(DigitsValue(std::string_view(name).substr(from, name.find('.', from) - from)), 0);
}

// The names a folder is searched for, in order. DORINFO1.DEF only stands for the
// node when none is given: given one, another node's caller is never taken.
std::vector<std::string> FolderSearchNames(const LaunchOptions& launch) {
    const int node = launch.NodeGiven() ? launch.node : 1;
    std::vector<std::string> names{"DOOR32.SYS", "DOOR.SYS", "DORINFO" + NumberText(node) + ".DEF"};
    for (const char* name : {"CHAIN.TXT", "CALLINFO.BBS", "INFO.BBS", "SFDOORS.DAT", "PCBOARD.SYS"}) {
        names.push_back(name);
    }
    return names;
}

// The drop file itself, or the first of the search names inside it as a folder;
// empty when there is neither. Names are matched without regard to case.
std::string FindDropFile(const std::string& given, const LaunchOptions& launch) {
    std::string found;
    if (FileExists(given, &found)) return found;
    const std::string folder = given.back() == '/' ? given : given + "/";
    for (const std::string& name : FolderSearchNames(launch)) {
        if (FileExists(folder + name, &found)) return found;
    }
    return "";
}

DropFileKind ReadNamedFile(Platform& platform, const LaunchOptions& launch, CallerInfo& caller) {
    const std::string& given = launch.dropFile;
    const std::string path = FindDropFile(given, launch);
    if (path.empty()) ErrorStop(platform, given);
    const DropFileKind kind = DropFileKindOf(path);
    if (kind == DropFileKind::NoMatch) ErrorStop(platform, given);
    caller.dropFilePath = path;
    ReadByKind(platform, path, kind, caller);
    if (kind == DropFileKind::Dorinfo) caller.node = DorinfoNode(path);
    return kind;
}

}  // namespace

CallerInfo ReadDropFile(Platform& platform, const LaunchOptions& launch, DropFileKind* kind) {
    CallerInfo caller;
    DropFileKind found = DropFileKind::NoneGiven;
    if (launch.callerMode) {
        caller = CallerFromOptions(launch);
    } else if (launch.dropFile.empty()) {
        caller = LocalDefaults();
    } else {
        found = ReadNamedFile(platform, launch, caller);
    }
    caller.userName = ProperCase(caller.userName);
    if (kind != nullptr) *kind = found;
    return caller;
}

CallerInfo ReadDropFile(Platform& platform, const std::string& dropFile, DropFileKind* kind) {
    LaunchOptions launch;
    launch.dropFile = dropFile;
    return ReadDropFile(platform, launch, kind);
}

int CallNode(const LaunchOptions& launch, const CallerInfo& caller) {
    if (launch.NodeGiven()) return launch.node;
    return caller.node > 0 ? caller.node : 1;
}

DropFileKind DropFileKindOf(const std::string& path) {
    const std::string name = OwnName(path);
    DropFileKind kind = DropFileKind::NoMatch;
    for (const KindTest& test : kKindTests) {
        if (test.matches(name)) kind = test.kind;
    }
    return kind;
}

int ParsePort(const std::string& text) {
    std::string_view port = TrimBlanksAndTabs(text);
    if (port.size() >= 3 && UpperCased(std::string(port.substr(0, 3))) == "COM") port.remove_prefix(3);
    return std::max(DigitsValue(port.substr(0, port.find(':'))), 0);
}

std::string ProperCase(const std::string& name) {
    constexpr std::string_view kWordStarts = "' -.";
    std::string result = name;
    bool upperNext = true;
    for (char& c : result) {
        c = upperNext ? UpperCased(c) : LowerCased(c);
        upperNext = kWordStarts.find(c) != std::string_view::npos;
    }
    return result;
}

int FEXIST(const std::string& fileName) { return FileExists(fileName) ? 1 : 0; }

}  // namespace gw
