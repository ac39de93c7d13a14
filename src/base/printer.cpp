#include "base/printer.h"

#include "base/fileio.h"
#include "base/settings.h"
#include "platform/system.h"

namespace dunrik {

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
    long pid;
    int fd = syspipeto(printcommand(), pid);
    if (fd >= 0)
      f.attachwriter(fd, device, [pid] { return syswait(pid) == 0 ? 0 : 159; });
    else
      f.assign(device);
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
