// The send dialog on the headless screen (English texts) over a scratch
// message base with ZConnect, RFC, Fido, MausTausch and MagicNET servers:
// the button rows per net type, the errors and the hint of the actions,
// the priority cycle, parking with Esc, the size limit's "!", deferred
// sending's record and the original-recipient lines of a parked text.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "base/appservices.h"
#include "base/resource.h"
#include "base/settings.h"
#include "base/strings.h"
#include "dosend_fixture.h"
#include "msgbase/des.h"
#include "pgp_fixture.h"
#include "send/deferred.h"
#include "send/senddialog.h"
#include "../base/basefakes.h"

namespace dunrik::send::test {
namespace {

using dunrik::test::chars;
using dunrik::test::operator+;

// What the screen shows of a button row: the labels, one blank apart.
std::string labels(std::string row)
{
  std::string r;
  // Only the by-value copy is changed. Arrows, frame bars and runs of blanks all end up as gaps
  // for the word split, so "\x10Send\x11  \x10Abort\x11" becomes "Send Abort".
  for (char& c : row)
    if (c == '\x10' || c == '\x11' || c == '\xB3') c = ' ';
  std::istringstream in(row);
  for (std::string w; in >> w;) r += (r.empty() ? "" : " ") + w;
  return r;
}

// The tests share one pattern: senddlg queues keys and runs dosend, and the idle callback looks at
// the screen before each key. The MBOX and OBOX servers are added here; ZBOX, UBOX and 2:240/1 are
// used without being set up in this class, so the base fixture has to provide them.
class SendDialogTest : public DoSendTest {
 protected:
  void SetUp() override
  {
    DoSendTest::SetUp();
    installsenddialog();
    addbox("MBOX", 20);
    setbox("MBOX", 20, "hans", "punkt", "", "Hans Maus");
    addbox("OBOX", 3);
    setbox("OBOX", 3, "hans", "punkt", "", "Hans Maus");
    // Hints are collected instead of shown, so a test can compare both their number and their
    // text.
    fakescreen().hinweis_ = [this](const std::string& t) { hints.push_back(t); };
    // SizeThresholds writes a tiny limit into pmlimits. Every test starts with cleared limits,
    // otherwise a short text could trigger the size question and swallow keys meant for the
    // dialog.
    pmlimits = {};
  }
  // A send of a short text through box with the dialog, keys typed into
  // it; onidle sees the screen before each key.
  bool senddlg(bool pm, const std::string& empf, const std::string& box, std::vector<taste> keys,
               std::function<void()> onidle = {}, bool binary = false)
  {
    // The box goes into next, not into the request. An empty string, as in the board test with
    // "VA", forces no server.
    next.forcebox = box;
    SendRequest a = args(pm, text("m.txt", "Hello\r\n"), empf, "Subject");
    a.sendbox = true;
    a.binary = binary;
    // The keys have to be queued before dosend, which runs the whole dialog and returns only when
    // it is finished.
    play(std::move(keys), std::move(onidle));
    return dosend(a);
  }
  // The button row of the dialog (the row holding text).
  static std::string buttonrow(const std::string& text)
  {
    // Screen rows count from 1, so 0 means the text is not on the screen, and the caller gets an
    // empty string to compare.
    const int y = rowof(text);
    return y == 0 ? std::string() : labels(row(y));
  }
  std::vector<std::string> hints;
};

// The keys are M, Esc, A. Before the first key the main row is on the screen, before the second
// the option row that M opened; Esc leads back and A aborts. The expected rows therefore depend on
// the callback's turn count.
TEST_F(SendDialogTest, ButtonRowsPerNetType)
{
  struct Row {
    const char* box;
    bool pm;
    const char* empf;
    const char* mainrow;
    const char* optionrow;
  };
  addboardin("/FIDO/AREA", "2:240/1");
  const Row rows[] = {
      {"2:240/1", true, "Otto@2:240/5", "Send Abort Intern More Subject Server Encode Edit",
       "Park Later Ack Signature Delete Crash PGP Back"},
      {"MBOX", true, "otto@maus.example", "Send Abort Intern More Subject Server Encode Attach Edit",
       "Park Later Ack Signature Delete MausNet Local Back"},
      {"ZBOX", true, "otto@zbox", "Send Abort Intern More Subject Server Encode Attach Edit",
       "Park Later Ack Signature Delete Priority Extra PGP Back"},
      {"UBOX", true, "otto@example.com", "Send Abort Intern More Subject Server Encode Attach Edit",
       "Park Later Ack Signature Delete Priority Extra PGP Back"},
      {"OBOX", true, "otto@obox", "Send Abort Intern More Subject Server Encode Attach Edit",
       "Park Later Ack Signature Delete Back"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.box);
    std::string mainrow, optionrow, hint;
    int turn = 0;
    EXPECT_FALSE(senddlg(r.pm, r.empf, r.box, chars("M") + std::vector<taste>{keyesc} + chars("A"), [&] {
      ++turn;
      if (turn == 1) mainrow = buttonrow("Abort");
      if (turn == 2) optionrow = buttonrow("Park");
      if (turn == 2) {
        // The whole row is read, not just the place where the hint was found. Remains of a longer
        // hint painted earlier would survive the trim and make the comparison fail.
        hint = row(rowof(getres2(603, 1)));
        for (char& c : hint)
          if (c == '\xB3' || c == '\xBA') c = ' ';  // the frame
        hint = trim(hint);
      }
    }));
    EXPECT_EQ(mainrow, r.mainrow);
    EXPECT_EQ(optionrow, r.optionrow);
    // The option row's hint covers the first row's hints whole.
    EXPECT_EQ(hint, getres2(603, 1));
  }
  // All runs ended with Abort, so none of them may have stored a message.
  EXPECT_EQ(msgcount(), 0);
}

// The button row stays inside the box's frame in both languages, the
// longer German row closer together.
TEST_F(SendDialogTest, TheButtonRowStaysInsideTheFrame)
{
  for (const char* lang : {"E", "D"}) {
    // The texts come from whichever resource is open, so it is swapped before the expected labels
    // are read and before the dialog is painted.
    closeresource();
    openresource(std::string(DUNRIK_BINARY_DIR) + "/TAMRIX-" + lang + ".RES");
    SCOPED_TRACE(lang);
    // The expected row is built from the same resource strings the language supplies: '^' is
    // dropped and commas become blanks, so "^Send,^Abort" would give "Send Abort".
    std::string wanted = getres2(611, 28) + "," + getres2(611, 29);
    std::erase(wanted, '^');
    std::replace(wanted.begin(), wanted.end(), ',', ' ');
    std::string framed = "(not seen)";
    EXPECT_FALSE(senddlg(true, "otto@example.com", "UBOX", chars("A"), [&] {
      // The row is searched by its second label, cut out between the first and second blank,
      // because a fixed English word would not be found in German.
      const auto second = wanted.find(' ') + 1;
      const int y = rowof(wanted.substr(second, wanted.find(' ', second) - second));
      // Leaving early keeps "(not seen)" in framed, so a failure tells a missing row from one that
      // has run over the frame.
      if (y == 0) return;
      const std::string r = row(y);
      // The first and last frame characters must be two different ones. If the labels had
      // overwritten the right frame, both searches would hit the left one and framed would say so.
      const auto l = r.find_first_of("\xB3\xBA"), rr = r.find_last_of("\xB3\xBA");
      framed = l == std::string::npos || l == rr ? "(no right frame)" : labels(r.substr(l, rr - l + 1));
    }));
    EXPECT_EQ(framed, wanted);
  }
}

TEST_F(SendDialogTest, ABoardMessageMovedToAFidoServerGetsTheToLine)
{
  addboardin("/TALK", "ZBOX");
  // This hook answers the server choice that V opens; the typed keys only have to start it.
  lists.onpickserver = [](const std::string&) { return std::string("2:240/1"); };
  bool toline = false, fidorow = false;
  int turn = 0;
  // Server, then (the box rebuilt) abort.
  fidoto = brettalle;
  EXPECT_FALSE(senddlg(false, "A/TALK", "", chars("VA"), [&] {
    // Turn 1 is the dialog as first built for ZBOX. Turn 2, before A, is the one rebuilt for the
    // Fido server, and only that one is judged.
    if (++turn != 2) return;
    toline = rowof("To   ") != 0 && rowof("All") != 0;
    fidorow = buttonrow("Abort").find("Attach") == std::string::npos;
  }));
  EXPECT_TRUE(toline);
  EXPECT_TRUE(fidorow);
  EXPECT_TRUE(errors.empty());
}

TEST_F(SendDialogTest, ErrorsAndHintInTheirSituations)
{
  // One row is one run: prepare sets the situation, the keys trigger the action, and the final A
  // must still abort the dialog, which shows that the error left it usable.
  struct Case {
    const char* name;
    bool pm;
    const char* empf;
    const char* box;
    std::vector<taste> keys;
    std::function<void()> prepare;
    std::vector<int> errors;
    bool binary = false;
  };
  addboardin("/TALK", "ZBOX");
  addboardin("/FIDO/AREA", "2:240/1");
  addboardin("/MAUS/A", "MBOX");
  addbox("M2BOX", 20);
  setbox("M2BOX", 20, "hans", "punkt", "", "Hans Maus");
  // The two servers have the same net type but different board prefixes, so moving /MAUS/A from
  // one to the other fails on the prefix (637) and not on the net type (629).
  text("MBOX.BFG", "MagicBrett=/MAUS/\r\n");
  text("M2BOX.BFG", "MagicBrett=/OTHER/\r\n");
  auto pick = [this](const char* box) {
    // Only the pointer is captured. That holds because the callers pass string literals, which
    // outlive the hook.
    return [this, box] { lists.onpickserver = [box](const std::string&) { return std::string(box); }; };
  };
  // The keys that attach a file in the dialog, then the others.
  auto attached = [this](const std::vector<taste>& then) {
    std::vector<taste> k = chars("TAF");
    // text() writes the file and returns its path, which is then typed one character per key. The
    // file is created while the table is built, before the first run.
    for (const char c : text("b.txt", "beta\r\n")) k.emplace_back(1, c);
    k.push_back(keycr);
    // N ends the attachment list and must come before the other keys, which are meant for the main
    // button row.
    for (const std::vector<taste>& more : {chars("N"), then}) k.insert(k.end(), more.begin(), more.end());
    return k;
  };
  const Case cases[] = {
      {"subject of a file attach", true, "otto@zbox", "ZBOX", chars("UA"), [this] { next.fileattach = true; }, {610}},
      {"server of an internal board", false, "A/TALK", "ZBOX", chars("VA"), [] { intgruppe = 2; }, {611}},
      {"mail moved to another net's server", true, "otto@zbox", "ZBOX", chars("VA"), pick("2:240/1"), {629}},
      {"board level differs", false, "A/MAUS/A", "MBOX", chars("VA"), pick("M2BOX"), {637}},
      {"binary to a server without binaries", false, "A/TALK", "ZBOX", chars("VA"), pick("OBOX"), {609}, true},
      {"park a binary", true, "otto@zbox", "ZBOX", chars("MPA"), {}, {612}, true},
      {"later with copies", true, "otto@zbox", "ZBOX", chars("MLA"),
       [this] { next.sendempflist = {"anna@zbox"}; }, {613}},
      {"later with an attachment", true, "otto@zbox", "ZBOX", attached(chars("MLA")), {}, {618}},
      {"receipt on a board", false, "A/TALK", "ZBOX", chars("MKA"), {}, {614}},
      {"priority on a board", false, "A/TALK", "ZBOX", chars("MRA"), {}, {615}},
      {"crash on a board", false, "A/FIDO/AREA", "2:240/1", chars("MCA"), {}, {615}},
      {"crash from the first row by its letter", false, "A/FIDO/AREA", "2:240/1", chars("YA"), {}, {615}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // An earlier row may have changed the picker or intgruppe, so both are put back first. prepare
    // runs after that, or its settings would be lost.
    lists.onpickserver = nullptr;
    intgruppe = 1;
    errors.clear();
    if (c.prepare) c.prepare();
    EXPECT_FALSE(senddlg(c.pm, c.empf, c.box, c.keys, {}, c.binary));
    // The full list is compared, so a second error following the expected one fails as well.
    EXPECT_EQ(errors, c.errors);
  }
  // A new recipient on a server of another net type while a server is
  // forced: the hint, and the forced server is dropped.
  hints.clear();
  errors.clear();
  std::string forced = "?";
  int turn = 0;
  EXPECT_FALSE(senddlg(true, "otto@zbox", "ZBOX", chars("R") + chars("/FIDO/AREA") + chars("\r") + chars("A"), [&] {
    // R, the ten characters of "/FIDO/AREA", Enter and A make 13 keys. Turn 13 comes before A,
    // when Enter has already taken the new recipient.
    if (++turn == 13) forced = sendstate.forcebox;
  }));
  ASSERT_EQ(hints.size(), 1u);
  EXPECT_EQ(hints[0], getres(623));
  EXPECT_EQ(forced, "");
  EXPECT_EQ(msgcount(), 0);
}

TEST_F(SendDialogTest, AnEmptySubject)
{
  // In the keys, Enter leaves the subject empty. Y or N answers the question that private mail
  // gets, and the last A aborts the dialog where it is reached. A board message stops at error 635
  // without a question.
  struct Row {
    bool pm;
    std::vector<taste> keys;
    std::vector<int> errors;
    bool dialog;  // the send dialog was reached
  };
  addboardin("/TALK", "ZBOX");
  const Row rows[] = {
      {false, chars("\r"), {635}, false},
      {true, chars("\rYA"), {}, true},   // private mail: sent without subject when confirmed
      {true, chars("\rN"), {}, false},
  };
  for (const Row& r : rows) {
    errors.clear();
    bool dialog = false;
    next.forcebox = "ZBOX";
    SendRequest a = args(r.pm, text("m.txt", "Hello\r\n"), r.pm ? "otto@zbox" : "A/TALK", "");
    a.sendbox = a.betreffbox = true;
    std::string subjectrow;
    play(r.keys, [&] {
      // The flag stays set once the dialog has been seen, since later screens may no longer show
      // it.
      dialog = dialog || rowof("Recipient") != 0;
      // The row is kept from its first appearance, which is the subject box; the send dialog may
      // show the same label later.
      if (subjectrow.empty() && rowof(getres2(611, 7)) != 0) subjectrow = row(rowof(getres2(611, 7)));
    });
    // No row sends anything: the first two keys lists without a final A end before the dialog, the
    // other is aborted in it.
    EXPECT_FALSE(dosend(a));
    EXPECT_EQ(errors, r.errors);
    EXPECT_EQ(dialog, r.dialog);
    // The subject field ends inside the box: both side frames stand.
    EXPECT_EQ(std::count_if(subjectrow.begin(), subjectrow.end(), [](char c) { return c == '\xB3' || c == '\xBA'; }),
              2)
        << subjectrow;
  }
}

TEST_F(SendDialogTest, TheSmallForms)
{
  // The RFC priority: the text typed is one of the pick list's.
  int prio = -1;
  // The callback overwrites prio before every key, so the value left over is the one seen before
  // A, after Enter has closed the form.
  senddlg(true, "otto@example.com", "UBOX", chars("MRnormal\rA"), [&] { prio = currentsend()->req.rfcprio; });
  EXPECT_EQ(prio, 3);
  // PGP options: without PGP an error; on Fido a toggle of signing.
  usepgp = false;
  errors.clear();
  senddlg(true, "otto@zbox", "ZBOX", chars("MGA"));
  EXPECT_EQ(errors, std::vector<int>{633});
  usepgp = true;
  bool signing = false;
  // As with the priority, the last look counts: signing must be on the screen after G, just before
  // A.
  senddlg(true, "Otto@2:240/5", "2:240/1", chars("MGA"), [&] { signing = rowof(getres2(604, 11)) != 0; });
  EXPECT_TRUE(signing);
  usepgp = false;
  // Extra header data of ZConnect private mail: reply-to and keywords only.
  bool replyto = false, followup = true;
  int turn = 0;
  senddlg(true, "otto@zbox", "ZBOX", chars("MX") + std::vector<taste>{keyesc} + chars("A"), [&] {
    // The third key is Esc, so at this turn the form opened by X is still on the screen. followup
    // starts as true, so the test also fails if this turn is never reached.
    if (++turn != 3) return;
    replyto = rowof(trim(getres2(616, 5))) != 0;
    followup = rowof(trim(getres2(616, 1))) != 0;
  });
  EXPECT_TRUE(replyto);
  EXPECT_FALSE(followup);
}

TEST_F(SendDialogTest, PriorityCyclesForPrivateMail)
{
  std::vector<int> seen;
  int turn = 0;
  senddlg(true, "otto@zbox", "ZBOX", chars("MRMRMRA"), [&] {
    // Each change takes two keys, M and R. Odd turns thus see the state after 0, 1, 2 and 3
    // changes: 0, 10, 20 and back to 0.
    if (++turn % 2 == 1) seen.push_back(currentsend()->req.msgprio);
  });
  EXPECT_EQ(seen, (std::vector<int>{0, 10, 20, 0}));
}

TEST_F(SendDialogTest, EscParksTheMessageWithItsRecipients)
{
  // This switch decides what Esc does: with it the message is parked and dosend returns true,
  // without it the same key cancels and returns false.
  saveuvs = true;
  unvbrett = "$/\xafUnsent";
  next.internbox = "ZBOX";
  next.sendempflist = {"anna@zbox", "bert@zbox"};
  EXPECT_TRUE(senddlg(true, "otto@zbox", "ZBOX", {keyesc}));
  ASSERT_EQ(msgcount(), 1);
  const std::string text = stored(1);
  const std::size_t body = text.find("\r\n\r\n");
  // Without this stop, adding 4 to npos would wrap around and the checks below would read from the
  // wrong place.
  ASSERT_NE(body, std::string::npos);
  std::size_t off = 0;
  // off receives the length of the recipient lines with their closing empty line, so the original
  // text starts exactly there. The main recipient comes first, then the copies in their order.
  EXPECT_EQ(parkedrecipients(text.substr(body + 4), &off), (std::vector<std::string>{"otto@zbox", "anna@zbox", "bert@zbox"}));
  EXPECT_EQ(text.substr(body + 4 + off), "Hello\r\n");
  EXPECT_EQ(buffer("ZBOX.PP"), "");  // parked, not queued
  saveuvs = false;
  // Without keeping unsent messages Esc cancels.
  EXPECT_FALSE(senddlg(true, "otto@zbox", "ZBOX", {keyesc}));
  EXPECT_EQ(msgcount(), 1);
}

TEST_F(SendDialogTest, ParkedLinesAreReadWhateverLanguageWroteThem)
{
  struct Row {
    std::string text;
    std::vector<std::string> want;
    std::size_t body;
  };
  const std::string de = "## Originalempf\x84nger:", en = "## Original recipient:";
  const Row rows[] = {
      {de + " a@b\r\n" + de + " /X/Y\r\n\r\ntext", {"a@b", "/X/Y"}, 33 + 4 + 2},
      {en + " a@b\r\n\r\ntext", {"a@b"}, en.size() + 6 + 2},
      {en + " a@b\r\n" + de + " c@d\r\n\r\ntext", {"a@b", "c@d"}, en.size() + 6 + de.size() + 6 + 2},
      {"Hello\r\n\r\ntext", {}, 0},
      {en + " a@b\r\ntext without gap", {}, 0},
  };
  for (const Row& r : rows) {
    // The start value 99 shows that parkedrecipients writes the offset itself, even when it finds
    // nothing and has to set 0.
    std::size_t body = 99;
    EXPECT_EQ(parkedrecipients(r.text, &body), r.want) << r.text;
    // The offset must point just behind the empty line. For the single English row that is 22 for
    // the label, 6 for " a@b" with its line end and 2 for the empty line, 30 in all. Without the
    // empty line nothing counts as a recipient line and the text stays whole.
    if (!r.want.empty()) EXPECT_EQ(r.text.substr(body), "text") << r.text;
    else EXPECT_EQ(body, 0u);
  }
  // Both language files' label is one of them.
  for (const char* res : {"TAMRIX-D.RES", "TAMRIX-E.RES"}) {
    closeresource();
    openresource(std::string(DUNRIK_BINARY_DIR) + "/" + res);
    // parkline writes with the label of the open resource and parkedrecipients reads it back, so a
    // changed label in either language file fails here.
    EXPECT_EQ(parkedrecipients(parkline("x@y") + "\r\n\r\n"), std::vector<std::string>{"x@y"}) << res;
  }
}

// A run of the send procedure as the dialog's painters and checks see it.
struct View : SendRunView {
  std::string sigfilename() const override { return {}; }
  void loadboxdata(const std::string&) override {}
  void setlocalpm() override {}
  void setebkennung() override {}
  void addmessagepart(const std::string&, bool) override {}
  // Reports success without measuring anything, so the sizes a test writes into the view stay as
  // they are.
  bool getsize() override { return true; }
  void calc_hdsize() override {}
};

TEST_F(SendDialogTest, SizeThresholds)
{
  struct Row {
    std::uint8_t nt;
    bool binary;
    std::int32_t maxsize;
    std::int64_t fs, addsize, over;
  };
  // The excess is fs plus addsize minus the limit: 16000 + 385 is one above 16384. For net types
  // 30 and 20 a binary may fill only 11296 of those 16384 bytes, while type 2 has the full limit.
  // A maxsize of 0 means no limit.
  const Row rows[] = {
      {30, false, 16384, 16384, 0, 0},    {30, false, 16384, 16000, 385, 1},
      {30, true, 16384, 11296, 0, 0},     {30, true, 16384, 11200, 97, 1},
      {20, true, 16384, 11297, 0, 1},     {2, true, 16384, 16384, 0, 0},
      {2, false, 0, 999999, 0, 0},        {40, false, 1000, 990, 20, 10},
  };
  for (const Row& r : rows) {
    View v;
    sendstate.netztyp = r.nt;
    v.binary = r.binary;
    v.maxsize = r.maxsize;
    v.fs = r.fs;
    v.addsize = r.addsize;
    EXPECT_EQ(oversize(v), r.over) << int(r.nt) << " " << r.fs;
  }
  // On the screen: "!" behind the size, and the question before sending.
  pmlimits[0] = {4, 4};
  std::string sizerow;
  int turn = 0;
  EXPECT_FALSE(senddlg(true, "otto@zbox", "ZBOX", chars("SNA"), [&] {
    if (++turn == 1) sizerow = row(rowof("Size"));
  }));
  EXPECT_NE(sizerow.find("7 bytes!"), std::string::npos) << sizerow;
  EXPECT_EQ(msgcount(), 0);
}

TEST_F(SendDialogTest, FlagsOnTheFrame)
{
  View v;
  sendstate.netztyp = 2;
  EXPECT_EQ(sendflagstext(v), "");
  v.flohnesig = v.flloesch = true;
  v.req.msgprio = 20;
  // The flag texts are joined in a fixed order without anything between them, and with no flag set
  // the result is empty.
  EXPECT_EQ(sendflagstext(v), getres2(604, 1) + getres2(604, 3) + getres2(604, 8));
  v.req.msgprio = 0;
  // The frame: an unbroken line without flags, the flags right-aligned.
  std::string top;
  int turn = 0;
  senddlg(true, "otto@zbox", "ZBOX", chars("MDA"), [&] {
    // Turn 3 follows M and D, so the delete flag is set and the frame has been painted again. The
    // search text wants twenty line characters, one blank and then the flag.
    if (++turn == 3) top = row(rowof("Private mail"));
  });
  EXPECT_NE(top.find(std::string(20, '\xC4') + " " + getres2(604, 3)), std::string::npos) << top;
}

TEST_F(SendDialogTest, AnAttachedFileCorrectsTheCoding)
{
  adduser("otto@zbox", "ZBOX", 1 | 2, 9);  // screens with PGP by default
  const std::string file = text("b.txt", "beta\r\n");
  std::vector<std::string> screens;
  std::vector<taste> keys = chars("TAF");
  for (const char c : file) keys.emplace_back(1, c);
  keys.push_back(keycr);
  for (const taste& k : chars("NA")) keys.push_back(k);  // end the list, abort
  // A copy of the whole screen is taken before every key. The first one shows the coding before
  // anything is attached, the last one, before A, the coding after the list was closed.
  senddlg(true, "otto@zbox", "ZBOX", keys, [&] {
    std::string s;
    for (int r = 1; r <= screenlines; ++r) s += row(r) + "\n";
    screens.push_back(s);
  });
  ASSERT_FALSE(screens.empty());
  EXPECT_NE(screens.front().find("PGP"), std::string::npos) << screens.front();
  // Two parts: coded as PGP/MIME, never dropped to none.
  EXPECT_NE(screens.back().find("PGP/MIME"), std::string::npos) << screens.back();
}

// A recipient whose private mail is coded by default gets cipher text
// whatever the number of attached files, as main recipient and as copy:
// DES codes the multipart body whole, GnuPG as PGP/MIME.
TEST_F(SendDialogTest, AMustEncodeRecipientNeverGetsPlainTextWithAttachments)
{
  const GpgRing& ring = GpgRing::get();
  // Both variables are needed by every GnuPG run below, so the objects live until the end of the
  // test.
  const EnvVar gnupghome("GNUPGHOME", ring.home), passenv("DUNRIK_TEST_PASSFILE", ring.passfile);
  text("dgpg", GpgRing::script());
  text("pass", GpgRing::kPass);
  pgpversion = "GnuPG";
  pgp_userid = "anna@example.org";
  usepgp = true;
  const std::string pw = "desgeheim";
  adduser("xenia@example.org", "ZBOX", 1 | 2, 2);
  // This writes to the current user record, so it has to follow directly after xenia is added. The
  // length passed is one more than the password: 10 for nine characters.
  dbwritexstr(ubase, "passwort", static_cast<uint32_t>(pw.size() + 1), pw);
  adduser("anna@example.org", "UBOX", 1 | 2, 9);
  adduser("otto@example.org", "ZBOX");
  adduser("bert@example.com", "UBOX");
  const std::string files[] = {text("one.txt", "first secret file\r\n"), text("two.txt", "second secret file\r\n")};
  const struct {
    const char *who, *other, *box;
    bool gpg;
  } methods[] = {{"xenia@example.org", "otto@example.org", "ZBOX", false}, {"anna@example.org", "bert@example.com", "UBOX", true}};
  // Two methods, one or two files, and the recipient as main or as copy give eight sends. The
  // GnuPG half is left out when the key ring could not be set up.
  for (const auto& m : methods) {
    if (m.gpg && !ring.ok) continue;
    for (const int nfiles : {1, 2}) {
      for (const bool ascopy : {false, true}) {
        SCOPED_TRACE(std::string(m.who) + ", " + std::to_string(nfiles) + " file(s)" + (ascopy ? ", copy" : ", main"));
        // The buffer of the previous run is removed, so the count at the end covers this send
        // alone.
        std::filesystem::remove(dir + "/" + m.box + ".PP");
        std::vector<taste> keys = chars("T");
        for (int i = 0; i < nfiles; ++i) {
          // Each file takes A, F, its path and Enter. T has opened the list once before, N closes
          // it and S sends.
          keys = keys + chars("AF");
          for (const char c : files[i]) keys.emplace_back(1, c);
          keys.push_back(keycr);
        }
        keys = keys + chars("NS");
        if (ascopy) next.sendempflist = {m.who};
        std::string coding;
        ASSERT_TRUE(senddlg(true, ascopy ? m.other : m.who, m.box, keys, [&] {
          const int y = rowof("Coding");
          if (y != 0) coding = row(y);
        }));
        EXPECT_TRUE(errors.empty());
        // The coding row is checked only when the encoding recipient is the main one; for a copy,
        // the queued message alone is judged.
        if (!ascopy) EXPECT_NE(coding.find(m.gpg ? "PGP/MIME" : "DES"), std::string::npos) << coding;
        int coded = 0;
        for (const BufferMsg& msg : readbuffer(buffer(std::string(m.box) + ".PP"))) {
          bool forwho = false;
          // A message can carry several EMP lines, and one match is enough. The address is
          // compared in lower case.
          for (const std::string& e : msg.all("EMP")) forwho |= lower437(e) == m.who;
          if (!forwho) continue;
          ++coded;
          EXPECT_NE(msg.get("CRYPT"), "");
          // Both files contain "secret file", so one search finds either of them left readable.
          EXPECT_EQ(msg.body.find("secret file"), std::string::npos);
          std::string plain = msg.body;
          if (m.gpg) {
            text("msg.asc", plain);
            ASSERT_EQ(std::system(("cd '" + dir + "' && gpg --batch --quiet --pinentry-mode loopback --passphrase-file pass "
                                   "--yes -o plain --decrypt msg.asc 2>/dev/null").c_str()), 0);
            plain = buffer("plain");
          } else {
            // The password has to be set before des_code, which then decodes plain in place. The
            // 16-bit size is enough for these small bodies.
            des_pw(pw);
            des_code(true, plain.data(), 0, static_cast<int32_t>(plain.size()), static_cast<uint16_t>(plain.size()), 0, 0);
          }
          for (int i = 0; i < nfiles; ++i)
            EXPECT_NE(plain.find(i == 0 ? "first secret file" : "second secret file"), std::string::npos) << plain;
        }
        // Without this count the test would pass if no message for the recipient had been queued,
        // since the loop would check nothing.
        EXPECT_EQ(coded, 1);
      }
    }
  }
}

TEST_F(SendDialogTest, DeferredRecordOnlyAfterTheCopy)
{
  sendpath = dir + "/SEND/";
  std::filesystem::create_directories(sendpath);
  std::vector<std::uint32_t> numbers = {5, 5, 7};
  // The numbers are handed out in order and the last one is repeated, so the list never runs
  // empty. As 5.MSG already exists, both fives are passed over and 7 names the copy.
  routines.onrandom = [&](std::uint32_t) {
    const std::uint32_t n = numbers.front();
    if (numbers.size() > 1) numbers.erase(numbers.begin());
    return n;
  };
  View v;
  v.datei = text("t.txt", "Later\r\n");
  v.betreff = "Deferred";
  v.senddate = "24.12.27";
  sendstate.pm = false;
  sendstate.empfaenger = "A/TALK";
  sendstate.box = "ZBOX";
  std::ofstream(sendpath + "5.MSG") << "taken";
  ASSERT_TRUE(datesendit(v));
  std::string fn, betreff, empf, box;
  int typ = 0, datum = 0, monate = 0, flags = 0;
  withtable("AUTOMSG", [&](DB d) {
    ASSERT_EQ(dbreccount(d), 1);
    dbgo(d, 1);
    fn = dbreadstr(d, "dateiname");
    betreff = dbreadstr(d, "betreff");
    empf = dbreadstr(d, "empfaenger");
    box = dbreadstr(d, "pollbox");
    typ = dbreadint(d, "typ");
    datum = dbreadint(d, "datum1");
    monate = dbreadint(d, "monate");
    flags = dbreadint(d, "flags");
  });
  EXPECT_EQ(fn, sendpath + "7.MSG");
  EXPECT_EQ(buffer("SEND/7.MSG"), "Later\r\n");
  EXPECT_EQ(betreff, "Deferred");
  // The record holds the board without its leading type letter: "A/TALK" becomes "/TALK".
  EXPECT_EQ(empf, "/TALK");
  EXPECT_EQ(box, "ZBOX");
  EXPECT_EQ(typ, 'T');
  EXPECT_EQ(datum, ixdispdat("24.12.27"));
  EXPECT_EQ(monate, 0x0FFF);
  EXPECT_EQ(flags, 3);
  // A copy that fails: an error, no record.
  sendpath = dir + "/NODIR/";
  numbers = {8};
  errors.clear();
  EXPECT_FALSE(datesendit(v));
  EXPECT_EQ(errors, std::vector<int>{2256});
  withtable("AUTOMSG", [&](DB d) { EXPECT_EQ(dbreccount(d), 1); });
}

// While the list of automatic messages holds their table open, "later"
// is refused at once: no date asked, no record.
TEST_F(SendDialogTest, NoDeferredSendingWhileTheAutomaticMessagesAreListed)
{
  View v;
  v.datei = text("t.txt", "Later\r\n");
  play({});  // a dialog waiting for a key would fail the test
  // The hook reports the list as open. datesend has to ask for this before anything else, as no
  // keys are queued for a date box.
  lists.onautoactive = [] { return true; };
  EXPECT_FALSE(datesend(v));
  withtable("AUTOMSG", [&](DB d) { EXPECT_EQ(dbreccount(d), 0); });
}

TEST_F(SendDialogTest, RecipientDisplay)
{
  struct Row {
    const char* s;
    std::uint8_t edis, nt;
    bool disp, all;
    const char* want;
  };
  // Dots need newsgroupdisp; net type 2 needs newsgroupdispall as well, while type 40 does not.
  // "A/DE/TALK" loses two characters in the dotted form but only the letter in the slashed one. An
  // address with edis 1 stays untouched, slash included.
  const Row rows[] = {
      {"A/DE/TALK/X", 2, 40, true, false, "DE.TALK.X"}, {"A/DE/TALK", 2, 2, true, false, "/DE/TALK"},
      {"A/DE/TALK", 2, 2, true, true, "DE.TALK"},       {"A/DE/TALK", 2, 40, false, false, "/DE/TALK"},
      {"a/b@c.de", 1, 40, true, true, "a/b@c.de"},
  };
  for (const Row& r : rows) {
    sendstate.netztyp = r.nt;
    newsgroupdisp = r.disp;
    newsgroupdispall = r.all;
    EXPECT_EQ(rfcbrett(r.s, r.edis), r.want) << r.s;
  }
  // These switches are global and would change how later tests display boards.
  newsgroupdisp = newsgroupdispall = false;
}

}  // namespace
}  // namespace dunrik::send::test
