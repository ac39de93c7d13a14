// Terminal sequences to keys: tables of what xterm, tmux, the Linux console
// and rxvt send, and the key and modifiers each must give.
#include "platform/keys_decoder.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace dunrik {
namespace {

// The bytes of input, then time-outs.
struct Input {
  // A std::string and not a C string, because a zero byte is input too: the Ctrl-@ row consists of
  // one.
  std::string bytes;
  std::size_t pos = 0;
  // Ignores the time-out it is passed and never waits. The cast to unsigned char keeps bytes from
  // 0x80 up positive where char is signed; without it 0xFF would look like the -1 that stands for
  // a time-out. Once the bytes are used up, each further call gives -1 again.
  int operator()(int) { return pos < bytes.size() ? static_cast<unsigned char>(bytes[pos++]) : -1; }
};

// Runs a fresh decoder with its default settings until the input is used up. A call without a key
// does not end the loop by itself, since a sequence that makes no key still uses up bytes; only
// when gotinput() is false as well is there nothing left.
std::vector<DecodedKey> decodeall(const std::string& bytes)
{
  Input in{bytes};
  // The decoder reads through a reference to in, so in has to be declared before it and outlive
  // it.
  KeyDecoder dec([&in](int t) { return in(t); });
  std::vector<DecodedKey> out;
  while (true) {
    auto k = dec.next(0);
    if (k) out.push_back(*k);
    else if (!dec.gotinput()) break;
  }
  return out;
}

}  // namespace

// GoogleTest finds this printer by argument-dependent lookup, so it stands in the namespace itself
// and not in the unnamed one, where that lookup would miss it. ext(72) prints as "#0#72 shift 0".
void PrintTo(const DecodedKey& k, std::ostream* os)
{
  for (unsigned char c : k.key) *os << '#' << int(c);
  *os << " shift " << k.shift;
}

