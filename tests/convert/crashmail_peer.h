// crashmail (with its packet writer crashwrite) as a FidoNet tosser for
// tests: its configuration in a scratch directory, runs of it, and the
// messages (*.msg) it stored.
#pragma once

#include <sys/wait.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <string>
#include <vector>

#include "tulvo_test.h"

namespace dunrik::test {

namespace fs = std::filesystem;

inline std::string quote(const std::string& s)
{
  std::string r = "'";
  for (char c : s) r += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return r + "'";
}

// Runs a command line in dir (with a UTF-8 locale, so that the tool's
// console texts come as UTF-8); returns the exit code, output in out.
inline int run(const std::string& dir, const std::string& cmd, std::string* out = nullptr)
{
  const std::string full = "cd " + quote(dir) + " && LC_ALL=C.UTF-8 timeout 60 " + cmd + " 2>&1";
  FILE* p = ::popen(full.c_str(), "r");
  if (!p) return -1;
  std::string o;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) o.append(buf, n);
  const int st = ::pclose(p);
  if (out) *out = o;
  return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}

inline bool havecrashmail()
{
  return std::system("command -v crashmail >/dev/null && command -v crashwrite >/dev/null") == 0;
}

// A tosser at aka with its point and another node, both linked to the two
// areas GER.TEST and GER.TALK, in directory p (ending in "/"); the packets
// for the point carry pointpw as their packet password.
inline void setupcrashmail(const std::string& p, const std::string& aka, const std::string& point,
                           const std::string& node, const std::string& pointpw = "")
{
  for (const char* sub : {"inb", "outb", "tmp", "pkt", "msg/netmail", "msg/bad", "msg/gertest", "msg/gertalk"})
    fs::create_directories(p + sub);
  std::ofstream(p + "crashmail.prefs") << "SYSOP \"Sysop Test\"\n"
                                       << "LOGFILE \"" << p << "crashmail.log\"\n"
                                       << "LOGLEVEL 6\n"
                                       << "DUPEFILE \"" << p << "dupes\" 200\n"
                                       << "DUPEMODE BAD\n"
                                       << "DEFAULTZONE 2\n"
                                       << "INBOUND \"" << p << "inb\"\n"
                                       << "OUTBOUND \"" << p << "outb\"\n"
                                       << "TEMPDIR \"" << p << "tmp\"\n"
                                       << "CREATEPKTDIR \"" << p << "tmp\"\n"
                                       << "PACKETDIR \"" << p << "pkt\"\n"
                                       << "STATSFILE \"" << p << "stats\"\n"
                                       << "AKA " << aka << "\n"
                                       << "DOMAIN \"FidoNet\"\n"
                                       << "NODE " << node << " \"\" \"\"\n"
                                       << "NODE " << point << " \"\" \"" << pointpw << "\"\n"
                                       << "ROUTE \"" << point << "\" \"" << point << "\" " << aka << "\n"
                                       << "NETMAIL \"NETMAIL\" " << aka << " MSG \"" << p << "msg/netmail\"\n"
                                       << "AREA \"BAD\" " << aka << " MSG \"" << p << "msg/bad\"\n"
                                       << "AREA \"GER.TEST\" " << aka << " MSG \"" << p << "msg/gertest\"\n"
                                       << "EXPORT " << node << " " << point << "\n"
                                       << "AREA \"GER.TALK\" " << aka << " MSG \"" << p << "msg/gertalk\"\n"
                                       << "EXPORT " << node << " " << point << "\n";
}

// Copies the packets the tosser wrote into the subdirectories subs of dir
// to dir/in as P0.PKT, P1.PKT ...; returns the copies.
inline std::vector<fs::path> copypackets(const fs::path& dir, std::initializer_list<const char*> subs)
{
  fs::create_directories(dir / "in");
  std::vector<fs::path> r;
  for (const char* sub : subs)
    for (const auto& e : fs::directory_iterator(dir / sub))
      if (e.path().extension() == ".pkt" || e.path().extension() == ".out") {
        r.push_back(dir / ("in/P" + std::to_string(r.size()) + ".PKT"));
        fs::copy_file(e.path(), r.back());
      }
  return r;
}

// A stored message (*.msg) of the tosser.
struct StoredMsg {
  std::string from, to, subject, text;
  uint16_t orignode, orignet, origzone, origpoint;
};

inline std::string cstr(const std::string& s, size_t at, size_t n)
{
  std::string f = s.substr(at, n);
  return f.substr(0, f.find('\0'));
}

inline std::vector<StoredMsg> storedmsgs(const std::string& dir)
{
  std::vector<StoredMsg> r;
  std::vector<fs::path> files;
  for (const auto& e : fs::directory_iterator(dir))
    if (e.path().extension() == ".msg") files.push_back(e.path());
  std::sort(files.begin(), files.end());
  for (const fs::path& f : files) {
    std::ifstream in(f, std::ios::binary);
    const std::string s((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (s.size() < 190) continue;
    StoredMsg m{cstr(s, 0, 36), cstr(s, 36, 36), cstr(s, 72, 72), s.substr(190, s.find('\0', 190) - 190),
                get16(s, 168), get16(s, 172), get16(s, 178), get16(s, 182)};
    r.push_back(m);
  }
  return r;
}

}  // namespace dunrik::test
