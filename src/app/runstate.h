// Start-up state of the application: initvar() sets the run-time globals
// and installs the fixed key procedures of the input loop; setdefaultheader()
// and setheader() build the header-line list of the message view;
// setaltfkeys() chooses what Alt+F1 and Alt+F10 do.
//
// The procedures the keys reach (calendar, screen saver, editor, nodelist
// search, screenshot, notepad) live in higher subsystems; the key tables
// call the implementation in force at the time of the key
// (app/upcalls.h), so one put in force later still counts.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>


namespace dunrik {

// The operating-system type of this build: 1, Linux.
inline constexpr int kOstype = 1;
// Marks allocated for the mark list.
inline constexpr size_t kMaxMarks = 20000;
// Slot 0 of the function-key row is unused; the Alt group is fkeys[3].
inline constexpr int kAltGroup = 3;

// The fixed key procedures are the help keys (F1, Alt+F1), the shell
// (F9), the save command (Alt+S) and what the floors above answer through
// app/upcalls.h: Alt+K, Alt+1, Alt+E, Alt+N, Alt+I, Alt+T.
// While set (the nodelist configuration is being edited and its index is
// closed), the Alt+N nodelist search does nothing.
extern bool disablealtn;
void resetrunhooks();

void initvar();
// The note that a typed character was refused: that code page 437 lacks
// it, and which (U+ and its code), with those refused before it since the
// user last paused (a paste) as far as width characters allow.
std::string refusedcharnote(std::size_t width);
void setdefaultheader();
void setheader(std::string_view s);
void setaltfkeys();

}  // namespace dunrik
