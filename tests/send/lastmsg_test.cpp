// A message that was written is queued, or its text is kept as the last
// message: when its outgoing buffer cannot be written, and when the
// program is stopped at any step of the send (the next start takes the
// start text it left as the last message).
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "app/lastmsg.h"
#include "dosend_fixture.h"
#include "platform/fileenv.h"

namespace dunrik::send::test {
namespace {

class LastMsg : public DoSendTest {
 protected:
  std::string last() const { return buffer("tmp/LASTMSG"); }
  bool haslast() const { return std::filesystem::exists(dir + "/tmp/LASTMSG"); }
  // The start texts and temporary files lying in the temporary directory.
  std::vector<std::string> leftovers() const
  {
    std::vector<std::string> r;
    for (const auto& e : std::filesystem::directory_iterator(dir + "/tmp")) {
      const std::string n = e.path().filename().string();
      if (n != "LASTMSG") r.push_back(n);
    }
    return r;
  }
  // A start text as the writing commands make it.
  std::string starttext(const std::string& data)
  {
    const std::string fn = newmsgfile(2000);
    EXPECT_FALSE(fn.empty());
    std::ofstream(fn, std::ios::binary) << data;
    return fn;
  }
  SendRequest written(bool pm, const std::string& fn, const std::string& empf, const std::string& betreff)
  {
    SendRequest a = args(pm, fn, empf, betreff);
    a.is_temp = true;
    a.keepunsent = true;
    return a;
  }
  std::size_t queued(const std::string& file, const std::string& betreff) const
  {
    std::size_t n = 0;
    for (const BufferMsg& m : readbuffer(buffer(file))) n += m.get("BET") == betreff;
    return n;
  }
};

// The outgoing buffer cannot be written at all (here: a directory stands
// in its place). The recipients of another server get the message; the
// copy of the failed buffer leaves the base, the box names the buffer and
// its cause, and the text is kept.
TEST_F(LastMsg, AnUnwritableBufferLeavesTheTextAsTheLastMessage)
{
  adduser("otto@example.net", "ZBOX");
  adduser("rita@example.org", "RBOX");
  std::filesystem::create_directory(dir + "/ZBOX.PP");
  const struct {
    const char* name;
    std::vector<std::string> copies;
    bool result;
    int32_t rows;  // rows the send leaves
  } cases[] = {
      {"one buffer", {}, false, 0},
      {"a second server's buffer takes its copy", {"rita@example.org"}, true, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(dir + "/tmp/LASTMSG");
    std::filesystem::remove(dir + "/RBOX.PP");
    const int32_t before = msgcount();
    errors.clear();
    errortexts.clear();
    next.sendempflist = c.copies;
    const std::string fn = starttext("Nothing is lost.\r\n");
    EXPECT_EQ(dosend(written(true, fn, "otto@example.net", "Stuck")), c.result);
    EXPECT_EQ(errors, std::vector<int>{1300});
    ASSERT_EQ(errortexts.size(), 1u);
    EXPECT_NE(errortexts[0].find("ZBOX.PP ("), std::string::npos) << errortexts[0];
    EXPECT_EQ(last(), "Nothing is lost.\r\n");
    EXPECT_EQ(msgcount() - before, c.rows);
    EXPECT_EQ(queued("RBOX.PP", "Stuck"), c.copies.size());
    std::filesystem::remove(fn);
  }
}

// The program stopped at each write, sync, truncate, rename and remove of
// the send of a new message, until a send ends without a stop: after the
// next start the message is queued once, or its text is the last message;
// no start text or temporary file of the send is left over.
TEST_F(LastMsg, StoppedAtEveryStepOfASendTheMessageIsQueuedOrKept)
{
  addboardin("/T/KILL", "ZBOX");
  int k = 1;
  bool finished = false;
  for (; k < 400 && !finished && !HasFailure(); ++k) {
    SCOPED_TRACE("stopped at step " + std::to_string(k));
    std::filesystem::remove(dir + "/tmp/LASTMSG");
    const std::string betreff = "Kill " + std::to_string(k);
    const std::string body = "Text " + std::to_string(k) + "\r\n";
    closeablage();
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      FaultyFileEnv env;
      ScopedFileEnv scope(env);
      const std::string fn = starttext(body);
      env.stopat(k);
      bool ok = false;
      try {
        ok = dosend(written(false, fn, "A/T/KILL", betreff));
      } catch (...) {
      }
      _exit(ok ? 0 : 3);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    finished = WEXITSTATUS(status) == 0;
    if (!finished) EXPECT_EQ(WEXITSTATUS(status), FaultyFileEnv::stopcode);
    // The next start.
    reopen();
    recoverstartfiles();
    const std::size_t n = queued("ZBOX.PP", betreff);
    EXPECT_LE(n, 1u);
    if (n == 0) EXPECT_EQ(last(), body);
    EXPECT_TRUE(leftovers().empty()) << leftovers().front();
  }
  EXPECT_TRUE(finished) << "the send never ended without a stop";
  EXPECT_GT(k, 5);
}

// What a start finds: the newest start text that holds anything becomes
// the last message, unless the last message is newer; empty ones and the
// temporary files of ended runs go.
TEST_F(LastMsg, TheStartTakesTheNewestStartText)
{
  auto put = [&](const std::string& name, const std::string& data, int age) {
    const std::string p = dir + "/tmp/" + name;
    std::ofstream(p, std::ios::binary) << data;
    const auto t = std::filesystem::file_time_type::clock::now() - std::chrono::seconds(age);
    std::filesystem::last_write_time(p, t);
  };
  const struct {
    const char* name;
    std::vector<std::tuple<std::string, std::string, int>> files;
    std::string want;
  } cases[] = {
      {"the newest text", {{"NEW0001.TMP", "older\r\n", 50}, {"NEW0002.TMP", "newer\r\n", 10}, {"NEW0003.TMP", "", 1}},
       "newer\r\n"},
      {"a newer last message stays", {{"LASTMSG", "kept\r\n", 5}, {"NEW0004.TMP", "old\r\n", 100}}, "kept\r\n"},
      {"an older last message is replaced", {{"LASTMSG", "kept\r\n", 100}, {"new0005.tmp", "fresh\r\n", 5}},
       "fresh\r\n"},
      {"temporary files of an ended run go", {{"0001.tmp", "x", 5}, {"1234.TMP", "y", 5}, {"NEW0006.TMP", "t\r\n", 5}},
       "t\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(dir + "/tmp/LASTMSG");
    for (const auto& [name, data, age] : c.files) put(name, data, age);
    recoverstartfiles();
    EXPECT_EQ(last(), c.want);
    EXPECT_TRUE(leftovers().empty()) << leftovers().front();
  }
  // A temporary directory outside the program directory may be another
  // program's as well: what lies there stays, and start texts go to the
  // program directory.
  const std::filesystem::path other =
      std::filesystem::temp_directory_path() / ("dunrik-lastmsg-" + std::to_string(::getpid()));
  std::filesystem::create_directories(other);
  for (const char* n : {"NEW0007.TMP", "4321.tmp"}) std::ofstream(other / n) << "theirs\r\n";
  const std::string keep = temppath;
  temppath = other.string() + "/";
  recoverstartfiles();
  EXPECT_TRUE(std::filesystem::exists(other / "NEW0007.TMP"));
  EXPECT_TRUE(std::filesystem::exists(other / "4321.tmp"));
  const std::string fn = newmsgfile(100);
  EXPECT_EQ(std::filesystem::path(fn).parent_path(), std::filesystem::path(dir));
  std::filesystem::remove(fn);
  temppath = keep;
  std::filesystem::remove_all(other);
  EXPECT_TRUE(isnewmsgname("NEW0042.TMP"));
  EXPECT_FALSE(isnewmsgname("NEW042.TMP"));
  EXPECT_FALSE(isnewmsgname("NEWS.TMP"));
}

}  // namespace
}  // namespace dunrik::send::test
