/*
 * Checks how settings become the header list of the message view and which key procedures initvar
 * puts in place. setheader parses words and setdefaultheader derives the list from the showmsg
 * switches; both fill the global extraktheader, which the header view then turns into text lines
 * through a sink. The key test plugs one recorder into the browser, editor and services seams,
 * calls the installed procedures and compares the order of the calls. Since all of this is global
 * state, the fixture resets it after each test, and a test that switches the resource file has to
 * switch it back.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/cmdline.h"
#include "../msgbase/upcallfakes.h"
#include "app/config.h"
#include "app/extprog.h"
#include "app/runstate.h"
#include "app/upcalls.h"
#include "base/resource.h"
#include "base/settings.h"
#include "base/strings.h"
#include "msgbase/headerview.h"
#include "msgbase/marks.h"
#include "ui/helpkeys.h"
#include "ui/helpstack.h"
#include "ui/keyloop.h"
#include "ui/lineedit.h"

namespace dunrik {
namespace {

class RunState : public ::testing::Test {
 protected:
  void SetUp() override
  {
    if (!resisopen()) openresource(std::string(DUNRIK_BINARY_DIR) + "/TAMRIX-D.RES");
    resetsettings();
  }
  void TearDown() override
  {
    resetrunhooks();
    resetunder("msgbase/upcalls/");
    resethelpstack();
    resetcmdline();
    resetsettings();
    resetkeyloop();
  }
  std::vector<uint8_t> list() const
  {
    // anz is the index of the last entry, not a count: anz 1 gives two codes, and -1 gives an
    // empty vector.
    return {extraktheader.v.begin(), extraktheader.v.begin() + (extraktheader.anz + 1)};
  }
};

TEST_F(RunState, HeaderListFromTokens)
{
  // The list holds the view's item codes, whatever line of page 222 names the word.
  setheader(" EMP  KOP NIX ");
  EXPECT_EQ(list(), (std::vector<uint8_t>{1, 25}));
  setheader("");
  EXPECT_EQ(extraktheader.anz, -1);

  setdefaultheader();  // only ShowMsgSize set: no ROT, no MID
  EXPECT_EQ(list(), (std::vector<uint8_t>{1, 25, 18, 2, 14, 13, 15, 17, 3, 20, 19, 4, 7, 10, 24, 26, 16, 28, 0}));
  // With path and id on and the size off, codes 5 and 6 come in after 19, and 7 drops out.
  showmsgpath = showmsgid = true;
  showmsgsize = false;
  setdefaultheader();
  EXPECT_EQ(list(), (std::vector<uint8_t>{1, 25, 18, 2, 14, 13, 15, 17, 3, 20, 19, 5, 6, 4, 10, 24, 26, 16, 28, 0}));

  // More known words than the list holds: the rest is ignored.
  std::string many;
  for (int i = 0; i < 60; ++i) many += "EMP ";
  setheader(many);
  // Repeated words are each taken, and 40 is the last index, so 41 of the 60 words are kept.
  EXPECT_EQ(extraktheader.anz, 40);
}

// The default list shown through the header view, in both languages: the
// lines in the list's order, the copies line included, the separator last.
TEST_F(RunState, DefaultHeaderViewInBothLanguages)
{
  for (const std::string& res : {std::string(DUNRIK_BINARY_DIR) + "/TAMRIX-D.RES", std::string(DUNRIK_BINARY_DIR) + "/TAMRIX-E.RES"}) {
    SCOPED_TRACE(res);
    closeresource();
    openresource(res);
    resetsettings();
    setdefaultheader();
    THeader hd;
    hd.empfaenger = {"to@x.example"};
    hd.kopien = {"cc@x.example"};
    hd.absender = "from@x.example";
    hd.betreff = "Subject";
    hd.datum = "2612141230W+0";
    hd.pfad = "path!elsewhere";
    hd.references = {"ref@x.example"};
    hd.msgid = "id@x.example";
    hd.groesse = 42;
    struct : HeaderViewSink {
      std::vector<std::string> lines;
      void writeline(const std::string& l, bool) override
      {
        lines.push_back(l);
        lastseparator = l.rfind("-----", 0) == 0;
      }
    } out;
    HeaderViewData d;
    d.hd = &hd;
    writeheaderview(out, d);
    const auto gr = [](int n) { return getres2(361, n); };
    // Path, reference and message id are filled in above but give no line, so seven lines remain,
    // the separator included.
    ASSERT_EQ(out.lines.size(), 7u);
    EXPECT_EQ(out.lines[0], gr(2) + "to@x.example");
    EXPECT_EQ(out.lines[1], gr(28) + "cc@x.example");
    EXPECT_EQ(out.lines[2], gr(6) + "from@x.example");
    EXPECT_EQ(out.lines[3], gr(5) + "Subject");
    EXPECT_EQ(out.lines[4].rfind(gr(9), 0), 0u);
    EXPECT_EQ(out.lines[5], reps(gr(11), "42"));
    EXPECT_EQ(out.lines[6], std::string(78, '-'));
  }
  // SetUp opens a resource only when none is open, so without this the next test would run with
  // TAMRIX-E.RES.
  closeresource();
  openresource(std::string(DUNRIK_BINARY_DIR) + "/TAMRIX-D.RES");
}

// The key procedures of the floors above, recorded.
struct KeyRecorder : NullAppBrowser, NullAppEditor, NullAppServices {
  void kalender() override { calls.push_back("kalender"); }
  void scsaver() override { calls.push_back("scsaver"); }
  void screenshot() override { calls.push_back("screenshot"); }
  void edittext() override { calls.push_back("edittext"); }
  void notepad() override { calls.push_back("notepad"); }
  void nodelistseek() override { calls.push_back("nodelistseek"); }
  std::vector<std::string> calls;
};

TEST_F(RunState, InitvarInstallsTheKeyProcedures)
{
  KeyRecorder keys;
  const ScopedSeam<AppBrowser> browser(appbrowser, keys);
  const ScopedSeam<AppEditor> editor(appeditor, keys);
  const ScopedSeam<AppServices> services(appservices, keys);
  std::vector<std::string>& calls = keys.calls;
  int zone = 0;
  fakeservices().setfidodefaults = [&](uint16_t z, uint16_t, uint16_t) { zone = z; };
  parmaus = true;
  kludges = false;
  mysection = "";

  initvar();
  EXPECT_EQ(mysection, "Linux");
  EXPECT_TRUE(usenewcfg && kludges && clipboard);
  EXPECT_TRUE(iomaus);
  EXPECT_EQ(mausfx, 8);
  EXPECT_EQ(static_cast<unsigned char>(fchar), 250);
  EXPECT_GE(marked.capacity(), kMaxMarks);
  EXPECT_EQ(helppage(), 1);
  EXPECT_EQ(zone, 2);

  // The help keys, the shell and the save command are this program's own.
  const auto is = [](const Proc& p, void (*f)()) {
    // target() yields null unless the stored callable is exactly a plain function pointer, so a
    // lambda wrapped around hilfe would not match.
    const auto* t = p.target<void (*)()>();
    return t && *t == f;
  };
  EXPECT_TRUE(is(fnproc[0][1], hilfe));
  EXPECT_TRUE(is(fnproc[3][1], hilfealt));
  EXPECT_TRUE(is(fnproc[0][9], dosshell));
  EXPECT_TRUE(is(altproc[3].funktion, cfgsave));
  const std::string altscans = "\x25\x78\x1f\x12\x31\x17\x14";
  for (int i = 1; i <= 7; ++i) {
    // The expected key is a zero byte followed by the scan code; the zero is built separately
    // because inside a literal it would end the string.
    EXPECT_EQ(altproc[i].schluessel, std::string(1, '\0') + altscans[i - 1]) << i;
    // Entry 3 is cfgsave, which would write the configuration file, so only the other six are
    // called.
    if (i != 3) altproc[i].funktion();
  }
  scsaveadr();
  EXPECT_EQ(calls, (std::vector<std::string>{"kalender", "scsaver", "edittext", "nodelistseek", "screenshot",
                                             "notepad", "scsaver"}));

  // A program on Alt+F1 takes the key from the alternative help.
  fkeys[kAltGroup][0].prog = "prog.exe";
  // fkeys counts the keys from 0 and fnproc from 1, so fkeys[kAltGroup][0] and fnproc[3][1] mean
  // the same key.
  setaltfkeys();
  EXPECT_FALSE(fnproc[3][1]);
  EXPECT_FALSE(fnproc[3][10]);
  fkeys[kAltGroup][0].prog.clear();
  setaltfkeys();
  ASSERT_TRUE(fnproc[3][1]);
}

}  // namespace
}  // namespace dunrik
