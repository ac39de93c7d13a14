// A message base, a server and a headless screen for the netcall tests:
// the English texts, boxes recorded as "E<number> <text>" lines, the clock
// at a fixed time, and helpers that write ZConnect buffers and the unsent
// copies of an outgoing buffer.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "../msgbase/upcallfakes.h"
#include "../msgbase/msgbase_testutil.h"
#include "netcallfakes.h"
#include "../ui/english_texts.h"
#include "app/boxpar.h"
#include "app/language.h"
#include "base/datetime.h"
#include "base/upcalls.h"
#include "database/dbindex.h"
#include "msgbase/control.h"
#include "msgbase/upcalls.h"
#include "msgbase/import.h"
#include "msgbase/store.h"
#include "platform/path.h"
#include "platform/screen.h"
#include "platform/screen_headless.h"
#include "../base/basefakes.h"

namespace dunrik::test {

// One ZConnect message to recipient emp.
inline std::string zmsg(const std::string& emp, const std::string& betreff, const std::string& mid,
                        const std::string& body = "Hello\r\n", const std::string& extra = "")
{
  return "EMP: " + emp + "\r\nABS: me@box.de (Me)\r\nBET: " + betreff +
         "\r\nEDA: 20261210120000W+0\r\nMID: " + mid + "\r\n" + extra + "LEN: " + std::to_string(body.size()) +
         "\r\n\r\n" + body;
}

class NetcallFixture : public MsgbaseTest {
 protected:
  void SetUp() override
  {
    MsgbaseTest::SetUp();
    texts = std::make_unique<EnglishTexts>();
    installed.emplace(screen);
    nc.emplace();
    setdwtimezone("W+0");
    setwallclock([] { return std::time_t(1796904000); });  // 2026-12-10 12:00 UTC
    std::filesystem::create_directories(path("LOG"));
    getablsizes();
    resetimport();
    netbrett = "$/Netzanruf";
    fakescreen().trfehler_ = [this](int nr, int) { errors.push_back("E" + std::to_string(nr)); };
    fakescreen().trfehler1_ = 
        [this](int nr, const std::string& s, int) { errors.push_back("E" + std::to_string(nr) + " " + s); };
    fakescreen().rfehler_ = [this](int nr) { errors.push_back("E" + std::to_string(nr)); };
  }
  void TearDown() override
  {
    if (::chdir("/") != 0) ADD_FAILURE() << "chdir";  // a test may have gone into dir
    resetimport();
    nc.reset();
    installed.reset();
    texts.reset();
    MsgbaseTest::TearDown();
  }

  // A server row and its parameter file, with settings a call accepts.
  void addbox(const std::string& name, const std::string& file, int nt, const std::function<void(BoxRec&)>& set = {})
  {
    withtable("BOXEN", [&](DB d) {
      dbappend(d);
      dbwritestr(d, "boxname", name);
      dbwritestr(d, "dateiname", file);
      dbwriteint(d, "netztyp", nt);
      dbwritestr(d, "domain", "box.de");
      dbwritestr(d, "kommentar", "the " + name);
    });
    BoxRec bp;
    defaultboxpar(static_cast<uint8_t>(nt), &bp);
    bp.boxname = name;
    bp.pointname = "me";
    bp.passwort = "secret";
    bp.uparcer = "pack $UPFILE $PUFFER";
    bp.downarcer = "unpack $DOWNFILE";
    spit(path(file + ".SCR"), "");
    bp.script = path(file + ".SCR");
    for (auto& w : bp.exclude) w = {kFreeSlot, kFreeSlot};
    if (set) set(bp);
    ASSERT_TRUE(writebox(file, &bp));
  }

  // Files the outgoing buffer pp to the base as the composer does: every
  // message a copy with its unsent flag.
  void storeoutgoing(const std::string& pp)
  {
    spit(path("OUTCOPY.ZER"), pp);
    ASSERT_TRUE(puffereinlesen(path("OUTCOPY.ZER"), "BOX", false, true, false, 0, true));
  }
  // MSGS rows with the unsent flag, and all rows of the board brett.
  int unsent()
  {
    int n = 0;
    dbsetindex(mbase, 0);
    for (dbgotop(mbase); !dbeof(mbase); dbnext(mbase)) n += dbreadintn(mbase, mb_unversandt) & 1;
    return n;
  }
  int rowsofboard(const std::string& board)
  {
    dbseek(bbase, 1, fnupper("A" + board));
    if (!dbfound()) return 0;
    const std::string key = mbrettd('A', bbase);
    int n = 0;
    dbsetindex(mbase, 0);
    for (dbgotop(mbase); !dbeof(mbase); dbnext(mbase)) n += dbreadstrn(mbase, mb_brett) == key;
    return n;
  }
  bool exists(const std::string& name) const { return std::filesystem::exists(path(name)); }
  // All MSGS rows.
  int rows()
  {
    int n = 0;
    dbsetindex(mbase, 0);
    for (dbgotop(mbase); !dbeof(mbase); dbnext(mbase)) ++n;
    return n;
  }
  // The netcall reports the driver posts are kept in reports, not sent.
  void recordreports()
  {
    fakecomposer().dosend = [this](const SendRequest& a) {
      reports.push_back(slurp(dospath(a.datei)));
      return true;  // posted
    };
  }
  std::vector<std::string> reports;

  std::unique_ptr<EnglishTexts> texts;
  HeadlessScreen screen;
  std::optional<ScreenBackendScope> installed;
  // What the netcall layer asks of others, in force for each test.
  std::optional<FakeNetcall> nc;
};

}  // namespace dunrik::test
