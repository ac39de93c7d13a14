// Table files: the byte layout, walking, appending, deleting, field access
// and the integrity test with its repair.
#include <sstream>

#include "db_testutil.h"

namespace dunrik {

namespace {

// Turns a hex dump into raw bytes. Text from a '#' to the end of its line is dropped; without one,
// find gives npos and substr keeps the whole line. A word that is not hex makes stoi throw and so
// fails the test.
std::string unhex(const std::string& text)
{
  std::string out;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    line = line.substr(0, line.find('#'));
    std::istringstream words(line);
    std::string w;
    while (words >> w) out += static_cast<char>(std::stoi(w, nullptr, 16));
  }
  return out;
}

// Holds one table for a test: p is its path without extension, db its handle, null while nothing
// is open. Tests may close the table themselves, because TearDown closes it only when db is not
// null.
class Table : public DbTest {
 protected:
  // NAME string(5), ZAHL int(2) and SMALL int(1).
  void make(int records)
  {
    // A record takes 14 bytes: 1 leading byte, 4 for the internal number, 6 for the string with
    // its length byte, then 2 and 1 for the integers. The offsets patched further down rest on
    // this layout.
    p = create("T", {{"name", dbTypString, 5}, {"ZAHL", dbTypInt, 2}, {"small", dbTypInt, 1}});
    dbopen(db, p, 0);
    for (int i = 1; i <= records; ++i) {
      dbappend(db);
      dbwritestr(db, "NAME", "r" + std::to_string(i));
      dbwriteint(db, "ZAHL", i);
    }
    // Without this the last record could still be waiting in memory when a test reads the file.
    dbflush(db);
  }
  void TearDown() override
  {
    if (db) dbclose(db);
    DbTest::TearDown();
  }
  std::vector<int32_t> walk()
  {
    std::vector<int32_t> v;
    // Visits live records in slot order, stepping over deleted ones, and leaves the table at EOF,
    // so a test that needs its old position has to go back there.
    for (dbgotop(db); !dbeof(db); dbnext(db)) v.push_back(dbreadint(db, "ZAHL"));
    return v;
  }
  std::string p;
  DB db = nullptr;
};

}  // namespace

TEST_F(Table, SmallTableEqualsHandWorkedFixture)
{
  dbFLP fl;
  dballocatefl(fl, 2);
  // The caller's fields start at index 1, since field 0 is the internal record number.
  fl->feld[1] = {"name", dbTypString, 5, 0, 0, 0, false};
  fl->feld[2] = {"Zahl", dbTypInt, 2, 5, 0, 0, false};
  p = path("SMALL");
  dbcreate(p, *fl);
  // dbcreate fills in the stored size in the caller's list: five characters plus the length byte.
  EXPECT_EQ(fl->feld[1].fsize, 6);
  dbopen(db, p, 0);
  // 513 is 0x0201, so swapped bytes would show; 65535 is the largest value of two unsigned bytes;
  // the names run from shorter than the field to exactly full.
  const std::pair<const char*, int32_t> rows[] = {{"abc", 513}, {"xy", 7}, {"hello", 65535}};
  for (auto [name, zahl] : rows) {
    dbappend(db);
    dbwritestr(db, "NAME", name);
    dbwriteint(db, "ZAHL", zahl);
  }
  dbgo(db, 2);
  dbdelete(db);
  dbclose(db);
  // Compared after the close, when records and header are both on disk; the deleted second record
  // is part of the expected bytes.
  EXPECT_EQ(slurp(p + ".DB1"), unhex(slurp(std::string(DUNRIK_TEST_DATA) + "/database/small.db1.hex")));
  EXPECT_FALSE(exists(p + ".EB1"));
}

TEST_F(Table, EmptyTablePositions)
{
  make(0);
  dbgotop(db);
  EXPECT_TRUE(dbeof(db));
  // EOF is the position one past the last slot and BOF is 0, so an empty table has EOF at 1.
  EXPECT_EQ(dbrecno(db), 1);
  dbgoend(db);
  EXPECT_TRUE(dbbof(db));
  EXPECT_EQ(dbrecno(db), 0);
}

