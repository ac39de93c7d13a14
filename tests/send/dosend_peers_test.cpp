// Several sends into one RFC server's buffer, then the real tools on it:
// `dunrik Kelm` finds the buffer sound, `dunrik Torvik -zu` turns it into
// UUCP spool files, and Python's email package parses every message.
#include <gtest/gtest.h>

#include "dosend_fixture.h"

namespace dunrik::send::test {
namespace {

TEST_F(DoSendTest, KelmAcceptsTheBufferAndTorvikOutputParsesInPython)
{
  // Both boards are put on UBOX, so the two board sends below reach its buffer without a forced
  // server.
  addboardin("/de/test", "UBOX");
  addboardin("/de/alt", "UBOX");
  // args() swaps the request out for a fresh one, so forcebox has to be set again before each
  // private mail.
  next.forcebox = "UBOX";
  ASSERT_TRUE(dosend(args(true, text("1.txt", "Hallo Anna,\r\nwie geht's?\r\n"), "anna@example.com", "Mail")));
  next.forcebox = "UBOX";
  // The bytes are code page 437. The literal is split after \xE1 because the following e is a hex
  // digit and would join the escape.
  ASSERT_TRUE(dosend(args(true, text("2.txt", "Gr\x81\xE1" "e aus K\x94ln\r\n"), "bert@example.com", "Umlaute")));
  next.sendempflist = {"/de/alt"};
  ASSERT_TRUE(dosend(args(false, text("3.txt", "News\r\n"), "A/de/test", "Crossposted")));
  ASSERT_TRUE(dosend(args(false, text("4.txt", std::string(2000, 'n') + "\r\n"), "A/de/test", "Long line")));
  next.isebest = true;
  next.forcebox = "UBOX";
  ASSERT_TRUE(dosend(args(true, text("5.txt", "Arrived.\r\n"), "carl@example.com", "Receipt")));

  const std::string pp = dir + "/UBOX.PP";
  const std::string bin = dunrikbin();
  const std::string kelm = "cd '" + dir + "' && timeout 60 '" + bin + "' Kelm -h UBOX.PP >kelm.log 2>&1";
  EXPECT_EQ(std::system(kelm.c_str()), 0) << buffer("kelm.log");
  // Padding and line end are part of the match, so a count such as 10 fails.
  EXPECT_NE(buffer("kelm.log").find("davon fehlerhaft:        0\n"), std::string::npos) << buffer("kelm.log");
  std::filesystem::create_directories(dir + "/spool");
  const std::string torvik = "cd '" + dir + "' && timeout 60 '" + bin +
                             "' Torvik -zu UBOX.PP spool mypoint uucpserver >torvik.log 2>&1";
  // Asserted, since the Python check below needs the spool files this step writes.
  ASSERT_EQ(std::system(torvik.c_str()), 0) << buffer("torvik.log");
  // One subject per send; 'Long line' is quoted to stay a single argument.
  const std::string check = std::string("timeout 60 python3 '") + DUNRIK_SOURCE_DIR + "/tests/send/sent_buffer_check.py' '" + dir +
                            "/spool' Mail Umlaute Crossposted 'Long line' Receipt >check.log 2>&1";
  // check.log is a relative path, so the cd puts it where buffer() looks.
  const std::string run = "cd '" + dir + "' && " + check;
  EXPECT_EQ(std::system(run.c_str()), 0) << buffer("check.log");
}

}  // namespace
}  // namespace dunrik::send::test
