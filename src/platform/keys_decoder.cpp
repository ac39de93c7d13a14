/*
 * Turns a terminal's byte stream into DOS keys: one character, or NUL and a scan code, each with a
 * shift word. next() hands out queued keys first; otherwise key() reads a byte and passes Esc to
 * escape() and the rest to plain(), and escape() goes on to csi() or ss3(). Bytes read too far go
 * back through unread(). Follow-up bytes are awaited for escdelay_ only, which is how a lone Esc
 * is told from the start of a sequence.
 */
#include "platform/keys_decoder.h"

#include <cctype>
#include <vector>

#include "platform/screen_glyphs.h"

namespace dunrik {

namespace {

// xterm's modifier parameter less one: these bits.
constexpr int kModShift = 1;
constexpr int kModAlt = 2;
constexpr int kModCtrl = 4;
constexpr int kModMeta = 8;  // taken as Alt

// csi() gives up on a sequence that has reached this many bytes, its Esc [ included, without an
// end.
constexpr std::size_t kMaxSequence = 32;

// A terminal does not say which Shift key was held, so the left one stands for both.
std::uint16_t shiftword(int mods)
{
  std::uint16_t w = 0;
  if (mods & kModShift) w |= kShiftLeft;
  if (mods & kModCtrl) w |= kShiftCtrl;
  if (mods & (kModAlt | kModMeta)) w |= kShiftAlt;
  return w;
}

DecodedKey ext(std::uint8_t scan, int mods)
{
  // The brace list makes a string of two chars; built from a C string it would end at the NUL and
  // be empty.
  return DecodedKey{std::string{'\0', static_cast<char>(scan)}, shiftword(mods)};
}

DecodedKey chr(int c, int mods) { return DecodedKey{std::string(1, static_cast<char>(c)), shiftword(mods)}; }

// Scan codes of a key plain, with Shift, with Ctrl and with Alt; Alt goes
// before Ctrl before Shift when several are held.
struct Scans {
  std::uint8_t plain, shift, ctrl, alt;
};

// The order is the row order of kNamed. F1 to F12 must stay consecutive, since callers compute kF1
// + n, and kUp and kF12 must stay the ends, since escape() loops between them.
enum Named {
  kUp, kDown, kRight, kLeft, kHome, kEnd, kPgUp, kPgDn, kIns, kDel, kCenter,
  kF1, kF2, kF3, kF4, kF5, kF6, kF7, kF8, kF9, kF10, kF11, kF12,
};

constexpr Scans kNamed[] = {
    {72, 72, 141, 152},   {80, 80, 145, 160},   {77, 77, 116, 157},   {75, 75, 115, 155},
    {71, 71, 119, 151},   {79, 79, 117, 159},   {73, 73, 132, 153},   {81, 81, 118, 161},
    {82, 82, 146, 162},   {83, 83, 147, 163},   {76, 76, 143, 76},
    {59, 84, 94, 104},    {60, 85, 95, 105},    {61, 86, 96, 106},    {62, 87, 97, 107},
    {63, 88, 98, 108},    {64, 89, 99, 109},    {65, 90, 100, 110},   {66, 91, 101, 111},
    {67, 92, 102, 112},   {68, 93, 103, 113},   {133, 135, 137, 139}, {134, 136, 138, 140},
};

DecodedKey named(Named k, int mods)
{
  const Scans& s = kNamed[k];
  // Only the scan code follows the strongest modifier; the shift word keeps them all. Ctrl-Alt-Up
  // gives 152 with both bits set.
  if (mods & (kModAlt | kModMeta)) return ext(s.alt, mods);
  if (mods & kModCtrl) return ext(s.ctrl, mods);
  if (mods & kModShift) return ext(s.shift, mods);
  return ext(s.plain, mods);
}

// Scan codes of the Alt letters, a to z (the keys' US positions).
constexpr std::uint8_t kAltLetter[26] = {30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
                                         49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};

// Alt with a character: the DOS key, if there is one.
std::optional<DecodedKey> altkey(int c, int mods)
{
  mods |= kModAlt;
  if (c >= 'a' && c <= 'z') return ext(kAltLetter[c - 'a'], mods);
  // The capital itself shows that Shift was held, so the bit is added.
  if (c >= 'A' && c <= 'Z') return ext(kAltLetter[c - 'A'], mods | kModShift);
  // Control bytes stand for Ctrl with a letter: 1 is A and takes entry 0, scan code 30. 8, 9 and
  // 13 are left out because they are Backspace, Tab and Enter, handled in the switch.
  if (c >= 1 && c <= 26 && c != 8 && c != 9 && c != 13) return ext(kAltLetter[c - 1], mods | kModCtrl);
  // "1" to "9" give 120 to 128; "0" follows with 129, as it stands after 9 on the key row.
  if (c >= '1' && c <= '9') return ext(static_cast<std::uint8_t>(120 + c - '1'), mods);
  switch (c) {
    case '0': return ext(129, mods);
    case '-': return ext(130, mods);
    case '=': return ext(131, mods);
    case '[': return ext(26, mods);
    case ']': return ext(27, mods);
    case ';': return ext(39, mods);
    case '\'': return ext(40, mods);
    case '`': return ext(41, mods);
    case '\\': return ext(43, mods);
    case ',': return ext(51, mods);
    case '.': return ext(52, mods);
    case '/': return ext(53, mods);
    case 8: case 0x7F: return ext(14, mods);
    case 9: return ext(165, mods);
    case 13: return ext(28, mods);
    case 27: return ext(1, mods);
  }
  return std::nullopt;
}

// A key reported by its character and modifiers (modifyOtherKeys, CSI u).
// The key of a typed character: its code page 437 byte, or the first
// character of its near form (the others go to rest), or kNoGlyphScan.
std::optional<DecodedKey> typedkey(char32_t c, int mods, std::deque<DecodedKey>& rest)
{
  if (const int b = cp437fromglyph(c); b >= 0) return chr(b, mods);
  const std::string near = cp437nearest(c);
  if (near.empty()) {
    // No byte can stand for the character, so the key carries it in refused for the console to
    // report.
    DecodedKey k = ext(kNoGlyphScan, 0);
    k.refused = c;
    return k;
  }
  // A near form of several characters becomes several keys. The first is returned now, and next()
  // delivers the others from the queue before it reads more input.
  for (std::size_t i = 1; i < near.size(); ++i) rest.push_back(chr(static_cast<unsigned char>(near[i]), 0));
  return chr(static_cast<unsigned char>(near[0]), mods);
}

std::optional<DecodedKey> otherkey(long code, int mods, std::deque<DecodedKey>& rest)
{
  const bool alt = mods & (kModAlt | kModMeta);
  const bool ctrl = mods & kModCtrl;
  const bool shift = mods & kModShift;
  switch (code) {
    case 9:
      if (alt) return ext(165, mods);
      if (ctrl) return ext(148, mods);
      if (shift) return ext(15, mods);
      return chr(9, mods);
    case 13:
      if (alt) return ext(28, mods);
      // Ctrl-Enter is LF and Ctrl-Backspace 127, the same results plain() gives for the raw bytes.
      if (ctrl) return chr(10, mods);
      return chr(13, mods);
    case 8:
    case 127:
      if (alt) return ext(14, mods);
      if (ctrl) return chr(127, mods);
      return chr(8, mods);
    case 27:
      if (alt) return ext(1, mods);
      return chr(27, mods);
    case 57359:  // Scroll Lock in the CSI u key numbers
      return ext(kScrollLockScan, mods);
  }
  // Catches both the -1 of an absent parameter and the 0x110000 at which params() caps a large
  // number.
  if (code < 0 || code > 0x10FFFF) return std::nullopt;
  if (code < 0x80) {
    int c = static_cast<int>(code);
    if (alt) return altkey(c, mods);
    if (ctrl) {
      // The low five bits turn either case into the control byte: "C" is 0x43 and gives 3.
      if (std::isalpha(c)) return chr(c & 0x1F, mods);
      switch (c) {
        case '@': case ' ': case '2': return ext(3, mods);
        case '[': return chr(27, mods);
        case '\\': return chr(28, mods);
        case ']': return chr(29, mods);
        case '^': case '6': return chr(30, mods);
        case '_': case '-': return chr(31, mods);
        case '?': return chr(127, mods);
      }
      return chr(c, mods);
    }
    // The report may name the unshifted key, so 97 with Shift becomes 65. Other characters stay as
    // reported, since their shifted form depends on the keyboard layout.
    if (shift && c >= 'a' && c <= 'z') c -= 32;
    return chr(c, mods);
  }
  return typedkey(static_cast<char32_t>(code), mods, rest);
}

// The numbers of a parameter string "1;5"; an empty one counts as absent.
std::vector<long> params(const std::string& p)
{
  std::vector<long> out;
  // -1 marks a number without digits: "1;5:2" gives 1 and 5, and an empty string gives a single
  // -1, so the list has at least one entry.
  long n = -1;
  bool sub = false;  // inside sub-parameters (":"), which are skipped
  for (char c : p) {
    if (c == ';') {
      out.push_back(n);
      n = -1;
      sub = false;
    } else if (c == ':') {
      sub = true;
    } else if (c >= '0' && c <= '9' && !sub) {
      n = (n < 0 ? 0 : n) * 10 + (c - '0');
      // Held just above the largest code point, so a long run of digits cannot overflow n.
      if (n > 0x10FFFF) n = 0x10FFFF + 1;
    }
  }
  out.push_back(n);
  return out;
}

long param(const std::vector<long>& p, std::size_t i, long dflt)
{
  return i < p.size() && p[i] >= 0 ? p[i] : dflt;
}

// The modifier bits of xterm's parameter (1 + bits).
int modifiers(long m) { return m > 1 && m < 256 ? static_cast<int>(m - 1) : 0; }

// Keys of CSI number ~ (also with rxvt's $ ^ @ endings).
std::optional<DecodedKey> tildekey(long n, int mods)
{
  switch (n) {
    case 1: case 7: return named(kHome, mods);
    case 2: return named(kIns, mods);
    case 3: return named(kDel, mods);
    case 4: case 8: return named(kEnd, mods);
    case 5: return named(kPgUp, mods);
    case 6: return named(kPgDn, mods);
    // The numbers have gaps at 16 and 22, hence separate runs: 11 to 15 are F1 to F5, 17 to 21 are
    // F6 to F10.
    case 11: case 12: case 13: case 14: case 15: return named(Named(kF1 + n - 11), mods);
    case 17: case 18: case 19: case 20: case 21: return named(Named(kF6 + n - 17), mods);
    case 23: return named(kF11, mods);
    case 24: return named(kF12, mods);
    // The Linux console's and rxvt's shifted function keys.
    case 25: return named(kF3, mods | kModShift);
    case 26: return named(kF4, mods | kModShift);
    case 28: return named(kF5, mods | kModShift);
    case 29: return named(kF6, mods | kModShift);
    case 31: return named(kF7, mods | kModShift);
    case 32: return named(kF8, mods | kModShift);
    case 33: return named(kF9, mods | kModShift);
    case 34: return named(kF10, mods | kModShift);
  }
  return std::nullopt;
}

// Keys by the final letter of CSI or SS3 sequences.
std::optional<DecodedKey> letterkey(int final, int mods)
{
  switch (final) {
    case 'A': return named(kUp, mods);
    case 'B': return named(kDown, mods);
    case 'C': return named(kRight, mods);
    case 'D': return named(kLeft, mods);
    case 'H': return named(kHome, mods);
    case 'F': return named(kEnd, mods);
    case 'E': return named(kCenter, mods);
    case 'P': return named(kF1, mods);
    case 'Q': return named(kF2, mods);
    case 'R': return named(kF3, mods);
    case 'S': return named(kF4, mods);
  }
  return std::nullopt;
}

}  // namespace

void KeyDecoder::reset()
{
  // Bytes put back and keys queued are dropped, but source_ is kept, so the decoder can read on at
  // once.
  pending_.clear();
  queued_.clear();
  gotinput_ = false;
  escdelay_ = kDefaultEscDelay;
  utf8_ = true;
  kbs_ = 0x7F;
  bothbs_ = false;
  scrolllock_ = false;
  own_.clear();
}

int KeyDecoder::byte(int timeout_ms)
{
  if (!pending_.empty()) {
    int b = pending_.front();
    pending_.pop_front();
    return b;
  }
  // Without a source it behaves as if no input had come.
  return source_ ? source_(timeout_ms) : -1;
}

std::optional<DecodedKey> KeyDecoder::next(int timeout_ms)
{
  if (!queued_.empty()) {
    DecodedKey k = std::move(queued_.front());
    queued_.pop_front();
    return k;
  }
  std::optional<DecodedKey> k = key(timeout_ms);
  // Scan code 138 is Ctrl-F12 in kNamed, a second way to toggle the lock. The key is swallowed,
  // yet gotinput_ stays true, so callers know to look for more input.
  if (k && k->key.size() == 2 && k->key[0] == '\0' &&
      (static_cast<std::uint8_t>(k->key[1]) == kScrollLockScan || static_cast<std::uint8_t>(k->key[1]) == 138)) {
    scrolllock_ = !scrolllock_;
    return std::nullopt;
  }
  return k;
}

std::optional<DecodedKey> KeyDecoder::key(int timeout_ms)
{
  int b = byte(timeout_ms);
  gotinput_ = b >= 0;
  if (b < 0) return std::nullopt;
  if (b == 0x1B) return escape();
  return plain(b);
}

std::optional<DecodedKey> KeyDecoder::plain(int b)
{
  // Must come before the switch: kbs_ is the byte taken as Backspace, and the other of the two
  // then counts as Ctrl-Backspace, unless bothbs_ makes both plain.
  if (b == kbs_ || (bothbs_ && (b == 0x7F || b == 0x08))) return chr(8, 0);
  switch (b) {
    case 0x7F: case 0x08: return chr(127, kModCtrl);  // Ctrl-Backspace sends the other one
    case 0x0D: return chr(13, 0);
    case 0x0A: return chr(10, kModCtrl);
    case 0x09: return chr(9, 0);
    case 0x00: return ext(3, kModCtrl);
  }
  // 1 to 26 are Ctrl with a letter; the control bytes above them pass without the Ctrl bit.
  if (b < 0x20) return chr(b, b <= 26 ? kModCtrl : 0);
  if (b < 0x80) return chr(b, 0);
  return character(b);
}

// A character beyond ASCII: UTF-8 (its further bytes follow at once) or
// Latin-1, shown on the screen as its code-page-437 byte.
std::optional<DecodedKey> KeyDecoder::character(int lead)
{
  char32_t c = static_cast<char32_t>(lead);
  if (utf8_) {
    int more;
    if ((lead & 0xE0) == 0xC0) { more = 1; c = lead & 0x1F; }
    else if ((lead & 0xF0) == 0xE0) { more = 2; c = lead & 0x0F; }
    else if ((lead & 0xF8) == 0xF0) { more = 3; c = lead & 0x07; }
    else return std::nullopt;  // a stray continuation byte
    for (int i = 0; i < more; ++i) {
      int b = byte(escdelay_);
      if (b < 0) return std::nullopt;
      if ((b & 0xC0) != 0x80) {
        // This byte begins the next key, so it goes back; only the broken character is lost.
        unread(b);
        return std::nullopt;
      }
      // Each further byte adds six bits: 0xC3 0xA9 starts with 3 and becomes 3 << 6 | 0x29 = 0xE9.
      c = (c << 6) | (b & 0x3F);
    }
  }
  if (c < 0x80) return std::nullopt;  // an overlong ASCII form
  return typedkey(c, 0, queued_);
}


std::optional<DecodedKey> KeyDecoder::escape()
{
  int c = byte(escdelay_);
  if (c < 0) return chr(27, 0);
  std::string seq = "\x1b";
  if (c == '[') return csi(seq += '[');
  if (c == 'O') return ss3(seq += 'O');
  if (c == 0x1B) {
    // Esc before a sequence is Alt with that key; two Escs are two keys.
    int d = byte(escdelay_);
    if (d == '[' || d == 'O') {
      std::string inner = std::string("\x1b") + static_cast<char>(d);
      auto k = d == '[' ? csi(inner) : ss3(inner);
      if (k && k->key.size() == 2 && k->key[0] == '\0') {
        // Redo the key with Alt held, keeping the modifiers it had.
        int mods = kModAlt | ((k->shift & kShiftLeft) ? kModShift : 0) | ((k->shift & kShiftCtrl) ? kModCtrl : 0);
        // Finds the key's row from its scan code in any column, then picks the Alt column: Esc Esc
        // [ A arrives as 72, is found as kUp and leaves as 152.
        for (int i = kUp; i <= kF12; ++i) {
          const Scans& s = kNamed[i];
          unsigned char scan = static_cast<unsigned char>(k->key[1]);
          if (scan == s.plain || scan == s.shift || scan == s.ctrl || scan == s.alt) return named(Named(i), mods);
        }
        if (k->key[1] == 15) return ext(165, mods);  // Alt-Shift-Tab
      }
      // A key without a row, such as a keypad digit, keeps its code and only gains the Alt bit.
      if (k) k->shift |= kShiftAlt;
      return k;
    }
    // Put back in reverse, so that the second Esc is read again before d.
    if (d >= 0) unread(d);
    unread(0x1B);
    return chr(27, 0);
  }
  if (c >= 0x80) {
    auto k = character(c);
    if (k) k->shift |= kShiftAlt;
    return k;
  }
  // Characters without a DOS Alt key, such as "!", fall through to plain() and come out as
  // themselves with the Alt bit.
  if (auto k = altkey(c, 0)) return k;
  auto k = plain(c);
  if (k) k->shift |= kShiftAlt;
  return k;
}

std::optional<DecodedKey> KeyDecoder::csi(std::string& seq)
{
  int b = byte(escdelay_);
  if (b < 0) return altkey('[', 0);  // Alt-[ typed, no sequence
  if (b == '[') {
    // The Linux console's F1 to F5: CSI [ A .. E.
    int f = byte(escdelay_);
    if (f < 0) return std::nullopt;
    seq += '[';
    seq += static_cast<char>(f);
    // Sequences set for the terminal win over the built-in tables, here and in the other lookups
    // of own_.
    if (auto it = own_.find(seq); it != own_.end()) return it->second;
    if (f >= 'A' && f <= 'E') return named(Named(kF1 + f - 'A'), 0);
    return std::nullopt;
  }
  std::string p;
  while (true) {
    if (b < 0) return std::nullopt;  // broken off
    // "$" lies outside the range of final bytes but ends rxvt's shifted keys; it counts as an end
    // only after a parameter.
    const bool final = (b >= 0x40 && b <= 0x7E) || (b == '$' && !p.empty());
    if (seq.size() >= kMaxSequence) {
      // Too long for a key: the rest of it up to its end goes too.
      while (b >= 0x20 && b < 0x40) b = byte(escdelay_);
      return std::nullopt;
    }
    seq += static_cast<char>(b);
    if (final) break;
    if (b < 0x20 || b > 0x7E) return std::nullopt;  // not a sequence after all
    p += static_cast<char>(b);
    b = byte(escdelay_);
  }
  if (auto it = own_.find(seq); it != own_.end()) return it->second;
  const int final = b;
  // These mark private sequences such as terminal replies. The answer "?1;2c" would otherwise pass
  // for Shift-Right because of its c.
  if (!p.empty() && (p[0] == '<' || p[0] == '>' || p[0] == '=' || p[0] == '?')) return std::nullopt;
  auto n = params(p);
  switch (final) {
    case '~': {
      long k = param(n, 0, 0);
      // The form is 27;modifiers;code: "27;5;9~" is modifier 5, so Ctrl, with code 9, and gives
      // Ctrl-Tab, scan code 148.
      if (k == 27) return otherkey(param(n, 2, -1), modifiers(param(n, 1, 1)), queued_);
      return tildekey(k, modifiers(param(n, 1, 1)));
    }
    case '$': return tildekey(param(n, 0, 0), kModShift);
    case '^': return tildekey(param(n, 0, 0), kModCtrl);
    case '@': return tildekey(param(n, 0, 0), kModCtrl | kModShift);
    // Here the code comes first: "97;5u" is Ctrl-A and gives byte 1.
    case 'u': return otherkey(param(n, 0, -1), modifiers(param(n, 1, 1)), queued_);
    case 'Z': return ext(15, kModShift);
    case 'a': return named(kUp, kModShift);
    case 'b': return named(kDown, kModShift);
    case 'c': return named(kRight, kModShift);
    case 'd': return named(kLeft, kModShift);
  }
  // The modifier is the second number: "1;5A" is Ctrl-Up, scan code 141. A missing one counts as
  // 1, no modifier.
  return letterkey(final, modifiers(param(n, 1, 1)));
}

std::optional<DecodedKey> KeyDecoder::ss3(std::string& seq)
{
  int b = byte(escdelay_);
  if (b < 0) return altkey('O', 0);  // Alt-O typed
  long m = 0;
  while (b >= '0' && b <= '9') {  // SS3 5 A: an old form of the modifier
    m = m * 10 + (b - '0');
    // Larger values are no modifier, and stopping here keeps m from overflowing.
    if (m > 255) return std::nullopt;
    seq += static_cast<char>(b);
    b = byte(escdelay_);
  }
  if (b < 0) return std::nullopt;
  seq += static_cast<char>(b);
  if (auto it = own_.find(seq); it != own_.end()) return it->second;
  const int mods = modifiers(m);
  switch (b) {
    // Small letters mean Ctrl with an arrow after SS3, but Shift with an arrow after CSI.
    case 'a': return named(kUp, kModCtrl);
    case 'b': return named(kDown, kModCtrl);
    case 'c': return named(kRight, kModCtrl);
    case 'd': return named(kLeft, kModCtrl);
    case 'M': return chr(13, mods);
    // From here on the keypad in application mode, given as the characters on its keys; "p" to "y"
    // below are the digits 0 to 9.
    case 'j': return chr('*', mods);
    case 'k': return chr('+', mods);
    case 'l': return chr(',', mods);
    case 'm': return chr('-', mods);
    case 'n': return chr('.', mods);
    case 'o': return chr('/', mods);
    case 'X': return chr('=', mods);
  }
  if (b >= 'p' && b <= 'y') return chr('0' + (b - 'p'), mods);
  return letterkey(b, mods);
}

}  // namespace dunrik
