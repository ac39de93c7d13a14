// The file-echo dialogs on the headless screen: the new password typed in
// the command menu's PWD dialog shows as stars and leaves in capitals;
// echoes marked in the server's list are subscribed in one message.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <optional>

#include "../msgbase/upcallfakes.h"
#include "../app/appbox_fixture.h"
#include "../nodelist/nodeindex_fixture.h"
#include "app/boxpar.h"
#include "base/settings.h"
#include "msgbase/control.h"
#include "msgbase/upcalls.h"
#include "msgbase/schema.h"
#include "msgbase/store.h"
#include "database/database.h"
#include "services/fileecho.h"
#include "pickerfake.h"
#include "ui/keys.h"
#include "ui/maske.h"

namespace dunrik {
namespace {

using test::slurp;
using test::spit;

// Drives the file-echo commands with scripted keys and records what they would send instead of
// sending it. SetUp creates the message base tables, enters one server of netztyp 30 and puts a
// lambda in the place of the composer's dosend. A test queues its keys with play(), calls the
// command and compares the entries in `sent`. TearDown closes the tables and removes the lambda,
// which captures the fixture.
class FileEchoDialogs : public test::AppBoxUi {
 protected:
  void SetUp() override
  {
    AppBoxUi::SetUp();
    ownpath = dir + "/";
    masksetwrapmode(endonlast);
    installmsgbasehooks();
    for (const MsgbaseTable& t : msgbasetables()) createmsgbasetable(t.name);
    opendatabases();
    getfieldnumbers();
    withtable("BOXEN", [](DB d) {
      dbappend(d);
      dbwritestr(d, "boxname", "2:5020/999");
      dbwritestr(d, "dateiname", "FIDOBOX");
      dbwriteint(d, "netztyp", 30);
    });
    fakecomposer().dosend = [this](const SendRequest& a) {
      sent.push_back(a.betreff + "|" + slurp(a.datei));
      return true;
    };
    picker.emplace(node);
  }
  void TearDown() override
  {
    closeablage();
    closedatabases();
    fakecomposer().dosend = nullptr;
    picker.reset();
    patient = false;
    AppBoxUi::TearDown();
  }
  static std::string screentext()
  {
    std::string s;
    // Rows and columns count from 1; the line end after each row keeps a search from matching
    // across two rows.
    for (int y = 1; y <= 25; ++y) s += cells(1, y, 80) + "\n";
    return s;
  }
  std::vector<std::string> sent;
  const std::string node = "2:5020/999";
  std::optional<FixedPick> picker;
};

TEST_F(FileEchoDialogs, TheNewPasswordIsMaskedAndSentInCapitals)
{
  std::string screen;
  play({keyend, keycr, taste{"\x19", 1}, "newpw", keycr}, [&] {
    // Later calls overwrite the copy, so the last screen with the dialog still open is kept.
    if (findrow("New password") > 0) screen = screentext();
  });
  filescancommands(0);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].substr(sent[0].find('|')), "|%PWD NEWPW\r\n");
  EXPECT_EQ(screen.find("NEWPW"), std::string::npos) << screen;
  EXPECT_EQ(screen.find("newpw"), std::string::npos) << screen;
  // Five stars for the five letters of "newpw". If the dialog never appeared, `screen` is empty
  // and this check fails, so the two searches above cannot pass unnoticed.
  EXPECT_NE(screen.find("*****"), std::string::npos) << screen;
}

TEST_F(FileEchoDialogs, MarkedEchoesAreSubscribedInOneMessage)
{
  // The file name is the server's dateiname plus .FBL. Two Downs pass the title and the blank
  // line; the first space marks NODELIST and moves on to PICTURES.
  spit(dir + "/FIDOBOX.FBL", "Echoes of the uplink\r\n\r\n* NODELIST  the nodelist\r\n  PICTURES  images\r\n");
  // Mark the two echoes, Enter, confirm.
  play({keydown, keydown, " ", " ", keycr, keycr});
  addfileechos();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].substr(sent[0].find('|')), "|+NODELIST\r\n+PICTURES\r\n");
}

}  // namespace
}  // namespace dunrik
