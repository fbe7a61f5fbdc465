/*
 * Checks where the door looks for its shipped files and what making a door folder does when none
 * of those places holds the full set.
 */
#include "door/door_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "support/scratch_folder.h"

namespace gw {
namespace {

namespace fs = std::filesystem;

TEST(ShippedPlaces, AnInstalledTreeBesideTheProgramComesBeforeTheSourceTreeItWasBuiltFrom) {
    EXPECT_EQ(ShippedPlaces("/opt/gw/bin/gallopwinds"),
              (std::vector<std::string>{"/opt/gw/share/gallopwinds", std::string(GW_SOURCE_DIR) + "/assets"}));
}

// One place doesn't exist and the other has board.cfg without the pictures, so neither may be
// used. The result must be 1, one line on err naming both places in order, and no folder left
// behind.
TEST(MakeDoorFolder, WithTheShippedFilesInNoPlaceSaysWhereItLookedInOneLineAndMakesNoFolder) {
    testing::ScratchFolder scratch;
    scratch.Write("half/board.cfg", "Gallop BBS\r\n");  // the pictures are missing
    const std::vector<std::string> places = {scratch.Path() + "/opt/share/gallopwinds", scratch.Path() + "/half"};
    std::ostringstream out;
    std::ostringstream err;
    EXPECT_EQ(MakeDoorFolder(scratch.Path() + "/door", places, out, err), 1);
    EXPECT_EQ(err.str(), "gallopwinds: the door's own board.cfg and pictures are in none of " + places[0] + ", " +
                             places[1] + "\n");
    EXPECT_EQ(out.str(), "");
    EXPECT_FALSE(fs::exists(scratch.Path() + "/door"));
}

}  // namespace
}  // namespace gw
