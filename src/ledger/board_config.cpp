/*
 * Turns the bytes of the board's settings file into a BoardConfig: two whole lines of text, then
 * four 16-bit numbers. LoadBoardConfig clears the result, reads the file and hands the bytes to
 * the parser, which walks them once with a ConfigReader and stops at the first fault. A value that
 * parses but makes little sense does not fail the load. FlowControlFault and BoardConfigWarnings
 * judge it afterwards from the path and line number kept in the config, so they belong after a
 * load.
 */
#include "ledger/board_config.h"

#include <algorithm>
#include <array>
#include <cstddef>

#include "platform/files.h"
#include "platform/platform.h"

namespace gw {
namespace {

// The board's names are shown on one 80-column line; anything past this is ignored.
constexpr size_t kMaxNameBytes = 255;
// How much of a bad number the error line quotes.
constexpr size_t kMaxQuotedBytes = 20;

constexpr char kEndOfFileMark = '\x1A';  // DOS editors end text files with ^Z

// In the order the file holds them. ParseBoardConfig steps through its list of fields with the
// same index, so the two lists must change together.
const std::array<const char*, 4> kNumberNames = {"races per day", "link mode", "flow control",
                                                 "IRQ line"};
// The place of the flow control in kNumberNames, the one number whose line is remembered for later
// messages.
constexpr size_t kFlowControlIndex = 2;

// Walks the file's bytes once: two whole lines, then blank-, comma- or
// line-separated words.
class ConfigReader {
public:
    // With no ^Z, find gives npos and substr keeps the whole text. A ^Z as the very first byte
    // leaves nothing, which then counts as an empty file.
    explicit ConfigReader(const std::string& bytes) : text_(bytes.substr(0, bytes.find(kEndOfFileMark))) {}

    bool AtEnd() const { return at_ >= text_.size(); }

    // A line ends at CR LF, LF or a lone CR; false when nothing is left to read.
    bool ReadLine(std::string& line) {
        if (AtEnd()) return false;
        size_t end = text_.find_first_of("\r\n", at_);
        if (end == std::string::npos) end = text_.size();
        // Only the copy is cut at the limit. The position moves to the real end of the line, so
        // the rest of a long name is not taken for the next line.
        line = text_.substr(at_, std::min(end - at_, kMaxNameBytes));
        at_ = end;
        // CR is tried before LF, so CR LF is passed as one line end, not as a line end and an
        // empty line.
        if (at_ < text_.size() && text_[at_] == '\r') ++at_;
        if (at_ < text_.size() && text_[at_] == '\n') ++at_;
        ++lineNumber_;
        return true;
    }

    // The next word between separators; empty at the end of the file.
    std::string ReadWord() {
        // Line ends separate words just as blanks do, so the four numbers may share a line or
        // stand on several. A run of separators counts as one: "5,,2" gives 5 and then 2, with no
        // empty word between.
        static const char* const kSeparators = " \t,\r\n";
        size_t start = text_.find_first_not_of(kSeparators, at_);
        if (start == std::string::npos) start = text_.size();
        // Counted up to the word's first byte, so LineNumber() gives the line the word stands on.
        // The line end behind the word is left for the next call.
        CountLineEnds(at_, start);
        if (start == text_.size()) {
            at_ = start;
            return {};
        }
        size_t end = text_.find_first_of(kSeparators, start);
        if (end == std::string::npos) end = text_.size();
        at_ = end;
        return text_.substr(start, end - start);
    }

    // The line, from 1, of the last word read.
    int LineNumber() const { return lineNumber_; }

private:
    // CR LF, a lone CR and a lone LF each end one line.
    void CountLineEnds(size_t from, size_t to) {
        for (size_t i = from; i < to; ++i) {
            // In CR LF the CR is passed over and the LF counts, so the pair adds one.
            if (text_[i] == '\n' || (text_[i] == '\r' && (i + 1 >= text_.size() || text_[i + 1] != '\n'))) {
                ++lineNumber_;
            }
        }
    }

