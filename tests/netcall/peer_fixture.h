// The netcall tests against real mail and news servers started here: the
// test runs in the fixture's directory (with SPOOL/ and BAD/), the reports
// the driver posts are recorded, the debug log writes everything, and at
// the end not a trace of the account's password may be in it.
#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include "../transport/socketnetcall_peer.h"
#include "base/debug.h"
#include "msgbase/schema.h"
#include "msgbase/store.h"
#include "netcall_fixture.h"

namespace dunrik::test {

class PeerNetcallFixture : public NetcallFixture {
 protected:
  explicit PeerNetcallFixture(std::string password) : password_(std::move(password)) {}
  void SetUp() override
  {
    NetcallFixture::SetUp();
    ASSERT_EQ(::chdir(dir.c_str()), 0);
    std::filesystem::create_directories(path("SPOOL"));
    std::filesystem::create_directories(path("BAD"));
    recordreports();
    setloglevel("DEFAULT", 10);
  }
  void TearDown() override
  {
    for (const std::string& l : lastlogmessages()) EXPECT_EQ(l.find(password_), std::string::npos) << l;
    flushdebuglog();
    if (!logfilename().empty() && std::filesystem::exists(logfilename())) {
      EXPECT_EQ(slurp(logfilename()).find(password_), std::string::npos) << logfilename();
    }
    resetdebuglog();
    NetcallFixture::TearDown();
  }

 private:
  std::string password_;
};

// A netcall in a child process, killed (SIGKILL) where arm decides; true
// when it died so. The parent's base is closed meanwhile.
inline bool killedcall(const std::function<void()>& arm, const std::function<bool()>& call)
{
  closeablage();
  closedatabases();
  flushdebuglog();
  const pid_t pid = ::fork();
  if (pid == 0) {
    opendatabases();
    getfieldnumbers();
    arm();
    call();
    ::_exit(0);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  opendatabases();
  getfieldnumbers();
  return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

// An arm for killedcall: the child is killed once file exists (polled;
// after 30 s at the latest).
inline std::function<void()> killwhenexists(std::string file)
{
  return [file] {
    std::thread([file] {
      for (int i = 0; i < 300000 && !std::filesystem::exists(file); ++i) ::usleep(100);
      ::raise(SIGKILL);
    }).detach();
  };
}

// Mail n from ann@peer.example to me@box.de: subject "Mail n", message id
// <idprefix n@peer.example>, the body "Text n" and then extra.
inline std::string peermail(int n, const std::string& idprefix, const std::string& extra = "")
{
  return "From: ann@peer.example\nTo: me@box.de\nSubject: Mail " + std::to_string(n) +
         "\nDate: Thu, 10 Dec 2026 11:00:00 +0000\nMessage-ID: <" + idprefix + std::to_string(n) +
         "@peer.example>\n\nText " + std::to_string(n) + "\n" + extra;
}

}  // namespace dunrik::test
