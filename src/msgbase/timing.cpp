#include "msgbase/timing.h"

#include <filesystem>

#include "base/numfmt.h"
#include "base/settings.h"
#include "base/strings.h"
#include "platform/dosfile.h"
#include "platform/fileenv.h"
#include "platform/path.h"

namespace dunrik {

bool wrtiming(const std::string& s)
{
  std::string key = s;
  upstring(key);
  const std::string d = date(), t = time();
  const std::string line = trim(key) + "=" + d.substr(0, 6) + d.substr(d.size() - 2) + " " + t.substr(0, 5);
  const std::string fn = ownpath + "TIMING.DAT";
  const std::string tmp = ownpath + "timing.$$$";
  std::vector<std::string> lines;
  bool replaced = false;
  TextFile in(fn);
  if (in.reset()) {
    for (std::string l; in.readln(l);) {
      if (l.compare(0, key.size() + 1, key + "=") == 0) {
        l = line;
        replaced = true;
      }
      lines.push_back(l);
    }
    in.close();
  }
  ioresult();
  if (!replaced) lines.push_back(line);
  // Written whole into the work file, then switched over: a failed write
  // leaves the previous file as it was.
  TextFile out(tmp);
  bool ok = out.rewrite(0644);
  for (size_t i = 0; ok && i < lines.size(); ++i) ok = out.write(lines[i] + "\r\n");
  ok = out.close() && ok;
  ok = ioresult() == 0 && ok;
  if (ok) ok = fileenv().rename(dospath(tmp), dospath(fn)) == 0;
  if (!ok) {
    std::error_code ec;
    std::filesystem::remove(dospath(tmp), ec);
  }
  return ok;
}

}  // namespace dunrik
