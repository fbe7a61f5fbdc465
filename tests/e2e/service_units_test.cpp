// The service files shipped for running the door as its own service (telnet, the web page's
// bridge) must be ones systemd accepts.

#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "support/canned_files.h"
#include "support/scratch_folder.h"

namespace {

using gw::testing::ReadWholeFile;

// The installed path in the unit stands for the built program, which must exist for systemd.
std::string WithProgram(std::string unit) {
    const std::string installed = "/usr/local/bin/gallopwinds";
    for (size_t at = unit.find(installed); at != std::string::npos; at = unit.find(installed, at)) {
        unit.replace(at, installed.size(), GW_PROGRAM);
        at += std::string(GW_PROGRAM).size();
    }
    return unit;
}

// The program a service starts; empty for a unit without ExecStart (a socket).
std::string StartedProgram(const std::string& unit) {
    const std::string key = "\nExecStart=";
    const size_t at = unit.find(key);
    if (at == std::string::npos) return "";
    const size_t start = unit.find_first_not_of("-@:+!", at + key.size());
    return unit.substr(start, unit.find_first_of(" \n", start) - start);
}

// Every unit shipped beside the door, verified together, as sockets need their services. A unit
// starting another package's program (websockify) is left out where that package is missing,
// since systemd rightly refuses a program that is not there.
TEST(ServiceUnits, SystemdAcceptsEveryShippedUnit) {
    if (std::system("command -v systemd-analyze >/dev/null 2>&1") != 0) GTEST_SKIP() << "no systemd-analyze";
    gw::testing::ScratchFolder folder;
    std::string units;
    for (const auto& entry : std::filesystem::directory_iterator(std::string(GW_SOURCE_DIR) + "/assets/service")) {
        const std::string extension = entry.path().extension().string();
        if (extension != ".socket" && extension != ".service") continue;
        const std::string name = entry.path().filename().string();
        const std::string unit = WithProgram(ReadWholeFile(entry.path().string()));
        const std::string program = StartedProgram(unit);
        if (!program.empty() && access(program.c_str(), X_OK) != 0) {
            std::cout << "left out " << name << ": " << program << " is not installed\n";
            continue;
        }
        folder.Write(name, unit);
        units += " ./" + name;
    }
    ASSERT_NE(units, "");
    const std::string command = "cd " + folder.Path() + " && systemd-analyze verify" + units + " >out 2>&1";
    const int status = std::system(command.c_str());
    EXPECT_EQ(status, 0) << ReadWholeFile(folder.Path() + "/out");
    EXPECT_EQ(ReadWholeFile(folder.Path() + "/out"), "");
}

// The web page's door is the bare line, with no telnet and no sign-in, and the bridge serves
// anyone it reaches: both listen on the loopback, behind the sysop's proxy.
TEST(ServiceUnits, TheWebPagesDoorAndBridgeListenOnTheLoopbackOnly) {
    const std::string folder = std::string(GW_SOURCE_DIR) + "/assets/service/";
    const std::string socket = ReadWholeFile(folder + "gallopwinds-web.socket");
    ASSERT_NE(socket.find("\nListenStream=127.0.0.1:2324\n"), std::string::npos) << socket;
    EXPECT_EQ(socket.find("ListenStream="), socket.rfind("ListenStream=")) << "one address only";
    const std::string bridge = ReadWholeFile(folder + "gallopwinds-websockify.service");
    const size_t start = bridge.find("\nExecStart=");
    ASSERT_NE(start, std::string::npos);
    const std::string command = bridge.substr(start + 1, bridge.find('\n', start + 1) - start - 1);
    EXPECT_TRUE(command.ends_with(" 127.0.0.1:8023 127.0.0.1:2324")) << command;
}

}  // namespace