TEST_F(Table, SkipAndGoAtTheEnds)
{
  make(3);
  dbgotop(db);
  dbskip(db, -1);
  EXPECT_TRUE(dbbof(db));
  dbskip(db, -1);  // nothing at BOF
  // Moving further out at an end does nothing, but skipping back in from BOF or EOF is an error;
  // the way back is dbgotop, dbgoend or dbgo.
  EXPECT_THROW(dbskip(db, 1), DbError);
  EXPECT_NE(console.find("Skip at BOF"), std::string::npos);
  dbgoend(db);
  dbskip(db, 1);
  EXPECT_TRUE(dbeof(db));
  EXPECT_EQ(dbrecno(db), 4);
  dbskip(db, 1);  // nothing at EOF
  EXPECT_THROW(dbskip(db, -1), DbError);
  dbgoend(db);
  EXPECT_EQ(dbreadint(db, "ZAHL"), 3);

  dbgo(db, 0);
  EXPECT_TRUE(dbbof(db));
  dbgo(db, 4);
  EXPECT_TRUE(dbeof(db));
  dbgo(db, 2);
  dbdelete(db);
  // Deleting moves on to the next live record, here from 2 to 3.
  EXPECT_EQ(dbreadint(db, "ZAHL"), 3);
  dbgo(db, 1);
  try {
    dbgo(db, 2);
    FAIL();
  } catch (const DbError& e) {
    EXPECT_STREQ(e.what(), "DB Error: dbGo auf gel\x94schten Datensatz!");
  }
  // The failed go stays on the record it came from.
  EXPECT_EQ(dbrecno(db), 1);
  EXPECT_EQ(walk(), (std::vector<int32_t>{1, 3}));
  dbgoend(db);
  // Skipping backwards also passes over the deleted slot: from 3 straight to 1.
  dbskip(db, -1);
  EXPECT_EQ(dbreadint(db, "ZAHL"), 1);
}

TEST_F(Table, DeletingAndReusingSlots)
{
  make(1);
  dbgotop(db);
  dbdelete(db);
  EXPECT_TRUE(dbeof(db));
  EXPECT_EQ(dbreccount(db), 0);
  // dbreccount counts live records, dbphysrecs counts slots, and a deleted slot stays in the file
  // for reuse.
  EXPECT_EQ(dbphysrecs(db), 1);
  dbappend(db);
  EXPECT_EQ(dbrecno(db), 1);
  // The slot is used again but its number is not: the new record in slot 1 gets number 2.
  EXPECT_EQ(dbreadintn(db, 0), 2);

  // Two deletes, two appends: the slots come back last-in first-out.
  for (int i = 0; i < 3; ++i) dbappend(db);
  dbgo(db, 2);
  dbdelete(db);
  dbgo(db, 4);
  dbdelete(db);
  EXPECT_TRUE(dbdeleted(db, 4));
  EXPECT_FALSE(dbdeleted(db, 3));
  // A slot number past the end counts as deleted instead of raising an error.
  EXPECT_TRUE(dbdeleted(db, 99));
  dbappend(db);
  EXPECT_EQ(dbrecno(db), 4);
  dbappend(db);
  EXPECT_EQ(dbrecno(db), 2);
  dbappend(db);
  EXPECT_EQ(dbrecno(db), 5);
  // Slots 2 to 4 took numbers 3 to 5, so the three appends into slots 4, 2 and 5 take 6, 7 and 8.
  EXPECT_EQ(dbreadintn(db, 0), 8);
}

