/*
 * Builds and alters the records of the input forms without painting them: changes of content,
 * label or visibility only raise redispfields or redisptext. openmask copies the options of slot 0
 * into a new slot and makes it current; the typed adders then get a record with defaults from
 * setall, which also becomes lastfld, and fill in the rest. Decorators reach that record through
 * lastfield, while access by number goes through field and its range check. cur creates the unit's
 * state on first use, so options can be set before a form is open. All of this state is plain
 * globals without locking.
 */
#include "ui/maske.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <type_traits>
#include <utility>

#include "base/fatal.h"
#include "base/numfmt.h"
#include "base/strings.h"
#include "platform/system.h"
#include "base/resets.h"

namespace dunrik {

// Slot 0 is the template and slots 1 to masks are the open forms; openmask and closemask keep
// amask equal to masks, so the current form is the top of the stack.
std::array<std::unique_ptr<masktyp>, maxmasks + 1> mask;
std::uint8_t masks = 0;
std::uint8_t amask = 0;
masktyp* amaskp = nullptr;
feldrec* lastfld = nullptr;
bool redispfields = false;
bool redisptext = false;
testproc shiftf2proc;
std::uint16_t shiftf2help = 0;

const std::string digits = "-0123456789 ";
std::uint8_t maskseekmenu = 0;
bool cdel_pressed = false;
bool insert_mode = true;
std::int32_t help_page = 0;
std::string yesno = "JN";

namespace {

constexpr char kSelSeparator = '\xF9';  // #249 between selection entries
constexpr std::size_t kSelEntryMax = 80;
constexpr std::size_t kMaskTemplateMax = 20;

// Goes through initmaskeunit when nothing has been set up yet. That function must therefore not
// call cur() or stat() itself, or it would recurse while amaskp is still null.
masktyp& cur()
{
  if (!amaskp) initmaskeunit();
  return *amaskp;
}

maskstat& stat() { return cur().stat; }

// Relies on maskerror not returning; otherwise a decorator called before the first field of a form
// would dereference null.
feldrec& lastfield()
{
  if (!lastfld) maskerror("Operation on non-existing field");
  return *lastfld;
}

feldrec& field(std::int32_t nr)
{
  // The check comes first because it also runs cur(), which guarantees that amaskp is set for the
  // next line.
  testfield(nr);
  return *amaskp->fld[nr];
}

// Adds a zero-filled field with its defaults to the current form.
feldrec& setall(const std::string& text, std::int32_t x, std::int32_t y, bool addblank)
{
  masktyp& m = cur();
  if (m.felder >= maxfields) maskerror("no more fields");
  ++m.felder;
  // Numbers start at 1, so fld[0] stays empty and felder is both the count and the index of the
  // newest field.
  m.fld[m.felder] = std::make_unique<feldrec>();
  feldrec& f = *m.fld[m.felder];
  lastfld = &f;
  f.enabled = true;
  f.noslpos = true;
  f.forcesll = true;
  f.slmin = 5;
  f.autotrim = 1;
  f.autohigh = m.stat.fautohigh;
  // These defaults do nothing or accept everything, so the four hooks can be called without a
  // test; calling an empty std::function would throw.
  f.test0 = [](std::string&) {};
  f.test3 = [](std::string&) {};
  f.test1 = [](std::string&) { return true; };
  f.test2 = [](std::string&) { return true; };
  if (text.empty()) addblank = false;
  f.txt = addblank ? text + " " : text;
  f.yy0 = y;
  m.maxyy0 = std::max(m.maxyy0, y);
  // Form coordinates start at 1, hence the - 1: with li = 10, x = 3 and the label "Name", the
  // label is at column 12 and the input area at 12 + 4 + 1 = 17. The extra column is counted for
  // any non-empty label, even if addblank is false.
  f.xx = m.li + x - 1;
  f.yy = m.ob + y - 1;
  f.xx2 = f.xx + static_cast<std::int32_t>(text.size()) + (text.empty() ? 0 : 1);
  // Help numbers run on from the field before: after a field with 40 this one gets 41, until mhnr
  // sets another. A predecessor without a number leaves this one at 0.
  if (m.felder > 1 && m.fld[m.felder - 1]->helpnr > 0) f.helpnr = m.fld[m.felder - 1]->helpnr + 1;
  return f;
}

void setdefaults(maskstat& s, udarec& uda)
{
  s = maskstat{};
  defaultcolor(s.col);
  // The length is passed because the first byte is NUL, where a C string would end.
  s.selboxkey = taste("\0\x3c", 2);  // F2
  s.fillchar = ' ';
  s.fnkeyfill = '\0';
  s.wrapmode = dont_wrap;
  s.autojump = 5;
  s.quitfn = [](bool, bool) { return true; };
  s.fautohigh = true;
  uda = udarec{};
}

}  // namespace

// Formats through printf rules, so realtext(3.14159, 8, 2) gives four blanks and "3.14". The
// clamps matter: a negative width would align left and a negative precision would count as
// omitted, giving six decimals. Output beyond 399 characters is cut by snprintf.
std::string realtext(double r, std::int32_t width, std::int32_t nk)
{
  char buf[400];
  std::snprintf(buf, sizeof buf, "%*.*f", std::clamp(width, 0, 255), std::clamp(nk, 0, 255), r);
  return buf;
}

// --- lifecycle ---------------------------------------------------------------

void initmaskeunit()
{
  // Frees all forms, so pointers to their fields and texts are dangling afterwards; amaskp and
  // lastfld are set anew below.
  for (auto& m : mask) m.reset();
  mask[0] = std::make_unique<masktyp>();
  setdefaults(mask[0]->stat, mask[0]->uda);
  masks = 0;
  amask = 0;
  amaskp = mask[0].get();
  lastfld = nullptr;
  redispfields = redisptext = false;
  shiftf2proc = nullptr;
  shiftf2help = 0;
  maskseekmenu = 0;
  cdel_pressed = false;
  insert_mode = true;
  help_page = 0;
  yesno = "JN";
}

void openmask(std::int32_t l, std::int32_t r, std::int32_t o, std::int32_t u, bool pushit)
{
  // Called for its side effect: slot 0 must exist before its options are copied below.
  cur();
  if (masks >= maxmasks) maskerror("Overflow");
  ++masks;
  amask = masks;
  mask[amask] = std::make_unique<masktyp>();
  masktyp& m = *mask[amask];
  // The options come from the template, not from the form underneath, so settings made on an open
  // form do not pass to one nested in it.
  m.stat = mask[0]->stat;
  m.uda = mask[0]->uda;
  m.li = l;
  m.re = r;
  m.ob = o;
  m.un = u;
  m.dopush = pushit;
  amaskp = &m;
  lastfld = nullptr;
}

void closemask()
{
  // Slot 0 does not count in masks, so this test also keeps the template from being freed.
  if (masks == 0) maskerror("Underflow");
  mask[amask].reset();
  --masks;
  amask = masks;
  amaskp = mask[amask].get();
  // The field added last to the form that is current again, so that no
  // decorator reaches into the freed form.
  lastfld = amask > 0 && amaskp->felder > 0 ? amaskp->fld[amaskp->felder].get() : nullptr;
}

// --- options -----------------------------------------------------------------

void maskcol(const colrec& cols) { stat().col = cols; }

void maskrahmen(std::int32_t rtyp, std::int32_t l, std::int32_t r, std::int32_t o, std::int32_t u)
{
  maskstat& s = stat();
  s.rahmentyp = static_cast<std::uint8_t>(rtyp);
  s.rl = l;
  s.rr = r;
  s.ro = o;
  s.ru = u;
}

void masksetstat(bool keepon_esc, bool autosel, const taste& selkey)
{
  maskstat& s = stat();
  s.keeponesc = keepon_esc;
  s.autoselbox = autosel;
  s.selboxkey = selkey;
}

void masksetfillchar(char c) { stat().fillchar = c; }

void masksethelp(std::int32_t hx, std::int32_t hy, std::int32_t hl, bool center)
{
  maskstat& s = stat();
  s.hpx = hx;
  s.hpy = hy;
  s.hpl = hl;
  s.hcenter = center;
}

void masksetfninfo(std::int32_t x, std::int32_t y, const std::string& text, char fillc)
{
  maskstat& s = stat();
  s.fnix = x;
  s.fniy = y;
  s.fnkeyinfo = text;
  s.fnkeyfill = fillc;
}

void masksetwrapmode(wrapmodes wm) { stat().wrapmode = wm; }
void masksetautojump(std::int32_t aj) { stat().autojump = aj; }
void maskdontclear() { stat().dontclear = true; }
void maskcheckbuttons() { stat().checkbutts = true; }
void maskselcursor(CurType cur) { stat().selcursor = cur == curon; }

void maskupdownarrows(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2, char fill,
                      std::uint8_t col)
{
  cur().uda = udarec{x1, y1, x2, y2, fill, col};
}

void masksetqfunc(quitfunc qfunc) { stat().quitfn = std::move(qfunc); }
void masksetarrowspace(bool aas) { stat().arrowspace = aas; }
void masksetmausarrows(bool ma) { stat().mausarrows = ma; }
void masksetautohigh(bool ah) { stat().fautohigh = ah; }
void msetuserdisp(userdproc ud) { stat().userdisp = std::move(ud); }

// --- adders ------------------------------------------------------------------

void maddtext(std::int32_t x, std::int32_t y, const std::string& text, std::uint8_t att)
{
  masktyp& m = cur();
  // The column is turned into a screen column here, but the row stays a form line. Colour 0 is
  // resolved now, so a later maskcol does not change this text. Inserting at the front puts the
  // newest text where mtextpos looks, and a std::list keeps pointers to older texts valid.
  m.mtxt.push_front(textnode{text, m.li + x - 1, y, att == 0 ? m.stat.col.colfeldname : att});
}

void maddstring(std::int32_t x, std::int32_t y, const std::string& text, std::string& s, std::int32_t displ,
                std::int32_t maxl, const std::string& chml)
{
  feldrec& f = setall(text, x, y, true);
  f.typ = 1;
  f.variable = &s;
  f.len = displ;
  f.maxlen = maxl;
  if (maxl == 1) f.autohigh = false;
  // Changes the caller's variable at once, not just the copy: bytes 7 and 8 become blanks. The cut
  // to maxl below affects only cont.
  for (char& c : s)
    if (c == '\x07' || c == '\x08') c = ' ';
  f.cont = s.substr(0, static_cast<std::size_t>(std::max(maxl, 0)));
  set_chml(cur().felder, chml);
}

void maddintvar(std::int32_t x, std::int32_t y, const std::string& text, fieldvar var, std::int32_t value,
                std::int32_t vartype, std::int32_t ityp, std::int32_t displ, std::int32_t imin, std::int32_t imax)
{
  // The width of the variable follows from the type number; a number that
  // does not match the variable would write outside it.
  if (ityp < 2 || ityp > 6 || ityp != vartype) maskerror("illegal Int type");
  // The record is added only after the type check, and the cast below cannot lose anything since
  // ityp is within 2 to 6.
  feldrec& f = setall(text, x, y, true);
  f.typ = static_cast<std::uint8_t>(ityp);
  f.variable = var;
  f.len = displ;
  f.maxlen = displ;
  f._min = imin;
  f._max = imax;
  f.cont = strsn(value, displ);
  f.allowed = digits;
}

void maddreal(std::int32_t x, std::int32_t y, const std::string& text, double& r, std::int32_t displ,
              std::int32_t rnk, double rmin, double rmax)
{
  feldrec& f = setall(text, x, y, true);
  f.typ = 7;
  f.variable = &r;
  f.len = displ;
  f.maxlen = displ;
  f.nk = static_cast<std::uint8_t>(rnk);
  f._rmin = rmin;
  f._rmax = rmax;
  // Uses the stored f.nk, not rnk, so that the content and the entries appendsel formats later
  // have the same number of decimals.
  f.cont = realtext(r, displ, f.nk);
  f.convcolon = true;
  // digits already contains the minus sign and the blank; the blank is needed because realtext
  // pads on the left.
  f.allowed = digits + ".";
}

// The field copies the current yesno letters into its content and allowed set, so masklanguage has
// to be called before the field is added to take effect on it.
void maddbool(std::int32_t x, std::int32_t y, const std::string& text, bool& b)
{
  const bool box = cur().stat.checkbutts;
  std::string label = text;
  if (box) {
    label = trimright(label);
    trimlastchar(label, '?');
  }
  feldrec& f = setall(label, x, y, !box);
  f.typ = 10;
  f.variable = &b;
  f.len = 1;
  f.maxlen = 1;
  f.cont = std::string(1, b ? yesno[0] : yesno[1]);
  f.autoup = true;
  f.allowed = yesno;
  f.autohigh = false;
  if (box) {
    // The box takes the label's place; the label moves behind it.
    f.checkbutt = true;
    // With the label at column 5, the box goes to column 5 and the label to 12.
    f.xx2 = f.xx;
    f.xx = f.xx2 + 7;
  }
}

void maddform(std::int32_t x, std::int32_t y, const std::string& text, std::string& s, const std::string& form,
              const std::string& chml)
{
  // An empty variable receives the template immediately, before the form is run or accepted.
  if (s.empty()) s = form;
  const auto n = static_cast<std::int32_t>(form.size());
  maddstring(x, y, text, s, n, n, chml);
  feldrec& f = *lastfld;
  f.mask = form.substr(0, kMaskTemplateMax);
  // Trailing blanks are positions of the template here, so the trimming that setall turned on must
  // be off.
  f.autotrim = 0;
  f.autohigh = false;
}

void madddate(std::int32_t x, std::int32_t y, const std::string& text, std::string& d, bool longform,
              bool mbempty)
{
  // The template fixes the length: 10 characters in the long form, 8 in the short one. The allowed
  // set starts with a blank, which set_chml does not take for a case mark. The type is set
  // afterwards because maddstring has made it 1.
  maddform(x, y, text, d, longform ? "  .  .    " : "  .  .  ", " 0123456789");
  feldrec& f = *lastfld;
  f.typ = 8;
  f.pempty = mbempty;
  f.counter = 1;
}

void maddtime(std::int32_t x, std::int32_t y, const std::string& text, std::string& t, bool longform)
{
  maddform(x, y, text, t, longform ? "  :  :  " : "  :  ", "0123456789");
  feldrec& f = *lastfld;
  f.typ = 9;
  f.counter = 2;
}

void maddcustomsel(std::int32_t x, std::int32_t y, const std::string& text, std::string& s, std::int32_t displ,
                   customsel cp)
{
  // displ also serves as the maximum length, and the empty character set leaves allowed at its
  // default.
  maddstring(x, y, text, s, displ, displ, "");
  feldrec& f = *lastfld;
  f.custom = std::move(cp);
  f.nonedit = true;
  f.hassel = true;
}

// --- decorators --------------------------------------------------------------

void mdisable() { lastfield().enabled = false; }

void mdisablednodisplay()
{
  feldrec& f = lastfield();
  f.enabled = false;
  f.disnodisp = true;
}

void msetprocs(testproc p0, testproc p3)
{
  feldrec& f = lastfield();
  f.test0 = std::move(p0);
  f.test3 = std::move(p3);
}

void mset0proc(testproc p0) { lastfield().test0 = std::move(p0); }
void mset3proc(testproc p3) { lastfield().test3 = std::move(p3); }
void mset1func(testfunc p1) { lastfield().test1 = std::move(p1); }
void msetvfunc(testfunc p2) { lastfield().test2 = std::move(p2); }
void mh(const std::string& text) { lastfield().hpline = text; }
void mhnr(std::int32_t helpnr) { lastfield().helpnr = helpnr; }
void mselhnr(std::int32_t helpnr) { lastfield().selhelpnr = helpnr; }

// The meaning of slen depends on sx: msetsel(10, 5, 20) stores a position and sll = 20, while
// msetsel(0, 0, 12) stores no position and replaces the default slmin of 5 by 12.
void msetsel(std::int32_t sx, std::int32_t sy, std::int32_t slen)
{
  feldrec& f = lastfield();
  f.slx = sx;
  f.sly = sy;
  if (sx > 0)
    f.sll = slen;
  else
    f.slmin = slen;
  f.noslpos = sx == 0;
}

namespace {

void appendsel(feldrec& f, bool force, std::string s)
{
  while (!s.empty()) {
    // The search starts at the second character, so an entry cut here has at least one character
    // and a separator in first place belongs to it. A separator at the very end adds no empty
    // entry.
    const auto sep = s.find(kSelSeparator, 1);
    std::string entry = s.substr(0, sep);
    s = sep == std::string::npos ? std::string() : s.substr(sep + 1);
    if (entry.size() > kSelEntryMax) entry.resize(kSelEntryMax);
    // Number entries are rebuilt with the field's own width: on a real field with maxlen 8 and two
    // decimals, 1.5 is stored as four blanks and "1.50". The field's type, maxlen and nk must thus
    // be final before entries are added.
    if (f.typ >= 2 && f.typ <= 6)
      entry = strsn(ival(trim(entry)), f.maxlen);
    else if (f.typ == 7)
      entry = realtext(rval(entry), f.maxlen, f.nk);
    f.selliste.push_back(std::move(entry));
  }
  // Applies to the whole list, so the last call decides for entries added earlier too.
  f.forcesll = force;
  f.hassel = true;
}

}  // namespace

void mappsel(bool force, const std::string& s) { appendsel(lastfield(), force, s); }

void mappcustomsel(customsel cp, bool nedit)
{
  feldrec& f = lastfield();
  f.custom = std::move(cp);
  f.nonedit = nedit;
  f.hassel = true;
}

void mnotrim() { lastfield().autotrim = 0; }
void malltrim() { lastfield().autotrim = 2; }

void mspecialcol(std::uint8_t attr)
{
  feldrec& f = lastfield();
  f.owncol = true;
  f.ownattr = attr;
}

void msetautohigh(bool ah) { lastfield().autohigh = ah; }
void msecret() { lastfield().secret = true; }

// --- selection lists and field access -----------------------------------------

void mappendsel(std::int32_t nr, bool force, const std::string& s) { appendsel(field(nr), force, s); }

// Removes the entries only; hassel and forcesll keep their values, and mappendsel can fill the
// list again.
void mclearsel(std::int32_t nr) { field(nr).selliste.clear(); }

// Checks against the current form, or against slot 0 when none is open; a number out of range ends
// the program.
void testfield(std::int32_t nr)
{
  if (nr < 1 || nr > cur().felder) maskerror("illegal fieldpos: " + std::to_string(nr));
}

// Replaces the edited text, cut to maxlen, and leaves the bound variable alone. The form counts as
// modified even when the new content equals the old.
void setfield(std::int32_t nr, const std::string& newcont)
{
  feldrec& f = field(nr);
  f.cont = newcont.substr(0, static_cast<std::size_t>(std::max(f.maxlen, 0)));
  redispfields = true;
  amaskp->modified = true;
}

std::string getfield(std::int32_t nr) { return field(nr).cont; }

// A leading '>', '<' or '!' selects one case mode and the rest becomes the allowed set: ">ABC"
// sets autoup and allows "ABC", while ">" alone keeps the previous set. An empty string clears the
// modes and also leaves allowed as it is.
void set_chml(std::int32_t nr, const std::string& chml)
{
  feldrec& f = field(nr);
  if (chml.empty()) {
    f.autoup = f.autodown = f.topcase = false;
    return;
  }
  const char c = chml[0];
  f.autoup = c == '>';
  f.autodown = c == '<';
  f.topcase = c == '!';
  const std::string rest = f.autoup || f.autodown || f.topcase ? chml.substr(1) : chml;
  if (!rest.empty()) f.allowed = rest;
}

void setfieldenable(std::int32_t nr, bool eflag)
{
  feldrec& f = field(nr);
  // Compared before the assignment so that an unchanged state causes no redraw; the flag is only
  // raised here, never lowered.
  if (f.enabled != eflag) redispfields = true;
  f.enabled = eflag;
}

void setfieldnodisp(std::int32_t nr, bool dflag)
{
  feldrec& f = field(nr);
  if (f.disnodisp != dflag) redispfields = true;
  f.disnodisp = dflag;
}

void setfieldtext(std::int32_t nr, const std::string& newtxt)
{
  // The text is taken as it is, without an added blank, and xx2 is not recalculated, so the input
  // area stays where the first label put it.
  field(nr).txt = newtxt;
  redispfields = true;
}

textnode* mtextpos()
{
  masktyp& m = cur();
  return m.mtxt.empty() ? nullptr : &m.mtxt.front();
}

void settexttext(textnode* p, const std::string& newtxt)
{
  if (p) p->txt = newtxt;
  redisptext = true;
}

// While the form is being built this is the number of the field just added, which callers can keep
// for setfield and the like; while it is being edited it is yp.
std::int32_t fieldpos()
{
  const masktyp& m = cur();
  return m.editing ? m.yp : m.felder;
}

bool mmodified() { return cur().modified; }
// masks is tested first, so asking does not set up the unit when no form is open.
bool readmask_active() { return masks > 0 && cur().editing; }
std::int32_t mask_helpnr() { return help_page; }

// --- other -------------------------------------------------------------------

void defaultcolor(colrec& col)
{
  const std::uint8_t buttons = col.colbuttons;
  if (color)
    col = colrec{0x07, 0x03, 0x08, 0x07, 0x07, 0x17, 0x20, 0x0A, 0x0E, 0x03, 0x03, 0x30, 0x03, 0};
  else
    col = colrec{0x07, 0x0F, 0x07, 0x07, 0x07, 0x01, 0x70, 0x0F, 0x0F, 0x07, 0x07, 0x70, 0x07, 0};
  col.colbuttons = buttons;
}

void masklanguage(const std::string& _yesno)
{
  // A string with fewer than two letters is ignored, since maddbool reads both yesno[0] and
  // yesno[1].
  if (_yesno.size() >= 2) yesno = _yesno.substr(0, 2);
}

void maskshiftf2(testproc p, std::uint16_t helpnr)
{
  shiftf2proc = std::move(p);
  shiftf2help = helpnr;
}

void mbeep() { sysbeep(600, 20); }

void maskerror(const std::string& txt)
{
  // The terminal is restored before the line, so it reaches the console.
  fatalcleanupnow();
  std::printf("MASK: %s\n", txt.c_str());
  fatalexit(1);
}

namespace {

// Defined last in the file, so the globals that initmaskeunit assigns are constructed before this
// object.
const ResetRegistration registeredreset{"ui/maske", initmaskeunit};

}  // namespace

}  // namespace dunrik
