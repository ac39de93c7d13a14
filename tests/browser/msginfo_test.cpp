// The message information window (its line list with the 20-line cap and
// path continuation, the attribute and key lines, the received date of a
// message held for resubmission, the window and its sub-windows on the
// screen), the raw header, and the unsent messages (crash and server
// buffers, buffer names differing in case, a damaged buffer, unknown
// boards and missing copies).
#include <fstream>

#include "base/hooks.h"
#include "base/strings.h"
#include "browser/msginfo.h"
#include "browser/unsentlist.h"
#include "browser_fixture.h"
#include "msgbase/marks.h"
#include "msgbase/schema.h"

namespace dunrik::test {
namespace {

class MsgInfo : public BrowserFixture {
 protected:
  // Runs the routine with the keys; the screen as it stood when they ran
  // out (before the boxes closed on the way out) is kept.
  bool run(const std::string& keys, const std::function<void()>& routine)
  {
    shot.clear();
    return playrun(keys, [&] {
      auto inner = multi3;
      multi3 = [this, inner] {
        try {
          inner();
        } catch (const OutOfKeys&) {
          for (int y = 1; y <= screenlines; ++y) shot.push_back(row(y));
          throw;
        }
      };
      routine();
    });
  }
  // Whether some row of the kept screen holds the text.
  bool onscreen(const std::string& text) const
  {
    for (const std::string& r : shot)
      if (r.find(text) != std::string::npos) return true;
    return false;
  }
  std::vector<std::string> shot;
};

TEST_F(MsgInfo, LinesAttributesKeysAndDate)
{
  dbgo(mbase, FixtureBase::msgrec("Talk 01"));
  THeader hd;
  hd.empfaenger = {"/DUNRIK/TALK"};
  hd.betreff = "Subject";
  hd.absender = "a@example.org";
  hd.pfad = std::string(53, 'a') + std::string(53, 'b') + std::string(14, 'c');
  std::vector<std::string> l = msginfolines(hd, 20);
  const std::string path = getres2(459, 11) + " ", more = getres2(459, 12) + " ";
  const auto at = std::find_if(l.begin(), l.end(), [&](const std::string& s) { return s.rfind(path, 0) == 0; });
  ASSERT_NE(at, l.end());
  EXPECT_EQ(*at, path + std::string(53, 'a'));
  EXPECT_EQ(at[1], more + std::string(53, 'b'));
  EXPECT_EQ(at[2], more + std::string(14, 'c'));
  // Every optional line and a path of 1,000 characters: 20 lines at most,
  // the path's continuation lines go first.
  hd.fido_to = hd.realname = hd.organisation = hd.replyto = hd.msgid = hd.pm_bstat = hd.programm = "x";
  hd.datei = "f.zip";
  hd.references = {"r@x"};
  hd.komlen = 5;
  hd.attrib = 0x2012;
  hd.pfad = std::string(1000, 'p');
  for (std::size_t cap : {20u, 18u}) {
    l = msginfolines(hd, cap);
    EXPECT_EQ(l.size(), cap);
    EXPECT_EQ(l.back(), getres2(459, 22) + " 2012 - Crash File EB ");
  }
  EXPECT_EQ(attribline(0x3532), "3532 - Crash File Req-EB EB PM-Reply QuoteTo Control ");
  EXPECT_EQ(msginfokeys(false, false, false), " (D=" + getres2(459, 32) + ")");
  EXPECT_EQ(msginfokeys(true, true, true), " (E=" + getres2(459, 30) + ", R=" + getres2(459, 31) + ", S=" +
                                               getres2(459, 70) + ", D=" + getres2(459, 32) + ")");
  // Held for resubmission: the flag shows the resubmission date.
  dbwritenint(mbase, mb_empfdatum, ixdat("2612050800"));
  dbwritenint(mbase, mb_wvdatum, ixdat("2612010800"));
  dbflush(mbase);
  EXPECT_EQ(msginfodate(), "05.12.26");
  dbwritenint(mbase, mb_unversandt, 8);
  dbflush(mbase);
  EXPECT_EQ(msginfodate(), "01.12.26");
}

TEST_F(MsgInfo, WindowAndSubWindows)
{
  dbgo(mbase, FixtureBase::msgrec("Re^2: Question"));
  EXPECT_FALSE(run("", msg_info));
  EXPECT_TRUE(onscreen(getres2(459, 5) + " Re^2: Question"));
  EXPECT_TRUE(onscreen(getres2(459, 14) + " q1@example.com"));
  EXPECT_TRUE(onscreen(getres2(459, 29) + " (D=" + getres2(459, 32) + ") ..."));
  EXPECT_TRUE(onscreen(fileuppercase("mpuffer.") + "1"));
  // D shows the raw record, E is not offered for one recipient: it closes.
  EXPECT_FALSE(run("d", msg_info));
  EXPECT_TRUE(onscreen(getres2(459, 42)));
  EXPECT_TRUE(run("dxe", msg_info));
  // The crosspost has two recipients: E in the raw record opens the list.
  dbgo(mbase, FixtureBase::msgrec("Cross"));
  EXPECT_FALSE(run("de", msg_info));
  EXPECT_TRUE(onscreen("/DUNRIK/TALK"));
  EXPECT_TRUE(onscreen("/NET/RFC"));
  EXPECT_TRUE(run("de<Esc><Esc>", msg_info));
  // A private-mail board offers the spam rating; S shows it and the
  // information window closes with it.
  dbgo(mbase, FixtureBase::msgrec("Mail one"));
  EXPECT_FALSE(run("", msg_info));
  EXPECT_TRUE(onscreen("S=" + getres2(459, 70)));
  EXPECT_FALSE(run("s", msg_info));
  EXPECT_TRUE(onscreen(getres2(459, 72).substr(0, getres2(459, 72).find('%'))));
  EXPECT_TRUE(run("s<Esc>", msg_info));
  // The raw header in the lister.
  dbgo(mbase, FixtureBase::msgrec("Talk 07"));
  EXPECT_FALSE(run("", showheader));
  EXPECT_TRUE(onscreen("BET: Talk 07"));
  EXPECT_FALSE(onscreen("line"));
}

// --- unsent messages -----------------------------------------------------------

class UnsentList : public MsgInfo {
 protected:
  void SetUp() override
  {
    MsgInfo::SetUp();
    uihooks.rfehler.install([this](int nr) { errors.push_back(std::to_string(nr)); });
    uihooks.rfehler1.install([this](int nr, const std::string& s) { errors.push_back(std::to_string(nr) + " " + s); });
    uihooks.hinweis.install([this](const std::string& s) { notes.push_back(s); });
    // BOX is a ZConnect server.
    withtable("BOXEN", [](DB d) {
      dbappend(d);
      dbwritestr(d, "boxname", "BOX");
      dbwritestr(d, "dateiname", "BOX");
      dbwriteint(d, "netztyp", 2);
      dbflush(d);
    });
  }
  void TearDown() override
  {
    uihooks.rfehler.reset();
    uihooks.rfehler1.reset();
    uihooks.hinweis.reset();
    MsgInfo::TearDown();
  }
  void write(const std::string& name, const std::string& data) { std::ofstream(dir + "/" + name, std::ios::binary) << data; }
  static std::string talk(int n, const std::string& board = "/DUNRIK/TALK")
  {
    char subj[16], eda[32];
    std::snprintf(subj, sizeof subj, "Talk %02d", n);
    std::snprintf(eda, sizeof eda, "202612%02d%02d0000", 1 + n / 24, n % 24);
    return zconnect({board, "user" + std::to_string(n) + "@example.org", subj, eda,
                     "talk" + std::to_string(n) + "@example.org", "", "line\r\n"});
  }
  std::vector<std::string> markedsubjects()
  {
    std::vector<std::string> r;
    for (const markrec& m : marked) {
      dbgo(mbase, m.recno);
      r.push_back(dbreadstrn(mbase, mb_betreff));
    }
    std::sort(r.begin(), r.end());
    return r;
  }
  std::vector<std::string> errors, notes;
};

TEST_F(UnsentList, BuffersOfServersAndNodes)
{
  // A damaged buffer: its error names the server; the others are read.
  write("BOX.PP", "garbage line\r\n\r\n" + talk(5));
  write("box.pp", talk(5));
  // The crash buffer of 2457/280: one message found, one to an unknown
  // board, one without a copy left.
  write("09990118.cp", talk(4) + talk(4, "/NO/SUCH") + talk(4));
  markunsent();
  EXPECT_EQ(markedsubjects(), (std::vector<std::string>{"Talk 04", "Talk 05"}));
  EXPECT_EQ(errors, (std::vector<std::string>{"427 BOX", "426", "426"}));
  // The sizes must agree, unless the message is coded, signed or binary.
  errors.clear();
  std::filesystem::remove(dir + "/BOX.PP");
  std::filesystem::remove(dir + "/box.pp");
  std::string bigger = talk(4);
  bigger.replace(bigger.find("LEN: 6"), 6, "LEN: 7").append("x");
  write("09990118.cp", bigger);
  markunsent();
  EXPECT_TRUE(marked.empty());
  EXPECT_EQ(errors, (std::vector<std::string>{"426"}));
  FixtureBase::setmsgfield("Talk 04", mb_unversandt, 1 | 4);
  errors.clear();
  markunsent();
  EXPECT_EQ(markedsubjects(), (std::vector<std::string>{"Talk 04"}));
  EXPECT_TRUE(errors.empty());
}

TEST_F(UnsentList, TheViewOrANote)
{
  EXPECT_TRUE(run("", zeige_unversandt));
  EXPECT_EQ(notes, (std::vector<std::string>{getres(458)}));
  write("09990118.cp", talk(4));
  bs.markunversandt = false;
  EXPECT_FALSE(run("", zeige_unversandt));
  EXPECT_TRUE(onscreen("Talk 04"));
  // From inside the view it opened, the command does nothing.
  uvs_active = true;
  marked.clear();
  zeige_unversandt();
  EXPECT_TRUE(marked.empty());
  uvs_active = false;
}

}  // namespace
}  // namespace dunrik::test
