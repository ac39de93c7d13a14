// What the file services ask of the floors above them: the list selector
// of the configuration dialogs (servers and systems) and the user pick
// list of the browser. src/main installs them; tests install fakes.
#pragma once

#include <string>

#include "base/hook.h"

namespace dunrik {

struct ServicesHooks {
  ServicesHooks();
  void reset();
  // Picks a server (typ 1) or a system (typ 3), starting on def; "" when
  // none was chosen. Fallback: "".
  Hook<std::string(int typ, const std::string& def)> unisel;
};
extern ServicesHooks serviceshooks;

}  // namespace dunrik
