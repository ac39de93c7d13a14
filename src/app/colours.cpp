/*
 * Keeps the program's colours in one global record, fills it with built-in values, loads and saves
 * it as "group=values" lines, and hands it on to the user interface. Reader and writer get their
 * fields from the same pointer lists, so the order inside a list is the file format.
 * defaultcolors() has to run before readcolors(), because the file changes only the fields it
 * gives values for. setcolors() has to run after any change to the record, as the receivers work
 * with their own copies.
 */
#include "app/colours.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "base/settings.h"
#include "base/uihooks.h"
#include "base/fileio.h"
#include "base/resource.h"
#include "database/dberror.h"
#include "platform/dosfile.h"
#include "platform/path.h"
#include "ui/helpkeys.h"
#include "ui/helpview.h"
#include "ui/keyhelp.h"
#include "ui/menu.h"
#include "base/resets.h"

namespace dunrik {

// Shared by all functions here. Zero means black on black, so nothing is legible until the
// defaults or a file have filled it.
ColRec col;
ColourReceivers colourreceivers;

namespace {

// The groups of the colour file, in the order the writer writes them after
// the four menu groups; each assigns its fields in order.
struct Group {
  const char* name;  // as written; the reader compares it lower-cased
  // Only Sel1 limits this: it has five fields but four are written, so colselbarhigh can be read
  // from a file but is not saved.
  int written;       // values the writer writes (-1: all)
};
// The index in this table is the case number in groupfields(). A new group needs its entry and its
// case at the same place, or values land in the wrong fields.
constexpr Group kGroups[] = {
    {"Hotkeys", -1}, {"Trennlinien", -1}, {"Bretter", -1}, {"Msgs", -1},      {"MBox", -1},
    {"Dialog", -1},  {"Sel1", 4},         {"Sel2", -1},    {"Buttons", -1},   {"Utility", -1},
    {"Hilfe", -1},   {"Lister", -1},      {"Editor", -1},  {"Quotes", -1},    {"ArcViewer", -1},
    {"Maps", -1},    {"Mailer", -1},      {"Border", -1},  {"Priority", -1},
};

// The fields of a group: a menu group ("menue0" .. "menue3") when level is
// 0..3, else group g of kGroups.
std::vector<std::uint8_t*> menufields(ColRec& c, int level)
{
  // The pointers lead into c itself, so writing through them changes the record, and they are
  // valid only as long as c lives. Both field functions work this way.
  return {&c.colmenu[level],    &c.colmenuhigh[level], &c.colmenuinv[level],
          &c.colmenuinvhi[level], &c.colmenudis[level], &c.colmenuseldis[level]};
}

std::vector<std::uint8_t*> groupfields(ColRec& c, int g)
{
  switch (g) {
    case 0: return {&c.colkeys, &c.colkeyshigh, &c.colkeysact, &c.colkeysacthi};
    case 1: return {&c.coltline};
    case 2: return {&c.colbretter, &c.colbretterinv, &c.colbretterhi, &c.colbrettertr};
    case 3:
      return {&c.colmsgs, &c.colmsgshigh, &c.colmsgsinv, &c.colmsgsinfo, &c.colmsgsuser, &c.colmsgsinvuser};
    case 4: return {&c.colmbox, &c.colmboxrahmen, &c.colmboxhigh};
    case 5:
      return {&c.coldialog,    &c.coldiarahmen, &c.coldiahigh,   &c.coldiainp,    &c.coldiamarked,
              &c.coldiaarrows, &c.coldiasel,    &c.coldiaselbar, &c.coldiabuttons};
    case 6: return {&c.colselbox, &c.colselrahmen, &c.colselhigh, &c.colselbar, &c.colselbarhigh};
    case 7: return {&c.colsel2box, &c.colsel2rahmen, &c.colsel2high, &c.colsel2bar};
    case 8: return {&c.colbutton, &c.colbuttonhigh, &c.colbuttonarr};
    case 9: return {&c.colutility, &c.colutihigh, &c.colutiinv};
    case 10: return {&c.colhelp, &c.colhelphigh, &c.colhelpqvw, &c.colhelpslqvw};
    case 11:
      // New fields belong at the end of a list: values are matched by position, so one inserted in
      // the middle would shift the meaning of existing colour files.
      return {&c.collisttext,     &c.collistmarked,  &c.collistselbar, &c.collistfound,
              &c.colliststatus,   &c.collistquote[1], &c.collistscroll, &c.collistheader,
              &c.collisthigh,     &c.collistqhigh[1], &c.collistheaderhigh, &c.collistsignatur};
    case 12:
      return {&c.coledittext,     &c.coleditmarked, &c.coleditstatus, &c.coleditmessage,
              &c.coledithead,     &c.coleditquote[1], &c.coleditendmark, &c.coleditmenu,
              &c.coleditmenuhi,   &c.coleditmenuinv, &c.coledithiinv};
    case 13: {
      // Quote level 1 belongs to the Lister and Editor groups, so this one holds levels 2 to 9
      // three times over, 24 values in all. The ninth value, for example, is collistqhigh[2]. This
      // stays below the limit of 30 in colourvalues().
      std::vector<std::uint8_t*> f;
      for (int i = 2; i <= 9; ++i) f.push_back(&c.collistquote[i]);
      for (int i = 2; i <= 9; ++i) f.push_back(&c.collistqhigh[i]);
      for (int i = 2; i <= 9; ++i) f.push_back(&c.coleditquote[i]);
      return f;
    }
    case 14: return {&c.colarcstat};
    case 15: return {&c.colmapsbest};
    case 16: return {&c.colmailer, &c.colmailerhigh, &c.colmailerhi2};
    case 17: return {&c.colborder};
    case 18: return {&c.colmsgsprio1, &c.colmsgsprio2, &c.colmsgsprio4, &c.colmsgsprio5};
  }
  return {};
}

// Counts every control character as blank, so tabs and a carriage return at the line end go too.
// The cast keeps characters from 128 up from counting as negative.
bool isblank_(char ch) { return static_cast<unsigned char>(ch) <= ' '; }

std::string_view strip(std::string_view s)
{
  while (!s.empty() && isblank_(s.front())) s.remove_prefix(1);
  while (!s.empty() && isblank_(s.back())) s.remove_suffix(1);
  return s;
}

// A colour value: decimal, or hexadecimal after "$"; nothing when it does
// not parse whole or lies outside 0..255.
bool colourvalue(std::string_view s, std::uint8_t& v)
{
  int base = 10;
  if (!s.empty() && s.front() == '$') {
    base = 16;
    s.remove_prefix(1);
  }
  // An empty text or a bare "$" is no value, and neither is anything longer than eight characters.
  if (s.empty() || s.size() > 8) return false;
  const std::string t(s);
  char* end = nullptr;
  const long n = std::strtol(t.c_str(), &end, base);
  if (end != t.c_str() + t.size() || !std::isxdigit(static_cast<unsigned char>(t.back()))) return false;
  // "$1e" gives 30, while "300" and "-1" are refused here. v is written only on success, so the
  // caller must not use it after false.
  if (n < 0 || n > 255) return false;
  v = static_cast<std::uint8_t>(n);
  return true;
}

// The kept values of the text after "=": at most 30.
std::vector<std::uint8_t> colourvalues(std::string_view text)
{
  std::vector<std::uint8_t> values;
  // The added blank ends the last value like all the others, so the loop needs no special case for
  // it. An empty text leaves just this blank and yields no values.
  std::string rest = std::string(strip(text)) + " ";
  for (;;) {
    const auto blank = rest.find(' ');
    if (blank == std::string::npos || values.size() >= 30) break;
    std::uint8_t v;
    // A word that does not parse leaves no gap: "$07 xx $30" gives two values, and $30 goes to the
    // second field of the group.
    if (colourvalue(std::string_view(rest).substr(0, blank), v)) values.push_back(v);
    rest.erase(0, blank + 1);
    // Skips a run of blanks and tabs before the next value. Only a blank ends a value, though, so
    // two numbers joined by a tab alone form one word and are dropped.
    const auto first = rest.find_first_not_of(" \t");
    rest.erase(0, first == std::string::npos ? rest.size() : first);
  }
  return values;
}

// Older colour files knew no priority colours and no highlighted header:
// those follow the plain message and header colours while they stand at
// their default.
void followdefaults(ColRec& c)
{
  if (c.colmsgsprio1 == 7 && c.colmsgsprio2 == 7 && c.colmsgsprio5 == 7 && c.colmsgs != 7)
    c.colmsgsprio1 = c.colmsgsprio2 = c.colmsgsprio4 = c.colmsgsprio5 = c.colmsgs;
  // 7 doubles as the mark for "not set", so a 7 written in the file on purpose is treated the same
  // way: with collistheader at $0b, collistheaderhigh becomes $0b too.
  if (c.collistheaderhigh == 7 && c.collistheader != 7) c.collistheaderhigh = c.collistheader;
}

std::string colorfilepath() { return ownpath + colorfilename; }

std::string hexline(const std::string& name, const std::vector<std::uint8_t*>& fields, int count)
{
  static const char hex[] = "0123456789abcdef";
  std::string line = name + "=";
  // A positive count must not exceed the number of fields, as the loop does not check it.
  const int n = count < 0 ? static_cast<int>(fields.size()) : count;
  for (int i = 0; i < n; ++i) {
    const std::uint8_t v = *fields[i];
    line += '$';
    // High half first, so 0x1e is written as "$1e ". The reader strips the blank left at the end
    // of the line.
    line += hex[v >> 4];
    line += hex[v & 15];
    line += ' ';
  }
  return line;
}

}  // namespace

// Changes only the record; nothing on the screen follows until setcolors() hands it out.
void defaultcolors()
{
  ColRec& c = col;
  c.colmenu = {0x70, 0x70, 0x70, 0x70};
  c.colmenuhigh.fill(0x74);
  c.colmenuinv.fill(0x17);
  c.colmenuinvhi.fill(0x17);
  c.colmenudis.fill(0x78);
  c.colmenuseldis.fill(0x13);
  c.colkeys = 0x03;
  c.colkeyshigh = 0x0e;
  c.colkeysact = 0x13;
  c.colkeysacthi = 0x1e;
  c.coltline = 0x04;
  c.colbretter = 0x07;
  c.colbretterinv = 0x30;
  c.colbretterhi = 0x02;
  c.colbrettertr = 0x03;
  c.colmsgs = 0x07;
  c.colmsgshigh = 0x02;
  c.colmsgsinv = 0x30;
  c.colmsgsinfo = 0x02;
  c.colmsgsuser = 0x0c;
  c.colmsgsinvuser = 0x34;
  // The priority colours and collistheaderhigh must start at 7, because followdefaults()
  // recognises an unset colour by that value.
  c.colmsgsprio1 = c.colmsgsprio2 = c.colmsgsprio4 = c.colmsgsprio5 = 0x07;
  c.colmbox = 0x70;
  c.colmboxrahmen = 0x70;
  c.colmboxhigh = 0x7f;
  c.coldialog = 0x70;
  c.coldiarahmen = 0x70;
  c.coldiahigh = 0x7e;
  c.coldiainp = 0x1e;
  c.coldiamarked = 0x2f;
  c.coldiaarrows = 0x1a;
  c.coldiasel = 0x30;
  c.coldiaselbar = 0x07;
  c.coldiabuttons = 0x8f;
  c.colselbox = 0x70;
  c.colselrahmen = 0x70;
  c.colselhigh = 0x7f;
  c.colselbar = 0x1e;
  c.colselbarhigh = 0x1f;
  c.colsel2box = 0x87;
  c.colsel2rahmen = 0x87;
  c.colsel2high = 0x8f;
  c.colsel2bar = 0x4e;
  c.colbutton = 0x17;
  c.colbuttonhigh = 0x1f;
  c.colbuttonarr = 0x1b;
  c.colutility = 0x30;
  c.colutihigh = 0x3e;
  c.colutiinv = 0x0b;
  c.colhelp = 0x70;
  c.colhelphigh = 0x7e;
  c.colhelpqvw = 0x71;
  c.colhelpslqvw = 0x30;
  c.collisttext = 0x07;
  c.collistmarked = 0x02;
  c.collistselbar = 0x30;
  c.collistfound = 0x71;
  c.colliststatus = 0x0c;
  c.collistscroll = 0x07;
  c.collistheader = 0x07;
  c.collistheaderhigh = 0x07;
  c.collisthigh = 0x0f;
  c.collistsignatur = 0x07;
  c.collistquote[0] = c.collistqhigh[0] = 0;
  // Repeats three colours over the nine quote levels: levels 1, 4 and 7 get 0x03, levels 2, 5 and
  // 8 get 0x0c, and levels 3, 6 and 9 get 0x02. Index 0 is no level and stays 0.
  for (int i = 0; i < 3; ++i) {
    c.collistquote[3 * i + 1] = 0x03;
    c.collistquote[3 * i + 2] = 0x0c;
    c.collistquote[3 * i + 3] = 0x02;
    c.collistqhigh[3 * i + 1] = 0x0b;
    c.collistqhigh[3 * i + 2] = 0x0e;
    c.collistqhigh[3 * i + 3] = 0x0a;
  }
  c.coledittext = 0x07;
  c.coleditstatus = 0x17;
  c.coleditmarked = 0x17;
  c.coleditmessage = 0x1e;
  c.coledithead = 0x70;
  // Copies the finished array, so this has to stay after the loop above.
  c.coleditquote = c.collistquote;
  c.coleditendmark = 0x07;
  c.coleditmenu = 0x70;
  c.coleditmenuhi = 0x74;
  c.coleditmenuinv = 0x17;
  c.coledithiinv = 0x17;
  c.colarcstat = 0x03;
  c.colmapsbest = 0x0c;
  c.colmailer = 0x70;
  c.colmailerhigh = 0x7f;
  c.colmailerhi2 = 0x7e;
  c.colborder = 0x00;
}

void readcolors()
{
  dblog("-- DUNRIK.COL einlesen");
  TextFile f(colorfilepath());
  // A missing file or one that cannot be opened is no error: the function returns without a
  // message and col keeps what it had.
  if (!existf(f.name()) || !f.reset()) {
    ioresult();
    return;
  }
  std::string raw;
  while (f.readln(raw)) {
    // Lowering the whole line makes group names match in any case; hexadecimal digits are not
    // affected in value.
    const std::string line = fnlower(strip(raw));
    const auto eq = line.find('=');
    if (!line.empty() && line.front() != '#' && eq != std::string::npos) {
      // The name is taken right up to the "=", so a blank before the sign becomes part of it and
      // the group is not recognised.
      const std::string name = line.substr(0, std::min<std::size_t>(20, eq));
      const auto values = colourvalues(std::string_view(line).substr(eq + 1));
      std::vector<std::uint8_t*> fields;
      bool known = false;
      // The digit is checked before it is used, as menufields() indexes arrays of four with it.
      if (name.size() == 6 && name.compare(0, 5, "menue") == 0 && name[5] >= '0' && name[5] <= '3') {
        fields = menufields(col, name[5] - '0');
        known = true;
      } else {
        for (int g = 0; g < static_cast<int>(std::size(kGroups)); ++g)
          if (name == fnlower(kGroups[g].name)) {
            fields = groupfields(col, g);
            known = true;
          }
      }
      if (known) {
        // Stops at the shorter list. "Hotkeys=$03 $0e" sets colkeys and colkeyshigh and leaves the
        // other two alone; surplus values are ignored.
        for (std::size_t i = 0; i < fields.size() && i < values.size(); ++i) *fields[i] = values[i];
      } else {
        tfehler(getres(213) + fnupper(name), 60);
      }
    }
    // Runs after each line, not once at the end. After a Msgs line the unset priority colours take
    // over its first value, and a Priority line further down, where the writer puts it, can still
    // replace them.
    followdefaults(col);
  }
  f.close();
  ioresult();
}

bool savecolors()
{
  // The title starts with "#" and the second line is empty, so readcolors() skips both.
  std::vector<std::string> lines = {"## " + getres(241), ""};
  for (int level = 0; level <= 3; ++level)
    lines.push_back(hexline("Menue" + std::to_string(level), menufields(col, level), -1));
  for (int g = 0; g < static_cast<int>(std::size(kGroups)); ++g)
    lines.push_back(hexline(kGroups[g].name, groupfields(col, g), kGroups[g].written));
  // Written whole beside the old file and switched over, so a failed write
  // keeps the old colours.
  const bool ok = replacelines(colorfilepath(), lines, 0644);
  if (!ok) rfehler1(107, colorfilename);
  return ok;
}

// colrec, the type of the input forms, is a different type from ColRec and differs only in case.
// Starting from f{} leaves fields not assigned below at zero.
colrec formcolours()
{
  const ColRec& c = col;
  colrec f{};
  f.colback = c.coldialog;
  f.colfeldname = c.coldialog;
  // Uses the background as foreground too, so disabled text blends in: 0x70 gives 0x70 + 0x07 =
  // 0x77.
  f.coldisabled = static_cast<std::uint8_t>((c.coldialog & 0xf0) + (c.coldialog >> 4));
  f.colfeldnorm = f.colfeldinput = f.colfeldactive = c.coldiainp;
  f.colfeldmarked = c.coldiamarked;
  f.colarrows = c.coldiaarrows;
  f.colhelptxt = c.colkeys;
  f.colfninfo = f.colfnfill = c.coldiarahmen;
  f.colselbox = c.coldiasel;
  f.colselbar = c.coldiaselbar;
  f.colbuttons = c.coldiabuttons;
  return f;
}

listcol listcolours()
{
  const ColRec& c = col;
  listcol l{};
  l.coltext = c.collisttext;
  l.colselbar = c.collistselbar;
  l.colmarkline = c.collistmarked;
  // The same colour as the plain selection bar, so a marked line under the bar looks like an
  // unmarked one.
  l.colmarkbar = c.collistselbar;
  l.colfound = c.collistfound;
  l.colstatus = c.colliststatus;
  l.colscroll = c.collistscroll;
  l.colhigh = c.collisthigh;
  // Only the highlight of quote level 1 is passed on through this structure.
  l.colqhigh = c.collistqhigh[1];
  l.colsignatur = c.collistsignatur;
  return l;
}

void setcolors()
{
  const ColRec& c = col;
  // Filled by position, so the order must match the members of menucolours. The last value is the
  // editor's header colour, not one of the menu arrays.
  menucolours = {c.colmenu, c.colmenuhigh, c.colmenuinv, c.colmenuinvhi, c.colmenudis, c.colmenuseldis, c.coledithead};
  // The help box and its viewer, the key help line and the function-key bar.
  colhelp = c.colhelp;
  sethelpcol(c.colhelp, c.colhelphigh, c.colhelpqvw, c.colhelpslqvw);
  colkeys = c.colkeys;
  colkeyshigh = c.colkeyshigh;
  maskcol(formcolours());
  listcolors = listcolours();
  // Calling an empty std::function would throw, so setcolors() can also run before a receiver is
  // installed.
  if (colourreceivers.fileselframe) colourreceivers.fileselframe(c.colselrahmen);
}

void resetcolours()
{
  // Gives zeros, not the built-in colours; a test that needs those has to call defaultcolors()
  // afterwards.
  col = ColRec{};
  colourreceivers = {};
}

namespace {

const ResetRegistration registeredreset{"app/colours", resetcolours};

}  // namespace

}  // namespace dunrik
