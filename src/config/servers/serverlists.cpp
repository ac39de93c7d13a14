/*
 * Picks servers from the BOXEN table, edits and checks blank-separated lists of them, converts
 * such lists between server names and file names, and asks for an external configuration file.
 * formfields.own_name selects between two modes: when filled, a list holds the additional servers
 * of that one server, limited to its net type; when empty, any server may be listed.
 * editaddserverslist sets the limits in serverlists and runs the editor, which gets new entries
 * from boxselect and accepts the result only after addserverstest. serverlists.showerrors decides
 * whether addserverstest and bfgtobox report every fault or stop silently at the first.
 */
#include "config/servers/serverlists.h"

#include <algorithm>

#include "app/appscreen.h"
#include "app/boxpar.h"
#include "app/boxes.h"
#include "app/colours.h"
#include "app/language.h"
#include "base/fileio.h"
#include "base/numfmt.h"
#include "base/resource.h"
#include "base/settings.h"
#include "base/strings.h"
#include "base/uihooks.h"
#include "config/lists/fieldchecks.h"
#include "config/lists/unisel.h"
#include "config/servers/serverfiles.h"
#include "database/dbindex.h"
#include "msgbase/boxnettype.h"
#include "msgbase/references.h"
#include "msgbase/schema.h"
#include "msgformat/nettype.h"
#include "platform/find.h"
#include "platform/path.h"
#include "ui/buttons.h"
#include "ui/cursor.h"
#include "ui/helpstack.h"
#include "ui/keyloop.h"
#include "ui/lister.h"
#include "ui/relayout.h"
#include "ui/maske_edit.h"
#include "ui/mouse.h"
#include "ui/screenoutput.h"

namespace dunrik {

ServerListState serverlists;

namespace {

// Splits at blanks; the rest is trimmed after each word, so runs of blanks give no empty words: "
// A  B " becomes "A" and "B". An empty text gives an empty list.
std::vector<std::string> words(const std::string& s)
{
  std::vector<std::string> out;
  std::string rest = trim(s);
  while (!rest.empty()) {
    const std::size_t b = rest.find(' ');
    out.push_back(rest.substr(0, b));
    rest = b == std::string::npos ? "" : trim(rest.substr(b));
  }
  return out;
}

std::string joined(const std::vector<std::string>& list)
{
  std::string s;
  for (const std::string& w : list) s += (s.empty() ? "" : " ") + w;
  return s;
}

bool listed(const std::vector<std::string>& list, const std::string& name)
{
  return std::any_of(list.begin(), list.end(), [&](const std::string& w) { return stricmp(w, name); });
}

// Whether the picker would offer the current row of d.
bool offered(DB d, const std::vector<std::string>& list)
{
  // Without an own server there is no filter, so names already in the list are offered as well;
  // insert asks before it takes such a name twice.
  if (formfields.own_name.empty()) return true;
  const std::string name = dbreadstr(d, "boxname");
  return !listed(list, name) && dbreadint(d, "netztyp") == formfields.own_nt && !stricmp(name, formfields.own_name);
}

std::int32_t pickrows()
{
  // The height shrinks further on taller screens: 25 lines give 8 rows, 35 give 16 and 50 give 29.
  std::int32_t rows = screenlines - 17;
  if (screenlines > 30) rows -= 2;
  if (screenlines > 40) rows -= 2;
  return rows;
}

}  // namespace

std::string boxselect(const std::vector<std::string>& list, bool colsel2)
{
  std::vector<std::string> lines;
  std::uint8_t firstnt = 0;
  withtable("BOXEN", [&](DB d) {
    dbsetindex(d, 1);
    for (dbgotop(d); !dbeof(d); dbskip(d, 1)) {
      if (!offered(d, list)) continue;
      const auto nt = static_cast<std::uint8_t>(dbreadint(d, "netztyp"));
      // The title names the net type of the first row; with an own server every offered row has
      // that same type.
      if (lines.empty()) firstnt = nt;
      const bool mail = ntrfc(nt);
      // The name has to stay in the 20 columns after one leading blank, because the choice is cut
      // out of the selected line again at exactly that place.
      lines.push_back(" " + forms(dbreadstr(d, "boxname"), 20) + "  " +
                      forms(dbreadstr(d, mail ? "email" : "username"), 20) + "  " +
                      forms(dbreadstr(d, "kommentar"), 25));
    }
  });
  if (lines.empty()) {
    rfehler(953);
    return "";
  }
  const bool server = !formfields.own_name.empty();
  const std::string title =
      server ? getreps2(936, 3, netz_typ(firstnt)) : getres2(1024, 3) + " " + getres2(1024, 5);
  const bool bright = server && !colsel2;
  std::string chosen;
  {
    TLister list(1, 2, 1, 2, 0, "/NS/SB/DM/NLR/NA");
    std::uint8_t frame = col.colselrahmen;
    if (bright) {
      listboxcol(list);
    } else {
      list.col.coltext = col.colsel2box;
      list.col.colselbar = col.colsel2bar;
      frame = col.colsel2rahmen;
    }
    // The box as high as the screen's size gives it.
    const auto open = [&] {
      // Computed anew on each call, since followscreen gets this lambda to open the box again
      // after a change of the screen size.
      const std::int32_t rows = pickrows();
      std::int32_t x = 0, y = 0;
      selbox(73, rows + 4, title, x, y, bright);
      list.setsize(static_cast<std::uint8_t>(x + 1), static_cast<std::uint8_t>(x + 71), static_cast<std::uint8_t>(y + 1),
                   static_cast<std::uint8_t>(y + rows + 2));
      list.setarrows(static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y + 1),
                     static_cast<std::uint8_t>(y + rows + 2), frame, frame, '\xB3');
    };
    open();
    list.followscreen([] { closebox(); }, open);
    for (const std::string& l : lines) list.addline(l);
    // A true result of show leaves chosen empty, which callers take as no choice.
    if (!list.show()) chosen = trim(list.getselection().substr(1, 20));
  }
  closebox();
  return chosen;
}

