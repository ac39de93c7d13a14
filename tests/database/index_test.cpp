// The B-tree index: keys, seeks, walks in key order, node splits and the
// free-node list, the build and its callback, and the errors of the file.
#include <fstream>

#include "ix_testutil.h"

namespace dunrik {

// The tests hand a table's key expressions to the callback, open the table with its indexes and
// compare positions, walks or node contents with expected values. Records mostly go in through the
// ordinary append, write and flush calls, so the keys follow from the field contents. Tests of the
// build fill a table without indexes or remove the index file, so that the next indexed open has
// to form it from the records. db_ix_check goes over the finished tree and answers with an empty
// string when it finds nothing to report.
TEST_F(IxTest, SeekPositions)
{
  exprs["S"] = {"NAME"};
  std::string p = create("S", {{"NAME", dbTypString, 10}});
  DB db = open(p);
  // Seeking in an empty table leaves it at BOF and EOF at once, with nothing found.
  dbseek(db, 1, "A");
  EXPECT_TRUE(dbbof(db) && dbeof(db));
  EXPECT_FALSE(dbfound());
  for (const char* s : {"ABC", "AB", "A"}) add(db, s);

  struct Case {
    const char* key;
    int32_t rec;  // 0: EOF
    bool found;
  } cases[] = {{"AB", 2, true}, {"AA", 2, false}, {"", 3, false}, {"A", 3, true}, {"ABCD", 0, false}, {"B", 0, false}};
  // A seek stops at the first key not less than the one sought. Records 3, 2 and 1 hold A, AB and
  // ABC, so AA lands on AB in record 2 without counting as found, while ABCD and B lie behind ABC
  // and give EOF.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    dbseek(db, 1, c.key);
    EXPECT_EQ(dbfound(), c.found);
    EXPECT_EQ(dbeof(db), c.rec == 0);
    EXPECT_FALSE(dbbof(db));
    if (c.rec) {
      EXPECT_EQ(dbrecno(db), c.rec);
    }
  }
  EXPECT_EQ(walk(db), (std::vector<int32_t>{3, 2, 1}));
  // walkback reverses its list before returning it, so a correct backward walk gives the same list
  // as the forward one.
  EXPECT_EQ(walkback(db), (std::vector<int32_t>{3, 2, 1}));
  // Index 0 means record order. The callback announced one index, so 2 is out of range and the
  // message names it.
  dbsetindex(db, 0);
  EXPECT_EQ(walk(db), (std::vector<int32_t>{1, 2, 3}));
  EXPECT_THROW(dbsetindex(db, 2), DbError);
  EXPECT_NE(console.find("falsche Index-Nr.: 2"), std::string::npos);
  dbclose(db);
}

TEST_F(IxTest, EqualKeysInRecordOrderAcrossNodes)
{
  // Key size 40 gives four keys a node, so 60 equal keys span many nodes.
  exprs["E"] = {"NAME"};
  std::string p = create("E", {{"NAME", dbTypString, 40}});
  DB db = open(p);
  std::vector<int32_t> same;
  // Records 3, 6 and so on up to 90 get M, thirty in all; the A and Z keys give that run
  // neighbours on both sides.
  for (int i = 1; i <= 90; ++i) {
    add(db, i % 3 == 0 ? "M" : (i % 3 == 1 ? "Z" : "A"));
    if (i % 3 == 0) same.push_back(i);
  }
  // The seek must land on the first of the equal keys, record 3, and not on whichever M a search
  // in the nodes meets first. Otherwise the leading records would be absent from seen.
  dbseek(db, 1, "M");
  EXPECT_TRUE(dbfound());
  std::vector<int32_t> seen;
  for (; !dbeof(db) && dbreadstrn(db, 1) == "M"; dbskip(db, 1)) seen.push_back(dbrecno(db));
  EXPECT_EQ(seen, same);
  // Backward from the first M: the last A.
  dbseek(db, 1, "M");
  dbskip(db, -1);
  EXPECT_EQ(dbreadstrn(db, 1), "A");
  // The A keys belong to records 2, 5 and so on up to 89. Equal keys ascend by record number, so
  // the one just before the first M is 89.
  EXPECT_EQ(dbrecno(db), 89);
  EXPECT_EQ(db_ix_check(*db, 1), "");
  dbclose(db);
}

