#include "base/clip.h"

#include <unistd.h>

#include <cstdio>

#include "base/debug.h"
#include "base/fileio.h"
#include "platform/dosfile.h"
#include "platform/path.h"

namespace dunrik {

std::string clipfilename() { return basetemppath() + "CLIPBRD.TEMP"; }

std::string clip2string()
{
  TextFile f(clipfilename());
  std::string line;
  if (f.reset()) f.readln(line);
  ioresult();
  return line;
}

void string2clip(const std::string& str)
{
  std::string target = clipfilename();
  std::string dir, name, ext;
  fsplit(target, dir, name, ext);
  std::string tmp = tempextfile(dir, "clip", ".tmp");  // created 0600
  if (tmp.empty()) return;
  TextFile f(tmp);
  bool ok = f.rewrite(0600) && f.writeln(str) && f.close();
  ioresult();
  if (!ok || std::rename(dospath(tmp).c_str(), dospath(target).c_str()) != 0)
    ::unlink(dospath(tmp).c_str());
}

void filetoclip(const std::string& fn)
{
  if (!existf(fn)) return;
  debuglog("clip", "FileToClip (UseClipFile), fn:<" + fn + ">", 4);
  copyfile(fn, clipfilename());
}

bool cliptofile(const std::string& fn)
{
  std::string clip = clipfilename();
  if (!existf(clip)) return false;
  if (copyfile(clip, fn)) return true;
  ::unlink(dospath(fn).c_str());
  return false;
}

}  // namespace dunrik
