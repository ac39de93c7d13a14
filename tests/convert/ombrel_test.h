// Helpers of the Ombrel tests: a scratch directory that is the current
// directory for the test (request and log files land there), file access,
// running the tool in the process with a fixed clock, and reading a
// ZConnect buffer back message by message with the message base's reader.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "base/upcalls.h"
#include "convert/ombrel/ombrel.h"
#include "convert/ombrel/ombrel_main.h"
#include "dwlib/stream.h"
#include "msgformat/zconnect_reader.h"
#include "platform/clock.h"
#include "../base/basefakes.h"
#include "../ui/english_texts.h"

namespace dunrik::test {

namespace fs = std::filesystem;

inline std::string ombreldata(const std::string& name)
{
  return std::string(DUNRIK_TEST_DATA) + "/ombrel/" + name;
}

inline std::string slurpfile(const std::string& fn)
{
  std::ifstream f(fn, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

inline void putfile(const std::string& fn, const std::string& data)
{
  std::ofstream f(fn, std::ios::binary | std::ios::trunc);
  f << data;
}

// Lines joined with CR LF behind each.
inline std::string crlf(const std::vector<std::string>& lines)
{
  std::string r;
  for (const std::string& l : lines) r += l + "\r\n";
  return r;
}

// Holds the wall clock at the local date and time d while it lives.
class FixedWallClock {
 public:
  explicit FixedWallClock(const DateTime& d)
  {
    const std::time_t t = localtimet(d.year, d.month, d.day, d.hour, d.minute, d.second);
    setwallclock([t] { return t; });
  }
  ~FixedWallClock() { resetwallclock(); }
  FixedWallClock(const FixedWallClock&) = delete;
  FixedWallClock& operator=(const FixedWallClock&) = delete;
};

// The test runs inside a fresh directory that is removed afterwards.
class OmbrelTest : public ::testing::Test {
 protected:
  // The tool speaks German, as without a chosen language.
  test::GermanTexts texts_;
  void SetUp() override
  {
    old_ = fs::current_path();
    char tmpl[] = "/tmp/ombrel_test.XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    fs::current_path(dir_);
  }
  void TearDown() override
  {
    fs::current_path(old_);
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }

  struct Result {
    int code = 0;
    std::string console;  // UTF-8
  };

  // Runs the tool as startombrel does (without the banner), with the clock fixed at
  // 2002-03-08 09:10:11 unless the test sets clock.
  Result run(const std::vector<std::string>& args)
  {
    std::ostringstream con;
    TOmbrel o(con);
    FixedWallClock fixed(clock);
    Result r;
    try {
      o.tool(args);
      r.code = o.halferror ? 2 : 0;
    } catch (const ConvertError& e) {
      r.code = e.code();
    }
    r.console = con.str();
    return r;
  }

  DateTime clock{2002, 3, 8, 9, 10, 11};
  fs::path old_, dir_;
};

// One message of a ZConnect buffer.
struct ZMsg {
  THeader hd;
  std::string body;
};

// Reads a ZConnect buffer back as the message base's import does; every
// header must read with success, every body must fit and the messages must
// end exactly at the end of the buffer.
inline std::vector<ZMsg> readzbuffer(const std::string& data)
{
  std::vector<ZMsg> msgs;
  TMemoryStream s(data);
  const int64_t total = s.size();
  int64_t pos = 0;
  while (pos < total) {
    s.setposition(pos);
    ZMsg m;
    int64_t size = 0;
    bool ok = false;
    makeheader(true, s, 0, size, m.hd, ok, false, false);
    EXPECT_TRUE(ok) << "unreadable header at " << pos;
    if (!ok || size <= 0) break;
    m.body = data.substr(static_cast<size_t>(pos + size), static_cast<size_t>(m.hd.groesse));
    pos += size + m.hd.groesse;
    msgs.push_back(std::move(m));
  }
  EXPECT_EQ(pos, total);
  return msgs;
}

// What every round trip keeps: sender, recipients, subject, date and body.
inline void expectkept(const std::vector<ZMsg>& orig, const std::vector<ZMsg>& back, const std::string& where)
{
  ASSERT_EQ(back.size(), orig.size()) << where;
  for (size_t i = 0; i < orig.size(); ++i) {
    EXPECT_EQ(back[i].hd.absender, orig[i].hd.absender) << where << i;
    EXPECT_EQ(back[i].hd.empfaenger, orig[i].hd.empfaenger) << where << i;
    EXPECT_EQ(back[i].hd.betreff, orig[i].hd.betreff) << where << i;
    EXPECT_EQ(back[i].hd.zdatum, orig[i].hd.zdatum) << where << i;
    EXPECT_EQ(back[i].body, orig[i].body) << where << i;
  }
}

}  // namespace dunrik::test
