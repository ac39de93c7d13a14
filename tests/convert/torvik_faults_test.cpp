// A failed write at every point of the converter's output: the tool ends
// with a non-zero code, prints no counts, leaves the buffer of an earlier
// run as it was and sets no input aside; or, where the writer got over the
// fault, the buffer is the complete one.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "../platform/scratch.h"
#include "convert/torvik/torvik.h"
#include "convert/torvik/torvik_main.h"
#include "platform/fileenv.h"

namespace dunrik {
namespace {

using Fault = FaultyFileEnv::Fault;
using test::Scratch;

std::string mailfile(int n)
{
  // Each mail larger than an output block, so that the run takes several
  // writes.
  std::string body;
  for (int i = 0; body.size() < static_cast<size_t>(kTorvikBlockSize) + 10000; ++i)
    body += "line " + std::to_string(i) + " of mail " + std::to_string(n) + "\n";
  return "From: a" + std::to_string(n) + "@x.example\nTo: b@y.example\nSubject: " + std::to_string(n) +
         "\nMessage-ID: <" + std::to_string(n) + "@x.example>\nDate: Mon, 1 Jan 2024 12:00:00 +0000\n\n" + body;
}

TEST(TorvikFaults, EveryFailedOutputWriteEndsTheRunAndKeepsTheOldBuffer)
{
  Scratch dir;
  for (int n = 1; n <= 3; ++n) dir.put("sp/m" + std::to_string(n) + ".mail", mailfile(n));
  const std::string dest = dir / "OUT.ZC";
  const std::vector<std::string> args = {"-uz", dir / "sp/*", dest};

  // The undisturbed run: its buffer and its number of writes.
  std::string complete;
  int total = 0;
  {
    FaultyFileEnv env;
    ScopedFileEnv scope(env);
    testing::internal::CaptureStdout();
    ASSERT_EQ(starttorvik(args), 0);
    const std::string out = testing::internal::GetCapturedStdout();
    ASSERT_NE(out.find("Mails:     3"), std::string::npos) << out;
    total = env.writes();
  }
  complete = test::slurp(dest);
  ASSERT_GT(complete.size(), 150000u);
  ASSERT_GE(total, 3);

  for (Fault fault : {Fault::nospace, Fault::ioerror, Fault::shortwrite}) {
    for (int k = 1; k <= total; ++k) {
      SCOPED_TRACE("fault " + std::to_string(static_cast<int>(fault)) + ", write " + std::to_string(k));
      dir.put("OUT.ZC", "the buffer of an earlier run");
      FaultyFileEnv env;
      int rc;
      std::string out;
      {
        ScopedFileEnv scope(env);
        env.failwrite(k, fault);
        testing::internal::CaptureStdout();
        rc = starttorvik(args);
        out = testing::internal::GetCapturedStdout();
      }
      ASSERT_TRUE(env.fired());
      if (rc == 0) {
        EXPECT_EQ(test::slurp(dest), complete);
      } else {
        EXPECT_EQ(test::slurp(dest), "the buffer of an earlier run");
        EXPECT_EQ(out.find("Mails:"), std::string::npos) << out;
      }
      EXPECT_FALSE(std::filesystem::exists(dir / "BAD")) << "an input was set aside";
      EXPECT_FALSE(std::filesystem::exists(dest + ".$$$"));
      for (int n = 1; n <= 3; ++n) EXPECT_TRUE(std::filesystem::exists(dir / ("sp/m" + std::to_string(n) + ".mail")));
      if (HasFailure()) return;
    }
  }
}

}  // namespace
}  // namespace dunrik

namespace dunrik {
namespace {

int countfiles(const std::string& dir)
{
  int n = 0;
  for (const auto& e : std::filesystem::recursive_directory_iterator(dir)) n += e.is_regular_file() ? 1 : 0;
  return n;
}

// The other direction: a failed write leaves no file of the run in the
// spool (no half-written job for the peer to fetch).
TEST(TorvikFaults, EveryFailedSpoolWriteLeavesNoJobBehind)
{
  Scratch dir;
  const std::string buffer = std::string(DUNRIK_TEST_DATA) + "/torvik_zu/buffer.zc";
  dir.put("spool/.keep");
  std::filesystem::remove(dir / "spool/.keep");
  const std::vector<std::string> args = {"-zu", "-noMIME", buffer, dir / "spool", "mypoint", "uucpserver"};
  int total = 0, files = 0;
  {
    FaultyFileEnv env;
    ScopedFileEnv scope(env);
    testing::internal::CaptureStdout();
    ASSERT_EQ(starttorvik(args), 0);
    testing::internal::GetCapturedStdout();
    total = env.writes();
  }
  files = countfiles(dir / "spool");
  ASSERT_GT(files, 2);
  ASSERT_GT(total, 2);
  for (Fault fault : {Fault::nospace, Fault::ioerror, Fault::shortwrite}) {
    for (int k = 1; k <= total; ++k) {
      SCOPED_TRACE("fault " + std::to_string(static_cast<int>(fault)) + ", write " + std::to_string(k));
      std::filesystem::remove_all(dir / "spool");
      std::filesystem::create_directory(dir / "spool");
      FaultyFileEnv env;
      int rc;
      {
        ScopedFileEnv scope(env);
        env.failwrite(k, fault);
        testing::internal::CaptureStdout();
        rc = starttorvik(args);
        testing::internal::GetCapturedStdout();
      }
      ASSERT_TRUE(env.fired());
      EXPECT_EQ(countfiles(dir / "spool"), rc == 0 ? files : 0);
      if (HasFailure()) return;
    }
  }
}

}  // namespace
}  // namespace dunrik
