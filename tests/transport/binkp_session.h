// Test helpers for binkp sessions: a progress sink and netcall-log hooks
// that record, a debug log redirected into a file the test reads, and a
// session set up as the point 2:5020/999.1 calling 2:5020/999.
#pragma once

#include <fstream>
#include <memory>
#include <sstream>
#include <random>
#include <string>
#include <vector>

#include "base/debug.h"
#include "transport/binkp.h"
#include "transport/netcall.h"
#include "../ui/texts_unless_open.h"

namespace dunrik::test {

struct Recorded {
  std::vector<std::string> progress;  // "<class>: <line>"
  std::vector<std::string> netlog;    // "<class char> <text>"
  bool has(const std::string& line) const
  {
    for (const auto& p : progress)
      if (p.find(line) != std::string::npos) return true;
    return false;
  }
  bool haslog(const std::string& line) const
  {
    for (const auto& p : netlog)
      if (p.find(line) != std::string::npos) return true;
    return false;
  }
  std::string all() const
  {
    std::string r;
    for (const auto& p : progress) r += p + "\n";
    for (const auto& p : netlog) r += "log " + p + "\n";
    return r;
  }
};

class RecordingOutput : public TProgressOutput {
 public:
  explicit RecordingOutput(Recorded& r) : r_(r) {}
  void writefmt(TMsgClass cls, const std::string& format, const FmtArgs& args) override
  {
    if (!format.empty()) r_.progress.push_back(std::string(msgclassname(cls)) + ": " + formatline(format, args));
  }

 private:
  Recorded& r_;
  // The call's progress lines come from the English texts.
  TextsUnlessOpen texts_{"TAMRIX-E.RES"};
};

// Sends the debug log into a file of its own while it lives.
class DebugLogCapture {
 public:
  explicit DebugLogCapture(const std::string& fn) : fn_(fn), prev_(logfilename())
  {
    closelogfile();
    openlogfile(false, "*" + fn);
  }
  ~DebugLogCapture()
  {
    closelogfile();
    if (!prev_.empty()) openlogfile(true, prev_);
  }
  DebugLogCapture(const DebugLogCapture&) = delete;
  DebugLogCapture& operator=(const DebugLogCapture&) = delete;
  std::string text() const
  {
    flushdebuglog();
    std::ifstream in(fn_, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }

 private:
  std::string fn_, prev_;
};

// Netcall-log hooks that record into r ("<class> <text>", "* Sent <name>",
// "* Rcvd <name>").
inline TBinkpLog recordinglog(Recorded& r)
{
  TBinkpLog l;
  l.log = [&r](char c, const std::string& s) { r.netlog.push_back(std::string(1, c) + " " + s); };
  l.logtxfile = [&r](const std::string& fn) { r.netlog.push_back("* Sent " + fn); };
  l.logrxfile = [&r](const std::string& fn) { r.netlog.push_back("* Rcvd " + fn); };
  return l;
}

// A netcall with a recording sink, and a session on the given line.
struct SessionRig {
  SessionRig(TCommStream& line) : netcall(std::make_unique<RecordingOutput>(rec)), session(netcall, line)
  {
    session.sysname = "Point Test";
    session.username = "Test User";
    session.verstr = "v0.1";
    session.akas = "2:5020/999.1@fidonet";
    session.destaddr = "2:5020/999";
    session.password = "secret";
    session.setuptimeout = 10;
    session.idletimeout = 10;
    session.netlog = recordinglog(rec);
  }
  Recorded rec;
  TNetcall netcall;
  TBinkpSession session;
};

inline std::string randombytes(std::size_t n, unsigned seed)
{
  std::mt19937 rng(seed);
  std::string s(n, '\0');
  for (char& c : s) c = static_cast<char>(rng());
  return s;
}

}  // namespace dunrik::test
