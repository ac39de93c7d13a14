// The key input loop and the idle step. get() is the one key read of every
// interactive loop: while it waits it runs the idle step multi2(), which
// keeps the clock on the screen current, counts down the screen saver
// (only while get() waits) and five general countdowns, and calls the
// application's idle hook multi3. Waiting sleeps in poll (through the
// console's key wait) until the next second or a key, never spinning.
// After a key has arrived, get() dispatches function keys and registered
// Alt keys to procedures the application installs (help, shell, calendar,
// notepad ...), so that they work from any dialog without its knowing.
//
// Everything here is module state of the single main thread. Times come
// from the injectable clock (platform/clock.h), so tests run minutes of
// waiting in microseconds.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "platform/clock.h"
#include "ui/cursor.h"
#include "ui/keys.h"

namespace dunrik {

// A procedure of the hook tables; an empty one (dummyfn) is unassigned.
using Proc = std::function<void()>;
inline const Proc dummyfn{};

extern taste lastkey;  // the last key get() read from the keyboard
extern bool hotkeys;   // function-key and Alt-key dispatch on (true)
// The key get() returns after a dispatched procedure has run; empty: get()
// waits for the next key instead. The line editor sets "\x01\x01".
extern taste retonfn;

// Procedures of F1..F10 (row 0), Shift- (1), Ctrl- (2) and Alt-F1..F10 (3);
// columns 1 to 10 (column 0 is unused), with their running flags.
extern std::array<std::array<Proc, 11>, 4> fnproc;
extern std::array<std::array<bool, 11>, 4> fnpactive;

// Registered keys, entries 1 to 10 (entry 0 unused); unused entries have an
// empty key and dummyfn.
struct AltProcEntry {
  taste schluessel;  // the key
  Proc funktion;
  bool aktiv = false;  // running
};
extern std::array<AltProcEntry, 11> altproc;

extern Proc multi3;     // called at the end of every multi2()
extern Proc scsaveadr;  // the screen saver, when its countdown runs out
extern std::int32_t scsavetime;  // screen-saver delay in seconds (0 = off)
extern std::int32_t scsavecnt;   // its running countdown
// Countdowns in seconds, [1] to [5] ([0] unused), and their procedures.
extern std::array<std::int32_t, 6> zaehler;
extern std::array<Proc, 6> zaehlproc;
extern bool getactive;  // true only while get() waits inside multi2()

// The clock: shown when m2t, at column timex (given for 80 columns; moved
// right on wider screens) and row timey.
extern bool m2t;
extern std::int8_t timex;
extern std::int8_t timey;
extern bool timeflash;
extern std::string clocktext;  // "  :  :  " or "  :  "

// Auto-scroll of a drag (set by mouse handling; false without a mouse).
extern bool autoup, autodown;
extern bool autoupenable, autodownenable;
extern bool autobremse;
// The mouse's keyboard emulation inside get() (acts only with a mouse):
// buttons that count, the keys of left and right, the step in cells, the
// directions a caller allows.
extern bool iomaus;
extern std::uint8_t mausst;
extern char mausl, mausr;
extern std::int32_t mausfx, mausfy;
extern bool mauszur, mauszul, mauszuu, mauszuo;

// Hundredths of a second since 1 January 2006 00:00 local time, as a 32-bit
// counter that wraps (it has done so every 248 days since). The value at
// the first reading comes from the wall clock; it then advances with the
// monotonic clock, so a change of the wall clock never makes it jump.
std::int32_t ticker();
// Hundredths from the ticker value `then` to `now`, right across a wrap of
// the counter (for spans below 248 days).
inline std::int32_t tickdiff(std::int32_t now, std::int32_t then)
{
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(now) - static_cast<std::uint32_t>(then));
}

// Waits for one key and returns it (see keyloop.cpp for the order of
// things): cursor shape cur while waiting, the idle step meanwhile,
// function and Alt keys dispatched.
void get(taste& z, CurType cur);
// Whether get() waited for the key it returned last (false when the key
// was typed ahead or came in a paste with the ones before it).
bool lastkeywaited();
// How many keys get() has read after waiting for them (a count that
// changes once the user has paused and typed again).
std::uint32_t keypauses();
// The idle step; anyone may call it.
void multi2();
// Sleeps until a key waits or max has passed; true when a key waits.
bool waitforkey(MonoDuration max);

// scsavecnt := scsavetime.
void initscs();
void setseconds(bool sec, bool flash);
// Draws the clock now (only when m2t).
void disp_dt();
// Waits about msec milliseconds in clock ticks of 54.9 ms, running the
// idle step once per tick; less than half a tick does not wait.
void mdelay(std::uint16_t msec);
// Break test for long operations: reads one waiting key (not an Esc at the
// head of the forward-key buffer, which is left for the next reader); Esc
// sets brk, any other key is dropped.
void testbrk(bool& brk);
// Writes the prompt at (x, y) and waits for one key.
void waitkey(std::int32_t x, std::int32_t y);

// While one of these lives, get() logs no key values (passwords and other
// secrets being typed): the debug line says only that a key came.
class SensitiveInput {
 public:
  SensitiveInput();
  ~SensitiveInput();
  SensitiveInput(const SensitiveInput&) = delete;
  SensitiveInput& operator=(const SensitiveInput&) = delete;
};
bool sensitiveinput();

// The hooks, countdowns, clock and flags back at their start values (part
// of initinoutunit()).
void resetkeyloop();

}  // namespace dunrik
