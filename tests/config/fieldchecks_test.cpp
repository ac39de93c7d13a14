// The field checks and naming rules of the server and list dialogs, as
// tables of typed texts and what becomes of them.
#include "config/lists/fieldchecks.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "app/boxpar.h"
#include "app/language.h"
#include "base/strings.h"
#include "config_fixture.h"
#include "nodelist/nodelistcfg.h"
#include "ui/maske.h"

namespace dunrik {
namespace {

namespace fs = std::filesystem;

// Runs the field checks directly on typed texts and compares the verdict, the rewritten text and
// the error boxes with tables. Checks that need nothing but their text go through check(); those
// that read or change neighbouring fields first get a form from form() and a cursor from at(),
// which works on the form opened last. What a dialog would have prepared is set by hand in
// formfields, and questions are answered by keys queued with play() before the call. Error numbers
// and texts gather in the vectors of ConfigUi, so tests clear them where a count has to start
// afresh.
class FieldChecks : public test::ConfigUi {
 protected:
  void SetUp() override
  {
    ConfigUi::SetUp();
    // Addresses typed without a zone are completed from this, so 240/5 becomes 2:240/5 in the
    // tables below.
    defaultzone = 2;  // the default Fido server's zone
  }
  struct Case {
    std::string in;
    bool ok;
    std::string out;       // the text afterwards
    // Compared as a whole and in order; an empty list demands that no numbered box came up.
    std::vector<int> errors;  // error boxes shown
  };
  // Rows run in the order given, which matters when queued keys answer their questions. Only
  // errors is cleared for each row; errortexts keeps growing over the rows and over several calls.
  void check(const std::function<bool(std::string&)>& f, const std::vector<Case>& cases)
  {
    for (const Case& c : cases) {
      SCOPED_TRACE("\"" + c.in + "\"");
      errors.clear();
      // The check rewrites its argument in place, so it gets a copy and the table row stays as
      // written.
      std::string s = c.in;
      EXPECT_EQ(f(s), c.ok);
      EXPECT_EQ(s, c.out);
      EXPECT_EQ(errors, c.errors);
    }
  }
  // A form with one text field per value (not run), for the routines that
  // read or change other fields; field n holds values[n - 1].
  void form(const std::vector<std::string>& values)
  {
    // Kept in a member so that the strings handed to maddstring outlive this function while the
    // form is open.
    vars = values;
    openmask(1, 80, 1, 20, false);
    // Each field gets a line of its own, and the field numbers count from 1 in the order of the
    // values.
    for (std::size_t i = 0; i < vars.size(); ++i)
      maddstring(1, static_cast<std::int32_t>(i + 1), "F" + std::to_string(i + 1), vars[i], 20, 60, "");
  }
  // The cursor in field n, as while the form runs.
  static void at(std::int32_t n)
  {
    amaskp->editing = true;
    amaskp->yp = n;
  }
  // Closes forms a test left open, be it at its end or because an ASSERT returned early, before
  // the base class takes the screen down.
  void TearDown() override
  {
    while (masks > 0) closemask();
    test::ConfigUi::TearDown();
  }
  std::vector<std::string> vars;
};

// For net type 30 the file name is net and node with four digits each: 2:240/5 gives 0240 and
// 0005, while zone and point are dropped.
TEST_F(FieldChecks, ServerFileNames)
{
  struct Case {
    std::uint8_t nt;
    std::string name;
    std::string file;
  } const cases[] = {
      {41, "My Server-1", "MYSERVER"},  // blanks dropped, cut to 8
      {2, "box_a.de", "BOX_ADE"},
      {40, "\xE4\xF6\xFC!!", "BOX-0001"},  // nothing usable left
      {2, "../../etc", "ETC"},             // no separators or dots reach a file name
      {30, "2:240/5", "02400005"},         // three-digit net, one-digit node
      {30, "2:2426/1234.7", "24261234"},
      {31, "1:23/45", "00230045"},         // QWK named like an address
      {31, "QWKBOX", "QWKBOX"},
  };
  // Without a table there is nothing to compare with, so these rows show the plain derivation
  // before any numbering.
  for (const Case& c : cases) EXPECT_EQ(createserverfilename(nullptr, c.nt, c.name), c.file) << c.name;
  // Unique in the server table: the first 6 characters and 01, 02, ...
  addbox("LONGNAMES", 2);
  // addbox stored the file name LONGNAME, the first 8 characters. longnamesecond shortens to the
  // same, so it becomes LONGNA and 01; once that is stored too, the next one gets 02. The record
  // X1 shows that the stored file name counts, not the server's name.
  withtable("BOXEN", [](DB d) {
    EXPECT_EQ(createserverfilename(d, 41, "longnamesecond"), "LONGNA01");
    dbappend(d);
    dbwritestr(d, "boxname", "X1");
    dbwritestr(d, "dateiname", "LONGNA01");
    EXPECT_EQ(createserverfilename(d, 41, "longnamethird"), "LONGNA02");
    EXPECT_EQ(createserverfilename(d, 41, "other"), "OTHER");
  });
}

TEST_F(FieldChecks, DefaultBoardManagers)
{
  const std::pair<int, const char*> cases[] = {{0, "MAPS"},   {2, "MAPS"},     {3, "MAF"},       {4, "SYSTEM"},
                                               {11, "SYSTEM"}, {20, "MAUS"},    {30, "Areafix"},  {31, "DOVEK"},
                                               {40, "changesys"}, {41, "changesys"}, {50, "SYSOP"}, {52, "SYSOP"}};
  // nt stays an int in the table so that a failure prints it as a number; as a std::uint8_t it
  // would come out as a character.
  for (auto [nt, maps] : cases) EXPECT_EQ(defaultmaps(static_cast<std::uint8_t>(nt)), maps) << nt;
}

// Only certain rates pass, not every number: 56000 and 230400 are refused. A refusal leaves the
// text alone and shows no numbered box.
TEST_F(FieldChecks, BaudRates)
{
  check(testbaud, {{"300", true, "300", {}},
                   {"2400", true, "2400", {}},
                   {"38400", true, "38400", {}},
                   {"115200", true, "115200", {}},
                   {"56000", false, "56000", {}},
                   {"0", false, "0", {}},
                   {"", false, "", {}},
                   {"fast", false, "fast", {}},
                   {"-300", false, "-300", {}},
                   {"230400", false, "230400", {}}});
}

TEST_F(FieldChecks, LogFiles)
{
  // A bare name gets the log directory and an extension in its own case, so LOGFILE ends in .LOG.
  // The invalid name already has the directory in front when box 928 refuses it, but no extension.
  check(testlogfile, {{"", true, "", {}},
                      {"logfile", true, logpath + "logfile.log", {}},
                      {"LOGFILE", true, logpath + "LOGFILE.LOG", {}},
                      {"nntp.log", true, logpath + "nntp.log", {}},
                      {dir + "/own.log", true, dir + "/own.log", {}},  // a directory of its own stays
                      {"bad*name", false, logpath + "bad*name", {928}}});
  // A log directory of the program's own spelling shows as this system
  // writes it.
  fs::create_directory(dir + "/LOG");
  logpath = dir + "/LOG\\";
  check(testlogfile, {{"umail.log", true, dir + "/LOG/umail.log", {}}});
}

TEST_F(FieldChecks, ScriptsAndFileNames)
{
  // An empty file will do, as the check asks only whether the script exists. The extension .scr is
  // added where it is missing, even to a name that is then not found.
  std::ofstream(dir + "/login.scr") << "";
  check(testscript, {{"", true, "", {}},
                     {dir + "/login", true, dir + "/login.scr", {}},
                     {dir + "/login.scr", true, dir + "/login.scr", {}},
                     {dir + "/none", false, dir + "/none.scr", {22}}});
  // back() on an empty vector is undefined, so the test has to stop here if no text was recorded.
  ASSERT_FALSE(errortexts.empty());
  EXPECT_EQ(errortexts.back(), fitpath(dir + "/none.scr", 40));  // the missing file is named
  check(validfile, {{"", true, "", {}}, {"name.txt", true, "name.txt", {}}, {"a*b", false, "a*b", {904}}});
  // Exactly four characters are wanted: three and five both bring box 903.
  check(zidtest, {{"AB12", true, "AB12", {}}, {"ABC", false, "ABC", {903}}, {"ABCDE", false, "ABCDE", {903}}});
}

TEST_F(FieldChecks, FidoDirectories)
{
  fs::create_directory(dir + "/in");
  play({keycr, taste("n")});  // yes to the first question, no to the second
  // Only the rows for new and declined ask whether to create the directory, and they take the two
  // keys in that order. Existing directories ask nothing, and the program directory itself is
  // refused with box 905.
  check(testfidodir, {{"", true, "", {}},
                      {dir + "/in", true, dir + "/in/", {}},
                      {"in", true, dir + "/in/", {}},       // below the program directory, one kind of separator
                      {"in\\..\\in\\", true, dir + "/in/", {}},
                      {dir, false, dir + "/", {905}},
                      {dir + "/new", true, dir + "/new/", {}},
                      {dir + "/declined", false, dir + "/declined/", {}}});
  EXPECT_TRUE(fs::is_directory(dir + "/new"));
  EXPECT_FALSE(fs::exists(dir + "/declined"));
  // Unlike the directory check above, this one refuses an empty text; a file pattern in an
  // existing directory passes unchanged.
  check(testqwkinfiles, {{"", false, "", {}}, {dir + "/in/*.qwk", true, dir + "/in/*.qwk", {}}});
  // Yes makes a new directory with the ones above it.
  play({keycr});
  check(testfidodir, {{dir + "/deep/er/in", true, dir + "/deep/er/in/", {}}});
  EXPECT_TRUE(fs::is_directory(dir + "/deep/er/in"));
}

TEST_F(FieldChecks, ReplyTo)
{
  // One short name stands for a single address, the other for two. The second must be refused,
  // since only one address can be the reply address.
  withtable("PSEUDOS", [](DB d) {
    dbappend(d);
    dbwritestr(d, "kurzname", "KW");
    dbwritestr(d, "langname", "karl@example.org");
    dbappend(d);
    dbwritestr(d, "kurzname", "TWO");
    dbwritestr(d, "langname", "a@b.c d@e.f");
  });
  // Short names are found whatever their case, so kw finds KW and is replaced by its long name. A
  // refused text stays as typed, and me@host fails for want of a dot in the host.
  check(testreplyto, {{"", true, "", {}},
                      {"me@host.org", true, "me@host.org", {}},
                      {"kw", true, "karl@example.org", {}},
                      {"two", false, "two", {908}},
                      {"nobody", false, "nobody", {908}},
                      {"me@host", false, "me@host", {908}}});
}

TEST_F(FieldChecks, ServerNamesByNetType)
{
  // With net type 20, MAUSLONGNAME.more loses the leading MAUS and all from the dot, then is cut
  // to six characters: LONGNA. Type 41 keeps the whole host name, and type 0 drops .ZER only in
  // capitals.
  struct Case {
    std::uint8_t nt;
    bool fido;
    std::string in, out;
    bool ok;
  } const cases[] = {
      {20, false, "MAUSLONGNAME.more", "LONGNA", true},
      {20, false, "maus", "maus", true},
      {20, false, "Kiel.maus.de", "Kiel", true},
      {0, false, "BOX.ZER", "BOX", true},
      {0, false, "BOX.zer", "BOX.zer", true},
      {2, false, "box.de", "box", true},
      {40, false, "uucp.host.org", "uucp", true},
      {41, false, "mail.provider.org", "mail.provider.org", true},
      {41, false, "  ", "  ", false},
      {30, true, "2:240/5.1", "2:240/5", true},
      {30, true, "0:0/0", "0:0/0", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    formfields.domainnt = c.nt;
    formfields.gf_fido = c.fido;
    // A known value beforehand shows that a refused name does not reach own_name, while an
    // accepted one is stored there as rewritten.
    formfields.own_name = "before";
    errors.clear();
    errsounds = 0;
    std::string s = c.in;
    EXPECT_EQ(dw9_testbox(s), c.ok);
    EXPECT_EQ(s, c.out);
    EXPECT_EQ(formfields.own_name, c.ok ? c.out : "before");
    if (!c.ok) {
      // A refusal must be reported exactly once, by either a numbered box or a tone; the sum
      // allows both ways.
      EXPECT_EQ(errors.size() + static_cast<std::size_t>(errsounds), 1u);
    }
  }
  // 255: the net type is the name in the form's first field.
  form({"MausTausch", ""});
  // With 255 the check reads field 1 of the open form, hence the form above. MausTausch there
  // makes it treat the name like net type 20, so MAUSKIEL.x becomes KIEL.
  formfields.domainnt = 255;
  formfields.gf_fido = false;
  std::string s = "MAUSKIEL.x";
  EXPECT_TRUE(dw9_testbox(s));
  EXPECT_EQ(s, "KIEL");
}

TEST_F(FieldChecks, SmallTexts)
{
  check(notempty2, {{"x", true, "x", {}}, {" ", false, " ", {920}}});
  // An empty system name is refused without a numbered box.
  check(testsysname, {{"SYS", true, "SYS", {}}, {"", false, "", {}}});
  check(testmbretter, {{"brett", true, "/brett/", {}}, {"/a/b/", true, "/a/b/", {}}});
  // With pp_da set the board can no longer be changed: /new/ brings box 927 and the text goes back
  // to the server's magicbrett. /old/ passes because case does not count in the comparison.
  formfields.pp_da = true;
  boxpar->magicbrett = "/OLD/";
  check(testmbretter, {{"/new/", false, "/OLD/", {927}}, {"/old/", true, "/old/", {}}});
  // A point name with unsuitable characters is only warned about and still accepted, so box 930
  // comes together with true.
  check(testzcpointname, {{"POINT-1", true, "POINT-1", {}}, {"p.o.int", true, "p.o.int", {930}}});
  // Each unsuitable character is named once, in the order met; the second dot of p.o.int is not
  // repeated.
  EXPECT_EQ(errortexts.back(), "p, ., o, i, n, t");
  check(testbossnode, {{"2:240/5.3", true, "2:240/5", {}}, {"240/5", true, "2:240/5", {}}, {"", false, "", {}}});
  // The zone is looked up at each call, so the same 240/5 now becomes 1:240/5. SetUp puts the 2
  // back for the next test.
  defaultzone = 1;
  check(testbossnode, {{"240/5", true, "1:240/5", {}}});
}

// These routines return nothing and so cannot keep the cursor in the field; all they can do is
// rewrite the text.
TEST_F(FieldChecks, AfterLeaving)
{
  struct Case {
    std::function<void(std::string&)> f;
    std::string in, out;
  };
  // setfidoadr adds a missing zone but keeps the point, where testbossnode drops it. Blank texts
  // and texts without an @ stay as they are.
  const std::vector<Case> cases = {
      {setfidoadr, "2:240/5", "2:240/5"},
      {setfidoadr, "240/5.7", "2:240/5.7"},
      {setfidoadr, " ", " "},
      {ps_setempf, "karl @ example.org", "karl@example.org"},
      {ps_setempf, "no address", "no address"},
      {testarcext, "TXT", "TXT"},
  };
  for (const Case& c : cases) {
    std::string s = c.in;
    c.f(s);
    EXPECT_EQ(s, c.out) << c.in;
  }
  // Set only after the table, whose TXT row expects the extension to be kept; with 20 here txt is
  // emptied.
  formfields.editpnt = 20;
  std::string t = "txt";
  testarcext(t);
  EXPECT_EQ(t, "");
}

TEST_F(FieldChecks, DomainsAndPackers)
{
  struct Case {
    std::uint8_t nt;
    bool copy;
    // next is what field 2 holds afterwards. Only the row with net type 41, a domain and copy set
    // fills it; a blank domain is not copied, nor is the one for type 30.
    std::string in, out, next;
  } const cases[] = {
      {41, true, "example.org", ".example.org", ".example.org"},
      {41, false, ".example.org", ".example.org", ""},
      {30, true, ".@fidonet.org", "fidonet.org", ""},
      {41, true, "  ", "  ", ""},
  };
  for (const Case& c : cases) {
    form({c.in, ""});
    formfields.domainnt = c.nt;
    formfields.bdomainnt = c.copy;
    // The cursor stands in the domain's own field, and the copy is then looked for in the field
    // after it.
    at(1);
    std::string s = c.in;
    setdomain(s);
    EXPECT_EQ(s, c.out);
    // Read before closemask, because getfield works on the open form.
    EXPECT_EQ(getfield(2), c.next);
    closemask();
  }
  struct Packer {
    bool up;
    std::string cmd, before, after;
  } const packers[] = {
      {true, "pkzip -a", "", "zip"},   {true, "LHA a", "", "lzh"},    {true, "arj a", "", "arj"},
      {true, "pkarc", "", "arc"},      {false, "pkunzip", "", "zip"},  {false, "pkxarc", "", "arc"},
      {true, "copy", "lzh", ""},       {true, "copy", "txt", "txt"},   {true, "gzip", "gz", "gz"},
  };
  for (const Packer& p : packers) {
    // Field 1 holds the command and field 2 the extension; the number 2 set below tells the
    // routine which field to fill. A known packer sets its extension whatever its case, as LHA
    // gives lzh. For copy, which is none, lzh is emptied but txt stays.
    form({p.cmd, p.before});
    (p.up ? formfields.uparcnr : formfields.downarcnr) = 2;
    std::string s = p.cmd;
    (p.up ? set_uparcext : set_downarcext)(s);
    EXPECT_EQ(getfield(2), p.after) << p.cmd;
    closemask();
    // Both go back to 0 so that the next row has only its own direction set.
    formfields.uparcnr = formfields.downarcnr = 0;
  }
}

TEST_F(FieldChecks, UucpProtocolsAndConnections)
{
  // The rows write the switches as J and N, so the letters for yes and no are set to match them.
  _jn_ = "JN";
  // Fields: 1 mode, 2 phone, 3 IP, 4 port, 5..8 the switches g, G, e, t.
  struct Case {
    std::string mode, g, bigg, e, t;
    bool closes;
  } const cases[] = {
      {"Modem", "N", "N", "J", "J", false},  // e and t do not count over a modem
      {"Modem", "J", "N", "N", "N", true},
      {"TCP", "N", "N", "J", "N", true},
      {"TCP", "N", "N", "N", "N", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode + c.g + c.bigg + c.e + c.t);
    // The order of the values must agree with the field numbers entered in formfields below.
    form({c.mode, "", "", "", c.g, c.bigg, c.e, c.t});
    formfields.conn_modefld = 1;
    formfields.conn_telfld = 2;
    formfields.conn_ipfld = 3;
    formfields.conn_portfld = 4;
    // uup1 and uupl are the first and last of the four switches, fields 5 to 8; the next four
    // lines name each one singly.
    formfields.uup1 = 5;
    formfields.uupl = 8;
    formfields.uucp_pgfld = 5;
    formfields.uucp_p_gfld = 6;
    formfields.uucp_pefld = 7;
    formfields.uucp_ptfld = 8;
    errors.clear();
    // The first argument says that Esc was pressed, the second that the form was changed. Only a
    // changed form left without Esc is checked, and with no usable protocol switched on it stays
    // open with box 909.
    EXPECT_EQ(testuucp(false, true), c.closes);
    EXPECT_EQ(errors, c.closes ? std::vector<int>{} : std::vector<int>{909});
    EXPECT_TRUE(testuucp(true, true));   // Esc always leaves
    EXPECT_TRUE(testuucp(false, false));  // so does an unchanged form
    std::string mode = c.mode;
    // The mode decides which fields can be reached: Modem enables the phone and disables the IP
    // field and the e switch, TCP the other way round.
    conn_setmode(mode);
    const bool modem = c.mode == "Modem";
    EXPECT_EQ(amaskp->fld[2]->enabled, modem);
    EXPECT_EQ(amaskp->fld[3]->enabled, !modem);
    EXPECT_EQ(amaskp->fld[7]->enabled, !modem);
    closemask();
    resetfieldchecks();
  }
}

TEST_F(FieldChecks, ClientPrograms)
{
  std::ofstream(dir + "/fetch.exe") << "";
  std::ofstream(dir + "/client") << "";
  // The program is looked for behind start and /wait or /W in either case, and its arguments are
  // ignored. A missing program only warns with box 907 and is accepted, but a path in front of the
  // name is refused with box 936.
  check(pppclienttest, {{"start /wait fetch.exe -v", true, "start /wait fetch.exe -v", {}},
                        {"START /W client -x", true, "START /W client -x", {}},
                        {"missing.exe", true, "missing.exe", {907}},
                        {"bin\\fetch.exe", false, "bin\\fetch.exe", {936}},
                        {"/usr/bin/fetch", false, "/usr/bin/fetch", {936}},
                        {"  ", false, "  ", {}}});
  // Texts of all rows together, since check clears only the numbers; the boxes name the program in
  // capitals.
  EXPECT_EQ(errortexts, (std::vector<std::string>{"MISSING.EXE", "BIN\\FETCH.EXE", "/USR/BIN/FETCH"}));
  // $CLPATH+ stands for the directory in field 1. fetch.exe does exist in the program directory,
  // so box 907 shows that the search went to the client directory instead.
  form({".\\client\\", "$CLPATH+\\fetch.exe"});
  at(2);
  std::string s = "$CLPATH+\\fetch.exe";
  errors.clear();
  EXPECT_TRUE(pppclienttest(s));
  EXPECT_EQ(errors, std::vector<int>{907});  // not found in "client\"
}

TEST_F(FieldChecks, ClientDirectories)
{
  fs::create_directory(dir + "/client");
  // The plain-name box and the creation question wait for a key each.
  play({keycr, keycr, keycr, keycr, keycr, keycr, keycr, taste("n")});
  // Accepted names end in a backslash. The six rows from .. to x.y use up one key each for their
  // box, the seventh key says yes to fresh and the last one no to declined, so a row added or
  // moved needs its key in the same place.
  check(pppclientpathtest, {{"", false, "", {939}},
                            {"client", true, "client\\", {}},
                            {".\\client", true, ".\\client\\", {}},
                            {"..", false, "..", {}},
                            {"a/../..", false, "a/../..", {}},
                            {"/etc", false, "/etc", {}},
                            {"/home/user/rc1/", false, "/home/user/rc1/", {}},
                            {"c:\\x", false, "c:\\x", {}},
                            {"x.y", false, "x.y", {}},
                            {"fresh", true, "fresh\\", {}},
                            {"declined", false, "declined", {}}});
  EXPECT_TRUE(fs::is_directory(dir + "/fresh"));
  EXPECT_FALSE(fs::exists(dir + "/declined"));
  // A refused path must not leave a directory behind outside the program directory.
  EXPECT_FALSE(fs::exists(dir + "/../etc"));
}

TEST_F(FieldChecks, SubstituteAndAkaServers)
{
  addbox("FIDOA", 30);
  addbox("FIDOB", 30);
  addbox("ZCBOX", 2);
  addbox("UUCP", 40);
  form({"", ""});
  formfields.amvfield = 1;
  at(2);  // the cursor in field 2: not the board-message substitute
  formfields.domainnt = 41;
  // The beginning of a name is enough: uu is completed to UUCP and zc to ZCBOX. fidob is found and
  // completed too, but a server of net type 30 cannot stand in for type 41, so box 2713 comes; an
  // unknown name brings box 2702.
  check(testvertreterbox, {{"", true, "", {}},
                           {"uu", true, "UUCP", {}},
                           {"zc", true, "ZCBOX", {}},
                           {"fidob", false, "FIDOB", {2713}},
                           {"nope", false, "nope", {2702}}});
  // check does not clear the texts, and the comparison below wants those of the next table alone.
  errortexts.clear();
  // Each name in the list is checked by itself, so two wrong ones bring box 929 twice: ZCBOX
  // exists but has net type 2, NOPE does not exist. The text keeps even its double blank.
  check(testakaservers, {{"FIDOA fidob", true, "FIDOA fidob", {}},
                         {"FIDOA  ZCBOX NOPE", false, "FIDOA  ZCBOX NOPE", {929, 929}}});
  EXPECT_EQ(errortexts, (std::vector<std::string>{"ZCBOX", "NOPE"}));
}

TEST_F(FieldChecks, ClientHostNames)
{
  // Six fields are needed, because an accepted address can put a suggestion into the list of field
  // 6.
  form({"", "", "", "", "", ""});
  check(dw9_setclientfqdn, {{"karl_w@mail.example.org", true, "karl_w@mail.example.org", {}},
                            {"karl", false, "karl", {908}},
                            {"", false, "", {}}});
  // An address in this domain yields a host name to choose: karl, then .dialin., then the domain
  // without its @.
  formfields.dialinmaildomain = "@dial.example";
  std::string s = "karl@dial.example";
  ASSERT_TRUE(dw9_setclientfqdn(s));
  EXPECT_EQ(amaskp->fld[6]->selliste, std::vector<std::string>{"karl.dialin.dial.example"});
  // A wrong host name is refused and corrected at once: @ becomes a dot, an underscore a hyphen,
  // and a leading dot goes.
  check(dw9_fqdntest, {{"host.example.org", true, "host.example.org", {}},
                       {"karl@host.org", false, "karl.host.org", {}},
                       {".host_a.org", false, "host-a.org", {}}});
}

TEST_F(FieldChecks, FirstServerNetTypeSetsTheNameFields)
{
  struct Case {
    std::string nt;
    bool fido, upper;
    // Numbers of the label texts under resource 912; RFC/Client has its own pair, the other types
    // share 2 and 3.
    int namelabel, userlabel;
  } const cases[] = {
      {"RFC/Client", false, false, 13, 12},
      {"ZConnect", false, true, 2, 3},
      {"Fido", true, false, 2, 3},
      {"RFC/UUCP", false, false, 2, 3},
  };
  for (const Case& c : cases) {
    // A new form for each row, so that labels and capitals set for one net type do not carry over
    // to the next.
    form({c.nt, "", ""});
    // Tells the routine which field is the user name; that field gets the user label and, for
    // ZConnect, the change to capitals.
    formfields.userfield = 3;
    at(1);
    std::string s = c.nt;
    gf_getntyp(s);
    EXPECT_EQ(formfields.gf_fido, c.fido) << c.nt;
    EXPECT_EQ(amaskp->fld[3]->autoup, c.upper) << c.nt;
    // Trimmed on both sides, so blanks that pad a label do not count.
    EXPECT_EQ(trim(amaskp->fld[2]->txt), trim(getres2(912, c.namelabel))) << c.nt;
    EXPECT_EQ(trim(amaskp->fld[3]->txt), trim(getres2(912, c.userlabel))) << c.nt;
    closemask();
  }
}

}  // namespace
}  // namespace dunrik