    std::string text_;
    size_t at_ = 0;
    int lineNumber_ = 1;
};

// A word quoted safely for the sysop's console.
std::string Quoted(const std::string& word) {
    std::string shown;
    // Bytes outside printable ASCII become '?'. A word of 20 bytes is shown whole, one of 21 gets
    // the dots.
    for (char c : word.substr(0, kMaxQuotedBytes)) {
        auto b = static_cast<unsigned char>(c);
        shown += (b >= 0x20 && b < 0x7F) ? c : '?';
    }
    if (word.size() > kMaxQuotedBytes) shown += "...";
    return "\"" + shown + "\"";
}

enum class NumberFault { None, NotWhole, OutOfRange };

// Takes an optional sign and then decimal digits, nothing else. `value` is written only when the
// result is None.
NumberFault ParseWhole16(const std::string& word, int16_t& value) {
    size_t at = (word[0] == '-' || word[0] == '+') ? 1 : 0;
    // A sign with no digit after it.
    if (at == word.size()) return NumberFault::NotWhole;
    long magnitude = 0;
    for (; at < word.size(); ++at) {
        if (word[at] < '0' || word[at] > '9') return NumberFault::NotWhole;
        // Stops growing once past 32768, so a long row of digits cannot overflow; the largest it
        // can reach is 327689. The loop still runs on to look at the other characters, so "99999x"
        // is NotWhole, not OutOfRange.
        if (magnitude <= 32768) magnitude = magnitude * 10 + (word[at] - '0');
    }
    // The sign goes on before the range check because the two ends differ: -32768 fits, 32768 does
    // not.
    long signedValue = word[0] == '-' ? -magnitude : magnitude;
    if (signedValue < -32768 || signedValue > 32767) return NumberFault::OutOfRange;
    value = static_cast<int16_t>(signedValue);
    return NumberFault::None;
}

// Reads one of the four numbers, or says in `fault` why it cannot.
bool ReadNumber(ConfigReader& reader, size_t index, int16_t& value, std::string& fault) {
    const std::string name = kNumberNames[index];
    std::string word = reader.ReadWord();
    if (word.empty()) {
        fault = "the file ends before the " + name + " (it needs the board name, the sysop name and four numbers)";
        return false;
    }
    switch (ParseWhole16(word, value)) {
    case NumberFault::NotWhole: fault = "the " + name + " " + Quoted(word) + " is not a whole number"; return false;
    case NumberFault::OutOfRange:
        fault = "the " + name + " " + Quoted(word) + " is outside -32768 to 32767";
        return false;
    case NumberFault::None: break;
    }
    return true;
}

// On a fault, the fields read before it stay filled in `config`.
bool ParseBoardConfig(const std::string& bytes, BoardConfig& config, std::string& fault) {
    ConfigReader reader(bytes);
    // An empty first line passes as an empty name; this fails only when there is no byte to read.
    if (!reader.ReadLine(config.bbsName)) {
        fault = "the file is empty (line 1 names the board)";
        return false;
    }
    if (!reader.ReadLine(config.sysopName)) {
        fault = "the file ends before line 2, the sysop's name";
        return false;
    }
    int16_t* const numbers[] = {&config.racesPerDay, &config.linkMode, &config.flowControl, &config.irqLine};
    for (size_t index = 0; index < kNumberNames.size(); ++index) {
        if (!ReadNumber(reader, index, *numbers[index], fault)) return false;
        // Must be taken before the next number is read, as that moves the reader's line on.
        if (index == kFlowControlIndex) config.flowControlLine = reader.LineNumber();
    }
    constexpr int16_t kMostRacesPerDay = 10;
    // Only the upper end is held: 25 becomes 10 without a warning, while 0 or a negative number
    // stays for BoardConfigWarnings to report.
    if (config.racesPerDay > kMostRacesPerDay) config.racesPerDay = kMostRacesPerDay;
    return true;
}

}  // namespace

bool LoadBoardConfig(const std::string& path, BoardConfig& config, std::string& fault) {
    // Nothing from an earlier load survives in a config that is used again. The path is set before
    // reading, so it is there after a failed load too.
    config = BoardConfig{};
    config.path = path;
    std::string bytes;
    std::string reason;
    if (!ReadFileBytes(path, bytes, reason)) {
        fault = path + ": cannot be read: " + reason;
        return false;
    }
    if (!ParseBoardConfig(bytes, config, fault)) {
        // The parser's faults do not name the file, so the path goes in front here.
        fault = path + ": " + fault;
        return false;
    }
    return true;
}

BoardConfig ReadBoardConfig(Platform& platform, const std::string& path) {
    BoardConfig config;
    std::string fault;
    if (!LoadBoardConfig(path, config, fault)) platform.FatalError(fault);
    return config;
}

bool FlowControlDefined(int16_t flowControl) { return flowControl >= 0 && flowControl <= 3; }

// Tells the fault but does not act on it, as a flow control outside 0 to 3 matters only to a call
// that drives a serial device.
std::string FlowControlFault(const BoardConfig& config) {
    if (FlowControlDefined(config.flowControl)) return {};
    return config.path + ": line " + std::to_string(config.flowControlLine) + ": the flow control " +
           std::to_string(config.flowControl) +
           " is not 0 (none), 1 (XON/XOFF), 2 (RTS/CTS) or 3 (both), and the call drives a serial device";
}

// An empty list means nothing odd was found. Both checks run, so one config can give two warnings.
std::vector<std::string> BoardConfigWarnings(const BoardConfig& config) {
    std::vector<std::string> warnings;
    if (config.racesPerDay < 1) {
        warnings.push_back("races per day is " + std::to_string(config.racesPerDay) +
                           ": a player gets no race on any new day");
    }
    if (!FlowControlDefined(config.flowControl)) {
        warnings.push_back("the flow control " + std::to_string(config.flowControl) + " on line " +
                           std::to_string(config.flowControlLine) +
                           " is not 0-3: a call that drives a serial device stops");
    }
    return warnings;
}

}  // namespace gw