TEST_F(Table, FieldAccess)
{
  make(1);
  dbgotop(db);
  std::string longtext(300, 'x');
  // p now names the second table, so the expected messages below spell out path("T").
  p = create("L", {{"TEXT", dbTypString, 80}, {"B", dbTypInt, 1}, {"ABCDEFGHIJ", dbTypInt, 1}});
  DB l = nullptr;
  dbopen(l, p, 0);
  dbappend(l);
  dbwritestr(l, "text", longtext);
  // 200 does not fit a signed byte; reading it back shows that one-byte integers are unsigned.
  dbwriteint(l, "B", 200);
  dbgotop(l);
  EXPECT_EQ(dbreadstr(l, "TEXT"), std::string(80, 'x'));
  EXPECT_EQ(dbreadint(l, "b"), 200);
  // dbread copies the field as stored, so the buffer needs one byte for the length in front of the
  // 80 characters.
  uint8_t raw[81];
  dbread(l, "TEXT", raw);
  EXPECT_EQ(raw[0], 80);
  dbclose(l);

  // Names are found whatever their case and cut to ten characters.
  EXPECT_EQ(dbgetfeldnr(db, "zahl"), 2);
  EXPECT_EQ(dbgetfeldnr(db, "int_nr"), 0);
  // Eleven characters are cut to NAMEXXXXXX, which still is not NAME: a field name that merely
  // begins the searched one is no match.
  EXPECT_EQ(dbgetfeldnr(db, "NAMEXXXXXXX"), -1);
  EXPECT_TRUE(dbhasfield(path("L"), "abcdefghijKLM"));
  EXPECT_EQ(dbgetfeldnr(db, "nope"), -1);
  EXPECT_TRUE(dbhasfield(path("L"), "Text"));
  EXPECT_FALSE(dbhasfield(path("L"), "other"));

  struct Case {
    std::function<void()> call;
    std::string what;
  };
  // The order matters, as the cases share the position of db: the fourth moves to EOF, where the
  // fifth needs it, and the sixth moves to BOF, where the delete must fail.
  const Case cases[] = {
      {[&] { dbreadint(db, "nope"); }, "DB Error: unbekannter Feldname: nope"},
      {[&] { dbreadintn(db, 4); }, "DB Error: ReadN: ung\x81ltige Feldnr."},
      {[&] { dbwritenint(db, -1, 0); }, "DB Error: WriteN: ung\x81ltige Feldnr."},
      {[&] { dbskip(db, 1), dbreadintn(db, 2); }, "DB Error: " + path("T") + ": ReadN(ZAHL) at EOF!"},
      {[&] { dbwritenint(db, 2, 1); }, "DB Error: WriteN(ZAHL) at EOF!"},
      {[&] { dbgo(db, 0), dbreadintn(db, 1); }, "DB Error: " + path("T") + ": ReadN(NAME) at BOF!"},
      {[&] { dbdelete(db); }, "DB Error: Cannot delete!"},
  };
  for (const auto& c : cases) {
    try {
      c.call();
      ADD_FAILURE() << c.what;
    } catch (const DbError& e) {
      EXPECT_EQ(e.what(), c.what);
    }
  }
}

TEST_F(Table, UserWordsAndNextNumberReachTheFile)
{
  make(1);
  dbwriteuserflag(db, 3, 0xbeef);
  // The header stores the last number used, not the next one: 100 is kept as 99 at byte 8.
  dbsetnextintnr(db, 100);
  EXPECT_EQ(dbreaduserflag(db, 3), 0xbeef);
  // Read without a flush in between, so both calls must have written the header at once.
  std::string f = slurp(p + ".DB1");
  EXPECT_EQ(static_cast<uint8_t>(f[20]), 0xef);
  EXPECT_EQ(db_get32(reinterpret_cast<const uint8_t*>(f.data()) + 8), 99);
  dbappend(db);
  EXPECT_EQ(dbreadintn(db, 0), 100);
}

TEST_F(Table, SuspendedHeaderWritesCatchUpAtClose)
{
  make(2);
  dbstophu(db);
  dbappend(db);
  // The flush writes the third record's slot, while the slot count at byte 4 of the header stays
  // at 2.
  dbflush(db);
  std::string f = slurp(p + ".DB1");
  EXPECT_EQ(db_get32(reinterpret_cast<const uint8_t*>(f.data()) + 4), 2);  // lags behind
  dbclose(db);
  dbopen(db, p, 0);
  EXPECT_EQ(dbphysrecs(db), 3);
  EXPECT_EQ(dbreccount(db), 3);
  EXPECT_EQ(slurp(p + ".DB1")[42], 0);
}

TEST_F(Table, TemporaryClose)
{
  make(2);
  dbgo(db, 2);
  // Left unflushed on purpose: the temporary close has to write it out.
  dbwriteint(db, "ZAHL", 42);
  dbtempclose(db);
  // Closing through a copy keeps db usable even if dbclose were to clear the handle it is given.
  DB again = db;
  dbclose(again);  // left alone while closed
  EXPECT_EQ(again, db);
  dbtempopen(db);
  EXPECT_EQ(dbreadint(db, "ZAHL"), 42);
  // Unlike dbclose, this leaves the handle open for the walk that follows.
  dbflushclose(db);
  dbgotop(db);
  EXPECT_EQ(walk(), (std::vector<int32_t>{1, 42}));
}

