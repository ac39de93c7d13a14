// Texts attached to a mail arrive as written: the send procedure, then
// `dunrik Torvik -zu`, then Python's email package. Charsets are told
// apart by the analysis, lines too long for a mail go out
// quoted-printable, and a file name with umlauts is RFC 2231-encoded.
#include <gtest/gtest.h>

#include "dosend_fixture.h"
#include "send/mimewrite.h"

namespace dunrik::send::test {
namespace {

TEST_F(DoSendTest, AttachedTextsArriveAsWritten)
{
  struct Case {
    std::string data;  // the file as it lies on disk
    std::string name;  // the name announced (code page 437 or, where noted, UTF-8), or empty
    std::string expect;  // encoding, name and text as Python reads them
  };
  const std::string y1500(1500, 'y');
  const Case cases[] = {
      {"\x93smart\x94 \x96 \x80 \x89 Gr\xFC\xDF" "e\r\n",
       "Ein langer Name mit Umlauten \x84\x94\x81, der auf mehr als eine Zeile geht.txt",
       "8bit\tEin langer Name mit Umlauten \xC3\xA4\xC3\xB6\xC3\xBC, der auf mehr als eine Zeile geht.txt\t"
       "\xE2\x80\x9Csmart\xE2\x80\x9D \xE2\x80\x93 \xE2\x82\xAC \xE2\x80\xB0 Gr\xC3\xBC\xC3\x9F" "e\\n"},
      {"\xA9 \xAE \xD8 \xF0 \xFE \xBE\r\n", "", "8bit\t\t\xC2\xA9 \xC2\xAE \xC3\x98 \xC3\xB0 \xC3\xBE \xC2\xBE\\n"},
      {"Gr\x81\xE1" "e aus K\x94ln\r\n", "Gr\x81\xE1" "e.txt",
       "8bit\tGr\xC3\xBC\xC3\x9F" "e.txt\tGr\xC3\xBC\xC3\x9F" "e aus K\xC3\xB6ln\\n"},
      {"a\n" + y1500 + "\nb\n", "", "quoted-printable\t\ta\\n" + y1500 + "\\nb\\n"},
      {"-\r\n", "\xD0\x9F\xD1\x80\xD0\xB8.txt", "7bit\t\xD0\x9F\xD1\x80\xD0\xB8.txt\t-\\n"},  // UTF-8
      // A short windows-1252 text without letters above 7Fh.
      {"He said \x93hello\x94 \x96 it\x92s fine\x85\r\n", "",
       "8bit\t\tHe said \xE2\x80\x9Chello\xE2\x80\x9D \xE2\x80\x93 it\xE2\x80\x99s fine\xE2\x80\xA6\\n"},
      {"Mac one\rMac two\r", "mac.txt", "7bit\tmac.txt\tMac one\\nMac two\\n"},  // CR line ends
  };
  steps.onsenddialog = [&](SendRunView& r) -> std::int8_t {
    int n = 0;
    for (const Case& c : cases) {
      addfilepart(r.parts, text("f" + std::to_string(++n) + ".txt", c.data), false, PartContext{});
      if (!c.name.empty()) r.parts.front()->setfilenameo(c.name);
      if (c.name.rfind("\xD0", 0) == 0) r.parts.front()->contentdisposition.gparam("filename").CHARSET = "UTF-8";
      r.parts.push_back(std::move(r.parts.front()));
      r.parts.erase(r.parts.begin());
    }
    return 1;
  };
  next.forcebox = "UBOX";
  SendRequest a = args(true, text("m.txt", "Anfang\r\n" + std::string(1200, 'x') + "\r\nEnde\r\n"),
                       "otto@example.com", "Texts");
  a.sendbox = true;
  ASSERT_TRUE(dosend(a));

  std::filesystem::create_directories(dir + "/spool");
  const std::string torvik = "cd '" + dir + "' && timeout 60 '" + dunrikbin() +
                             "' Torvik -zu UBOX.PP spool mypoint uucpserver >torvik.log 2>&1";
  ASSERT_EQ(std::system(torvik.c_str()), 0) << buffer("torvik.log");
  const std::string check = "cd '" + dir + "' && timeout 60 python3 '" + DUNRIK_SOURCE_DIR +
                            "/tests/send/sent_parts_check.py' spool Texts parts.txt >check.log 2>&1";
  EXPECT_EQ(std::system(check.c_str()), 0) << buffer("check.log");
  std::string want = "quoted-printable\t\tAnfang\\n" + std::string(1200, 'x') + "\\nEnde\\n\n";
  for (const Case& c : cases) want += c.expect + "\n";
  EXPECT_EQ(buffer("parts.txt"), want);
}

// A text file sent on its own, with CR line ends as old Macs wrote them,
// arrives as lines (CR LF in the buffer, a line end for Python), and so
// does an LF file; a file that is no text keeps its bytes.
TEST_F(DoSendTest, TextFilesWithCrOrLfLineEndsArriveAsLines)
{
  const struct {
    const char* name;
    std::string data, buffered, expect;
  } cases[] = {
      {"cr.txt", "Mac one\rMac two\r", "Mac one\r\nMac two\r\n", "7bit\tcr.txt\tMac one\\nMac two\\n"},
      {"lf.txt", "Unix one\nUnix two\n", "Unix one\nUnix two\n", "7bit\tlf.txt\tUnix one\\nUnix two\\n"},
  };
  std::filesystem::create_directories(dir + "/spool");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(dir + "/UBOX.PP");
    for (const auto& e : std::filesystem::directory_iterator(dir + "/spool")) std::filesystem::remove(e.path());
    next.forcebox = "UBOX";
    SendRequest a = args(true, text(c.name, c.data), "otto@example.com", c.name);
    a.is_file = true;
    a.sendfilename = c.name;
    ASSERT_TRUE(dosend(a));
    const auto msgs = readbuffer(buffer("UBOX.PP"));
    ASSERT_EQ(msgs.size(), 1u);
    EXPECT_EQ(msgs[0].body, c.buffered);
    const std::string torvik = "cd '" + dir + "' && timeout 60 '" + dunrikbin() +
                               "' Torvik -zu UBOX.PP spool mypoint uucpserver >torvik.log 2>&1";
    ASSERT_EQ(std::system(torvik.c_str()), 0) << buffer("torvik.log");
    const std::string check = "cd '" + dir + "' && timeout 60 python3 '" + DUNRIK_SOURCE_DIR +
                              "/tests/send/sent_parts_check.py' spool " + c.name + " parts.txt >check.log 2>&1";
    EXPECT_EQ(std::system(check.c_str()), 0) << buffer("check.log");
    EXPECT_EQ(buffer("parts.txt"), c.expect + "\n");
  }
}

}  // namespace
}  // namespace dunrik::send::test