TEST_F(IxTest, KeyImagesOfFieldTypes)
{
  // A slash joins fields into one key, and a leading plus turns the text into capitals. Text is
  // padded with blanks to the field's length, so xy in a field of five gives three blanks before
  // the bytes 01 02 of I2.
  exprs["K"] = {"B1", "I4", "NAME/I2", "+NAME/I2", "D/N"};
  std::string p = create("K", {{"B1", dbTypInt, 1}, {"I4", dbTypInt, 4}, {"NAME", dbTypString, 5},
                               {"I2", dbTypInt, 2}, {"D", dbTypDate, 4}, {"N", dbTypBinary, 3}});
  DB db = open(p);
  dbappend(db);
  dbwriteint(db, "B1", 200);
  dbwriteint(db, "I4", -1);
  dbwritestr(db, "NAME", "xy");
  dbwriteint(db, "I2", 0x0102);
  dbwriteint(db, "D", 0x0a0b0c0d);
  EXPECT_EQ(db_ix_key(*db, 1, false), "\xc8");
  EXPECT_EQ(db_ix_key(*db, 2, false), std::string("\xff\xff\xff\xff"));
  EXPECT_EQ(db_ix_key(*db, 3, false), std::string("xy   \x01\x02"));
  EXPECT_EQ(db_ix_key(*db, 4, false), std::string("XY   \x01\x02"));
  EXPECT_EQ(db_ix_key(*db, 5, false), std::string("\x0a\x0b\x0c\x0d"));  // binary parts are empty
  // Key sizes count the string without its length byte, binaries in full.
  IxState* st = db_ixstate(*db);
  ASSERT_NE(st, nullptr);
  EXPECT_EQ(st->desc[3].keysize, 7);
  // Four bytes of date plus three of the binary field, although the image checked above has the
  // four date bytes alone.
  EXPECT_EQ(st->desc[5].keysize, 7);
  // For the one-byte key the integer division gives 128 / 13 = 9, hence 18 keys a node. Being
  // twice a whole number, the count is even, and a full node can be split into equal halves.
  EXPECT_EQ(st->desc[1].nk, 2 * (128 / 13));
  EXPECT_EQ(st->desc[3].irsize, (7 + 9) * st->desc[3].nk + 10);
  dbclose(db);
}

TEST_F(IxTest, IntegerKeysOrderAsUnsignedBigEndian)
{
  exprs["I"] = {"B1", "I4"};
  std::string p = create("I", {{"B1", dbTypInt, 1}, {"I4", dbTypInt, 4}});
  DB db = open(p);
  const int32_t vals[] = {-1, 2147483647, 0, 255 - 256, 7};
  std::vector<int> bytes;
  for (int i = 0; i < 256; ++i) {
    dbappend(db);
    // 97 is odd and shares no factor with 256, so the 256 records take each byte value exactly
    // once, in scrambled order.
    dbwriteint(db, "B1", (i * 97) % 256);
    dbwriteint(db, "I4", vals[i % 5]);
    dbflush(db);
  }
  // No index has been chosen since the open, so this walk also relies on index 1 being the current
  // one.
  for (dbgotop(db); !dbeof(db); dbskip(db, 1)) bytes.push_back(dbreadint(db, "B1"));
  std::vector<int> sorted(256);
  for (int i = 0; i < 256; ++i) sorted[i] = i;
  EXPECT_EQ(bytes, sorted);
  dbsetindex(db, 2);
  std::vector<int32_t> order;
  // Each value occurs in many records. It is noted only when it differs from the last one noted,
  // so equal keys that did not lie together would show up as extra entries.
  for (dbgotop(db); !dbeof(db); dbskip(db, 1))
    if (order.empty() || order.back() != dbreadint(db, "I4")) order.push_back(dbreadint(db, "I4"));
  // As bytes with the high one first, 2147483647 is 7f ff ff ff and -1 is ff ff ff ff, so the
  // negative number comes last.
  EXPECT_EQ(order, (std::vector<int32_t>{0, 7, 2147483647, -1}));
  // A key to seek must have the form of the stored key image, which for a four-byte integer is
  // what dblongstr gives.
  dbseek(db, 2, dblongstr(-1));
  EXPECT_TRUE(dbfound());
  EXPECT_EQ(dbreadint(db, "I4"), -1);
  EXPECT_EQ(dbintstr(0x1234), "\x12\x34");
  EXPECT_EQ(dblongstr(0x01020304), std::string("\x01\x02\x03\x04"));
  dbclose(db);
}

