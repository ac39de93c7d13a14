#include "dwlib/console.h"

#include <gtest/gtest.h>

namespace dunrik {
namespace {

// What a tool prints may hold text from a message or a packet: no byte of
// it acts on the terminal, whatever the console; the tools' own line ends,
// tab, bell and backspaces stay.
TEST(ConsoleText, OnlyTheToolsOwnControlsReachTheTerminal)
{
  const std::string text = "Subj \x1b]0;owned\x07 \x1b[2J\x1b[31mred\x7f \x15 x\r\n\t\b\b12\a";
  EXPECT_EQ(consoletext(text, false), "Subj ^[]0;owned\x07 ^[[2J^[[31mred^? ^U x\r\n\t\b\b12\a");
  // The screen's glyphs: ESC shows as its arrow, 15h as the section sign.
  EXPECT_EQ(consoletext(text, true),
            "Subj \xE2\x86\x90]0;owned\x07 \xE2\x86\x90[2J\xE2\x86\x90[31mred\xE2\x8C\x82 \xC2\xA7 x\r\n\t\b\b12\a");
  EXPECT_EQ(consoletext("Gr\x81\xE1" "e", true), "Gr\xC3\xBC\xC3\x9F" "e");
  EXPECT_EQ(consoletext("plain\r\n", false), "plain\r\n");
}

}  // namespace
}  // namespace dunrik
