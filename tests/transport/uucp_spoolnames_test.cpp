/*
 * Checks how UUCP names become names on the local disk. Received spool names are squeezed into a
 * short form that the converter must derive in the same way, outgoing ones are mapped to .OUT
 * files, and download names are reduced to one plain, unused name inside the given directory.
 */
#include "transport/uucp_spoolnames.h"

#include <gtest/gtest.h>

#include "convert/torvik/torvik.h"
#include "uucp_fixture.h"

namespace dunrik {
namespace {

TEST(UUCPSpoolNames, ReceiveNames)
{
  // The result is the first character (X with exec), a dash, the last five letters and digits in
  // capitals, and a base-36 digit for their case. Capitals among the last four count 1, 2, 4 and
  // 8: abCD gives 4 + 8 = 12, written C. With exec it is 35 minus the sum: ABCD gives 35 - 15 =
  // 20, K.
  struct {
    const char* uucp;
    bool exec;
    const char* local;
  } const cases[] = {
      {"D.hostN0001", false, "D-N00010"},
      {"X.hostN0001", false, "X-N00010"},
      {"D.hostN0001", true, "X-N0001Z"},
      {"D.sysabCD", false, "D-SABCDC"},
      {"D.sysabcd", false, "D-SABCD0"},
      {"D.sysABCD", false, "D-SABCDF"},
      {"D.sysABCD", true, "X-SABCDK"},
      // hostile names: only letters and digits count
      {"D.../../etc/passwd", false, "D-ASSWD0"},
      {"D.x\\..\\..\\boot", false, "D-XBOOT0"},
      {"D.a/b:c", false, "D-DABC1"},
      {"X.\n\r\t", false, "X-X1"},
      {"D.", false, "D-D1"},
      {"", false, "-0"},
      {"....", true, "X-Z"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.uucp);
    const std::string local = uucpreceivename(k.uucp, k.exec);
    EXPECT_EQ(local, k.local);
    // the converter reads the names through the very same function
    EXPECT_EQ(u2dosfile(k.uucp, k.exec), local);
    for (char c : local) EXPECT_TRUE(std::isalnum(static_cast<unsigned char>(c)) || c == '-') << local;
  }
  // two names alike in first character, last five and case pattern meet
  EXPECT_EQ(uucpreceivename("D.oneC0001"), uucpreceivename("D.twoC0001"));
}

TEST(UUCPSpoolNames, SendNamesAndLocalPaths)
{
  EXPECT_EQ(uucpsendname("D.hostD1A2B"), "D-1A2B.OUT");
  EXPECT_EQ(uucpsendname("X.hostX0003"), "X-0003.OUT");
  // A spool name has no separator; with either kind of slash the name counts as a path.
  EXPECT_FALSE(uucplocalpath("D.hostD1A2B"));
  EXPECT_TRUE(uucplocalpath("C:/OUT/FILE.TXT"));
  EXPECT_TRUE(uucplocalpath("C:\\OUT\\FILE.TXT"));
  EXPECT_TRUE(uucplocalpath("/home/u/file.txt"));
}

TEST(UUCPSpoolNames, DownloadNamesStayInTheirDirectory)
{
  test::Scratch dir;
  const std::string d = dir.path();
  struct {
    const char* peer;
    const char* local;
  } const cases[] = {
      {"report.txt", "report.txt"},       {"~/in/report.txt", "report.txt"}, {"../../etc/passwd", "passwd"},
      {"a;touch pwned;b", "a_touch_pwned_b"}, {"..", "_."},              {"", "NONAME"},
      {"dir/", "NONAME"},                 {".profile", "_profile"},        {"-rf", "_rf"},
      {"C:\\DOS\\X.ZIP", "X.ZIP"},
  };
  for (const auto& k : cases) EXPECT_EQ(uniquedownloadname(k.peer, dir.path()), d + k.local) << k.peer;
  test::writefile(d + "report.txt", "x");
  test::writefile(d + "report-1.txt", "x");
  // The number goes before the extension and rises until a name is free; without an extension it
  // goes at the end.
  EXPECT_EQ(uniquedownloadname("report.txt", dir.path()), d + "report-2.txt");
  test::writefile(d + "NONAME", "x");
  EXPECT_EQ(uniquedownloadname("", dir.path()), d + "NONAME-1");
}

}  // namespace
}  // namespace dunrik
