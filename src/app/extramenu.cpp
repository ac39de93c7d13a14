/*
 * Builds the menu strings and loads the list of hidden entries. setmenus() loads the resource
 * lines first and then lets zusatz_menue() replace menu 2 and add menu 43 from the function-key
 * labels, so fkeys and screenlines should be set by then. readmenudat() works independently and
 * starts from an empty list, which is also the result when the file is absent or does not fit.
 */
#include "app/extramenu.h"

#include <algorithm>

#include "app/cmdline.h"
#include "base/fileio.h"
#include "base/numfmt.h"
#include "base/resource.h"
#include "base/settings.h"
#include "database/dberror.h"
#include "platform/dosfile.h"
#include "platform/path.h"
#include "ui/menu.h"

namespace dunrik {

namespace {

// Sets 0 and 4 of the function-key programs: the two pages of the menu.
constexpr int kFirstPage = 0;
constexpr int kSecondPage = 4;
// Entry numbers of the programs: 37 to 46 (hexadecimal "025" to "02E").
constexpr int kFirstEntry = 36;

// For i = 1 and the label "Foo" this gives ",025Foo".
std::string entry(int i, const std::string& label) { return "," + fnupper(hex(i + kFirstEntry, 3)) + label; }

}  // namespace

void setmenus()
{
  for (int i = 0; i <= 42; ++i) menu[i] = getres2(10, i);
  zusatz_menue();
  freeres();
}

void freemenus()
{
  for (auto& m : menu) m.clear();
}

void zusatz_menue()
{
  menu[2].clear();
  menu[43].clear();
  std::string s;
  size_t w = 14;
  for (int i = 1; i <= 10; ++i) {
    const std::string& m = fkeys[kFirstPage][i - 1].menue;
    if (m.empty()) continue;
    s += entry(i, m);
    // A '^' in the label takes no column, hence one less. For labels under 3 characters the
    // unsigned subtraction may wrap, so the next line uses 0 instead.
    const size_t len = m.find('^') != std::string::npos ? m.size() - 3 : m.size() - 2;
    w = std::max(w, m.size() < 3 ? size_t{0} : len);
  }
  const bool firstused = !s.empty();
  if (firstused) s += ",-";
  std::string fixed = getres2(10, 100);
  if (fixed.size() < w + 4) fixed.resize(w + 4, ' ');
  menu[2] = "Zusatz," + fixed + "@K," + getres2(10, 101) + s;
  s.clear();
  const int last = screenlines == 25 ? 9 : 10;
  for (int i = 1; i <= last; ++i) {
    const std::string& m = fkeys[kSecondPage][i - 1].menue;
    if (!m.empty()) s += entry(i, m);
  }
  // One separator precedes the programs: it closes menu[2] if the first page has any, otherwise it
  // opens menu[43].
  if (!firstused && !s.empty()) s += ",-";
  menu[43] = s;
}

int extraprogs()
{
  return static_cast<int>(std::count_if(fkeys[kFirstPage].begin(), fkeys[kFirstPage].end(),
                                        [](const FKeyEntry& e) { return !e.menue.empty(); }));
}

void readmenudat()
{
  anzhidden = 0;
  hidden.clear();
  if (parmenu) return;
  // The literal is split because the 'd' would otherwise be read as part of the hexadecimal
  // escape.
  dblog("-- Men\x81" "datei einlesen");
  DosFile f(ownpath + kMenuFile);
  if (!f.reset(1, fmRead)) {
    ioresult();
    return;
  }
  unsigned char buf[4];
  const std::int64_t size = f.filesize();
  if (f.blockread(buf, 2) == 2 && (buf[0] | buf[1] << 8) == 1 && f.blockread(buf, 2) == 2) {
    std::int32_t n = static_cast<std::int16_t>(buf[0] | buf[1] << 8);
    // The two header words are subtracted: a 10-byte file has room for 10 / 2 - 2 = 3 entries,
    // even if it claims 9. A negative count becomes 0.
    n = std::clamp<std::int64_t>(n, 0, std::min<std::int64_t>(kMaxHiddenEntries, size / 2 - 2));
    std::vector<unsigned char> data(static_cast<size_t>(n) * 2);
    if (n > 0 && f.blockread(data.data(), data.size()) == data.size()) {
      for (std::int32_t i = 0; i < n; ++i)
        hidden.push_back(static_cast<std::int16_t>(data[2 * i] | data[2 * i + 1] << 8));
      anzhidden = static_cast<std::int16_t>(n);
    }
  }
  f.close();
  ioresult();
  std::sort(hidden.begin(), hidden.end());
}

}  // namespace dunrik
