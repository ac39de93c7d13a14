// A failed write at every point of the converter's output: the tool ends
// with a non-zero code, prints no counts, leaves the buffer of an earlier
// run as it was and sets no input aside; or, where the writer got over the
// fault, the buffer is the complete one.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "../platform/scratch.h"
#include "convert/torvik/torvik_main.h"
#include "platform/fileenv.h"

namespace dunrik {
namespace {

using Fault = FaultyFileEnv::Fault;
using test::Scratch;

std::string mailfile(int n)
{
  std::string body;
  for (int i = 0; i < 3000; ++i) body += "line " + std::to_string(i) + " of mail " + std::to_string(n) + "\n";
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
