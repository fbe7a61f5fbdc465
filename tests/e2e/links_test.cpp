// Whole calls on today's links, over real TCP connections on the loopback address: the
// caller's socket handed down in a DOOR32.SYS, the socket on standard input (the door as its
// own telnet service), telnet spoken by the door, UTF-8 callers and the charset probe.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>

#include <cstdio>

#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "e2e/link_call.h"
#include "e2e/program_call.h"

namespace gw::testing {
namespace {

namespace fs = std::filesystem;

const std::string kIac = "\xFF";
const std::string kOffer = "\xFF\xFB\x01\xFF\xFB\x03\xFF\xFD\x03";  // WILL ECHO, WILL SGA, DO SGA

// A door folder with a shell for the sysop that leaves a mark when it runs.
struct LinkFolder {
    LinkFolder() {
        MakeDoorFolder(folder);
        shell = folder.Write("shell.sh", "#!/bin/sh\ntouch " + Mark() + "\n");
        fs::permissions(shell, fs::perms::owner_all);
    }
    std::string Mark() const { return folder.Path() + "/shell-ran"; }
    bool ShellRan() const { return fs::exists(Mark()); }
    ScratchFolder folder;
    std::string shell;
};

// What a telnet client says first: yes to the door's offers, and offers of its own
// (window size, terminal type) that the door turns down.
const std::string kClientHello = "\xFF\xFD\x01\xFF\xFD\x03\xFF\xFB\x03\xFF\xFB\x1F\xFF\xFB\x18";

// Empty waitFor: sent straight after the step before, as a second send of one key.
std::vector<Step> TelnetRace() {
    return {
        {"> to continue", kClientHello + "\x1Bj\x1Bx\x1Bh"},  // the sysop's keys, typed by the caller
        {"", "\r\0"},                                        // CR NUL
        {" New Player! ", "\r\n"},                           // CR LF
        {"uit to BBS", "P"},
        {"Pick yer pony", "\xFF\xFF" "B"},                   // a doubled 0xFF before the horse's key
        {"Amount:", "1\xFF\xFA\x1F\x00"},                    // a window size split across two sends
        {"", std::string("\x50\x00\x18\xFF\xF0" "2\r\0", 8)},
        {"Win Place or Show", "W"},
        {"12 'W'", "Q"},                                     // the stake as typed, nothing more
        {"View High Scores?", "6\r\n"},
        {"> to exit to ", "\r"},
    };
}

bool Play(LinkCall& call, const std::vector<Step>& steps) {
    for (const Step& step : steps) {
        if (step.waitFor.empty()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        } else if (!call.ReceiveUntil(step.waitFor)) {
            ADD_FAILURE() << "never saw \"" << step.waitFor << "\"; got " << ::testing::PrintToString(call.Fresh())
                          << "; standard error: " << call.StandardError();
            return false;
        }
        call.Send(step.keys);
    }
    return true;
}

void ExpectATelnetCallPlayedThrough(LinkCall& call, const LinkFolder& door) {
    EXPECT_TRUE(Play(call, TelnetRace()));
    EXPECT_EQ(call.Ended(), 0) << call.StandardError();
    EXPECT_EQ(call.Raw().find(kOffer), 0u) << "the offer goes first, unasked";
    const TelnetStream stream = ReadTelnet(call.Raw());
    EXPECT_TRUE(stream.wellFormed) << "an 0xFF of data went out undoubled";
    EXPECT_GT(stream.dataFFs, 0u) << "the caller's name holds one";
    EXPECT_EQ(stream.data.find("\xFF\xFA"), std::string::npos);
    EXPECT_FALSE(door.ShellRan()) << "the caller's ESC j started the sysop's shell";
    EXPECT_EQ(call.ConsoleOutput(), "") << "the door's own output is not the caller's line";
}

TEST(Door32Socket, ATelnetCallOnTheHandedDownSocketPlaysToTheExitWithNoTelnetByteInAField) {
    LinkFolder door;
    door.folder.Write("DOOR32.SYS", Door32Sys(2, 7, "J\xFFrg Rider"));
    LinkCall call({{"DOOR32.SYS"}, door.folder.Path(), SocketAt::Handle, 7, DoorTerminal::None,
                   {{"SHELL", door.shell}}});
    ExpectATelnetCallPlayedThrough(call, door);
}

TEST(OwnTelnetService, ATelnetCallWithTheSocketOnStandardInputPlaysTheSame) {
    LinkFolder door;
    LinkCall call({{"--ask-name"}, door.folder.Path(), SocketAt::StandardIo, 0, DoorTerminal::None,
                   {{"SHELL", door.shell}}});
    ASSERT_TRUE(call.ReceiveUntil("Your name:")) << call.StandardError();
    call.Send("J\xFF\xFFrg Rider\r");
    ExpectATelnetCallPlayedThrough(call, door);
}

TEST(Door32Socket, ADescriptorThatIsNoSocketStopsWithAClearLine) {
    LinkFolder door;
    door.folder.Write("DOOR32.SYS", Door32Sys(2, 2, "Rider"));  // standard error: a pipe
    LinkCall call({{"DOOR32.SYS"}, door.folder.Path(), SocketAt::Handle, 9, DoorTerminal::None, {}});
    EXPECT_EQ(call.Ended(), 1);
    EXPECT_EQ(call.StandardError(),
              "The caller's line, descriptor 2 from the drop file, is not a connected stream socket: not a socket\n");
}

// With the caller on the TCP socket and --console, the door's own terminal is the sysop's console.
TEST(Door32Socket, WithConsoleTheSysopAtTheDoorsTerminalHasTheConsoleAndTheShell) {
    LinkFolder door;
    door.folder.Write("DOOR32.SYS", Door32Sys(2, 7, "Rider"));
    LinkCall call({{"--console", "DOOR32.SYS"}, door.folder.Path(), SocketAt::Handle, 7, DoorTerminal::Pty,
                   {{"SHELL", door.shell}}});
    ASSERT_TRUE(call.ReceiveUntil("> to continue")) << call.StandardError();
    call.TypeAtConsole("\x1Bj");
    EXPECT_TRUE(WaitUntil([&] { return door.ShellRan(); }, 10)) << "Alt-J gave the sysop the shell";
    call.TypeAtConsole("\x1Bx");
    EXPECT_EQ(call.Ended(), 0);
    EXPECT_NE(call.ConsoleOutput().find("\x1B[?1049h"), std::string::npos) << "the console was drawn";
}

// --- UTF-8 callers ---

bool ValidUtf8(const std::string& text, size_t& multiByte) {
    multiByte = 0;
    for (size_t i = 0; i < text.size();) {
        const unsigned char b = static_cast<unsigned char>(text[i]);
        size_t length = b < 0x80 ? 1 : (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3 : (b & 0xF8) == 0xF0 ? 4 : 0;
        if (length == 0 || b == 0xC0 || b == 0xC1 || i + length > text.size()) return false;
        for (size_t k = 1; k < length; ++k) {
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return false;
        }
        if (length > 1) ++multiByte;
        i += length;
    }
    return true;
}

const std::vector<Step> kToTheMainMenu = {{"> to continue", "\r"}, {" New Player! ", "\r"}};
// Once the main menu is there.
const std::vector<Step> kQuitFromTheMainMenu = {{"", "Q"}, {"View High Scores?", "6\r"}, {"> to exit to ", "\r"}};

// The caller's stream as far as the main menu, then the quit.
std::string CallToTheMainMenu(const std::vector<std::string>& options, std::string& atMenu) {
    LinkFolder door;
    door.folder.Write("DOOR32.SYS", Door32Sys(2, 7, "Una Code"));
    std::vector<std::string> arguments = options;
    arguments.push_back("DOOR32.SYS");
    LinkCall call({arguments, door.folder.Path(), SocketAt::Handle, 7, DoorTerminal::None, {}});
    Play(call, kToTheMainMenu);
    EXPECT_TRUE(call.ReceiveUntil("uit to BBS"));
    call.ReceiveAll(0.3);
    atMenu = call.Data();
    Play(call, kQuitFromTheMainMenu);
    EXPECT_EQ(call.Ended(), 0) << call.StandardError();
    return call.Data();
}

TEST(Utf8Caller, TheStreamIsValidUtf8AllThrough) {
    std::string atMenu;
    const std::string stream = CallToTheMainMenu({"--utf8"}, atMenu);
    size_t multiByte = 0;
    EXPECT_TRUE(ValidUtf8(stream, multiByte));
    EXPECT_GT(multiByte, 1000u) << "the picture and the frames are glyphs";
}

#ifdef GW_HAVE_VTERM
}  // namespace
}  // namespace gw::testing

#include <vterm.h>

#include "codec/cp437.h"

namespace gw::testing {
namespace {

// A terminal's screen after a stream: a UTF-8 one, or a BBS terminal showing code page 437
// (every byte its glyph, but the controls an ANSI screen acts on).
std::vector<std::u32string> Rendered(const std::string& stream, bool cp437) {
    std::unique_ptr<VTerm, decltype(&vterm_free)> vt(vterm_new(25, 80), vterm_free);
    vterm_set_utf8(vt.get(), 1);
    VTermScreen* screen = vterm_obtain_screen(vt.get());
    vterm_screen_reset(screen, 1);
    std::string utf8;
    for (unsigned char b : stream) {
        const bool control = b == 0 || b == 7 || b == 8 || b == 9 || b == 10 || b == 12 || b == 13 || b == 27;
        utf8 += cp437 && !control && (b < 0x20 || b >= 0x7F) ? std::string(Cp437Glyph(b)) : std::string(1, static_cast<char>(b));
    }
    vterm_input_write(vt.get(), utf8.data(), utf8.size());
    std::vector<std::u32string> rows(25);
    for (int row = 0; row < 25; ++row) {
        for (int column = 0; column < 80; ++column) {
            VTermScreenCell cell;
            vterm_screen_get_cell(screen, VTermPos{row, column}, &cell);
            rows[row] += static_cast<char32_t>(cell.chars[0] == 0 ? U' ' : cell.chars[0]);
        }
    }
    return rows;
}

TEST(Utf8Caller, AUtf8TerminalShowsTheSameGlyphsCellForCellAsACp437Terminal) {
    std::string cp437AtMenu;
    std::string utf8AtMenu;
    CallToTheMainMenu({}, cp437AtMenu);
    CallToTheMainMenu({"--utf8"}, utf8AtMenu);
    const std::vector<std::u32string> cp437 = Rendered(cp437AtMenu, true);
    const std::vector<std::u32string> utf8 = Rendered(utf8AtMenu, false);
    size_t glyphs = 0;
    for (int row = 0; row < 25; ++row) {
        EXPECT_TRUE(cp437[row] == utf8[row]) << "row " << row + 1;
        for (char32_t c : cp437[row]) glyphs += c >= 0x80 ? 1 : 0;
    }
    EXPECT_GT(glyphs, 200u) << "the picture and the menu's frame are on the screen";
}
#endif

// --- --charset detect ---

struct DetectCase {
    const char* name;
    std::string answer;  // to the cursor report request; empty: none
    bool utf8;
};

TEST(CharsetDetect, TheTerminalsAnswerChoosesTheCharsetAndNeverBecomesKeys) {
    const DetectCase cases[] = {
        {"a UTF-8 terminal (column 2)", "\x1B[1;2R", true},
        {"a code page 437 terminal (column 3)", "\x1B[1;3R", false},
        {"a terminal that does not answer", "", false},
    };
    for (const DetectCase& c : cases) {
        LinkFolder door;
        door.folder.Write("DOOR32.SYS", Door32Sys(2, 7, "Una Code"));
        LinkCall call({{"--charset", "detect", "DOOR32.SYS"}, door.folder.Path(), SocketAt::Handle, 7, DoorTerminal::None, {}});
        ASSERT_TRUE(call.ReceiveUntil("\x1B[6n", 5)) << c.name;
        EXPECT_EQ(call.Data().find("\r\xC3\xA4\x1B[6n"), 0u) << c.name;
        call.Send(c.answer);
        EXPECT_TRUE(Play(call, kToTheMainMenu)) << c.name;
        EXPECT_TRUE(call.ReceiveUntil("uit to BBS")) << c.name;
        Play(call, kQuitFromTheMainMenu);
        EXPECT_EQ(call.Ended(), 0) << c.name << call.StandardError();
        std::string afterProbe = call.Data().substr(call.Data().find("\r  \r"));
        size_t multiByte = 0;
        EXPECT_EQ(ValidUtf8(afterProbe, multiByte) && multiByte > 1000, c.utf8) << c.name;
        // The sysop's log says what the caller was given, and from where the caller came.
        const std::string log = ReadWholeFile(door.folder.Path() + "/gallopwinds.log");
        const std::string line = std::string("event=line charset=") + (c.utf8 ? "utf8" : "cp437") + " how=asked address=127.0.0.1:";
        EXPECT_NE(log.find(line), std::string::npos) << c.name << "\n" << log;
    }
}

// --- a real telnet client ---

std::string Run(const std::string& command) {
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char chunk[4096];
        for (size_t n; (n = fread(chunk, 1, sizeof chunk, pipe)) > 0;) out.append(chunk, n);
        pclose(pipe);
    }
    return out;
}

bool OnPath(const std::string& tool) { return Run("command -v " + tool + " 2>/dev/null") != ""; }

// Debian's telnet in a tmux window, driven by keys as a person would type them.
class TelnetInTmux {
public:
    explicit TelnetInTmux(int port) : server_("gw-links-" + std::to_string(getpid())) {
        Run(Tmux() + " new-session -d -s call -x 80 -y 25 'telnet 127.0.0.1 " + std::to_string(port) + "'");
    }
    ~TelnetInTmux() { Run(Tmux() + " kill-server 2>/dev/null"); }
    TelnetInTmux(const TelnetInTmux&) = delete;
    TelnetInTmux& operator=(const TelnetInTmux&) = delete;
    std::string Screen() const { return Run(Tmux() + " capture-pane -p -t call"); }
    bool Shows(const std::string& text, double seconds = 15) const {
        return WaitUntil([&] { return Screen().find(text) != std::string::npos; }, seconds);
    }
    void Keys(const std::string& keys) const { Run(Tmux() + " send-keys -t call " + keys); }
    bool Running() const { return Run(Tmux() + " has-session -t call 2>/dev/null && echo on") != ""; }

private:
    std::string Tmux() const { return "tmux -L " + server_ + " -f /dev/null"; }
    std::string server_;
};

int Listen(int& port) {
    int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (bind(listener, reinterpret_cast<sockaddr*>(&address), size) != 0 || listen(listener, 1) != 0 ||
        getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
        close(listener);
        return -1;
    }
    port = ntohs(address.sin_port);
    return listener;
}

// The door as its own telnet service, as inetd would start it for one connection: the
// connection is its standard input and output.
ProgramSetup ServiceSetup(int connection, const std::string& folder) {
    return {{"--utf8", "--name", "Tux Telnet"}, folder, LineKind::None, {}, GW_PROGRAM, {{connection, 0}, {connection, 1}}};
}

// A new player at the sign-in screen quits at once, one key at a time as a person types,
// and the door then ends with 0.
void QuitThroughTheExitPrompt(const TelnetInTmux& client, ProgramCall& door) {
    EXPECT_TRUE(client.Shows("New Player!")) << client.Screen();
    client.Keys("Enter");
    EXPECT_TRUE(client.Shows("Quit to BBS")) << client.Screen();
    client.Keys("Q");  // no Enter: in line mode the client would hold the key
    EXPECT_TRUE(client.Shows("View High Scores?")) << client.Screen();
    client.Keys("6 Enter");
    EXPECT_TRUE(client.Shows("> to exit to")) << client.Screen();
    client.Keys("Enter");
    const std::optional<int> code = door.Ended(10.0);
    EXPECT_TRUE(code.has_value());
    EXPECT_EQ(code, 0);
}

TEST(RealTelnetClient, PlaysACallInCharacterMode) {
    if (!OnPath("telnet") || !OnPath("tmux")) GTEST_SKIP() << "telnet or tmux is not installed";
    LinkFolder door;
    int port = 0;
    int listener = Listen(port);
    ASSERT_GE(listener, 0);
    TelnetInTmux client(port);
    pollfd calling{listener, POLLIN, 0};
    ASSERT_GT(poll(&calling, 1, 10000), 0) << client.Screen();
    int connection = accept(listener, nullptr, nullptr);
    close(listener);
    ProgramCall service(ServiceSetup(connection, door.folder.Path()));
    close(connection);
    EXPECT_TRUE(client.Shows("> to continue")) << client.Screen();
    client.Keys("Enter");
    QuitThroughTheExitPrompt(client, service);
    EXPECT_TRUE(WaitUntil([&] { return !client.Running(); }, 10)) << "the client saw the connection close";
}

// True once something listens on the loopback |port| (read from the kernel's table, so
// that looking does not use up the listener's one connection).
bool Listening(int port) {
    char wanted[32];
    std::snprintf(wanted, sizeof wanted, ":%04X 00000000:0000 0A", port);
    return ReadWholeFile("/proc/net/tcp").find(wanted) != std::string::npos;
}

// socat in inetd's place: it takes one connection and runs the door on it (nofork: the
// connection itself is the door's standard input and output, as inetd gives it).
ProgramSetup SocatSetup(int port, const LinkFolder& door) {
    const std::string listen = "TCP-LISTEN:" + std::to_string(port) + ",bind=127.0.0.1,reuseaddr";
    const std::string exec = std::string("EXEC:") + GW_PROGRAM + " --ask-name,nofork";
    std::string socat = Run("command -v socat");
    socat.erase(socat.find_last_not_of('\n') + 1);
    return {{listen, exec}, door.folder.Path(), LineKind::None, {{"SHELL", door.shell}}, socat};
}

TEST(OwnTelnetService, SocatAsTheStandInForInetdGivesTheCallerATelnetDoorWithNoSysopKeys) {
    if (!OnPath("socat") || !OnPath("telnet") || !OnPath("tmux")) GTEST_SKIP() << "socat, telnet or tmux is missing";
    LinkFolder door;
    int port = 0;
    close(Listen(port));
    ProgramCall service(SocatSetup(port, door));
    ASSERT_TRUE(WaitUntil([&] { return Listening(port); }, 10)) << "socat never listened";
    TelnetInTmux client(port);
    EXPECT_TRUE(client.Shows("Your name:")) << client.Screen();
    client.Keys("W i l l Enter");
    EXPECT_TRUE(client.Shows("> to continue")) << client.Screen();
    client.Keys("Escape j Escape x Escape h");  // the sysop's keys, typed by the caller
    client.Keys("Enter");
    QuitThroughTheExitPrompt(client, service);
    EXPECT_FALSE(door.ShellRan()) << "the caller's ESC j started the sysop's shell";
    EXPECT_NE(ReadWholeFile(door.folder.Path() + "/user.lst").find("Will"), std::string::npos);
}

}  // namespace
}  // namespace gw::testing
