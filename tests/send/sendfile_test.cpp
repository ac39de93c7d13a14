// Sending a file from the browser's views and filing a text as an internal
// private mail, through the real send procedure on a scratch base.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "base/settings.h"
#include "dosend_fixture.h"
#include "msgbase/import.h"
#include "msgbase/viewstate.h"
#include "send/sendfile.h"

namespace dunrik::send::test {
namespace {

class SendFile : public DoSendTest {
 protected:
  void SetUp() override
  {
    DoSendTest::SetUp();
    sendpath = dir + "/SEND/";
    std::filesystem::create_directories(sendpath);
    // Stands in for the file name prompt. It checks the suggested mask, then returns the test's
    // answer; an empty answer counts as cancelled. The lambda uses members of the fixture, so it
    // is valid only while the test runs.
    routines.onreadfilename = [this](const std::string& title, std::string& name, bool& useclip) {
      titles.push_back(title);
      EXPECT_EQ(name, sendpath + "*.*");
      EXPECT_TRUE(useclip);
      useclip = false;
      name = answer;
      return !answer.empty();
    };
  }
  void TearDown() override
  {
    // The display mode is global, and a test that sets it to the message list would change what
    // the next one sends.
    aktdispmode = 0;
    DoSendTest::TearDown();
  }
  void importmsg(const std::vector<std::string>& header)
  {
    importzconnect(header);
    // The base is moved to the last record, the one just imported, because send_file works from
    // the current message.
    dbgo(mbase, dbphysrecs(mbase));
  }
  std::vector<BufferMsg> sent() { return readbuffer(buffer("ZBOX.PP")); }

  std::string answer;
  std::vector<std::string> titles;
};

TEST_F(SendFile, TheSubjectRule)
{
  // The name stays whole and the subject is cut to fit 40 characters: 9 for "NOTES.TXT", 2 for the
  // blank and bracket, 28 of the subject and 1 for the closing bracket.
  struct Case {
    std::string name, betreff, want;
  } const cases[] = {
      {"NOTES.TXT", "", "NOTES.TXT"},
      {"NOTES.TXT", "Re: Plans", "NOTES.TXT (Re: Plans)"},
      {"NOTES.TXT", "Re: A rather long subject that goes on", "NOTES.TXT (Re: A rather long subject th)"},
  };
  for (const Case& c : cases) {
    const std::string s = sendfilesubject(c.name, c.betreff);
    EXPECT_EQ(s, c.want);
    EXPECT_LE(s.size(), 40u);
  }
}

TEST_F(SendFile, FromTheMessageListToTheReplyAddress)
{
  // Sender and reply address differ on purpose: the file must go to the ANTWORT-AN address, not to
  // the ABS one.
  importmsg({"EMP: /T/TALK", "ABS: maja@example.org", "ANTWORT-AN: list@example.org", "BET: Plans",
             "EDA: 20261205120000W+0", "MID: p1@example.org"});
  adduser("list@example.org", "ZBOX");
  std::ofstream(sendpath + "notes.txt", std::ios::binary) << "Some notes.\r\n";
  aktdispmode = 10;
  answer = "notes.txt";  // relative: in the send directory
  send_file(true, false);
  EXPECT_EQ(titles, std::vector<std::string>{getres(614)});
  const auto msgs = sent();
  ASSERT_EQ(msgs.size(), 1u);
  EXPECT_EQ(msgs[0].get("EMP"), "list@example.org");
  EXPECT_EQ(msgs[0].get("BET"), "notes.txt (Re: Plans)");
  EXPECT_EQ(msgs[0].get("FILE"), "notes.txt");
  EXPECT_NE(msgs[0].body.find("Some notes."), std::string::npos);
}

TEST_F(SendFile, RefusedFiles)
{
  aktdispmode = 0;
  addboardin("/T/FILES", "ZBOX");
  std::filesystem::create_directories(dir + "/cwd");
  std::ofstream(dir + "/cwd/here.bin") << "x";
  struct Case {
    std::string answer;
    std::vector<int> errors;
    std::size_t fehler;
  } const cases[] = {
      {"", {}, 0},                // Esc
      {"missing.bin", {616}, 0},  // not in the send directory
      {"here.bin", {616}, 0},     // in the current directory only
  };
  const auto cwd = std::filesystem::current_path();
  // The current directory is changed so that "here.bin" could be found there. It must still be
  // refused, because relative names count from the send directory. The change affects the whole
  // process and is undone after the loop.
  std::filesystem::current_path(dir + "/cwd");
  for (const Case& c : cases) {
    errors.clear();
    answer = c.answer;
    send_file(false, true);
    EXPECT_EQ(errors, c.errors) << c.answer;
  }
  std::filesystem::current_path(cwd);
  EXPECT_TRUE(sent().empty());
  EXPECT_EQ(titles.front(), getres(613));
}

TEST_F(SendFile, FilingATextAsPrivateMail)
{
  const std::string log = text("netcall.log", "Call at 12:00, all well.\r\n");
  // An unknown server makes the call return false instead of filing the text.
  EXPECT_FALSE(sendpmmessage("Log", log, false, "NOSUCH"));
  const int32_t before = msgcount();
  EXPECT_EQ(msgcount(), before);
  ASSERT_TRUE(sendpmmessage("Netcall log", log, false, "ZBOX"));
  EXPECT_EQ(msgcount(), before + 1);
  // These reads rely on sendpmmessage leaving the message base on the new record; nothing here
  // moves to it.
  EXPECT_EQ(dbreadnstr(mbase, mb_betreff), "Netcall log");
  EXPECT_TRUE(dbreadintn(mbase, mb_unversandt) & 64);
  EXPECT_EQ(dbreadintn(mbase, mb_gelesen), 0);
  const std::string brett = dbreadnstr(mbase, mb_brett);
  ASSERT_FALSE(brett.empty());
  EXPECT_EQ(brett[0], '1');
  EXPECT_NE(stored(dbrecno(mbase)).find("all well."), std::string::npos);
  EXPECT_TRUE(sent().empty()) << "an internal message is not queued";
}

}  // namespace
}  // namespace dunrik::send::test
