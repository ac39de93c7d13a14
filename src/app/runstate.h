// Start-up state of the application: initvar() sets the run-time globals
// and installs the fixed key procedures of the input loop; setdefaultheader()
// and setheader() build the header-line list of the message view;
// setaltfkeys() chooses what Alt+F1 and Alt+F10 do.
//
// The procedures the keys reach (help, shell, calendar, screen saver,
// configuration save, editor, nodelist search, screenshot, notepad) live in
// higher subsystems; they are reached through
// runhooks, which their owners install. The key tables call the hook in
// force at the time of the key, so a hook installed later still counts.
#pragma once

#include <string>
#include <string_view>

#include "base/hook.h"

namespace dunrik {

// The operating-system type of this build: 1, Linux.
inline constexpr int kOstype = 1;
// Marks allocated for the mark list.
inline constexpr size_t kMaxMarks = 20000;
// Slot 0 of the function-key row is unused; the Alt group is fkeys[3].
inline constexpr int kAltGroup = 3;

struct RunHooks {
  Hook<void()> hilfe;         // F1: help for the current page
  Hook<void()> hilfealt;      // Alt+F1: the alternative help
  Hook<void()> dosshell;      // F9
  Hook<void()> kalender;      // Alt+K
  Hook<void()> scsaver;       // Alt+1 and the input loop's saver
  Hook<void()> cfgsave;       // Alt+S
  Hook<void()> edittext;      // Alt+E
  Hook<void()> nodelistseek;  // Alt+N
  Hook<void()> screenshot;    // Alt+I
  Hook<void()> notepad;       // Alt+T
  Hook<void(int page)> sethelppage;
  // Default zone, net and node of the Fido address services.
  Hook<void(int zone, int net, int node)> fidodefaults;
  // The lines of the header-line token text (resource 222); the fallback
  // reads the open resource file.
  Hook<std::vector<std::string>()> headertokens;
};
extern RunHooks runhooks;
// While set (the nodelist configuration is being edited and its index is
// closed), the Alt+N nodelist search does nothing.
extern bool disablealtn;
void resetrunhooks();

void initvar();
void setdefaultheader();
void setheader(std::string_view s);
void setaltfkeys();

}  // namespace dunrik
