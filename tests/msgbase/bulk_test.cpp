// Saving and bulk actions: the proposed file name, the extract directory
// and the clipboard, a board's unread messages, the message list file,
// normal/mark-for-deletion/delete over the three views, and the binary
// test of coded private mail.
#include "upcallfakes.h"
#include "msgbase/bulk.h"

#include <filesystem>
#include <string>
#include <vector>

#include "base/numfmt.h"
#include "base/resource.h"
#include "msgbase/addresses.h"
#include "msgbase/boards.h"
#include "msgbase/marks.h"
#include "msgformat/qpc.h"
#include "msgbase/references.h"
#include "msgbase/upcalls.h"
#include "msgbase_testutil.h"
#include "platform/fileenv.h"
#include "platform/path.h"
#include "../base/basefakes.h"

namespace dunrik {
namespace {

// Gives each test one board, an English resource file and an empty list of marks. The dialogs are
// replaced test by test; error numbers are collected in rerrors.
class Bulk : public MsgbaseTest {
 protected:
  void SetUp() override
  {
    MsgbaseTest::SetUp();
    // A resource file may be open already. The prompts compared as English text below need this
    // one instead.
    if (resisopen()) closeresource();
    openresource(std::string(DUNRIK_BINARY_DIR) + "/TAMRIX-E.RES");
    // The marks are global and would otherwise carry over from one test to the next.
    resetmarks();
    fakescreen().rfehler_ = [this](int nr) { rerrors.push_back(nr); };
    // File names given without a directory end up in FILES, which the tests read from.
    std::filesystem::create_directories(path("FILES"));
    std::filesystem::create_directories(path("TEMP"));
    extrakttyp = 0;
    addnewbrett("A/board", "", "BOX", 14, 0, 0);
    // Taken from the row addnewbrett has just made current; messages refer to their board by this
    // key and not by its name.
    board = mbrettd('A', bbase);
  }
  void TearDown() override
  {
    resetmarks();
    closeresource();
    MsgbaseTest::TearDown();
  }
  int32_t msg(const std::string& body, const std::string& date, int gelesen = 1, int halte = 0,
              const std::string& betreff = "Subject", int unversandt = 0)
  {
    const std::string text = "EMP: board\r\nABS: joe@example.net\r\nBET: " + betreff + "\r\nMID: " + date +
                             "@example.net\r\nEDA: 20241214103000W+0\r\nLEN: " + std::to_string(body.size()) +
                             "\r\n\r\n" + body;
    const int32_t r = addmsg(10, text, static_cast<int32_t>(body.size()));
    dbwritenstr(mbase, mb_brett, board);
    dbwritenstr(mbase, mb_betreff, betreff);
    dbwritenstr(mbase, mb_absender, "joe@example.net");
    dbwritenint(mbase, mb_empfdatum, ixdat(date));
    dbwritenint(mbase, mb_origdatum, ixdat(date));
    dbwritenint(mbase, mb_gelesen, gelesen);
    dbwritenint(mbase, mb_halteflags, halte);
    dbwritenint(mbase, mb_unversandt, unversandt);
    dbflush(mbase);
    THeader hd;
    int32_t hds = 0;
    // The header is read back from the store so that the ID written into the record and the
    // reference entry match what the program itself would read. The flush before it puts the
    // record's fields in place first.
    readheader(hd, hds, false);
    dbwritenstr(mbase, mb_msgid, hd.BinaryMsgId());
    dbflush(mbase);
    addbezug(hd, 0);
    return r;
  }
  int32_t field(int32_t rec, int nr)
  {
    // Moves the current record, so a test must position itself again before it calls anything that
    // starts from there.
    dbgo(mbase, rec);
    return dbreadintn(mbase, nr);
  }
  void firstofboard()
  {
    // Index 1 with the bare board key lands on the board's first message, the starting point for
    // the actions over a whole board.
    dbsetindex(mbase, 1);
    dbseek(mbase, 1, board);
  }
  std::vector<int> rerrors;
  std::string board;
};

TEST_F(Bulk, SaveOneMessageProposesNameFromSubject)
{
  // The proposal drops "Re: ", turns to capitals and replaces the last dot by an underscore, while
  // the dot after the 3 stays.
  msg("text\r\n", "2412010000", 1, 0, "Re: Bericht 3.Quartal.doc");
  std::string proposed, prompt;
  fakedialogs().readfilenameclip = [&](const std::string& text, std::string& name, bool& useclip) {
    prompt = text;
    proposed = name;
    EXPECT_TRUE(useclip);
    useclip = false;
    name = "out.txt";
    return true;
  };
  // Counts the overwrite questions: none for a new file, one when out.txt is there already. The
  // text then appears once in the file, so it was replaced and not appended to.
  int asked = 0;
  fakedialogs().overwrite = [&](const std::string&, bool, bool&) {
    ++asked;
    return true;
  };
  firstofboard();
  extrakt(1, 10, 0);
  EXPECT_EQ(proposed, "BERICHT 3.QUARTAL_DOC");
  EXPECT_EQ(prompt, "Save message to");
  EXPECT_EQ(slurp(path("FILES/out.txt")), "text\r\n");
  EXPECT_EQ(asked, 0);
  firstofboard();
  extrakt(1, 10, 0);
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(slurp(path("FILES/out.txt")), "text\r\n");

  // The clipboard never asks and gets the file.
  std::string clip;
  fakedialogs().readfilenameclip = [&](const std::string&, std::string& name, bool& useclip) {
    useclip = true;
    name = path("clip.tmp");
    // Old content at the clipboard's path must vanish without a question; asked stays at 1.
    spit(name, "old");
    return true;
  };
  fakedialogs().writeclipfile = [&](const std::string& fn) { clip = slurp(fn); };
  firstofboard();
  extrakt(1, 10, 0);
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(clip, "text\r\n");

  // Nothing is marked and no reply tree is set up, so both calls end in an error and save nothing.
  extrakt(3, 11, 0);
  extrakt(4, 10, 0);
  EXPECT_EQ(rerrors, (std::vector<int>{302, 303}));
}

// Replacing a file: the old one stays as it was until the new one is
// whole, so a full disk leaves it untouched, and nothing is left beside it.
TEST_F(Bulk, ReplacingAFileKeepsTheOldOneUntilTheNewIsWhole)
{
  const std::string text = std::string(20000, 'n') + "\r\n";
  msg(text, "2412010000", 1);
  fakedialogs().readfilenameclip = [&](const std::string&, std::string& name, bool& useclip) {
    useclip = false;
    name = "out.txt";
    return true;
  };
  fakedialogs().overwrite = [](const std::string&, bool, bool&) { return true; };
  const std::string out = path("FILES/out.txt");
  spit(out, "the old file\r\n");
  // Counts the entries in FILES, so that a leftover temporary file would show as a second one.
  auto files = [&] {
    return std::distance(std::filesystem::directory_iterator(path("FILES")), std::filesystem::directory_iterator());
  };
  for (const auto fault : {FaultyFileEnv::Fault::nospace, FaultyFileEnv::Fault::shortwrite}) {
    FaultyFileEnv env;
    ScopedFileEnv scoped(env);
    // The first write fails, once with a full disk and once with too few bytes written. fired()
    // proves that the fault was really met; without it, an untouched old file would mean little.
    env.failwrite(1, fault);
    firstofboard();
    extrakt(1, 10, 0);
    EXPECT_TRUE(env.fired());
    EXPECT_EQ(slurp(out), "the old file\r\n");
    EXPECT_EQ(files(), 1);
  }
  firstofboard();
  extrakt(1, 10, 0);
  EXPECT_EQ(slurp(out), text);
  EXPECT_EQ(files(), 1);
}

TEST_F(Bulk, SaveUnreadMessagesOfBoard)
{
  msg("read one\r\n", "2412010000", 1);
  msg("unread one\r\n", "2412020000", 0);
  msg("unread two\r\n", "2412030000", 0);
  fakedialogs().readfilenameclip = [&](const std::string&, std::string& name, bool& useclip) {
    useclip = false;
    name = path("board.txt");
    return true;
  };
  // The last argument of extrakt selects the unread view, which expects index 2 to be active and
  // positioned on the board. The call must leave that index active.
  dbsetindex(mbase, 2);
  dbseek(mbase, 2, board);
  extrakt(2, 10, 1);
  EXPECT_EQ(slurp(path("board.txt")), "unread one\r\nunread two\r\n");
  EXPECT_EQ(dbgetindex(mbase), 2);
  firstofboard();
  // Removed so that the second save meets no existing file and needs no overwrite answer, which
  // this test does not provide.
  std::filesystem::remove(path("board.txt"));
  extrakt(2, 10, 0);
  EXPECT_EQ(slurp(path("board.txt")), "read one\r\nunread one\r\nunread two\r\n");
}

TEST_F(Bulk, SaveMarkedMessagesInDateOrder)
{
  // Stored and marked as second, third, first, so neither the record order nor the order of
  // marking gives the expected text.
  for (const auto& [body, date] : std::vector<std::pair<std::string, std::string>>{
           {"second\r\n", "2412020000"}, {"third\r\n", "2412030000"}, {"first\r\n", "2412010000"}}) {
    msg(body, date);
    msgaddmark();
  }
  // The saving goes by date, but the list of marks has to come back in the order in which the user
  // set them.
  const std::vector<markrec> before = marked;
  std::string prompt;
  fakedialogs().readfilenameclip = [&](const std::string& text, std::string& name, bool& useclip) {
    prompt = text;
    useclip = false;
    name = path("marked.txt");
    return true;
  };
  extrakt(3, 11, 0);
  EXPECT_EQ(prompt, "Save 3 marked messages to");
  EXPECT_EQ(slurp(path("marked.txt")), "first\r\nsecond\r\nthird\r\n");
  ASSERT_EQ(marked.size(), before.size());
  for (size_t i = 0; i < marked.size(); ++i) EXPECT_EQ(marked[i].recno, before[i].recno);
}

TEST_F(Bulk, ListIntoFile)
{
  msg("a\r\n", "2412010000");
  const int32_t att = msg("bb\r\n", "2412020000");
  // msg left this record current. The added 0x200 bit turns the T in its list line into F, and the
  // low byte remains net type 2.
  dbwritenint(mbase, mb_netztyp, 2 | 0x200);
  dbflush(mbase);
  msg("ccc\r\n", "2412030000");
  (void)att;
  fakedialogs().readfilenameclip = [&](const std::string& text, std::string& name, bool& useclip) {
    EXPECT_EQ(text, "Save message list to");
    useclip = false;
    name = "list.txt";
    return true;
  };
  firstofboard();
  msgall(8, 10, 0);
  const std::string sender = forms("joe@example.net", 25);
  // The second column is the body size, 3, 4 and 5 bytes with CR LF counted, and the sender is
  // padded to 25 characters. An empty line ends the list.
  EXPECT_EQ(slurp(path("FILES/list.txt")),
            getres(328) + "\r\n" +
            "   1       3  T  01.12.24  " + sender + " Subject\r\n" +
            "   2       4  F  02.12.24  " + sender + " Subject\r\n" +
            "   3       5  T  03.12.24  " + sender + " Subject\r\n\r\n");
}

TEST_F(Bulk, NormalOverMarkedMessagesEmptiesTheMarks)
{
  std::vector<int32_t> recs;
  for (const char* d : {"2412010000", "2412020000", "2412030000"}) {
    recs.push_back(msg("x\r\n", d, 1, 1));
    msgaddmark();
  }
  msg("y\r\n", "2412040000", 1, 1);  // kept, not marked
  dbgo(mbase, recs[0]);
  msgall(4, 11, 0);
  EXPECT_TRUE(marked.empty());
  for (int32_t r : recs) EXPECT_EQ(field(r, mb_halteflags), 0);
  // The unmarked message was appended right after the last marked one, hence its record number is
  // one higher.
  EXPECT_EQ(field(recs.back() + 1, mb_halteflags), 1);
}

TEST_F(Bulk, MarkForDeletionAsksOnceAboutKeptMessages)
{
  const int32_t n1 = msg("x\r\n", "2412010000", 1, 0);
  const int32_t k1 = msg("x\r\n", "2412020000", 1, 1);
  const int32_t k2 = msg("x\r\n", "2412030000", 1, 1);
  // The value 8 in mb_unversandt exempts this message: it stays at 0 without a question, although
  // it is not kept.
  const int32_t resub = msg("x\r\n", "2412040000", 1, 0, "Subject", 8);
  const int32_t n2 = msg("x\r\n", "2412050000", 1, 0);
  int asked = 0, boxes = 0;
  fakescreen().msgbox_ = [&](int, int, const std::string&, int&, int&) { ++boxes; };
  fakescreen().closebox_ = [&] { --boxes; };
  // Two kept messages lead to one question, and its answer holds for both. The progress box has to
  // be closed before the question appears, which the counter checks, and it must be closed again
  // at the end.
  fakedialogs().readjnesc = [&](const std::string& text, bool def, bool&) {
    ++asked;
    EXPECT_EQ(boxes, 0) << "the question over the progress box";
    EXPECT_EQ(text, getres(344));
    EXPECT_FALSE(def);
    return false;
  };
  firstofboard();
  msgall(2, 10, 0);
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(boxes, 0);
  EXPECT_EQ(field(n1, mb_halteflags), 2);
  EXPECT_EQ(field(n2, mb_halteflags), 2);
  EXPECT_EQ(field(k1, mb_halteflags), 1);
  EXPECT_EQ(field(k2, mb_halteflags), 1);
  EXPECT_EQ(field(resub, mb_halteflags), 0);
}

TEST_F(Bulk, DeleteInReplyTreeKeepsKeptAndUnsentAndClosesTheTree)
{
  const int32_t a = msg("x\r\n", "2412010000");
  const int32_t kept = msg("x\r\n", "2412020000", 1, 1);
  const int32_t unsent = msg("x\r\n", "2412030000", 1, 0, "Subject", 1);
  const int32_t b = msg("x\r\n", "2412040000");
  // Says yes to the one expected question and no to any other, so a different text would leave the
  // messages undeleted.
  fakedialogs().readjn = [](const std::string& text, bool) { return text == getres(326); };
  // The tree lists all four records; the kept one and the unsent one must be passed over while the
  // walk goes on to b.
  fakelists().replytree = [&] { return std::vector<int32_t>{a, kept, unsent, b}; };
  int closed = 0, xauf = 0;
  fakelists().closereplytree = [&] { ++closed; };
  fakelists().xaufbau = [&] { ++xauf; };
  dbgo(mbase, a);
  msgall(7, 12, 0);
  EXPECT_TRUE(dbdeleted(mbase, a));
  EXPECT_TRUE(dbdeleted(mbase, b));
  EXPECT_FALSE(dbdeleted(mbase, kept));
  EXPECT_FALSE(dbdeleted(mbase, unsent));
  // Deleting also removes the message's entry among the references, which msg had added.
  EXPECT_EQ(getbezug("2412010000@example.net"), 0);
  EXPECT_EQ(closed, 1);
  EXPECT_EQ(xauf, 1);

  // Outside the message views: refused.
  dbgo(mbase, kept);
  msgall(7, 5, 0);
  EXPECT_EQ(rerrors, std::vector<int>{315});
}

TEST_F(Bulk, ReadAndUnreadInUnreadOrder)
{
  const int32_t r1 = msg("x\r\n", "2412010000", 0);
  const int32_t r2 = msg("x\r\n", "2412020000", 0);
  const int32_t r3 = msg("x\r\n", "2412030000", 1);
  int top = 0;
  fakelists().listtotop = [&] { ++top; };
  dbsetindex(mbase, 2);
  dbseek(mbase, 2, board);
  // Setting a message to read can change its place in the order being walked. The loop below
  // checks that r2 is still reached after r1 has changed.
  msgall(5, 10, 1);
  for (int32_t r : {r1, r2, r3}) EXPECT_EQ(field(r, mb_gelesen), 1);
  EXPECT_EQ(top, 1);
  dbsetindex(bbase, 1);
  dbseek(bbase, 1, "A/BOARD");
  // With no unread message left on the board, the bit of value 2 in its flags must be off.
  EXPECT_EQ(dbreadintn(bbase, bb_flags) & 2, 0);
}

TEST_F(Bulk, BinaryTest)
{
  msg("plain\r\n", "2412010000");
  EXPECT_FALSE(isbinary());
  dbwritenint(mbase, mb_typ, 'B');
  EXPECT_TRUE(isbinary());
  // Coded mail is decoded with the password in the sender's user row, so this row must exist
  // before isbinary is called on it.
  addnewuser("joe@example.net", "BOX");
  dbwritexstr(ubase, "passwort", 3, "pw");
  dbwritenint(ubase, ub_codierer, 1);
  dbflush(ubase);
  for (const auto& [plain, binary] : std::vector<std::pair<std::string, bool>>{{"a\tb\r\n", true},
                                                                                {"ab\r\n", false}}) {
    // qpc codes the text in place, so it works on a copy. The subject starting with "QPC:" marks
    // the message as coded, and the result must follow from the decoded text: the tab in the first
    // sample makes it binary, the second has none.
    std::string coded = plain;
    uint16_t pp = 1;
    qpc(false, coded.data(), static_cast<int32_t>(coded.size()), "pw", pp);
    msg(coded, "2412020000", 1, 0, "QPC: hi");
    EXPECT_EQ(isbinary(), binary) << plain;
  }
}

}  // namespace
}  // namespace dunrik
