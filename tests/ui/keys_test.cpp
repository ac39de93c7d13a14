// Keys and the forward-key buffer: the order keys are read in, extended
// keys as two characters, the shift word, the key hook.
#include "ui/keys.h"

#include <gtest/gtest.h>

#include "screen_fixture.h"

namespace dunrik {
namespace {

using Keys = test::HeadlessUi;

taste getkey()
{
  taste t;
  _get(t);
  return t;
}

TEST_F(Keys, ForwardKeysComeFirstAndNeverBlock)
{
  EXPECT_FALSE(keypressed());
  keyboard("ab");
  EXPECT_TRUE(keypressed()) << "queued characters are a waiting key";
  _keyboard("x");
  screen.pushinput("c");
  // The console's key waits behind the buffer; an empty console would throw.
  EXPECT_EQ(readkey(), 'x');
  EXPECT_EQ(readkey(), 'a');
  EXPECT_EQ(readkey(), 'b');
  EXPECT_EQ(readkey(), 'c');
  EXPECT_FALSE(keypressed());
}

TEST_F(Keys, PushedKeysReadBackAsTheyWere)
{
  pushkey(keyesc);
  pushkey(taste("\0\x3b", 2));  // F1
  EXPECT_EQ(getkey(), keyesc);
  EXPECT_EQ(getkey(), taste("\0\x3b", 2));
  EXPECT_FALSE(keypressed());
  // Two plain characters pushed as one "key" are two keys.
  taste two = "* ";
  pushkeyv(two);
  EXPECT_EQ(two, "* ");
  EXPECT_EQ(getkey(), "*");
  EXPECT_EQ(getkey(), " ");
  EXPECT_FALSE(keypressed());
  // Console keys come through the same way: an extended key is NUL, scan.
  screen.pushinput("\x1b[1;5D\x1b[5;5~\x1bOPq");
  EXPECT_EQ(readkey(), '\0');
  EXPECT_EQ(readkey(), '\x73');
  EXPECT_EQ(getkey(), keycpgu);
  EXPECT_EQ(getkey(), taste("\0\x3b", 2));
  EXPECT_EQ(getkey(), "q");
}

TEST_F(Keys, ClearKeyBufEmptiesBoth)
{
  keyboard("abc");
  screen.pushinput("xy\x1b[A");
  clearkeybuf();
  EXPECT_TRUE(forwardkeys.empty());
  EXPECT_FALSE(keypressed());
  EXPECT_TRUE(screen.inputempty());
}

TEST_F(Keys, ShiftWordOfTheLastConsoleKey)
{
  struct {
    const char* what;
    const char* seq;
    taste key;
    bool shift, ctrl, alt;
  } const table[] = {
      {"Shift-Ins", "\x1b[2;2~", keyins, true, false, false},
      {"Ins", "\x1b[2~", keyins, false, false, false},
      {"Shift-Left", "\x1b[1;2D", keyleft, true, false, false},
      {"Ctrl-Del", "\x1b[3;5~", keycdel, false, true, false},
      {"Alt-x", "\x1bx", taste("\0\x2d", 2), false, false, true},
      {"Ctrl-Alt-Up", "\x1b[1;7A", taste("\0\x98", 2), false, true, true},
      {"Shift-Tab", "\x1b[Z", keyctab, true, false, false},
      {"Ctrl-Tab", "\x1b[27;5;9~", keystab, false, true, false},
      {"Ctrl-Enter", "\x1b[13;5u", taste("\n"), false, true, false},
      {"Backspace", "\x7f", keybs, false, false, false},
      {"lone Esc", "\x1b", keyesc, false, false, false},
  };
  for (const auto& t : table) {
    screen.pushinput(t.seq);
    EXPECT_EQ(getkey(), t.key) << t.what;
    EXPECT_EQ(kb_shift(), t.shift) << t.what;
    EXPECT_EQ(kb_ctrl(), t.ctrl) << t.what;
    EXPECT_EQ(kb_alt(), t.alt) << t.what;
  }
  EXPECT_FALSE(scrollmode());
  // Keys of the forward-key buffer leave the shift word alone.
  screen.pushinput("\x1b[2;2~");
  getkey();
  pushkey(keyins);
  EXPECT_EQ(getkey(), keyins);
  EXPECT_TRUE(kb_shift());
}

TEST_F(Keys, KeyHookFiltersAndSwallowsKeys)
{
  int seen = 0;
  func_proc = [&](taste& t) {
    ++seen;
    if (t == taste("\0\x3b", 2)) t.clear();  // F1 is handled here and gone
  };
  pushkey(taste("\0\x3b", 2));
  keyboard("z");
  EXPECT_EQ(getkey(), "z");
  EXPECT_EQ(seen, 2);
  initkeysunit();
  keyboard("q");
  EXPECT_EQ(getkey(), "q");
  EXPECT_EQ(seen, 2);
  EXPECT_TRUE(forwardkeys.empty());
}

TEST_F(Keys, ReadingFlushesTheScreen)
{
  fwrt(1, 1, "Frage?");
  screen.pushinput("j");
  EXPECT_EQ(readkey(), 'j');
  EXPECT_EQ(screen.showntext(1).substr(0, 6), "Frage?");
}

}  // namespace
}  // namespace dunrik
