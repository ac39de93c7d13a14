// Terminal key sequences to keys. A key is a `taste` as the DOS console
// gave it: one character (code page 437), or NUL and a scan code for the
// extended keys (cursor block, function keys, Alt combinations). Beside the
// key the decoder reports the modifiers it saw, in the bits of the BIOS
// keyboard-flags byte, for the keys whose code does not show them
// (Shift-Ins is Ins with Shift set).
//
// Understood: xterm's sequences with modifier parameters (CSI 1;5A,
// CSI 5;5~, SS3 P), the Linux console's (CSI [A for F1) and rxvt's
// (CSI 2$, CSI 5^, CSI a, SS3 a), xterm's modifyOtherKeys (CSI 27;5;9~)
// and the CSI u form (CSI 9;5u) for Ctrl-Tab, Ctrl-Enter and the like,
// Alt as an Esc prefix, Ctrl letters, UTF-8 or Latin-1 characters, plus
// the sequences of the terminal's own description (added by the terminal
// back end). A lone Esc is told from an Alt key by a short wait for the
// byte after it.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>

namespace dunrik {

// Bits of the shift word (the BIOS keyboard-flags byte).
inline constexpr std::uint16_t kShiftRight = 0x01;
inline constexpr std::uint16_t kShiftLeft = 0x02;
inline constexpr std::uint16_t kShiftCtrl = 0x04;
inline constexpr std::uint16_t kShiftAlt = 0x08;
inline constexpr std::uint16_t kShiftScrollLock = 0x10;  // a lock state, not a key's modifier

// The key that switches Scroll-Lock: the Scroll Lock key where the terminal
// reports it (CSI 57359 u), else Ctrl-F12, which every xterm-like terminal
// sends. It toggles the lock and makes no key itself.
inline constexpr std::uint8_t kScrollLockScan = 70;

// The key for a typed character that code page 437 lacks and has no near
// form for: the key loop refuses it visibly.
inline constexpr std::uint8_t kNoGlyphScan = 0xFE;

struct DecodedKey {
  std::string key;          // one character, or NUL and the scan code
  std::uint16_t shift = 0;  // the modifiers seen with it
  char32_t refused = 0;     // for kNoGlyphScan: the character typed
  bool operator==(const DecodedKey&) const = default;
};

inline constexpr int kDefaultEscDelay = 100;  // ms to wait for the byte after Esc

class KeyDecoder {
 public:
  // The next input byte, waiting at most timeout_ms (negative: no limit);
  // -1 when none came.
  using ByteSource = std::function<int(int timeout_ms)>;

  explicit KeyDecoder(ByteSource source) : source_(std::move(source)) {}

  // Reads one key: waits at most timeout_ms (negative: no limit) for its
  // first byte, then at most the Esc delay for each further byte of a
  // sequence. Nothing when no byte came, or when the bytes made no key (an
  // unknown or broken sequence).
  std::optional<DecodedKey> next(int timeout_ms);
  // Whether the last next() read any byte (it may have made no key).
  bool gotinput() const { return gotinput_; }

  // Settings; reset() puts the defaults back and drops pending bytes.
  void setescdelay(int ms) { escdelay_ = ms; }
  int escdelay() const { return escdelay_; }
  void setutf8(bool on) { utf8_ = on; }         // input bytes are UTF-8 (default) or Latin-1
  void setbackspace(int byte) { kbs_ = byte; }  // what Backspace sends (default DEL)
  // Both DEL and ^H read as Backspace (for programs where ^H is Backspace);
  // Ctrl-Backspace then comes only from the extended reports. Off by default.
  void setbothbackspace(bool on) { bothbs_ = on; }
  bool bothbackspace() const { return bothbs_; }
  // A sequence of the terminal's own, taken before the general rules.
  void addsequence(const std::string& seq, const DecodedKey& key) { own_[seq] = key; }
  // The Scroll-Lock state (off after reset()).
  bool scrolllock() const { return scrolllock_; }
  void setscrolllock(bool on) { scrolllock_ = on; }
  void reset();

 private:
  int byte(int timeout_ms);
  void unread(int b) { pending_.push_front(b); }
  std::optional<DecodedKey> plain(int b);
  std::optional<DecodedKey> escape();
  std::optional<DecodedKey> csi(std::string& seq);
  std::optional<DecodedKey> ss3(std::string& seq);
  std::optional<DecodedKey> character(int lead);
  std::optional<DecodedKey> key(int timeout_ms);

  ByteSource source_;
  std::deque<int> pending_;
  std::deque<DecodedKey> queued_;  // the rest of a character's near form
  int escdelay_ = kDefaultEscDelay;
  bool utf8_ = true;
  int kbs_ = 0x7F;
  bool bothbs_ = false;
  bool gotinput_ = false;
  bool scrolllock_ = false;
  std::map<std::string, DecodedKey> own_;
};

}  // namespace dunrik
