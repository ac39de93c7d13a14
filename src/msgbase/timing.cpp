/*
 * Records when a job last ran by reading all lines of the file, exchanging or appending the line
 * of one key, and writing the whole list back.
 */
#include "msgbase/timing.h"

#include "base/fileio.h"
#include "base/numfmt.h"
#include "base/settings.h"
#include "base/strings.h"
#include "platform/dosfile.h"
#include "platform/path.h"

namespace dunrik {

bool wrtiming(const std::string& s)
{
  std::string key = s;
  upstring(key);
  const std::string d = date(), t = time();
  // The century is cut out: "05.03.2026" becomes "05.03.26", and the time keeps its first five
  // characters.
  const std::string line = trim(key) + "=" + d.substr(0, 6) + d.substr(d.size() - 2) + " " + t.substr(0, 5);
  const std::string fn = ownpath + "TIMING.DAT";
  std::vector<std::string> lines;
  bool replaced = false;
  TextFile in(fn);
  if (in.reset()) {
    for (std::string l; in.readln(l);) {
      // The "=" belongs to the comparison, so "PACK" does not match a line of "PACKER".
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
  // Replaced whole: a failed write leaves the previous file as it was.
  return replacelines(fn, lines, 0644);
}

}  // namespace dunrik