namespace {

// An extended key is two bytes, zero and then the scan code: ext(72) is 0, 72. The braces build
// the string from a list of characters, so the leading zero is kept; built from a plain literal it
// would end there and be empty.
DecodedKey ext(int scan, std::uint16_t shift = 0) { return {std::string{'\0', static_cast<char>(scan)}, shift}; }
// The refusal of a typed character code page 437 cannot hold.
DecodedKey noglyph(char32_t c) { return {std::string{'\0', static_cast<char>(kNoGlyphScan)}, 0, c}; }
// Parentheses here, unlike in ext(): they mean one character of value c, where braces would make a
// string of the two characters 1 and c.
DecodedKey chr(int c, std::uint16_t shift = 0) { return {std::string(1, static_cast<char>(c)), shift}; }

// Single bits, joined with | where several modifiers are held.
constexpr std::uint16_t S = kShiftLeft, C = kShiftCtrl, A = kShiftAlt;

struct Case {
  const char* what;
  std::string seq;
  DecodedKey key;
};

TEST(KeyDecoder, SequencesGiveTheirKeys)
{
  // In the xterm forms the modifier parameter is 1 plus Shift 1, Alt 2 and Ctrl 4: "1;6" is 6 - 1
  // = 5, Shift and Ctrl; "1;7" is 6, Alt and Ctrl. Literals such as "\x1b" "a" are split because a
  // hex escape takes in every hex digit after it, and "\x1ba" would be one number too large for a
  // char.
  const std::vector<Case> cases = {
      // cursor block, both cursor-key modes
      {"Up", "\x1b[A", ext(72)},
      {"Up (application mode)", "\x1bOA", ext(72)},
      {"Down", "\x1b[B", ext(80)},
      {"Right", "\x1bOC", ext(77)},
      {"Left", "\x1b[D", ext(75)},
      {"Home", "\x1b[H", ext(71)},
      {"Home (VT220)", "\x1b[1~", ext(71)},
      {"End", "\x1b[F", ext(79)},
      {"End (VT220)", "\x1b[4~", ext(79)},
      {"PgUp", "\x1b[5~", ext(73)},
      {"PgDn", "\x1b[6~", ext(81)},
      {"Ins", "\x1b[2~", ext(82)},
      {"Del", "\x1b[3~", ext(83)},
      {"keypad 5", "\x1b[E", ext(76)},
      // Ctrl and Alt on the cursor block
      {"Ctrl-Left", "\x1b[1;5D", ext(115, C)},
      {"Ctrl-Right", "\x1b[1;5C", ext(116, C)},
      {"Ctrl-Up", "\x1b[1;5A", ext(141, C)},
      {"Ctrl-Home", "\x1b[1;5H", ext(119, C)},
      {"Ctrl-End", "\x1b[1;5F", ext(117, C)},
      {"Ctrl-PgUp", "\x1b[5;5~", ext(132, C)},
      {"Ctrl-PgDn", "\x1b[6;5~", ext(118, C)},
      {"Ctrl-Ins", "\x1b[2;5~", ext(146, C)},
      {"Ctrl-Del", "\x1b[3;5~", ext(147, C)},
      {"Alt-Up", "\x1b[1;3A", ext(152, A)},
      {"Alt-Up (Esc prefix)", "\x1b\x1b[A", ext(152, A)},
      {"Alt-PgDn", "\x1b[6;3~", ext(161, A)},
      // Shift keeps the code and sets the shift word
      {"Shift-Ins", "\x1b[2;2~", ext(82, S)},
      {"Shift-Del", "\x1b[3;2~", ext(83, S)},
      {"Shift-Left", "\x1b[1;2D", ext(75, S)},
      {"Ctrl-Shift-Right", "\x1b[1;6C", ext(116, S | C)},
      // function keys, xterm
      {"F1", "\x1bOP", ext(59)},
      {"F4", "\x1bOS", ext(62)},
      {"F5", "\x1b[15~", ext(63)},
      {"F6", "\x1b[17~", ext(64)},
      {"F10", "\x1b[21~", ext(68)},
      {"F11", "\x1b[23~", ext(133)},
      {"F12", "\x1b[24~", ext(134)},
      {"Shift-F1", "\x1b[1;2P", ext(84, S)},
      {"Shift-F10", "\x1b[21;2~", ext(93, S)},
      {"Ctrl-F1", "\x1b[1;5P", ext(94, C)},
      {"Ctrl-F5", "\x1b[15;5~", ext(98, C)},
      {"Ctrl-F10", "\x1b[21;5~", ext(103, C)},
      {"Alt-F1", "\x1b[1;3P", ext(104, A)},
      {"Alt-F10", "\x1b[21;3~", ext(113, A)},
      {"Ctrl-Alt-F3 is Alt-F3", "\x1b[1;7R", ext(106, C | A)},
      {"Shift-F12", "\x1b[24;2~", ext(136, S)},
      {"Alt-F11", "\x1b[23;3~", ext(139, A)},
      {"Shift-F2 (old SS3 form)", "\x1bO2Q", ext(85, S)},
      // the Linux console and rxvt
      {"F1 (Linux)", "\x1b[[A", ext(59)},
      {"F5 (Linux)", "\x1b[[E", ext(63)},
      {"F1 (rxvt)", "\x1b[11~", ext(59)},
      {"Shift-F3 (Linux, rxvt)", "\x1b[25~", ext(86, S)},
      {"Shift-F10 (Linux, rxvt)", "\x1b[34~", ext(93, S)},
      {"Shift-Ins (rxvt)", "\x1b[2$", ext(82, S)},
      {"Ctrl-PgUp (rxvt)", "\x1b[5^", ext(132, C)},
      {"Ctrl-F1 (rxvt)", "\x1b[11^", ext(94, C)},
      {"Shift-Up (rxvt)", "\x1b[a", ext(72, S)},
      {"Ctrl-Left (rxvt)", "\x1bOd", ext(115, C)},
      // Tab, Enter, Backspace and their modified forms
      {"Tab", "\t", chr(9)},
      {"Shift-Tab", "\x1b[Z", ext(15, S)},
      {"Enter", "\r", chr(13)},
      {"Ctrl-Enter (line feed)", "\n", chr(10, C)},
      {"Backspace", "\x7f", chr(8)},
      {"Ctrl-Backspace", "\x08", chr(127, C)},
      {"Ctrl-Tab (modifyOtherKeys)", "\x1b[27;5;9~", ext(148, C)},
      {"Ctrl-Tab (CSI u)", "\x1b[9;5u", ext(148, C)},
      {"Ctrl-Shift-Tab is Ctrl-Tab", "\x1b[9;6u", ext(148, S | C)},
      {"Alt-Tab (CSI u)", "\x1b[9;3u", ext(165, A)},
      {"Ctrl-Enter (modifyOtherKeys)", "\x1b[27;5;13~", chr(10, C)},
      {"Ctrl-Enter (CSI u)", "\x1b[13;5u", chr(10, C)},
      {"Ctrl-Backspace (CSI u)", "\x1b[127;5u", chr(127, C)},
      {"Alt-Backspace", "\x1b\x7f", ext(14, A)},
      {"Alt-Enter", "\x1b\r", ext(28, A)},
      {"Ctrl-a (CSI u)", "\x1b[97;5u", chr(1, C)},
      {"Shift-a (CSI u) is A", "\x1b[97;2u", chr('A', S)},
      {"Alt-x (modifyOtherKeys)", "\x1b[27;3;120~", ext(45, A)},
      {"Ctrl-@", std::string(1, '\0'), ext(3, C)},
      // Ctrl and Alt letters and digits
      {"Ctrl-A", "\x01", chr(1, C)},
      {"Ctrl-Z", "\x1a", chr(26, C)},
      {"Alt-a", "\x1b" "a", ext(30, A)},
      {"Alt-q", "\x1bq", ext(16, A)},
      {"Alt-z", "\x1bz", ext(44, A)},
      {"Alt-M", "\x1bM", ext(50, S | A)},
      {"Alt-1", "\x1b" "1", ext(120, A)},
      {"Alt-9", "\x1b" "9", ext(128, A)},
      {"Alt-0", "\x1b" "0", ext(129, A)},
      {"Alt-minus", "\x1b-", ext(130, A)},
      {"Alt-[ (no sequence follows)", "\x1b[", ext(26, A)},
      {"Alt-O (no sequence follows)", "\x1bO", ext(24, S | A)},
      {"Ctrl-Alt-B", "\x1b\x02", ext(48, C | A)},
      // characters
      {"a", "a", chr('a')},
      {"blank", " ", chr(' ')},
      {"a umlaut (UTF-8)", "\xc3\xa4", chr(0x84)},
      {"sharp s (UTF-8)", "\xc3\x9f", chr(0xE1)},
      {"pound (UTF-8)", "\xc2\xa3", chr(0x9C)},
      {"lone Esc", "\x1b", chr(27)},
  };
  for (const Case& c : cases) {
    auto keys = decodeall(c.seq);
    // ASSERT and not EXPECT, since keys[0] is read next and must exist. It leaves the whole test,
    // so the rows after a wrong count are not run.
    ASSERT_EQ(keys.size(), 1u) << c.what;
    EXPECT_EQ(keys[0].key, c.key.key) << c.what;
    EXPECT_EQ(keys[0].shift, c.key.shift) << c.what;
  }
}

TEST(KeyDecoder, StreamsOfKeysAndWhatMakesNoKey)
{
  struct Stream {
    const char* what;
    std::string bytes;
    std::vector<DecodedKey> keys;
  };
  // Here the number and order of the keys count as well. One character may give several keys (the
  // euro sign gives E, U, R) or none. In the torn UTF-8 row 0xC3 announces a second byte, but "b"
  // is no continuation byte, so it must come out as a key of its own.
  const std::vector<Stream> streams = {
      {"keys in one read", "a\x1b[Ab\x1bOP", {chr('a'), ext(72), chr('b'), ext(59)}},
      {"two Escs are two keys", "\x1b\x1b", {chr(27), chr(27)}},
      {"Esc, Esc and a letter: Esc, then Alt", "\x1b\x1bx", {chr(27), ext(45, A)}},
      {"an unknown sequence is passed over", "\x1b[99~x", {chr('x')}},
      {"focus and mouse reports give no key", "\x1b[I\x1b[O\x1b[<0;1;1Mz", {chr('z')}},
      {"a sequence broken off gives no key", "\x1b[1;5", {}},
      {"a character code page 437 lacks gives its near form", "\xe2\x82\xac" "e\xe2\x80\x93",
       {chr('E'), chr('U'), chr('R'), chr('e'), chr('-')}},
      {"an accent code page 437 lacks is left off", "\xc3\xa3\xc5\x91", {chr('a'), chr('o')}},
      {"a character without a near form is refused", "\xe2\x9c\x93" "x", {noglyph(0x2713), chr('x')}},
      {"a stray continuation byte is dropped", "\x80q", {chr('q')}},
      {"a torn UTF-8 character keeps what follows", "\xc3" "b", {chr('b')}},
      {"control glyphs typed do not become Ctrl keys", "\xe2\x98\xba", {chr(':'), chr(')')}},
      {"an overlong sequence is dropped", "\x1b[" + std::string(40, '1') + "~k", {chr('k')}},
  };
  for (const Stream& s : streams) {
    auto keys = decodeall(s.bytes);
    EXPECT_EQ(keys, s.keys) << s.what;
  }
}

// One decoder goes through the settings in turn and keeps them from step to step, so the order of
// the blocks matters. Assigning a new Input also sets its position back to 0.
TEST(KeyDecoder, TerminalSettings)
{
  Input in;
  KeyDecoder dec([&in](int t) { return in(t); });
  // A terminal whose Backspace sends ^H: DEL is then Ctrl-Backspace.
  dec.setbackspace(0x08);
  in = Input{"\x08\x7f"};
  // The reverse of the default in the table above, where 0x7F is Backspace and 0x08 is
  // Ctrl-Backspace.
  EXPECT_EQ(dec.next(0), chr(8));
  EXPECT_EQ(dec.next(0), chr(127, C));
  // Where ^H is Backspace too (the editor), both bytes are Backspace and
  // Ctrl-Backspace still comes from the extended report.
  dec.setbothbackspace(true);
  in = Input{"\x08\x7f\x1b[127;5u"};
  EXPECT_EQ(dec.next(0), chr(8));
  EXPECT_EQ(dec.next(0), chr(8));
  EXPECT_EQ(dec.next(0), chr(127, C));
  dec.setbothbackspace(false);
  // Its own sequences go before the general rules.
  dec.addsequence("\x1b[[Z", ext(59));
  // By default these bytes give ext(59), as the rxvt row above shows. The different code 60 tells
  // that the added entry answered and not the general rule.
  dec.addsequence("\x1b[11~", ext(60));
  in = Input{"\x1b[[Z\x1b[11~"};
  EXPECT_EQ(dec.next(0), ext(59));
  EXPECT_EQ(dec.next(0), ext(60));
  // Latin-1 input.
  dec.setutf8(false);
  in = Input{"\xe4\xc3"};
  // 0xE4 is a umlaut in Latin-1, which code page 437 holds at 0x84. 0xC3 is A with a tilde, which
  // it lacks, so the near form 'A' comes out; as UTF-8 the same byte would only begin a character.
  EXPECT_EQ(dec.next(0), chr(0x84));
  EXPECT_EQ(dec.next(0), chr('A'));
  // The Esc delay is what the decoder waits for the byte after Esc.
  dec.reset();
  dec.setescdelay(42);
  std::vector<int> waits;
  in = Input{"\x1b"};
  // A second decoder that notes each time-out it asks for. It shares in but none of the settings
  // made on dec, so it needs its own Esc delay.
  KeyDecoder timed([&](int t) {
    waits.push_back(t);
    return in(t);
  });
  timed.setescdelay(42);
  EXPECT_EQ(timed.next(-1), chr(27));
  // Exactly two reads: the first with the caller's -1, the second, after Esc, with the delay of
  // 42. That one times out, which makes the Esc a key by itself.
  EXPECT_EQ(waits, (std::vector<int>{-1, 42}));
}

}  // namespace
}  // namespace dunrik

