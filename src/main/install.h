// Installs the routines of every unit into the hooks the lower units and
// the start-up call, before the start-up runs.
#pragma once

#include "app/upcalls.h"
#include "base/seam.h"

namespace dunrik {

void installprogramhooks();
// The program's answers to the application frame (main/appanswers.cpp).
void installappanswers();

// The program's answers to the application frame in force for the life of
// the object, the ones before it afterwards (a run that needs the real
// editor, viewer keys, netcalls and dialogs without the whole start-up).
class ScopedAppAnswers {
 public:
  ScopedAppAnswers();
  ScopedAppAnswers(const ScopedAppAnswers&) = delete;
  ScopedAppAnswers& operator=(const ScopedAppAnswers&) = delete;

 private:
  ScopedSeam<AppEditor> editor_;
  ScopedSeam<AppNetcalls> netcalls_;
  ScopedSeam<AppBrowser> browser_;
  ScopedSeam<AppConfigDialogs> configdialogs_;
  ScopedSeam<AppServices> services_;
  ScopedSeam<AppStartup> startup_;
};

}  // namespace dunrik
