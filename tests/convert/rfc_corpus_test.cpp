// Real mail through the RFC header reader: every message of Python's email
// test data (Debian package libpython3.11-testsuite) is read without an
// exception, and where Python's parser finds no defect, the sender
// address, the decoded subject, the message id and the date (as an
// instant) agree with Python's (tests/convert/rfc_corpus_oracle.py).
#include <gtest/gtest.h>

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "rfc_uz_test.h"

namespace dunrik {
namespace {

namespace fs = std::filesystem;

std::string datadir()
{
  std::error_code ec;
  for (const auto& e : fs::directory_iterator("/usr/lib", ec)) {
    std::string name = e.path().filename().string();
    if (name.rfind("python3", 0) != 0) continue;
    fs::path d = e.path() / "test" / "test_email" / "data";
    if (fs::exists(d / "msg_01.txt")) return d.string();
  }
  return "";
}

std::string hex(const std::string& s)
{
  static const char digits[] = "0123456789abcdef";
  std::string r;
  for (unsigned char c : s) r += {digits[c >> 4], digits[c & 15]};
  return r;
}

// Runs of white space as one blank, none at the ends.
std::string squeeze(const std::string& s)
{
  std::istringstream in(s);
  std::string word, r;
  while (in >> word) r += (r.empty() ? "" : " ") + word;
  return r;
}

// Seconds since 1970 of the UTC digits of a ZConnect date.
std::string instant(const std::string& zdatum)
{
  if (zdatum.size() < 14) return "?";
  std::tm tm{};
  tm.tm_year = std::stoi(zdatum.substr(0, 4)) - 1900;
  tm.tm_mon = std::stoi(zdatum.substr(4, 2)) - 1;
  tm.tm_mday = std::stoi(zdatum.substr(6, 2));
  tm.tm_hour = std::stoi(zdatum.substr(8, 2));
  tm.tm_min = std::stoi(zdatum.substr(10, 2));
  tm.tm_sec = std::stoi(zdatum.substr(12, 2));
  return std::to_string(timegm(&tm));
}

TEST(RfcCorpus, PythonEmailTestData)
{
  std::string dir = datadir();
  ASSERT_FALSE(dir.empty()) << "Python's email test data is missing (scripts/setup installs it)";
  std::string cmd = "python3 '" + std::string(DUNRIK_SOURCE_DIR) + "/tests/convert/rfc_corpus_oracle.py' '" + dir + "'";
  FILE* p = popen(cmd.c_str(), "r");
  ASSERT_NE(p, nullptr);
  std::string out;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  ASSERT_EQ(pclose(p), 0) << cmd;

  int messages = 0, clean = 0, compared = 0;
  std::istringstream lines(out);
  std::string line;
  while (std::getline(lines, line)) {
    std::vector<std::string> f;
    std::istringstream fields(line);
    std::string field;
    while (std::getline(fields, field, '\t')) f.push_back(field);
    if (f.size() == 5) f.push_back("");
    ASSERT_EQ(f.size(), 6u) << line;
    ++messages;

    std::string message = test::slurp(dir + "/" + f[0]);
    // A mailbox envelope line is the mail file reader's, not the header's.
    if (message.rfind("From ", 0) == 0) message.erase(0, message.find('\n') + 1);
    test::UzResult r;
    EXPECT_NO_THROW(r = test::convertrfc(message)) << f[0];
    EXPECT_FALSE(r.zc.empty()) << f[0];
    if (f[1] != "1") continue;
    ++clean;
    auto check = [&](const std::string& want, const std::string& got, const char* what) {
      if (want == "*") return;
      ++compared;
      EXPECT_EQ(got, want) << f[0] << ": " << what;
    };
    check(f[2], hex(r.hd.absender), "sender");
    check(f[3], hex(squeeze(r.hd.betreff)), "subject");
    check(f[4], hex(r.hd.msgid), "message id");
    check(f[5], instant(r.hd.zdatum), "date");
  }
  std::printf("corpus: %d messages, %d clean, %d fields compared\n", messages, clean, compared);
  EXPECT_GE(messages, 40);
  EXPECT_GE(clean, 30);
  EXPECT_GE(compared, 100);
}

}  // namespace
}  // namespace dunrik