namespace dunrik {
namespace {

// The lock is state inside the decoder, so the loop is written out here: decodeall() would end its
// decoder before scrolllock() could be asked.
TEST(KeyDecoderScrollLock, TheLockKeyTogglesAndMakesNoKey)
{
  struct LockCase {
    const char* what;
    std::string bytes;
    bool locked;  // afterwards
    // Only the key bytes are compared here, not the shift word.
    std::vector<std::string> keys;
  };
  const LockCase cases[] = {
      {"Scroll Lock as a CSI u report", "\x1b[57359u", true, {}},
      {"Ctrl-F12 of xterm", "\x1b[24;5~", true, {}},
      {"twice is off again", "\x1b[57359u\x1b[24;5~", false, {}},
      {"keys around it stay keys", "a\x1b[24;5~b", true, {"a", "b"}},
      {"plain F12 is no lock key", "\x1b[24~", false, {std::string{'\0', static_cast<char>(134)}}},
  };
  for (const LockCase& c : cases) {
    Input in{c.bytes};
    // A new decoder for each row, so that no lock carries over from the row before.
    KeyDecoder dec([&in](int t) { return in(t); });
    std::vector<std::string> keys;
    while (true) {
      auto k = dec.next(0);
      if (k) keys.push_back(k->key);
      else if (!dec.gotinput()) break;
    }
    EXPECT_EQ(keys, c.keys) << c.what;
    EXPECT_EQ(dec.scrolllock(), c.locked) << c.what;
    // reset() must release the lock too; the rows that end locked are the ones that show it.
    dec.reset();
    EXPECT_FALSE(dec.scrolllock()) << c.what;
  }
}

}  // namespace
}  // namespace dunrik
