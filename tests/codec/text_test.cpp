/*
 * Checks what the trimming functions take off the ends of a string and which characters the case
 * functions change.
 */
#include "codec/text.h"

#include <gtest/gtest.h>

#include <string>

namespace gw {
namespace {

TEST(Text, TabsAreTrimmedOnlyFromABoardsTextLines) {
    const struct {
        std::string text;
        std::string blanks;
        std::string blanksAndTabs;
    } cases[] = {
        {"  COM1  ", "COM1", "COM1"},
        {"\t 3 \t", "\t 3 \t", "3"},
        {"Ann  Lee ", "Ann  Lee", "Ann  Lee"},
        {"   ", "", ""},
        {"", "", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TrimBlanks(c.text), c.blanks) << c.text;
        EXPECT_EQ(TrimBlanksAndTabs(c.text), c.blanksAndTabs) << c.text;
    }
}

TEST(Text, OnlyAsciiLettersChangeCase) {
    // The characters { and @ stand just outside a-z and A-Z, as do [ and ` below, so a range one
    // too wide would show.
    EXPECT_EQ(UpperCased(std::string("com1 z\x82\x84{@")), "COM1 Z\x82\x84{@");
    EXPECT_EQ(LowerCased('Q'), 'q');
    EXPECT_EQ(LowerCased('['), '[');
    EXPECT_EQ(UpperCased('`'), '`');
}

}  // namespace
}  // namespace gw