namespace {

// One run of the list editor.
class AddServersEditor {
 public:
  explicit AddServersEditor(customrec& cr) : cr_(cr), list_(words(cr.s)) {}
  void run();

 private:
  std::int32_t n() const { return static_cast<std::int32_t>(list_.size()); }
  // With a_ = 5 and p_ = 3 the cursor stands on index 7. In an empty list this gives 0, which is
  // no valid index, so users of cur() check n() first.
  std::int32_t cur() const { return a_ + p_ - 1; }  // index of the cursor entry
  void draw();
  void down()
  {
    if (cur() + 1 >= n()) return;
    if (p_ < rows_) ++p_;
    else ++a_;
  }
  void move(const taste& t);
  void insert();
  void remove();

  customrec& cr_;
  std::vector<std::string> list_;
  std::int32_t x_ = 0, y_ = 0, width_ = 0, rows_ = 0;
  std::int32_t a_ = 0, p_ = 1;  // scroll offset, cursor row (1 ..)
  std::int32_t source_ = -1;    // entry being moved
  bool modified_ = false;
};

void AddServersEditor::draw()
{
  const bool server = !formfields.own_name.empty();
  const std::uint8_t box = server ? col.colsel2box : col.colselbox;
  const std::uint8_t bar = server ? col.colsel2bar : col.colselbar;
  for (std::int32_t r = 1; r <= rows_; ++r) {
    const std::int32_t i = a_ + r - 1;
    attrtxt(r == p_ && i < n() ? bar : box);
    // Two columns go to the leading blank and the mark of the entry being moved, hence the name
    // gets width_ - 2. Rows past the end are filled with blanks to wipe what stood there.
    if (i < n())
      mwrt(x_ + 1, y_ + r,
           std::string(" ") + (i == source_ ? '\x10' : ' ') + forms(list_[static_cast<std::size_t>(i)], width_ - 2));
    else
      mwrt(x_ + 1, y_ + r, sp(width_));
  }
  attrtxt(server ? col.colsel2rahmen : col.colselrahmen);
  // The frame shows an arrow at the top or bottom where entries lie outside the window, and the
  // plain line otherwise.
  mwrt(x_ + width_ + 1, y_ + 1, a_ > 0 ? "\x1E" : "\xB3");
  mwrt(x_ + width_ + 1, y_ + rows_, a_ + rows_ < n() ? "\x1F" : "\xB3");
}

void AddServersEditor::move(const taste& t)
{
  if (n() == 0) return;
  const std::int32_t last = n() - 1;
  // Moves the cursor to index i, limited to the list, and scrolls just far enough to show it: with
  // 10 rows and a_ = 0, index 12 gives a_ = 3 and p_ = 10.
  const auto go = [&](std::int32_t i) {
    i = std::clamp(i, std::int32_t{0}, last);
    if (i < a_) a_ = i;
    if (i >= a_ + rows_) a_ = i - rows_ + 1;
    p_ = i - a_ + 1;
  };
  if (t == keyup) go(cur() - 1);
  else if (t == keydown) go(cur() + 1);
  else if (t == keypgup) {
    if (a_ == 0) go(0);
    else {
      // Paging moves the window and keeps the cursor row; at the first page the cursor jumps to
      // the first entry instead.
      a_ = std::max(0, a_ - rows_);
      go(a_ + p_ - 1);
    }
  } else if (t == keypgdn) {
    if (a_ + rows_ < n()) {
      // The window stops at the last full page: with 30 entries, 10 rows and a_ = 15, the minimum
      // of 25 and 20 makes a_ = 20.
      a_ = std::min(a_ + rows_, std::max(0, n() - rows_));
      go(a_ + p_ - 1);
    } else {
      go(last);
    }
  } else if (t == keyhome) {
    a_ = 0;
    go(0);
  } else if (t == keyend) {
    a_ = std::max(0, n() - rows_);
    go(last);
  } else if (t == keychom) {
    go(a_);
  } else if (t == keycend) {
    go(std::min(a_ + rows_ - 1, last));
  }
}

void AddServersEditor::insert()
{
  if (n() >= serverlists.maxbox) {
    rfehler1(954, strs(serverlists.maxbox));
    return;
  }
  const std::string name = boxselect(list_, formfields.own_name.empty());
  bool take = !name.empty();
  // A double name is possible only without an own server, because otherwise boxselect has already
  // left out the listed names.
  if (take && formfields.own_name.empty() && listed(list_, name)) take = readjn(getreps2(10900, 57, name), false);
  if (take) {
    // The new entry goes behind the cursor entry; in an empty list it becomes the first, as cur()
    // + 1 would lie past the end.
    list_.insert(list_.begin() + (n() == 0 ? 0 : cur() + 1), name);
    modified_ = true;
  }
  down();
}

void AddServersEditor::remove()
{
  if (n() == 0) {
    errsound();
    return;
  }
  if (!readjn(getreps2(936, 4, list_[static_cast<std::size_t>(cur())]), true)) return;
  // The cursor may now point past the end; run pulls it back before the next draw.
  list_.erase(list_.begin() + cur());
  modified_ = true;
}

void AddServersEditor::run()
{
  width_ = ival(getres2(936, 1));
  const std::string buttons = getres2(936, 2);
  const bool server = !formfields.own_name.empty();
  const std::string title =
      server ? getres2(920, 92) : getres2(1024, 3) + " #" + strs(cr_.y) + " " + getres2(1024, 5);
  // The box as high as the screen's size gives it.
  const auto open = [&] {
    // At least one row remains on a very low screen, so the cursor row 1 is valid.
    rows_ = std::max(1, screenlines - fnkeylines - 12);
    selbox(width_ + 2, rows_ + 4, title, x_, y_, !server);
    attrtxt(server ? col.colsel2rahmen : col.colselrahmen);
    mwrt(x_, y_ + rows_ + 1, "\xC3" + dup(width_, '\xC4') + "\xB4");
  };
  open();
  RelayoutWatch sized;
  std::int32_t butt = 1;
  for (;;) {
    if (sized.due()) {
      // The same entry under the cursor at the new height.
      sized.reopen([] { closebox(); }, open);
      // If the window shrinks from 20 to 10 rows with a_ = 0 and p_ = 15, this gives a_ = 5 and p_
      // = 10, and index 14 stays under the cursor.
      if (p_ > rows_) {
        a_ += p_ - rows_;
        p_ = rows_;
      }
    }
    while (cur() >= n() && p_ > 1) --p_;
    while (cur() >= n() && a_ > 0) --a_;
    draw();
    taste t = "*";
    std::int32_t b = readbutton(x_ + 2, y_ + rows_ + 2, 2, buttons, butt, false, t);
    if (b > 0) butt = b;
    if (b < 0) {
      // The two-byte key needs its explicit length, since it begins with a zero byte that would
      // end a plain C string. Ins and this key act as button 1 and Del as button 3; other keys go
      // to move.
      if (t == keyins || t == taste("\0\x3c", 2)) b = 1;
      else if (t == keydel) b = 3;
      else move(t);
    }
    if (b == 0) {
      // While an entry is being moved, leaving cancels just the move. Otherwise it closes the
      // editor, after a question if the list was changed.
      if (source_ >= 0) {
        source_ = -1;
        continue;
      }
      cr_.brk = true;
      if (modified_ && !readjn(getres(1015), false)) continue;
      break;
    }
    if (b < 0) continue;
    // The second step of a move: whichever button is pressed now drops the marked entry at the
    // cursor.
    if (source_ >= 0) {
      const std::string s = list_[static_cast<std::size_t>(source_)];
      list_.erase(list_.begin() + source_);
      // cur() is the target index after the removal: moving A in A B C D with the cursor on C
      // (index 2) gives B C A D. The minimum lets an entry dropped on the last place be appended,
      // where cur() equals the shortened length.
      list_.insert(list_.begin() + std::min(cur(), n()), s);
      source_ = -1;
      modified_ = true;
      continue;
    }
    if (b == 1) insert();
    if (b == 2) {
      // A move needs a second place to go to, so fewer than two entries give the error sound.
      if (n() < 2) errsound();
      else source_ = cur();
    }
    if (b == 3) remove();
    if (b == 4) {
      cr_.brk = false;
      // An unchanged list keeps its original text. The test then trims it and reports faults, and
      // a failed test keeps the editor open.
      if (modified_) cr_.s = joined(list_);
      if (addserverstest(cr_.s)) break;
    }
  }
  closebox();
}

// Another server of net type formfields.own_nt than formfields.own_name.
bool othersameserver()
{
  bool found = false;
  withtable("BOXEN", [&](DB d) {
    // With an empty list, offered checks just the net type and that the row is not the server
    // itself; the caller makes sure own_name is filled, as otherwise any row would count.
    for (dbgotop(d); !dbeof(d) && !found; dbskip(d, 1))
      found = offered(d, {});
  });
  return found;
}

}  // namespace