// --- integrity test and repair ---------------------------------------------------

class Repair : public Table {
 protected:
  // Opens and expects the repair: texts on the console, program end.
  void expect_repair()
  {
    std::filesystem::remove(p + ".IX1");
    std::ofstream(p + ".IX1") << "x";
    console.clear();
    try {
      dbopen(db, p, 0);
      // FAIL returns from this helper only; the calling test goes on.
      FAIL() << "no repair";
    } catch (const DbExit& e) {
      EXPECT_EQ(e.code, 1);
    }
    EXPECT_EQ(db, nullptr);
    EXPECT_NE(console.find("<DB> interner Fehler: " + p + ".DB1 ist fehlerhaft!\n"), std::string::npos);
    EXPECT_NE(console.find("Satznr.: "), std::string::npos);
    EXPECT_NE(console.find("\n" + std::string(50, ' ') + "\n"), std::string::npos);
    EXPECT_NE(console.find("Datenbank wird korrigiert - bitte starten Sie das Programm\n"
                           "danach neu. Evtl. wird die Datei neu indiziert.\n"),
              std::string::npos);
    EXPECT_FALSE(exists(p + ".IX1"));
    // The second open must find the repaired file sound, and it leaves db open for the caller.
    dbopen(db, p, 0);
  }
  void patch32(int64_t pos, int32_t v)
  {
    // Opening for both reading and writing keeps the content; writing alone would empty the file.
    // Callers close the table first and let dbopen meet the damage.
    std::fstream f(p + ".DB1", std::ios::in | std::ios::out | std::ios::binary);
    uint8_t b[4];
    db_put32(b, v);
    f.seekp(pos);
    f.write(reinterpret_cast<const char*>(b), 4);
  }
  // The literal is split because the "e" after \xe1 would otherwise be read as another hex digit.
  bool packhint() const { return console.find("Bitte packen Sie anschlie\xe1" "end die Datenbank!") != std::string::npos; }
};

TEST_F(Repair, FileTenBytesTooLong)
{
  make(3);
  dbclose(db);
  int64_t size = fsize(p + ".DB1");
  // Ten bytes are less than one 14-byte record, so the surplus cannot pass for a slot.
  std::filesystem::resize_file(p + ".DB1", size + 10);
  expect_repair();
  EXPECT_FALSE(packhint());
  EXPECT_EQ(fsize(p + ".DB1"), size);
  EXPECT_EQ(walk(), (std::vector<int32_t>{1, 2, 3}));
}

