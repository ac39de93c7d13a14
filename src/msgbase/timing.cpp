#include "msgbase/timing.h"

#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "app/settings.h"
#include "base/numfmt.h"
#include "base/strings.h"
#include "platform/path.h"

namespace dunrik {

void wrtiming(const std::string& s)
{
  std::string key = s;
  upstring(key);
  const std::string d = date(), t = time();
  const std::string line = trim(key) + "=" + d.substr(0, 6) + d.substr(d.size() - 2) + " " + t.substr(0, 5);
  const std::string fn = dospath(ownpath + "TIMING.DAT");
  const std::string tmp = dospath(ownpath + "timing.$$$");
  if (!std::filesystem::exists(fn)) {
    std::ofstream f(fn, std::ios::binary | std::ios::trunc);
    f << line << "\r\n";
    return;
  }
  bool replaced = false;
  {
    std::ifstream in(fn, std::ios::binary);
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    for (std::string l; std::getline(in, l);) {
      if (!l.empty() && l.back() == '\r') l.pop_back();
      if (l.compare(0, key.size() + 1, key + "=") == 0) {
        out << line << "\r\n";
        replaced = true;
      } else {
        out << l << "\r\n";
      }
    }
    if (!replaced) out << line << "\r\n";
    out.close();
    if (!out) {
      // The old file stays as it was.
      std::error_code ec;
      std::filesystem::remove(tmp, ec);
      throw std::runtime_error("TIMING.DAT: cannot write " + tmp);
    }
  }
  std::filesystem::rename(tmp, fn);
}

}  // namespace dunrik
