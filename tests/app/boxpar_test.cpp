// Server parameter files: the defaults per net type against golden files,
// a round trip of every field, the reader's key and value rules, the
// writer's conditional keys, the old dial-command migration, and the file's
// safety (0600, replaced whole, no password in the log).
#include "app/boxpar.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "../msgbase/msgbase_testutil.h"
#include "base/clip.h"
#include "base/fileio.h"
#include "../platform/scratch.h"
#include "toolkitfakes.h"
#include "app/msgbaseanswers.h"
#include "msgbase/upcalls.h"
#include "msgbase/upcalls.h"
#include "base/debug.h"
#include "base/upcalls.h"
#include "base/settings.h"
#include "platform/fileenv.h"
#include "../base/basefakes.h"

namespace dunrik {
namespace {

using test::slurp;
// The search goes on behind the inserted text, so a replacement that contains the searched text
// cannot loop: "aba" with "a" replaced by "aa" becomes "aabaa". The searched text must not be
// empty, since an empty string is found at every position.
std::string replaceall(std::string s, const std::string& a, const std::string& b)
{
  for (auto p = s.find(a); p != std::string::npos; p = s.find(a, p + b.size())) s.replace(p, a.size(), b);
  return s;
}
// Matches a part of any kept log message, so a test has to reset the log first if an earlier
// message could satisfy the same search.
bool loggedwith(const std::string& part)
{
  for (const auto& l : lastlogmessages())
    if (l.find(part) != std::string::npos) return true;
  return false;
}

// Points the global ownpath at a scratch directory, so parameter files, spool directories and the
// main configuration of a test land there. Settings and hooks are global as well, which is why
// they are reset both before and after each test.
class BoxPar : public ::testing::Test {
 protected:
  void SetUp() override
  {
    saved = ownpath;
    ownpath = dir.path();
    resetsettings();
    resetunder("base/upcalls/");
    resetunder("app/toolkit/");
    resetdebuglog();
    setloglevel("dw9bp", 2);
    // Error numbers are collected instead of shown. The lambda holds the address of this fixture,
    // so it may be called only while the fixture lives.
    fakescreen().rfehler_ = [this](int nr) { errors.push_back(nr); };
  }
  void TearDown() override
  {
    resetunder("base/upcalls/");
    resetunder("app/toolkit/");
    resetdebuglog();
    ownpath = saved;
    resetsettings();
  }
  std::string file(const std::string& name) { return dir.path() + name + ".BFG"; }
  // Writes the text as T.BFG and reads it into a fresh record. Each call replaces the file, so
  // calls do not influence each other; the net type picks the defaults that stand for keys the
  // text lacks.
  BoxRec readtext(uint8_t nt, const std::string& text)
  {
    dir.put("T.BFG", text);
    BoxRec b;
    readbox(nt, "T", &b);
    return b;
  }