TEST_F(IxTest, RootSplitAndFreeNodeReuse)
{
  exprs["R"] = {"I4"};  // key size 4: n = 8, 16 keys a node
  std::string p = create("R", {{"I4", dbTypInt, 4}});
  DB db = open(p);
  IxState* st = db_ixstate(*db);
  const int nk = st->desc[1].nk;
  ASSERT_EQ(nk, 16);
  dbappend(db);
  dbflush(db);
  // The size with a single node in the file, kept to show later that a freed node is used again.
  const int64_t onenode = fsize(p + ".IX1");
  const int32_t first = st->desc[1].rootpos;
  dbdelete(db);
  EXPECT_TRUE(dbeof(db));
  // Deleting the only key leaves no root, which rootpos shows as 0, and the node becomes the head
  // of the free list.
  EXPECT_EQ(st->desc[1].rootpos, 0);
  EXPECT_EQ(st->desc[1].freepos, first);
  dbappend(db);
  dbflush(db);
  // The new root is taken from the free list, which is empty again afterwards, and the file has
  // not grown.
  EXPECT_EQ(st->desc[1].rootpos, first);
  EXPECT_EQ(st->desc[1].freepos, 0);
  EXPECT_EQ(fsize(p + ".IX1"), onenode);
  // The record already there and sixteen more make 17 keys, one more than a node holds. The split
  // leaves 8 keys on the left, 8 on the right and the middle one alone in a new root.
  for (int i = 2; i <= nk + 1; ++i) {
    dbappend(db);
    dbwriteint(db, "I4", i);
    dbflush(db);
  }
  IxNode root = db_ix_readnode(*db, 1, st->desc[1].rootpos);
  EXPECT_EQ(root.m, 1);
  EXPECT_EQ(db_ix_readnode(*db, 1, root.e[0].ref).m, nk / 2);
  EXPECT_EQ(db_ix_readnode(*db, 1, root.e[1].ref).m, nk / 2);
  EXPECT_EQ(db_ix_check(*db, 1), "");
  dbclose(db);
}

TEST_F(IxTest, ChangedKeyMovesTheRecordInTheWalk)
{
  exprs["C"] = {"NAME"};
  std::string p = create("C", {{"NAME", dbTypString, 10}});
  DB db = open(p);
  for (const char* s : {"B", "D", "F", "H"}) add(db, s);
  dbseek(db, 1, "D");
  // The key changes while its record is current, and the skip must go by the new key. The order is
  // now B, F, G, H, so the next record is H; going on from the old place of D would give F.
  dbwritestr(db, "NAME", "G");
  dbskip(db, 1);  // after G: H, not F
  EXPECT_EQ(dbreadstr(db, "NAME"), "H");
  dbskip(db, -1);
  EXPECT_EQ(dbreadstr(db, "NAME"), "G");
  // Deleting in key order moves on to the next greater key; the last one
  // leaves the table at EOF.
  dbdelete(db);
  EXPECT_EQ(dbreadstr(db, "NAME"), "H");
  dbdelete(db);
  EXPECT_TRUE(dbeof(db));
  // B and F are still in the table, so this is EOF alone. Both ends are reported together only
  // once the last record has gone.
  EXPECT_FALSE(dbbof(db));
  dbseek(db, 1, "B");
  dbdelete(db);
  EXPECT_EQ(dbreadstr(db, "NAME"), "F");
  dbdelete(db);
  EXPECT_TRUE(dbeof(db) && dbbof(db));
  dbgoend(db);
  EXPECT_TRUE(dbeof(db) && dbbof(db));
  dbclose(db);
}

