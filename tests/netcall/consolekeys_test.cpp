// The console keyboard as the netcalls read it.
#include <string>

#include <gtest/gtest.h>

#include "netcall/consolekeys.h"
#include "ui/keys.h"

namespace dunrik {
namespace {

TEST(ConsoleKeys, EscapeFromKeyboardReadsEveryKeyWaiting)
{
  clearkeybuf();
  keyboard("a");
  EXPECT_FALSE(escapefromkeyboard());
  EXPECT_FALSE(keypressed());
  // The length is given because the keys contain a zero byte, which would end a plain C string.
  // Escape stands last, so it is found only if reading goes on past the keys before it.
  keyboard(std::string("b\0\x3b\x1b", 4));
  EXPECT_TRUE(escapefromkeyboard());
  EXPECT_FALSE(keypressed());
}

TEST(ConsoleKeys, UiKeySourceReadsTheKeyboard)
{
  clearkeybuf();
  TKeySource keys = uikeysource();
  EXPECT_FALSE(keys.keypressed());
  keyboard(std::string("\0\x3b", 2));
  EXPECT_TRUE(keys.keypressed());
  EXPECT_EQ(keys.readkey(), '\0');
  EXPECT_EQ(keys.readkey(), '\x3b');
  EXPECT_FALSE(keys.keypressed());
}

}  // namespace
}  // namespace dunrik
