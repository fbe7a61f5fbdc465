// The service files shipped for running the door as its own telnet service
// must be ones systemd accepts.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "support/scratch_folder.h"

namespace {

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The installed path in the unit stands for the built program, which must exist for systemd.
std::string WithProgram(std::string unit) {
    const std::string installed = "/usr/local/bin/gallopwinds";
    for (size_t at = unit.find(installed); at != std::string::npos; at = unit.find(installed, at)) {
        unit.replace(at, installed.size(), GW_PROGRAM);
        at += std::string(GW_PROGRAM).size();
    }
    return unit;
}

// Every unit shipped beside the door, verified together, as sockets need their services.
TEST(ServiceUnits, SystemdAcceptsEveryShippedUnit) {
    if (std::system("command -v systemd-analyze >/dev/null 2>&1") != 0) GTEST_SKIP() << "no systemd-analyze";
    gw::testing::ScratchFolder folder;
    std::string units;
    for (const auto& entry : std::filesystem::directory_iterator(std::string(GW_SOURCE_DIR) + "/assets/service")) {
        const std::string extension = entry.path().extension().string();
        if (extension != ".socket" && extension != ".service") continue;
        const std::string name = entry.path().filename().string();
        folder.Write(name, WithProgram(ReadAll(entry.path().string())));
        units += " ./" + name;
    }
    ASSERT_NE(units, "");
    const std::string command = "cd " + folder.Path() + " && systemd-analyze verify" + units + " >out 2>&1";
    const int status = std::system(command.c_str());
    EXPECT_EQ(status, 0) << ReadAll(folder.Path() + "/out");
    EXPECT_EQ(ReadAll(folder.Path() + "/out"), "");
}

}  // namespace
