#include "app/dbhandles.h"

#include <algorithm>

#include "base/debug.h"
#include "base/fatal.h"
#include "base/upcalls.h"
#include "base/resource.h"
#include "base/settings.h"
#include "base/uihooks.h"
#include "app/boxes.h"
#include "database/dberror.h"
#include "msgbase/handles.h"
#include "msgbase/schema.h"
#include "platform/dosfile.h"
#include "platform/screen.h"
#include "platform/terminal.h"
#include "ui/terminal_session.h"
#include "ui/menu.h"

namespace dunrik {

namespace {

// The engine's console while the full screen is up: its lines would be
// written over the screen, so they go to the error log (and the debug log)
// instead; the user learns of the failure from the box of whoever caught
// it. Before a stop after a repair the terminal is restored first and the
// lines kept are written on it.
class ScreenDbOutput final : public SystemDbOutput {
 public:
  void console(std::string_view text) override
  {
    if (!terminalisopen()) return SystemDbOutput::console(text);
    for (char c : text) {
      if (c != '\n' && c != '\r') {
        line_ += c;
        continue;
      }
      if (c == '\r') continue;
      if (line_.find_first_not_of(' ') != std::string::npos) {
        debuglog("DWDB", line_, 1);
        logerror(line_);
        kept_ += line_ + "\n";
        // A stop needs the last lines only.
        if (kept_.size() > kKept) kept_.erase(0, kept_.size() - kKept);
      }
      line_.clear();
    }
  }
  void exit(int code) override
  {
    if (terminalisopen()) {
      stopterminalscreen();
      SystemDbOutput::console(kept_ + line_);
    }
    SystemDbOutput::exit(code);
  }

 private:
  std::string line_;  // the line under way
  std::string kept_;  // the lines logged, for a stop that follows
  static constexpr std::size_t kKept = 8192;
};

ScreenDbOutput screendboutput;

}  // namespace

void initdw1unit()
{
  static bool armed = false;
  if (armed) return;
  armed = true;
  dboutput.set(&screendboutput);
  // A fatal end closes the tables too, before the clean-up installed so far.
  addfatalcleanup([] {
    try {
      exitdw1unit();
    } catch (...) {
      // The program ends anyway; the tables are left to their recovery.
    }
  });
}

void exitdw1unit()
{
  static bool running = false;
  if (running) return;
  running = true;
  ioresult();
  flusherrorlog();
  if (!closed) closedatabases();
  syssetbackintensity();
  freemain();
  running = false;
}

std::string aufnahme_string()
{
  const std::string s = getres2(108, std::min<int>(useraufnahme, 3));
  freeres();
  return s;
}

bool notempty(std::string& s)
{
  if (s.find_first_not_of(' ') != std::string::npos) return true;
  errsound();
  return false;
}

}  // namespace dunrik
