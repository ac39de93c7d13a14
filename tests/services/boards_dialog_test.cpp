// The board-list dialogs on the headless screen: areas marked in a Fido
// server's list become one request to its area manager; a ZConnect list
// creates its boards locally; an NNTP server's groups go into its ".RC";
// unsubscribing marked boards writes one request per server and takes
// news groups out of ".RC" without mail.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

#include "../msgbase/upcallfakes.h"
#include "../app/appbox_fixture.h"
#include "../nodelist/nodeindex_fixture.h"
#include "app/boxpar.h"
#include "base/settings.h"
#include "database/database.h"
#include "database/dbindex.h"
#include "msgbase/control.h"
#include "msgbase/upcalls.h"
#include "msgbase/marks.h"
#include "msgbase/schema.h"
#include "msgbase/store.h"
#include "services/boardmanager.h"
#include "services/boardselect.h"
#include "pickerfake.h"
#include "services/unsubscribe.h"
#include "ui/keys.h"
#include "ui/maske.h"

namespace dunrik {
namespace {

using test::slurp;
using test::spit;

// Keys queued with play drive the real dialogs from the list to the result, and the tests compare
// what comes out: mails as "recipient|subject|body", the server's files, and new rows in the board
// table. The message base is created in the test directory for each test, and addbox adds the
// servers with their parameter files. A test sets pick to the server the list is for, queues the
// keys, and then calls mapsbrettliste or mapsdelbrett. The number given to mapsbrettliste is the
// action: 0 subscribes, 1 unsubscribes, 2 just creates boards.
class BoardDialogs : public test::AppBoxUi {
 protected:
  void SetUp() override
  {
    AppBoxUi::SetUp();
    // Both paths need the closing slash and lead to the test directory, where the .BL and .RC
    // files are expected.
    ownpath = dir + "/";
    temppath = dir + "/";
    masksetwrapmode(endonlast);
    installmsgbasehooks();
    // The tables must exist before opendatabases, and the field numbers are fetched once they are
    // open.
    for (const MsgbaseTable& t : msgbasetables()) createmsgbasetable(t.name);
    opendatabases();
    getfieldnumbers();
    fakecomposer().dosend = [this](const SendRequest& a) {
      sent.push_back(a.empfaenger + "|" + a.betreff + "|" + slurp(a.datei));
      return true;
    };
    picker.emplace(pick);
  }
  void TearDown() override
  {
    closeablage();
    closedatabases();
    // The hook holds this fixture's address and must not outlive it.
    fakecomposer().dosend = nullptr;
    picker.reset();
    // The marks are record numbers of the base just closed and would mean other boards in the next
    // test.
    bmarked.clear();
    resetmaps();
    AppBoxUi::TearDown();
  }
  // Name and file name are separate because a Fido address such as "2:5020/999" contains a slash
  // and cannot name a file.
  void addbox(const std::string& name, const std::string& file, int nt, const std::string& manager)
  {
    withtable("BOXEN", [&](DB d) {
      dbappend(d);
      dbwritestr(d, "boxname", name);
      dbwritestr(d, "dateiname", file);
      dbwriteint(d, "netztyp", nt);
      dbwritestr(d, "nameomaps", manager);
    });
    BoxRec b;
    defaultboxpar(static_cast<uint8_t>(nt), &b);
    b.boxname = name;
    b.areapw = "secret";
    b.areaplus = true;
    // The path under which this server's Fido boards lie locally; it is taken off again to get the
    // area tag.
    b.magicbrett = "/FIDO/";
    b.bmtyp = 0;
    ASSERT_TRUE(writebox(file, &b));
  }
  // Returns the record number, which is what bmarked holds. The "A" put before the name is the
  // kind letter of the board.
  std::int32_t addboard(const std::string& name, const std::string& box)
  {
    dbappend(bbase);
    dbwritestr(bbase, "brettname", "A" + name);
    dbwritestr(bbase, "pollbox", box);
    dbflush(bbase);
    return dbrecno(bbase);
  }
  std::string file(const std::string& name) const { return dir + "/" + name; }
  std::vector<std::string> sent;
  std::string pick;
  std::optional<FixedPick> picker;
};

TEST_F(BoardDialogs, MarkedFidoAreasGoToTheAreaManagerInOneMail)
{
  addbox("2:5020/999", "FIDOBOX", 30, "AreaFix");
  spit(file("FIDOBOX.BL"), "Areas of the uplink\r\n\r\nECHO.ONE   first\r\n+ECHO.TWO  second\r\nECHO.THREE\r\n");
  pick = "2:5020/999";
  std::string screen;
  // The empty line cannot be marked; mark two areas, Enter, yes.
  play({keydown, " ", keydown, " ", " ", keycr, keycr}, [&] {
    // Keeps the first picture that shows the last area; later screens do not replace it.
    if (findrow("ECHO.THREE") > 0 && screen.empty()) screen = cells(1, 4, 80);
  });
  mapsbrettliste(0);
  ASSERT_EQ(sent.size(), 1u);
  // Both lines get one plus, although ECHO.TWO already had one in the list. The refused blank did
  // not move the cursor, or the marks would have fallen one line lower.
  EXPECT_EQ(sent[0], "AreaFix@2:5020/999|secret|+ECHO.ONE\r\n+ECHO.TWO\r\n---\r\n");
  EXPECT_NE(screen.find("Areas of the uplink"), std::string::npos) << screen;
  EXPECT_FALSE(tones.empty());  // the refused mark
}

TEST_F(BoardDialogs, AZConnectListCreatesItsBoardsWhenSubscribed)
{
  addbox("ZBOX", "ZBOX", 2, "MAPS");
  // Marking moves the cursor down, so two blanks mark the first two lines and the closed third one
  // is never touched.
  spit(file("ZBOX.BL"), "J /T-NETZ/ONE  first board\r\n  /T-NETZ/TWO\r\n- /T-NETZ/CLOSED\r\n");
  pick = "ZBOX";
  play({" ", " ", keycr, keycr});
  mapsbrettliste(0);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0], "MAPS@ZBOX|ADD|/T-NETZ/ONE\r\n/T-NETZ/TWO\r\n");
  for (const char* b : {"A/T-NETZ/ONE", "A/T-NETZ/TWO"}) {
    dbseek(bbase, 1, b);
    EXPECT_TRUE(dbfound()) << b;
  }
  // Only creating: nothing is sent.
  sent.clear();
  // Nothing is marked here, so Enter takes the line under the cursor, the second one.
  play({keydown, keycr, keycr});
  spit(file("ZBOX.BL"), "/T-NETZ/ONE\r\n/T-NETZ/THREE\r\n");
  mapsbrettliste(2);
  EXPECT_TRUE(sent.empty());
  dbseek(bbase, 1, "A/T-NETZ/THREE");
  EXPECT_TRUE(dbfound());
}

