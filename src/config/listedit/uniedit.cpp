/*
 * One Editor object runs a boxed list with buttons for several kinds of data. run loads the data
 * for its kind, then loops: display draws the rows, readbutton returns a button or a key, and
 * action or navigate handles it. Timing lists and macros live in the shared list e, header lines
 * in layout_, nodelists in the global nodelist, and other lists behind ListKindOps callbacks.
 * modified_ records unsaved changes and reindex_ a nodelist change that needs a new index. Both
 * are settled on leaving, after which the shared state is released.
 */
#include "config/listedit/uniedit.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "app/appscreen.h"
#include "app/boxes.h"
#include "app/colours.h"
#include "app/config.h"
#include "app/extprog.h"
#include "app/files.h"
#include "app/runstate.h"
#include "base/debug.h"
#include "base/numfmt.h"
#include "base/resets.h"
#include "base/resource.h"
#include "base/settings.h"
#include "base/strings.h"
#include "base/uihooks.h"
#include "config/listedit/headerlayout.h"
#include "config/listedit/keymacros.h"
#include "config/listedit/linefiles.h"
#include "config/listedit/timing.h"
#include "config/upcalls.h"
#include "database/dbindex.h"
#include "database/dbtable.h"
#include "msgbase/schema.h"
#include "nodelist/nodeindex.h"
#include "nodelist/nodelistcfg.h"
#include "nodelist/nodelistdlg.h"
#include "nodelist/nodelookup.h"
#include "platform/path.h"
#include "ui/buttons.h"
#include "ui/cursor.h"
#include "ui/helpstack.h"
#include "ui/keyloop.h"
#include "ui/lister.h"
#include "ui/mouse.h"
#include "ui/screenoutput.h"

namespace dunrik {

namespace {

constexpr int kMaxEntries = 100;

struct Kind {
  int filewidth;
  int boxwidth;  // 0: from text 1018 line 1
  int ok, edit;
  int help;
};
// Indexed by kind, so the empty first row keeps the numbers 1 to 6 usable as they are. The box
// widths must agree with the row functions: timingrow and macrorow build 74 columns, nodelistrow
// 70.
constexpr Kind kKinds[7] = {
    {}, {116, 74, 6, 3, 510}, {250, 74, 7, 3, 540}, {80, 53, 5, 3, 800},
    {30, 0, 4, 0, 900},       {255, 70, 6, 2, 930}, {80, 53, 5, 3, 805},
};

namespace fs = std::filesystem;

// An unreadable time comes back as the smallest value, which run takes to mean that there is no
// old time to restore.
fs::file_time_type mtime(const std::string& path)
{
  std::error_code ec;
  const auto t = fs::last_write_time(path, ec);
  return ec ? fs::file_time_type::min() : t;
}

class Editor {
 public:
  explicit Editor(std::uint8_t typ, const ListKindOps* ops = nullptr) : typ_(typ), k_(kKinds[typ]), ops_(ops) {}
  void run();

 private:
  int count() const;
  std::string rowtext(int idx) const;  // 1-based entry
  void display();
  void navigate(const taste& t);
  void action(int b);
  void delentry(int index);
  void insertheader();
  void delheader();
  void delnodeentry(int index);
  void editnodeentry(int index);
  void texteditnodelist(int index);
  void nl_info(int index);
  void leavenodelists();
  int cur() const { return a_ + r_; }
  void setcur(int c);

