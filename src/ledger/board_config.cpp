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

const std::array<const char*, 4> kNumberNames = {"races per day", "link mode", "flow control",
                                                 "IRQ line"};

// Walks the file's bytes once: two whole lines, then blank-, comma- or
// line-separated words.
class ConfigReader {
public:
    explicit ConfigReader(const std::string& bytes) : text_(bytes.substr(0, bytes.find(kEndOfFileMark))) {}

    bool AtEnd() const { return at_ >= text_.size(); }

    // A line ends at CR LF, LF or a lone CR; false when nothing is left to read.
    bool ReadLine(std::string& line) {
        if (AtEnd()) return false;
        size_t end = text_.find_first_of("\r\n", at_);
        if (end == std::string::npos) end = text_.size();
        line = text_.substr(at_, std::min(end - at_, kMaxNameBytes));
        at_ = end;
        if (at_ < text_.size() && text_[at_] == '\r') ++at_;
        if (at_ < text_.size() && text_[at_] == '\n') ++at_;
        return true;
    }

    // The next word between separators; empty at the end of the file.
    std::string ReadWord() {
        static const char* const kSeparators = " \t,\r\n";
        size_t start = text_.find_first_not_of(kSeparators, at_);
        if (start == std::string::npos) {
            at_ = text_.size();
            return {};
        }
        size_t end = text_.find_first_of(kSeparators, start);
        if (end == std::string::npos) end = text_.size();
        at_ = end;
        return text_.substr(start, end - start);
    }

private:
    std::string text_;
    size_t at_ = 0;
};

// A word quoted safely for the sysop's console.
std::string Quoted(const std::string& word) {
    std::string shown;
    for (char c : word.substr(0, kMaxQuotedBytes)) {
        auto b = static_cast<unsigned char>(c);
        shown += (b >= 0x20 && b < 0x7F) ? c : '?';
    }
    if (word.size() > kMaxQuotedBytes) shown += "...";
    return "\"" + shown + "\"";
}

enum class NumberFault { None, NotWhole, OutOfRange };

NumberFault ParseWhole16(const std::string& word, int16_t& value) {
    size_t at = (word[0] == '-' || word[0] == '+') ? 1 : 0;
    if (at == word.size()) return NumberFault::NotWhole;
    long magnitude = 0;
    for (; at < word.size(); ++at) {
        if (word[at] < '0' || word[at] > '9') return NumberFault::NotWhole;
        if (magnitude <= 32768) magnitude = magnitude * 10 + (word[at] - '0');
    }
    long signedValue = word[0] == '-' ? -magnitude : magnitude;
    if (signedValue < -32768 || signedValue > 32767) return NumberFault::OutOfRange;
    value = static_cast<int16_t>(signedValue);
    return NumberFault::None;
}

[[noreturn]] void Stop(Platform& platform, const std::string& path, const std::string& what) {
    platform.FatalError(path + ": " + what);
}

int16_t ReadNumber(Platform& platform, const std::string& path, ConfigReader& reader, size_t index) {
    const std::string name = kNumberNames[index];
    std::string word = reader.ReadWord();
    if (word.empty()) {
        Stop(platform, path,
             "the file ends before the " + name +
                 " (it needs the board name, the sysop name and four numbers)");
    }
    int16_t value = 0;
    switch (ParseWhole16(word, value)) {
    case NumberFault::NotWhole:
        Stop(platform, path, "the " + name + " " + Quoted(word) + " is not a whole number");
    case NumberFault::OutOfRange:
        Stop(platform, path, "the " + name + " " + Quoted(word) + " is outside -32768 to 32767");
    case NumberFault::None:
        break;
    }
    return value;
}

}  // namespace

BoardConfig ReadBoardConfig(Platform& platform, const std::string& path) {
    std::string bytes;
    std::string reason;
    if (!ReadFileBytes(path, bytes, reason)) Stop(platform, path, "cannot be read: " + reason);

    ConfigReader reader(bytes);
    BoardConfig config;
    if (!reader.ReadLine(config.bbsName)) Stop(platform, path, "the file is empty (line 1 names the board)");
    if (!reader.ReadLine(config.sysopName)) Stop(platform, path, "the file ends before line 2, the sysop's name");
    config.racesPerDay = ReadNumber(platform, path, reader, 0);
    config.linkMode = ReadNumber(platform, path, reader, 1);
    config.flowControl = ReadNumber(platform, path, reader, 2);
    config.irqLine = ReadNumber(platform, path, reader, 3);

    constexpr int16_t kMostRacesPerDay = 10;
    if (config.racesPerDay > kMostRacesPerDay) config.racesPerDay = kMostRacesPerDay;
    return config;
}

}  // namespace gw