void editaddserverslist(customrec& cr)
{
  serverlists.showerrors = true;
  serverlists.maxbox = formfields.own_name.empty() ? 127 : 80;
  // An empty list for an own server would leave nothing to do when no other server of its net type
  // exists. A list with entries still opens, so they can be removed.
  if (trim(cr.s).empty() && !formfields.own_name.empty() && !othersameserver()) {
    rfehler(953);
    return;
  }
  if (formfields.own_name.empty()) {
    HelpPage help(508);
    AddServersEditor(cr).run();
  } else {
    AddServersEditor(cr).run();
  }
}

// Trims s in place and tests each word; true means no fault was found, which includes an empty
// list. The branches run in order, so a word gets one fault at most, and a name without a server
// file is caught before its net type is asked for.
bool addserverstest(std::string& s)
{
  s = trim(s);
  bool ok = true;
  std::vector<std::string> seen;
  for (const std::string& word : words(s)) {
    const std::string w = upper437(word);
    std::string fault;
    int nr = 0;
    // Doubles are a fault only for the additional servers of an own server; elsewhere the editor
    // allows them after a question.
    if (!formfields.own_name.empty() && listed(seen, w)) {
      fault = getreps2(10900, 60, w);
    } else if (getserverfilename(w, "").empty()) {
      nr = 962;
    } else if (!formfields.own_name.empty() && stricmp(w, formfields.own_name)) {
      nr = 963;
    } else if (!formfields.own_name.empty() && ntboxnetztyp(w) != formfields.own_nt) {
      fault = getreps2(10900, 60, w) + " " + getreps2(10900, 64, netz_typ(formfields.own_nt));
    }
    seen.push_back(w);
    if (fault.empty() && nr == 0) continue;
    ok = false;
    if (!serverlists.showerrors) return false;
    if (nr == 962) rfehler1(962, w);
    else if (nr == 963) rfehler1(963, w);
    else fehler(fault);
  }
  return ok;
}

