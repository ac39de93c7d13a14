#include "ui/terminal_session.h"

#include <utility>

#include "base/fatal.h"
#include "platform/terminal.h"

namespace dunrik {

bool startterminalscreen(std::string& error)
{
  if (terminalisopen()) return true;
  if (!terminalopen(error)) return false;
  // The terminal first, then whatever cleanup was installed before.
  auto before = fatalcleanup.get();
  fatalcleanup.install([before = std::move(before)] {
    terminalclose();
    if (before) before();
  });
  return true;
}

void stopterminalscreen() { terminalclose(); }

}  // namespace dunrik
