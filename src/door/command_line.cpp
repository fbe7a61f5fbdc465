/*
 * Turns the program's arguments into one CommandLine: an action, the launch options and a text to
 * show or a folder to make. ReadWords goes through the words once and gathers options and plain
 * words in a Parse; PlaceWords then settles the drop file and node, CheckCombination refuses
 * options that clash, and CheckCallerGiven refuses a call with no caller. The order matters, since
 * each of these checks reads what the one before it stored. The first step to set `finished`
 * decides the answer, and the steps after it are skipped.
 */
#include "door/command_line.h"

#include <algorithm>
#include <optional>

#include "codec/utf8.h"
#include "door/build_info.h"

namespace gw {
namespace {

constexpr const char* kVersionLine = GW_TITLE;
// The limits here are also written out in the usage text and the error messages, so a change must
// be made in all of them.
constexpr int kHighestNode = 65535;
constexpr int kMostMinutes = 24 * 60;
constexpr size_t kLongestName = 25;  // what the player file keeps of a name

// GW_TITLE is joined to the literals around it, so it has to be a string literal itself. Nothing
// ties this text to kOptions: a new option must be added to both.
const std::string kUsage =
    "Usage: gallopwinds [OPTIONS] [DROPFILE | FOLDER] [NODE]\n"
    GW_TITLE ", a horse-race betting door.\n"
    "\n"
    "With no argument at all, or with --local, the door runs in local mode for the\n"
    "sysop. Given a drop file, or a folder holding one, it plays the board's caller;\n"
    "a last word of only digits after it is the node number. Boards should write the\n"
    "drop file as -D, so that an empty one is an error: gallopwinds -D %f -N %#\n"
    "\n"
    "  -D, --dropfile PATH  the drop file or folder (the same as giving it bare)\n"
    "  -N, --node N         the node, 1-65535 (default: the drop file's, else 1)\n"
    "      --local          local play, or the sysop tries a drop file out (port 0)\n"
    "      --console        this terminal is the sysop's, the caller on a line of\n"
    "                       its own (link mode 1, DOOR32.SYS): hot keys and shell\n"
    "      --no-console     never a local console, sysop keys or shell\n"
    "      --log PATH       the log (default: gallopwinds.log here; - is stderr)\n"
    "      --name NAME      a caller NAME on standard input/output, no drop file\n"
    "      --ask-name       the same, asking the caller's name on the line\n"
    "      --minutes N      minutes for such a call, 1-1440 (default 60)\n"
    "      --ansi, --avatar, --ascii\n"
    "                       graphics for such a call (default ANSI)\n"
    "      --telnet, --no-telnet\n"
    "                       telnet on the line, or never (default: on TCP sockets)\n"
    "      --utf8           send UTF-8 to an ANSI caller (--charset utf8)\n"
    "      --charset SET    cp437 (default), utf8, or detect (ask the terminal)\n"
    "      --bulletin FILE  write a score bulletin as the call ends (repeatable;\n"
    "                       .ans, .asc, .txt, .json or .html)\n"
    "      --init FOLDER    make a ready door folder there, overwriting nothing\n"
    "      --check          say what the call these words start would be, and warn\n"
    "                       of set-up faults; opens no line, writes nothing\n"
    "                       (exit 0: the call would start, 1: it would not)\n"
    "  -h, --help           show this text\n"
    "  -V, --version        show the version\n"
    "\n"
    "--name and --ask-name take no drop file, --local or --console, and their\n"
    "players are not authenticated; --minutes and the graphics options need one of\n"
    "them. The drop file and the node may each be given once. --init stands alone.\n"
    "\n"
    "Exit status: 0 for every ending of a call and every refusal, 1 for a file fault\n"
    "or the error stop, 2 for a usage error.\n"
    "\n"
    "The sysop's tools, run beside calls (the first word exactly the tool's name):\n"
    "  gallopwinds bulletin [-C FOLDER] [--top N] FILE...\n"
    "  gallopwinds players [-C FOLDER] [--log PATH] COMMAND, COMMAND being one of\n"
    "      list [--json], show NAME, set NAME FIELD=N..., rename OLD NEW,\n"
    "      delete NAME, delete --damaged, new-season\n"
    "gallopwinds players --help says more. A drop-file folder named bulletin or\n"
    "players is given as ./players.\n";

enum class Option {
    Help, Version, Node, DropFile, Local, Console, NoConsole, Log, Name, AskName, Minutes,
    Ansi, Avatar, Ascii, Telnet, NoTelnet, Utf8, Charset, Init, Check, Bulletin,
};

struct OptionEntry {
    const char* longName;
    char shortName;  // 0: none
    bool takesValue;
    Option id;
};

// takesValue decides where an option is handled: ApplyValue for true, ApplyFlag for false. An
// entry whose case stands in the other function is accepted and then does nothing.
const OptionEntry kOptions[] = {
    {"help", 'h', false, Option::Help},         {"version", 'V', false, Option::Version},
    {"node", 'N', true, Option::Node},          {"dropfile", 'D', true, Option::DropFile},
    {"local", 0, false, Option::Local},         {"console", 0, false, Option::Console},
    {"no-console", 0, false, Option::NoConsole},
    {"log", 0, true, Option::Log},              {"name", 0, true, Option::Name},
    {"ask-name", 0, false, Option::AskName},    {"minutes", 0, true, Option::Minutes},
    {"ansi", 0, false, Option::Ansi},           {"avatar", 0, false, Option::Avatar},
    {"ascii", 0, false, Option::Ascii},         {"telnet", 0, false, Option::Telnet},
    {"no-telnet", 0, false, Option::NoTelnet},  {"utf8", 0, false, Option::Utf8},
    {"charset", 0, true, Option::Charset},      {"init", 0, true, Option::Init},
    {"check", 0, false, Option::Check},
    {"bulletin", 0, true, Option::Bulletin},
};

struct CharsetName {
    const char* name;
    CharsetChoice choice;
};
const CharsetName kCharsets[] = {
    {"cp437", CharsetChoice::Cp437}, {"utf8", CharsetChoice::Utf8}, {"detect", CharsetChoice::Detect}};

// Only the whole name matches, with case counting: there are no abbreviations, so "--ver" is
// unknown.
const OptionEntry* FindLong(const std::string& name) {
    for (const OptionEntry& entry : kOptions) {
        if (name == entry.longName) return &entry;
    }
    return nullptr;
}

const OptionEntry* FindShort(char name) {
    for (const OptionEntry& entry : kOptions) {
        // The test for 0 keeps options without a short name from matching a NUL character.
        if (entry.shortName != 0 && name == entry.shortName) return &entry;
    }
    return nullptr;
}

bool AllDigits(const std::string& word) {
    // all_of is true for an empty word, so emptiness is tested first: an empty word is no number.
    return !word.empty() && std::all_of(word.begin(), word.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Digits only, within [low, high]; no sign, blank or suffix.
std::optional<int> NumberIn(const std::string& text, int low, int high) {
    if (!AllDigits(text)) return std::nullopt;
    long value = 0;
    for (char c : text) {
        // Held at high + 1, so that a long run of digits cannot overflow and still counts as too
        // high. With high 65535, "999999" goes 9, 99, 999, 9999, then 65536, and stays there.
        // Leading zeros do no harm: "007" is 7.
        value = std::min<long>(value * 10 + (c - '0'), long{high} + 1);
    }
    if (value < low || value > high) return std::nullopt;
    return static_cast<int>(value);
}

bool NameIsFit(const std::string& name) {
    // Bytes above 0x7E fail whether char is signed or not: as negative values they fall below
    // 0x20.
    const bool printable = std::all_of(name.begin(), name.end(), [](char c) { return c >= 0x20 && c <= 0x7E; });
    // The last test refuses an empty name as well as one of blanks only, so a stored name is never
    // empty; CheckCombination relies on that to tell whether --name was given.
    return printable && name.size() <= kLongestName && name.find_first_not_of(' ') != std::string::npos;
}

// Everything seen so far, before the rules that tie options together are checked.
struct Parse {
    LaunchOptions launch;
    std::vector<std::string> words;  // not options: the drop file, then perhaps the node
    std::optional<std::string> dropFileOption;
    std::optional<int> nodeOption;
    std::string callerOnlyOption;  // the first option that only a --name/--ask-name call takes
    std::optional<std::string> initFolder;
    bool otherOptions = false;  // any option but --init
    int checks = 0;             // --check given: the call's own words are the others
    std::optional<CommandLine> finished;  // help, version, or a usage error
};

// The length of the well-formed UTF-8 character at `at` when it is no C1 control, else 0.
size_t PrintableUtf8Length(const std::string& text, size_t at) {
    Utf8Reader reader;
    for (size_t i = at; i < text.size(); ++i) {
        const Utf8Step step = reader.Feed(static_cast<uint8_t>(text[i]));
        if (step.outcome == Utf8Outcome::Invalid) return 0;
        // Code points 80-9F are the C1 controls, which some terminals obey. C3 A9 makes U+00E9 and
        // gives 2; C2 9B makes U+009B and gives 0. An ASCII byte would give 0 too, so
        // EscapedForTerminal judges those itself.
        if (step.outcome == Utf8Outcome::Character) return step.codePoint >= 0xA0 ? i - at + 1 : 0;
    }
    // The text ended in the middle of a character.
    return 0;
}

void Fail(Parse& parse, const std::string& reason) {
    // The first result stands, so a caller may go on after a failure without changing what is
    // reported. The reason can quote the user's own words, hence the escaping.
    if (!parse.finished) {
        const std::string line = "gallopwinds: " + EscapedForTerminal(reason) + "; try gallopwinds --help";
        parse.finished = CommandLine{CommandAction::Usage, {}, line};
    }
}

void SetNode(Parse& parse, const std::string& shown, const std::string& value) {
    std::optional<int> node = NumberIn(value, 1, kHighestNode);
    if (!node) return Fail(parse, "the node must be a number from 1 to 65535, not '" + value + "'");
    // The same node given twice is accepted, compared as a number: "-N 2" with a last word "02"
    // passes, with "3" it fails. `shown` says which of the places it came from.
    if (parse.nodeOption && *parse.nodeOption != *node) return Fail(parse, shown + " gives the node twice");
    parse.nodeOption = node;
}

void SetCallerOnly(Parse& parse, const std::string& shown) {
    // Only the first is kept, because CheckCombination names one option in its message.
    if (parse.callerOnlyOption.empty()) parse.callerOnlyOption = shown;
}

// A value is checked before it is stored, and `shown` is the option as the user gave it, for the
// messages. When an option is repeated the later value replaces the earlier one, except that a
// drop file is refused, a node must agree and bulletins add up.
void ApplyValue(Parse& parse, Option id, const std::string& shown, const std::string& value) {
    LaunchOptions& launch = parse.launch;
    switch (id) {
    case Option::Node: return SetNode(parse, shown, value);
    case Option::DropFile:
        // An empty word is what `-D %f` gives a board whose %f came out empty.
        if (value.empty()) return Fail(parse, shown + " needs a value");
        // Refused even when both paths are the same, unlike the node.
        if (parse.dropFileOption) return Fail(parse, "the drop file is given twice");
        parse.dropFileOption = value;
        return;
    case Option::Log:
        if (value.empty()) return Fail(parse, shown + " needs a path");
        launch.logPath = value;
        return;
    case Option::Name:
        if (!NameIsFit(value)) return Fail(parse, shown + " takes 1 to 25 printable ASCII characters");
        launch.callerName = value;
        return;
    case Option::Minutes: {
        std::optional<int> minutes = NumberIn(value, 1, kMostMinutes);
        if (!minutes) return Fail(parse, shown + " takes a number from 1 to 1440, not '" + value + "'");
        launch.minutes = *minutes;
        return SetCallerOnly(parse, shown);
    }
    case Option::Charset:
        for (const CharsetName& charset : kCharsets) {
            if (value == charset.name) {
                // The same field that --utf8 sets, so the last of the two on the line holds.
                launch.line.charset = charset.choice;
                return;
            }
        }
        return Fail(parse, shown + " takes cp437, utf8 or detect, not '" + value + "'");
    case Option::Bulletin:
        if (value.empty()) return Fail(parse, shown + " needs a path");
        launch.bulletins.push_back(value);
        return;
    case Option::Init:
        if (value.empty()) return Fail(parse, shown + " needs a folder");
        parse.initFolder = value;
        return;
    // Options without a value do not come here, since Apply sends them to ApplyFlag.
    default: return;
    }
}

void ApplyFlag(Parse& parse, Option id, const std::string& shown) {
    LaunchOptions& launch = parse.launch;
    switch (id) {
    // Help and version set the result directly, without Fail's test. Nothing is overwritten,
    // because the reading loops stop as soon as `finished` is set: "--help --bogus" shows the
    // help, "--bogus --help" the error.
    case Option::Help: parse.finished = CommandLine{CommandAction::Help, {}, kUsage}; return;
    case Option::Version: parse.finished = CommandLine{CommandAction::Version, {}, kVersionLine}; return;
    case Option::Local: launch.local = true; return;
    // Console and NoConsole are kept as two flags so that CheckCombination can refuse the pair.
    case Option::Console: launch.console = true; return;
    case Option::NoConsole: launch.noConsole = true; return;
    case Option::AskName: launch.askName = true; return;
    // The numbers are those GraphicsName reads: 2 AVATAR, 1 ANSI, 0 ASCII. The last graphics
    // option given holds.
    case Option::Ansi: launch.graphics = 1; return SetCallerOnly(parse, shown);
    case Option::Avatar: launch.graphics = 2; return SetCallerOnly(parse, shown);
    case Option::Ascii: launch.graphics = 0; return SetCallerOnly(parse, shown);
    // Both telnet options write one field, so giving both is no error and the later one holds.
    case Option::Telnet: launch.line.telnet = TelnetChoice::On; return;
    case Option::NoTelnet: launch.line.telnet = TelnetChoice::Off; return;
    case Option::Utf8: launch.line.charset = CharsetChoice::Utf8; return;
    case Option::Check: ++parse.checks; return;
    default: return;
    }
}

// `value` may be null only for an option that takes none; it is read without a test otherwise.
void Apply(Parse& parse, const OptionEntry& entry, const std::string& shown, const std::string* value) {
    if (entry.id != Option::Init) parse.otherOptions = true;
    if (entry.takesValue) ApplyValue(parse, entry.id, shown, *value);
    else ApplyFlag(parse, entry.id, shown);
}

// The value joined to the option or else the next word; returns the index of the last word used.
size_t TakeValue(Parse& parse, const OptionEntry& entry, const std::string& shown, const std::vector<std::string>& words,
                 size_t at, const std::optional<std::string>& joined) {
    // A joined value may be empty, as in "--log=", and still counts as given; ApplyValue decides
    // whether the option accepts that.
    if (joined) {
        Apply(parse, entry, shown, &*joined);
        return at;
    }
    if (at + 1 >= words.size()) {
        Fail(parse, shown + " needs a value");
        return at;
    }
    // The next word is the value whatever it looks like: "--log --check" logs to a file named
    // --check and checks nothing.
    Apply(parse, entry, shown, &words[at + 1]);
    return at + 1;
}

// "--name", "--name=value" or "--name value"; returns the index of the last word used.
size_t TakeLongOption(Parse& parse, const std::vector<std::string>& words, size_t at) {
    const std::string& word = words[at];
    const size_t equals = word.find('=');
    // For "--node=5" the equals sign is at 6, so the name is the 4 characters from 2, "node". Only
    // the first equals sign divides, so a value may hold more of them.
    const std::string name = word.substr(2, equals == std::string::npos ? std::string::npos : equals - 2);
    const std::string shown = "--" + name;
    const OptionEntry* entry = FindLong(name);
    if (entry == nullptr) {
        Fail(parse, "unknown option " + shown);
        return at;
    }
    if (!entry->takesValue) {
        // Even an empty value is refused here: "--local=" is an error.
        if (equals != std::string::npos) Fail(parse, shown + " takes no value");
        else Apply(parse, *entry, shown, nullptr);
        return at;
    }
    if (equals == std::string::npos) return TakeValue(parse, *entry, shown, words, at, std::nullopt);
    return TakeValue(parse, *entry, shown, words, at, word.substr(equals + 1));
}

// "-hV", "-N2" or "-N 2"; returns the index of the last word used.
size_t TakeShortOptions(Parse& parse, const std::vector<std::string>& words, size_t at) {
    const std::string& word = words[at];
    // Letters are read until one finishes the parse or takes a value. In "-hV" the h asks for help
    // and the V is never looked at.
    for (size_t i = 1; i < word.size() && !parse.finished; ++i) {
        const std::string shown = std::string("-") + word[i];
        const OptionEntry* entry = FindShort(word[i]);
        if (entry == nullptr) {
            Fail(parse, "unknown option " + shown);
            return at;
        }
        if (!entry->takesValue) {
            Apply(parse, *entry, shown, nullptr);
            continue;
        }
        // The rest of the word is the value, as it stands: "-N2" gives "2", but "-N=2" gives "=2",
        // which SetNode refuses.
        if (i + 1 < word.size()) return TakeValue(parse, *entry, shown, words, at, word.substr(i + 1));
        return TakeValue(parse, *entry, shown, words, at, std::nullopt);
    }
    return at;
}

// The option readers return the index of the last word they used, and the loop's own step then
// moves past it, so a value is not read again as a word.
void ReadWords(Parse& parse, const std::vector<std::string>& words) {
    bool optionsEnded = false;
    for (size_t at = 0; at < words.size() && !parse.finished; ++at) {
        const std::string& word = words[at];
        // A lone "-" and an empty word are plain words, not options. The empty one is kept so that
        // PlaceWords can refuse it instead of taking it for no argument.
        if (optionsEnded || word.size() < 2 || word[0] != '-') {
            parse.words.push_back(word);
        } else if (word == "--") {
            // From here on a word may begin with a dash, which lets a bare drop file have such a
            // name.
            optionsEnded = true;
        } else if (word[1] == '-') {
            at = TakeLongOption(parse, words, at);
        } else {
            at = TakeShortOptions(parse, words, at);
        }
    }
}

// The drop file, bare or by -D, then perhaps a node: nothing else may be left over.
void PlaceWords(Parse& parse) {
    std::vector<std::string>& words = parse.words;
    // Put in front, so that both ways of giving the drop file meet the same rules below: "-D
    // door.sys 3" and "3 -D door.sys" both become door.sys, then 3.
    if (parse.dropFileOption) words.insert(words.begin(), *parse.dropFileOption);
    if (words.size() > 2) return Fail(parse, "unexpected word '" + words[2] + "' (one drop file and a node at most)");
    if (words.size() == 2) {
        if (parse.dropFileOption && !AllDigits(words[1])) return Fail(parse, "the drop file is given twice");
        if (!AllDigits(words[1])) {
            return Fail(parse, "unexpected word '" + words[1] + "' after the drop file (only a node may follow)");
        }
        // If this fails the lines below still run, but they cannot change the result, which is
        // already set.
        SetNode(parse, "the word after the drop file", words[1]);
    }
    if (!words.empty() && words[0].empty()) return Fail(parse, "the drop file's path is empty");
    // A single word is the path even when it is all digits: "gallopwinds 5" reads a drop file
    // named 5, not node 5.
    if (!words.empty()) parse.launch.dropFile = words[0];
    // Left alone when no node was given, so that the default stays in force.
    if (parse.nodeOption) parse.launch.node = *parse.nodeOption;
}

// The rules that tie options together.
void CheckCombination(Parse& parse) {
    LaunchOptions& launch = parse.launch;
    const bool named = !launch.callerName.empty();
    // Set before any rule below can return, as those rules and CheckCallerGiven read it.
    launch.callerMode = named || launch.askName;
    if (named && launch.askName) return Fail(parse, "--name and --ask-name cannot both be given");
    // Holds only once PlaceWords has stored the drop file.
    if (launch.callerMode && !launch.dropFile.empty()) {
        return Fail(parse, "--name and --ask-name take no drop file");
    }
    if (launch.callerMode && launch.local) {
        return Fail(parse, "--local is for a drop file; --name and --ask-name callers never get sysop keys");
    }
    if (!launch.callerMode && !parse.callerOnlyOption.empty()) {
        return Fail(parse, parse.callerOnlyOption + " needs --name or --ask-name (a drop file says it)");
    }
    if (launch.console && launch.noConsole) return Fail(parse, "--console and --no-console cannot both be given");
    if (launch.console && launch.callerMode) {
        return Fail(parse, "--name and --ask-name take no --console: their callers never get sysop keys");
    }
}

// Local mode gives the terminal the sysop's keys, so only the sysop's own words start it:
// no argument at all, or --local. Anything else without a caller (a board's `%f` that came
// out empty beside its other options) must not fall into it.
void CheckCallerGiven(Parse& parse, bool anyWord) {
    const LaunchOptions& launch = parse.launch;
    // No words at all pass and start local play; "--utf8" or "--node 2" alone go on to the error.
    if (!anyWord || launch.local || launch.callerMode || !launch.dropFile.empty()) return;
    Fail(parse, "no drop file given; for local play give --local or no argument");
}

}  // namespace

std::string EscapedForTerminal(const std::string& text) {
    static const char kHex[] = "0123456789abcdef";
    std::string shown;
    for (size_t at = 0; at < text.size();) {
        const auto byte = static_cast<unsigned char>(text[at]);
        // Printable ASCII goes through one byte at a time and a printable UTF-8 character whole; a
        // length of 0 marks a byte to be escaped. A backslash is not escaped, so the result is for
        // reading and cannot be turned back with certainty.
        const size_t length = byte >= 0x80 ? PrintableUtf8Length(text, at) : (byte >= 0x20 && byte != 0x7F) ? 1 : 0;
        if (length == 0) {
            shown += {'\\', 'x', kHex[byte >> 4], kHex[byte & 0xF]};
            // Only one byte is passed over, so what follows a broken sequence is judged afresh: C3
            // 41 shows as \xc3A.
            ++at;
        } else {
            shown.append(text, at, length);
            at += length;
        }
    }
    return shown;
}

CommandLine ParseCommandLine(const std::vector<std::string>& words) {
    Parse parse;
    ReadWords(parse, words);
    if (parse.finished) return *parse.finished;
    // Handled before PlaceWords, while `words` holds just the plain words. A drop file given by -D
    // is caught by otherOptions instead.
    if (parse.initFolder) {
        if (parse.otherOptions || !parse.words.empty()) Fail(parse, "--init takes no other option or word");
        if (parse.finished) return *parse.finished;
        // The folder travels in the text field, and the launch options stay at their defaults.
        return CommandLine{CommandAction::Init, {}, *parse.initFolder};
    }
    PlaceWords(parse);
    if (!parse.finished) CheckCombination(parse);
    // Each --check is a word of its own, as it has no short form, so the count can be taken off
    // the total. "--check" alone is then judged like no argument, local play, while "--check
    // --utf8" leaves one word and is refused for want of a drop file.
    if (!parse.finished) CheckCallerGiven(parse, words.size() > static_cast<size_t>(parse.checks));
    if (parse.finished) return *parse.finished;
    return CommandLine{parse.checks > 0 ? CommandAction::Check : CommandAction::Run, parse.launch, ""};
}

CommandLine ParseCommandLine(int argc, const char* const argv[]) {
    std::vector<std::string> words;
    // Starts at 1 to leave out the program's own name.
    for (int i = 1; i < argc; ++i) words.emplace_back(argv[i]);
    return ParseCommandLine(words);
}

const std::string& UsageText() { return kUsage; }

}  // namespace gw