// An empty name counts as valid. The name must already be in capitals, and a device name such as
// CON is refused although its characters would pass.
bool isvalidbfgname(const std::string& s) { return s.empty() || (plainbfgname(s) && !isdosdevice(s)); }

// Turns file names into server names by seeking each in index 2, keeping their order. Words with a
// fault are left out of the result, so callers need serverlists.bfgtoboxok to tell a complete
// conversion from a partial one.
std::string bfgtobox(const std::string& s)
{
  serverlists.bfgtoboxok = true;
  std::string out;
  withtable("BOXEN", [&](DB d) {
    dbsetindex(d, 2);
    for (const std::string& word : words(s)) {
      const std::string w = upper437(word);
      std::string fault;
      if (!isvalidbfgname(w)) {
        fault = getreps2(10900, 67, w);
      } else {
        dbseek(d, 2, w);
        if (dbfound())
          out += dbreadstr(d, "boxname") + " ";
        else
          fault = getreps2(10900, 68, w);
      }
      if (fault.empty()) continue;
      serverlists.bfgtoboxok = false;
      // Ends the table walk alone; the names found so far are still returned.
      if (!serverlists.showerrors) return;
      convertaddserversfehler(fault);
    }
  });
  return trim(out);
}

// The reverse of bfgtobox, through index 1. Faulty words are left out too, but each is reported
// whatever showerrors says, and bfgtoboxok is not touched.
std::string boxtobfg(const std::string& s)
{
  std::string out;
  withtable("BOXEN", [&](DB d) {
    dbsetindex(d, 1);
    for (const std::string& w : words(s)) {
      if (w.size() > 20) {
        convertaddserversfehler(getreps2(10900, 69, w));
        continue;
      }
      dbseek(d, 1, upper437(w));
      if (dbfound())
        out += dbreadstr(d, "dateiname") + " ";
      else
        convertaddserversfehler(getreps2(10900, 62, w));
    }
  });
  return upper437(trim(out));
}

