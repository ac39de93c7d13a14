// Input forms ("masks"): the data model, the building routines, the field
// access of a running form and the unit's fatal exit. A form is a
// rectangle of the screen with labelled input fields, each bound to a
// variable of the caller, and free texts. While a form runs, a field holds
// an edited text copy of its value (`cont`); the variables are written only
// when the user accepts the form (the edit loop, a unit of its own).
//
// A dialog opens a form (openmask), sets options, adds fields and texts in
// tab order and decorates the field added last, runs it and closes it
// (closemask). Forms nest on a stack of 10; slot 0 is the template whose
// options every new form copies, and option routines called while no form
// is open change it.
//
// This unit owns the form, field, text and selection records; closemask
// frees them. The bound variables belong to the caller and must outlive the
// form. Pointers returned here (amaskp, lastfld, mtextpos) live until the
// form that holds them is closed. Misuse ends the program with "MASK: " and
// a text on standard output, exit code 1.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

#include "ui/cursor.h"
#include "ui/keys.h"

namespace dunrik {

// --- callbacks ---------------------------------------------------------------

using testproc = std::function<void(std::string&)>;
using testfunc = std::function<bool(std::string&)>;
// (brk: cancel rather than accept, modif: anything changed): may the form end?
using quitfunc = std::function<bool(bool brk, bool modif)>;
using userdproc = std::function<void()>;
struct customrec;
using customsel = std::function<void(customrec&)>;

enum wrapmodes : std::uint8_t { dont_wrap = 0, do_wrap = 1, endonlast = 2 };

// --- records -----------------------------------------------------------------

// The colours of one form (text attributes).
struct colrec {
  std::uint8_t colback = 0;        // background and frame, disabled field area
  std::uint8_t colfeldname = 0;    // labels, default of free texts
  std::uint8_t coldisabled = 0;    // labels of disabled fields
  std::uint8_t colfeldnorm = 0;    // carried, not painted
  std::uint8_t colfeldinput = 0;   // contents of inactive fields
  std::uint8_t colfeldactive = 0;  // content of the active field
  std::uint8_t colfeldmarked = 0;  // the active field while marked
  std::uint8_t colarrows = 0;      // scroll arrows beside a field
  std::uint8_t colhelptxt = 0;     // help line
  std::uint8_t colfninfo = 0;      // function-key hint
  std::uint8_t colfnfill = 0;      // fill that blanks the hint
  std::uint8_t colselbox = 0;      // selection box
  std::uint8_t colselbar = 0;      // bar in the selection box
  std::uint8_t colbuttons = 0;     // check boxes
};

// The argument of a field's own selection procedure.
struct customrec {
  colrec acol;
  std::int32_t x = 0, y = 0;  // column of the input area, row of the field
  std::int32_t fpos = 0;      // the field's number
  std::string s;              // content in, chosen value out
  bool brk = false;           // set to cancel
};

// One free text.
struct textnode {
  std::string txt;
  std::int32_t xx = 0;    // screen column
  std::int32_t yy = 0;    // form line (1 = first)
  std::int32_t attr = 0;
};

// The scroll arrows of a form (x1 = 0: none above; x2 = 0: none below).
struct udarec {
  std::int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  char fillc = '\0';
  std::uint8_t color = 0;
};

// The caller's variable a field is bound to, by field type: 1, 8, 9 a
// string; 2 to 6 the integers of 8, 16 and 32 bits; 7 a double; 10 a bool.
using fieldvar = std::variant<std::monostate, std::string*, std::int8_t*, std::uint8_t*, std::int16_t*,
                              std::uint16_t*, std::int32_t*, double*, bool*>;

// One input field.
struct feldrec {
  bool enabled = false;
  bool disnodisp = false;       // disabled and not shown at all
  std::string txt;              // label, with a blank after it when asked
  std::uint8_t typ = 0;
  fieldvar variable;
  std::int32_t xx = 0;          // screen column of the label
  std::int32_t yy = 0;          // screen row when the form is not scrolled
  std::int32_t len = 0;         // width of the input area
  std::int32_t yy0 = 0;         // form line
  std::int32_t xx2 = 0;         // screen column of the input area
  std::int32_t maxlen = 0;
  std::string cont;             // the content being edited
  std::string allowed;          // empty: the default set
  std::string mask;             // template of a formatted field (<= 20), or empty
  bool autoup = false, autodown = false, topcase = false;
  bool convcolon = false;       // a typed comma becomes a full stop
  std::int32_t _min = 0, _max = 0;
  double _rmin = 0, _rmax = 0;
  std::uint8_t nk = 0;          // decimals of a real field
  testproc test0;               // on entering
  testfunc test1;               // each would-be new content
  testfunc test2;               // own validation
  testproc test3;               // on leaving
  std::string hpline;
  std::int32_t helpnr = 0;
  std::int32_t selhelpnr = 0;
  std::vector<std::string> selliste;  // selection entries in order (empty: none)
  bool hassel = false;
  std::int32_t slx = 0, sly = 0, sll = 0;
  std::int32_t slmin = 0;
  bool noslpos = false;
  bool forcesll = false;
  bool pempty = false;          // a date may stay empty
  customsel custom;
  bool nonedit = false;
  std::uint8_t autotrim = 0;    // 0 none, 1 trailing, 2 both ends
  bool owncol = false;
  std::uint8_t ownattr = 0;
  bool autohigh = false;
  std::uint8_t counter = 0;     // 1: +/- count days, 2: minutes
  bool checkbutt = false;
  bool secret = false;          // shows stars, keys not logged, not copied
};

// The options of one form.
struct maskstat {
  colrec col;
  std::uint8_t rahmentyp = 0;   // 0 none, 1 single, 2 double, 3 mixed, 4 double with scroll marks
  std::int32_t rl = 0, rr = 0, ro = 0, ru = 0;
  std::int32_t hpx = 0, hpy = 0, hpl = 0;
  bool hcenter = false;
  bool keeponesc = false;
  bool autoselbox = false;
  char fillchar = ' ';
  taste selboxkey;
  std::int32_t fnix = 0, fniy = 0;
  std::string fnkeyinfo;
  char fnkeyfill = '\0';
  wrapmodes wrapmode = dont_wrap;
  std::int32_t autojump = 0;
  quitfunc quitfn;
  bool arrowspace = false;
  bool mausarrows = false;
  bool fautohigh = false;
  bool dontclear = false;
  bool checkbutts = false;
  userdproc userdisp;
  bool selcursor = false;
};

inline constexpr int maxfields = 140;
inline constexpr int maxmasks = 10;

// One form.
struct masktyp {
  maskstat stat;
  std::int32_t li = 0, re = 0, ob = 0, un = 0;
  bool dopush = false;
  std::int32_t felder = 0;
  std::array<std::unique_ptr<feldrec>, maxfields + 1> fld;  // 1 .. felder
  std::list<textnode> mtxt;  // newest first
  std::int32_t maxyy0 = 0;
  std::int32_t yp = 0;
  std::int32_t a = 0;
  bool modified = false;
  bool editing = false;
  udarec uda;
};

// --- unit state --------------------------------------------------------------

extern std::array<std::unique_ptr<masktyp>, maxmasks + 1> mask;
extern std::uint8_t masks;   // open forms
extern std::uint8_t amask;   // slot of the current form
extern masktyp* amaskp;      // the current form (slot 0 when none is open)
extern feldrec* lastfld;     // field added last to the current form, or null
extern bool redispfields;
extern bool redisptext;
extern testproc shiftf2proc;
extern std::uint16_t shiftf2help;

extern const std::string digits;  // "-0123456789 "
extern std::uint8_t maskseekmenu;
extern bool cdel_pressed;
extern bool insert_mode;
extern std::int32_t help_page;
extern std::string yesno;  // the letter for yes, then the one for no ("JN")

// --- lifecycle ---------------------------------------------------------------

// No form open, slot 0 with the default options (also frees what is open;
// the reset for tests).
void initmaskeunit();
void openmask(std::int32_t l, std::int32_t r, std::int32_t o, std::int32_t u, bool pushit);
void closemask();

// --- form options (current form, or slot 0 when none is open) ---------------

void maskcol(const colrec& cols);
void maskrahmen(std::int32_t rtyp, std::int32_t l, std::int32_t r, std::int32_t o, std::int32_t u);
void masksetstat(bool keepon_esc, bool autosel, const taste& selkey);
void masksetfillchar(char c);
void masksethelp(std::int32_t hx, std::int32_t hy, std::int32_t hl, bool center);
void masksetfninfo(std::int32_t x, std::int32_t y, const std::string& text, char fillc);
void masksetwrapmode(wrapmodes wm);
void masksetautojump(std::int32_t aj);
void maskdontclear();
void maskcheckbuttons();
void maskselcursor(CurType cur);
void maskupdownarrows(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2, char fill,
                      std::uint8_t col);
void masksetqfunc(quitfunc qfunc);
void masksetarrowspace(bool aas);
void masksetmausarrows(bool ma);
void masksetautohigh(bool ah);
void msetuserdisp(userdproc ud);

// --- fields and texts (x, y relative to the form, 1 = its first column/line)

void maddtext(std::int32_t x, std::int32_t y, const std::string& text, std::uint8_t att);
void maddstring(std::int32_t x, std::int32_t y, const std::string& text, std::string& s, std::int32_t displ,
                std::int32_t maxl, const std::string& chml);
// Integer fields: ityp 2 (int8), 3 (uint8), 4 (int16), 5 (uint16), 6
// (int32). A type outside 2..6, or one that does not match the variable,
// is the fatal error "illegal Int type".
template <class T>
concept maskint = std::is_same_v<T, std::int8_t> || std::is_same_v<T, std::uint8_t> ||
                  std::is_same_v<T, std::int16_t> || std::is_same_v<T, std::uint16_t> ||
                  std::is_same_v<T, std::int32_t>;
// The adder behind maddint: the variable, its value now and the type number
// its width gives.
void maddintvar(std::int32_t x, std::int32_t y, const std::string& text, fieldvar var, std::int32_t value,
                std::int32_t vartype, std::int32_t ityp, std::int32_t displ, std::int32_t imin, std::int32_t imax);
template <maskint T>
void maddint(std::int32_t x, std::int32_t y, const std::string& text, T& v, std::int32_t ityp, std::int32_t displ,
             std::int32_t imin, std::int32_t imax)
{
  constexpr std::int32_t vartype = std::is_same_v<T, std::int8_t>    ? 2
                                   : std::is_same_v<T, std::uint8_t>  ? 3
                                   : std::is_same_v<T, std::int16_t>  ? 4
                                   : std::is_same_v<T, std::uint16_t> ? 5
                                                                      : 6;
  maddintvar(x, y, text, &v, v, vartype, ityp, displ, imin, imax);
}
void maddreal(std::int32_t x, std::int32_t y, const std::string& text, double& r, std::int32_t displ,
              std::int32_t rnk, double rmin, double rmax);
void maddbool(std::int32_t x, std::int32_t y, const std::string& text, bool& b);
void maddform(std::int32_t x, std::int32_t y, const std::string& text, std::string& s, const std::string& form,
              const std::string& chml);
void madddate(std::int32_t x, std::int32_t y, const std::string& text, std::string& d, bool longform,
              bool mbempty);
void maddtime(std::int32_t x, std::int32_t y, const std::string& text, std::string& t, bool longform);
void maddcustomsel(std::int32_t x, std::int32_t y, const std::string& text, std::string& s, std::int32_t displ,
                   customsel cp);

// --- decorating the field added last -----------------------------------------

void mdisable();
void mdisablednodisplay();
void msetprocs(testproc p0, testproc p3);
void mset0proc(testproc p0);
void mset3proc(testproc p3);
void mset1func(testfunc p1);
void msetvfunc(testfunc p2);
void mh(const std::string& text);
void mhnr(std::int32_t helpnr);
void mselhnr(std::int32_t helpnr);
void msetsel(std::int32_t sx, std::int32_t sy, std::int32_t slen);
// Entries separated by #249; each cut to 80 characters; on number fields
// stored in the form of a content, so that the two compare equal.
void mappsel(bool force, const std::string& s);
void mappcustomsel(customsel cp, bool nedit);
void mnotrim();
void malltrim();
void mspecialcol(std::uint8_t attr);
void msetautohigh(bool ah);
// The field shows a star per character, its keys stay out of the debug
// log and its content is not copied to the clipboard (passwords).
void msecret();

// --- selection lists and field access by number (1 = first field) -----------

void mappendsel(std::int32_t nr, bool force, const std::string& s);
void mclearsel(std::int32_t nr);
void testfield(std::int32_t nr);
void setfield(std::int32_t nr, const std::string& newcont);
std::string getfield(std::int32_t nr);
void set_chml(std::int32_t nr, const std::string& chml);
void setfieldenable(std::int32_t nr, bool eflag);
void setfieldnodisp(std::int32_t nr, bool dflag);
void setfieldtext(std::int32_t nr, const std::string& newtxt);
textnode* mtextpos();
void settexttext(textnode* p, const std::string& newtxt);
std::int32_t fieldpos();
bool mmodified();
bool readmask_active();
std::int32_t mask_helpnr();

// --- other -------------------------------------------------------------------

void defaultcolor(colrec& col);
void masklanguage(const std::string& _yesno);
void maskshiftf2(testproc p, std::uint16_t helpnr);
void mbeep();
// r with nk decimals, right-aligned in width characters (longer when it
// does not fit): the text form of a real field.
std::string realtext(double r, std::int32_t width, std::int32_t nk);

// The fatal exit of the unit: "MASK: " + txt on standard output (the
// terminal restored first), exit code 1.
[[noreturn]] void maskerror(const std::string& txt);

}  // namespace dunrik
