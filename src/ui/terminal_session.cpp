#include "ui/terminal_session.h"

#include "base/fatal.h"
#include "platform/terminal.h"

namespace dunrik {

bool startterminalscreen(std::string& error)
{
  if (terminalisopen()) return true;
  if (!terminalopen(error)) return false;
  // The terminal first, then whatever cleanup was registered before.
  addfatalcleanup(terminalclose);
  return true;
}

void stopterminalscreen() { terminalclose(); }

}  // namespace dunrik
