// The maintenance of the message base: the expiry scan's decisions (a
// table of cases), a whole reorganisation through the menu command, the
// duplicate killer, the board and user clean-up and packing the tables.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <random>
#include <set>

#include "base/strings.h"
#include "browser/browserstate.h"
#include "browser/commands.h"
#include "browser/reorg.h"
#include "browser_fixture.h"
#include "database/dbtable.h"
#include "msgbase/bezugrebuild.h"
#include "msgbase/references.h"
#include "msgbase/storepack.h"
#include "msgbase/timing.h"
#include "msgbase/viewstate.h"
#include "platform/fileenv.h"

namespace dunrik::test {

namespace {

std::string zc(const std::string& emp, const std::string& id, int n = 0)
{
  FixtureMsg m{emp, "s@x.de (S)", "b " + id, "20261209120000", id, "", "body of " + id + std::string(static_cast<size_t>(n), 'z') + "\r\n"};
  return zconnect(m);
}

}  // namespace

class Reorg : public BrowserFixture {
 protected:
  bool filled() const override { return false; }
  void SetUp() override
  {
    BrowserFixture::SetUp();
    installbuiltcommands();
  }
  void TearDown() override
  {
    resetbrowserhooks();
    BrowserFixture::TearDown();
  }
  void importbuffer(const std::string& data)
  {
    const std::string fn = dir + "/IN.ZER";
    std::ofstream(fn, std::ios::binary) << data;
    ASSERT_TRUE(puffereinlesen(fn, "", false, false, false, 0));
  }
  void adduser(const std::string& name, int adrbuch, int flags)
  {
    addnewuser(name, "");
    dbwritenint(ubase, ub_adrbuch, adrbuch);
    dbwritenint(ubase, ub_userflags, flags);
    dbflush(ubase);
  }
  // The rows of message id (physical order).
  std::vector<int32_t> rows(const std::string& id)
  {
    std::vector<int32_t> r;
    KeepIndex keep(mbase);
    dbsetindex(mbase, 0);
    for (dbgotop(mbase); !dbeof(mbase); dbnext(mbase))
      if (dbreadnstr(mbase, mb_betreff) == "b " + id) r.push_back(dbrecno(mbase));
    return r;
  }
  int32_t field(const std::string& id, int f)
  {
    const auto r = rows(id);
    if (r.empty()) return -99;
    dbgo(mbase, r.front());
    return dbreadintn(mbase, f);
  }
  void set(const std::string& id, int f, int32_t v)
  {
    for (int32_t r : rows(id)) {
      dbgo(mbase, r);
      dbwritenint(mbase, f, v);
    }
    dbflush(mbase);
  }
  void board(const std::string& name, int16_t haltezeit, int32_t flags)
  {
    KeepIndex keep(bbase);
    dbseek(bbase, 1, upper437(name));
    ASSERT_TRUE(dbfound()) << name;
    dbwritenint(bbase, bb_haltezeit, haltezeit);
    dbwritenint(bbase, bb_flags, flags);
    dbflush(bbase);
  }
  void scan(bool del, bool repair)
  {
    bool brk = false;
    playrun("<Enter><Enter><Enter>", [&] { msgreorgscan(del, repair, brk); });
  }
};

// Day mode, hold time 1 (today only) and 0 (nothing by age), hold flags,
// unsent messages, resubmissions, empty and defective rows.
TEST_F(Reorg, ExpiryScanCases)
{
  struct Case {
    const char* id;
    const char* board;
    const char* empf;  // arrival, yymmddhhmm
    int32_t hflags, unversandt, ablage;  // ablage -1: as stored
    bool msize0;
    int32_t wantflags;
  };
  const Case cases[] = {
      {"old@x", "/day/one", "2612092359", 0, 0, -1, false, 2},       // before today's midnight
      {"today@x", "/day/one", "2612100000", 0, 0, -1, false, 0},     // today stays
      {"keep@x", "/day/one", "2601010000", 1, 0, -1, false, 1},      // kept never expires
      {"young2@x", "/day/one", "2612101100", 2, 0, -1, false, 2},    // flagged goes
      {"unsent@x", "/day/one", "2601010000", 0, 1, -1, false, 0},    // unsent stays
      {"resub@x", "/day/one", "2601010000", 0, 8, -1, false, 0},     // waiting for resubmission
      {"hold0@x", "/day/zero", "2001010000", 0, 0, -1, false, 0},    // hold time 0
      {"defect@x", "/day/zero", "2612100000", 0, 0, 25, false, 2},   // store number 25
  };
  std::string b;
  for (const Case& c : cases) b += zc(c.board, c.id);
  importbuffer(b);
  board("A/day/one", 1, 0);
  board("A/day/zero", 0, 0);
  for (const Case& c : cases) {
    set(c.id, mb_empfdatum, ixdat(c.empf));
    set(c.id, mb_halteflags, c.hflags);
    set(c.id, mb_unversandt, c.unversandt);
    if (c.ablage >= 0) set(c.id, mb_ablage, c.ablage);
  }
  const int store = field("old@x", mb_ablage);
  // Statistics first: nothing expired is rewritten, the defective row is.
  scan(false, false);
  EXPECT_EQ(field("old@x", mb_halteflags), 0);
  EXPECT_EQ(field("defect@x", mb_halteflags), 2);
  EXPECT_EQ(reorgscan.counts.del, 3);  // old, young2, defect
  EXPECT_EQ(reorgscan.counts.defect, 1);
  scan(true, false);
  for (const Case& c : cases) EXPECT_EQ(field(c.id, mb_halteflags), c.wantflags) << c.id;
  EXPECT_TRUE(reorgscan.reobuf[store]);
  int64_t stays = 0;
  for (const char* id : {"today@x", "keep@x", "unsent@x", "resub@x", "hold0@x"}) stays += field(id, mb_msgsize);
  EXPECT_EQ(reorgscan.bufsiz[store], stays);
}

// Count mode: hold time 5 keeps the newest five; two resubmissions filed
// at the end take no place among them.
TEST_F(Reorg, ExpiryScanCountMode)
{
  std::string b;
  for (int i = 0; i < 10; ++i) b += zc("/count/b", "c" + std::to_string(i) + "@x");
  importbuffer(b);
  board("A/count/b", 5, 1);
  for (int i = 0; i < 10; ++i) set("c" + std::to_string(i) + "@x", mb_empfdatum, ixdat("2612011" + std::to_string(i) + "00"));
  set("c8@x", mb_unversandt, 8);
  set("c9@x", mb_unversandt, 8);
  set("c0@x", mb_typ, 'M');
  scan(true, false);
  for (int i = 0; i < 10; ++i)
    EXPECT_EQ(field("c" + std::to_string(i) + "@x", mb_halteflags), i < 3 ? 2 : 0) << i;
  EXPECT_EQ(field("c0@x", mb_typ), 'T');
}

// The menu's reorganisation: expired messages leave the store, every
// other message reads byte for byte as before; a crosspost stays once.
TEST_F(Reorg, ReorganisationPacksTheStores)
{
  std::string b;
  for (int i = 0; i < 6; ++i) b += zc("/r/one", "r" + std::to_string(i) + "@x", i * 100);
  b += zc("/r/two", "two@x") + zc("/r/one,/r/two", "cross@x", 77);
  importbuffer(b);
  board("A/r/one", 1, 0);
  board("A/r/two", 1, 0);
  for (int i = 0; i < 3; ++i) set("r" + std::to_string(i) + "@x", mb_empfdatum, ixdat("2612010000"));
  std::map<std::string, std::string> text;
  for (int i = 3; i < 6; ++i) {
    const std::string id = "r" + std::to_string(i) + "@x";
    dbgo(mbase, rows(id).front());
    text[id] = std::string(static_cast<size_t>(dbreadintn(mbase, mb_msgsize)), '\0');
    int32_t size = dbreadintn(mbase, mb_msgsize);
    xmemread(0, size, text[id].data());
  }
  const int store = field("r3@x", mb_ablage);
  playrun("<Enter><Enter><Enter><Enter>", [] { reorg_stat(false, false); });
  EXPECT_EQ(dbreccount(mbase), 6);
  for (auto& [id, t] : text) {
    dbgo(mbase, rows(id).front());
    std::string now(t.size(), '\0');
    int32_t size = static_cast<int32_t>(t.size());
    xmemread(0, size, now.data());
    EXPECT_EQ(now, t) << id;
  }
  ASSERT_EQ(rows("cross@x").size(), 2u);
  EXPECT_EQ(field("cross@x", mb_adresse), [&] {
    dbgo(mbase, rows("cross@x").back());
    return dbreadintn(mbase, mb_adresse);
  }());
  int64_t sum = field("cross@x", mb_msgsize) + field("two@x", mb_msgsize);
  for (auto& [id, t] : text) sum += static_cast<int64_t>(t.size());
  EXPECT_EQ(static_cast<int64_t>(std::filesystem::file_size(dir + "/" + afile(static_cast<uint8_t>(store)))), sum);
}

TEST_F(Reorg, DuplicateKiller)
{
  auto add = [](const std::string& brett, int32_t datum, const std::string& id, int32_t hflags, int32_t unv) {
    dbappend(mbase);
    dbwritenstr(mbase, mb_brett, brett);
    dbwritenint(mbase, mb_origdatum, datum);
    dbwritenstr(mbase, mb_msgid, id);
    dbwritenstr(mbase, mb_betreff, "subject " + id);
    dbwritenint(mbase, mb_halteflags, hflags);
    dbwritenint(mbase, mb_unversandt, unv);
    return dbrecno(mbase);
  };
  const std::string a = mbrett('A', 1), c = mbrett('A', 2);
  const int32_t d = ixdat("2612091200");
  const int32_t first = add(a, d, "same@x", 0, 0), second = add(a, d, "same@x", 0, 0), third = add(a, d, "same@x", 0, 0);
  const int32_t other = add(c, d, "same@x", 0, 0);           // another board
  const int32_t noid1 = add(a, d, "", 0, 0), noid2 = add(a, d, "", 0, 0);  // no id
  const int32_t unsent = add(a, d, "u@x", 0, 0), unsent2 = add(a, d, "u@x", 0, 1);
  const int32_t kept = add(a, d, "k@x", 0, 0), kept2 = add(a, d, "k@x", 1, 0);
  dbflush(mbase);
  std::filesystem::create_directories(dir + "/LOG");
  { std::ofstream(dir + "/LOG/DUPES.LOG") << "old line\r\n"; }
  playrun("", [] { dupekill(true); });
  const std::map<int32_t, int32_t> want = {{first, 0}, {second, 2}, {third, 2}, {other, 0}, {noid1, 0},
                                           {noid2, 0}, {unsent, 0}, {unsent2, 0}, {kept, 0},  {kept2, 1}};
  for (const auto& [rec, flags] : want) {
    dbgo(mbase, rec);
    EXPECT_EQ(dbreadintn(mbase, mb_halteflags), flags) << rec;
  }
  // MSGS's index still finds the rows by board.
  dbseek(mbase, 1, c);
  EXPECT_EQ(dbrecno(mbase), other);
  std::ifstream f(dir + "/LOG/DUPES.LOG");
  std::vector<std::string> lines;
  for (std::string l; std::getline(f, l);) lines.push_back(l);
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[0], "old line\r");
  EXPECT_NE(lines[2].find("subject same@x"), std::string::npos);
  EXPECT_EQ(lines[4], "\r");
  EXPECT_FALSE(std::filesystem::exists(dir + "/DUPEKILL.DB1"));
}

