/*
 * Lets the user put together the parts of an outgoing message in a list and change each part in
 * forms. sendattach runs an AttachList on the caller's own part list; its loop draws, waits for a
 * key or button and calls add, edit or remove, and edit leads on to the text editor, the
 * description form or the TypeForm. The forms work on copies and write back only when they are
 * confirmed. What PGP does to a part depends on how many parts there are, so that state is worked
 * out anew from the current count. Pick lists travel as one string with kSep between the entries.
 */
#include "send/sendattach.h"

#include <algorithm>
#include <ctime>
#include <memory>

#include "app/boxes.h"
#include "app/colours.h"
#include "app/filehelpers.h"
#include "app/files.h"
#include "base/appservices.h"
#include "base/debug.h"
#include "base/fileio.h"
#include "base/numfmt.h"
#include "base/resource.h"
#include "base/settings.h"
#include "base/strings.h"
#include "base/uihooks.h"
#include "convert/torvik/rfc2231.h"
#include "dwlib/charsets/charset.h"
#include "dwlib/charsets/charset_codec.h"
#include "msgformat/nettype.h"
#include "platform/path.h"
#include "send/partedit.h"
#include "ui/buttons.h"
#include "ui/cursor.h"
#include "ui/helpstack.h"
#include "ui/keyloop.h"
#include "ui/keys.h"
#include "ui/maske.h"
#include "ui/maske_edit.h"
#include "ui/screenoutput.h"

namespace dunrik::send {

namespace {

using E = TMimeEncoding;
using EOL = TMimeEOL;

constexpr int kT = 624;  // the texts of the list and its forms
constexpr char kSep = '\xF9';  // pick-list separator
// Must equal the width sendattach_line builds: 3 flags, a blank, name and type with 63 together,
// and a blank between them.
constexpr int kListWidth = 68;

const char* const kBadge = "dwsendmessage_attach";

// Cuts or pads to exactly n characters, so a shorter text also covers what stood in the row
// before.
std::string padcut(const std::string& s, std::size_t n)
{
  std::string r = s.substr(0, n);
  r.resize(n, ' ');
  return r;
}

// Only s is raised to upper case; prefix has to be given in capitals.
bool startsnocase(const std::string& s, const std::string& prefix)
{
  return s.size() >= prefix.size() && upper437(s.substr(0, prefix.size())) == prefix;
}

// Keeps types up to 20 characters as they are. "application/octet-stream" has 24 and becomes
// "app./octet-stream" with 17; what is still too long is cut to 17 characters and three dots.
std::string shorttype(std::string t)
{
  static const std::pair<const char*, const char*> kShort[] = {
      {"MULTIPART/", "mul./"}, {"APPLICATION/", "app./"}, {"AUDIO/", "au./"}, {"IMAGE/", "img./"},
      {"MESSAGE/", "msg./"},   {"MODEL/", "mod./"},       {"VIDEO/", "vid./"},
  };
  if (t.size() <= 20) return t;
  for (const auto& [longp, shortp] : kShort) {
    if (startsnocase(t, longp)) {
      t = shortp + t.substr(std::string(longp).size());
      break;
    }
  }
  if (t.size() > 20) t = t.substr(0, 17) + "...";
  return t;
}

bool readable(const std::string& fn)
{
  if (!existf(fn)) return false;
  try {
    // Opens the file and reads a byte, because existing does not mean readable. For an empty file
    // zero bytes are asked for, so it passes.
    TFileStream f(fn, fmOpenRead);
    char c = 0;
    f.read(&c, f.size() > 0 ? 1 : 0);
  } catch (const EStreamError&) {
    return false;
  }
  return true;
}

// A name as the disk spells it (UTF-8) in code page 437, as the screen and
// the forms show it; a name that code page 437 cannot spell stays as it is.
std::string screenname(const std::string& name)
{
  if (!zcrfc::has8bitbytes(name)) return name;
  // The way there and back shows whether anything was lost: only if the UTF-8 name comes out
  // unchanged can the code page 437 form stand for it.
  const std::string cp437 = recodecharset(name, csUTF8, csCP437);
  return recodecharset(cp437, csCP437, csUTF8) == name ? cp437 : name;
}

// The file a typed name means: a name typed with umlauts comes in code page
// 437, and the disk spells it in UTF-8. A name found as it stands wins.
std::string diskname(const std::string& fn)
{
  // If neither spelling can be read the typed name comes back, so the caller's error message shows
  // what the user entered.
  if (readable(fn) || !zcrfc::has8bitbytes(fn)) return fn;
  const std::string utf8 = recodecharset(fn, csCP437, csUTF8);
  return readable(utf8) ? utf8 : fn;
}

// The encodings of texts 30 to 33 and the line ends of texts 26 to 29.
constexpr E kEncodings[] = {E::MimeEncoding7Bit, E::MimeEncoding8Bit, E::MimeEncodingQuotedPrintable,
                            E::MimeEncodingBase64};
constexpr EOL kEols[] = {EOL::MimeEolCRLF, EOL::MimeEolLF, EOL::MimeEolCR, EOL::MimeEolNone};

std::string eoltext(EOL e)
{
  for (int k = 0; k < 4; ++k)
    if (kEols[k] == e) return getres2(kT, 26 + k);
  // A line end outside the table is shown as if there were none.
  return getres2(kT, 29);
}

std::string joinsel(const std::vector<std::string>& v)
{
  std::string r;
  for (const std::string& s : v) r += (r.empty() ? "" : std::string(1, kSep)) + s;
  return r;
}

// Compares whole entries, so ISO-8859-1 is not found in a list that only has ISO-8859-15.
bool inlist(const std::string& list, const std::string& s)
{
  std::size_t pos = 0;
  for (;;) {
    const std::size_t e = list.find(kSep, pos);
    if (list.substr(pos, e == std::string::npos ? std::string::npos : e - pos) == s) return true;
    if (e == std::string::npos) return false;
    pos = e + 1;
  }
}

// Without a separator find gives npos and the whole string is the one entry.
std::string firstentry(const std::string& list) { return list.substr(0, list.find(kSep)); }

// The run of one list dialog.
class AttachList {
 public:
  // Both arguments are kept as references and must outlive the dialog; changes reach the caller's
  // list at once.
  AttachList(TSendPartList& parts, const SendAttachArgs& a) : parts_(parts), a_(a) {}
  void run();

