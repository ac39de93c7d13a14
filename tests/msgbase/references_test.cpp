/*
 * Checks the reference table bezbase, which links messages by a numeric key computed from their
 * ids, and the server name lookup in BOXEN. addbezug enters the current mbase record with its own
 * key and that of its parent, delbezug removes that entry, and getbezug goes from an id to the
 * message. hasref answers the reverse question, whether another message refers to this one.
 * Crossposted copies share one id, and the low part of the stored date tells the first copy from
 * the others.
 */
#include "msgbase/references.h"

#include "msgbase_testutil.h"

namespace dunrik {
namespace {

class References : public MsgbaseTest {
 protected:
  // A stored message of net type 2 with id and parent; copy: the copy
  // number in Netztyp bits 24-31.
  int32_t store(const std::string& id, const std::string& parent, int32_t date, int copy = 0)
  {
    // Copy 3 of net type 2, for example, is stored as 0x03000002; copy 0 is a message that was not
    // crossposted.
    const int32_t rec = addrec(10, 0, 0, 0, 2 | (copy << 24));
    dbwritenstr(mbase, mb_msgid, formmsgid(id));
    dbwritenint(mbase, mb_origdatum, date);
    dbflush(mbase);
    THeader hd;
    hd.netztyp = 2;
    hd.msgid = id;
    if (!parent.empty()) hd.references.push_back(parent);
    // The entry takes its message position from the current mbase record, so addbezug has to run
    // while the record just added is still current.
    addbezug(hd, 0);
    dbgo(mbase, rec);
    return rec;
  }
  // (MsgPos, Datum) of the records with this id key, in index order.
  std::vector<std::pair<int32_t, int32_t>> records(const std::string& id)
  {
    std::vector<std::pair<int32_t, int32_t>> r;
    const int32_t key = msgidindex(id);
    // This leaves bezbase on index 0, so a test that checks the caller's index has to do so before
    // calling records.
    dbsetindex(bezbase, 0);
    for (dbgotop(bezbase); !dbeof(bezbase); dbskip(bezbase, 1))
      if (dbreadintn(bezbase, bezb_msgid) == key)
        r.emplace_back(dbreadintn(bezbase, bezb_msgpos), dbreadintn(bezbase, bezb_datum));
    return r;
  }
  // The row is written through a handle of its own, which is closed again before the lookups run.
  void addbox(const std::string& name, const std::string& file)
  {
    DB b = nullptr;
    dbopen(b, msgbasefile("BOXEN"), dbFlagIndexed);
    dbappend(b);
    dbwritestr(b, "boxname", name);
    dbwritestr(b, "dateiname", file);
    dbclose(b);
  }
};

// Brackets are removed only as a pair. A lone "<" is both first and last character and must stay
// as it is, while "<>" becomes empty.
TEST_F(References, Normalize)
{
  const std::pair<const char*, const char*> cases[] = {
      {"<a@b>", "a@b"}, {"<>", ""}, {"<a@b", "<a@b"}, {"a@b>", "a@b>"}, {"a@b", "a@b"}, {"", ""}, {"<", "<"}};
  for (const auto& [in, out] : cases) EXPECT_EQ(normalizebezug(in), out) << in;
}

// Case counts before the "@" but not in the domain. The stored form starts with the four bytes of
// msgidindex, so both functions must fold case alike, and it stays within 19 characters even for
// an id of 42.
TEST_F(References, MsgidKeyCase)
{
  EXPECT_EQ(formmsgid("abc@Example.ORG"), formmsgid("abc@example.org"));
  EXPECT_NE(formmsgid("ABC@example.org"), formmsgid("abc@example.org"));
  EXPECT_EQ(formmsgid("abc@example.org").substr(0, 4), dblongstr(msgidindex("abc@EXAMPLE.org")));
  EXPECT_LE(formmsgid(std::string(40, 'x') + "@y").size(), 19u);
}

TEST_F(References, RecordsAndParents)
{
  const int32_t date = ixdat("2401011200");
  const int32_t root = store("root@x", "", date);
  const int32_t reply = store("reply@x", "<root@x>", date);
  const int32_t odd = store("odd@x", "<>", date);
  dbsetindex(bezbase, 0);
  dbgotop(bezbase);
  std::vector<int32_t> refs;
  for (; !dbeof(bezbase); dbskip(bezbase, 1)) refs.push_back(dbreadintn(bezbase, bezb_ref));
  // The parent key is computed without the brackets, so "<root@x>" matches root@x. The "<>" of the
  // third message counts as no parent and gives 0.
  EXPECT_EQ(refs, (std::vector<int32_t>{0, msgidindex("root@x"), 0}));
  dbgo(mbase, root);
  EXPECT_TRUE(kk());
  EXPECT_TRUE(hasref());
  dbgo(mbase, reply);
  // The reply has a parent but no answer of its own, so hasref is false here and true for the
  // root.
  EXPECT_FALSE(hasref());
  dbgo(mbase, odd);
  EXPECT_FALSE(hasref());
  // Net types without chains and messages without id get no record.
  THeader hd;
  hd.netztyp = 0;
  hd.msgid = "old@x";
  addbezug(hd, 0);
  hd.netztyp = 2;
  hd.msgid.clear();
  addbezug(hd, 0);
  EXPECT_EQ(dbreccount(bezbase), 3);
  // getbezug accepts the id with brackets, returns the record number and leaves mbase on that
  // message; an unknown id gives 0.
  EXPECT_EQ(getbezug("<reply@x>"), reply);
  EXPECT_EQ(dbrecno(mbase), reply);
  EXPECT_EQ(getbezug("unknown@x"), 0);
}

TEST_F(References, CrosspostCopies)
{
  const int32_t date = ixdat("2401011200");
  const int32_t c1 = store("x@y", "", date, 1);
  const int32_t c2 = store("x@y", "", date, 2);
  const int32_t c3 = store("x@y", "", date, 3);
  // The first copy gets date + 1 and each later one date + 2, so copies 2 and 3 look alike. When
  // the first is deleted, a remaining copy has to drop from 2 to 1, or the id would have no first
  // copy left.
  EXPECT_EQ(records("x@y"), (std::vector<std::pair<int32_t, int32_t>>{{c1, date + 1}, {c2, date + 2}, {c3, date + 2}}));
  // Deleting the first copy makes another one the first.
  dbsetindex(bezbase, 2);
  dbgo(mbase, c1);
  delbezug();
  EXPECT_EQ(dbgetindex(bezbase), 2);  // the caller's index comes back
  EXPECT_EQ(records("x@y"), (std::vector<std::pair<int32_t, int32_t>>{{c2, date + 1}, {c3, date + 2}}));
  // Deleting a further copy changes nothing else.
  dbgo(mbase, c3);
  delbezug();
  EXPECT_EQ(records("x@y"), (std::vector<std::pair<int32_t, int32_t>>{{c2, date + 1}}));
  // No record: nothing happens.
  delbezug();
  EXPECT_EQ(dbreccount(bezbase), 1);
}

// Only the message is deleted here, without delbezug, so its reference entry remains. getbezug
// must notice that the message is gone, return 0 and put mbase back where it was.
TEST_F(References, DeletedMessageNotFound)
{
  const int32_t date = ixdat("2401011200");
  store("gone@x", "", date);
  const int32_t other = store("other@x", "", date);
  dbgo(mbase, 1);
  dbdelete(mbase);
  dbgo(mbase, other);
  EXPECT_EQ(getbezug("gone@x"), 0);
  EXPECT_EQ(dbrecno(mbase), other);
}

// A name matches by its beginning and without regard to case, so "BRA" becomes "Bravo", and a name
// without a match is left unchanged. The file name comes from the dateiname field, not the box
// name: "bravo" gives "brv" plus the extension, in capitals, and an unknown box gives an empty
// string.
TEST_F(References, ServerNames)
{
  addbox("Alpha", "alpha");
  addbox("Bravo", "brv");
  std::string box = "BRA";
  getservername(box);
  EXPECT_EQ(box, "Bravo");
  box = "alpha";
  getservername(box);
  EXPECT_EQ(box, "Alpha");
  box = "Charlie";
  getservername(box);
  EXPECT_EQ(box, "Charlie");
  box = "Al";  // stops at Alpha
  getservername(box);
  EXPECT_EQ(box, "Alpha");
  EXPECT_EQ(getserverfilename("bravo", ".bl"), "BRV.BL");
  EXPECT_EQ(getserverfilename("nobox", ".bl"), "");
}

}  // namespace
}  // namespace dunrik
