/*
 * Converts a timing-list line to a TimeRec and back by fixed character positions, leaving alone
 * the fields that have no column.
 */
#include "netcall/timingrec.h"

#include "base/numfmt.h"
#include "base/settings.h"

namespace dunrik {

void str2time(const std::string& line, TimeRec& tr)
{
  std::string s = line;
  if (s.size() < 36) s.resize(36, ' ');
  tr.active = s[0] == '+';
  tr.von = s.substr(2, 5);
  tr.bis = s.substr(8, 5);
  tr.vond = s.substr(14, 6);
  tr.bisd = s.substr(21, 6);
  // Monday is at index 28, Sunday at 34; wotag[0] stays unused.
  for (int i = 1; i <= 7; ++i) tr.wotag[static_cast<std::size_t>(i)] = s[static_cast<std::size_t>(27 + i)] != ' ';
  tr.action = s.size() > 36 ? s.substr(36, 80) : std::string();
}

std::string time2str(const TimeRec& tr)
{
  // Nothing is padded: times need 5 characters and dates 6, or str2time misreads the columns.
  std::string s = std::string(tr.active ? "+" : " ") + " " + tr.von + " " + tr.bis + " " + tr.vond + " " + tr.bisd + " ";
  for (int i = 1; i <= 7; ++i) s += tr.wotag[static_cast<std::size_t>(i)] ? kDayMark : ' ';
  return s + " " + tr.action;
}

std::string timingfile(std::int32_t nr) { return ownpath + "TIMING." + strs(nr); }

}  // namespace dunrik