TEST_F(Repair, FreeChainHeads)
{
  // Head behind the slots; a chain that loops; a chain that reaches a live
  // record; a link behind the slots.
  struct Case {
    const char* what;
    std::function<void()> damage;
    std::vector<int32_t> free_after;  // slots handed out by appends, in order
    // The repair cuts the chain; the open after it gives every deleted slot
    // back to the chain, in ascending order.
  };
  // Slot n of make()'s table (record size 14, header 192) begins here.
  auto slot = [](int n) { return 192 + (n - 1) * 14; };
  // Slot 4 begins at 192 + 3 * 14 = 234, and a deleted slot keeps its link one byte in, at 235,
  // where a live one has its number. The head is at byte 12. Setting the mark at byte 42 makes the
  // open follow the links; a head of 9 with 5 slots is noticed without it.
  const Case cases[] = {
      {"head behind the slots", [this] { patch32(12, 9); }, {2, 4, 6}},
      {"loop", [&] { patch32(slot(2) + 1, 4), patch32(42, 1); }, {2, 4, 6}},
      {"live record", [&] { patch32(slot(4) + 1, 3), patch32(42, 1); }, {2, 4, 6}},
      {"link behind", [&] { patch32(slot(4) + 1, 77), patch32(42, 1); }, {2, 4, 6}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Each round starts in an empty directory, because make creates the same table again.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directory(dir);
    make(5);  // record size 8
    dbgo(db, 2);
    dbdelete(db);
    dbgo(db, 4);
    dbdelete(db);  // chain 4 -> 2
    dbclose(db);
    c.damage();
    expect_repair();
    std::string f = slurp(p + ".DB1");
    // Byte 38 holds the count of live records: five less the two deleted.
    EXPECT_EQ(db_get32(reinterpret_cast<const uint8_t*>(f.data()) + 38), 3);
    EXPECT_EQ(f[42], 0);
    EXPECT_TRUE(packhint());
    for (int32_t slot : c.free_after) {
      dbappend(db);
      EXPECT_EQ(dbrecno(db), slot);
    }
    dbflush(db);
    EXPECT_EQ(dbreccount(db), 3 + static_cast<int32_t>(c.free_after.size()));
    dbclose(db);
  }
}

TEST_F(Repair, StaleHeaderAfterCrashWhileSuspended)
{
  make(4);
  dbgo(db, 2);
  dbdelete(db);
  // Suspended after the delete, so the header on disk still names slot 2 as free when the appends
  // fill it.
  dbstophu(db);
  dbappend(db);  // takes slot 2, internal number 5
  dbwriteint(db, "ZAHL", 50);
  dbappend(db);  // a new slot, number 6
  dbflush(db);
  // The process dies here: the file keeps a header that says 4 slots,
  // chain head 2 and next number 4, and the mark "open for changes": the
  // next open recovers the table from its slots and goes on.
  std::string image = slurp(p + ".DB1");
  // The close brings the header up to date, which is why the image was taken before it and is
  // written back over the result.
  dbclose(db);
  { std::ofstream(p + ".DB1", std::ios::binary) << image; }
  console.clear();
  dbopen(db, p, 0);
  EXPECT_EQ(console.find("ist fehlerhaft"), std::string::npos);
  EXPECT_EQ(db_check(*db), "");
  EXPECT_EQ(dbphysrecs(db), 5);
  EXPECT_EQ(dbreccount(db), 5);
  dbappend(db);
  EXPECT_EQ(dbrecno(db), 6);  // slot 2 is live: the chain was cut
  EXPECT_GT(dbreadintn(db, 0), 6);  // above the numbers reserved before the crash
  // Slot 2 holds the 50 written before the crash; the last two records never had ZAHL set and read
  // as 0.
  EXPECT_EQ(walk(), (std::vector<int32_t>{1, 50, 3, 4, 0, 0}));
}

TEST_F(Repair, NumbersOfRecordsGoneInACrashAreNotHandedOutAgain)
{
  make(2);
  dbappend(db);
  dbflush(db);
  const int32_t three = dbreadintn(db, 0);
  // The link to the next free slot overwrites the number in the deleted slot, so recovery cannot
  // learn it from the slots.
  dbdelete(db);
  // The process dies here: no live record holds number 3 any more.
  std::string image = slurp(p + ".DB1");
  dbclose(db);
  { std::ofstream(p + ".DB1", std::ios::binary) << image; }
  dbopen(db, p, 0);
  EXPECT_EQ(db_check(*db), "");
  EXPECT_EQ(dbreccount(db), 2);
  dbappend(db);
  EXPECT_EQ(dbrecno(db), 3);  // the slot comes back from the free chain
  // Recovery may leave a gap in the numbers, so the test asks for a higher one and not for the
  // next.
  EXPECT_GT(dbreadintn(db, 0), three);
}

TEST_F(Repair, AppendCutsAChainThatLeavesTheSlots)
{
  make(3);
  dbgo(db, 3);
  dbdelete(db);
  dbclose(db);
  // Slot 3 begins at 192 + 28 = 220, so this puts link 77 into the slot that heads the chain. The
  // append reusing slot 3 has nowhere valid to go on, and the one after it gets the new slot 4.
  patch32(192 + 2 * 14 + 1, 77);
  dbopen(db, p, 0);  // sound: size and head are right
  dbappend(db);
  EXPECT_EQ(dbrecno(db), 3);
  dbappend(db);
  EXPECT_EQ(dbrecno(db), 4);
  EXPECT_NE(console.find("<DB> Freelist error - cutting freelist\n"), std::string::npos);
}

TEST_F(Repair, SoundFileWithTooHighCountIsMendedAndOpens)
{
  make(2);
  dbclose(db);
  // Claims nine live records in a file of two slots; the open corrects this without a message or a
  // restart.
  patch32(38, 9);
  dbopen(db, p, 0);
  EXPECT_EQ(dbreccount(db), 2);
  EXPECT_TRUE(console.empty());
}

TEST_F(Repair, DamagedFilesAreRefused)
{
  make(1);
  dbclose(db);
  std::string good = slurp(p + ".DB1");
  struct Case {
    const char* what;
    std::function<void(std::string&)> damage;
  };
  // Damage to the header is refused with DbError, not repaired with DbExit. Forty bytes are fewer
  // than the 64 before the field entries; those take 32 bytes each, so 64 + 32 is the entry of
  // field 1.
  const Case cases[] = {
      {"magic", [](std::string& f) { f[2] = '2'; }},
      {"short", [](std::string& f) { f.resize(40); }},
      {"header size", [](std::string& f) { f[36] = 10; }},
      {"field size", [](std::string& f) { f[64 + 32 + 16] = 50; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string f = good;
    c.damage(f);
    { std::ofstream(p + ".DB1", std::ios::binary) << f; }
    try {
      dbopen(db, p, 0);
      ADD_FAILURE();
    } catch (const DbError& e) {
      EXPECT_EQ(std::string(e.what()), "DB Error: Fehlerhafte Datenbank:  " + p);
    }
    EXPECT_EQ(db, nullptr);
  }
}

}  // namespace dunrik

namespace dunrik {

namespace {

// Records what the table code asks of the index side.
class RecordingIndex final : public DbIndexEngine {
 public:
  std::vector<std::string> calls;
  // Sets indexopen as an engine must, and leaves no index active, so moves stay in slot order
  // until the test sets actindex.
  void open(dbrec& db) override { calls.push_back("open"), db.indexopen = true, db.actindex = 0; }
  void close(dbrec&, bool temporary) override { calls.push_back(temporary ? "tempclose" : "close"); }
  void reopen(dbrec&) override { calls.push_back("reopen"); }
  void rebuild(dbrec&) override { calls.push_back("rebuild"); }
  // Logs the internal number from byte 1 and the first field from byte 5, before and after.
  // Changing A from 5 to 6 in record 1 gives "update 1/5->6".
  void update_keys(dbrec& db) override
  {
    // The old image still holds what the file had before this write.
    calls.push_back(std::string(db.newrec ? "insert " : "update ") + std::to_string(db_get32(&db.orecbuf[1])) +
                    "/" + std::to_string(db.orecbuf[5]) + "->" + std::to_string(db.recbuf[5]));
  }
  void delete_keys(dbrec& db) override { calls.push_back("delete " + std::to_string(db.recno)); }
  void check_path(dbrec&) override {}
  void skip(dbrec&, int32_t n) override { calls.push_back("skip " + std::to_string(n)); }
  void gotop(dbrec&) override { calls.push_back("gotop"); }
  void goend(dbrec&) override { calls.push_back("goend"); }
  void after_delete(dbrec&) override { calls.push_back("after_delete"); }
  void forget(dbrec&) override { calls.push_back("forget"); }
};

}  // namespace

TEST_F(DbTest, TableCodeCallsTheIndexSide)
{
  RecordingIndex ix;
  set_db_index_engine(&ix);
  std::string p = create("I", {{"A", dbTypInt, 1}});
  DB db = nullptr;
  dbopen(db, p, dbFlagIndexed);
  dbappend(db);
  dbwriteint(db, "A", 5);
  dbflush(db);
  dbwriteint(db, "A", 6);
  dbflush(db);
  dbflush(db);  // clean: nothing to do
  // With an index active, the moves below go to the engine instead of walking the slots.
  db->actindex = 1;
  dbgotop(db);
  dbskip(db, 2);
  dbgoend(db);
  dbdelete(db);
  dbzap(db);
  dbclose(db);
  // The second flush in a row leaves no entry. dbzap accounts for "rebuild" to the second "gotop",
  // and dbclose for "close" and "forget".
  EXPECT_EQ(ix.calls, (std::vector<std::string>{"open", "insert 1/0->5", "update 1/5->6", "gotop", "skip 2", "goend",
                                                "delete 1", "after_delete", "rebuild", "tempclose", "reopen",
                                                "gotop", "close", "forget"}));
}

}  // namespace dunrik
