#include "base/printer.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <fstream>

#include "base/debug.h"
#include "base/fileio.h"
#include "base/settings.h"
#include "base/uihooks.h"
#include "platform/path.h"
#include "platform/system.h"

namespace dunrik {

namespace {

// Standard output for a print command whose output has no file to go to.
int devnull()
{
  static const int fd = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  return fd;
}

// What went wrong with the output since openlst(): the print command's
// exit status (-1: it could not be started), the first I/O error of a
// printer file.
long commandexit = 0;
int fileerror = 0;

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
  commandexit = 0;
  fileerror = 0;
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
        commandexit = rc;
        if (rc != 0) debuglog("printer", printcommand() + ": exit code " + std::to_string(rc), 1);
        return rc == 0 ? 0 : 159;
      });
    } else {
      logoutput();
      commandexit = -1;
      f.assign(device);
    }
  } else {
    f.assign(device);
    if (!f.rewrite(0600)) fileerror = ioresult();
  }
  ioresult();
}

void closelst()
{
  TextFile& f = lst();
  const bool opened = f.isopen() || commandexit != 0 || fileerror != 0;
  if (f.isopen() && !f.close() && commandexit == 0 && fileerror == 0) fileerror = ioresult();
  ioresult();
  if (!opened) return;
  // Nothing printed says so; the shell's "not found" is exit status 127.
  if (commandexit == 127 || commandexit == -1)
    rfehler1(kErrPrintCommandMissing, printcommand());
  else if (commandexit != 0)
    rfehler1(kErrPrintCommandFailed, printcommand());
  else if (fileerror != 0)
    rfehler1(kErrPrintFile, shownpath(f.name()) + ": " + ioerror(fileerror, "I/O error #" + std::to_string(fileerror)));
  commandexit = 0;
  fileerror = 0;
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