TEST_F(IxTest, BuildSendsItsCommandsAndKeepsTheKeys)
{
  exprs["B"] = {"NAME", "+NAME/ZAHL"};
  std::string p = create("B", {{"NAME", dbTypString, 8}, {"ZAHL", dbTypInt, 2}});
  DB db = nullptr;
  // Opened without the index flag, so the records go in first and the later indexed open has to
  // build both indexes from them.
  dbopen(db, p, 0);
  for (const char* s : {"b", "C", "a"}) add(db, s);
  dbclose(db);
  commands.clear();
  db = open(p);
  // Command 1 asks for the number of indexes, a 2 follows for each expression, and a 4 comes for
  // each live record. The 3 and the 6 stand once before and once after the records.
  EXPECT_EQ(commands, (std::vector<int>{1, 2, 2, 3, 4, 4, 4, 6}));
  // Plain byte order puts the capital C (0x43) before a and b. The second index compares in
  // capitals and gives A, B, C, which is records 3, 1, 2.
  EXPECT_EQ(walk(db), (std::vector<int32_t>{2, 3, 1}));
  dbsetindex(db, 2);
  EXPECT_EQ(walk(db), (std::vector<int32_t>{3, 1, 2}));
  EXPECT_TRUE(db->feldlist->feld[1].indexed && db->feldlist->feld[2].indexed);
  dbclose(db);
  // An existing file: the callback is not asked.
  commands.clear();
  db = open(p);
  EXPECT_TRUE(commands.empty());
  // A deleted record has no keys; the build with the trace on (record by
  // record) gives the same file as the one without (slots read in bulk).
  dbgo(db, 1);
  dbdelete(db);
  dbclose(db);
  std::filesystem::remove(p + ".IX1");
  commands.clear();
  dbclose(db = open(p));
  EXPECT_EQ(commands, (std::vector<int>{1, 2, 2, 3, 4, 4, 6}));
  const std::string bulk = ixbytes(p);
  std::filesystem::remove(p + ".IX1");
  dl = true;
  dbclose(db = open(p));
  dl = false;
  EXPECT_EQ(ixbytes(p), bulk);
  db = open(p);
  EXPECT_EQ(walk(db), (std::vector<int32_t>{2, 3}));
  dbclose(db);
}

TEST_F(IxTest, BuildOfALargeTableGivesEveryKeyInOrder)
{
  // Enough records that the build's arrays take memory of their own
  // (over a megabyte each); a deleted record now and then.
  constexpr int32_t kRecs = 100000;
  exprs["L"] = {"ZAHL"};
  std::string p = create("L", {{"ZAHL", dbTypInt, 4}});
  DB db = nullptr;
  dbopen(db, p, 0);
  for (int32_t i = 1; i <= kRecs; ++i) {
    dbappend(db);
    // 100003 is prime, so the 100,000 products leave different remainders, none of them zero. With
    // no equal keys the walk below can demand k > last.
    dbwriteint(db, "ZAHL", static_cast<int32_t>(int64_t{i} * 7919 % 100003));
  }
  for (int32_t i = 7; i <= kRecs; i += 1000) {
    dbgo(db, i);
    dbdelete(db);
  }
  dbclose(db);
  std::filesystem::remove(p + ".IX1");
  db = open(p);
  EXPECT_EQ(db_ix_check(*db, 1), "");
  int32_t count = 0, last = -1;
  bool ordered = true;
  for (dbgotop(db); !dbeof(db); dbskip(db, 1), ++count) {
    const int32_t k = dbreadint(db, "ZAHL");
    ordered = ordered && k > last;
    last = k;
  }
  EXPECT_TRUE(ordered);
  // Records 7, 1007 and so on up to 99007 were deleted, 100 in all, so 99,900 keys remain.
  EXPECT_EQ(count, kRecs - kRecs / 1000);
  dbseek(db, 1, dblongstr(7919));
  EXPECT_TRUE(dbfound());
  EXPECT_EQ(dbrecno(db), 1);
  dbclose(db);
}

