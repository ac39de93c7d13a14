// A new program directory with every table of the message base, for the
// benchmarks that fill one (the import, the POP3 journey).
#pragma once

#include <filesystem>
#include <string>

#include "app/startpassword.h"
#include "base/settings.h"
#include "msgbase/initdatabase.h"
#include "msgbase/schema.h"
#include "msgbase/upcalls.h"

namespace dunrik::bench {

// The start-password words of new tables made as the program makes them
// (in force from here on).
inline void usestartpasswords()
{
  class Startup final : public NullMsgbaseStartup {
   public:
    void initpwsystem() override { dunrik::initpwsystem(); }
  };
  static Startup startup;
  mbstartup.set(&startup);
}

// Makes home the program directory and creates its tables there (they are
// open afterwards: closedatabases() closes them).
inline void newprogramdir(const std::string& home)
{
  ownpath = home + "/";
  resetsettings();
  std::filesystem::create_directories(home + "/LOG");
  installmsgbasehooks();
  usestartpasswords();
  initdatabase();
}

}  // namespace dunrik::bench