TEST_F(BoardDialogs, NewsGroupsGoIntoTheSubscriptionFile)
{
  addbox("NEWS", "NEWS", 50, "");
  spit(file("NEWS.BL"), "alt.test  Tests\r\nde.comp\r\n");
  spit(file("NEWS.RC"), "de.comp -10\r\n");
  pick = "NEWS";
  // Both marked, yes, headers only on, 25 articles.
  play({" ", " ", keycr, keycr, std::string(1, yesno[0]), keycr, taste{"\x19", 1}, "25", keycr, keycr});
  mapsbrettliste(0);
  EXPECT_TRUE(sent.empty());
  // de.comp was subscribed before and keeps its -10, though it was marked too; the 25 and HdrOnly
  // go to alt.test alone.
  EXPECT_EQ(slurp(file("NEWS.RC")), "alt.test -25 HdrOnly\r\nde.comp -10\r\n");
  EXPECT_EQ(slurp(file("NEWS.BL")), "alt.test  Tests *\r\nde.comp\r\n");
  // Unsubscribing shows the .RC.
  play({keycr, keycr});
  // The .RC is sorted, so alt.test is its first line and Enter takes it without a mark.
  mapsbrettliste(1);
  EXPECT_EQ(slurp(file("NEWS.RC")), "de.comp -10\r\n");
  EXPECT_EQ(slurp(file("NEWS.BL")), "alt.test  Tests\r\nde.comp\r\n");
}

TEST_F(BoardDialogs, UnsubscribingMarkedBoardsWritesOneRequestPerServer)
{
  addbox("2:5020/999", "FIDOBOX", 30, "AreaFix");
  addbox("ZBOX", "ZBOX", 2, "MAPS");
  addbox("UBOX", "UBOX", 40, "news");
  addbox("NEWS", "NEWS", 50, "");
  spit(file("NEWS.BL"), "de.comp *\r\n");
  spit(file("NEWS.RC"), "de.comp -10\r\nde.rec -10\r\n");
  // /ELSE/X belongs to the Fido server but does not lie under "/FIDO/", so no area tag can be made
  // from it and the request leaves it out.
  for (const auto& [name, box] : std::vector<std::pair<std::string, std::string>>{
           {"/FIDO/ECHO.ONE", "2:5020/999"}, {"/ELSE/X", "2:5020/999"}, {"/T-NETZ/ONE", "ZBOX"},
           {"/T-NETZ/TWO", "ZBOX"}, {"/de/test", "UBOX"}, {"/de/comp", "NEWS"}})
    bmarked.push_back(addboard(name, box));
  play({keycr});
  mapsdelbrett("");
  // The mails come in the order of the server names, not of the marks: UBOX is before ZBOX
  // although its board was marked later. NEWS gets no mail.
  EXPECT_EQ(sent, (std::vector<std::string>{"AreaFix@2:5020/999|secret|-ECHO.ONE\r\n---\r\n",
                                            "news@UBOX|DEL|de.test\r\n",
                                            "MAPS@ZBOX|DEL|/T-NETZ/ONE\r\n/T-NETZ/TWO\r\n"}));
  EXPECT_EQ(slurp(file("NEWS.RC")), "de.rec -10\r\n");
  // The board under the cursor.
  sent.clear();
  // With no marks left, the board given as the argument is used.
  bmarked.clear();
  play({keycr});
  mapsdelbrett("A/FIDO/ECHO.ONE");
  EXPECT_EQ(sent, std::vector<std::string>{"AreaFix@2:5020/999|secret|-ECHO.ONE\r\n---\r\n"});
  // A board of another kind opens the list; Esc leaves it.
  sent.clear();
  pick = "ZBOX";
  spit(file("ZBOX.BL"), "/T-NETZ/ONE\r\n");
  play({keyesc});
  // The name begins with "U" and not with "A", so it is no board that could be unsubscribed
  // directly.
  mapsdelbrett("U/SOMEONE");
  EXPECT_TRUE(sent.empty());
}

}  // namespace
}  // namespace dunrik