void convertaddserversfehler(const std::string& s)
{
  std::int32_t x = 0, y = 0;
  // The box grows with the text: six columns more than s, which starts three columns in.
  msgbox(static_cast<std::int32_t>(s.size()) + 6, 6, _fehler_, x, y);
  attrtxt(col.colmboxhigh);
  mwrt(x + 3, y + 2, getres2(920, 92) + ":");
  attrtxt(col.colmbox);
  mwrt(x + 3, y + 3, s);
  errsound();
  dunrik::wait(curoff);
  closebox();
}

// Without a choice cr.s keeps its value and brk is set. The empty list means no name is left out
// for being listed already.
void singleserversel(customrec& cr)
{
  cr.brk = false;
  const std::string name = boxselect({}, true);
  if (name.empty())
    cr.brk = true;
  else
    cr.s = trim(name);
}

// These clear the cdel_pressed flag and leave the passed text as it is. readextcfgfilename does so
// before each form, so an earlier key press is not taken for one in the new form.
void set_addservers_allowances(std::string&) { cdel_pressed = false; }
void reset_allowances(std::string&) { cdel_pressed = false; }
void set_extcfg_allowances() { cdel_pressed = false; }

namespace {

// A drive prefix is enough, so "D:X" counts as absolute although it has no separator.
bool absolutename(const std::string& s) { return !s.empty() && (isdirsepa(s[0]) || (s.size() > 1 && s[1] == ':')); }

// s1 as a plain name when it lies in cdir.
std::string relativeto(const std::string& path, const std::string& cdir)
{
  std::string dir, name, ext;
  fsplit(path, dir, name, ext);
  return dospath(dir) == dospath(adddirsepa(cdir)) ? name + ext : path;
}

}  // namespace

