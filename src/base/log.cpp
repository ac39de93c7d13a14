/*
 * Filters lines by level and keeps the name and flags of a log whose open() gives false, so a line
 * that passes the filter still ends there.
 */
#include "base/log.h"

#include <algorithm>

namespace dunrik {

TLog::~TLog()
{
  if (fcanwrite_ && floglevel_ > 0 && TLog::open()) TLog::close();
}

void TLog::pfilename(const std::string& fn)
{
  if (fn == ffilename_) return;
  open();
  ffilename_ = fn;
  fcanwrite_ = true;
  ffirstlog_ = true;
}

void TLog::ploglevel(long l) { floglevel_ = std::clamp(l, 0L, 4L); }

// Lines of level 0 or below are dropped even at log level 0, where 1 passes.
void TLog::log(long l, const std::string& s)
{
  if (l <= 0 || !fcanwrite_) return;
  l = std::min(l, 4L);
  if (l < floglevel_) return;
  if (!fisopen_) fisopen_ = open();
  (void)s;  // nothing is written: the log never opens
}

void TLogModul::log(long l, const std::string& s) { TLog::log(l, "[" + fmodulname_ + "] " + s); }

}  // namespace dunrik
