// What the file services ask of the floors above them: the list selector
// of the configuration dialogs (servers and systems). The program puts its
// picker in force at start-up (base/seam.h); tests put fakes derived from
// the null one.
#pragma once

#include <string>

#include "base/seam.h"

namespace dunrik {

class ServicesPicker {
 public:
  virtual ~ServicesPicker() = default;
  // Picks a server (typ 1) or a system (typ 3), starting on def; "" when
  // none was chosen.
  virtual std::string unisel(int typ, const std::string& def) = 0;
};

// Without the dialogs nothing is chosen.
class NullServicesPicker : public ServicesPicker {
 public:
  std::string unisel(int, const std::string&) override { return {}; }
};

extern Seam<ServicesPicker> servicespicker;

}  // namespace dunrik