// The duplicate killer stopped before its file steps: MSGS is
// either the old one or the one with the copies flagged, never damaged.
TEST_F(Reorg, DuplicateKillerStoppedAtEveryStep)
{
  std::vector<int32_t> recs;
  for (int i = 0; i < 12; ++i) {
    dbappend(mbase);
    dbwritenstr(mbase, mb_brett, mbrett('A', 1 + i % 2));
    dbwritenint(mbase, mb_origdatum, ixdat("2612091200"));
    dbwritenstr(mbase, mb_msgid, "id" + std::to_string(i % 4) + "@x");
    recs.push_back(dbrecno(mbase));
  }
  dbflush(mbase);
  std::filesystem::create_directories(dir + "/LOG");
  auto flags = [&] {
    std::vector<int32_t> f;
    for (int32_t r : recs) {
      dbgo(mbase, r);
      f.push_back(dbreadintn(mbase, mb_halteflags));
    }
    return f;
  };
  const std::vector<int32_t> before = flags();
  closedatabases();
  bool finished = false;
  int old = 0, flagged = 0;
  // Every seventh step (DUNRIK_DUPEKILL_STRIDE=1: every step).
  const char* st = std::getenv("DUNRIK_DUPEKILL_STRIDE");
  const int stride = st ? std::max(1, std::atoi(st)) : 7;
  for (int step = 1; step < 2000 && !finished && !HasFailure(); step += stride) {
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      opendatabases();
      FaultyFileEnv env;
      setfileenv(&env);
      env.stopat(step);
      dupekill(true);
      setfileenv(nullptr);
      closedatabases();
      _exit(0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    finished = WEXITSTATUS(status) == 0;
    opendatabases();
    recoverpack();
    const std::vector<int32_t> now = flags();
    if (now == before) ++old;
    else {
      // Rows 4..11 repeat rows 0..3 in the same boards: they are flagged.
      for (size_t i = 0; i < recs.size(); ++i) EXPECT_EQ(now[i], i < 4 ? 0 : 2) << step << " " << i;
      ++flagged;
      finished = true;  // from here on the copies are flagged already
    }
    dbseek(mbase, 1, mbrett('A', 2));
    EXPECT_EQ(dbreadnstr(mbase, mb_brett), mbrett('A', 2));
    EXPECT_FALSE(std::filesystem::exists(dir + "/DUPEKILL.DB1"));
    closedatabases();
  }
  opendatabases();
  EXPECT_GT(old, 0);
  EXPECT_EQ(flagged, 1);
}

TEST_F(Reorg, BoardAndUserCleanup)
{
  importbuffer(zc("/full/board", "f@x"));
  {
    dbappend(bbase);
    dbwritenstr(bbase, bb_brettname, "A/EMPTY/BOARD");
    dbappend(bbase);
    dbwritenstr(bbase, bb_brettname, "$/T-");
    dbflush(bbase);
  }
  adduser("imported@x.de", 0, 1);
  adduser("inbook@x.de", 1, 1);
  adduser("\x04[List]", 1, 4 | 1);
  adduser("own@x.de", 0, 0);
  auto has = [](DB d, const std::string& name) {
    KeepIndex keep(d);
    dbseek(d, 1, upper437(name));
    return dbfound();
  };
  // No confirmation of every entry.
  playrun("N", [] { bu_reorg(false, false); });
  EXPECT_FALSE(has(bbase, "A/EMPTY/BOARD"));
  EXPECT_TRUE(has(bbase, "A/full/board"));
  EXPECT_TRUE(has(bbase, "$/T-"));
  playrun("N", [] { bu_reorg(true, false); });
  EXPECT_FALSE(has(ubase, "imported@x.de"));
  EXPECT_TRUE(has(ubase, "inbook@x.de"));
  EXPECT_TRUE(has(ubase, "\x04[List]"));
  EXPECT_TRUE(has(ubase, "own@x.de"));
  // Confirming every entry and answering no: nothing changes.
  playrun("YNNNNNNNN", [] { bu_reorg(true, true); });
  dbseek(ubase, 1, upper437("inbook@x.de"));
  EXPECT_EQ(dbreadintn(ubase, ub_adrbuch), 1);
  playrun("N", [] { bu_reorg(true, true); });
  dbseek(ubase, 1, upper437("inbook@x.de"));
  EXPECT_EQ(dbreadintn(ubase, ub_adrbuch), 0);
  dbseek(ubase, 1, upper437("\x04[List]"));
  EXPECT_EQ(dbreadintn(ubase, ub_adrbuch), 1);
}

// Packing the tables renumbers MSGS; the reference index follows, and a
// packing stopped before the index was rebuilt rebuilds it at the next
// start.
TEST_F(Reorg, PackTables)
{
  std::string b;
  for (int i = 0; i < 6; ++i) b += zc("/p/one", "p" + std::to_string(i) + "@x");
  importbuffer(b);
  for (int32_t r : rows("p1@x")) {
    dbgo(mbase, r);
    dbdelete(mbase);
  }
  dbflush(mbase);
  ASSERT_NE(dbreccount(mbase), dbphysrecs(mbase));
  playrun("", [] { packall(true); });
  EXPECT_EQ(dbreccount(mbase), 5);
  EXPECT_EQ(dbphysrecs(mbase), 5);
  EXPECT_FALSE(std::filesystem::exists(dir + "/PACK.JNL"));
  // Without deleted rows nothing is packed; "PACK" is written all the same.
  std::filesystem::remove(dir + "/TIMING.DAT");
  playrun("", [] { packall(true); });
  EXPECT_TRUE(std::filesystem::exists(dir + "/TIMING.DAT"));
  // An unknown table: error 440, nothing closed.
  playrun("<Enter>", [] { packone("NOSUCH.DB1"); });
  EXPECT_NE(mbase, nullptr);
  playrun("", [] { packone("msgs.db1"); });
  EXPECT_EQ(dbreccount(mbase), 5);
  { std::ofstream(dir + "/PACK.JNL") << "MSGS\n"; }
  playrun("", [] { recoverpack(); });
  EXPECT_FALSE(std::filesystem::exists(dir + "/PACK.JNL"));
}

// AUTOMSG is packed from any list but the view of automatic messages,
// which holds it open.
TEST_F(Reorg, PackTablesPacksTheAutomaticMessages)
{
  const auto physrows = [] {
    int32_t n = 0;
    withtable("AUTOMSG", [&](DB d) { n = dbphysrecs(d); });
    return n;
  };
  withtable("AUTOMSG", [](DB d) {
    for (int i = 0; i < 3; ++i) {
      dbappend(d);
      dbwritestr(d, "betreff", "Auto " + std::to_string(i));
    }
    dbgo(d, 2);
    dbdelete(d);
    dbflush(d);
  });
  ASSERT_EQ(physrows(), 3);
  struct Case {
    int32_t view;
    int32_t rows;
  } cases[] = {{kViewAutoMsgs, 3}, {kViewBoards, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.view);
    // The list in front holds its table.
    DB held = nullptr;
    if (c.view == kViewAutoMsgs) dbopen(held, msgbasefile("AUTOMSG"), dbFlagIndexed);
    bs.dispdat = held ? held : bbase;
    aktdispmode = c.view;
    playrun("", [] { packall(false); });
    if (held) dbclose(held);
    bs.dispdat = nullptr;
    aktdispmode = kViewBoards;
    EXPECT_EQ(physrows(), c.rows);
  }
}

// Store packing, the duplicate killer and table packing of one base, each
// killed with SIGKILL at random moments; after every kill the next
// start's recovery runs and the base must be whole: every row inside its
// store, its header parses, header and text add up to the row's size, the
// reference index finds every message, and the messages not flagged for
// deletion are the same as before (the duplicate killer may only flag
// further copies). DUNRIK_REORG_CRASH_ROUNDS (3) sets the rounds, spread
// over the three, DUNRIK_REORG_CRASH_MSGS (300) the messages;
// bench/reorg_crash.sh runs many rounds over 20,000.
class ReorgKill : public Reorg {
 protected:
  // The base's files (no subdirectories) copied into or back from snapshot.
  void copyfiles(const std::string& from, const std::string& to)
  {
    std::filesystem::create_directories(to);
    for (const auto& e : std::filesystem::directory_iterator(from))
      if (e.is_regular_file())
        std::filesystem::copy_file(e.path(), to + "/" + e.path().filename().string(),
                                   std::filesystem::copy_options::overwrite_existing);
  }
  void restore(const std::string& snapshot)
  {
    for (const auto& e : std::filesystem::directory_iterator(dir))
      if (e.is_regular_file()) std::filesystem::remove(e.path());
    copyfiles(snapshot, dir);
  }
  // Checks the open base as described above; the result: board and id of
  // every row not flagged for deletion.
  std::multiset<std::string> whole()
  {
    std::multiset<std::string> live;
    getablsizes();
    KeepIndex keep(mbase);
    dbsetindex(mbase, 0);
    int32_t walked = 0;
    const bool failed = HasFailure();
    for (dbgotop(mbase); !dbeof(mbase) && (failed || !HasFailure()); dbnext(mbase)) {
      ++walked;
      const int32_t rec = dbrecno(mbase), a = dbreadintn(mbase, mb_ablage);
      const int32_t adr = dbreadintn(mbase, mb_adresse), size = dbreadintn(mbase, mb_msgsize);
      if (!(a >= 0 && a < ablagen && adr >= 0 && size > 0 && int64_t{adr} + size <= ablsize[a])) {
        ADD_FAILURE() << "row " << rec << " store " << a << " at " << adr << " size " << size;
        break;
      }
      const int32_t hflags = dbreadintn(mbase, mb_halteflags);
      THeader hd;
      int32_t hds = 0;
      readheader(hd, hds, false);
      EXPECT_GT(hds, 1) << "row " << rec;
      EXPECT_EQ(dbreadintn(mbase, mb_halteflags), hflags) << "header of row " << rec << " rejected";
      EXPECT_EQ(int64_t{hds} + hd.groesse, size) << "row " << rec;
      const std::string brett = dbreadnstr(mbase, mb_brett), key = dbreadnstr(mbase, mb_msgid);
      if (hflags != 2) live.insert(brett + " " + hd.msgid);
      if (kk()) {
        EXPECT_NE(getbezug(hd.msgid), 0) << hd.msgid;
        if (dbrecno(mbase) != rec) {
          EXPECT_EQ(dbreadnstr(mbase, mb_msgid), key) << hd.msgid;
        }
        dbgo(mbase, rec);
      }
    }
    if (failed || !HasFailure()) {
      EXPECT_EQ(walked, dbreccount(mbase));
    }
    return live;
  }
};

TEST_F(ReorgKill, KilledAtRandomMomentsTheBaseStaysWhole)
{
  const char* r = std::getenv("DUNRIK_REORG_CRASH_ROUNDS");
  const char* m = std::getenv("DUNRIK_REORG_CRASH_MSGS");
  const int rounds = r ? std::atoi(r) : 3, msgs = m ? std::atoi(m) : 300;
  // Boards /k/0 to /k/9; every tenth message a second copy of the one
  // before (same board, date and id), every 25th crossposted, most answer
  // an earlier one.
  std::string b;
  for (int i = 0; i < msgs; ++i) {
    const int n = i % 10 == 9 ? i - 1 : i;
    const std::string id = "k" + std::to_string(n) + "@x";
    const std::string emp = "/k/" + std::to_string(n % 10) + (n % 25 == 0 ? ",/k/x" : "");
    FixtureMsg fm{emp, "s@x.de (S)", "b " + id, "2026120" + std::to_string(1 + n % 9) + "120000", id,
                  n > 3 ? "BEZ: k" + std::to_string(n / 3) + "@x" : "",
                  "body of " + id + std::string(static_cast<size_t>(n * 37 % 900), 'z') + "\r\n"};
    b += zconnect(fm);
  }
  importbuffer(b);
  // About 30 % flagged, every seventh row deleted (the table packing's
  // work).
  dbsetindex(mbase, 0);
  int n = 0;
  for (dbgotop(mbase); !dbeof(mbase); dbnext(mbase)) {
    ++n;
    if (n % 3 == 0) dbwritenint(mbase, mb_halteflags, 2);
    if (n % 7 == 0) {
      delbezug();
      dbdelete(mbase);
    }
  }
  dbflush(mbase);
  dbflush(bezbase);
  const std::multiset<std::string> before = whole();
  ASSERT_FALSE(HasFailure());
  closedatabases();
  const std::string snapshot = dir + "/SNAPSHOT";
  copyfiles(dir, snapshot);
  struct Op {
    const char* name;
    std::function<void()> run;
    bool flags;  // may flag further rows
  };
  const Op ops[] = {{"store packing",
                     [] {
                       for (int nr = 0; nr < ablagen; ++nr)
                         if (!packstore(nr).done) _exit(3);
                     },
                     false},
                    {"duplicate killer", [] { dupekill(true); }, true},
                    {"table packing", [] { packall(true); }, false}};
  auto child = [&](const Op& op) {
    const pid_t pid = fork();
    if (pid == 0) {
      opendatabases();
      op.run();
      closedatabases();
      _exit(0);
    }
    return pid;
  };
  auto check = [&](const Op& op) {
    closeablage();  // the store may have been replaced under an open handle
    opendatabases();
    ASSERT_TRUE(recoverreorg());
    recoverpack();
    const std::multiset<std::string> now = whole();
    if (op.flags) {
      EXPECT_TRUE(std::includes(before.begin(), before.end(), now.begin(), now.end()));
      EXPECT_EQ(std::set<std::string>(now.begin(), now.end()), std::set<std::string>(before.begin(), before.end()));
    } else {
      EXPECT_EQ(now, before);
    }
    EXPECT_FALSE(std::filesystem::exists(dir + "/" + kReorgJournal));
    EXPECT_FALSE(std::filesystem::exists(dir + "/DUPEKILL.DB1"));
    EXPECT_FALSE(std::filesystem::exists(dir + "/PACK.JNL"));
    closedatabases();
  };
  std::mt19937 rng(83);
  int killed = 0;
  for (const Op& op : ops) {
    SCOPED_TRACE(op.name);
    // One run through sets the span the kills fall into.
    restore(snapshot);
    const auto t0 = std::chrono::steady_clock::now();
    const pid_t pid = child(op);
    ASSERT_GT(pid, 0);
    int status = 0;
    waitpid(pid, &status, 0);
    const auto span = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - t0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    check(op);
    for (int round = static_cast<int>(&op - ops); round < rounds && !HasFailure(); round += 3) {
      SCOPED_TRACE("round " + std::to_string(round));
      restore(snapshot);
      const pid_t p = child(op);
      ASSERT_GT(p, 0);
      usleep(static_cast<useconds_t>(std::uniform_int_distribution<int64_t>(0, span.count() * 5 / 4)(rng)));
      kill(p, SIGKILL);
      waitpid(p, &status, 0);
      if (WIFSIGNALED(status)) ++killed;
      else
        ASSERT_EQ(WEXITSTATUS(status), 0);
      check(op);
    }
  }
  std::filesystem::remove_all(snapshot);
  opendatabases();
  RecordProperty("killed", killed);
}

}  // namespace dunrik::test