 private:
  std::uint8_t docode() const { return sendattach_docode(a_.cancode, parts_.size()); }
  bool inlinepgp() const { return inlinepgpapplies(docode(), a_.cancode, a_.pgpsig); }
  // The topmost visible part stands one row below the frame: with first_ 5, part 7 lies on y_ + 3.
  int rowof(int i) const { return y_ + 1 + i - first_; }
  void display();
  void displine(int i);
  void edit(int i);
  void add();
  void remove(int i);

  TSendPartList& parts_;
  const SendAttachArgs& a_;
  // Corner of the box and number of list rows.
  std::int32_t x_ = 0, y_ = 0, gl_ = 0;
  // Selected part and topmost visible part, both as indexes into parts_. Keys may push them out of
  // range; run puts them right before the next drawing.
  int cur_ = 0, first_ = 0;
};

void AttachList::displine(int i)
{
  // Parts outside the window or past the end are ignored, so the loop may redraw the old cursor
  // line without checking whether it still exists.
  if (i < first_ || i >= first_ + gl_ || i >= static_cast<int>(parts_.size())) return;
  attrtxt(i == cur_ ? col.colsel2bar : col.colsel2box);
  wrt(x_ + 1, rowof(i), sendattach_line(*parts_[static_cast<std::size_t>(i)], static_cast<std::size_t>(i), docode(),
                                        inlinepgp()));
}

void AttachList::display()
{
  const int n = static_cast<int>(parts_.size());
  for (int r = 0; r < gl_; ++r) {
    if (first_ + r < n) {
      displine(first_ + r);
    } else {
      attrtxt(col.colsel2box);
      // Rows behind the last part are blanked, otherwise removed parts would stay on the screen.
      wrt(x_ + 1, y_ + 1 + r, std::string(kListWidth, ' '));
    }
  }
  attrtxt(col.colsel2rahmen);
  // The left frame shows an arrow at the top or bottom when parts lie beyond the window, and its
  // plain line otherwise.
  wrt(x_, y_ + 1, std::string(1, first_ > 0 ? '\x1E' : '\xB3'));
  wrt(x_, y_ + gl_, std::string(1, first_ + gl_ < n ? '\x1F' : '\xB3'));
  if (n == 0) {
    attrtxt(col.colsel2bar);
    wrt(x_ + 1, y_ + 1, std::string(kListWidth, ' '));
  }
}

void AttachList::edit(int i)
{
  TSendAttach_Part& p = *parts_[static_cast<std::size_t>(i)];
  const std::string main = upper437(p.contenttype.FMAINTYPE);
  const bool text = main == "TEXT" || main == "MESSAGE";
  // Keeps the small menu on the screen when the part stands near the bottom; the menu with three
  // entries needs one row more.
  const int row = std::min<int>(rowof(i), screenlines - (text ? 5 : 4));
  const int n = minisel(x_ + 10, row, "", text ? getres2(kT, 7) + "," + getres2(kT, 8) : getres2(kT, 8), 1);
  if (n <= 0) return;
  // Without the text entry the menu starts at the description, so its first answer has to count as
  // 2: for an image, n 1 becomes choice 2.
  const int choice = text ? n : n + 1;  // 1 text, 2 description, 3 type
  if (choice == 1) {
    // Only the first part can be the message itself or carry the signature.
    sendattach_edittext(p, i == 0 && p.ismessage(), a_.umlaute, i == 0 ? a_.sigfile : std::string(), a_.netztyp,
                        docode());
  } else if (choice == 2) {
    sendattach_editmeta(p);
  } else {
    sendattach_edittype(p, a_, parts_.size());
  }
}

void AttachList::add()
{
  const int row = std::min<int>(parts_.empty() ? y_ + 1 : rowof(cur_), screenlines - 3);
  const int n = minisel(x_ + 10, row, "", getres2(kT, 1), 1);
  if (n <= 0) return;
  auto p = std::make_unique<TSendAttach_Part>();
  if (n == 1) {
    std::string fn = sendpath + "*.*";
    bool useclip = false;
    if (!readfilename(getres2(kT, 50), fn, true, useclip)) return;
    fn = trim(fn);
    // A mask left as it was offered counts as no choice.
    if (fn.empty() || plainfilename(fn) == "*.*") return;
    fn = diskname(fn);
    if (!readable(fn)) {
      fehler(getreps2(kT, 52, fn));
      return;
    }
    p->filename = fn;
    // Marks a file that belongs to the user, so removing the part must not delete it; the typed
    // text below gets the opposite flags.
    p->isfile = true;
    p->istemp = false;
    p->fileeol = EOL::MimeEolNone;
    // Typed or picked, the recipient gets the name in code page 437, or in
    // UTF-8 where that cannot spell it.
    const std::string plain = plainfilename(fn);
    const std::string shown = screenname(plain);
    p->setfilenameo(shown);
    // Unchanged by screenname and yet with high bytes means the name stayed UTF-8, and the
    // parameter has to say so for the recipient to read it.
    if (shown == plain && zcrfc::has8bitbytes(plain)) p->contentdisposition.gparam("filename").CHARSET = "UTF-8";
    p->setfilemodify(filemodtime(fn));
    // The part is not in the list yet, hence the added one: a second part already turns a docode
    // of 9 into 8, and the analysis must know that.
    sendattach_analyze(*p, true, "", a_.netztyp, sendattach_docode(a_.cancode, parts_.size() + 1));
  } else {
    p->filename = temps(65535);
    if (p->filename.empty()) {
      fehler(getres2(kT, 101));
      return;
    }
    p->istemp = true;
    p->isfile = false;
    p->fileeol = EOL::MimeEolCRLF;
    p->filecharset = "IBM437";
    p->contenttype.sasstring("text/plain");
    sendattach_edittext(*p, false, a_.umlaute, parts_.empty() ? a_.sigfile : std::string(), a_.netztyp,
                        sendattach_docode(a_.cancode, parts_.size() + 1));
  }
  // A new text for which no file exists after editing is dropped here, and p frees it.
  if (existf(p->filename)) parts_.push_back(std::move(p));
}

void AttachList::remove(int i)
{
  TSendAttach_Part& p = *parts_[static_cast<std::size_t>(i)];
  // Only a text typed here is asked about, as its file goes with the part; a chosen file is merely
  // taken off the list.
  if (p.istemp && !p.isfile) {
    bool brk = false;
    const int b = readit(60, getres2(kT, 4), getres2(kT, 5), 1, brk);
    if (brk || (b != 1 && b != 2)) return;
  }
  // The part deletes its file when it owns it; a file chosen from disk stays.
  parts_.erase(parts_.begin() + i);
}

void AttachList::run()
{
  // At most 16 rows, fewer on a low screen: 25 lines give 14.
  gl_ = std::min<std::int32_t>(screenlines - 11, 16);
  selbox(kListWidth + 2, gl_ + 4, "", x_, y_, false);
  const std::string buttons6 = getres2(kT, 0), buttons3 = getres2(kT, 2);
  HelpPage help(17932);
  attrtxt(col.colsel2rahmen);
  wrt(x_, y_ + gl_ + 1, "\xC3" + std::string(kListWidth, '\xC4') + "\xB4");
  cur_ = first_ = 0;
  int butt = 1;
  bool redraw = true;
  int oldfirst = -1, oldcur = 0;
  bool done = false;
  while (!done) {
    try {
      const int n = static_cast<int>(parts_.size());
      // The one place that brings the cursor back into range, so keys and buttons may change it
      // freely. With 3 parts a page down to 14 ends at 2, and an empty list gives 0.
      cur_ = std::clamp(cur_, 0, std::max(0, n - 1));
      if (first_ > cur_) first_ = cur_;
      // Scrolls just far enough: with 14 rows, first_ 0 and cur_ 14, first_ becomes 1 and the
      // cursor stands on the last row.
      if (first_ <= cur_ - gl_) first_ = cur_ - gl_ + 1;
      first_ = std::max(first_, 0);
      // A scrolled or changed list is drawn whole; a plain cursor move repaints only the row left
      // and the row entered.
      if (first_ != oldfirst || redraw) {
        display();
      } else {
        displine(oldcur);
        displine(cur_);
      }
      redraw = false;
      oldfirst = first_;
      oldcur = cur_;
      const bool many = n > 1;
      rbx = x_ + 1;
      rby = rowof(cur_);
      taste t = "*";
      int b = readbutton(x_ + 2, y_ + gl_ + 2, 2, many ? buttons6 : buttons3, butt, false, t);
      // Keeps the last button as the default of the next round.
      if (b > 0) butt = b;
      // As 3 on the short row turns into the end here, remove is reached only with at least two
      // parts and a valid index.
      if (b == 0 || (b == 3 && !many)) b = 6;  // the short row: add, edit, end
      if (b < 0) {
        if (t == keyup) --cur_;
        else if (t == keydown) ++cur_;
        else if (t == keyhome) cur_ = 0;
        else if (t == keyend) cur_ = n - 1;
        else if (t == keychom) cur_ = first_;
        else if (t == keycend) cur_ = first_ + gl_;
        else if (t == keypgup) {
          // Cursor and window move by the same amount, so the cursor keeps its screen row unless
          // the range correction steps in.
          cur_ -= gl_;
          first_ -= gl_;
        } else if (t == keypgdn) {
          cur_ += gl_;
          first_ += gl_;
        } else if (t == keyesc) done = true;
        continue;
      }
      switch (b) {
        case 1:
          add();
          // Goes to the last part even if adding was given up; in an empty list this is -1 until
          // the next round corrects it.
          cur_ = static_cast<int>(parts_.size()) - 1;
          redraw = true;
          break;
        case 2:
          if (n > 0) edit(cur_);
          redraw = true;
          break;
        case 3:
          remove(cur_);
          redraw = true;
          // The row of buttons gets shorter with a single part, so the longer one has to be wiped
          // first.
          if (parts_.size() == 1) {
            attrtxt(col.colsel2box);
            wrt(x_ + 2, y_ + gl_ + 2, std::string(66, ' '));
          }
          break;
        case 4:
          if (cur_ > 0) {
            // The cursor follows the moved part. The order matters beyond looks, since the first
            // place decides which part counts as the message.
            std::swap(parts_[static_cast<std::size_t>(cur_)], parts_[static_cast<std::size_t>(cur_ - 1)]);
            --cur_;
            redraw = true;
          }
          break;
        case 5:
          if (cur_ < n - 1 && n >= 2) {
            std::swap(parts_[static_cast<std::size_t>(cur_)], parts_[static_cast<std::size_t>(cur_ + 1)]);
            ++cur_;
            redraw = true;
          }
          break;
        default: done = true; break;
      }
    } catch (const std::exception& e) {
      // A failed action is logged and the list goes on, so one bad part does not cost the user the
      // others.
      debuglog(kBadge, std::string("SendAttach: ") + e.what(), 1);
      redraw = true;
    }
  }
  closebox();
}

// The state the type form's handlers share.
class TypeForm {
 public:
  TypeForm(TSendAttach_Part& pa, const SendAttachArgs& a, std::size_t nparts);
  void run();

