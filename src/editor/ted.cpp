// ted() and the callbacks that give the editor the application's dialogs,
// texts and colours.
#include "editor/ted.h"

#include <algorithm>
#include <memory>

#include "app/appscreen.h"
#include "app/boxes.h"
#include "app/colours.h"
#include "app/filehelpers.h"
#include "app/fkeyprog.h"
#include "app/language.h"
#include "app/runstate.h"
#include "base/numfmt.h"
#include "base/resets.h"
#include "base/resource.h"
#include "base/settings.h"
#include "base/strings.h"
#include "base/uihooks.h"
#include "editor/edconfig.h"
#include "editor/ededit.h"
#include "editor/eddisplay.h"
#include "editor/edfile.h"
#include "editor/parstore.h"
#include "msgbase/handles.h"
#include "ui/buttons.h"
#include "ui/cursor.h"
#include "ui/keyloop.h"
#include "ui/maske.h"
#include "ui/maske_edit.h"
#include "ui/mouse.h"
#include "ui/nochar.h"
#include "ui/relayout.h"
#include "ui/screenoutput.h"
#include "ui/windows.h"

namespace dunrik::editor {

TedState tedstate;
namespace {

NullEditorAnswers nulledanswers;

}  // namespace

Seam<EditorAnswers> edanswers(nulledanswers);

namespace {

const taste kAltB("\0\x30", 2);

// Text line of page nr, cut to the width of its field.
std::string res2cut(int nr, int line, std::size_t width)
{
  return getres2(nr, line).substr(0, width);
}

// The colours of the application's colour set.
void setcolors()
{
  EdColrec c;
  c.coltext = col.coledittext;
  c.colstatus = col.coleditstatus;
  c.colmarked = col.coleditmarked;
  for (std::size_t i = 1; i <= 9; ++i) c.colquote[i] = quotecolors ? col.coleditquote[i] : col.coleditquote[1];
  c.colendmark = col.coleditendmark;
  c.colmenu = col.coleditmenu;
  c.colmenuhi = col.coleditmenuhi;
  c.colmenuinv = col.coleditmenuinv;
  c.colmenuhiinv = col.coledithiinv;
  edsetcolors(c);
}

// The editor's texts in the user's language.
void editsetlangdata()
{
  LangData l;
  l.ja = _jn_.size() > 0 ? _jn_[0] : 'J';
  l.nein = _jn_.size() > 1 ? _jn_[1] : 'N';
  l.zeile = res2cut(2503, 1, 8);
  l.spalte = res2cut(2503, 2, 8);
  l.errors[1] = res2cut(2503, 11, 30);
  l.errors[2] = res2cut(2503, 12, 30);
  l.errors[3] = res2cut(2503, 13, 30);
  l.errors[4] = res2cut(2503, 14, 30);
  l.errors[5] = res2cut(2503, 15, 30);
  l.errors[6] = res2cut(2503, 16, 30);
  l.askreplace = res2cut(2503, 20, 40);
  l.replacechr = res2cut(2503, 21, 3);
  l.ersetzt = res2cut(2503, 22, 30);
  l.drucken = res2cut(2503, 23, 15);
  for (int i = 0; i <= 17; ++i) l.menue[static_cast<std::size_t>(i)] = res2cut(2503, 30 + i, 20);
  freeres();
  edsetlanguage(l);
}

void initeditor()
{
  edinitdefaults(color, "EDITOR.CFG");
  edgetconfig(tedstate.tedconfig);
  setcolors();
  edsetprocs(tedprocs());
  edselcursor = auswahlcursor;
}

taste yes() { return taste(1, language ? language->ja : 'J'); }
taste no() { return taste(1, language ? language->nein : 'N'); }

taste editquitfunc(edp)
{
  const std::string buttons = getres2(2500, 2);
  const std::string question = tedstate.editnachricht ? getres2(2500, 3) : getres2(2500, 1);
  freeres();
  bool brk = false;
  const int n = readit(static_cast<std::int32_t>(buttons.size()) + 9, question, buttons, 1, brk);
  if (n == 1) return yes();
  if (n == 2) return no();
  return keyesc;
}

taste editoverwrite(edp, const std::string& name)
{
  bool brk = false;
  if (overwrite(name, true, brk)) return yes();
  return brk ? keyesc : no();
}

void editmessage(const std::string& text, bool error)
{
  if (error)
    fehler(text);
  else
    hinweis(text);
}

// A name that names no directory lies in the directory for files to send.
std::string insendpath(const std::string& name)
{
  return name.find_first_of("\\/:") == std::string::npos ? sendpath + name : name;
}

void editaskfile(edp, std::string& name, bool save, bool uu)
{
  std::string title = getres(save ? 2504 : 2505);
  if (uu) title += " " + getres(2509);
  name = save ? std::string() : sendpath + "*.*";
  // The clipboard is offered for reading: its pick entry gives a file
  // holding it. A block written there would not reach the clipboard.
  bool useclip = !save;
  if (!readfilename(title, name, true, useclip)) {
    name.clear();
    return;
  }
  if (!useclip) name = insendpath(name);
}

bool editfindfunc(edp, std::string& txt, bool& igcase)
{
  const int width = ival(getres2(2506, 0));
  const std::string title = getres2(2506, 1), label = getres2(2506, 2), iglabel = getres2(2506, 3);
  freeres();
  int x = 0, y = 0;
  std::string t = txt;
  bool ic = igcase;
  dialog(width, 5, title, x, y);
  maddstring(3, 2, label, t, 30, 30, "");
  mnotrim();
  maddbool(3, 4, iglabel, ic);
  bool brk = false;
  readmask(brk);
  enddialog();
  if (brk) return false;
  txt = t;
  igcase = ic;
  return true;
}

bool editreplfunc(edp, std::string& txt, std::string& repby, bool& igcase)
{
  const int width = ival(getres2(2506, 10));
  const std::string title = getres2(2506, 11), label = getres2(2506, 12), replabel = getres2(2506, 13),
                    iglabel = getres2(2506, 3);
  freeres();
  int x = 0, y = 0;
  std::string t = txt, r = repby;
  bool ic = igcase;
  dialog(width, 7, title, x, y);
  maddstring(3, 2, label, t, 30, 30, "");
  mnotrim();
  maddstring(3, 4, replabel, r, 30, 30, "");
  mnotrim();
  maddbool(3, 6, iglabel, ic);
  bool brk = false;
  readmask(brk);
  enddialog();
  if (brk) return false;
  txt = t;
  repby = r;
  igcase = ic;
  return true;
}

}  // namespace

void editcfgfunc(EdConfig& cfg, bool& brk)
{
  const int width = ival(getres2(2508, 0));
  const std::string title = getres2(2508, 1);
  std::uint16_t rand = std::clamp(cfg.rechter_rand, kMinMargin, kMaxMargin);
  std::string mark(1, cfg.absatzendezeichen);
  bool ai = cfg.autoindent, pb = cfg.persistentblocks, qr = cfg.quotereflow;
  std::string allowed;
  for (int c = 1; c <= 254; ++c) allowed += static_cast<char>(c);
  int x = 0, y = 0;
  dialog(width, 9, title, x, y);
  maddint(3, 2, getres2(2508, 2), rand, 5, 2, kMinMargin, kMaxMargin);
  mhnr(8063);
  maddstring(3, 4, getres2(2508, 3), mark, 1, 1, allowed);
  mnotrim();
  for (const char c : {'\xFA', '\x14', '\xFE', '\xAE', '\x11', ' '}) mappsel(false, std::string(1, c));
  maddbool(3, 6, getres2(2508, 4), ai);
  maddbool(3, 7, getres2(2508, 5), pb);
  maddbool(3, 8, getres2(2508, 6), qr);
  freeres();
  brk = false;
  readmask(brk);
  enddialog();
  if (brk) return;
  cfg.rechter_rand = rand;
  cfg.absatzendezeichen = mark.empty() ? ' ' : mark[0];
  cfg.autoindent = ai;
  cfg.persistentblocks = pb;
  cfg.quotereflow = qr;
}

namespace {

// The key hook: Alt-B for the subject, F6 for the key macros, any other key
// offered to the key macros. Never ends the editor.
bool editkeyfunc(taste& key)
{
  if (key == kAltB && !tedstate.edbetreff.empty()) {
    editbetreff();
    key.clear();
  } else if (key == keyf6) {
    edanswers->makroliste(6);
    key.clear();
  } else {
    xmakro(key, 32);
  }
  return false;
}

// The innermost caller's frame around an edit (EditFrame).
EditFrame* frame = nullptr;

// The note of a refused character on the status line: it stays while the
// keys typed ahead with it (a paste) come in.
std::string refusednote;

void keepnote()
{
  if (refusednote.empty()) return;
  if (lastkeywaited())
    refusednote.clear();
  else
    message = refusednote;
}

// Puts back on every way out of ted() what it changed around the edit.
class TedScope {
 public:
  TedScope() : clock_(m2t), dph_(dphback), nachricht_(tedstate.editnachricht), frame_(frame), nochar_(nocharproc)
  {
    frame = nullptr;  // an edit nested in this one has no frame
  }
  ~TedScope()
  {
    nocharproc = nochar_;
    refusednote.clear();
    frame = frame_;
    tedstate.editnachricht = nachricht_;
    if (inside_) maus_popinside();
    m2t = clock_;
    dphback = dph_;
    if (screen_) holen(screen_);
    if (ed) edexit(ed);
  }
  TedScope(const TedScope&) = delete;
  TedScope& operator=(const TedScope&) = delete;

