// Sending a file to a UUCP file server: the source field's check, and the
// dialog's message (a private binary message whose subject is the file and
// whose text is where the server puts it).
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

#include "../msgbase/upcallfakes.h"
#include "../app/appbox_fixture.h"
#include "../nodelist/nodeindex_fixture.h"
#include "base/settings.h"
#include "database/database.h"
#include "database/dbindex.h"
#include "msgbase/control.h"
#include "msgbase/upcalls.h"
#include "msgbase/schema.h"
#include "msgbase/store.h"
#include "send/dosend.h"
#include "services/fileserver.h"
#include "pickerfake.h"
#include "ui/keys.h"
#include "ui/maske.h"
#include "../base/basefakes.h"

namespace dunrik {
namespace {

namespace fs = std::filesystem;
using test::slurp;
using test::spit;

class UuSendFile : public test::AppBoxUi {
 protected:
  void SetUp() override
  {
    AppBoxUi::SetUp();
    ownpath = dir + "/";
    oldcwd = fs::current_path();
    fs::current_path(dir);
    masksetwrapmode(endonlast);
    installmsgbasehooks();
    for (const MsgbaseTable& t : msgbasetables()) createmsgbasetable(t.name);
    opendatabases();
    getfieldnumbers();
    withtable("BOXEN", [](DB d) {
      dbappend(d);
      dbwritestr(d, "boxname", "UUHOST");
      dbwritestr(d, "dateiname", "UUHOST");
      dbwriteint(d, "netztyp", 40);
    });
    withtable("SYSTEME", [](DB d) {
      dbappend(d);
      dbwritestr(d, "name", "UUHOST");
      dbwriteint(d, "flags", 1);
      dbwritestr(d, "fs-name", "UUCP-Fileserver");
      dbwriteint(d, "fs-typ", 3);
    });
    fakecomposer().dosend = [this](const SendRequest& a) {
      sent.push_back(a);
      text.push_back(slurp(a.datei));
      return true;
    };
    picker.emplace(uuhost);
    fakescreen().rfehler_ = [this](int nr) { errs.push_back(nr); };
  }
  void TearDown() override
  {
    closeablage();
    closedatabases();
    fakecomposer().dosend = nullptr;
    picker.reset();
    fakescreen().rfehler_ = nullptr;
    fs::current_path(oldcwd);
    AppBoxUi::TearDown();
  }
  fs::path oldcwd;
  const std::string uuhost = "UUHOST";
  std::optional<FixedPick> picker;
  std::vector<SendRequest> sent;
  std::vector<std::string> text;
  std::vector<int> errs;
};

TEST_F(UuSendFile, TheSourceField)
{
  fs::create_directory(dir + "/up");
  spit(dir + "/up/Report.TXT", "x");
  const std::string full = dir + "/up/Report.TXT";
  struct Case {
    std::string in, dest, picked;
    bool ok;
    std::string s, destafter, mask;
    int err;
  };
  const std::vector<Case> cases = {
      {full, "", "", true, full, "report.txt", "", 0},        // an existing file, the name proposed
      {"up/Report.TXT", "keep", "", true, full, "keep", "", 0},  // relative, a given destination stays
      {"up/none", "", "", false, "up/none", "", "", 823},     // no such file and no mask
      {"up/", "", full, true, full, "report.txt", dir + "/up/*.*", 0},  // a directory: pick from it
      {"up/*.TXT", "", full, true, full, "report.txt", dir + "/up/*.TXT", 0},
      {"up/*.TXT", "", "", false, "up/*.TXT", "", dir + "/up/*.TXT", 0},  // nothing picked
  };
  for (const Case& c : cases) {
    errs.clear();
    std::string s = c.in, dest = c.dest, mask;
    const bool ok = uusendtestsourcefile(s, dest, [&](const std::string& m) {
      mask = m;
      return c.picked;
    });
    EXPECT_EQ(ok, c.ok) << c.in;
    if (ok) {
      EXPECT_EQ(s, c.s) << c.in;
    }
    EXPECT_EQ(dest, c.destafter) << c.in;
    EXPECT_EQ(mask, c.mask) << c.in;
    EXPECT_EQ(errs, (c.err ? std::vector<int>{c.err} : std::vector<int>{})) << c.in;
  }
}

TEST_F(UuSendFile, TheDialogSendsABinaryMessageToTheServer)
{
  spit(dir + "/Paper.PDF", "%PDF");
  // Empty the source field, type the file, Enter (the destination is
  // proposed), Enter.
  play({taste{"\x19", 1}, "Paper.PDF", keycr, keycr});
  fs_command("SENDEN", 0);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_TRUE(sent[0].pm);
  EXPECT_TRUE(sent[0].binary);
  EXPECT_EQ(sent[0].betreff, dir + "/Paper.PDF");
  EXPECT_EQ(sent[0].empfaenger.substr(0, 22), "UUCP-Fileserver@UUHOST");
  EXPECT_EQ(sent[0].forcebox, "");
  EXPECT_EQ(text[0], "paper.pdf\r\n");
  // The attached file gets no text to edit and no crash call.
  EXPECT_FALSE(sent[0].editattach);
  EXPECT_TRUE(sent[0].nocrash);
}

TEST_F(UuSendFile, OnlyUucpFileServersTakeFiles)
{
  withtable("SYSTEME", [](DB d) {
    dbseek(d, 1, "UUHOST");
    dbwriteint(d, "fs-typ", 1);
  });
  spit(dir + "/UUHOST.FL", "list\r\n");
  fs_command("SENDEN", 0);
  EXPECT_TRUE(sent.empty());
  EXPECT_EQ(errs, std::vector<int>{822});
}

}  // namespace
}  // namespace dunrik
