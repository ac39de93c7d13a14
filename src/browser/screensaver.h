// The screen saver (stars twinkling on a black screen until a key, or for
// the timed saver until a time of day) and the screenshot (the characters
// of the whole screen into a text file or onto the clipboard).
//
// timedscsaver() is the routine the automation calls while it waits for
// its next event; scsaver() is the idle saver of the input loop and Alt+1.
#pragma once

#include <functional>
#include <string>

namespace dunrik {

// The saver without end time.
void scsaver();
// The saver ending at the latest at the time of day endtime ("hh:mm:ss");
// a text not below "24" means no end time. A call while the saver runs
// only restarts the idle countdown.
void timedscsaver(const std::string& endtime);
// Pushes Esc into the key buffer (the password prompt's time-out).
void scsescape();
extern bool scactive;

// The screenshot dialog (Alt+I, the menu); a call while it runs returns.
void screenshot();
extern bool ss_active;
// Writes the screen into fn (appended when app): rows of exactly
// screenwidth characters, each ended by CR LF; a cell drawn in its own
// background colour is a blank. False when the file could not be opened,
// written or closed.
bool writescreenshot(const std::string& fn, bool app);

// The saver's random numbers: a real in [0, 1). Tests install their own.
extern std::function<double()> scrandom;

}  // namespace dunrik
