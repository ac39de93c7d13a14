#include "platform/system.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "scratch.h"

namespace dunrik {
namespace {

using test::Scratch;

TEST(SysExec, ExitCodesAndStartFailures)
{
  Scratch s;
  s.put("noexec", "#!/bin/sh\n", 0644);
  EXPECT_EQ(sysexec(s / "missing-program", ""), -2);
  EXPECT_EQ(sysexec("no-such-program-anywhere", ""), -2);
  EXPECT_EQ(sysexec(s / "noexec", ""), -5);
  EXPECT_EQ(sysexec("/bin/sh", "-c 'exit 3'"), 3);
  EXPECT_EQ(sysexec("sh", "-c 'exit 3'"), 3);  // searched along PATH
  EXPECT_EQ(sysexec("/bin/sh", "-c 'kill -TERM $$'"), 128 + 15);
  EXPECT_EQ(sysshell("exit 7"), 7);
}

TEST(SysExec, LongCommandLinesAreNeverCut)
{
  // Far beyond the 127 characters DOS allowed: passed whole.
  std::string arg(5000, 'a');
  EXPECT_EQ(sysexec("/bin/sh", "-c '[ ${#1} -eq 5000 ]' x " + arg), 0);
  // Beyond what Linux passes: an error, not a shortened command.
  EXPECT_EQ(sysexec("/bin/sh", "-c true " + std::string(200000, 'b')), -11);
}

TEST(SysExec, QuotedValuesStayOneWord)
{
  std::string value = "a'b; echo \"$HOME\" `x`";
  EXPECT_EQ(sysshell("[ " + shellquote(value) + " = 'a'\\''b; echo \"$HOME\" `x`' ]"), 0);
}

TEST(Environment, ValuesAreNotCut)
{
  test::EnvGuard env("DUNRIK_TEST_LONG", std::string(400, 'p'));
  EXPECT_EQ(getenv("DUNRIK_TEST_LONG").size(), 400u);
  EXPECT_EQ(getenv("DUNRIK_TEST_UNSET_VARIABLE"), "");
}

TEST(Platform, PrivateTempDirAndDrives)
{
  const std::string& t = privatetempdir();
  ASSERT_FALSE(t.empty());
  EXPECT_EQ(t.back(), '/');
  EXPECT_EQ(test::permsof(t), 0700u);
  EXPECT_EQ(&privatetempdir(), &t);
  EXPECT_EQ(sysgetmaxdrive(), 'C');
  EXPECT_EQ(sysgetdrivetype('C'), 1);
  EXPECT_EQ(sysgetdrivetype('D'), 0);
  // A path that does not exist yet is answered for its file system.
  EXPECT_GT(diskfree(t + "NOCH\\NICHT\\DA"), 0);
  EXPECT_GE(disksize(t), diskfree(t));
}

TEST(Platform, PipeToCommand)
{
  Scratch s;
  long pid;
  int fd = syspipeto("cat > " + shellquote(s / "out.txt"), pid);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::write(fd, "hello", 5), 5);
  ::close(fd);
  EXPECT_EQ(syswait(pid), 0);
  EXPECT_EQ(test::slurp(s / "out.txt"), "hello");
  // A reader that has ended makes writing fail instead of ending us.
  fd = syspipeto("exit 0", pid);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(syswait(pid), 0);
  EXPECT_EQ(::write(fd, "x", 1), -1);
  ::close(fd);
}

}  // namespace
}  // namespace dunrik