TEST_F(IxTest, BuildOrdersTextKeysByWholeKeyThenRecord)
{
  // Text keys built anew: many alike in their first eight bytes and
  // differing behind them, equal ones in long runs, short ones that are a
  // prefix of longer ones, and high bytes; the walk gives them by the
  // whole key (bytes unsigned), equal keys by record number.
  exprs["T"] = {"NAME"};
  std::string p = create("T", {{"NAME", dbTypString, 20}});
  DB db = open(p);
  std::vector<std::pair<std::string, int32_t>> want;
  for (int32_t i = 1; i <= 3000; ++i) {
    std::string k;
    switch (i % 5) {
      case 0: k = "gemeinsam" + std::to_string((i * 37) % 401); break;  // long common prefix
      case 1: k = "gleich"; break;                                        // one long run of equal keys
      case 2: k = std::string(1, static_cast<char>('a' + (i * 7) % 26)) + std::to_string(i % 13); break;
      // Here i % 10 is 3 or 8, which gives gem or gemeinsa. The longer one is exactly the first
      // eight bytes of the keys of case 0.
      case 3: k = std::string("gemeinsam").substr(0, static_cast<size_t>(i % 10)); break;  // prefixes of the others
      default: k = std::string(1, static_cast<char>(0xe4)) + std::to_string(i % 97); break;
    }
    add(db, k);
    want.emplace_back(k, i);
  }
  dbclose(db);
  std::filesystem::remove(p + ".IX1");
  db = open(p);
  EXPECT_EQ(db_ix_check(*db, 1), "");
  // std::sort does not keep equal elements in order, so the record number has to be part of the
  // comparison. string_view compares chars as unsigned, which puts the keys starting with 0xe4
  // behind those starting with letters.
  std::sort(want.begin(), want.end(), [](const auto& a, const auto& b) {
    const int c = std::string_view(a.first).compare(b.first);
    return c != 0 ? c < 0 : a.second < b.second;
  });
  std::vector<std::pair<std::string, int32_t>> seen;
  for (dbgotop(db); !dbeof(db); dbskip(db, 1)) seen.emplace_back(dbreadstrn(db, 1), dbrecno(db));
  EXPECT_EQ(seen, want);
  dbclose(db);
}

TEST_F(IxTest, VersionByte)
{
  exprs["V"] = {"A"};
  std::string p = create("V", {{"A", dbTypInt, 1}});
  // 255 is the answer while the table has no index file yet.
  EXPECT_EQ(dbgetindexversion(p + ".IX1"), 255);
  // Must come before the open, because the build done there writes the version into the file.
  dbsetindexversion(3);
  DB db = open(p);
  dbclose(db);
  EXPECT_EQ(dbgetindexversion(p + ".IX1"), 3);
}