 private:
  bool oncontenttype(std::string& s);
  bool onfileeol(std::string& s);
  void showencoding(const std::string& eol);

  TSendAttach_Part& pa_;
  const SendAttachArgs& a_;
  std::size_t nparts_;
  // Signing inside the text instead of as PGP/MIME, and encrypting the single part as a whole.
  // Both are fixed for the run of the form.
  bool pgpsign_ = false, pgpencr_ = false;
  // State for which the encoding list was last built; oncontenttype rebuilds the list only when
  // this changes.
  bool encodeable_ = true;
};

TypeForm::TypeForm(TSendAttach_Part& pa, const SendAttachArgs& a, std::size_t nparts) : pa_(pa), a_(a), nparts_(nparts)
{
  pgpsign_ = a.pgpsig && !pgp_mime;
  pgpencr_ = sendattach_docode(a.cancode, nparts) == 9;
}

bool TypeForm::oncontenttype(std::string& s)
{
  // Field numbers follow the order in which run adds the fields: 1 type, 2 encoding, 3 PGP text, 4
  // charset, 5 line end, 6 file charset. A field put in between shifts the numbers used here and
  // in showencoding.
  const bool need = mimecontenttypeneedcharset(s);
  setfieldenable(4, need);
  setfieldenable(6, need);
  const bool enc = mimecontenttypeisencodeable(s);
  if (enc != encodeable_) {
    encodeable_ = enc;
    const std::string list = encodingpicklist(enc, pa_.analyzed);
    mclearsel(2);
    mappendsel(2, true, list);
    // A choice the new list still offers is kept; otherwise its first entry replaces it.
    if (!inlist(list, getfield(2))) setfield(2, firstentry(list));
  }
  return true;
}

void TypeForm::showencoding(const std::string& eol)
{
  // Fields 2 and 3 lie on the same spot and just one may show. The PGP text takes over when the
  // part is encrypted, or when it is signed in the text and has no line ends.
  const bool pgp = pgpencr_ || (pgpsign_ && eol == getres2(kT, 29));
  setfieldenable(3, pgp);
  setfieldnodisp(3, !pgp);
  setfieldenable(2, !pgp);
  setfieldnodisp(2, pgp);
}

bool TypeForm::onfileeol(std::string& s)
{
  showencoding(s);
  return true;
}

void TypeForm::run()
{
  const std::uint8_t nt = a_.netztyp;
  TMimeContentType t = pa_.contenttype;
  // The charset has a field of its own, so it is taken out of the copy whose text is shown as the
  // type.
  t.scharset("");
  std::string ctype = t.gasstring();
  std::string cs = pa_.contentcharset();
  // The form shows the charset under the name the network uses; it is turned back into the MIME
  // name when the form is confirmed.
  if (!cs.empty() && ntiszconnect(nt)) cs = mimecharsettozc(cs);
  if (!cs.empty() && ntisfido(nt)) cs = mimecharsettofido(cs);
  std::string enc;
  switch (pa_.contentencoding) {
    case E::MimeEncoding7Bit: enc = getres2(kT, 30); break;
    // With PGP in the text an 8-bit part appears as quoted-printable, and confirming the form
    // stores it that way.
    case E::MimeEncoding8Bit: enc = getres2(kT, pgpsign_ || pgpencr_ ? 32 : 31); break;
    case E::MimeEncodingQuotedPrintable: enc = getres2(kT, 32); break;
    case E::MimeEncodingBase64: enc = getres2(kT, 33); break;
    default: enc = mimeencodingname(pa_.contentencoding); break;
  }
  std::string pgpval = getres2(kT, 60);
  std::string filecs = pa_.filecharset;
  std::string eol = eoltext(pa_.fileeol);
  encodeable_ = mimecontenttypeisencodeable(ctype);
  const bool need = mimecontenttypeneedcharset(ctype);

  std::int32_t x = 0, y = 0;
  dialog(60, 12, getres2(kT, 40), x, y);
  maddtext(2, 2, getres2(kT, 41), 0);
  maddtext(2, 3, getres2(kT, 42), 0);
  maddstring(2, 5, getres2(kT, 45), ctype, 34, 250, "");
  mappsel(false, getres2(kT, 37));
  mset1func([this](std::string& s) { return oncontenttype(s); });
  mhnr(17933);
  maddstring(2, 7, getres2(kT, 46), enc, 16, 30, "");
  mappsel(true, encodingpicklist(encodeable_, pa_.analyzed));
  mhnr(17934);
  maddstring(2, 7, getres2(kT, 46), pgpval, 16, 30, "");
  mappsel(true, getres2(kT, 60));
  mhnr(17934);
  maddstring(2, 8, getres2(kT, 47), cs, 16, 30, "");
  mappsel(false, charsetpicklist(pa_.analyzed, nt, pgpsign_ || pgpencr_, nparts_));
  if (ntiszconnect(nt))
    msetvfunc(on_charset_exit_zc);
  else if (ntisfido(nt))
    msetvfunc(on_charset_exit_fido);
  else
    msetvfunc([](std::string& s) {
      if (!isknowncharset(s)) return false;
      s = mimecharsetcanonicalname(s);
      return true;
    });
  mhnr(17935);
  if (!need) mdisable();
  maddstring(2, 10, getres2(kT, 43), eol, 16, 30, "");
  mappsel(true, eolpicklist(pa_));
  mset1func([this](std::string& s) { return onfileeol(s); });
  mhnr(17936);
  maddstring(2, 11, getres2(kT, 44), filecs, 16, 30, "");
  const std::string fcl = filecharsetpicklist(pa_);
  mappsel(!pa_.isfile || pa_.isextract || fcl.find(kSep) == std::string::npos, fcl);
  mhnr(17937);
  if (!need) mdisable();
  // Needed once before input starts: the handler does this only for the line end field, and until
  // then both overlapping fields would be active.
  showencoding(eol);
  bool brk = false;
  readmask(brk);
  enddialog();
  if (brk) return;
  pa_.contenttype.sasstring(ctype);
  // The fields hold display texts, which are matched against the same texts to get the value back.
  // A text that matches none leaves the part's encoding unchanged.
  for (int k = 0; k < 4; ++k)
    if (enc == getres2(kT, 30 + k)) pa_.contentencoding = kEncodings[k];
  // An empty field leaves the part's charset as it was.
  if (!cs.empty()) pa_.setcontentcharset(fidocharsettomime(zccharsettomime(cs)));
  pa_.filecharset = filecs;
  for (int k = 0; k < 4; ++k)
    if (eol == getres2(kT, 26 + k)) pa_.fileeol = kEols[k];
}

// Goes from the network's name to MIME, checks it there, and writes the canonical form back in the
// network's spelling. s stays untouched when the charset is unknown.
bool charsetexit(std::string& s, std::string (*tomime)(std::string_view), std::string (*fromcanon)(std::string_view))
{
  const std::string m = tomime(s);
  if (!isknowncharset(m)) return false;
  s = fromcanon(mimecharsetcanonicalname(m));
  return true;
}

}  // namespace

// One part keeps cancode. With more, 9 becomes 8 and anything else 0: cancode 9 with three parts
// gives 8, cancode 2 with three parts gives 0.
std::uint8_t sendattach_docode(std::uint8_t cancode, std::size_t nparts)
{
  if (nparts <= 1) return cancode;
  return cancode == 9 ? 8 : 0;
}

bool inlinepgpapplies(std::uint8_t docode, std::uint8_t cancode, bool pgpsig)
{
  // True for the single encrypted part, for a signed message with cancode 9 even when several
  // parts have made docode 8, and for other signed mail without PGP/MIME unless cancode is 8.
  return docode == 9 || (pgpsig && cancode == 9) || (pgpsig && cancode != 8 && !pgp_mime);
}

std::string sendattach_typecolumn(const TSendAttach_Part& p, std::uint8_t docode, bool inlinepgp)
{
  const TMimeContentType& ct = p.contenttype;
  const std::string t = shorttype(ct.FMAINTYPE.empty() && ct.FSUBTYPE.empty() ? std::string() : trim(ct.gverb()));
  // Every ending has five characters and the type at most 20, so the column never exceeds 25 and
  // leaves the name at least 38.
  if (inlinepgp && p.fileeol == EOL::MimeEolNone) return t + "  PGP";
  switch (p.contentencoding) {
    case E::MimeEncoding7Bit: return t + " 7bit";
    case E::MimeEncoding8Bit: return t + (docode == 8 ? "   QP" : " 8bit");
    case E::MimeEncodingQuotedPrintable: return t + "   QP";
    default: return t + "  B64";
  }
}

std::string sendattach_line(const TSendAttach_Part& p, std::size_t i, std::uint8_t docode, bool inlinepgp)
{
  std::string flags;
  flags += i == 0 && p.ismessage() ? 'N'
           : p.contentdisposition.FDISPO == TMimeDispositionType::MimeDispositionAttach ? 'A'
                                                                                     : ' ';
  flags += p.isfile ? 'F' : ' ';
  flags += p.istemp ? '-' : ' ';
  const std::string type = sendattach_typecolumn(p, docode, inlinepgp);
  std::string name;
  // The description wins, then the path of a chosen file, then the name given to a temporary part,
  // and last a fixed text.
  if (!p.contentdescription.empty())
    name = p.contentdescription;
  else if (!p.istemp)
    name = fitpath(screenname(shownpath(p.filename)), 46);
  else if (!p.filenameo().empty())
    name = fitpath(p.filenameo(), 46);
  else
    name = getres2(kT, 10);
  // The name takes what the type leaves of 63: a type column of 22 gives it 41, and the row has
  // 3+1+41+1+22, that is 68 characters.
  return flags + " " + padcut(name, 63 - type.size()) + " " + type;
}

void sendattach(TSendPartList& parts, const SendAttachArgs& a)
{
  AttachList(parts, a).run();
}

std::string dstr(const std::optional<DateTime>& d)
{
  if (!d || !validdatetime(*d)) return {};
  // The layout must match the form's mask and the positions strd reads, the \xFF between date and
  // time included.
  return formi(d->day, 2) + "." + formi(d->month, 2) + "." + formi(d->year, 4) + "\xFF" + formi(d->hour, 2) + ":" +
         formi(d->minute, 2) + ":" + formi(d->second, 2);
}

std::optional<DateTime> strd(const std::string& s)
{
  // A blank, missing or non-numeric field counts as 0. With at most four digits the conversion
  // cannot overflow.
  auto num = [&](std::size_t pos, std::size_t len) {
    const std::string v = trim(pos < s.size() ? s.substr(pos, len) : std::string());
    if (v.empty() || !std::all_of(v.begin(), v.end(), [](char c) { return c >= '0' && c <= '9'; })) return 0;
    return std::stoi(v);
  };
  // Day, month and year stand at 0, 3 and 6, the time at 11, 14 and 17, while DateTime takes the
  // year first.
  const DateTime d{num(6, 4), num(3, 2), num(0, 2), num(11, 2), num(14, 2), num(17, 2)};
  if (!validdatetime(d)) return std::nullopt;
  return d;
}

void sendattach_editmeta(TSendAttach_Part& pa)
{
  const std::string datemask = std::string("  .  .    \xFF  :  :  ");
  const std::string digits = " 0123456789";
  std::string fn = pa.filenameo();
  std::string desc = pa.contentdescription;
  // Whatever is not an attachment shows as text 25, so confirming the form stores such a part as
  // inline.
  std::string disp =
      getres2(kT, pa.contentdisposition.FDISPO == TMimeDispositionType::MimeDispositionAttach ? 24 : 25);
  std::string dm = dstr(pa.filemodify()), dc = dstr(pa.filecreate()), da = dstr(pa.fileaccess());
  std::int32_t x = 0, y = 0;
  dialog(60, 11, getres2(kT, 40), x, y);
  maddstring(2, 2, getres2(kT, 13), fn, 41, 250, "");
  // Offers the plain name and the full path; a temporary part has no file name worth offering.
  if (!pa.istemp) mappsel(false, screenname(plainfilename(pa.filename)) + kSep + screenname(pa.filename));
  maddstring(2, 3, getres2(kT, 14), desc, 41, 250, "");
  maddstring(2, 5, getres2(kT, 12), disp, 16, 30, "");
  mappsel(true, getres2(kT, 25) + kSep + getres2(kT, 24));
  maddform(2, 7, getres2(kT, 15), dm, datemask, digits);
  maddform(2, 8, getres2(kT, 16), dc, datemask, digits);
  maddform(2, 9, getres2(kT, 17), da, datemask, digits);
  bool brk = false;
  readmask(brk);
  enddialog();
  if (brk) return;
  pa.contentdescription = desc;
  // An unchanged name keeps its charset (a name code page 437 cannot spell
  // stays UTF-8).
  if (fn != pa.filenameo()) pa.setfilenameo(fn);
  pa.contentdisposition.FDISPO = disp == getres2(kT, 25) ? TMimeDispositionType::MimeDispositionInline
                                                          : TMimeDispositionType::MimeDispositionAttach;
  // An emptied or impossible date reaches the part as no value and takes the old one away.
  pa.setfilemodify(strd(dm));
  pa.setfilecreate(strd(dc));
  pa.setfileaccess(strd(da));
}

void sendattach_edittype(TSendAttach_Part& pa, const SendAttachArgs& a, std::size_t nparts)
{
  TypeForm(pa, a, nparts).run();
}

std::string encodingpicklist(bool encodeable, const TMimeAnalyzer& an)
{
  // A type that may not be encoded gets a single entry: 8-bit if the content has high or binary
  // bytes, otherwise 7-bit.
  if (!encodeable) return getres2(kT, an.gis8bit() || an.HASBINARY ? 31 : 30);
  std::vector<std::string> v;
  for (int k = 0; k < 4; ++k)
    if (an.gencodingallowed(kEncodings[k])) v.push_back(getres2(kT, 30 + k));
  // Base64 is the way out when the analysis allows none of the four, so the list is never empty.
  if (v.empty()) v.push_back(getres2(kT, 33));
  return joinsel(v);
}

std::string charsetpicklist(const TMimeAnalyzer& an, std::uint8_t netztyp, bool inlinepgp, std::size_t nparts)
{
  // The order decides: pure ASCII needs no choice, PGP in the text comes before the net type, and
  // a DOS network keeps its own list unless it knows MIME and the message has several parts.
  if (an.gisascii()) return getres2(kT, 38);
  const bool dos = ntibm(netztyp);
  if (inlinepgp) {
    if (dos) return getres2(kT, ntoptiso(netztyp) ? 63 : 39);
    return getres2(kT, upper437(pgpversion) == "GNUPG" ? 61 : 62);
  }
  if (dos && !(ntmime(netztyp) && nparts > 1)) return getres2(kT, ntoptiso(netztyp) ? 22 : 39);
  return getres2(kT, 36);
}

std::string eolpicklist(const TSendAttach_Part& pa)
{
  if (!pa.isfile) return getres2(kT, 26);
  std::vector<std::string> v;
  const TMimeAnalyzer& an = pa.analyzed;
  // The line end in use stays on offer even if the analysis would not allow it, so opening the
  // form does not force a change. Extracted parts get no LF or CR, but can always be taken without
  // line ends.
  if (an.geolallowed(EOL::MimeEolCRLF) || pa.fileeol == EOL::MimeEolCRLF) v.push_back(getres2(kT, 26));
  if (!pa.isextract) {
    if (an.geolallowed(EOL::MimeEolLF) || pa.fileeol == EOL::MimeEolLF) v.push_back(getres2(kT, 27));
    if (an.geolallowed(EOL::MimeEolCR) || pa.fileeol == EOL::MimeEolCR) v.push_back(getres2(kT, 28));
  }
  if (an.geolallowed(EOL::MimeEolNone) || pa.fileeol == EOL::MimeEolNone || pa.isextract)
    v.push_back(getres2(kT, 29));
  return joinsel(v);
}

std::string filecharsetpicklist(const TSendAttach_Part& pa)
{
  // A typed or extracted text has a fixed charset, and a file recognised as UTF-16 leaves no other
  // reading; only the rest get the full list.
  if (!pa.isfile || pa.isextract) return pa.filecharset;
  if (pa.analyzed.guesscharset() == "UTF-16") return "UTF-16";
  return getres2(kT, 35);
}

bool on_charset_exit_zc(std::string& s) { return charsetexit(s, zccharsettomime, mimecharsettozc); }

bool on_charset_exit_fido(std::string& s) { return charsetexit(s, fidocharsettomime, mimecharsettofido); }

bool attachmentsreadable(const TSendPartList& parts)
{
  for (const auto& p : parts) {
    // Checks only files chosen from disk, which may have gone since they were picked. The first
    // unreadable one is reported and ends the check; an empty list passes.
    if (!p->isfile || readable(p->filename)) continue;
    debuglog(kBadge, "attached file missing: " + p->filename, 2);
    fehler(getreps2(kT, 52, p->filename));
    return false;
  }
  return true;
}

}  // namespace dunrik::send