  std::uint8_t typ_;
  Kind k_;
  const ListKindOps* ops_;
  // a_ is the number of entries scrolled off above the box and r_ the row of the bar, from 1 to
  // gl_. With a_ = 10 and r_ = 3 the current entry is 13.
  int x_ = 0, y_ = 0, w_ = 0, gl_ = 1, a_ = 0, r_ = 1, butt_ = 1;
  bool modified_ = false, reindex_ = false;
  // Entry marked for moving, 1-based; 0 means that no move is under way.
  int moveorigin_ = 0;
  std::int32_t nr_ = 0;
  std::vector<std::uint8_t> layout_;
  std::vector<std::string> boxsel_;
  fs::file_time_type cfgtime_;
};

int Editor::count() const
{
  if (ops_) return ops_->count();
  switch (typ_) {
    // The extra row is an empty place after the last header line, so that a line can be inserted
    // or moved to the end.
    case kEditHeader: return static_cast<int>(layout_.size()) + 1;
    case kEditNodelists: return nodelist ? static_cast<int>(nodelist->count()) : 0;
    default: return static_cast<int>(e.size());
  }
}

std::string Editor::rowtext(int idx) const
{
  if (ops_) return ops_->row(idx);
  const auto i = static_cast<std::size_t>(idx - 1);
  switch (typ_) {
    case kEditTiming: return timingrow(e[i]);
    case kEditMacros: return macrorow(e[i]);
    case kEditHeader:
      // This is the extra row that count adds; layout_ has no element for it.
      if (i >= layout_.size()) return sp(w_);
      return std::string(idx == moveorigin_ ? "\x10" : " ") + " " + forms(headerlinename(layout_[i]), w_ - 2);
    default: return nodelistrow(nodelist->getitem(static_cast<long>(i)));
  }
}

void Editor::display()
{
  const int n = count();
  for (int i = 1; i <= gl_; ++i) {
    attrtxt(i == r_ ? col.colsel2bar : col.colsel2box);
    // Rows beyond the last entry are filled with blanks, which wipes what a longer list or another
    // scroll position left there.
    mwrt(x_ + 1, y_ + i, a_ + i <= n ? forms(rowtext(a_ + i), w_) : sp(w_));
  }
  attrtxt(col.colsel2rahmen);
  // The left frame shows an arrow where entries lie above or below the box, and the plain frame
  // character otherwise.
  mwrt(x_, y_ + 1, a_ > 0 ? "\x1E" : "\xB3");
  mwrt(x_, y_ + gl_, a_ + gl_ < n ? "\x1F" : "\xB3");
}

// Moves the bar within the box first and scrolls when it is at an edge. For a list that is not
// empty, the current entry stays between 1 and n.
void Editor::navigate(const taste& t)
{
  const int n = count();
  if (n == 0) return;
  if (t == keyup) {
    if (r_ > 1)
      --r_;
    else if (a_ > 0)
      --a_;
  } else if (t == keydown) {
    if (cur() < n) {
      if (r_ < gl_)
        ++r_;
      else
        ++a_;
    }
  } else if (t == keypgup) {
    if (a_ == 0)
      r_ = 1;
    else
      a_ = std::max(0, a_ - gl_);
  } else if (t == keypgdn) {
    // A full page is turned if another full page follows; otherwise the box goes to the end and
    // the bar to the last entry. With 10 rows and 25 entries, a_ goes from 0 to 10, then to 15
    // with r_ = 10.
    if (a_ + 2 * gl_ <= n) {
      a_ += gl_;
    } else {
      a_ = std::max(0, n - gl_);
      r_ = n - a_;
    }
    r_ = std::min(r_, n - a_);
  } else if (t == keyhome) {
    a_ = 0;
    r_ = 1;
  } else if (t == keyend) {
    a_ = std::max(0, n - gl_);
    r_ = n - a_;
  } else if (t == keychom) {
    r_ = 1;
  } else if (t == keycend) {
    r_ = std::min(gl_, n - a_);
  }
}

// Makes entry c current with as little scrolling as possible: it becomes the top row if it lies
// above the box and the bottom row if below. With 10 rows and a_ = 0, entry 15 gives a_ = 5 and r_
// = 10. The caller keeps c within the list.
void Editor::setcur(int c)
{
  if (c < 1) return;
  if (c <= a_) {
    a_ = c - 1;
    r_ = 1;
  } else if (c > a_ + gl_) {
    a_ = c - gl_;
    r_ = gl_;
  } else {
    r_ = c - a_;
  }
}

void Editor::delentry(int index)
{
  if (index < 0 || index >= static_cast<int>(e.size())) return;
  if (!readjn(getres(1005), true)) return;
  e.erase(e.begin() + index);
  // anzahl has to follow the size of e by hand, as it does in inserttiming.
  --anzahl;
  modified_ = true;
}

void Editor::insertheader()
{
  if (static_cast<int>(layout_.size()) >= kMaxHeaderLines) {
    rfehler1(1007, strs(kMaxHeaderLines));
    return;
  }
  // Offers the header items not yet in the layout, and code 0, the separator line, which is added
  // each time and so can be used repeatedly.
  std::vector<std::uint8_t> codes = freeheaderitems(layout_);
  codes.push_back(0);
  std::vector<std::string> lines;
  // lines runs parallel to codes, because the list box returns the chosen text and its position is
  // needed to find the code again.
  for (std::uint8_t c : codes) lines.push_back(c == 0 ? "  ------------- " + getres2(1018, 4) : " " + headerlinename(c));
  auto list = listbox(30, static_cast<std::int32_t>(lines.size()), 5, getres2(1018, 3));
  for (const std::string& l : lines) list->addline(l);
  const bool brk = list->show();
  const std::string chosen = list->getselection();
  list.reset();
  closebox();
  if (brk) return;
  const auto at = std::find(lines.begin(), lines.end(), chosen);
  const std::uint8_t code = at == lines.end() ? 0 : codes[static_cast<std::size_t>(at - lines.begin())];
  if (insertheaderline(layout_, cur(), code)) modified_ = true;
}

void Editor::delheader()
{
  if (layout_.empty()) {
    rfehler(1008);
    return;
  }
  // The bar may stand on the empty row after the last line, where there is nothing to delete.
  if (cur() > static_cast<int>(layout_.size())) return;
  const std::uint8_t code = layout_[static_cast<std::size_t>(cur() - 1)];
  const std::string q = code == 0 ? getres2(1018, 6) : getreps2(1018, 5, headerlinename(code));
  if (!readjn(q, true)) return;
  delheaderline(layout_, cur());
  modified_ = true;
}

void Editor::editnodeentry(int index)
{
  // The entry is edited in place through the reference, so a copy is needed to see afterwards what
  // changed.
  TNodeListItem& it = nodelist->getitem(index);
  const TNodeListItem old = it;
  if (!cfgroutines->editnlentry(it)) return;
  modified_ = true;
  // The index has to be rebuilt when the format or zone changes, or, for a point list, the net or
  // node it belongs to. Other fields are just saved.
  if (it.fformat != old.fformat || it.fzone != old.fzone ||
      (it.fformat == nlPointNode && (it.fnet != old.fnet || it.fnode != old.fnode)))
    reindex_ = true;
}

void Editor::texteditnodelist(int index)
{
  const std::string path = fidofile(nodelist->getfilename(index));
  // The editor reports no result here, so a changed file time is the sign that the nodelist text
  // was saved.
  const auto before = mtime(path);
  editfile(path, false, false, false, 0, false);
  if (mtime(path) != before) reindex_ = true;
}

void Editor::delnodeentry(int index)
{
  pushhp(932);
  bool brk = false;
  const int b = readit(ival(getres2(1019, 2)), getres2(1019, 3), getres2(1019, 4), 1, brk);
  pophp();
  // Button 1 removes the entry from the configuration; button 2 also deletes the nodelist file.
  // Anything else cancels.
  if (brk || b < 1 || b > 2) return;
  const std::string file = fidofile(nodelist->getfilename(index));
  if (b == 2) {
    std::error_code ec;
    fs::remove(file, ec);
  }
  // The list is rebuilt without the entry: the others are copied out before clearitems empties it,
  // then added again in their old order.
  std::vector<TNodeListItem> keep;
  for (long i = 0; i < nodelist->count(); ++i)
    if (i != index) keep.push_back(nodelist->getitem(i));
  nodelist->clearitems();
  for (TNodeListItem& it : keep) nodelist->add(std::move(it));
  modified_ = true;
  reindex_ = true;
}

void Editor::nl_info(int index)
{
  const std::string name = nodelist->getfilename(index);
  const std::string path = fidofile(name);
  int x = 0, y = 0;
  msgbox(ival(getres2(2129, 0)), 8, getres2(2129, 1), x, y);
  attrtxt(col.colmbox);
  // The values start one column after the first label, so that label sets the column for all
  // three.
  const int lw = static_cast<int>(getres2(2129, 2).size()) + 1;
  wrt(x + 3, y + 2, getres2(2129, 2));
  wrt(x + 3, y + 3, getres2(2129, 3));
  wrt(x + 3, y + 4, getres2(2129, 4));
  attrtxt(col.colmboxhigh);
  wrt(x + 3 + lw, y + 2, name.substr(0, 12));
  std::error_code ec;
  if (!fs::is_regular_file(path, ec)) {
    wrt(x + 3 + lw, y + 3, getres2(2129, 5));
  } else {
    wrt(x + 3 + lw, y + 3, strs(static_cast<std::int32_t>(fs::file_size(path, ec))));
    // The count shows as it grows; Esc stops it where it stands.
    auto put = [&](std::int64_t n) { wrt(x + 3 + lw, y + 4, strs(static_cast<std::int32_t>(n))); };
    // put serves both as progress display and for the final count, since the total is seldom a
    // multiple of 100.
    put(nodelistlines(path, [&](std::int64_t n) {
      put(n);
      bool brk = false;
      testbrk(brk);
      return !brk;
    }));
  }
  attrtxt(col.colmbox);
  wrt(x + 3, y + 6, getres(12));
  taste t;
  get(t, curoff);
  closebox();
}

void Editor::leavenodelists()
{
  if (!reindex_) return;
  // The index files must be closed before they are removed or built again.
  closenodeindex();
  // With no nodelist left there is nothing to index, so the index files and the configuration file
  // are removed instead.
  if (nodelist->count() == 0) {
    std::error_code ec;
    for (const char* f : {"NODELIST.IDX", "NODEUSER.IDX"}) fs::remove(fidofile(f), ec);
    fs::remove(nodelstcfgname(), ec);
    nodelist->fopen = false;
  } else {
    cfgroutines->makenodelistindex();
  }
}

void Editor::action(int b)
{
  if (ops_) {
    // The callback gets a copy of the position because a_ and r_ must change together; setcur
    // turns a new position back into both.
    int c = cur();
    ops_->action(b, c, modified_, x_, y_);
    if (c != cur()) setcur(c);
    return;
  }
  const int n = count();
  // In an empty list the bar still stands on row 1, so buttons that need an entry have to test
  // this first.
  const bool has = cur() >= 1 && cur() <= n;
  const int index = cur() - 1;
  // Unread lines are dealt with before the file is overwritten, and a refusal there stops the
  // save. Once they are dealt with the list is cleared, so a second save does not handle them
  // again. If writing fails, modified_ stays set and the leaving question still comes.
  auto save = [&](int ftyp, const std::string& fn) {
    if (!keepunreadlines(fn, unreadlines)) return;
    unreadlines.clear();
    if (!savefile(ftyp, fn)) {
      rfehler1(1017, fn);
      return;
    }
    modified_ = false;
    // Queues a right-arrow key for the button row, where the leaving button follows the save
    // button: 5 and 6 for timing lists, 6 and 7 for macros.
    pushkey(keyrght);
  };
  switch (typ_) {
    case kEditTiming:
      if (b == 1) newtiming(modified_, boxsel_);
      if (b == 2 && has) delentry(index);
      if (b == 3 && has) edittiming(index, modified_, boxsel_);
      if (b == 4 && has) changeactive(index, modified_);
      if (b == 5) save(1, timingfile(nr_));
      break;
    case kEditMacros:
      if (b == 1) newmacro(modified_);
      if (b == 2 && has) delentry(index);
      if (b == 3 && has) editmacro(index, modified_);
      if (b == 4 && has) macrokeyedit(index, modified_);
      if (b == 5 && has) macroscope(index, modified_);
      if (b == 6) save(2, keydefname());
      break;
    case kEditHeader:
      if (b == 1) insertheader();
      // The button just marks the line; run carries out the move at the next button press. The
      // empty last row cannot be marked.
      if (b == 2 && cur() <= static_cast<int>(layout_.size())) moveorigin_ = cur();
      if (b == 3) delheader();
      break;
    default:
      if (b == 1 && newnodeentry()) {
        modified_ = true;
        reindex_ = true;
      }
      if (b == 2 && has) editnodeentry(index);
      if (b == 3 && has) texteditnodelist(index);
      if (b == 4 && has) delnodeentry(index);
      if (b == 5 && has) nl_info(index);
      break;
  }
}

void Editor::run()
{
  std::string buttons;
  if (ops_) {
    // Box width, leaving button and help page come from the callbacks' owner, replacing the
    // table's values.
    k_ = {k_.filewidth, ops_->boxwidth, ops_->ok, 0, ops_->help};
    buttons = ops_->buttons;
  } else switch (typ_) {
    case kEditTiming: {
      bool brk = false;
      nr_ = readtimingnr(brk);
      // Nothing has been loaded or drawn yet, so a cancelled choice can return without any
      // clean-up.
      if (brk) return;
      // The width must be set before loading, or lines would be cut at the previous list's width.
      filewidth = k_.filewidth;
      loadfile(1, timingfile(nr_), timinglineok);
      tellunreadlines(timingfile(nr_), unreadlines);
      DbTable boxen(msgbasefile("BOXEN"), dbFlagIndexed);
      dbsetindex(boxen.get(), 1);
      // Each configured server becomes a ready action, "NETCALL " and its name, for the choice
      // list of the entry form.
      for (dbgotop(boxen.get()); !dbeof(boxen.get()); dbskip(boxen.get(), 1))
        boxsel_.push_back("NETCALL " + dbreadstr(boxen.get(), "boxname"));
      buttons = getres(1011);
      break;
    }
    case kEditMacros:
      filewidth = k_.filewidth;
      loadfile(2, keydefname(), macrolineok);
      tellunreadlines(keydefname(), unreadlines);
      sort_e();
      buttons = getres(1012);
      break;
    case kEditHeader:
      layout_ = layoutentries(extraktheader);
      k_.boxwidth = ival(getres2(1018, 1));
      buttons = getres2(1018, 2);
      break;
    default:
      if (!nodelist) {
        nodelist = std::make_unique<TNodeList>();
        nodelist->loadconfigfromfile();
      }
      tellunreadlines(nodelstcfgname(), nodelist->unreadlines);
      // Remembers the file's time so that a save which needs no new index can put it back.
      cfgtime_ = mtime(nodelstcfgname());
      buttons = getres2(1019, 1);
      disablealtn = true;  // the index may be closed meanwhile
      break;
  }
  w_ = k_.boxwidth;
  // 12 lines are kept free for the frame, the buttons and the surroundings. A screen of 25 lines
  // with 2 key lines gives 11 rows; a very small one still gets 1.
  gl_ = std::max(1, screenlines - fnkeylines - 12);
  pushhp(static_cast<std::uint16_t>(k_.help));
  selbox(w_ + 2, gl_ + 4, "", x_, y_, false);
  attrtxt(col.colsel2rahmen);
  if (typ_ == kEditTiming) {
    const std::string t = " " + strs(nr_) + " ";
    mwrt(x_ + w_ + 2 - 4 - static_cast<int>(t.size()), y_, t);
  }
  mwrt(x_, y_ + gl_ + 1, "\xC3" + dup(w_, '\xC4') + "\xB4");
  for (;;) {
    const int n = count();
    // After the last entry is deleted the bar would stand one past the end, so it steps back by
    // one, scrolling if it is in the top row. In an empty list it stays at 1.
    if (cur() > n) {
      if (r_ > 1)
        --r_;
      else if (a_ > 0)
        --a_;
    }
    display();
    taste t = "*";
    if (auswahlcursor) {
      rbx = x_ + 1;
      rby = y_ + r_;
    }
    int res = readbutton(x_ + 2, y_ + gl_ + 2, 2, buttons, butt_, false, t);
    // A negative result is a key that belongs to no button. Ins and Del are turned into the insert
    // and delete buttons of the header layout.
    if (typ_ == kEditHeader && res < 0) {
      if (t == keyins) res = 1;
      if (t == keydel) res = 3;
    }
    if (typ_ == kEditHeader && moveorigin_ != 0) {
      if (res == 0) {
        moveorigin_ = 0;  // Esc only drops the mark
        continue;
      }
      // While a line is marked, any button drops it at the current row, and the button's own
      // action is not run. The leaving button moves the line and then goes on to leave.
      if (res > 0) {
        moveheaderline(layout_, moveorigin_, cur());
        moveorigin_ = 0;
        modified_ = true;
        butt_ = res;
        if (res != k_.ok) continue;
      }
    } else if (res > 0) {
      butt_ = res;
      // Button 1 adds an entry in the kinds this limit covers, so it is refused at 100. The header
      // layout has its own limit in insertheader.
      if (res == 1 && typ_ != kEditHeader && count() >= kMaxEntries)
        rfehler1(1004, strs(kMaxEntries));
      else if (res != k_.ok)
        action(res);
    }
    if (res < 0) navigate(t);
    // Esc (0) and the leaving button go on to the steps below; anything else starts the next
    // round.
    if (res != 0 && res != k_.ok) continue;
    // The layout is stored when the leaving button is used. After Esc modified_ stays set, so the
    // question below decides whether the changes are dropped.
    if (typ_ == kEditHeader && res == k_.ok && modified_) {
      storelayout(layout_, extraktheader);
      globalmodified();
      modified_ = false;
    }
    // Nodelist changes are saved on Esc as well, without a question.
    if (typ_ == kEditNodelists && modified_) {
      // When no index change is needed, the configuration file gets its old time back, so this
      // save does not make it look newer than before.
      if (nodelist->saveconfigtofile() && !reindex_ && cfgtime_ != fs::file_time_type::min()) {
        std::error_code ec;
        fs::last_write_time(nodelstcfgname(), cfgtime_, ec);
      }
      modified_ = false;
    }
    // Answering no returns to the list with its unsaved changes intact.
    if (modified_ && !readjn(getres(1015), false)) continue;
    break;
  }
  pophp();
  closebox();
  switch (typ_) {
    case kEditTiming: releaseliste(); break;
    case kEditMacros:
      releaseliste();
      readkeydefs();
      break;
    case kEditNodelists:
      // This has to follow the loop, where the configuration was saved, because an emptied list
      // makes it delete that file. The index key stays disabled until the work is done.
      leavenodelists();
      disablealtn = false;
      break;
    default: break;
  }
}

}  // namespace

std::string timingrow(const std::string& line)
{
  TimeRec tr;
  str2time(line, tr);
  std::string s = line;
  // A line that failed timinglineok is still in the list and may be short; without the padding,
  // substr would throw for one under 28 characters. Columns 29 to 36 hold the day marks and a
  // blank.
  if (s.size() < 36) s.resize(36, ' ');
  return std::string(tr.active ? "+" : " ") + "  " + tr.von + "-" + tr.bis + "  " + tr.vond + "-" + tr.bisd + "  " +
         s.substr(28, 8) + "  " + forms(tr.action, 33);
}

std::string macrorow(const std::string& line)
{
  std::string key = forms(linecol(line, 1, 13), 13);
  // Each form of the key fills 13 columns: "_" is dropped and a blank added, while "^A" becomes
  // "<Ctrl A>", 8 characters and 5 blanks.
  if (key[0] == '_') key = key.substr(1) + " ";
  else if (key[0] == '^') key = "<Ctrl " + key.substr(1, 1) + ">" + sp(5);
  const std::string marks = getres2(1000, 0);
  std::string scopes;
  // Columns 16 to 22 are seven flags; a "*" shows the letter at the same place in marks, anything
  // else a blank.
  for (std::size_t c = 16; c <= 22; ++c)
    scopes += linecol(line, c, 1) == "*" && c - 16 < marks.size() ? marks[c - 16] : ' ';
  const std::string comment = trim(linecol(line, kMacroLineWidth + 1, kMacroCommentWidth));
  // Macro text and comment share 50 columns, so a longer comment leaves less text: 24 characters
  // of comment leave 26. The other parts take 24, which makes 74.
  const int tw = 50 - static_cast<int>(comment.size());
  return " " + key + scopes + " " + forms(trim(linecol(line, 26, kMacroLineWidth - 25)), tw) + " " + comment + " ";
}

std::string nodelistrow(const TNodeListItem& it)
{
  // The number is shown for file names with "###" in them; other rows keep three blanks so that
  // the columns line up.
  const bool numbered = it.flistfile.find("###") != std::string::npos;
  return " " + forms(it.flistfile, 14) + (numbered ? formi(it.fnumber, 3) : sp(3)) + "  " + forms(it.fupdatefile, 14) +
         forms(it.fupdatearc, 14) + (it.fdodiff ? "Diff  " : sp(6)) + forms(getres2(2128, it.fformat), 16);
}

std::int64_t nodelistlines(const std::string& path, const std::function<bool(std::int64_t)>& shown)
{
  std::ifstream f(path, std::ios::binary);
  std::int64_t n = 0;
  char buf[4096];
  // Both flags live outside the read loop because a line may run across two pieces. For "a", ";b"
  // and an unended "c" the result is 2: the comment is skipped and the last line is added after
  // the loop.
  bool linestart = true, comment = false;
  while (f) {
    f.read(buf, sizeof buf);
    // The last read usually comes up short and fails, but gcount still gives the bytes it
    // delivered, so they are counted before the loop ends.
    for (std::streamsize i = 0; i < f.gcount(); ++i) {
      if (linestart) {
        comment = buf[i] == ';';
        linestart = false;
      }
      if (buf[i] != '\n') continue;
      linestart = true;
      if (comment) continue;
      if (++n % 100 == 0 && shown && !shown(n)) return n;
    }
  }
  // A last line without its line end counts too.
  if (!linestart && !comment) ++n;
  return n;
}

void uniedit(std::uint8_t typ)
{
  // Phone zones and tariffs are handed over to the configuration's routines, as their data is not
  // held here. The check below keeps other numbers from indexing past kKinds.
  if (typ == kEditZones || typ == kEditTariffs) {
    cfgroutines->phonelists(typ);
    return;
  }
  if (typ < kEditTiming || typ > kEditTariffs) return;
  Editor(typ).run();
}

void unieditlist(std::uint8_t typ, const ListKindOps& ops)
{
  if (typ < kEditTiming || typ > kEditTariffs) return;
  // ops is kept by pointer, which is enough because run returns before the caller's object can go
  // away.
  Editor(typ, &ops).run();
}

}  // namespace dunrik
