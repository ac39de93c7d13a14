// The drop directory and the sending of automatic messages, on the send
// tests' message base: control files, buffers imported and sent, text
// messages, deletions, batch files, Fido packets, and the refusal of a
// directory that others may write.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>

#include "../platform/envrefs.h"
#include "../send/dosend_fixture.h"
#include "base/appservices.h"
#include "base/upcalls.h"
#include "base/uihooks.h"
#include "convert/tulvo/tulvo.h"
#include "msgbase/import.h"
#include "netcall/autoexec.h"
#include "netcall/automsg.h"
#include "platform/clock.h"
#include "platform/path.h"
#include "../base/basefakes.h"

namespace dunrik::send::test {
namespace {

// Builds a one-message ZConnect buffer. LEN is computed from the body, 7 bytes for Hello with its
// CR LF, so the two can't disagree if the text is changed.
std::string zmsg(const std::string& emp, const std::string& betreff, const std::string& mid)
{
  const std::string body = "Hello\r\n";
  return "EMP: " + emp + "\r\nABS: you@box.de (You)\r\nBET: " + betreff + "\r\nEDA: 20261210120000W+0\r\nMID: " + mid +
         "\r\nLEN: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

// Adds the drop directory to the send tests' setup and records what the run reports and starts, in
// errors and shells. Both vectors keep growing through a test, so later checks count the entries
// of earlier runs too.
class AutoExecTest : public DoSendTest {
 protected:
  void SetUp() override
  {
    DoSendTest::SetUp();
    // The directory mode is set explicitly, whatever the umask, because autoexec refuses a
    // directory that others may write.
    std::filesystem::create_directories(ax());
    ::chmod(ax().c_str(), 0700);
    // The three error hooks end up in one list in the order of the calls: plain text as it is,
    // numbered errors as E and the number, with the argument after a space if there is one.
    fakescreen().tfehler_ = [this](const std::string& t, int) { errors.push_back(t); };
    fakescreen().trfehler_ = [this](int nr, int) { errors.push_back("E" + std::to_string(nr)); };
    fakescreen().trfehler1_ = [this](int nr, const std::string& s, int) { errors.push_back("E" + std::to_string(nr) + " " + s); };
    // No command is run. It is only recorded, after withvalues, and the result 0 is handed back to
    // the caller.
    fakeshell().shell_ = [this](const std::string& cmd, int, int) {
      shells.push_back(dunrik::test::withvalues(cmd));
      return 0L;
    };
    sendpath = dir + "/";
  }
  std::string ax() const { return dir + "/AUTOEXEC"; }
  // Files get mode 0600 since a file that others may write is left untouched, as
  // RefusedWhenOthersMayWrite shows.
  void drop(const std::string& name, const std::string& data)
  {
    text("AUTOEXEC/" + name, data);
    ::chmod((ax() + "/" + name).c_str(), 0600);
  }
  bool dropped(const std::string& name) const { return std::filesystem::exists(ax() + "/" + name); }
  std::vector<std::string> errors, shells;
};

TEST_F(AutoExecTest, RefusedWhenOthersMayWrite)
{
  // A .BAK file is a handy probe: a run that accepts it deletes it, so its presence tells whether
  // the file was refused.
  drop("X.BAK", "x");
  ::chmod(ax().c_str(), 0770);
  autoexec(false);
  EXPECT_TRUE(dropped("X.BAK"));
  ASSERT_EQ(errors.size(), 1u);
  // Group write permission on the directory is enough to refuse the whole run, with one error.
  EXPECT_NE(errors[0].find("writable"), std::string::npos);
  ::chmod(ax().c_str(), 0700);
  ::chmod((ax() + "/X.BAK").c_str(), 0606);
  // The directory is private again, but the file itself is writable by others with mode 0606, so
  // it alone is passed over.
  autoexec(false);
  EXPECT_TRUE(dropped("X.BAK"));
  ::chmod((ax() + "/X.BAK").c_str(), 0600);
  autoexec(false);
  EXPECT_FALSE(dropped("X.BAK"));
}

TEST_F(AutoExecTest, BuffersControlFilesAndDeletions)
{
  // The last letter of the extension decides what happens to a control file: .CTD is deleted after
  // the run, .CTL stays for the next one.
  drop("EBEST.CTD", "");
  drop("GELESEN.CTL", "");
  drop("ZBOX.ZER", zmsg("/ZBOX/TEST", "first", "1@box.de"));
  // The file name stands for the server. This one matches no server, but the message is still
  // imported, so the count goes up by two.
  drop("NOSUCH.ZER", zmsg("/ZBOX/TEST", "second", "2@box.de"));
  drop("OLD.BAK", "old");
  const int32_t before = msgcount();
  autoexec(false);
  EXPECT_EQ(msgcount(), before + 2);
  EXPECT_FALSE(dropped("ZBOX.ZER"));
  EXPECT_FALSE(dropped("NOSUCH.ZER"));  // imported with an empty server
  EXPECT_FALSE(dropped("EBEST.CTD"));
  EXPECT_TRUE(dropped("GELESEN.CTL"));
  EXPECT_FALSE(dropped("OLD.BAK"));
  EXPECT_FALSE(pargelesen);  // restored after the run
}

TEST_F(AutoExecTest, TextMessages)
{
  text("REPORT.TXT", "the report\r\n");
  drop("A.MSG", "To: hans @ example.org\r\nSubject: hello\r\n\r\nbody line\r\n");
  drop("B.MSG", "To: hans@example.org\r\n\r\nno subject\r\n");
  // The German field names work like the English ones, and the lower-case name finds REPORT.TXT.
  // With .MSD the named file is deleted after sending, along with the message file.
  drop("C.MSD", "Empfaenger: hans@example.org\r\nBetreff: the report\r\nFile: report.txt\r\n");
  // A server that doesn't exist stops the message: the file stays and the error names the server.
  drop("D.MSG", "To: hans@example.org\r\nSubject: x\r\nServer: NOBOX\r\n\r\nx\r\n");
  autoexec(false);
  EXPECT_FALSE(dropped("A.MSG"));
  EXPECT_TRUE(dropped("B.MSG"));
  EXPECT_FALSE(dropped("C.MSD"));
  EXPECT_FALSE(std::filesystem::exists(dir + "/REPORT.TXT"));
  EXPECT_TRUE(dropped("D.MSG"));
  const std::vector<BufferMsg> out = readbuffer(buffer("ZBOX.PP"));
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[0].get("EMP"), "hans@example.org");
  EXPECT_EQ(out[0].get("BET"), "hello");
  EXPECT_NE(out[0].body.find("body line"), std::string::npos);
  EXPECT_EQ(out[1].get("BET"), "the report");
  EXPECT_NE(out[1].body.find("the report"), std::string::npos);
  // B has no subject and D no valid server. Each gives one error and keeps its file, so it can be
  // corrected and picked up by a later run.
  ASSERT_EQ(errors.size(), 2u);
  EXPECT_NE(errors[0].find("B.MSG"), std::string::npos);
  EXPECT_NE(errors[1].find("NOBOX"), std::string::npos);
}

TEST_F(AutoExecTest, BatchFilesAndStartFiles)
{
  // The bodies don't matter, as the shell hook runs nothing. The names decide which call takes a
  // file and whether it is deleted afterwards.
  for (const char* n : {"RUN.BAT", "START.BAT", "START1.BAT", "STARTX.BAT", "STOP.BAT", "STOP1.BAT"}) drop(n, "true\n");
  autoexec(false);
  // An ordinary run takes RUN.BAT only and leaves the START and STOP files alone.
  ASSERT_EQ(shells.size(), 1u);
  EXPECT_NE(shells[0].find("RUN.BAT"), std::string::npos);
  EXPECT_FALSE(dropped("RUN.BAT"));
  autoexec(true);
  // The total is now three: RUN.BAT is already gone, so the start run adds START.BAT and
  // START1.BAT. The plain name is kept for every start, the numbered one is deleted after its run,
  // and STARTX.BAT is neither run nor deleted.
  ASSERT_EQ(shells.size(), 3u);
  EXPECT_NE(shells[1].find("START.BAT"), std::string::npos);
  EXPECT_NE(shells[2].find("START1.BAT"), std::string::npos);
  EXPECT_TRUE(dropped("START.BAT"));
  EXPECT_FALSE(dropped("START1.BAT"));
  EXPECT_TRUE(dropped("STARTX.BAT"));
  autostop();
  // Stopping follows the same pattern: both STOP files run, and only the numbered one is deleted.
  ASSERT_EQ(shells.size(), 5u);
  EXPECT_TRUE(dropped("STOP.BAT"));
  EXPECT_FALSE(dropped("STOP1.BAT"));
}

TEST_F(AutoExecTest, EmptyDirectoryDoesNothing)
{
  // The start run is the wider case, since it also looks for START files; with nothing there it
  // must stay silent.
  autoexec(true);
  EXPECT_TRUE(shells.empty());
  EXPECT_TRUE(errors.empty());
}

TEST_F(AutoExecTest, TwoFidoPacketsConvertedTogether)
{
  deffidobox = "2:240/1";
  for (int i = 1; i <= 2; ++i) {
    const std::string z = dir + "/in" + std::to_string(i) + ".zer";
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before convert() reads it.
    std::ofstream(z, std::ios::binary) << zmsg("/FIDO/TEST", "packet " + std::to_string(i), std::to_string(i) + "@2:240/1");
    TulvoOptions o;
    // Direction 1 turns the ZConnect buffer into a Fido packet, so the input for the test comes
    // from the program's own converter.
    o.direction = 1;
    o.infile = z;
    o.outfile = ax() + "/P" + std::to_string(i) + ".PKT";
    o.fromadr = "2:240/1.7";
    o.toadr = "2:240/1";
    o.bretter = "/FIDO/";
    ASSERT_NO_THROW(convert(o));
    ::chmod(o.outfile.c_str(), 0600);
  }
  const int32_t before = msgcount();
  autoexec(false);
  EXPECT_TRUE(errors.empty()) << (errors.empty() ? "" : errors[0]);
  // Both packets must arrive in the one run: one message from each, and both files gone
  // afterwards.
  EXPECT_EQ(msgcount(), before + 2);
  EXPECT_FALSE(dropped("P1.PKT"));
  EXPECT_FALSE(dropped("P2.PKT"));
}

// Adds nothing to the fixture; the separate name only puts the sending tests into a suite of their
// own.
class AutoSendTest : public AutoExecTest {};

TEST_F(AutoSendTest, DueEntriesAreSentOnceAndOneTimeDatesCleared)
{
  // With the clock at noon on 16 December 2026, the entries dated the 15th are overdue and the one
  // dated the 20th isn't due yet.
  setwallclock([] { return localtimet(2026, 12, 16, 12, 0, 0); });
  text("NOTE.TXT", "the note\r\n");
  withtable("AUTOMSG", [&](DB d) {
    auto add = [&](const std::string& file, const std::string& empf, const std::string& betreff, std::int32_t datum1,
                   std::uint16_t flags) {
      dbappend(d);
      AutoRec a;
      a.datei = file;
      a.empf = empf;
      a.betreff = betreff;
      // All twelve month bits are set, so the month mask rules nothing out and datum1 alone makes
      // an entry due.
      a.monate = 0xFFF;
      a.datum1 = datum1;
      a.flags = flags;
      autowrite(d, a);
    };
    add("NOTE.TXT", "hans@example.org", "once", ixdat("2612150000"), kAutoActive);
    // Without a file or a subject the message still goes out, with <nope> as its subject.
    // kAutoDelete then removes the entry.
    add("", "hans@example.org", "", ixdat("2612150000"), kAutoActive | kAutoDelete);
    // The date is due, but nothing is sent to the recipient h; the entry remains in the table.
    add("NOTE.TXT", "h", "short", ixdat("2612150000"), kAutoActive);
    add("NOTE.TXT", "hans@example.org", "later", ixdat("2612200000"), kAutoActive);
  });
  autosend();
  const std::vector<BufferMsg> out = readbuffer(buffer("ZBOX.PP"));
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[0].get("BET"), "once");
  EXPECT_EQ(out[1].get("BET"), "<nope>");
  // The sent message is marked unread in the base.
  int once = 0;
  for (int32_t r = 1; r <= dbphysrecs(mbase); ++r) {
    // The loop goes by physical record number, from 1 up, and so also meets deleted records, which
    // have to be skipped.
    if (dbdeleted(mbase, r)) continue;
    dbgo(mbase, r);
    if (dbreadnstr(mbase, mb_betreff) != "once") continue;
    ++once;
    EXPECT_EQ(dbreadintn(mbase, mb_gelesen), 0);
  }
  // Without this count the check inside the loop would pass even if the message had never been
  // found.
  EXPECT_EQ(once, 1);
  int rows = 0;
  withtable("AUTOMSG", [&](DB d) {
    for (dbgotop(d); !dbeof(d); dbnext(d)) {
      AutoRec a;
      autoread(d, a);
      ++rows;
      if (a.betreff == "once") {
        // Clearing the one-time date is what prevents a second sending: the next date becomes 0,
        // and the autosend() below adds nothing to the buffer.
        EXPECT_EQ(a.datum1, 0);
        EXPECT_NE(a.lastdate, 0);
        EXPECT_FALSE(a.lastmid.empty());
        EXPECT_EQ(autonextdate(a), 0);
      }
    }
  });
  EXPECT_EQ(rows, 3);  // the entry of its last sending is gone
  autosend();
  EXPECT_EQ(readbuffer(buffer("ZBOX.PP")).size(), 2u);
  // A missing file: an error, the entry stays.
  withtable("AUTOMSG", [&](DB d) {
    dbgotop(d);
    AutoRec a;
    autoread(d, a);
    // Only the copy in memory gets the missing file name before postfile() is called with it.
    a.datei = "GONE.TXT";
    EXPECT_FALSE(postfile(d, a, false));
  });
  ASSERT_FALSE(errors.empty());
  // Only the first five characters are compared, because the hook puts the argument after the
  // number.
  EXPECT_EQ(errors.back().substr(0, 5), "E2201");
}

}  // namespace
}  // namespace dunrik::send::test
