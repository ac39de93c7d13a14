// The netcall report through the real send routine on a full disk: the
// report is not claimed as posted (nothing is written to a row that is not
// there), it waits in the program directory with the lines the disk could
// not take, and with room again it is posted, whole and unread.
#include <gtest/gtest.h>

#include <filesystem>

#include "../msgbase/upcallfakes.h"
#include "../send/dosend_fixture.h"
#include "../ui/english_texts.h"
#include "../base/basefakes.h"
#include "app/boxpar.h"
#include "msgbase/upcalls.h"
#include "netcall/ncservices.h"
#include "platform/fileenv.h"
#include "transport/netcalllog.h"

namespace dunrik::send::test {
namespace {

class ReportOnAFullDisk : public DoSendTest {
 protected:
  void SetUp() override
  {
    DoSendTest::SetUp();
    fakecomposer().dosend = [](const SendRequest& a) { return send::dosend(a); };
    netbrett = "$/Netzanruf";
    fakescreen().tfehler_ = [this](const std::string& t, int) { shown.push_back(t); };
    readbox(2, "ZBOX", boxpar);
    boxpar->boxname = "ZBOX";
  }
  void TearDown() override
  {
    fakecomposer().dosend = nullptr;
    fakescreen().tfehler_ = nullptr;
    DoSendTest::TearDown();
  }
  // The rows of the netcall board: subject, text and read mark.
  std::vector<std::string> board()
  {
    std::vector<std::string> r;
    dbsetindex(mbase, 0);
    for (dbgotop(mbase); !dbeof(mbase); dbnext(mbase)) {
      const std::string subject = dbreadstrn(mbase, mb_betreff);
      if (subject.starts_with("Netcall report")) {
        const auto msg = readbuffer(stored(dbrecno(mbase)));
        r.push_back(subject + "|" + (msg.empty() ? "?" : msg[0].body) + "|" +
                    std::to_string(dbreadintn(mbase, mb_gelesen)));
      }
    }
    return r;
  }
  std::vector<std::string> kept()
  {
    std::vector<std::string> r;
    for (const auto& e : std::filesystem::directory_iterator(dir))
      if (e.path().filename().string().starts_with("NCR-")) r.push_back(e.path().filename().string());
    return r;
  }
  dunrik::test::EnglishTexts texts;
  std::vector<std::string> shown;  // timed error boxes
};

TEST_F(ReportOnAFullDisk, ItWaitsAndIsPostedWithRoom)
{
  const std::string log = dir + "/tmp/report.tmp";
  FaultyFileEnv env;
  {
    ScopedFileEnv scoped(env);
    TNetcallLog l;
    l.open(log);
    l.log('=', "Connected");
    env.failwrite(1, FaultyFileEnv::Fault::nospace);  // from here on the disk is full
    l.log('%', "What came in was not read in");
    l.close();
    bool posted = true;
    EXPECT_NO_THROW(posted = sendnetzanruf(log));
    EXPECT_FALSE(posted);
    EXPECT_TRUE(board().empty());
    keepreport(log, "ZBOX");
    EXPECT_EQ(shown.back(), "The netcall report of ZBOX could not be stored; it is posted once there is room.");
    EXPECT_FALSE(std::filesystem::exists(log));
    EXPECT_EQ(kept(), std::vector<std::string>{"NCR-5A424F58.1"});
    // Still full: it goes on waiting.
    postkeptreports();
    EXPECT_EQ(kept().size(), 1u);
    env.disarm();
  }
  // Room again.
  postkeptreports();
  EXPECT_TRUE(kept().empty());
  const auto rows = board();
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_TRUE(rows[0].starts_with("Netcall report of ZBOX|")) << rows[0];
  EXPECT_NE(rows[0].find("Connected"), std::string::npos) << rows[0];
  EXPECT_NE(rows[0].find("What came in was not read in"), std::string::npos) << rows[0];
  EXPECT_TRUE(rows[0].ends_with("|0")) << rows[0];  // unread
}

}  // namespace
}  // namespace dunrik::send::test
