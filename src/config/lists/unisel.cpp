/*
 * Shows a database table as a scrolling list, either to pick a name or to edit its entries.
 * unisel() builds a Selector whose run() opens the table, then loops: redraw if needed, read a key
 * or button, act on it. The state shared with the dialogs is the UniselPage, where disprec maps
 * each screen line to a record number, with 0 for a blank line. Dialogs are reached through
 * cfgroutines; they leave the table on the record the next page starts with and set rebuild, which
 * the next pass of the loop answers with display().
 */
#include "config/lists/unisel.h"

#include <algorithm>

#include "app/boxes.h"
#include "app/colours.h"
#include "base/debug.h"
#include "base/numfmt.h"
#include "base/resets.h"
#include "base/resource.h"
#include "base/settings.h"
#include "base/strings.h"
#include "base/uihooks.h"
#include "config/upcalls.h"
#include "database/dbindex.h"
#include "database/dbtable.h"
#include "msgbase/handles.h"
#include "msgbase/schema.h"
#include "msgformat/addresstext.h"
#include "msgformat/nettype.h"
#include "platform/path.h"
#include "ui/buttons.h"
#include "ui/cursor.h"
#include "ui/helpstack.h"
#include "ui/keyloop.h"
#include "ui/mouse.h"
#include "ui/screenoutput.h"
#include "ui/relayout.h"

namespace dunrik {

namespace {

// The fixed properties of one list. namecol is the number of characters the line puts before the
// name, plus 1 for the frame: a group line has 10 in front, so 11. It has to follow any change to
// the line functions below.
struct ListKind {
  const char* table;
  std::int32_t width;
  int buttons;     // resource text of the button row
  int okbutton;    // the button that closes the editor
  int editbutton;  // the button a double click presses
  int helpedit, helppick;
  std::int32_t namecol;  // column of the type-ahead cursor, from the frame
  const char* namefield;  // seek and type-ahead field ("" none)
};

// Indexed by the list type, so the rows must keep the order of the types. Row 0 is a filler that
// unisel() never lets through. The MIME list has no name field, which turns type-ahead off.
const ListKind kKinds[6] = {
    {},
    {"BOXEN", 67, 907, 6, 4, 130, 139, 3, "boxname"},
    {"GRUPPEN", 59, 908, 4, 3, 200, 209, 11, "name"},
    {"SYSTEME", 51, 909, 4, 3, 460, 469, 5, "name"},
    {"PSEUDOS", 63, 909, 4, 3, 710, 719, 2, "kurzname"},
    {"MIMETYP", 65, 909, 4, 3, 820, 820, 2, ""},
};

const char* const kUmtyp[6] = {"IBM", "ASCII", "ISO", "Tab.1", "Tab.2", "Tab.3"};

// The parts add up to the list's width: 2 + 11 + 1 + 12 + 17 + 1 + 23 = 67. A column made wider
// has to be taken from another one or added to kKinds.
std::string boxline(DB d)
{
  const std::string name = dbreadstr(d, "boxname");
  std::string mark = "  ";
  // One box can be both defaults at once, so that case is tested first and gets a mark of its own.
  const bool def = name == defaultbox, fido = name == deffidobox;
  if (def && fido)
    mark = "F ";
  else if (def)
    mark = "\xFB ";
  else if (fido)
    mark = "f ";
  const auto nt = static_cast<std::uint8_t>(dbreadint(d, "netztyp"));
  const bool rfc = ntrfc(nt);
  const std::string adr = rfc ? computeuseraddress(d) : dbreadstr(d, "username");
  return mark + forms(name, 11) + " " + forms(netz_typ(nt), 12) + forms(adr, 17) + " " +
         forms(dbreadstr(d, "kommentar"), 23);
}

// Gives the mark only when the group uses something other than the standard template; stricmp is
// true for equal texts. An empty field compares as ".DWS" and is therefore marked.
std::string templatemark(DB d, const char* field, const char* standard, char mark)
{
  return stricmp(dbreadstr(d, field) + ".DWS", standard) ? " " : std::string(1, mark);
}

std::string gruppeline(DB d)
{
  // Unlike the other two templates, an empty quote template gets no mark. The name is cut to 8
  // characters before the comparison.
  const std::string quote = dbreadstr(d, "quotemsk").substr(0, 8);
  const std::string q = !quote.empty() && !stricmp(quote + ".DWS", "QBRETT.DWS") ? "Q" : " ";
  const std::int32_t limit = dbreadint(d, "msglimit");
  // Read as unsigned, so a negative number also fails the test um < 6 and never indexes kUmtyp.
  const auto um = static_cast<std::uint32_t>(dbreadint(d, "umlaute"));
  // A limit of 0 or less is drawn as the infinity sign, right-aligned behind 12 spaces.
  return strsn(dbreadint(d, "INT_NR"), 5) + " " + templatemark(d, "kopf", "HEADER.DWS", 'K') + q +
         templatemark(d, "signatur", "SIGNATUR.DWS", 'S') + " " + forms(dbreadstr(d, "name"), 28) + " " +
         forms(um < 6 ? kUmtyp[um] : "", 6) + forms(limit > 0 ? strsrnp(limit, 12, 0) : sp(12) + "\xEC", 13) + " ";
}

std::string systemline(DB d)
{
  // Type 3 wins over the plain file server mark. The password mark is left out for it, as
  // readsystem fills that field with a default for such servers.
  const std::int32_t fstyp = dbreadint(d, "fs-typ");
  const std::string server = fstyp == 3 ? " U" : (!dbreadstr(d, "fs-name").empty() ? " F" : "  ");
  const std::string pw = !dbreadstr(d, "fs-passwd").empty() && fstyp != 3 ? "P " : "  ";
  return server + pw + forms(dbreadstr(d, "name"), 15) + " " + forms(dbreadstr(d, "kommentar"), 31);
}

std::string pseudoline(DB d)
{
  return " " + forms(dbreadstr(d, "kurzname"), 12) + " " + forms(dbreadstr(d, "langname"), 36) + " " +
         forms(dbreadstr(d, "pollbox"), 12);
}

std::string mimeline(DB d)
{
  std::string typ = extmimetyp(dbreadstr(d, "typ"));
  // Cutting at 11 keeps the slash, so "application/pdf" is shown as "appl./pdf" and leaves more of
  // the column for the subtype.
  if (startswithnocase(typ, "application/")) typ = "appl." + typ.substr(11);
  const std::string prog = dbreadstr(d, "programm");
  return " " + forms(typ, 26) + " " + forms(dbreadstr(d, "extension"), 6) +
         forms(prog.empty() ? getres(934) : prog.substr(0, 31), 31);
}

// One call of the selector.
class Selector {
 public:
  Selector(std::uint8_t typ, bool edit, std::string def) : kind_(kKinds[typ]), edit_(edit), def_(std::move(def))
  {
    pg_.typ = typ;
  }
  std::string run();