TEST_F(IxTest, ErrorsOfTheIndexFile)
{
  std::string p = create("X", {{"A", dbTypInt, 1}});
  DB db = nullptr;
  {
    std::ofstream f(p + ".IX1", std::ios::binary);
    f << std::string(64, 'x');
  }
  EXPECT_THROW(dbopen(db, p, dbFlagIndexed), DbError);
  EXPECT_NE(console.find("fehlerhafte Indexdatei: " + p + ".IX1"), std::string::npos);
  // A failed open leaves the caller's handle null, so there is nothing to close.
  EXPECT_EQ(db, nullptr);
  std::filesystem::remove(p + ".IX1");

  exprs["X"] = {"A/NOSUCH"};
  EXPECT_THROW(dbopen(db, p, dbFlagIndexed), DbError);
  EXPECT_NE(console.find("Ung\x81ltiges Index-Feld: NOSUCH"), std::string::npos);
  // The refused expression leaves no index file behind that a later open could take for a finished
  // one.
  EXPECT_FALSE(exists(p + ".IX1"));

  exprs.clear();
  icp = dbicproc;
  EXPECT_THROW(dbopen(db, p, dbFlagIndexed), DbError);
  EXPECT_NE(console.find("ICP fehlt!"), std::string::npos);

  // A key of more than 127 bytes ends the program.
  std::string q = create("L", {{"T", dbTypString, 100}, {"U", dbTypString, 30}});
  icp = [](dbIndexCRec& r) {
    if (r.command == 1) r.indexnr = 1;
    // The two fields give 100 + 30 = 130 bytes. The names are accepted in small letters: the
    // complaint is about the size, not about an unknown field.
    if (r.command == 2) r.indexstr = "t/u";
  };
  console.clear();
  EXPECT_THROW(dbopen(db, q, dbFlagIndexed), DbExit);
  // The literal is split because the e of the next word would otherwise be read as another hex
  // digit of \xe1.
  EXPECT_EQ(console, "<DB> interner Fehler: zu gro\xe1" "er Indexschl\x81ssel\n");
}

TEST_F(IxTest, ComputedKeyIsRecordedAndCheckedOnOpen)
{
  std::string p = create("F", {{"A", dbTypInt, 2}});
  uint8_t size = 2;
  icp = [&](dbIndexCRec& r) {
    if (r.command == 1) r.indexnr = 1;
    if (r.command == 2) {
      r.indexstr = "!A";
      r.indexsize = size;
      r.indexfunc = [](dbrec*) { return std::string("xx"); };
    }
  };
  DB db = open(p);
  for (int v : {300, 2}) {
    dbappend(db);
    dbwriteint(db, "A", v);
  }
  dbflush(db);
  EXPECT_TRUE(db_ixstate(*db)->desc[1].computed);
  // Keys taken from indexfunc would all be xx and give the order 1, 2. Records 2, 1 follow from 2
  // being less than 300 in field A.
  EXPECT_EQ(walk(db), (std::vector<int32_t>{2, 1}));  // formed from the field
  dbclose(db);
  EXPECT_EQ(static_cast<uint8_t>(slurp(p + ".IX1")[32]), 0x81);
  // The callback holds size by reference, so the next open is told 3 where the file was built with
  // 2, and has to refuse it.
  size = 3;
  EXPECT_THROW(dbopen(db, p, dbFlagIndexed), DbError);
  EXPECT_NE(console.find("Index(datei?) fehlerhaft!"), std::string::npos);
}

TEST_F(IxTest, ZapRebuildsAnEmptyIndex)
{
  exprs["Z"] = {"NAME"};
  std::string p = create("Z", {{"NAME", dbTypString, 10}});
  DB db = open(p);
  for (int i = 0; i < 50; ++i) add(db, std::to_string(i));
  dbzap(db);
  EXPECT_TRUE(dbeof(db));
  EXPECT_EQ(db_ixstate(*db)->desc[1].rootpos, 0);
  EXPECT_EQ(fsize(p + ".IX1"), 64);
  add(db, "neu");
  EXPECT_EQ(walk(db), (std::vector<int32_t>{1}));
  // Closing and reopening through the same handle must bring the index back as well, so the seek
  // works without another dbopen.
  dbtempclose(db);
  dbtempopen(db);
  dbseek(db, 1, "neu");
  EXPECT_TRUE(dbfound());
  dbclose(db);
}

}  // namespace dunrik
