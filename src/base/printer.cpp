#include "base/printer.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <fstream>

#include "base/debug.h"
#include "base/fileio.h"
#include "base/settings.h"
#include "platform/system.h"

namespace dunrik {

namespace {

// Standard output for a print command whose output has no file to go to.
int devnull()
{
  static const int fd = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  return fd;
}

}  // namespace

TextFile& lst()
{
  static TextFile f;
  return f;
}

void openlst(long port)
{
  std::string prefix = druckprog;
  if (prefix.empty()) prefix = "lpt";
  std::string device = prefix + std::to_string(port);
  TextFile& f = lst();
  if (f.isopen()) f.close();
  if (isdosdevice(device)) {
    // What the print command says (also the shell's "not found") goes to
    // the debug log, never over the screen.
    std::string out = privatetempdir();
    int outfd = -1;
    if (!out.empty()) {
      out += "lprXXXXXX";
      outfd = ::mkostemp(out.data(), O_CLOEXEC);
    }
    long pid;
    int fd = syspipeto(printcommand(), pid, outfd >= 0 ? outfd : devnull());
    if (outfd >= 0) ::close(outfd);
    auto logoutput = [out, outfd] {
      if (outfd < 0) return;
      std::ifstream in(out, std::ios::binary);
      for (std::string l; std::getline(in, l);) {
        if (!l.empty() && l.back() == '\r') l.pop_back();
        debuglog("printer", printcommand() + ": " + l, 1);
      }
      in.close();
      ::unlink(out.c_str());
    };
    if (fd >= 0) {
      f.attachwriter(fd, device, [pid, logoutput] {
        const long rc = syswait(pid);
        logoutput();
        return rc == 0 ? 0 : 159;
      });
    } else {
      logoutput();
      f.assign(device);
    }
  } else {
    f.assign(device);
    f.rewrite(0600);
  }
  ioresult();
}

void closelst()
{
  if (lst().isopen()) lst().close();
  ioresult();
}

std::string printstring(std::string_view s)
{
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    char c = s[i];
    if (c == '^' && i + 1 < s.size()) {
      char x = s[++i];
      if (x == '0')
        out += '^';
      else if (x == '#')
        out += '#';
      else
        out += static_cast<char>((static_cast<unsigned char>(x) - 64) & 0xFF);
    } else if (c == '#' && i + 1 < s.size() && s[i + 1] >= '0' && s[i + 1] <= '9') {
      unsigned v = 0;
      while (i + 1 < s.size() && s[i + 1] >= '0' && s[i + 1] <= '9') {
        v = v * 10 + static_cast<unsigned>(s[++i] - '0');
        if (v > 255) v = 256;  // clamped; keeps the sum from overflowing
      }
      out += static_cast<char>(v > 255 ? 255 : v);
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace dunrik
