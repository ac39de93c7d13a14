// The memory, disk and database boxes of the statistics menu.
#include "browser/sysstats.h"

#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "app/boxes.h"
#include "app/colours.h"
#include "base/numfmt.h"
#include "base/resource.h"
#include "base/settings.h"
#include "base/strings.h"
#include "base/uihooks.h"
#include "msgbase/schema.h"
#include "platform/path.h"
#include "platform/system.h"
#include "ui/cursor.h"
#include "ui/screenoutput.h"

namespace dunrik {

// Collects disk, file and table figures at the moment of the call and draws them into message
// boxes. The box commands share one course: msgbox returns the corner, texts are written at
// offsets from it, wait holds the box until a key, then the box and the text resource are
// released. Number formatting sits in small functions that return text and touch no screen. Table
// handles held by the program are borrowed, and other tables are opened just for the reading.
int64_t dwspace(const std::string& dir)
{
  namespace fs = std::filesystem;
  const std::string path = dir.empty() ? std::string(".") : dospath(dir);
  int64_t sum = 0;
  std::error_code ec;
  // An error on opening or advancing ends the loop, so a missing directory gives 0.
  for (fs::directory_iterator it(path, ec), end; !ec && it != end; it.increment(ec)) {
    struct stat st {};
    // lstat counts a symbolic link with its own size, not its target's.
    if (::lstat(it->path().c_str(), &st) == 0 && !S_ISDIR(st.st_mode)) sum += st.st_size;
  }
  return sum;
}

std::string megabytes(int64_t bytes)
{
  char buf[40];
  // Integer division drops the rest: 5767168 bytes (5.5 MB) show as 5.
  std::snprintf(buf, sizeof buf, "%8lld MB", static_cast<long long>(bytes / 1024 / 1024));
  return buf;
}

int32_t prozent(int32_t records, int32_t physrecs)
{
  if (physrecs <= 0) return 100;
  // Adding half the divisor rounds to nearest: 2 of 3 gives (400 + 3) / 6 = 67. The product is
  // 64-bit because records * 200 can exceed 32 bits.
  return static_cast<int32_t>((static_cast<int64_t>(records) * 200 + physrecs) / (2 * physrecs));
}

std::string databaseline(const std::string& name, int32_t records, int32_t fill, int64_t size)
{
  char buf[80];
  std::snprintf(buf, sizeof buf, "%12s%8d%12d%%", fileuppercase(name).c_str(), records, fill);
  return buf + strsrnp(static_cast<double>(size), 13, 0);
}

void memstat()
{
  int x = 0, y = 0;
  msgbox(45, 11, getres2(500, 1), x, y);
  attrtxt(col.colmboxhigh);
  const std::string drive = "     " + getres2(500, 8) + " " + ownpath.substr(0, 2);
  // The leading blanks and the cut to the last 8 characters right-align the drive text.
  wrt(x + 21, y + 2, "RAM         " + drive.substr(drive.size() > 8 ? drive.size() - 8 : 0));
  wrt(x + 4, y + 4, getres2(500, 2));
  wrt(x + 4, y + 5, "Tamrix");
  wrt(x + 4, y + 6, getres2(500, 4));
  wrt(x + 4, y + 8, "DOS" + getres2(500, 7));
  attrtxt(col.colmbox);
  const int64_t size = disksize("."), free = diskfree(".");
  // A negative size is shown as 0 MB.
  wrt(x + 31, y + 4, megabytes(size < 0 ? 0 : size));
  wrt(x + 31, y + 6, megabytes(free < 0 ? 0 : free));
  wrt(x + 31, y + 5, megabytes(dwspace("") + dwspace("FIDO\\") + dwspace("FILES\\") + dwspace("SPOOL\\")));
  const std::string more = "     " + getres2(500, 10);
  wrt(x + 30, y + 9, more.substr(more.size() > 7 ? more.size() - 7 : 0) + "...");
  wait(curoff);
  closebox();
  freeres();
}

void fragstat()
{
  int x = 0, y = 0;
  msgbox(60, 12, getres2(738, 1), x, y);
  attrtxt(col.colmbox);
  wrt(x + 5, y + 2, getres2(738, 2));
  int64_t blocks = 0, bytes = 0;
  for (int c = 0; c <= 9; ++c) {
    int32_t size = 0, anz = 0, gsize = 0;
    dbgetfrag(ubase, static_cast<uint8_t>(c), size, anz, gsize);
    char buf[40];
    std::snprintf(buf, sizeof buf, "%7d%8d%9d", size, anz, gsize);
    // Two columns of five rows: c = 7 lands at x + 32, y + 6.
    wrt(x + 2 + 30 * (c / 5), y + 4 + c % 5, buf);
    blocks += anz;
    bytes += gsize;
  }
  wrt(x + 4, y + 10, reps(getreps2(738, 3, std::to_string(bytes)), std::to_string(blocks)));
  wait(curoff);
  closebox();
  freeres();
}

void databasestat()
{
  int x = 0, y = 0;
  msgbox(54, 18, getres2(502, 1), x, y);
  attrtxt(col.colmboxhigh);
  wrt(x + 3, y + 2, getres2(502, 2));
  attrtxt(col.colmbox);
  const struct {
    const char* name;
    DB* held;  // the handle the program holds open, or none
  } tables[] = {{"MSGS", &mbase},      {"BRETTER", &bbase}, {"USER", &ubase},     {"BOXEN", nullptr},
                {"GRUPPEN", nullptr},  {"SYSTEME", nullptr}, {"AUTOMSG", nullptr}, {"PSEUDOS", nullptr},
                {"BEZUEGE", &bezbase}, {"MIMETYP", &mimebase}};
  int row = 4;
  for (const auto& t : tables) {
    const std::string file = msgbasefile(t.name);
    DB d = t.held ? *t.held : nullptr;
    // Only a handle opened here is closed below; a held one stays open for its users.
    const bool own = !d;
    if (own) dbopen(d, file, 0);
    struct stat st {};
    const int64_t size = ::stat(dospath(file + ".DB1").c_str(), &st) == 0 ? st.st_size : 0;
    wrt(x + 3, y + row++, databaseline(t.name, dbreccount(d), prozent(dbreccount(d), dbphysrecs(d)), size));
    if (own) dbclose(d);
  }
  wrt(x + 3, y + 15, getres(12));
  wait(curoff);
  closebox();
  freeres();
}

}  // namespace dunrik