// Asks until a file name is confirmed, the entry is removed or the form is left. True with an
// empty s1 means the stored configuration is to be removed; false means Esc, where s1 may still
// hold a name picked in an earlier pass.
bool readextcfgfilename(const std::string& txt, std::string& s1, const std::string& cdir, bool subs)
{
  const std::string home = adddirsepa(cdir);
  for (;;) {
    set_extcfg_allowances();
    std::string listdir = home, name, ext;
    // The proposals come from the directory of an absolute s1, otherwise from cdir. Files in cdir
    // appear as bare names, others with their directory.
    if (absolutename(s1)) fsplit(s1, listdir, name, ext);
    std::string candidates;
    for (const char* mask : {"*.CFG", "*.BFG", "*.BFE", "*.$CF", "*.EXE", "*.COM", "*.BAT"})
      for (const DosSearchRec& r : dosfind(listdir + mask, 0)) {
        const std::string shown = dospath(listdir) == dospath(home) ? r.name : listdir + r.name;
        candidates += (candidates.empty() ? "" : "\xF9") + shown;
      }
    const std::string label = getres(106).substr(0, 20);
    std::string field = s1;
    std::int32_t x = 0, y = 0;
    dialog(static_cast<std::int32_t>(label.size()) + 45, 3, txt, x, y);
    maddstring(3, 2, label, field, 37, 255, "");
    if (!candidates.empty()) mappsel(false, candidates);
    bool brk = false;
    readmask(brk);
    enddialog();
    if (cdel_pressed) {
      reset_allowances(field);
      // Removal is offered only when a configuration is stored. Declining it shows the form again
      // with s1, so text typed into the field is dropped.
      if (!boxpar->clientexternalconfig.empty() && readjn(getres2(927, 12), true)) {
        s1.clear();
        return true;
      }
      continue;
    }
    if (brk) return false;
    std::string s = trim(field);
    // Completes the input to a full path or a search pattern: an empty field becomes cdir plus
    // "*.*", "D:" becomes "D:*.*", and an existing directory SUB below cdir gets a separator and
    // "*.*".
    if (s.empty()) s = "*.*";
    if (!absolutename(s)) s = home + s;
    if ((s.size() == 2 && s[1] == ':') || isdirsepa(s.back())) s += "*.*";
    else if (ispath(s)) s = adddirsepa(s) + "*.*";
    std::string dir;
    fsplit(s, dir, name, ext);
    if (!dir.empty() && !ispath(dir)) {
      rfehler1(949, dir);
      continue;
    }
    // A pattern opens the file box; the picked file becomes the new proposal, and the form comes
    // up again for confirmation.
    if (s.find_first_of("*?") != std::string::npos) {
      file_box(s, subs);
      if (!s.empty()) s1 = relativeto(s, home);
      continue;
    }
    if (!validfilename(s)) {
      rfehler(3);
      continue;
    }
    s1 = s;
    return !s1.empty();
  }
}

// Assigning a fresh state puts all fields back to their defaults at once, including those added
// later.
void resetserverlists() { serverlists = ServerListState{}; }

}  // namespace dunrik
