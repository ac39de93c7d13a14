/*
 * Keeps the clipboard in one file whose path is built anew on each call, and moves text or whole
 * files in and out of it.
 */
#include "base/clip.h"

#include <unistd.h>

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
  replacelines(clipfilename(), {str}, 0600);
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
  // When the copy fails, fn is removed even if it existed before the call.
  if (copyfile(clip, fn)) return true;
  ::unlink(dospath(fn).c_str());
  return false;
}

}  // namespace dunrik
