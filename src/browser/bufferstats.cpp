// The unsent-buffer box: per server the messages and bytes waiting in its
// ".PP" and ".EPP" buffers, and one line for all Fido crash buffers.
// Nothing is changed.
#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "app/boxes.h"
#include "app/colours.h"
#include "base/numfmt.h"
#include "base/resource.h"
#include "base/settings.h"
#include "base/strings.h"
#include "base/uihooks.h"
#include "browser/statistics.h"
#include "database/database.h"
#include "database/dbtable.h"
#include "msgbase/addresses.h"
#include "msgbase/buffercheck.h"
#include "msgbase/schema.h"
#include "platform/path.h"
#include "ui/cursor.h"
#include "ui/screenoutput.h"

namespace dunrik {

namespace {

constexpr std::size_t kMaxEntries = 40;

// The files of dir whose extension is ext (any case), with their sizes.
std::vector<std::pair<std::string, int64_t>> filesof(const std::string& dir, const std::string& ext)
{
  std::vector<std::pair<std::string, int64_t>> files;
  // With an error code, a directory that can't be opened gives an empty list and no exception.
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(dospath(dir), ec)) {
    std::error_code fe;
    if (!e.is_regular_file(fe)) continue;
    const std::string name = e.path().filename().string();
    const std::size_t dot = name.find('.');
    // The extension runs from the first dot, so "A.B.PP" has ".B.PP" and does not match ".PP". The
    // name is raised to upper case but ext is not, so callers must pass ext in capitals.
    if (dot == std::string::npos || upper437(name.substr(dot)) != ext) continue;
    files.emplace_back(name, static_cast<int64_t>(e.file_size(fe)));
  }
  return files;
}

}  // namespace

// Pairs the two buffers of a server by the file name before the dot. The limit follows the screen:
// 25 lines give 15 entries, 60 lines would give 50 and are held to 40. It is at least 1, so an
// empty list never reaches pop_back below.
std::vector<PPEntry> collectbuffers(const std::string& dir, int32_t screenlines, bool& more)
{
  // the table holds 40 entries, whatever the screen's height
  const std::size_t limit =
      std::min<std::size_t>(kMaxEntries, static_cast<std::size_t>(std::max<int32_t>(screenlines - 10, 1)));
  std::vector<PPEntry> entries;
  for (const auto& [name, size] : filesof(dir, ".PP")) {
    if (entries.size() >= limit) break;
    // Leaves out empty files and also those whose size could not be read, which filesof reports as
    // -1.
    if (size > 0) entries.push_back({name.substr(0, name.find('.')), size, 0});
  }
  for (const auto& [name, size] : filesof(dir, ".EPP")) {
    if (size <= 0) continue;
    const std::string base = name.substr(0, name.find('.'));
    auto it = std::find_if(entries.begin(), entries.end(), [&](const PPEntry& e) { return e.name == base; });
    if (it == entries.end()) {
      if (entries.size() >= limit) break;
      entries.push_back({base, 0, 0});
      // push_back may move the vector's storage, so the iterator is taken anew before esize is
      // written through it.
      it = entries.end() - 1;
    }
    it->esize = size;
  }
  // A list that has reached the limit gives up its last entry and sets more, which uv_stat shows
  // as "...". With a limit of 15, 14 entries remain. The entry goes before the sort, so it is the
  // one collected last and not the last by name.
  more = entries.size() + 1 > limit;
  if (more) entries.pop_back();
  std::sort(entries.begin(), entries.end(), [](const PPEntry& a, const PPEntry& b) { return a.name < b.name; });
  return entries;
}

// Builds one row of the box. A negative count from either buffer puts a message in place of the
// numbers. Without ".EPP" messages the count takes 12 columns and the size 15; with them the
// counts take 8 + 3 + 5 = 16 and the size 11, so both forms add up to 27 and the sizes stay
// aligned.
std::string bufferline(const std::string& box, int32_t msgs, int32_t emsgs, int64_t psize, int64_t esize,
                       int64_t attsize, int64_t eattsize)
{
  std::string line = forms(box, 11);
  char buf[32];
  if (msgs < 0 || emsgs < 0) return line + sp(6) + getres2(2611, 4);
  if (emsgs == 0) {
    std::snprintf(buf, sizeof buf, "%12d", msgs);
    return line + buf + strsrnp(static_cast<double>(psize + attsize), 15, 0);
  }
  std::snprintf(buf, sizeof buf, "%8d + %-5d", msgs, emsgs);
  return line + buf + strsrnp(static_cast<double>(psize + attsize + esize + eattsize), 11, 0);
}

void uv_stat()
{
  bool more = false;
  const std::vector<PPEntry> entries = collectbuffers(ownpath, screenlines, more);
  const auto crash = filesof(ownpath, ".CP");
  if (entries.empty() && crash.empty()) {
    hinweis(getres(2610));
    return;
  }
  // The 7 covers the frame, heading, blank rows, the "..." row and the key prompt. Three servers
  // and a crash line give 11: the rows run from y + 3 to y + 6, "..." may stand on y + 7 and the
  // prompt on y + 8.
  const int height = static_cast<int>(entries.size()) + 7 + (crash.empty() ? 0 : 1);
  int x = 0, y = 0;
  msgbox(46, height, getres2(2611, 1), x, y);
  attrtxt(col.colmboxhigh);
  wrt(x + 2, y + 1, getres2(2611, 2));
  attrtxt(col.colmbox);
  int row = y + 3;
  {
    DbTable d(msgbasefile("BOXEN"), dbFlagIndexed);
    for (const PPEntry& e : entries) {
      int64_t att = 0, eatt = 0;
      // Besides the count, testpuffer fills att with a further size, which bufferline adds to that
      // of the file.
      const int32_t msgs = testpuffer(ownpath + e.name + ".PP", false, att);
      const int32_t emsgs = testpuffer(ownpath + e.name + ".EPP", false, eatt);
      wrt(x + 2, row++, bufferline(file_box(d, e.name), msgs, emsgs, e.psize, e.esize, att, eatt));
    }
    d.close();
  }
  if (!crash.empty()) {
    int64_t msgs = 0, bytes = 0;
    for (const auto& [name, size] : crash) {
      int64_t att = 0;
      // A negative count is taken as 0, so one bad file can't lower the sum of the others.
      msgs += std::max<int32_t>(0, testpuffer(ownpath + name, false, att));
      bytes += size + att;
    }
    wrt(x + 2, row++, forms(getres2(2611, 3), 16) + statnum(msgs, 7) + strsrnp(static_cast<double>(bytes), 15, 0));
  }
  if (more) wrt(x + 2, row, "...");
  wrt(x + 2, row + 1, getres(12));
  dunrik::wait(curoff);
  closebox();
}

}  // namespace dunrik
