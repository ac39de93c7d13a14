// The menu engine: the menu bar in the first screen row and pull-down menus
// nested up to four levels below it. Every menu is one line of text (the
// table `menu`, filled from the language resource file); the engine parses
// it into entries, drops hidden entries, greys out disabled ones, draws
// the bar and the pull-downs, runs keys and mouse, and returns the number
// of the chosen entry (menu number × 16 + item).
//
// Menu text: the menu's name, then one entry per comma. An entry is three
// hexadecimal digits (its number), an optional "!" (choosing it keeps the
// menu open), its text with "^" before the hot-key letter, and optionally
// F9h and the decimal number of the sub-menu it opens. "-" alone is a
// separator line.
//
// Everything here is module state of the main thread; resetmenus() puts it
// back to its start for tests.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "base/seam.h"
#include "ui/keys.h"

namespace dunrik {

inline constexpr int kMenuCount = 44;  // menus 0..43; 43 is the second page of menu 2
inline constexpr int kMaxMainEntries = 10;

// One parsed entry.
struct mprec {
  std::string mstr;       // the shown text, at most 30 characters
  std::uint8_t hpos = 0;  // position of the hot-key letter in mstr (1-based), 0 = none
  char hkey = '\xff';     // the hot-key letter upper-cased; FFh = none
  bool enabled = true;
  std::uint8_t chain = 0;  // sub-menu this entry opens, 0 = none
  bool keep = false;       // choosing it keeps the menu open
  std::int32_t mpnr = 0;   // entry number
};
// Entries 1..n; element 0 is unused.
using menuarray = std::vector<mprec>;

extern std::array<std::string, kMenuCount> menu;           // the menu texts
extern std::array<std::uint8_t, kMenuCount> menupos;       // last highlighted entry (1)
extern std::array<std::uint16_t, kMenuCount> menable;      // bit i set: item i disabled
extern std::array<std::uint8_t, kMenuCount> checker;       // entry with a check mark, 0 none
extern std::int32_t main_n;                                // entries of the bar
struct MainRange {
  std::uint8_t first = 0, last = 0;  // screen columns of a main entry
};
extern std::array<MainRange, kMaxMainEntries + 1> mainrange;  // [1..10]
extern std::array<std::int32_t, kMaxMainEntries + 1> hmpos;   // [1..10]: column of the text
extern std::uint8_t menulevel;                 // depth of the pull-down being run (0 the bar)
extern std::array<std::uint8_t, 5> menustack;  // entry chosen at each level
extern std::uint8_t menulast;                  // level of the last choice
extern bool menurestart;  // the next getmenu(0) replays the path of the last choice
// Entries the user has hidden: hidden[0 .. anzhidden-1], sorted ascending.
extern std::vector<std::int16_t> hidden;
extern std::int16_t anzhidden;

// The menu colours per level (0 the bar, 1-3 pull-downs), handed over by
// the colour set-up; and the head-line colour of the template window.
struct MenuColours {
  std::array<std::uint8_t, 4> menu{}, high{}, inv{}, invhi{}, dis{}, seldis{};
  std::uint8_t edithead = 0x70;
};
extern MenuColours menucolours;

// What the engine asks of the floors above. The program answers every
// question with one final class; the null answers are the engine alone: no
// view in front, no configured programs, the template entries without an
// editor or a file-name dialog. The help page and the screen blanking are
// the engine's own and done here unless a test watches them.
class MenuAnswers {
 public:
  virtual ~MenuAnswers() = default;
  // The browser's view in front (main entry 3 is disabled in view 20).
  virtual int aktdispmode() = 0;
  // Number of configured programs on the first page of the extra menu.
  virtual int extraprogs() = 0;
  // The template entries: edit a template file, a signature file; ask for
  // a file name (title, mask; false on Esc).
  virtual void editfile(const std::string& fn) = 0;
  virtual void sigedit(const std::string& fn) = 0;
  virtual bool readfilename(const std::string& title, const std::string& mask, std::string& fn) = 0;
  // Sets the help page of the current entry on the help-page stack.
  virtual void hlp(int page);
  // Screen blanking for blind users around first-level pull-downs.
  virtual void blindon(bool total);
  virtual void blindoff();
};

class NullMenuAnswers : public MenuAnswers {
 public:
  int aktdispmode() override { return 0; }
  int extraprogs() override { return 0; }
  void editfile(const std::string&) override {}
  void sigedit(const std::string&) override {}
  bool readfilename(const std::string&, const std::string&, std::string&) override { return false; }
};

extern Seam<MenuAnswers> menuanswers;

// Parses menu[nr] into ma[1..n] (menu 2 with menu 43 appended). Without
// nummern no entry number is read and every entry is enabled.
void splitmenu(std::uint8_t nr, menuarray& ma, std::int32_t& n, bool nummern);
// Whether an entry is left out of its menu.
bool menuhidden(std::int32_t mpnr);
// The help page of an entry: 10000 + menu × 100 + item.
int menuhelppage(std::int32_t mpnr);
// Draws the bar with main entry nr highlighted (0: none).
void showmain(std::int8_t nr);
// The hot key of the main entry covering column p; "\0" when none does.
taste mainkey(std::uint8_t p);
// Forgets the parsed bar (it is parsed again when next drawn).
void freemain();
void setenable(std::uint8_t mnu, std::uint8_t nr, bool flag);
// Replaces the text of entry nr of the menu whose name begins with mnu
// (any case); anew begins with the entry's three digits.
void setmenup(std::string_view mnu, std::uint8_t nr, std::string_view anew);
void setmenupos(std::string_view mnu, std::uint8_t newpos);
// Item 6 of the menu "Extrakt" shows the extract format in use.
void setextraktmenu();
// Runs menu nr (0 the bar, opened by enterkey; x, y the corner of a
// pull-down). Result: the chosen number, 0 (Esc, empty menu, entry without
// number), -1 / -2 (Left / Right in a pull-down; -2 also Alt-F4), -3 (a
// click outside the menu).
std::int32_t getmenu(std::uint8_t nr, const taste& enterkey, std::int32_t x, std::int32_t y);
// What a keeping entry does.
void menu_keep(std::int32_t m);

// Start state of the unit (for tests): empty texts, positions 1, nothing
// disabled, check marks of menus 11 and 13, no hidden entries, no hooks,
// the default menu colours.
void resetmenus();

}  // namespace dunrik