 private:
  DB d() const { return pg_.d; }
  std::string line() const;
  void displine(std::int32_t nr);
  void display();
  // disprec[1] must be non-zero before display(), which would otherwise start at the top of the
  // table. display() clears the array and fills it again, starting with this record.
  void pagefrom(std::int32_t rec)
  {
    dbgo(d(), rec);
    pg_.disprec[1] = rec;
    display();
  }
  bool follows(std::int32_t rec) const;
  std::int32_t lastline() const;
  void directsel(const taste& t);
  void navigate(const taste& t);
  void buttonaction(std::int32_t b);
  void mouse(taste& t, std::int32_t& butt);
  std::string namefield() const { return dbreadstr(d(), kind_.namefield); }

  const ListKind& kind_;
  bool edit_;
  std::string def_;
  UniselPage pg_;
  // Bound to the fields of pg_, so a change made by a dialog is seen here at once. A copied
  // Selector would still refer to the original's pg_; it has to be used where it was built.
  std::int32_t& g_ = pg_.g;
  std::int32_t& p_ = pg_.p;
  std::int32_t drawnp_ = 0;   // the bar line drawn last
  // True while the preset name has not been found yet; displine() draws no bar meanwhile.
  bool defpending_ = false;
  // Whether the page starts at the table's first record, as found by the last display().
  bool attop_ = true;
  std::string typed_;
  // A press outside the list and a button already held down at the start both keep the next
  // release inside from choosing a line.
  bool pressoutside_ = false, downatstart_ = false;
};

std::string Selector::line() const
{
  switch (pg_.typ) {
    case kListBoxen: return boxline(d());
    case kListGruppen: return gruppeline(d());
    case kListSysteme: return systemline(d());
    case kListPseudos: return pseudoline(d());
    default: return mimeline(d());
  }
}

// Draws the table's current record on line nr and notes its number, so the caller positions the
// table first.
void Selector::displine(std::int32_t nr)
{
  attrtxt(nr == p_ && !defpending_ ? col.colsel2bar : col.colsel2box);
  mwrt(pg_.x + 1, pg_.y + nr, forms(line(), kind_.width));
  pg_.disprec[static_cast<std::size_t>(nr)] = dbrecno(d());
}

// Moves the table although the method is const; callers have to position it again before they read
// or draw.
bool Selector::follows(std::int32_t rec) const
{
  dbgo(d(), rec);
  dbskip(d(), 1);
  return !dbeof(d());
}

// Stops at 1 even for an empty page, so the result is a usable bar line.
std::int32_t Selector::lastline() const
{
  std::int32_t n = g_;
  while (n > 1 && pg_.disprec[static_cast<std::size_t>(n)] == 0) --n;
  return n;
}

// Draws a page starting at the table's current record, or at the top when disprec[1] is 0. Callers
// that want another start must position the table first.
void Selector::display()
{
  DB t = d();
  if (pg_.disprec[1] == 0) {
    dbgotop(t);
    attop_ = true;
  } else {
    // One step back tells whether anything lies above the page; a second step returns to the start
    // record.
    dbskip(t, -1);
    if (dbbof(t)) {
      dbgotop(t);
      attop_ = true;
    } else {
      dbskip(t, 1);
      attop_ = false;
    }
  }
  pg_.disprec.fill(0);
  std::int32_t i = 1;
  const bool matchdef = pg_.typ == kListBoxen || pg_.typ == kListGruppen;
  while (i <= g_ && !dbeof(t)) {
    // The bar line is set before the line is drawn, so the preset entry appears highlighted at
    // once. Lists other than boxes and groups leave the search to run().
    if (defpending_ && matchdef && stricmp(namefield(), def_)) {
      p_ = i;
      defpending_ = false;
    }
    displine(i);
    dbskip(t, 1);
    ++i;
  }
  // The loop has stepped past the last line drawn, so a record still being there means the list
  // goes on below. This is read before anything else can move the table.
  const bool more = !dbeof(t);
  attrtxt(col.colsel2box);
  for (; i <= g_; ++i) mwrt(pg_.x + 1, pg_.y + i, sp(kind_.width));
  attrtxt(col.colsel2rahmen);
  mwrt(pg_.x, pg_.y + 1, attop_ ? "\xB3" : "\x1E");
  mwrt(pg_.x, pg_.y + g_, more ? "\x1F" : "\xB3");
  // An empty table still shows a bar, as a blank highlighted first line.
  if (pg_.disprec[1] == 0) {
    attrtxt(col.colsel2bar);
    mwrt(pg_.x + 1, pg_.y + 1, sp(kind_.width));
  }
  // Noting the bar just drawn keeps run() from drawing it a second time.
  drawnp_ = p_;
  pg_.rebuild = false;
}

// Type-ahead: the new text is tried first and becomes typed_ only if a name begins with it. With
// ALPHA and BETA in the list, "B" moves the bar to BETA, while a following "X" sounds an error and
// leaves "B" standing.
void Selector::directsel(const taste& t)
{
  const char c = upcase437(t[0]);
  // Two-byte keys begin with 0 and are dropped here together with the control characters;
  // backspace is the exception.
  if (c != '\b' && static_cast<unsigned char>(c) < ' ') return;
  if ((c == '\b' && typed_.empty()) || (c != '\b' && typed_.size() >= 20)) {
    errsound();
    return;
  }
  const std::string cand = c == '\b' ? typed_.substr(0, typed_.size() - 1) : typed_ + c;
  if (cand.empty())
    dbgotop(d());
  else
    dbseek(d(), 1, upper437(cand));
  // The seek may stop at a record that doesn't begin with the text, so the name is compared as
  // well.
  if (dbeof(d()) || !startswithnocase(namefield(), cand)) {
    errsound();
    return;
  }
  typed_ = cand;
  const std::int32_t rec = dbrecno(d());
  // A hit that is already on the page moves just the bar; otherwise a new page starts with it.
  for (std::int32_t i = 1; i <= g_; ++i)
    if (pg_.disprec[static_cast<std::size_t>(i)] == rec) {
      p_ = i;
      return;
    }
  pagefrom(rec);
  p_ = 1;
}

void Selector::navigate(const taste& t)
{
  auto& rec = pg_.disprec;
  const auto at = [&](std::int32_t n) { return rec[static_cast<std::size_t>(n)]; };
  if (t == keyup) {
    if (p_ > 1) {
      --p_;
    } else {
      dbgo(d(), at(1));
      dbskip(d(), -1);
      if (!dbbof(d())) pagefrom(dbrecno(d()));
    }
  } else if (t == keydown) {
    if (p_ < g_) {
      if (at(p_ + 1) != 0) ++p_;
    } else if (follows(at(g_))) {
      // Starting at the old second line scrolls by one, with the bar still on the bottom line.
      pagefrom(at(2));
    }
  } else if (t == keyhome) {
    // A 0 here makes display() go to the top of the table.
    pg_.disprec[1] = 0;
    display();
    p_ = 1;
  } else if (t == keyend) {
    if (at(g_) == 0) {
      p_ = lastline();
    } else {
      dbgoend(d());
      dbskip(d(), -(g_ - 1));
      if (dbbof(d())) dbgotop(d());
      pagefrom(dbrecno(d()));
      p_ = g_;
    }
  } else if (t == keychom) {
    p_ = 1;
  } else if (t == keycend) {
    p_ = lastline();
  } else if (t == keypgup) {
    if (attop_) {
      p_ = 1;
    } else {
      dbgo(d(), at(1));
      // Going back g_ - 1 records and not g_ keeps the old first line in view as the new last one.
      // Page down overlaps by one line in the same way.
      dbskip(d(), -(g_ - 1));
      if (dbbof(d())) dbgotop(d());
      pagefrom(dbrecno(d()));
    }
  } else if (t == keypgdn) {
    if (at(g_) == 0 || !follows(at(g_)))
      p_ = lastline();
    else
      pagefrom(at(g_));
  } else if (pg_.typ == kListGruppen && (t == "+" || t == "-")) {
    cfgroutines->listdialog(ListDialog::addhzeit, pg_, t == "+" ? 1 : -1);
  }
}

// Turns a number from the button row into a dialog call. The cases must match the order of the
// buttons in the resource text; the closing button has no case here and is dealt with in run().
// For pseudonyms and MIME types the last argument tells a new entry (1) from an edit (0).
void Selector::buttonaction(std::int32_t b)
{
  const bool filled = !pg_.empty;
  switch (pg_.typ) {
    case kListBoxen:
      if (b == 1) cfgroutines->listdialog(ListDialog::newbox, pg_, 0);
      if (!filled) break;
      if (b == 2) cfgroutines->listdialog(ListDialog::delbox, pg_, 0);
      if (b == 3) cfgroutines->listdialog(ListDialog::setdefaultbox, pg_, 0);
      if (b == 4) cfgroutines->listdialog(ListDialog::editbox, pg_, 0);
      if (b == 5) cfgroutines->listdialog(ListDialog::editnetztyp, pg_, 0);
      break;
    case kListGruppen:
      if (b == 1) cfgroutines->listdialog(ListDialog::neuegruppe, pg_, 0);
      if (b == 2) cfgroutines->listdialog(ListDialog::delgruppe, pg_, 0);
      if (b == 3) cfgroutines->listdialog(ListDialog::editgruppe, pg_, 0);
      break;
    case kListSysteme:
      if (b == 1) cfgroutines->listdialog(ListDialog::neuessystem, pg_, 0);
      if (b == 2) cfgroutines->listdialog(ListDialog::delsystem, pg_, 0);
      if (b == 3) cfgroutines->listdialog(ListDialog::editsystem, pg_, 0);
      break;
    case kListPseudos:
      if (b == 1) cfgroutines->listdialog(ListDialog::editpseudo, pg_, 1);
      if (filled && b == 2) cfgroutines->listdialog(ListDialog::delpseudo, pg_, 0);
      if (filled && b == 3) cfgroutines->listdialog(ListDialog::editpseudo, pg_, 0);
      break;
    default:
      if (b == 1) cfgroutines->listdialog(ListDialog::editmimetyp, pg_, 1);
      if (filled && b == 2) cfgroutines->listdialog(ListDialog::delmimetyp, pg_, 0);
      if (filled && b == 3) cfgroutines->listdialog(ListDialog::editmimetyp, pg_, 0);
      break;
  }
}

// The mouse's pseudo keys; a release or double click that chooses turns
// the key into Enter, a release outside after a press outside into Esc.
void Selector::mouse(taste& t, std::int32_t& butt)
{
  // Relative to the frame's corner, so my is directly the list line and lines count from 1.
  const std::int32_t mx = _mausx() - pg_.x, my = _mausy() - pg_.y;
  const bool inside = mx >= 1 && mx <= kind_.width && my >= 1 && my <= g_;
  const bool release = t == mauslup || t == mausrup;
  if (inside) {
    if (t == mausleft || t == mauslmoved) {
      if (pg_.disprec[static_cast<std::size_t>(my)] != 0) p_ = my;
    } else if (release) {
      // Only a pick list chooses on release. The release belonging to a button held since before
      // the list opened is skipped once, and later clicks work normally.
      if (!edit_ && t == mauslup && !pressoutside_ && !downatstart_) t = keycr;
      downatstart_ = false;
      pressoutside_ = false;
    } else if (t == mausldouble && edit_) {
      butt = kind_.editbutton;
      t = keycr;
    }
    return;
  }
  if (t == mausleft || t == mausright || t == mauslmoved || t == mausrmoved) {
    pressoutside_ = true;
  } else if (release && pressoutside_) {
    pressoutside_ = false;
    t = keyesc;
    butt = edit_ ? kind_.okbutton : 0;
  }
}

std::string Selector::run()
{
  const std::uint8_t typ = pg_.typ;
  const bool mime = typ == kListMimetyp;
  DbTable own;
  std::uint16_t oldindex = 0;
  // The MIME table is a shared handle that is already open, so its active index is saved and put
  // back at the end. The other lists open a table of their own.
  if (mime) {
    pg_.d = mimebase;
    oldindex = dbgetindex(mimebase);
  } else {
    own = DbTable(msgbasefile(kind_.table), dbFlagIndexed);
    pg_.d = own.get();
  }
  dbsetindex(d(), 1);
  // With a single box there is nothing to pick, so its name is returned at once unless one
  // particular key was pressed last. Nothing has been pushed or drawn yet that would need undoing.
  if (typ == kListBoxen && !edit_ && dbreccount(d()) == 1 && lastkey != taste("\0\x3c", 2)) {
    dbgotop(d());
    return dbreadstr(d(), "boxname");
  }
  const std::string buttons = getres(kind_.buttons);
  pushhp(static_cast<std::uint16_t>(edit_ ? kind_.helpedit : kind_.helppick));
  // Points at this call's own table while the list is open and is cleared at the end, when that
  // table is closed.
  if (!mime) miscbase = d();
  // The box as high as the screen allows.
  const auto openbox = [&] {
    // Both modes use a box of the same height. On 25 lines g_ is 14 and the box 18 high: 14 lines,
    // divider, button row and two frame rows. A pick list has neither divider nor buttons and gets
    // 16 lines.
    g_ = unisellines(screenlines, true);
    selbox(kind_.width + 2, g_ + 4, "", pg_.x, pg_.y, false);
    if (!edit_) g_ += 2;
    if (edit_) {
      attrtxt(col.colsel2rahmen);
      mwrt(pg_.x, pg_.y + g_ + 1, "\xC3" + dup(kind_.width, '\xC4') + "\xB4");
      taste paint = "!";
      readbutton(pg_.x + 2, pg_.y + g_ + 2, 2, buttons, 0, false, paint);
    }
    maus_pushinside(static_cast<std::uint8_t>(pg_.x + 1), static_cast<std::uint8_t>(pg_.x + kind_.width),
                    static_cast<std::uint8_t>(pg_.y + 1), static_cast<std::uint8_t>(pg_.y + g_));
  };
  openbox();
  RelayoutWatch sized;
  p_ = 1;
  std::int32_t butt = 1, result = 1;
  pg_.rebuild = true;
  defpending_ = !def_.empty();
  downatstart_ = maust() != 0;
  bool firstpass = true;
  taste t;
  for (;;) {
    if (sized.due()) {
      // The screen changed size: the box anew at the new height, from the
      // same first line.
      sized.reopen(
          [] {
            maus_popinside();
            closebox();
          },
          openbox);
      pg_.gofirstline();
      pg_.rebuild = true;
      p_ = std::min(p_, g_);
    }
    while (p_ > 1 && pg_.disprec[static_cast<std::size_t>(p_)] == 0) --p_;
    if (pg_.rebuild) display();
    if (firstpass) {
      firstpass = false;
      if (defpending_) {
        defpending_ = false;
        dbseek(d(), 1, upper437(def_));
        if (dbfound()) {
          pagefrom(dbrecno(d()));
          p_ = 1;
        } else if (pg_.disprec[1] != 0) {
          dbgo(d(), pg_.disprec[1]);
          displine(1);
        }
      }
    }
    pg_.empty = pg_.disprec[1] == 0;
    // The page may have become shorter than the old bar position, so the bar climbs to the last
    // filled line. Then just the old and the new bar line are redrawn.
    if (!pg_.empty) {
      while (p_ > 1 && pg_.disprec[static_cast<std::size_t>(p_)] == 0) --p_;
      if (p_ != drawnp_) {
        const std::int32_t old = drawnp_;
        drawnp_ = p_;
        if (old >= 1 && old <= g_ && pg_.disprec[static_cast<std::size_t>(old)] != 0) {
          dbgo(d(), pg_.disprec[static_cast<std::size_t>(old)]);
          displine(old);
        }
        dbgo(d(), pg_.disprec[static_cast<std::size_t>(p_)]);
        displine(p_);
      }
    }
    // readbutton gives a positive number for a pressed button, a negative one for a key it passes
    // on and 0 for the end. The absolute value keeps the same button selected in the next pass.
    if (edit_) {
      t = "*";
      rbx = pg_.x + 1;
      rby = pg_.y + p_;
      result = readbutton(pg_.x + 2, pg_.y + g_ + 2, 2, buttons, butt, false, t);
      if (result != 0) butt = std::abs(result);
    } else {
      gotoxy(pg_.x + kind_.namecol + static_cast<std::int32_t>(typed_.size()), pg_.y + p_);
      get(t, curon);
    }
    // The second byte from 240 to 249 marks the mouse's pseudo keys. In edit mode mouse() may
    // replace the result by a button number, which is then handled like a pressed button.
    if (t.size() == 2 && t[0] == '\0' && static_cast<unsigned char>(t[1]) >= 240 &&
        static_cast<unsigned char>(t[1]) <= 249) {
      std::int32_t b = result;
      mouse(t, b);
      if (edit_ && b != result) result = b;
    }
    if (!edit_) {
      if (t != keyesc && t != keycr && *kind_.namefield != '\0') directsel(t);
    } else if (result > 0) {
      buttonaction(result);
    }
    // A pressed button has been dealt with above, so in edit mode only passed-on keys move the
    // bar.
    if (!pg_.empty && (!edit_ || result < 0)) navigate(t);
    if (edit_ ? (result == 0 || result == kind_.okbutton) : (t == keycr || t == keyesc)) break;
  }
  maus_popinside();
  pophp();
  std::string chosen;
  // Read before the table is closed below. Esc, an empty list and the MIME list all return an
  // empty string.
  if (!edit_ && t == keycr && !pg_.empty && !mime) {
    dbgo(d(), pg_.disprec[static_cast<std::size_t>(p_)]);
    chosen = namefield();
  }
  if (mime)
    dbsetindex(mimebase, oldindex);
  else
    own.close();
  if (!mime) miscbase = nullptr;
  closebox();
  if (typ == kListBoxen && edit_) cfgroutines->askrta(false);
  return chosen;
}

}  // namespace

// Does nothing on a blank line, so the table then stays where it was.
void UniselPage::gobar() const
{
  if (disprec[static_cast<std::size_t>(p)] != 0) dbgo(d, disprec[static_cast<std::size_t>(p)]);
}

void UniselPage::gofirstline() const
{
  if (disprec[1] != 0) dbgo(d, disprec[1]);
}

// The number of list lines for a screen height: 25 lines give 14 with a button row and 16 without;
// 50 give 50 - 11 - 2 - 2 = 35 and 37.
std::int32_t unisellines(std::int32_t lines, bool edit)
{
  std::int32_t g = lines - 11;
  if (lines > 30) g -= 2;
  if (lines > 40) g -= 2;
  return edit ? g : g + 2;
}

std::string unisel(std::uint8_t typ, bool edit, const std::string& def)
{
  // Guards the index into kKinds, which the constructor uses unchecked.
  if (typ < kListBoxen || typ > kListMimetyp) return "";
  return Selector(typ, edit, def).run();
}

// Field picker for boxes: the field's present text is the preset entry. An empty answer is
// reported as a break.
void boxselproc(customrec& cr)
{
  cr.s = unisel(kListBoxen, false, cr.s);
  cr.brk = cr.s.empty();
}

void gruppenselproc(customrec& cr)
{
  cr.s = unisel(kListGruppen, false, cr.s);
  cr.brk = cr.s.empty();
}

std::string netz_typ(std::uint8_t nt) { return ntname(nt); }

}  // namespace dunrik
