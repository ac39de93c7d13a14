// Fido file echoes: the echo names of list lines, the marking test, and
// the manager's commands as they leave (recipient, password subject,
// "%" lines ended by CR LF) for the list request and a new password.
#include "../msgbase/upcallfakes.h"
#include "services/fileecho.h"

#include <gtest/gtest.h>

#include <optional>

#include "../msgbase/msgbase_testutil.h"
#include "app/boxpar.h"
#include "app/colours.h"
#include "base/uihooks.h"
#include "database/database.h"
#include "msgbase/control.h"
#include "msgbase/schema.h"
#include "pickerfake.h"

namespace dunrik {
namespace {

// Checks the helpers for list lines directly and the manager commands through a recording dosend.
// SetUp enters two systems, one of netztyp 30 and one of netztyp 40, and the picker answers with
// whatever `picked` holds at the time, so a test changes server by assigning that string. Error
// numbers collect in `errs` and error sounds are counted, which lets a test tell a refused command
// from a sent one.
class FileEcho : public MsgbaseTest {
 protected:
  void SetUp() override
  {
    MsgbaseTest::SetUp();
    uihooks.rfehler1.install([this](int nr, const std::string&) { errs.push_back(nr); });
    uihooks.errsound.install([this] { ++sounds; });
    withtable("BOXEN", [](DB d) {
      dbappend(d);
      dbwritestr(d, "boxname", "2:5020/999");
      dbwritestr(d, "dateiname", "FIDOBOX");
      dbwriteint(d, "netztyp", 30);
      dbappend(d);
      dbwritestr(d, "boxname", "NEWSBOX");
      dbwritestr(d, "dateiname", "NEWSBOX");
      dbwriteint(d, "netztyp", 40);
    });
    picker.emplace(picked);
    fakecomposer().dosend = [this](const SendRequest& a) {
      // The text is copied during the call, so the checks do not need the file to exist
      // afterwards.
      sent.push_back({a.empfaenger, a.betreff, a.forcebox, slurp(a.datei)});
      return true;
    };
  }
  void TearDown() override
  {
    uihooks.rfehler1.reset();
    uihooks.errsound.reset();
    picker.reset();
    fakecomposer().dosend = nullptr;
    MsgbaseTest::TearDown();
  }
  struct Sent {
    std::string to, subject, box, text;
  };
  // Declared before `picker`, which is built from it: members are destroyed in reverse order, so
  // the string outlives the picker.
  std::string picked = "2:5020/999";
  std::optional<FixedPick> picker;
  std::vector<Sent> sent;
  std::vector<int> errs;
  int sounds = 0;
};

TEST_F(FileEcho, EchoNamesOfListLines)
{
  struct Case {
    const char* line;
    const char* echo;
  } const cases[] = {{"  * NODELIST  the nodelist", "NODELIST"}, {"+AREA.X", "AREA.X"}, {"------", ""},
                     {"!!!", ""},                               {"   ", ""},              {"ECHO", "ECHO"}};
  // Leading blanks and signs are skipped and the name ends at the next blank; a line of signs
  // alone gives an empty name.
  for (const Case& c : cases) EXPECT_EQ(echoname(c.line), c.echo) << c.line;
  EXPECT_TRUE(fileechomarkfunc(" x", false));
  EXPECT_FALSE(fileechomarkfunc("   ", true));
  // Still 0 although the blank line was refused: with true as second argument a refusal is silent,
  // with false it sounds.
  EXPECT_EQ(sounds, 0);
  EXPECT_FALSE(fileechomarkfunc("", false));
  EXPECT_EQ(sounds, 1);
  // Only an asterisk in the first column changes the colour; otherwise the attribute passed in
  // comes back.
  EXPECT_EQ(fileechocolfunc("*x", 0), col.colmapsbest);
  EXPECT_EQ(fileechocolfunc("x*", 0), 0);
}

TEST_F(FileEcho, TheListRequestGoesToTheManagerWithThePassword)
{
  filescancommands(1);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].to, boxpar->filescanner + "@2:5020/999");
  EXPECT_EQ(sent[0].subject, boxpar->filescanpw);
  EXPECT_EQ(sent[0].box, "2:5020/999");
  EXPECT_EQ(sent[0].text, "%LIST\r\n");
  // No Fido server: error 852, nothing sent.
  picked = "NEWSBOX";
  // The count below stays at 1 because the netztyp 40 system is refused before dosend is reached.
  filescancommands(1);
  EXPECT_EQ(sent.size(), 1u);
  EXPECT_EQ(errs, std::vector<int>{852});
  // A server without a list: error 853.
  picked = "2:5020/999";
  errs.clear();
  // This test writes no FIDOBOX.FBL, so the server is accepted and the missing list stops the
  // command.
  addfileechos();
  EXPECT_EQ(errs, std::vector<int>{853});
}

}  // namespace
}  // namespace dunrik
