// A new program directory with every table of the message base, for the
// benchmarks that fill one (the import, the POP3 journey), and a server in
// it.
#pragma once

#include <filesystem>
#include <string>

#include "app/startpassword.h"
#include "base/settings.h"
#include "database/database.h"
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

// Adds the server NAME (its file NAME too) of net type nettype to the open
// tables and makes it the default server of this process; the program,
// finding a server, starts without asking for a first one and writes the
// server file with the defaults unless the caller wrote one.
inline void addserver(const std::string& name, int nettype, const std::string& user, const std::string& point,
                      const std::string& domain)
{
  withtable("BOXEN", [&](DB d) {
    dbappend(d);
    dbwritestr(d, "boxname", name);
    dbwritestr(d, "dateiname", name);
    dbwriteint(d, "netztyp", nettype);
    dbwritestr(d, "username", user);
    dbwritestr(d, "pointname", point);
    dbwritestr(d, "domain", domain);
  });
  defaultbox = name;
}

}  // namespace dunrik::bench