  test::Scratch dir;
  std::string saved;
  // Tests compare the whole list, so an additional or repeated error fails them too.
  std::vector<int> errors;
};

// The written defaults of three net types, byte for byte; the program
// directory stands as @OWNPATH@ in the golden files.
TEST_F(BoxPar, GoldenDefaults)
{
  // Every packer of the defaults is at hand.
  for (const char* p : {"pkzip", "pkunzip", "freeze", "gzip", "bzip2", "compress"}) dir.put(std::string("bin/") + p, "", 0755);
  // With only this directory in the search path, the stub programs decide which packers are found,
  // not the machine the test runs on.
  const test::EnvGuard path("PATH", dir.path() + "bin");
  // The three net types share one file name, so each file must be checked before the next round
  // replaces it.
  for (int nt : {2, 30, 40}) {
    BoxRec b;
    defaultboxpar(static_cast<uint8_t>(nt), &b);
    b.boxname = "TESTBOX";
    ASSERT_TRUE(writebox("TESTBOX", &b));
    // The scratch path differs between runs and would never match a stored file, so it is swapped
    // for the placeholder before comparing.
    const std::string got = replaceall(slurp(file("TESTBOX")), dir.path(), "@OWNPATH@");
    const std::string golden = std::string(DUNRIK_SOURCE_DIR) + "/tests/data/app/boxpar_nt" + std::to_string(nt) + ".bfg";
    // With the variable set, the golden file is replaced before the comparison, which then reads
    // back what was just written. The stream is a temporary and closes at the end of the
    // statement, so the data is complete by then.
    if (std::getenv("DUNRIK_UPDATE_GOLDEN")) std::ofstream(golden, std::ios::binary) << got;
    EXPECT_EQ(got, slurp(golden)) << "net type " << nt;
    struct stat st{};
    ASSERT_EQ(::stat(file("TESTBOX").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // The test does not create this directory itself; it has to come from the calls under test.
    EXPECT_TRUE(std::filesystem::is_directory(dir.path() + "SPOOL/TESTBOX"));
  }
  EXPECT_TRUE(errors.empty());
}

// A packer of the defaults that this system lacks gives way to its
// counterpart here, or to none.
TEST_F(BoxPar, DefaultPackersAreProgramsOfThisSystem)
{
  // Only these three programs exist here. The pkzip and pkunzip commands turn into zip and unzip
  // calls, while freeze, compress and bzip2 have nothing to stand in for them and leave their
  // fields empty.
  for (const char* p : {"zip", "unzip", "gzip"}) dir.put(std::string("bin/") + p, "", 0755);
  const test::EnvGuard path("PATH", dir.path() + "bin");
  BoxRec z;
  defaultboxpar(2, &z);
  EXPECT_EQ(z.uparcer, "zip -j $UPFILE $PUFFER");
  EXPECT_EQ(z.downarcer, "unzip -o $DOWNFILE");
  BoxRec u;
  defaultboxpar(40, &u);
  EXPECT_EQ(u.uparcer, "");  // no compress
  EXPECT_EQ(u.downarcer, "gzip -vdf $DOWNFILE");
  EXPECT_EQ(u.unfreezer, "");
  EXPECT_EQ(u.ungzipper, "gzip -vdf $DOWNFILE");
  EXPECT_EQ(u.unbzipper, "");
}

// One record is reused for several net types in a row, so the defaults must also overwrite what
// the type before left behind.
TEST_F(BoxPar, NetTypeDefaults)
{
  BoxRec b;
  defaultboxpar(2, &b);
  EXPECT_EQ(b.passwort, "PLOVAK");
  EXPECT_EQ(b.uparcext, "ZIP");
  // A blank time like this marks an exclusion window that is not in use.
  EXPECT_EQ(b.exclude[3][1], "  :  ");
  defaultboxpar(3, &b);
  EXPECT_EQ(b.zerbid, "2200");
  defaultboxpar(4, &b);
  EXPECT_EQ(b.pointname, "01");
  EXPECT_EQ(b.magicbrett, "/PRONET/");
  defaultboxpar(10, &b);
  EXPECT_EQ(b.loginname, "NET410");
  b.boxname = "MAUSI";
  nt_bpar(20, b);  // after the name is set, as the new-server dialog does
  EXPECT_EQ(b.pointname, "MAUSI");
  EXPECT_EQ(b.exclude[0][0], "04:00");
  EXPECT_EQ(b.exclude[0][1], "06:00");
  EXPECT_EQ(b.magicbrett, "/MAUS/");
  defaultboxpar(40, &b);
  EXPECT_EQ(b.downarcer, "gzip -vdf $DOWNFILE");
  EXPECT_EQ(b.chsysbetr, "your latest sys file entry");

  // The built-in passwords are settings with the language's default.
  deutsch = false;  // the language loader gives the language's defaults again
  // Switching the language flag does not change the setting by itself, so its default is fetched
  // again here. The key must exist and hold a string, as the result is dereferenced and unpacked
  // unchecked. In the checks below passwort and areapw follow this setting; filescanpw does not.
  defboxpasswort = std::get<std::string>(settingdefault(*findsetting("DefaultBoxPasswort")));
  defaultboxpar(2, &b);
  EXPECT_EQ(b.passwort, "QAVIRN");
  EXPECT_EQ(b.areapw, "QAVIRN");
  EXPECT_EQ(b.filescanpw, "PLOVAK");
  defboxpasswort = "other";
  defaultboxpar(2, &b);
  EXPECT_EQ(b.o_passwort, "other");
}

// Every field with a value of its own survives writing and reading.
TEST_F(BoxPar, RoundTripOfEveryField)
{
  // Starts from the defaults of net type 2, the same type the file is read with below. A key the
  // writer forgot would come back as that default and differ from the value set here.
  BoxRec b;
  defaultboxpar(2, &b);
  int n = 0;
  // Strings and numbers draw on one counter, so no two of them get the same value and two swapped
  // keys show up as a difference.
  auto S = [&](std::string& s) { s = "v" + std::to_string(++n); };
  // The 81 strings come first, so conn_mode gets 82 + 10 = 92 and the last of the 27 numbers gets
  // 118. Values this small fit even a field of one byte.
  auto N = [&](auto& v) { v = static_cast<std::remove_reference_t<decltype(v)>>(++n + 10); };
  // A flag has only two values, so it is turned to the opposite of its default; otherwise a
  // missing key would go unnoticed.
  auto X = [&](bool& x) { x = !x; };
  for (std::string* s : {&b.boxname, &b.pointname, &b.username, &b._domain, &b._fqdn, &b.passwort, &b.telefon,
                         &b.conn_ip, &b.zerbid, &b.uploader, &b.downloader, &b.zmoptions, &b.prototyp,
                         &b.uparcer, &b.downarcer, &b.unfreezer, &b.ungzipper, &b.unbzipper, &b.uparcext,
                         &b.downarcext, &b.modeminit, &b.params, &b.gebzone, &b.sysopinp, &b.sysopout,
                         &b.sysopstart, &b.sysopend, &b.o_passwort, &b.o_logfile, &b.o_script, &b.magicnet,
                         &b.magicbrett, &b.areapw, &b.filescanner, &b.filescanpw, &b.additionalservers,
                         &b.loginname, &b.uucpname, &b.uuprotos, &b.efilter, &b.afilter, &b.script,
                         &b.chsysbetr, &b.nntp_ip, &b.nntp_id, &b.nntp_pwd, &b.pop3_ip, &b.pop3_id,
                         &b.pop3_pwd, &b.smtp_ip, &b.smtp_id, &b.smtp_pwd, &b.imap_ip, &b.imap_id,
                         &b.imap_pwd, &b.connection, &b.clientpath, &b.clientexec, &b.clientaddservers,
                         &b.clientdialup, &b.clientphone, &b.clientlogin, &b.clientpass,
                         &b.clientmailinserver, &b.clientmailinport, &b.clientmailinprotocol,
                         &b.clientmailinenv, &b.clientmailinuser, &b.clientmailinpass, &b.clientmailoutserver,
                         &b.clientmailoutport, &b.clientmailfallback, &b.clientmailoutenv,
                         &b.clientmailoutuser, &b.clientmailoutpass, &b.clientnewsserver, &b.clientnewsport,
                         &b.clientnewsfallback, &b.clientnewsuser, &b.clientnewspass, &b.clientexterncfg})
    S(*s);
  N(b.conn_mode);
  N(b.conn_port);
  N(b.connwait);
  N(b.loginwait);
  N(b.redialwait);
  N(b.redialmax);
  N(b.connectmax);
  N(b.packwait);
  N(b.retrylogin);
  N(b.conn_time);
  N(b.mincps);
  N(b.bport);
  N(b.baud);
  N(b.fpointnet);
  N(b.maxwinsize);
  N(b.maxpacketsize);
  N(b.bmtyp);
  N(b.maxfsize);
  N(b.nntp_port);
  N(b.nntp_initialnewscount);
  N(b.nntp_maxnews);
  N(b.pop3_port);
  N(b.pop3_maxmailsize);
  N(b.smtp_port);
  N(b.imap_port);
  N(b.clientnewsmaxlen);
  N(b.clientnewsmax);
  for (bool* x : {&b.sysopmode, &b.lightlogin, &b.f4d, &b.ftosscan, &b.areaplus, &b.areabetreff, &b.emsienable,
                  &b.gettime, &b.sendtrx, &b.notsempty, &b.packetpw, &b.extpfiles, &b.localintl,
                  &b.brettmails, &b.varpacketsize, &b.forcepacketsize, &b.sizenego, &b.uusmtp,
                  &b.replaceown, &b.replacedupes, &b.sysopnetcall, &b.sysoppack, &b.uucp7e1, &b.janusplus,
                  &b.delqwk, &b.bmdomain, &b.pop3_clear, &b.pop3_apop, &b.pop3_onlynew,
                  &b.pop3_forceonearea, &b.smtp_secureloginmandatory, &b.smtpafterpop, &b.imap_clear,
                  &b.imap_onlynew, &b.imap_forceonearea, &b.clientaskifconnect, &b.clientaskifdisconnect,
                  &b.clientkeepconnectstatus, &b.clientmailinuseenvto, &b.clientmailinkeep,
                  &b.clientmailinapop, &b.clientmailoutsmtpafterpop, &b.clientmailoutsmtplogin,
                  &b.clientnewslist, &b.torvikcharsetrecode})
    X(*x);
  // The value has as many digits as a double can tell apart, and it is compared exactly below, so
  // the writer must not round it.
  b.lastcall = 45123.456789012345;
  b.exclude = {{{"01:00", "02:00"}, {"03:10", "04:20"}, {"22:00", "23:30"}, {"12:00", "12:05"}}};
  // The last part is the file name RT, not the boxname, which is "v1" here.
  b.clientspool = ownpath + "SPOOL\\RT\\";  // always the own spool directory

  ASSERT_TRUE(writebox("RT", &b));
  BoxRec r;
  readbox(2, "RT", &r);
  EXPECT_TRUE(r == b);
  EXPECT_EQ(r.lastcall, b.lastcall);
  EXPECT_EQ(r.maxfsize, b.maxfsize);
  // Shows that the reader knows every key the writer put out for this record.
  EXPECT_FALSE(loggedwith("Invalid server config line"));
}

TEST_F(BoxPar, ReaderKeysAndValues)
{
  // Comparing with the full defaults shows that a single key changes its own field and nothing
  // else.
  BoxRec def;
  defaultboxpar(30, &def);

  BoxRec b = readtext(30, "Boxname=X\r\n");
  BoxRec want = def;
  want.boxname = "X";
  EXPECT_TRUE(b == want);

  struct Case {
    std::string line;
    std::string boxname;  // expected
    bool invalid;
  };
  // Keys match in either case, but a blank before the equals sign makes the key unknown, and a
  // blank after it belongs to the value. Comment lines and certain old keys pass without a log
  // entry. Ausschluss5 is refused because there are only four windows.
  const Case cases[] = {
      {"boxname=X", "X", false},
      {"BOXNAME=X", "X", false},
      {"Boxname= X", " X", false},
      {"Boxname =X", "", true},
      {"# Boxname=X", "", false},
      {"Netztyp=2", "", false},
      {"GebuehrNormal=1.5", "", false},
      {"Waehrung=DM", "", false},
      {"Unbekannt=1", "", true},
      {"Ausschluss5=22:00-23:30", "", true},
      {"ohne Gleichheitszeichen", "", true},
  };
  for (const Case& c : cases) {
    // Without this reset, the message from an earlier invalid line would still be found and every
    // later case would look invalid.
    resetdebuglog();
    setloglevel("dw9bp", 2);
    b = readtext(30, c.line + "\r\n\r\n");
    EXPECT_EQ(b.boxname, c.boxname) << c.line;
    EXPECT_EQ(loggedwith("Invalid server config line"), c.invalid) << c.line;
  }

  b = readtext(2, "SysopMode=ja\r\nAusschluss2=22:00-23:30\r\nConnWait=abc\r\nDupeKiller=N\r\n");
  EXPECT_TRUE(b.sysopmode);
  EXPECT_EQ(b.exclude[1][0], "22:00");
  EXPECT_EQ(b.exclude[1][1], "23:30");
  EXPECT_EQ(b.connwait, 0);  // a malformed number clears the field
  EXPECT_FALSE(b.replacedupes);
  // Lines take effect in order. The second one is neither yes nor no, so the J from the first line
  // stands.
  b = readtext(2, "SysopMode=J\r\nSysopMode=x\r\n");
  EXPECT_TRUE(b.sysopmode);  // a flag keeps its value

  // Numbers out of their field's range are refused.
  b = readtext(2, "Port=300\r\nUU-MaxPacketSize=64\r\nIP-Port=-1\r\n");
  EXPECT_EQ(b.bport, 0);
  EXPECT_EQ(b.maxpacketsize, 64);
  EXPECT_EQ(b.conn_port, -1);
}

TEST_F(BoxPar, InvalidLineLogNamesNoPassword)
{
  resetdebuglog();
  setloglevel("dw9bp", 2);
  // The first line has an unknown key because of the blank, the second has no equals sign to mark
  // where the value starts. Both values begin with the same word, so one search below covers both.
  readtext(2, "Passwort =geheim42\r\nSMTP-Password geheim43\r\n");
  EXPECT_TRUE(loggedwith("Invalid server config line: Passwort ="));
  EXPECT_FALSE(loggedwith("geheim"));
}

TEST_F(BoxPar, WriterConditionalKeys)
{
  BoxRec b;
  defaultboxpar(20, &b);
  b.maxpacketsize = 64;
  // The same -1 is treated differently: IP-Port is written with it, while NNTP-Port is left out,
  // so reading the file back gives the default 119.
  b.conn_port = -1;
  b.nntp_port = -1;
  ASSERT_TRUE(writebox("W", &b));
  const std::string text = slurp(file("W"));
  // Line ends on both sides make the search match a whole line, not a part of a longer key or
  // value.
  EXPECT_NE(text.find("\r\nAusschluss1=04:00-06:00\r\n"), std::string::npos);
  EXPECT_EQ(text.find("Ausschluss2"), std::string::npos);
  EXPECT_NE(text.find("\r\nUU-MaxPacketSize=64\r\n"), std::string::npos);
  EXPECT_EQ(text.find("UU-MaxWinSize"), std::string::npos);
  EXPECT_NE(text.find("\r\nIMAP-ID=\r\n"), std::string::npos);
  EXPECT_EQ(text.find("POP3-ID"), std::string::npos);
  EXPECT_NE(text.find("\r\nIP-Port=-1\r\n"), std::string::npos);
  EXPECT_EQ(text.find("NNTP-Port"), std::string::npos);
  EXPECT_EQ(text.find("Letzte Verbindung"), std::string::npos);
  // Also fixes the layout: one blank line and no other key stand between these two.
  EXPECT_NE(text.find("\r\nSysopPacken=N\r\n\r\nFidoFakenet=20000\r\n"), std::string::npos);
  BoxRec r;
  readbox(20, "W", &r);
  EXPECT_EQ(r.maxpacketsize, 64);
  EXPECT_EQ(r.nntp_port, 119);
}

TEST_F(BoxPar, OldDialCommandMovesToThePorts)
{
  // The setting, the Boxname value and the file name differ in case, yet they count as the same
  // server, and only the default server hands its dial command on.
  defaultbox = "Home";
  dir.put("HOME.BFG", "Boxname=home\r\nWaehlbef=ATDP\r\n");
  BoxRec b;
  readbox(2, "HOME", &b);
  // The first four ports take the old command over; the fifth keeps its own.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(comn[i].mdial, "ATDP");
  EXPECT_EQ(comn[4].mdial, "ATDT");
  // The main configuration keeps the ports' new dial command.
  const std::string cfg = slurp(dir.path() + "DUNRIK.CFG");
  EXPECT_NE(cfg.find("Dial=ATDP"), std::string::npos);
  // Removed so that the last check of this test can only find a configuration written by the
  // second read.
  std::filesystem::remove(dir.path() + "DUNRIK.CFG");
  EXPECT_TRUE(b.owaehlbef.empty());
  // For the default server the parameter file is rewritten during the read, so the migration does
  // not run again next time.
  EXPECT_EQ(slurp(file("HOME")).find("Waehlbef"), std::string::npos);

  // Another server's old key is dropped at its next write only.
  resetsettings();
  dir.put("OTHER.BFG", "Boxname=Other\r\nWaehlbef=ATDP\r\n");
  readbox(2, "OTHER", &b);
  EXPECT_EQ(comn[0].mdial, "ATDT");
  EXPECT_NE(slurp(file("OTHER")).find("Waehlbef"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(dir.path() + "DUNRIK.CFG"));
}

// A failed write keeps the old file whole and reports error 902.
TEST_F(BoxPar, FailedWriteKeepsTheOldFile)
{
  BoxRec b;
  defaultboxpar(2, &b);
  b.boxname = "Old";
  ASSERT_TRUE(writebox("F", &b));
  const std::string before = slurp(file("F"));
  FaultyFileEnv env;
  // Declared after env, so it is undone before env is destroyed. The first write of this test ran
  // before it and does not count towards the failing one.
  ScopedFileEnv scoped(env);
  env.failwrite(1, FaultyFileEnv::Fault::nospace);
  b.boxname = "New";
  EXPECT_FALSE(writebox("F", &b));
  EXPECT_EQ(slurp(file("F")), before);
  EXPECT_EQ(errors, std::vector<int>{902});
  EXPECT_EQ(dir.entries(), 2);  // the file and the spool directory, no temporary left
}

class BoxParBase : public MsgbaseTest {
 protected:
  // Adds a server to the BOXEN table, which links its name to a parameter file and a net type. The
  // table is closed again at once so the code under test can open it on its own.
  void addbox(const std::string& name, const std::string& file, int32_t nt)
  {
    DB b = nullptr;
    dbopen(b, msgbasefile("BOXEN"), dbFlagIndexed);
    dbappend(b);
    dbwritestr(b, "boxname", name);
    dbwritestr(b, "dateiname", file);
    dbwritenint(b, dbgetfeldnr(b, "netztyp"), nt);
    dbclose(b);
  }
};

TEST_F(BoxParBase, ReadByServerName)
{
  addbox("FidoBox", "fidobox", 30);
  // The table holds the file name in lower case, while the file on disk is in upper case.
  MsgbaseTest::spit(path("FIDOBOX.BFG"), "Boxname=FidoBox\r\nUsername=Me\r\n");
  // The lookup also fills the shared boxpar record, which the next check relies on.
  EXPECT_EQ(boxbrettebene("FidoBox"), "/FIDO/");
  EXPECT_EQ(boxpar->username, "Me");
  // The shared record still holds the values of the server before, so the username must be cleared
  // and not just left alone.
  readboxpar(2, "nobox");  // no such server: the defaults
  EXPECT_EQ(boxpar->username, "");
  EXPECT_EQ(boxpar->magicbrett, "/MAGIC/");
}

// The message base reaches the parameter files through the application.
TEST_F(BoxParBase, MessageBaseHooks)
{
  // Has to come before mbstartup and mbdialogs are used below, since it connects them to the
  // application.
  installappmsgbasehooks();
  addbox("UUBOX", "uubox", 40);
  MsgbaseTest::spit(path("UUBOX.BFG"), "Boxname=UUBOX\r\nPointname=pt\r\nReplaceOwn=N\r\n");
  EXPECT_EQ(mbstartup->readpointname("UUBOX"), "pt");
  // ReplaceOwn comes from the file, the other two values from the defaults of net type 40. That
  // type stands only in the table, so the hook must have looked the server up there.
  const ImportBoxPar p = mbstartup->importboxpar("UUBOX");
  EXPECT_FALSE(p.replaceown);
  EXPECT_TRUE(p.replacedupes);
  EXPECT_EQ(p.chsysbetr, "your latest sys file entry");  // the RFC/UUCP default
  // Messages written "to the clipboard" go there.
  const std::string written = path("WRITTEN.TXT");
  MsgbaseTest::spit(written, "to the clipboard\r\n");
  // The file is only a carrier: it is gone afterwards, and its final line end does not reach the
  // clipboard.
  mbdialogs->writeclipfile(written);
  EXPECT_FALSE(existf(written));
  EXPECT_EQ(clip2string(), "to the clipboard");
}

}  // namespace
}  // namespace dunrik
