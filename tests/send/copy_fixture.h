// The copy list, its groups and the address checks on the headless
// screen: the configuration dialogs' scratch program directory with every
// table of the message base open, a ZConnect server configured, and small
// helpers that add servers, users, boards and short names.
#pragma once

#include <sys/stat.h>

#include <string>

#include "../config/config_fixture.h"
#include "base/settings.h"
#include "base/strings.h"
#include "database/database.h"
#include "database/dbindex.h"
#include "msgbase/schema.h"
#include "send/copylist.h"

namespace dunrik::send::test {

class CopyTest : public dunrik::test::ConfigUi {
 protected:
  void SetUp() override
  {
    ConfigUi::SetUp();
    for (const char* t : {"MSGS", "BRETTER", "USER", "BEZUEGE", "AUTOMSG", "SPAMFLT"}) createmsgbasetable(t);
    if (mimebase != nullptr) dbclose(mimebase);
    opendatabases();
    getfieldnumbers();
    ntused.fill(0);
    ntused[2] = 1;  // a ZConnect server: no ".ZER" completion
    defaultbox = "ZBOX";
    addbox("ZBOX", 2);
  }
  void TearDown() override
  {
    closedatabases();
    ConfigUi::TearDown();
  }
  static void adduser(const std::string& name, const std::string& box, int flags = 1, int codierer = 0,
                      const std::string& fwd = "")
  {
    dbappend(ubase);
    dbwritestr(ubase, "username", name);
    dbwritestr(ubase, "pollbox", box);
    dbwriteint(ubase, "userflags", flags);
    dbwriteint(ubase, "codierer", codierer);
    if (!fwd.empty()) dbwritexstr(ubase, "adresse", static_cast<uint32_t>(fwd.size() + 1), fwd);  // with its length byte
  }
  // name with its leading "/".
  static void addboard(const std::string& name, const std::string& box)
  {
    dbappend(bbase);
    dbwritestr(bbase, "brettname", "A" + name);
    dbwritestr(bbase, "pollbox", box);
  }
  static void addpseudo(const std::string& kurz, const std::string& lang)
  {
    withtable("PSEUDOS", [&](DB d) {
      dbappend(d);
      dbwritestr(d, "kurzname", kurz);
      dbwritestr(d, "langname", lang);
    });
  }
  static bool userexists(const std::string& name)
  {
    dbseek(ubase, 1, upper437(name));
    return dbfound();
  }
  std::string verteil() const { return dir + "/VERTEIL.DAT"; }
};

}  // namespace dunrik::send::test