  void savescreen() { sichern(screen_); }
  void pushinside()
  {
    if (inside_) maus_popinside();
    maus_pushinside(1, static_cast<std::uint8_t>(std::min(dunrik::screenwidth, 255)), 1,
                    static_cast<std::uint8_t>(std::min(dunrik::screenlines, 255)));
    inside_ = true;
  }
  // The caller's frame this edit runs in (none: the screen's own rows).
  EditFrame* callerframe() const { return frame_; }
  edp ed = nullptr;

 private:
  bool clock_;
  std::uint8_t dph_;
  bool nachricht_;  // an edit started from inside a message edit
  EditFrame* frame_;
  std::function<void()> nochar_;
  std::unique_ptr<SavedScreen> screen_;
  bool inside_ = false;
  // The editor covers the screen as it is, whatever windows lie under it.
  ScreenLayer layer_;
};

// The clock on the rows kept above the editor (in the header's colour for
// a message), none without them.
void clockline(std::uint8_t keeplines, bool nachricht)
{
  if (keeplines > 0) {
    m2t = true;
    if (nachricht) dphback = col.coledithead;
    disp_dt();
  } else {
    m2t = false;
  }
}

// The editor's window below the kept rows, the screen's width and height
// (as far as a window reaches).
void placewindow(EdData& ed, std::uint8_t keeplines)
{
  ed.x = 1;
  ed.w = std::min(dunrik::screenwidth, 255);
  ed.y = keeplines + 1;
  ed.h = std::clamp(dunrik::screenlines - keeplines, 2, static_cast<int>(kMaxTextRows) + 1);
  ed.gl = ed.h - 1;
  edsetscreenwidth(static_cast<std::uint8_t>(ed.w));
}

}  // namespace

void editsetbetreff(const std::string& betr, std::int32_t maxlen)
{
  tedstate.edbetreff = betr;
  tedstate.edbmaxlen = maxlen;
}

std::string editgetbetreff()
{
  std::string s;
  s.swap(tedstate.edbetreff);
  return s;
}

EditFrame::EditFrame(std::function<void()> c, std::function<void()> o)
    : close(std::move(c)), open(std::move(o)), outer_(frame)
{
  frame = this;
}

EditFrame::~EditFrame() { frame = outer_; }

void editbetreff()
{
  if (tedstate.edbetreff.empty()) return;
  const std::string label = getres(2507);
  const int maxlen = std::clamp<int>(tedstate.edbmaxlen, 1, 255);
  std::string s = tedstate.edbetreff;
  int x = 0, y = 0;
  dialog(std::min(static_cast<int>(label.size()) + 55, 70), 3, "", x, y);
  maddstring(3, 2, label, s, std::min(maxlen, 48), maxlen, "");
  msetvfunc([](std::string& v) { return edanswers->subjecttest(v); });
  mhnr(88);
  bool brk = false;
  readmask(brk);
  enddialog();
  if (brk) return;
  tedstate.edbetreff = s;
  const std::uint8_t old = textattr;
  textattr = col.coledithead;
  fwrt(2, 2, forms(getres2(611, 42) + tedstate.edbetreff, 79));
  freeres();
  textattr = old;
}

void ted(const std::string& fn, bool reedit, std::uint8_t keeplines, bool ukonv, bool nachricht, bool /*senden*/)
{
  flushclose();
  if (!tedstate.inited) {
    initeditor();
    tedstate.inited = true;
  } else {
    setcolors();
    edsetconfig(tedstate.tedconfig);
  }
  editsetlangdata();
  TedScope scope;
  tedstate.editnachricht = nachricht;
  clockline(keeplines, nachricht);
  scope.ed = edinit(1, 80, static_cast<std::uint8_t>(keeplines + 1), 25, 0, true, 2, dunrik::otherquotechars);
  edp ed = scope.ed;
  placewindow(*ed, keeplines);
  // A change of the screen's size: the caller's frame drawn again at the
  // new size, the clock on it, the editor's window below it.
  ed->relayout = [&scope, ed, keeplines, nachricht](RelayoutWatch& sized) {
    if (EditFrame* f = scope.callerframe()) sized.reopen(f->close, f->open);
    clockline(keeplines, nachricht);
    scope.pushinside();
    placewindow(*ed, keeplines);
  };
  // A typed character the text cannot hold: a tone and a note on the
  // editor's status line.
  nocharproc = [ed] {
    errsound();
    // After the line and column (30 columns) on the status line.
    refusednote = message = refusedcharnote(static_cast<std::size_t>(std::max(ed->w - 30, 1)));
    showstat(*ed);
    gotoxy(ed->x + ed->scx - 1, ed->y + ed->scy);
  };
  edloadfile(ed, fn, reedit, 1);
  scope.savescreen();
  edsettproc(ed, [](taste& key) {
    keepnote();
    return editkeyfunc(key);
  });
  edsetukonv(ukonv);
  if (tedstate.doautosave) edautosave();
  tedstate.doautosave = false;
  scope.pushinside();
  ededit(ed);
  edgetconfig(tedstate.tedconfig);
}

EdProcs tedprocs()
{
  EdProcs p;
  p.quitfunc = editquitfunc;
  p.overwrite = editoverwrite;
  p.msgproc = editmessage;
  p.fileproc = editaskfile;
  p.findfunc = editfindfunc;
  p.replfunc = editreplfunc;
  p.cfgfunc = editcfgfunc;
  return p;
}


void resetted()
{
  tedstate = TedState{};
  edconfigfile = "EDITOR.CFG";
  edanswers.reset();
}

namespace {
const ResetRegistration reset{"editor/ted", resetted};
}

}  // namespace dunrik::editor
