// The configuration files: DUNRIK.CFG read with every key family and its
// derivations, unrecognised lines kept and written back, the first start,
// the byte-identical round trip and a failed save; DUNRIK2.CFG; the getters
// they share.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <tuple>
#include <string>
#include <vector>

#include "../platform/scratch.h"
#include "../ui/english_texts.h"
#include "ownpath_scope.h"
#include "app/cfgline.h"
#include "app/cmdline.h"
#include "app/config.h"
#include "app/dbhandles.h"
#include "app/runstate.h"
#include "app/startchecks.h"
#include "app/tamrixcfg.h"
#include "base/datetime.h"
#include "base/debug.h"
#include "base/upcalls.h"
#include "base/resource.h"
#include "base/settings.h"
#include "base/uihooks.h"
#include "platform/fileenv.h"
#include "platform/screen.h"
#include "platform/screen_headless.h"
#include "ui/fileselector.h"
#include "ui/keyloop.h"
#include "ui/lister.h"
#include "ui/menu.h"
#include "ui/mouse.h"
#include "../base/basefakes.h"

namespace dunrik {
namespace {

// Each test works in a scratch directory of its own that ownpath points to, so the reading and
// writing functions find their files there. Settings and configuration are globals and are reset
// before and after each test. Error boxes do not appear; the fake screen turns them into strings
// in errors.
class Config : public ::testing::Test {
 protected:
  void SetUp() override
  {
    resetsettings();
    resetconfig();
    resetunder("base/upcalls/");
    // The three kinds of error box are recorded as "text|seconds", "number|text" and "number", so
    // a test can compare the whole call as one string. The lambdas capture this and must not be
    // called once the fixture is gone.
    fakescreen().tfehler_ = [this](const std::string& t, int s) { errors.push_back(t + "|" + std::to_string(s)); };
    fakescreen().rfehler1_ = [this](int nr, const std::string& s) { errors.push_back(std::to_string(nr) + "|" + s); };
    fakescreen().rfehler_ = [this](int nr) { errors.push_back(std::to_string(nr)); };
  }
  void TearDown() override
  {
    resetsettings();
    resetconfig();
    resetfileselector();
    resetunder("base/upcalls/");
  }
  void write(const std::string& name, const std::string& text)
  {
    std::ofstream(dir / name, std::ios::binary) << text;
  }
  // Returns the raw bytes, line ends included, which the byte-for-byte comparisons rely on. A file
  // that cannot be opened gives an empty string.
  std::string read(const std::string& name)
  {
    std::ifstream in(dir / name, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  // A main file of the given lines; the second file present, so that
  // reading does not rewrite the main one.
  void readwith(const std::string& lines)
  {
    write("DUNRIK.CFG", lines);
    write("DUNRIK2.CFG", "DefaultBox=\r\n");
    readconfig();
  }
  // The lines of the file, without their CR LF.
  std::vector<std::string> lines(const std::string& name)
  {
    std::vector<std::string> out;
    std::istringstream in(read(name));
    for (std::string l; std::getline(in, l);) {
      // getline cuts at LF only, so one CR is taken off here; files with plain LF give the same
      // lines.
      if (!l.empty() && l.back() == '\r') l.pop_back();
      out.push_back(l);
    }
    return out;
  }
  // Index of the first line equal to l in the saved main file, -1 if none.
  int savedat(const std::string& l)
  {
    // The file is read anew on each call, so the result reflects the latest save. Only whole lines
    // match: "ExtraktTyp=1" is not found in "ExtraktTyp=10". Tests compare the index with 0 for
    // presence and with another index for order.
    const auto ls = lines("DUNRIK.CFG");
    for (size_t i = 0; i < ls.size(); ++i)
      if (ls[i] == l) return static_cast<int>(i);
    return -1;
  }

  test::EnglishTexts texts;
  test::Scratch dir;
  // Has to stand after dir: members are built in the order of declaration, and this one takes its
  // path from dir. It is also destroyed first, while the directory still exists.
  test::OwnPathScope own{dir.path()};
  std::vector<std::string> errors;
};

// A getter returns true only if the key matches and the value is accepted; otherwise the caller's
// variable keeps what it had. That is why the variables are given known values before the
// refusals.
TEST(CfgLine, GettersMatchKeysAndParseValues)
{
  uint8_t b = 9;
  EXPECT_TRUE(getb("EXTRAKTTYP= 3 ", "ExtraktTyp", b));
  EXPECT_EQ(b, 3);
  // A leading "$" marks hex, so $1F is read as 31.
  EXPECT_TRUE(getb("X=$1F", "x", b));
  EXPECT_EQ(b, 0x1F);
  // A refused value leaves the variable alone.
  b = 9;
  EXPECT_FALSE(getb("X=", "x", b));  // empty: malformed
  EXPECT_EQ(b, 9);
  EXPECT_FALSE(getb("X=-1", "x", b));  // no sign for unsigned kinds
  EXPECT_EQ(b, 9);
  EXPECT_FALSE(getb("X=300", "x", b));  // out of range: refused
  EXPECT_EQ(b, 9);
  int16_t i16 = 5;
  // -40000 lies below the 16-bit minimum of -32768, which itself is still accepted below.
  EXPECT_FALSE(geti16("X=-40000", "x", i16));
  EXPECT_EQ(i16, 5);
  EXPECT_TRUE(geti16("X=-32768", "x", i16));
  EXPECT_EQ(i16, -32768);
  int32_t l;
  EXPECT_TRUE(geti("B=-17", "A|b", l));  // alternatives
  EXPECT_EQ(l, -17);
  EXPECT_FALSE(geti("A =1", "A", l));  // a blank before "=" is part of the key
  bool x = false;
  EXPECT_TRUE(getx("ASKQUIT=J", "AskQuit", x));
  EXPECT_TRUE(x);
  // Flags are stricter than numbers: the blank before the J refuses the value, while getb above
  // accepts "= 3 ".
  EXPECT_FALSE(getx("ASKQUIT= J", "AskQuit", x));
  EXPECT_FALSE(getx("ASKQUIT=Q", "AskQuit", x));
  EXPECT_TRUE(x);  // unchanged
  char c = '?';
  EXPECT_FALSE(getc("ISDN1-EAZ=", "isdn1-eaz", c));
  EXPECT_EQ(c, '?');
  std::string s;
  // Takes the line twice, as written and upper-cased: the key is matched regardless of case, but
  // the value keeps its own. The cut is at the first "=", so "a=b " comes back with its second "="
  // and its trailing blank.
  EXPECT_TRUE(gets("Lister=a=b ", "LISTER=A=B ", "lister", s));
  EXPECT_EQ(s, "a=b ");
  size_t p;
  // The text equals the key, but without a "=" it is no match.
  EXPECT_FALSE(scomp("NOEQUALS", "NOEQUALS", p));
  double r;
  EXPECT_TRUE(getr("R=2.5", "r", r));
  EXPECT_EQ(r, 2.5);
}

// Everything after the key is replaced, whether "=" or a blank follows it. The last case guards
// the other side: "FKey-Z1" contains "key" as well and must stay readable.
TEST(CfgLine, SecretsAreMaskedForLogs)
{
  EXPECT_EQ(cfgloggable("Passwort=geheim"), "Passwort=***");
  EXPECT_EQ(cfgloggable("POP3-Password x y"), "POP3-Password ***");
  EXPECT_EQ(cfgloggable("pgpkey=abc"), "pgpkey=***");
  EXPECT_EQ(cfgloggable("ListWrap=J"), "ListWrap=J");
  EXPECT_EQ(cfgloggable("FKey-Z1=P a~b"), "FKey-Z1=P a~b");
}

TEST_F(Config, FirstStartWritesACompleteFileThatReadsBackByteIdentical)
{
  // The scratch directory is empty, so this call takes the defaults, writes the files and sets
  // dwfirststart.
  readconfig();
  const std::string firststart = read("DUNRIK.CFG");
  EXPECT_TRUE(dwfirststart);
  // PMs, the default. A file that exists but has no Useraufnahme line gives 2 instead, as the
  // fixture cases show.
  EXPECT_EQ(useraufnahme, 3);  // no derivations on a first start
  const std::string& first = firststart;
  EXPECT_NE(first.find("\r\n## " + getres2(214, 3) + "\r\n"), std::string::npos);
  // A sample across the key families, each compared as a whole line. Note the two ways hex is
  // written: the COM ports without a prefix, ISDN1-Int with "$".
  for (const char* l : {"ExtraktTyp=1", "Quote=\"> \"", "Useraufnahme=PMs", "MaxNetPM=10000 16384 0 16384 20000 20000",
                        "AutoAdvance=JJN", "COM1-Port=3F8", "COM4-Waehlsperre=J", "ISDN1-Int=$F1", "ISDN1-EAZ=0",
                        "pmCrypt1=PC-DES~echo $KEY|pc-des $INFILE~echo $KEY|pc-des $INFILE~J", "HeaderCustom1=",
                        "Header=EMP KOP DISK ABS OEM OAB WAB ANTW BET ZUSF STW EDA LEN FILE MSTAT PGP ERR PART --- ",
                        "TermInit=ATZ", "DESTailByte=165"})
    EXPECT_GE(savedat(l), 0) << l;
  // The directories live in TAMRIX.CFG on Linux; RTA-Standard only when N.
  for (const char* k : {"TempDir=", "RTA-Standard=", "UnEscape=", "askreplyto="})
    EXPECT_EQ(first.find(std::string("\n") + k), std::string::npos) << k;
  EXPECT_TRUE(std::filesystem::exists(dir / "DUNRIK2.CFG"));
  EXPECT_NE(read("TAMRIX.CFG").find("TempDir=" + ownpath + "TEMP\\"), std::string::npos);
  // The directories stand in the order they are read.
  {
    const std::string t = read("TAMRIX.CFG");
    std::size_t last = 0;
    for (const char* k : {"\nTempDir=", "\nFileDir=", "\nExtractDir=", "\nSendfileDir=", "\nLogDir=", "\nTermDevice="}) {
      // Each key is searched from the start of the file and must lie beyond the one before it, so
      // a swapped pair fails even though both keys are present.
      const std::size_t at = t.find(k);
      ASSERT_NE(at, std::string::npos) << k;
      EXPECT_GT(at, last) << k;
      last = at;
    }
  }

  // The first read completes the extension lists with their final "."
  // (no derivations run on a first start); from then on read and write
  // agree byte for byte.
  readconfig();
  EXPECT_FALSE(dwfirststart);
  // The reference for the byte comparison is this second version, not the first start's, because
  // the read in between has completed the extension lists.
  ASSERT_TRUE(saveconfig());
  const std::string second = read("DUNRIK.CFG");
  EXPECT_NE(second.find("\r\nViewerSave=.BMP.GIF.JPG.PCX.IFF.PDF.\r\n"), std::string::npos);
  readconfig();
  ASSERT_TRUE(saveconfig());
  EXPECT_EQ(read("DUNRIK.CFG"), second);
  readconfig();
  ASSERT_TRUE(saveconfig());
  EXPECT_EQ(read("DUNRIK.CFG"), second);
  EXPECT_TRUE(errors.empty());
}

TEST_F(Config, ChangedSettingsSurviveARoundTrip)
{
  // The first call creates the files, the second reads them and runs the derivations, so the
  // changes below start from completed settings.
  readconfig();
  readconfig();
  askquit = true;
  quotechar = ">> ";
  useraufnahme = 0;
  pmlimits[2] = {7, 8};
  // The path contains "~", which is also the separator of the fields in a function key line; it
  // has to come back in one piece.
  fkeys[3][0] = {"Pack", "C:\\PROGRA~1\\PACK.EXE $FILE", false, true, 2, false, 300, false, true};
  comn[1].cport = 0x1234;
  comn[1].minit = "AT&F";
  comdevice[2] = "/dev/ttyUSB0";
  viewer_save = ".PNG.";
  rtastandard = false;
  // anz is the last index, so this list has two entries, the codes 1 and 0.
  extraktheader.anz = 1;
  extraktheader.v = {1, 0};
  destailbyte = 7;
  ASSERT_TRUE(saveconfig());
  const std::string saved = read("DUNRIK.CFG");
  // Wipes the changed values, so what the checks below find can only have come from the file.
  resetsettings();
  readconfig();
  EXPECT_TRUE(askquit);
  EXPECT_EQ(quotechar, ">> ");
  EXPECT_EQ(useraufnahme, 0);
  EXPECT_EQ(pmlimits[2], (std::array<int32_t, 2>{7, 8}));
  EXPECT_EQ(fkeys[3][0].prog, "C:\\PROGRA~1\\PACK.EXE $FILE");
  EXPECT_EQ(fkeys[3][0].speicher, 300);
  EXPECT_EQ(fkeys[3][0].ntyp, 2);
  EXPECT_TRUE(fkeys[3][0].bname);
  EXPECT_FALSE(fkeys[3][0].warten);
  EXPECT_TRUE(fkeys[3][0].autoexec);
  EXPECT_FALSE(fkeys[3][0].vollbild);
  EXPECT_EQ(comn[1].cport, 0x1234);
  EXPECT_EQ(comn[1].minit, "AT&F");
  EXPECT_EQ(comdevice[2], "/dev/ttyUSB0");
  EXPECT_FALSE(rtastandard);
  EXPECT_EQ(extraktheader.anz, 1);
  EXPECT_EQ(extraktheader.v[0], 1);
  EXPECT_EQ(destailbyte, 7);
  ASSERT_TRUE(saveconfig());
  EXPECT_EQ(read("DUNRIK.CFG"), saved);
}

// The zone of the system is not written: the next start takes the
// system's again (here summer time); a zone the user set is kept.
TEST_F(Config, TimeZoneFollowsTheSystemUnlessSet)
{
  const char* old = std::getenv("TZ");
  // Copied because setenv may invalidate the pointer from getenv; old itself is later used only to
  // tell whether TZ was set.
  const std::string saved = old ? old : "";
  // In this notation the sign is reversed: CET-1 is one hour ahead of UTC. Summer time runs from
  // the last Sunday in March to the last Sunday in October, so January gives W+1 and July S+2.
  setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
  tzset();
  setwallclock([] { return std::time_t(1768478400); });  // 2026-01-15
  resetsettings();
  readconfig();
  readconfig();
  EXPECT_EQ(dwtimezone(), "W+1");
  ASSERT_TRUE(saveconfig());
  EXPECT_EQ(read("DUNRIK.CFG").find("TimeZone="), std::string::npos);
  // The save above left no TimeZone line, so the same files read in July have to give the other
  // offset.
  setwallclock([] { return std::time_t(1784116800); });  // 2026-07-15
  resetsettings();
  readconfig();
  EXPECT_EQ(dwtimezone(), "S+2");
  // The accessor returns a reference, so this sets the zone as a user would. From here on a
  // TimeZone line is written, and it wins over the clock, which still stands in July.
  dwtimezonesetting() = "W+3";
  ASSERT_TRUE(saveconfig());
  EXPECT_GE(savedat("TimeZone=W+3"), 0);
  resetsettings();
  readconfig();
  EXPECT_EQ(dwtimezone(), "W+3");
  // TZ and the wall clock belong to the whole process, so both are put back for the tests that
  // follow.
  if (old)
    setenv("TZ", saved.c_str(), 1);
  else
    unsetenv("TZ");
  tzset();
  resetwallclock();
}

// One fixture file per case: the lines, what the settings must hold after
// reading, and lines the next save must (or must not) contain.
struct ReadCase {
  const char* name;
  const char* file;
  std::function<void()> check;
  std::vector<std::string> saved;     // lines the next save writes
  std::vector<std::string> dropped;   // lines it no longer writes
};

TEST_F(Config, FixtureFilesSetTheirSettings)
{
  const std::vector<ReadCase> cases = {
      {"lower-case key and flag", "askquit=j\r\n", [] { EXPECT_TRUE(askquit); }, {"AskQuit=J"}, {}},
      {"blank after = rejects", "AskQuit= J\r\n", [] { EXPECT_FALSE(askquit); }, {"AskQuit=N", "AskQuit= J"}, {}},
      {"later line wins", "ExtraktTyp=2\nExtraktTyp=3\n", [] { EXPECT_EQ(defextrakttyp, 3); EXPECT_EQ(extrakttyp, 3); },
       {"ExtraktTyp=3"}, {}},
      {"alias key", "RFC_AddOldBetreff=J\n", [] { EXPECT_TRUE(rfcappendoldsubject); }, {"RFCAppendOldSubject=J"},
       {"RFC_AddOldBetreff=J"}},
      {"pgp-mime any case", "pGp-MiMe=n\n", [] { EXPECT_FALSE(pgp_mime); }, {"PGP-MIME=N"}, {}},
      {"no Useraufnahme line", "AskQuit=N\n", [] { EXPECT_EQ(useraufnahme, 2); }, {"Useraufnahme=Keine"}, {}},
      {"Useraufnahme word", "Useraufnahme=z-netz\n", [] { EXPECT_EQ(useraufnahme, 1); }, {"Useraufnahme=Z-Netz"}, {}},
      {"screen lines clamped up", "ScreenLines=10\n", [] { EXPECT_EQ(screenlines, 25); EXPECT_EQ(configscreenlines, 10); },
       {"ScreenLines=10"}, {}},
      {"screen columns above the display's maximum", "ScreenCols=250\n",
       [] {
         int32_t l = 0, c = 0;
         // The limit depends on the display the test runs on, hence the min: with a limit of 132
         // columns the screen gets 132, while the file keeps the configured 250.
         sysgetmaxscreensize(l, c);
         EXPECT_EQ(screenwidth, std::min(250, c));
       },
       {"ScreenCols=250"}, {}},
      {"empty ViewerSave", "ViewerSave=\n", [] { EXPECT_EQ(viewer_save, "."); }, {"ViewerSave=."}, {}},
      {"port 5 and a key of the second file stay unrecognised", "COM5-Init=ATX\nCountDown=J\n",
       [] { EXPECT_FALSE(countdown); EXPECT_EQ(badconfiglineslist.size(), 2u); }, {"COM5-Init=ATX", "CountDown=J"}, {}},
      // A refused number keeps its default; its line is kept as it was.
      {"malformed number", "ExtraktTyp=abc\n", [] { EXPECT_EQ(defextrakttyp, 1); }, {"ExtraktTyp=1", "ExtraktTyp=abc"},
       {}},
      {"number beyond its kind", "DESTailByte=300\n", [] { EXPECT_EQ(destailbyte, 0xA5); },
       {"DESTailByte=165", "DESTailByte=300"}, {"DESTailByte=0"}},
      {"negative number for an unsigned kind", "MinMB=-1\n", [] { EXPECT_EQ(badconfiglineslist.size(), 1u); },
       {"MinMB=-1"}, {"MinMB=0"}},
      {"empty Header builds the default list", "Header=\n", [] { EXPECT_EQ(extraktheader.anz, 18); }, {}, {}},
      {"Header tokens", "Header=kop emp xyz\n", [] { EXPECT_EQ(extraktheader.anz, 1); EXPECT_EQ(extraktheader.v[0], 25); EXPECT_EQ(extraktheader.v[1], 1); },
       {"Header=KOP EMP "}, {}},
      {"empty EAZ rejected", "isdn1-eaz=\n", [] { EXPECT_EQ(isdn_eaz, "0"); }, {"isdn1-eaz="}, {}},
      {"EAZ upper-cased", "isdn1-eaz=a\n", [] { EXPECT_EQ(isdn_eaz, "A"); }, {"ISDN1-EAZ=A"}, {}},
      {"two blanks give an extra 0", "MaxNetPM=1  2\n",
       [] {
         // Each single blank separates, so "1  2" reads as 1, nothing and 2, and the empty value
         // counts as 0. Limits the line does not reach keep their defaults, here 16384 from the
         // fourth on.
         EXPECT_EQ(pmlimits[0][0], 1);
         EXPECT_EQ(pmlimits[1][0], 0);
         EXPECT_EQ(pmlimits[2][0], 2);
         EXPECT_EQ(pmlimits[3][0], 16384);
       },
       {"MaxNetPM=1 0 2 16384 20000 20000"}, {}},
      {"UnEscape read upper-cased, then gone", "UnEscape=abc\n", [] { EXPECT_EQ(unescape, "ABC"); }, {}, {"UnEscape=abc"}},
      {"Viewer without comma", "Viewer1=nocomma\n", [] { EXPECT_TRUE(viewers[3].ext.empty()); EXPECT_TRUE(badconfiglineslist.empty()); },
       {}, {"Viewer1=nocomma"}},
      {"Viewer with comma", "viewer2=jpg,xv $FILE\n", [] { EXPECT_EQ(viewers[4].ext, "JPG"); EXPECT_EQ(viewers[4].prog, "xv $FILE"); },
       {}, {"viewer2=jpg,xv $FILE"}},
      {"IgnoreCancel J dropped", "IgnoreCancel=J\n", [] { EXPECT_TRUE(badconfiglineslist.empty()); }, {}, {"IgnoreCancel=J"}},
      {"IgnoreCancel X kept", "IgnoreCancel=X\n", [] { EXPECT_EQ(badconfiglineslist.size(), 1u); }, {"IgnoreCancel=X"}, {}},
      {"clamped values", "LPT=9\nMausWheel=500\nTrennKommentar=0\nScreenSaver=70000\nDoppelklick=99\n",
       [] {
         // Two different outcomes: a number that fits its type but exceeds the setting's limits is
         // clamped and saved clamped (9 becomes 5, 500 becomes 120, 0 becomes 1). One that does
         // not fit the type is refused, and its line is saved next to the default.
         EXPECT_EQ(drucklpt, 5);
         EXPECT_EQ(mauswheelstep, 120);
         EXPECT_EQ(trennkomm, 1);
         EXPECT_EQ(scrsaver, 300);  // out of its kind's range: refused, the default stays
         EXPECT_EQ(scsavetime, 300);
         EXPECT_EQ(mausdblclck, 99);  // the setting keeps its value
         EXPECT_EQ(dbcl, 50);         // the mouse gets it clamped
       },
       {"LPT=5", "MausWheel=120", "TrennKommentar=1", "ScreenSaver=300", "ScreenSaver=70000"}, {"ScreenSaver=0"}},
      {"askreplyto folds into RTA-Mode", "askreplyto=J\n", [] { EXPECT_EQ(rtamode, 0x8F); EXPECT_TRUE(askreplyto); },
       {"RTA-Mode=143"}, {"askreplyto=J"}},
      {"pmCrypt", "pmCrypt2=IDEA~idea -e $INFILE~idea -d $INFILE~n\n",
       [] {
         // Keys count from 1 and the array from 0, so pmCrypt2 fills entry 1. The "~" separates
         // name, encoding command, decoding command and the binary flag.
         EXPECT_EQ(pmcrypt[1].name, "IDEA");
         EXPECT_EQ(pmcrypt[1].decode, "idea -d $INFILE");
         EXPECT_FALSE(pmcrypt[1].binary);
       },
       {"pmCrypt2=IDEA~idea -e $INFILE~idea -d $INFILE~N"}, {}},
      {"COM port in hex", "com2-port=2e8\ncom2-fossil=j\n", [] { EXPECT_EQ(comn[1].cport, 0x2E8); EXPECT_TRUE(comn[1].fossil); },
       {"COM2-Port=2E8", "COM2-FOSSIL=J"}, {}},
      {"COM port not hex", "COM2-Port=XYZ\n", [] { EXPECT_EQ(comn[1].cport, 0x2F8); }, {"COM2-Port=XYZ", "COM2-Port=2F8"}, {}},
      {"quote and custom header", "Quote=\"| \"\nHeaderCustom1=X-Foo:\n",
       [] { EXPECT_EQ(quotechar, "| "); EXPECT_EQ(mheadercustom[0], "X-Foo"); }, {"Quote=\"| \"", "HeaderCustom1=X-Foo"}, {}},
      {"AutoAdvance", "AutoAdvance=nnj\n", [] { EXPECT_FALSE(aamsg); EXPECT_FALSE(aabrett); EXPECT_TRUE(aauser); },
       {"AutoAdvance=NNJ"}, {}},
      {"unknown charset", "EditCharset=no-such-set\n", [] { EXPECT_EQ(editcharset, "IBM437"); }, {"EditCharset=IBM437"}, {}},
      {"BrettEmpfaenger feeds FIDOTO", "BrettEmpfaenger=Everyone\n", [] { EXPECT_EQ(fidoto, "Everyone"); }, {}, {}},
      {"a cursor in the selection lists", "Auswahlcursor=J\n", [] { EXPECT_TRUE(mcursor); EXPECT_TRUE(wcursor); },
       {"Auswahlcursor=J"}, {}},
      {"first character outside the handlers", "Jxx=1\nxray=2\n", [] { EXPECT_EQ(badconfiglineslist.size(), 2u); },
       {"Jxx=1", "xray=2"}, {}},
  };
  for (const ReadCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Settings and the list of unrecognised lines are global; without the resets a case would see
    // what the one before it left behind.
    resetsettings();
    resetconfig();
    resetfileselector();
    readwith(c.file);
    c.check();
    ASSERT_TRUE(saveconfig());
    // For a refused value the list names two lines, the setting that stays in force and the
    // refused line itself: "ExtraktTyp=abc" is saved along with "ExtraktTyp=1".
    for (const std::string& l : c.saved) EXPECT_GE(savedat(l), 0) << l;
    for (const std::string& l : c.dropped) EXPECT_LT(savedat(l), 0) << l;
    // Unrecognised lines come right after "RTA-NoOwnAddresses" and the
    // keys of the settings table no layout names.
    if (!badconfiglineslist.empty()) {
      EXPECT_GT(savedat(badconfiglineslist.front()), savedat("RTA-NoOwnAddresses="));
    }
  }
}

// "/z:" gives the screen lines of this run; the configured number is what
// is saved.
TEST_F(Config, ReadingSetsTheUserListColumns)
{
  // Where the user name starts in the user list (extended, normal): the
  // quick search puts its cursor there.
  const std::tuple<std::string, int, int> cases[] = {{"FHGBAK", 26, 6}, {"AKFHGB", 1, 2}, {"KAFHGB", 32, 32}};
  for (const auto& [order, pos1, pos2] : cases) {
    SCOPED_TRACE(order);
    // Zeroed first, so the positions checked below must have been set by this read and not by the
    // previous order.
    usrfeldpos1 = usrfeldpos2 = 0;
    readwith("UsrFeldTausch=" + order + "\r\n");
    EXPECT_EQ(usrfeldpos1, pos1);
    EXPECT_EQ(usrfeldpos2, pos2);
  }
  usrfeldpos1 = 1;
  usrfeldpos2 = 2;
}

TEST_F(Config, ScreenLinesOptionHoldsForTheRunOnly)
{
  HeadlessScreen display;
  // The arguments are columns, then lines. With 60 lines available, 30 is neither the display's
  // size nor the default nor the configured number, so it can only come from the option.
  display.setdisplaysize(80, 60);
  const ScreenBackendScope installed(display);
  for (const bool first : {true, false}) {
    SCOPED_TRACE(first ? "first start" : "existing file");
    resetsettings();
    resetconfig();
    resetcmdline();
    // Stands for "/z:30" and is set after the resets, so that they cannot clear it again.
    parzeilen = 30;
    if (first)
      readconfig();
    else
      readwith("ScreenLines=40\n");
    EXPECT_EQ(screenlines, 30);
    ASSERT_TRUE(saveconfig());
    // The run uses 30 lines, but the file gets the configured number: the default 25 on a first
    // start, 40 where the file said so.
    EXPECT_GE(savedat(first ? "ScreenLines=25" : "ScreenLines=40"), 0);
    // Both files go, so the next pass starts from an empty directory again.
    std::filesystem::remove(dir / "DUNRIK.CFG");
    std::filesystem::remove(dir / "DUNRIK2.CFG");
  }
  // The fixture's TearDown does not reset the command line, so the option would reach later tests.
  resetcmdline();
}

TEST_F(Config, ScreenTakesTheTerminalsSizeAtStart)
{
  HeadlessScreen display;
  display.setdisplaysize(132, 43);
  const ScreenBackendScope installed(display);
  for (const bool first : {true, false}) {
    SCOPED_TRACE(first ? "first start" : "existing file");
    resetsettings();
    resetconfig();
    resetcmdline();
    if (first)
      readconfig();
    else
      readwith("ScreenLines=25\nScreenCols=80\n");
    // The terminal's size wins over the file as well: 25 by 80 is configured in the second pass,
    // yet the screen takes 43 lines and 132 columns.
    EXPECT_EQ(screenlines, 43);
    EXPECT_EQ(screenwidth, 132);
    std::filesystem::remove(dir / "DUNRIK.CFG");
    std::filesystem::remove(dir / "DUNRIK2.CFG");
  }
}

TEST_F(Config, FunctionKeyLines)
{
  readwith(
      "FKey-Z11=P bad~x~100~0~NNNJN\r\n"
      "FKey-Alt1=P Pack~C:\\PROGRA~1\\PACK.EXE~100~1~JNJNN\r\n"
      "FKey-#Z2=P Short~prog\r\n"
      "FKey-Shift3=P Mem~p~9999~7~\r\n");
  ASSERT_EQ(errors.size(), 1u);
  // Only the line for Z11 is reported. The message quotes at most 45 characters of it, more than
  // this line has, and stands for 60 seconds.
  EXPECT_EQ(errors[0], getres(218) + std::string("FKey-Z11=P bad~x~100~0~NNNJN").substr(0, 45) + "|60");
  // FKey-Alt1 is group 3, entry 0. Its fields are Pack, the path with its own "~", 100, 1 and the
  // flags, so the "~" inside the path must not be taken for a separator.
  const FKeyEntry& a = fkeys[3][0];
  EXPECT_EQ(a.menue, "Pack");
  EXPECT_EQ(a.prog, "C:\\PROGRA~1\\PACK.EXE");
  EXPECT_EQ(a.speicher, 100);
  EXPECT_EQ(a.ntyp, 1);
  EXPECT_TRUE(a.bname);
  EXPECT_FALSE(a.warten);
  EXPECT_TRUE(a.listout);
  EXPECT_FALSE(a.vollbild);
  // The split stops at the first missing "~": no program, memory clamped.
  EXPECT_EQ(fkeys[4][1].menue, "Short");
  EXPECT_TRUE(fkeys[4][1].prog.empty());
  EXPECT_EQ(fkeys[4][1].speicher, 50);
  // 9999 is brought down to 700 and the type 7 to 3. The flags are empty here, and vollbild then
  // counts as on.
  EXPECT_EQ(fkeys[1][2].speicher, 700);
  EXPECT_EQ(fkeys[1][2].ntyp, 3);
  EXPECT_TRUE(fkeys[1][2].vollbild);
  // The refused Z11 line is not put on the list of unrecognised lines, so unlike a refused number
  // it is gone after the next save.
  EXPECT_TRUE(badconfiglineslist.empty());
  ASSERT_TRUE(saveconfig());
  EXPECT_LT(savedat("FKey-Z11=P bad~x~100~0~NNNJN"), 0);
  EXPECT_GE(savedat("FKey-Alt1=P Pack~C:\\PROGRA~1\\PACK.EXE~100~1~JNJNN"), 0);
}

TEST_F(Config, SiblingMarkerDeletesTheNodelistIndexes)
{
  std::filesystem::create_directory(dir / "FIDO");
  // The contents do not matter; the two files only have to exist, so that their removal can be
  // seen.
  write("FIDO/NODELIST.IDX", "x");
  write("FIDO/NODEUSER.IDX", "x");
  readwith("# taken over from [Quorvel]\r\nAskQuit=J\r\n");
  EXPECT_FALSE(std::filesystem::exists(dir / "FIDO/NODELIST.IDX"));
  EXPECT_FALSE(std::filesystem::exists(dir / "FIDO/NODEUSER.IDX"));
  // No save is called in this test, so the reading itself has rewritten the file, without the
  // marker but with the settings kept. A marker left in place would be met again at the next
  // start.
  EXPECT_EQ(read("DUNRIK.CFG").find("Quorvel"), std::string::npos);
  EXPECT_GE(savedat("AskQuit=J"), 0);
}

TEST_F(Config, LinesWithoutEqualsAreLoggedWithoutSecrets)
{
  readwith("Passwort geheim\r\nJust words\r\n");
  bool plain = false;
  // The first line has no "=", only a blank after the key, and its value must still not reach the
  // log. The harmless second line proves that such lines are logged at all.
  for (const std::string& l : lastlogmessages()) {
    EXPECT_EQ(l.find("geheim"), std::string::npos) << l;
    if (l.find("Invalid config line: Just words") != std::string::npos) plain = true;
  }
  EXPECT_TRUE(plain);
  // Lines without "=" are not collected, unlike unknown keys with a value.
  EXPECT_TRUE(badconfiglineslist.empty());
}

TEST_F(Config, AFailedSaveKeepsTheOldFileAndTheModifiedFlag)
{
  readconfig();
  const std::string before = read("DUNRIK.CFG");
  // Makes the settings differ from the file, so a save that got through in spite of the fault
  // would change the bytes compared below.
  askquit = !askquit;
  cfgmodified = true;
  errors.clear();
  const auto entries = dir.entries();
  for (auto fault : {FaultyFileEnv::Fault::nospace, FaultyFileEnv::Fault::ioerror, FaultyFileEnv::Fault::shortwrite}) {
    // The first write of the save is the one into the new DUNRIK.CFG.
    FaultyFileEnv env;
    // The environment is new in each round, so the count of writes starts again and the first one
    // fails every time.
    env.failwrite(1, fault);
    ScopedFileEnv scoped(env);
    EXPECT_FALSE(saveconfig());
    // Shows that the save failed because of the injected fault and not for some other reason.
    EXPECT_TRUE(env.fired());
  }
  EXPECT_EQ(read("DUNRIK.CFG"), before);
  EXPECT_TRUE(cfgmodified);
  EXPECT_EQ(dir.entries(), entries);  // no temporary file left behind
  ASSERT_EQ(errors.size(), 3u);
  EXPECT_EQ(errors[0], "107|DUNRIK.CFG");
  // The faulty environment is gone here, so the same save now succeeds, and only then is the
  // modified flag cleared.
  EXPECT_TRUE(saveconfig());
  EXPECT_FALSE(cfgmodified);
  // Masked to the permission bits, the mode is 0600: only the owner can read or write the file.
  EXPECT_EQ(std::filesystem::status(dir / "DUNRIK.CFG").permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

TEST_F(Config, SavePolicy)
{
  readconfig();
  const struct {
    uint8_t type;
    bool saves, marks;
  } cases[] = {{0, true, false}, {1, false, true}, {2, false, true}, {3, false, false}};
  // savetype decides what a change does: 0 saves at once, 1 and 2 only set the modified flag, 3
  // does neither. The file is removed before each call, so its existence afterwards means it was
  // written.
  for (const auto& c : cases) {
    savetype = c.type;
    cfgmodified = false;
    std::filesystem::remove(dir / "DUNRIK.CFG");
    globalmodified();
    EXPECT_EQ(std::filesystem::exists(dir / "DUNRIK.CFG"), c.saves) << int(c.type);
    EXPECT_EQ(cfgmodified, c.marks) << int(c.type);
  }
}

TEST_F(Config, SaveCommandAndSmallHelpers)
{
  readconfig();
  std::vector<std::string> boxes;
  fakescreen().message_ = [&](const std::string& t) { boxes.push_back(t); };
  fakescreen().closebox_ = [&] { boxes.push_back("close"); };
  std::filesystem::remove(dir / "DUNRIK.CFG");
  cfgsave();
  // Exactly one message box, and it is closed after it was shown.
  EXPECT_EQ(boxes, (std::vector<std::string>{getres(217), "close"}));
  EXPECT_TRUE(std::filesystem::exists(dir / "DUNRIK.CFG"));

  const char* names[] = {"Alle", "Z-Netz", "Keine", "PMs", "PMs"};
  // Runs one past the last defined value: 4 is treated like 3, in the fixed names as well as in
  // the resource texts, hence the min.
  for (uint8_t u = 0; u <= 4; ++u) {
    useraufnahme = u;
    EXPECT_EQ(uaufnahme_string(), names[u]);
    EXPECT_EQ(aufnahme_string(), getres2(108, std::min<int>(u, 3)));
  }
  int tones = 0;
  fakescreen().errsound_ = [&] { ++tones; };
  std::string blank = "   ", text = " x ";
  EXPECT_FALSE(notempty(blank));
  EXPECT_TRUE(notempty(text));
  // The error sound belongs to the refusal only: the blank string gives one tone, " x " gives
  // none.
  EXPECT_EQ(tones, 1);
}

TEST_F(Config, SecondFile)
{
  readconfig();
  // A missing second file rewrites the main one as well.
  std::filesystem::remove(dir / "DUNRIK2.CFG");
  std::filesystem::remove(dir / "DUNRIK.CFG");
  write("DUNRIK.CFG", "AskQuit=J\r\n");
  write("DUNRIK2.CFG", "");
  std::filesystem::remove(dir / "DUNRIK2.CFG");
  readconfig();
  // The main file held this one line and must still carry the setting after it has been rewritten.
  EXPECT_GE(savedat("AskQuit=J"), 0);
  EXPECT_TRUE(std::filesystem::exists(dir / "DUNRIK2.CFG"));

  errors.clear();
  write("DUNRIK2.CFG",
        "defaultbox=MyBox\r\n"
        "CountDown\r\n"
        "EinhProZeile=12\r\n"
        "AskQuit=J\r\n"
        "Passwort=geheim\r\n"
        "BetragProZeile=99\r\n"
        "tl-netcallalle=n\r\n");
  readconfig();
  EXPECT_EQ(defaultbox, "MyBox");
  // EinhProZeile raises no error, and the later BetragProZeile decides the value, 99 and not 12.
  EXPECT_EQ(wpz, 99);
  EXPECT_FALSE(xsa_netalle);
  // Three lines are reported, in the order of the file: one without "=", one whose key belongs to
  // the main file, and an unknown key, whose value is masked in the message too.
  ASSERT_EQ(errors.size(), 3u);
  EXPECT_EQ(errors[0], getres(219) + std::string("CountDown") + "|60");
  EXPECT_EQ(errors[1], getres(219) + std::string("AskQuit=J") + "|60");
  EXPECT_EQ(errors[2], getres(219) + std::string("Passwort=***") + "|60");
  ASSERT_TRUE(saveconfig2());
  const auto l2 = lines("DUNRIK2.CFG");
  // The save writes a fixed layout without the three reported lines. The size is asserted first
  // because the checks below index into the list.
  ASSERT_EQ(l2.size(), 13u);
  EXPECT_EQ(l2[3], "DefaultBox=MyBox");
  EXPECT_EQ(l2[5], "BetragProZeile=99");
  EXPECT_EQ(l2[12], "TL-NetcallAlle=N");
  // The older key is accepted when reading but not written; the value is saved under
  // BetragProZeile.
  EXPECT_EQ(read("DUNRIK2.CFG").find("EinhProZeile"), std::string::npos);
}

TEST_F(Config, DirectoriesComeFromTheSectionedFile)
{
  write("TAMRIX.CFG", "[dos]\r\nTempDir=C:\\DOS\\\r\n[Linux]\r\nTempDir=/var/tmp/dw/\r\nTermDevice=/dev/ttyACM0\r\n");
  readwith("TempDir=/ignored/\r\n");
  // Neither the [dos] section nor the TempDir in the main file counts here, only the [Linux]
  // section.
  EXPECT_EQ(temppath, "/var/tmp/dw/");
  EXPECT_EQ(termdevice, "/dev/ttyACM0");
  // No section names a LogDir, so the default below ownpath is used, and the next check finds it
  // added to the file.
  EXPECT_EQ(logpath, ownpath + "LOG\\");
  // The missing keys were added under [Linux], the [dos] section untouched.
  const std::string t = read("TAMRIX.CFG");
  EXPECT_NE(t.find("[dos]\r\nTempDir=C:\\DOS\\\r\n"), std::string::npos);
  EXPECT_NE(t.find("LogDir=" + ownpath + "LOG\\"), std::string::npos);
  logpath = "/srv/log/";
  ASSERT_TRUE(saveconfig());
  // A changed directory goes to the sectioned file when the main configuration is saved, and the
  // main file itself gets no LogDir line.
  EXPECT_NE(read("TAMRIX.CFG").find("LogDir=/srv/log/"), std::string::npos);
  EXPECT_EQ(read("DUNRIK.CFG").find("LogDir"), std::string::npos);
}

}  // namespace
}  // namespace dunrik
