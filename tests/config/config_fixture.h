// The configuration dialogs on the headless screen: the application's
// boxes and English texts (test::AppBoxUi), a private program directory
// with the small tables of the message base and the run-long MIME table
// open, numbered error boxes and tones recorded, keys handed out while a dialog
// waits.
#pragma once

#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "../app/appbox_fixture.h"
#include "../ui/keyscript.h"
#include "base/fileio.h"
#include "base/settings.h"
#include "base/uihooks.h"
#include "config/lists/unisel.h"
#include "database/database.h"
#include "database/dbindex.h"
#include "msgbase/handles.h"
#include "msgbase/upcalls.h"
#include "msgbase/schema.h"
#include "platform/screen.h"
#include "../base/basefakes.h"

namespace dunrik::test {

class ConfigUi : public AppBoxUi {
 protected:
  void SetUp() override
  {
    AppBoxUi::SetUp();
    ownpath = dir + "/";
    logpath = dir + "/";
    installmsgbasehooks();
    masksetwrapmode(endonlast);  // as the program sets every form up
    for (const char* t : {"BOXEN", "GRUPPEN", "SYSTEME", "PSEUDOS", "MIMETYP"}) createmsgbasetable(t);
    dbopen(mimebase, msgbasefile("MIMETYP"), dbFlagIndexed);
    // The boxes in force before (the real ones when the test put them in).
    BaseScreen* const before = dynamic_cast<FakeScreen*>(basescreen.current()) ? nullptr : basescreen.current();
    fakescreen().rfehler_ = [this, before](int nr) {
      errors.push_back(nr);
      if (realboxes && before) before->rfehler(nr);
    };
    fakescreen().rfehler1_ = [this, before](int nr, const std::string& s) {
      errors.push_back(nr);
      errortexts.push_back(s);
      if (realboxes && before) before->rfehler1(nr, s);
    };
    fakescreen().errsound_ = [this, before] {
      ++errsounds;
      if (before) before->errsound();
    };
  }
  void TearDown() override
  {
    if (mimebase != nullptr) dbclose(mimebase);
    AppBoxUi::TearDown();
  }

  // A screen of lines rows (80 columns).
  void screensize(int lines)
  {
    screenlines = lines;
    screen.setdisplaysize(80, lines);
    syssetscreensize(lines, 80);
  }
  void addbox(const std::string& name, int nt, const std::string& user = "", const std::string& komm = "")
  {
    withtable("BOXEN", [&](DB d) {
      dbappend(d);
      dbwritestr(d, "boxname", name);
      dbwritestr(d, "dateiname", name.substr(0, 8));
      dbwriteint(d, "netztyp", nt);
      dbwritestr(d, "username", user);
      dbwritestr(d, "kommentar", komm);
    });
  }
  // The text of screen row y, code page 437 bytes, trailing blanks kept.
  static std::string row(int y) { return cells(1, y, 80); }
  // The first row holding text, 0 for none (every row of the screen).
  static int rowof(const std::string& text)
  {
    for (int y = 1; y <= screenlines; ++y)
      if (row(y).find(text) != std::string::npos) return y;
    return 0;
  }

  bool realboxes = false;  // error boxes shown (and waiting for a key), not only recorded
  std::vector<int> errors;
  std::vector<std::string> errortexts;
  int errsounds = 0;
};

}  // namespace dunrik::test
