/*
 * Carries out the interactive steps of composing a message on one SendRunView and the global
 * sendstate: asking for the subject, editing the text, and the dialog in which the user sets
 * options and decides how the send goes on. The dialog loop turns a button or key into an action
 * code and dispatches it; an action that sets senden to zero or more ends the loop, and that value
 * goes back to the caller. Actions change the data first and then call the show methods for the
 * fields concerned, since nothing redraws the whole box. The three steps reach the general send
 * code through one object registered with sendsteps, while writemessage goes the other way and
 * starts a send with a new empty text.
 */
#include "send/senddialog.h"

#include <algorithm>
#include <cmath>
#include <fstream>

#include "app/boxes.h"
#include "app/boxpar.h"
#include "app/colours.h"
#include "app/extprog.h"
#include "app/files.h"
#include "app/lastmsg.h"
#include "base/debug.h"
#include "base/fileio.h"
#include "base/numfmt.h"
#include "base/resets.h"
#include "base/resource.h"
#include "base/settings.h"
#include "base/strings.h"
#include "base/uihooks.h"
#include "database/database.h"
#include "database/dbindex.h"
#include "editor/ted.h"
#include "msgbase/boxnettype.h"
#include "msgbase/handles.h"
#include "msgbase/maintenance.h"
#include "msgbase/references.h"
#include "msgbase/schema.h"
#include "msgbase/subjects.h"
#include "msgformat/addresstext.h"
#include "msgformat/nettype.h"
#include "platform/path.h"
#include "send/addresscheck.h"
#include "send/cipher.h"
#include "send/copygroups.h"
#include "send/copylist.h"
#include "send/deferred.h"
#include "send/mimedecompose.h"
#include "send/partedit.h"
#include "send/sendattach.h"
#include "send/sendfields.h"
#include "send/sendforms.h"
#include "send/upcalls.h"
#include "ui/boxes.h"
#include "ui/buttons.h"
#include "ui/cursor.h"
#include "ui/helpstack.h"
#include "ui/keyloop.h"
#include "ui/keys.h"
#include "ui/maske.h"
#include "ui/maske_edit.h"
#include "ui/screenoutput.h"
#include "ui/windows.h"

namespace dunrik::send {

namespace {

const char* const kBadge = "dwsendmessage";
void log(const std::string& s) { debuglog(kBadge, s, 4); }

constexpr int kDia = 611;  // the dialog's texts
constexpr int kErrEmptySubject = 635;


// The result has exactly n characters, so writing it also wipes whatever longer text stood in the
// same place.
std::string padcut(const std::string& s, std::size_t n)
{
  std::string r = s.substr(0, n);
  r.resize(n, ' ');
  return r;
}

// The letter after "^" in a label, upper case; "" when there is none.
std::string hotkey(const std::string& label)
{
  // A hat at the very end has no letter after it and counts as no hotkey.
  const std::size_t p = label.find('^');
  if (p == std::string::npos || p + 1 >= label.size()) return {};
  return upper437(label.substr(p + 1, 1));
}

// Removing the first hat moves the marked letter into the hat's column. The callers rely on this
// when they write the highlighted letter at the hat's offset.
std::string withouthat(std::string s)
{
  const std::size_t p = s.find('^');
  if (p != std::string::npos) s.erase(p, 1);
  return s;
}

// The longest subject the server takes (its limit, else what a short
// string holds).
std::int32_t maxsubject(const SendRunView& r) { return r.betrlen > 0 ? std::min<std::int32_t>(r.betrlen, 255) : 255; }

// The recipient as the dialogs show it.
std::string empfdisplay(std::uint8_t edis)
{
  const std::string& e = sendstate.empfaenger;
  // Character 4 in front marks a distribution list, in the form changeempf stores. Otherwise
  // rfcbrett shapes the name. In both cases edis is the one-based position of the first character
  // shown, and 0 counts as 1.
  if (!e.empty() && e[0] == '\x04') {
    const std::string n = vert_name(e);
    return n.substr(std::min<std::size_t>(n.size(), edis > 0 ? edis - 1u : 0u));
  }
  return rfcbrett(e, edis);
}

}  // namespace

// --- small routines -------------------------------------------------------------

std::string rfcbrett(const std::string& s, std::uint8_t edis)
{
  // With edis 2, "A/DE/COMP" becomes "DE.COMP" when newsgroup display applies, since two
  // characters go and slashes turn into dots; otherwise it becomes "/DE/COMP". An edis of 1 asks
  // for the stored name and is never converted.
  const std::uint8_t nt = sendstate.netztyp;
  if (edis != 1 && newsgroupdisp && (ntrfc(nt) || newsgroupdispall)) {
    std::string r = s.size() > 2 ? s.substr(2) : std::string();
    std::replace(r.begin(), r.end(), '/', '.');
    return r;
  }
  return s.substr(std::min<std::size_t>(s.size(), edis > 0 ? edis - 1u : 0u));
}

// With MIME the text can be edited even if the first part is a file, because editnachricht then
// puts a new text in front. Without MIME the list must be empty or already start with a text.
bool canedit(const SendRunView& r)
{
  return ntmime(sendstate.netztyp) || r.parts.empty() || r.parts.front()->ismessage();
}

void writeheaderhdr(const SendRunView& r)
{
  log("WriteHeaderHdr, header.hdr");
  const std::string& e = sendstate.empfaenger;
  // A board loses its leading type letter, an address stays whole, and either is cut to 99
  // characters.
  const std::string empf = (e.find('@') == std::string::npos ? e.substr(std::min<std::size_t>(1, e.size())) : e).substr(0, 99);
  const std::string body = "TYP: " + r.typ + "\r\nBOX: " + sendstate.box + "\r\nEMPF: " + empf + "\r\nFIDOTO: " + fidoto +
                           "\r\nBETREFF: " + r.betreff + "\r\n";
  // A stale file of an earlier edit is replaced whole.
  const std::string fn = temppath + "header.hdr";
  // A failed write is only logged; the caller is not told and carries on.
  if (!replacefile(dospath(fn), body, 0600)) debuglog(kBadge, "WriteHeaderHdr, header.hdr not written", 2);
}

// --- subject box ------------------------------------------------------------------

bool editbetreff(SendRunView& r)
{
  // Returns false with r.brk set whenever the user backs out, at the mask or at one of the
  // questions after it. The order matters: the subject is trimmed, then tested for being empty,
  // then compared with the old one, and only the accepted subject decides about the fleb flag at
  // the end.
  SendState& s = sendstate;
  const std::string oldbetr = r.betreff;
  std::string title = r.typ;
  if (r.sendflags & 8)
    title += getres2(kDia, 4);
  else if (r.binary)
    title += getres2(kDia, 5);
  // These boards have an addressee besides the board name, so the mask gets a second field for
  // fidoto two rows lower, and the box grows from 7 to 9 rows plus the copies.
  const bool fidoam = nteditbrettempf(s.netztyp) && !s.pm;
  // This is the visible width only. A server limit of 100 still gives 54 columns, and maxsubject
  // separately sets how much may be typed.
  const std::int32_t bboxwid = std::min<std::int32_t>(r.betrlen > 0 ? r.betrlen : 54, 54);
  const std::int32_t showempfs = std::min<std::int32_t>(s.cc_anz, 15);
  std::int32_t x = 0, y = 0;
  diabox(bboxwid + 19, showempfs + (fidoam ? 9 : 7), title, x, y);
  attrtxt(col.coldialog);
  const std::string l6 = getres2(kDia, 6) + (r.ch == "*" ? "*" : "");
  wrt(x + 3, y + 2, l6);
  attrtxt(col.coldiahigh);
  wrt(x + 3 + static_cast<std::int32_t>(l6.size()) + 1, y + 2, empfdisplay(r.edis).substr(0, static_cast<std::size_t>(bboxwid)));
  const std::int32_t ccx = x + 3 + static_cast<std::int32_t>(getres2(kDia, 6).size()) + (s.pm ? 1 : 0) + 1;
  // At most fourteen copies are named. With 20 copies showempfs is 15, so rows 1 to 14 hold names
  // and the fifteenth, y + 17, holds the dots.
  for (std::int32_t i = 1; i <= std::min<std::int32_t>(showempfs, 14); ++i) {
    const std::string& c = s.cc[static_cast<std::size_t>(i)];
    const std::string shown = c.find('@') != std::string::npos ? c : rfcbrett(ohnebox(i), 2);
    wrt(ccx, y + 2 + i, shown.substr(0, static_cast<std::size_t>(bboxwid)));
  }
  if (showempfs >= 15) wrt(ccx, y + 17, "(...)");
  const std::int32_t fo = y + showempfs + 4;
  openmask(x + 3, x + bboxwid + 16, fo, fo + (fidoam ? 2 : 0), false);
  // The field and its overflow mark end inside the right frame.
  maddstring(1, 1, getres2(kDia, 7), r.betreff, bboxwid + 12 - static_cast<std::int32_t>(getres2(kDia, 7).size()),
             maxsubject(r), "");
  msetvfunc(umlauttest);
  mhnr(86);
  if (fidoam) {
    maddstring(1, 3, getres2(kDia, 8), fidoto, 35, 35, "");
    mhnr(90);
  }
  bool brk = false;
  readmask(brk);
  closemask();
  closebox();
  r.brk = brk;
  r.betreff = trim(r.betreff);
  if (brk) return false;
  if (r.betreff.empty()) {
    // Set in advance, so that an empty subject ends the step unless a private message's question
    // is answered with yes. For a board there is no such question, just the error.
    r.brk = true;
    if (!s.pm) {
      rfehler(kErrEmptySubject);
    } else {
      bool esc = false;
      if (readjnesc(getres(618), false, esc) && !esc) r.brk = false;
    }
    if (r.brk) return false;
  }
  // A reply whose subject changed, other than in case, may have left its thread, so the user is
  // asked. No drops the references and the message stands alone; yes keeps them and, if so
  // configured, appends the old subject in brackets for RFC nets.
  if (!r.req.bezug.empty() && ntkomkette(s.netztyp) && upper437(r.betreff) != upper437(oldbetr)) {
    pushhp(1501);
    // Yes is the default if the first five characters are unchanged ("Hallo Welt" to "Hallo
    // Leute") or if a bracket is new, as when "Foo" becomes "Bar (Foo)".
    const bool def = r.betreff.substr(0, 5) == oldbetr.substr(0, 5) ||
                     (oldbetr.find('(') == std::string::npos && r.betreff.find('(') != std::string::npos);
    bool esc = false;
    const bool same = readjnesc(getres(617), def, esc);
    pophp();
    if (esc) {
      r.brk = true;
      return false;
    }
    if (!same) {
      r.req.bezug.clear();
      r.req.orgref.clear();
      if (r.sdata != nullptr) r.sdata->references.clear();
    } else if (rfcappendoldsubject && ntrfc(s.netztyp)) {
      std::string old = oldbetr;
      recount(old);
      r.betreff += " (" + getres(619) + ": " + old + ")";
    }
  }
  // In these nets the flag travels as a prefix of the subject, so it is read back from what the
  // user typed: removing the prefix clears it. The rfind call with position 0 is a starts-with
  // test, and the check for an empty prefix is needed because every string starts with an empty
  // one.
  if (s.pm && !ntempfbest(s.netztyp)) {
    r.req.fleb = !empfbkennung.empty() && r.betreff.rfind(empfbkennung, 0) == 0;
    r.setebkennung();
  }
  return true;
}

// --- editor call ----------------------------------------------------------------------

void editnachricht(SendRunView& r, bool pushpgdn)
{
  SendState& s = sendstate;
  if (r.sdata != nullptr && r.sdata->orghdp != nullptr) mimedecompose(r.datei, r.sdata->orghdp, r.parts, r.partsex);
  // The header rows stay above the text while the internal editor runs.
  const bool internal = exteditor < 3 || vareditor.empty() || vareditor[0] == '*';
  // Not the same test as the one above: the header rows are drawn for fewer editor settings than
  // those that count as internal, and not at all in full screen mode. The screen saved here is
  // restored by the wpop below under the same flag.
  const bool edpush = !editvollbild && (exteditor == 1 || vareditor.empty() || vareditor[0] == '*');
  if (edpush) {
    const std::int32_t w = screenwidth;
    wpush(1, w, 1, screenlines, "-");
    attrtxt(106);
    std::string l1;
    const std::string& e = s.empfaenger;
    if (!e.empty() && e[0] == '\x04') {
      // Each form fills the row exactly. With 80 columns this one is 1 + 79 characters; the two
      // below are 1 + 70 + 9 and keep the last nine columns blank.
      l1 = " " + padcut(getres2(kDia, 40) + vert_name(e), static_cast<std::size_t>(w - 1));
    } else if (s.pm) {
      l1 = " " + padcut(getres2(kDia, 40) + e, static_cast<std::size_t>(w - 10)) + std::string(9, ' ');
    } else {
      std::string b = getres2(kDia, 41) + e.substr(std::min<std::size_t>(e.size(), r.edis - 1u), 55);
      if (ntbrettempf(s.netztyp) && !fidoto.empty()) b += getres2(kDia, 43) + fidoto;
      l1 = " " + padcut(b, static_cast<std::size_t>(w - 10)) + std::string(9, ' ');
    }
    wrt(1, 1, l1.substr(0, static_cast<std::size_t>(w)));
    wrt(1, 2, (" " + padcut(getres2(kDia, 42) + r.betreff, static_cast<std::size_t>(w - 1))).substr(0, static_cast<std::size_t>(w)));
  }
  if (pushpgdn) pushkey(keycpgd);
  // The internal editor can change the subject too, so it is handed over here and fetched again
  // after editing. An empty subject coming back means that the old one is kept.
  if (internal) editor::editsetbetreff(r.betreff, r.betrlen);
  if (r.parts.empty() || !r.parts.front()->ismessage()) {
    // The text the user writes: the send's own file when the part list
    // is still empty, else a new empty part in front.
    if (r.parts.empty() && !r.datei.empty() && existf(r.datei)) {
      r.addmessagepart(r.datei, false);
    } else {
      const std::string fn = temps(65535);
      makefile(fn);
      r.addmessagepart(fn, true);
    }
    // Marks the part list as built, so that attachments() does not split the stored message a
    // second time.
    r.partsex = true;
  }
  // The front part exists and is a text by now, because the block above adds one if needed.
  TSendAttach_Part& p = *r.parts.front();
  // A text in another charset or a transfer encoding (a part taken from a
  // stored body) is edited as a decoded working copy; the send's own text
  // file in place.
  const EditCharset ec = editcharsetfor(p);
  const bool coded = p.fileencoding == TMimeEncoding::MimeEncodingQuotedPrintable ||
                     p.fileencoding == TMimeEncoding::MimeEncodingBase64;
  if (ec.recode || coded) {
    sendattach_edittext(p, true, umlaute == 1, r.sigfilename(), s.netztyp, r.docode);
  } else {
    editfile(p.filename, true, false, false, edpush ? 2 : 0, umlaute == 1);
    sendattach_analyze(p, false, r.sigfilename(), s.netztyp, r.docode);
  }
  if (internal) {
    const std::string b = editor::editgetbetreff();
    if (!b.empty()) r.betreff = b;
  }
  if (edpush) wpop();
  // An editor that did not read the key pushed above leaves it in the buffer, where it would act
  // on the dialog. It is taken out here; a different key was typed by the user and goes back.
  if (pushpgdn && keypressed()) {
    taste t;
    get(t, curoff);
    if (t != keycpgd) pushkey(t);
  }
  otherquotechars = otherqcback;
}

// --- the dialog ---------------------------------------------------------------------------

int optionrowtext(std::uint8_t nt)
{
  // The number selects the text with the option buttons. optioncode interprets button positions of
  // that same row, so a change to a row's buttons needs the matching change there.
  switch (nt) {
    case nt_fido: return 20;
    case nt_maus: return 21;
    case nt_zconnect: return 22;
    default: return ntrfc(nt) ? 23 : 24;
  }
}

// Turns a button number or, if n is negative, a key into a code for dispatch. Button numbers are
// mostly the code itself. A key is looked up without regard to case in the key text, where places
// 1 to 5 mean codes 11 to 15 and later places depend on the net. The result -1 makes dispatch look
// at the key itself.
int maincode(std::uint8_t nt, int n, const std::string& key)
{
  // The eighth button edits the text in Fido, whose row has no attachments button, and opens the
  // attachment list elsewhere.
  if (n == 8) return ntisfido(nt) ? 9 : 23;
  if (n >= 0) return n;
  const std::string keys = upper437(getres2(kDia, 30));
  const std::size_t pos = key.size() == 1 ? keys.find(upper437(key)) : std::string::npos;
  if (pos == std::string::npos) return -1;
  const int p = static_cast<int>(pos) + 1;
  const bool rfc = ntrfc(nt);
  if (p <= 5) return p + 10;
  // One key, three meanings: the crash flag in Fido, the message priority in ZConnect and the RFC
  // priority in RFC nets. Other nets ignore it.
  if (p == 6) return ntisfido(nt) ? 16 : ntiszconnect(nt) ? 19 : rfc ? 22 : -1;
  if (p == 7 || p == 8) return ntismaus(nt) ? p + 10 : -1;
  if (p == 9) return ntiszconnect(nt) || rfc ? 20 : -1;
  if (p == 10) return ntiszconnect(nt) || ntismaus(nt) || ntisfido(nt) || rfc ? 21 : -1;
  return -1;
}

// Buttons 1 to 5 are alike in all nets and give 11 to 15. From the sixth on the net decides:
// button 6 is 16 in Fido, 17 in Maus, 19 in ZConnect and 22 in RFC nets.
int optioncode(std::uint8_t nt, int n, const std::string& key)
{
  if (n < 0) {
    const std::string keys = upper437(getres2(kDia, 25));
    const std::size_t pos = key.size() == 1 ? keys.find(upper437(key)) : std::string::npos;
    // For a key the place in the text is the code itself, with no offset: the third key gives 3.
    return pos == std::string::npos ? -1 : static_cast<int>(pos) + 1;
  }
  // Leaving the option row must not count as leaving the dialog, which is what code 0 does in
  // dispatch.
  if (n == 0) return -1;
  if (n <= 5) return n + 10;
  const bool rfc = ntrfc(nt);
  if (ntisfido(nt)) return n == 6 ? 16 : n == 7 ? 21 : -1;
  if (ntismaus(nt)) return n == 6 ? 17 : n == 7 ? 18 : -1;
  if (ntiszconnect(nt)) return n == 6 ? 19 : n == 7 ? 20 : n == 8 ? 21 : -1;
  if (rfc) return n == 6 ? 22 : n == 7 ? 20 : n == 8 ? 21 : -1;
  return -1;
}

std::int64_t oversize(const SendRunView& r)
{
  double ms = r.maxsize;
  // Encoded binaries get a lower limit: a maxsize of 10000 becomes (10000 - 400) / 1.415, rounded
  // 6784, so a total of 7000 is 216 over.
  if (r.binary && ntbinencode(sendstate.netztyp)) ms = std::round((r.maxsize - 400) / 1.415);
  const std::int64_t total = r.fs + r.addsize;
  // A maxsize of 0 is no limit, and 0 as result means that the message fits.
  return r.maxsize > 0 && total > ms ? total - static_cast<std::int64_t>(ms) : 0;
}

std::string sendflagstext(const SendRunView& r)
{
  const SendState& s = sendstate;
  std::string f;
  if (r.req.flcrash) f += "Crash ";
  if (r.flohnesig) f += getres2(604, 1);
  if (r.req.fleb) f += getres2(604, 2);
  if (r.flloesch) f += getres2(604, 3);
  if (r.flmnet) f += getres2(604, 4);
  if (r.flmloc) f += getres2(604, 5);
  if (r.req.flnokop) {
    // The flag is mentioned only if at least one copy goes to an address; copies to boards alone
    // do not count.
    int pmcc = 0;
    for (std::int32_t i = 1; i <= s.cc_anz; ++i) pmcc += s.cc[static_cast<std::size_t>(i)].find('@') != std::string::npos;
    if (pmcc > 0) f += getres2(604, 13);
  }
  // The wording depends on what has been collected so far, so the order of these lines matters:
  // from 20 characters on the second text of the pair is used.
  if (r.req.msgprio == 10) f += getres2(604, f.size() < 20 ? 6 : 7);
  if (r.req.msgprio == 20) f += getres2(604, f.size() < 20 ? 8 : 9);
  // Priorities 1 to 5 map to texts 14 to 18; 0 and anything above 5 show nothing.
  if (r.req.rfcprio >= 1 && r.req.rfcprio <= 5) f += getres2(604, 13 + r.req.rfcprio);
  if (r.flpgpkey) f += getres2(604, 10);
  if (r.flpgpsig) {
    // The PGP/MIME wording also applies while no coding is on: if 8 is the possible one, or if it
    // is 9 and the number of parts is not one, as inline PGP needs a single text.
    const bool mime = (ntmime(s.netztyp) && r.docode == 8) || (r.docode == 0 && r.cancode == 8) ||
                      (r.docode == 0 && r.cancode == 9 && r.parts.size() != 1);
    f += getres2(604, mime ? 19 : 11);
  }
  if (r.flpgpreq) f += getres2(604, 12);
  return f;
}

namespace {

// One run of the dialog. It works directly on the caller's SendRunView, which must outlive it, and
// on sendstate for recipient, server and copies. display() has to come first, because it sets the
// origin that all other drawing adds to its coordinates.
class SendDialog {
 public:
  explicit SendDialog(SendRunView& r) : r_(r) {}
  std::int8_t run();

 private:
  void display();
  void showbetreff();
  void showbox();
  void showcode();
  void showsize();
  void showcc();
  void showline(bool spezial);
  void showflags();
  void blankrow();
  int mainrow(taste& t);
  int optionrow(taste& t);
  void dispatch(int code, const taste& t);
  void changeserver(const std::string& newbox);
  void copies();
  void attachments();
  bool changeempf();
  void finish();

  SendRunView& r_;
  std::int32_t x_ = 0, y_ = 0;  // the box's origin
  std::int32_t f_ = 0;          // FADD: 2 with the Fido "To" line
  // Set in run before display, because f_ and with it the height of the box depend on it.
  bool echomail_ = false;
  bool newempf_ = false;        // the recipient was changed
};

void SendDialog::display()
{
  SendState& s = sendstate;
  diabox(78, 13 + f_, r_.typ, x_, y_);
  attrtxt(col.coldialog);
  const std::string l10 = getres2(kDia, 10);
  wrt(x_ + 3, y_ + 2, withouthat(l10) + r_.ch);
  const std::size_t hk = l10.find('^');
  if (hk != std::string::npos && hk + 1 < l10.size()) {
    attrtxt(col.coldiahigh);
    wrt(x_ + 3 + static_cast<std::int32_t>(hk), y_ + 2, l10.substr(hk + 1, 1));
  }
  attrtxt(col.coldiahigh);
  const std::string& e = s.empfaenger;
  const std::string shown = !e.empty() && e[0] == '\x04'
                                ? vert_name(e).substr(std::min<std::size_t>(vert_name(e).size(), r_.edis - 1u))
                                : rfcbrett(e, r_.edis);
  wrt(x_ + 14, y_ + 2, shown.substr(0, 52));
  // Draws a label and highlights its key: the first letter if firstkey is set, otherwise the
  // letter after the hat. dispatch compares keys with the same texts, so what is highlighted is
  // what works.
  auto label = [&](std::int32_t cx, std::int32_t cy, const std::string& t, bool firstkey) {
    attrtxt(col.coldialog);
    const std::string plain = withouthat(t);
    wrt(cx, cy, plain);
    attrtxt(col.coldiahigh);
    if (firstkey) {
      wrt(cx, cy, plain.substr(0, 1));
    } else {
      const std::size_t p = t.find('^');
      if (p != std::string::npos && p + 1 < t.size()) wrt(cx + static_cast<std::int32_t>(p), cy, t.substr(p + 1, 1));
    }
  };
  if (echomail_) {
    label(x_ + 3, y_ + 4, getres2(kDia, 11), false);
    attrtxt(col.coldiahigh);
    wrt(x_ + 13, y_ + 4, " " + padcut(fidoto, 35) + " ");
  }
  // Everything below the recipient moves down by the two rows of the "To" line when that is shown.
  const std::int32_t y = y_ + f_;
  label(x_ + 3, y + 4, getres2(kDia, 12), true);
  label(x_ + 3, y + 6, getres2(kDia, 13) + r_.ch, false);
  label(x_ + 3, y + 8, getres2(kDia, 14), false);
  label(x_ + 42, y + 6, getres2(kDia, 15), false);
  label(x_ + 42, y + 8, getres2(kDia, 16), true);
  showbetreff();
  showbox();
  showsize();
  showcode();
  showcc();
}

void SendDialog::showbetreff()
{
  attrtxt(col.coldiahigh);
  wrt(x_ + 13, y_ + f_ + 4, " " + padcut(r_.betreff, 52) + " ");
}

void SendDialog::showbox()
{
  const SendState& s = sendstate;
  const std::int32_t cx = x_ + 13, cy = y_ + f_ + 6;
  // A forced server is marked with "(*)" and takes precedence over the rest. Without copies the
  // box is shown plainly. With copies it is the server common to all recipients, or the box in
  // brackets if they use several.
  if (!s.forcebox.empty()) {
    attrtxt(col.coldiahigh);
    wrt(cx, cy, " " + s.forcebox);
    attrtxt(col.coldialog);
    const std::int32_t pad = std::max<std::int32_t>(0, 21 - static_cast<std::int32_t>(s.forcebox.size()));
    wrt(cx + 1 + static_cast<std::int32_t>(s.forcebox.size()), cy, padcut(" (*)", static_cast<std::size_t>(std::max(pad, 4))));
    return;
  }
  if (s.cc_anz == 0) {
    attrtxt(col.coldiahigh);
    wrt(cx, cy, " " + padcut(s.box, 24));
    return;
  }
  // All recipients through one server?
  const int ref = s.verteiler ? 1 : 0;
  // Entry 0 belongs to the main recipient and the copies follow from 1. With a distribution list
  // the comparison starts at the first copy instead. Once emptied by a mismatch, the name stays
  // empty.
  std::string name = s.ccm[static_cast<std::size_t>(ref)].server;
  for (std::int32_t i = 1; i <= s.cc_anz; ++i)
    if (s.ccm[static_cast<std::size_t>(i)].server != name) name.clear();
  if (!name.empty()) {
    getservername(name);
    attrtxt(col.coldiahigh);
    wrt(cx, cy, " " + padcut(name, 24));
  } else {
    attrtxt(col.coldialog);
    wrt(cx, cy, "(");
    attrtxt(col.coldiahigh);
    wrt(cx + 1, cy, s.box.substr(0, 22));
    attrtxt(col.coldialog);
    const std::int32_t used = 1 + static_cast<std::int32_t>(std::min<std::size_t>(s.box.size(), 22));
    wrt(cx + used, cy, padcut(")", static_cast<std::size_t>(25 - used)));
  }
}

void SendDialog::showcode()
{
  const std::int32_t cx = x_ + 51, cy = y_ + f_ + 6;
  attrtxt(col.coldialog);
  wrt(cx, cy, std::string(22, ' '));
  auto pmcode = [](std::uint8_t nr) {
    // Codings 3 to 5 use entries 0 to 2 of pmcrypt. A missing entry gives an empty name.
    const std::size_t i = static_cast<std::size_t>(nr - 3);
    return i < pmcrypt.size() ? pmcrypt[i].name.substr(0, 14) : std::string();
  };
  auto name = [&](std::uint8_t c) -> std::string {
    switch (c) {
      case 1: return "QPC";
      case 2: return "DES";
      case 3:
      case 4:
      case 5: return pmcode(c);
      case 8: return "PGP/MIME";
      case 9: return "PGP";
      case 10: return "Rot13";
      default: return {};
    }
  };
  std::string t;
  // While no coding is on, the text tells which one could be switched on, in the normal colour; an
  // active one is highlighted. With several parts both 8 and 9 are named PGP/MIME, as that is what
  // switching on would give.
  if (r_.docode == 0) {
    if (r_.parts.size() <= 1) {
      if (r_.cancode == 0)
        t = getres2(601, sendstate.pm ? 2 : 3);
      else if (r_.cancode == 1 && r_.binary)
        t = getres2(601, 4);
      else
        t = getreps2(601, 1, name(r_.cancode));
    } else if (r_.cancode >= 1 && r_.cancode <= 5) {
      t = getreps2(601, 1, name(r_.cancode));
    } else if (r_.cancode == 8 || r_.cancode == 9) {
      t = getreps2(601, 1, "PGP/MIME");
    }
  } else {
    attrtxt(col.coldiahigh);
    t = name(r_.docode);
  }
  wrt(cx, cy, t.substr(0, 22));
}

void SendDialog::showsize()
{
  const std::int32_t cx = x_ + 14, cy = y_ + f_ + 8;
  attrtxt(col.coldialog);
  wrt(cx, cy, std::string(18, ' '));
  const std::string n = std::to_string(r_.fs + r_.addsize);
  attrtxt(col.coldiahigh);
  wrt(cx, cy, n);
  attrtxt(col.coldialog);
  // Besides drawing, this stores the excess in the run; the exclamation mark tells the user about
  // it before sending.
  r_.oversize = oversize(r_);
  wrt(cx + static_cast<std::int32_t>(n.size()), cy, getres(13) + (r_.oversize > 0 ? "!" : ""));
}

void SendDialog::showcc()
{
  const std::int32_t cx = x_ + 51, cy = y_ + f_ + 8;
  attrtxt(col.coldialog);
  wrt(cx, cy, std::string(20, ' '));
  if (sendstate.cc_anz == 0) {
    wrt(cx, cy, getres(602));
  } else {
    attrtxt(col.coldiahigh);
    wrt(cx, cy, std::to_string(sendstate.cc_anz));
  }
}

void SendDialog::showline(bool spezial)
{
  const std::int32_t cy = y_ + f_ + 10;
  attrtxt(col.coldialog);
  // Each row covers all of the other one.
  const std::string more = getres2(603, 3);
  if (spezial) {
    wrt(x_ + 3, cy, forms(getres2(603, 1), 33 + static_cast<int>(more.size())));
  } else {
    wrt(x_ + 3, cy, forms(getres2(603, 2), 33));
    wrt(x_ + 36, cy, more);
  }
}

void SendDialog::showflags()
{
  const std::string f = sendflagstext(r_);
  attrtxt(col.coldiarahmen);
  if (trim(f).empty()) {
    wrt(x_ + 35, y_, std::string(41, '\xC4'));
  } else {
    // Sets the flags into the top frame line, right-aligned. Ten characters of flags leave 25 line
    // characters and a blank before them, 36 in all. Flags too long for that lose their beginning.
    const std::string all = std::string(39, '\xC4') + " " + f;
    wrt(x_ + 40, y_, all.substr(all.size() - 36));
  }
}

void SendDialog::blankrow()
{
  attrtxt(col.coldialog);
  wrt(x_ + 1, y_ + f_ + 11, std::string(76, ' '));
}

// The blank columns between the buttons of a row: one, none where a
// language's row would otherwise run past the box's right frame.
int buttongap(const std::string& buttons) { return 2 + buttonswidth(buttons, 1) <= 76 ? 1 : 0; }

// A mouse move or drag is no choice.
bool mousemove(const taste& t) { return t.size() == 2 && t[0] == '\0' && (t[1] == '\xF4' || t[1] == '\xF5'); }

int SendDialog::mainrow(taste& t)
{
  std::string buttons = getres2(kDia, ntisfido(sendstate.netztyp) ? 49 : 28);
  // Appended last, so the numbers of the other buttons do not depend on whether the text can be
  // edited.
  if (canedit(r_) && !(r_.sendflags & 16)) buttons += "," + getres2(kDia, 29);
  int n = 0;
  do {
    t = "*";
    n = readbutton(x_ + 3, y_ + f_ + 11, buttongap(buttons), buttons, 1, false, t);
  } while (n < 0 && mousemove(t));
  return n;
}

int SendDialog::optionrow(taste& t)
{
  const std::uint8_t nt = sendstate.netztyp;
  const std::string buttons = getres2(kDia, optionrowtext(nt));
  int n = 0;
  do {
    t = "*";
    n = readbutton(x_ + 3, y_ + f_ + 11, buttongap(buttons), buttons, 1, false, t);
  } while (n < 0 && mousemove(t));
  return optioncode(nt, n, n < 0 ? std::string(t) : std::string());
}

void SendDialog::finish()
{
  // Undoes the pushhp of run and the diabox of display; both ways out of run must pass through
  // here once.
  pophp();
  closebox();
}

std::int8_t SendDialog::run()
{
  const SendState& s = sendstate;
  echomail_ = nteditbrettempf(s.netztyp) && !s.pm;
  f_ = echomail_ ? 2 : 0;
  display();
  r_.senden = -1;
  pushhp(kSendDialogHelp);
  bool spezial = false;
  // senden stays at -1 while the dialog is open. Actions that are refused leave it alone, so the
  // user simply comes back to the button row.
  while (r_.senden < 0) {
    // Worked out anew in each round, because loading another server's data may change what it
    // rests on.
    r_.intern = s.pm ? false : r_.grnr == intgruppe;
    showflags();
    if (spezial) {
      spezial = false;
      blankrow();
    }
    showline(false);
    taste t;
    const int n = mainrow(t);
    int code = -1;
    if (n == 4) {
      // Remembered for the next round, which blanks the button row before the main buttons return.
      spezial = true;
      blankrow();
      showline(true);
      code = optionrow(t);
    } else if (n < 0 && (hotkey(getres2(kDia, 10)) == upper437(std::string(t)) || std::string(t) == "/")) {
      // A changed recipient ends the dialog with 6, so that the caller can start over with it; Esc
      // in the field just goes back to the loop.
      if (changeempf()) {
        finish();
        return r_.senden = 6;
      }
      continue;
    } else {
      code = maincode(s.netztyp, n, n < 0 ? std::string(t) : std::string());
    }
    dispatch(code, t);
  }
  finish();
  return r_.senden;
}

void SendDialog::dispatch(int code, const taste& t)
{
  SendState& s = sendstate;
  const std::uint8_t nt = s.netztyp;
  const std::int32_t y = y_ + f_;
  switch (code) {
    case 0:
      // Leaving without a choice need not drop the message: with saveuvs on, a text ends like code
      // 11, an unsent message being edited ends like code 1, and everything else is given up as
      // with code 2.
      if (saveuvs && !r_.binary)
        r_.senden = 3;
      else if (r_.sdata != nullptr && r_.sdata->uv_edit)
        r_.senden = 1;
      else
        r_.senden = 0;
      break;
    case 1:
      // The recipient test is for a single private recipient. Like the two tests after it, a
      // failure leaves senden at -1 and the dialog open.
      if (s.pm && s.cc_anz == 0 && empferror(false)) break;
      if (!attachmentsreadable(r_.parts)) break;
      r_.oversize = oversize(r_);
      // With a raised priority the size question is skipped and the message goes out in spite of
      // its length.
      if (r_.oversize != 0 && r_.req.msgprio <= 0) {
        errsound();
        if (!readjn(getreps2(612, 1, std::to_string(r_.oversize)), false)) break;
      }
      r_.senden = 1;
      break;
    case 2: r_.senden = 0; break;
    case 3:
      if (attachmentsreadable(r_.parts)) r_.senden = 2;
      break;
    case 5: {
      if (r_.req.fileattach) {
        rfehler(610);
        break;
      }
      const std::int32_t len = maxsubject(r_);
      bool brk = false;
      readstring(x_ + 13, y + 4, "", r_.betreff, std::min<std::int32_t>(52, len), len, "", brk);
      r_.betreff = trim(r_.betreff);
      umlauttest(r_.betreff);
      showbetreff();
      break;
    }
    case 6:
      if (r_.intern) {
        rfehler(611);
      } else if (incompatiblents()) {
        rfehler(629);
      } else {
        // An empty choice is passed on as well; changeserver then lifts a forced server.
        changeserver(sendlists->pickserver(s.box));
      }
      break;
    case 7:
      if (r_.cancode == 0) break;
      // A toggle between none and the possible coding. With cancode 9 and two parts it switches to
      // 8 and back to 0. Codings above 9 cannot be switched on with several parts.
      if (r_.docode != 0)
        r_.docode = 0;
      else if (r_.parts.size() <= 1 || r_.cancode < 8)
        r_.docode = r_.cancode;
      else if (r_.cancode == 8 || r_.cancode == 9)
        r_.docode = 8;
      showcode();
      break;
    case 9:
      if (r_.binary || (r_.sendflags & 16)) break;
      editnachricht(r_, false);
      // If the size cannot be determined after editing, the dialog ends as if the message were
      // given up.
      if (!r_.getsize()) {
        r_.senden = 0;
        break;
      }
      showbetreff();
      showsize();
      break;
    case 11:
      if (r_.binary)
        rfehler(612);
      else
        r_.senden = 3;
      break;
    case 12:
      if (s.cc_anz > 0)
        rfehler(613);
      else if (r_.parts.size() > 1)
        rfehler(618);  // the automatic messages carry one text: park it
      else if (datesend(r_))
        r_.senden = 4;
      break;
    case 13:
      if (!s.pm) {
        rfehler(614);
        break;
      }
      r_.req.fleb = !r_.req.fleb;
      // Where the flag is carried in the subject, setebkennung has to follow each change, and the
      // subject is redrawn for that reason.
      if (!ntempfbest(nt)) r_.setebkennung();
      showbetreff();
      break;
    case 14:
      r_.flohnesig = !r_.flohnesig;
      // A signature needs a text to stand under. If the existing parts have none in front, an
      // empty one is added.
      if (!r_.flohnesig && r_.partsex && (r_.parts.empty() || !r_.parts.front()->ismessage())) {
        const std::string fn = temps(65535);
        makefile(fn);
        r_.addmessagepart(fn, true);
      }
      r_.calc_hdsize();
      showsize();
      break;
    case 15: r_.flloesch = !r_.flloesch; break;
    case 16:
      if (!s.pm)
        rfehler(615);
      else if (r_.req.flcrash)
        r_.req.flcrash = false;
      else if (fidoadrok(true))
        r_.req.flcrash = true;
      break;
    case 17:
    case 18: {
      // The two flags exclude each other: switching one on clears the other, and switching it off
      // leaves both off. The distribution text is part of the header, which is why the header size
      // is calculated again.
      bool& on = code == 17 ? r_.flmnet : r_.flmloc;
      bool& other = code == 17 ? r_.flmloc : r_.flmnet;
      on = !on;
      other = false;
      if (r_.sdata != nullptr) r_.sdata->distribute = on ? (code == 17 ? "MausNet" : "lokal") : "";
      r_.calc_hdsize();
      showsize();
      break;
    }
    case 19:
      if (!s.pm) {
        rfehler(615);
        break;
      }
      // Steps through 0, 10, 20 and back to 0, since 30 is above the last level.
      r_.req.msgprio = static_cast<std::uint8_t>(r_.req.msgprio + 10);
      if (r_.req.msgprio > 20) r_.req.msgprio = 0;
      showflags();
      break;
    case 20: editsdata(r_); break;
    case 21: sendpgpoptions(r_); break;
    case 22:
      getprio(r_.req.rfcprio);
      showflags();
      break;
    case 23: attachments(); break;
    case -1: {
      // Keys without a code of their own: the letter of the copies label, the letter of the "To"
      // label where that line exists, and Ctrl-K for flnokop in nets that support it.
      const std::string key = upper437(std::string(t));
      if (!key.empty() && key == upper437(getres2(kDia, 16).substr(0, 1))) copies();
      if (echomail_ && !key.empty() && key == hotkey(getres2(kDia, 11))) {
        bool brk = false;
        readstring(x_ + 13, y_ + 4, "", fidoto, 35, 35, "", brk);
        attrtxt(col.coldiahigh);
        wrt(x_ + 13, y_ + 4, " " + padcut(fidoto, 35) + " ");
      }
      if (key == "\x0B" && ntbcc(nt)) r_.req.flnokop = !r_.req.flnokop;
      break;
    }
    default: break;
  }
}

void SendDialog::copies()
{
  SendState& s = sendstate;
  sel_verteiler = true;
  // edit_cc receives neither net type nor message kind as an argument, so ccstate must be filled
  // in first.
  ccstate.cc_nt = s.netztyp;
  ccstate.pm = s.pm;
  bool brk = false;
  edit_cc(s.cc, s.cc_anz, brk);
  sel_verteiler = false;
  if (s.cc_anz > 0) testxpostings(true, true);
  checkincompatiblent();
  showcc();
  // The copies decide which form of the server field is shown, so it is redrawn together with
  // their number.
  showbox();
}

void SendDialog::attachments()
{
  SendState& s = sendstate;
  if (!r_.partsex && r_.sdata != nullptr && r_.sdata->orghdp != nullptr)
    mimedecompose(r_.datei, r_.sdata->orghdp, r_.parts, r_.partsex);
  if (r_.parts.empty() && !r_.datei.empty() && existf(r_.datei)) r_.addmessagepart(r_.datei, false);
  r_.partsex = true;
  SendAttachArgs a;
  a.umlaute = umlaute == 1;
  a.sigfile = r_.sigfilename();
  a.netztyp = s.netztyp;
  // With PGP on, the possible coding is passed, not the current one. If 9 had become 8 because of
  // two parts, deleting one can bring inline PGP back, which could not be told from the 8.
  a.cancode = (r_.docode == 8 || r_.docode == 9) ? r_.cancode : r_.docode;
  a.pgpsig = r_.flpgpsig;
  sendattach(r_.parts, a);
  // Without a text in front there is nothing to sign off, so the signature goes too.
  if (r_.parts.empty() || !r_.parts.front()->ismessage()) r_.flohnesig = true;
  // The number of parts may have changed, so the coding is corrected first; sizes and display
  // follow from the result.
  korrcode(r_.docode, r_.cancode, r_.parts.size(), s.netztyp);
  r_.getsize();
  r_.calc_hdsize();
  showsize();
  showcode();
}

void SendDialog::changeserver(const std::string& newbox)
{
  SendState& s = sendstate;
  // Kept because loadboxdata replaces the net type in sendstate, and the checks below need both.
  const std::uint8_t oldnt = s.netztyp;
  // A name forces that server, an empty string returns to the automatic choice. All refusals come
  // before the first change, so a rejected server leaves the send as it was.
  if (!newbox.empty()) {
    // A single board must have the same board level on both servers, compared without case.
    // Private messages and sends with copies skip this.
    if (!s.pm && s.cc_anz == 0) {
      std::uint8_t newnt = 0;
      withtable("BOXEN", [&](DB d) {
        dbseek(d, 1, upper437(newbox));
        if (dbfound()) newnt = static_cast<std::uint8_t>(dbreadint(d, "Netztyp"));
      });
      const bool levels = ntbrettebene(oldnt) && ntbrettebene(newnt);
      const std::string oldlevel = levels ? boxbrettebene(s.box) : std::string();
      const std::string newlevel = levels ? boxbrettebene(newbox) : std::string();
      if (ntbrettebene(oldnt) && ntbrettebene(newnt) && upper437(oldlevel) != upper437(newlevel)) {
        rfehler(637);
        return;
      }
    }
    std::string found;
    std::uint8_t newnt = 0;
    withtable("BOXEN", [&](DB d) {
      dbseek(d, 1, upper437(newbox));
      if (!dbfound()) return;
      // The search ignores case, so the name is taken over in the table's own spelling.
      found = dbreadstr(d, "Boxname");
      newnt = static_cast<std::uint8_t>(dbreadint(d, "Netztyp"));
    });
    if (found.empty()) return;
    if (r_.binary && !ntbinary(newnt)) {
      rfehler(609);
      return;
    }
    // Addresses are what may not fit: a board message changes its server
    // freely (its board level was checked above), and a server of the
    // same net type always takes the same addresses.
    if (s.pm && oldnt != newnt && !ntadrcompatible(oldnt, newnt)) {
      rfehler(629);
      return;
    }
    // Needs the old and the new server, and so must come before the box is overwritten.
    korrphantomservers(s.box, found, newnt);
    s.box = found;
    if (r_.sdata != nullptr) r_.sdata->replyto.clear();
    r_.loadboxdata(s.box);
    // Fido and other nets have different rows and buttons, fixed when the dialog was drawn, so
    // crossing over ends it with 5.
    if (ntisfido(oldnt) != ntisfido(s.netztyp)) r_.senden = 5;
    if (s.pm) r_.setlocalpm();
    showsize();
    s.forcebox = s.box;
    showbox();
    if (!ntisfido(s.netztyp)) r_.req.flcrash = false;
    return;
  }
  if (s.forcebox.empty()) return;
  s.forcebox.clear();
  if (s.pm) r_.setlocalpm();
  testxpostings(true, true);
  // testxpostings must have run with the forced server already cleared, as its entry for the main
  // recipient supplies the box. Only then may the table be emptied.
  s.box = s.ccm[0].server;
  if (s.cc_anz == 0) s.ccm = {};
  withtable("BOXEN", [&](DB d) {
    dbseek(d, 1, upper437(s.box));
    if (dbfound()) s.box = dbreadstr(d, "Boxname");
  });
  r_.loadboxdata(s.box);
  showsize();
  showbox();
}

bool SendDialog::changeempf()
{
  SendState& s = sendstate;
  log("changeempf");
  const std::uint8_t oldnt = s.netztyp;
  ccstate._userautocreate = false;
  // Read before the input starts: Shift held when the field is opened keeps the copies, which a
  // new recipient otherwise clears.
  const bool shift = kb_shift();
  s.pm = s.empfaenger.find('@') != std::string::npos;
  std::string value;
  if (s.pm) {
    value = s.empfaenger;
    if (!value.empty() && value[0] == '\x04') value = vert_name(value);
  } else {
    value = rfcbrett(s.empfaenger, 2);
  }
  attrtxt(col.coldiarahmen);
  wrt(x_ + 70, y_ + 12 + f_, " [F2] ");
  openmask(x_ + 13, x_ + 13 + 53, y_ + 2, y_ + 2, false);
  maddstring(1, 1, "", value, 52, 80, "");
  mappcustomsel(picker(scr_auto_empfsel), false);
  // Boards and distribution lists are checked by the copy list's test
  // below; addresses here.
  msetvfunc([](std::string& v) {
    return v.empty() || v[0] == '/' || v[0] == '[' || sendlists->testmailstring(v, 255);
  });
  sel_verteiler = true;
  bool brk = false;
  readmask(brk);
  closemask();
  sel_verteiler = false;
  attrtxt(col.coldiahigh);
  wrt(x_ + 13, y_ + 2, " " + padcut(value, 53) + "   ");
  if (brk) return false;
  // An empty or refused entry leaves the stored recipient as it was.
  if (!value.empty() && cc_testempf(value)) {
    if (value.front() == '[' && value.back() == ']') {
      // "[Team]" is stored as character 4, "[Team]" and "@V". The at sign also makes the list
      // count as private and keeps it from getting the board letter below, which turns "/DE/COMP"
      // into "A/DE/COMP".
      value = "\x04" + value + "@V";
    } else if (!shift) {
      s.cc_anz = 0;
      cc_reset();
    }
    if (value.find('@') == std::string::npos) value = "A" + value;
    s.empfaenger = value;
  }
  s.pm = s.empfaenger.find('@') != std::string::npos;
  // A forced server survives only if the new recipient is found in its table, users in one and
  // boards in the other, and its own server's net type fits the present addresses. Otherwise the
  // user is told and the choice becomes automatic again.
  if (!s.forcebox.empty()) {
    const std::string key = upper437(s.empfaenger);
    bool found = false;
    std::uint8_t nt = 0;
    if (s.pm) {
      log("changeempf calling, dbSeek (ubase,uiName) for emp:<" + key);
      dbseek(ubase, 1, key);
      found = dbfound();
      if (found) nt = ntboxnetztyp(dbreadnstr(ubase, ub_pollbox));
    } else {
      log("changeempf calling, dbSeek (bbase, biBrett) for emp:<" + key);
      dbseek(bbase, 1, key);
      found = dbfound();
      if (found) nt = ntboxnetztyp(dbreadnstr(bbase, bb_pollbox));
    }
    if (found) log("changeempf, dbFound is True");
    if (!found || !ntadrcompatible(nt, oldnt)) {
      hinweis(getres(623));
      s.forcebox.clear();
    }
  }
  testxpostings(true, true);
  sel_verteiler = false;
  newempf_ = true;
  return true;
}

}  // namespace

std::int8_t senddialog(SendRunView& r)
{
  SendDialog d(r);
  return d.run();
}

// Starts a new message with an empty text file, with editor, subject box and dialog all switched
// on. False means that the file could not be created or that dosend reported failure.
bool writemessage(bool pm, const std::string& empfaenger)
{
  SendRequest a;
  a.pm = pm;
  a.datei = newmsgfile(20000);
  if (!makefile(a.datei)) return false;
  a.is_temp = true;  // the text's part owns the file from here on
  a.empfaenger = empfaenger;
  a.edit = a.sendbox = a.betreffbox = true;
  const bool ok = dosend(a);
  // Clears the file away if it is still there after the send, whatever the outcome.
  if (existf(a.datei)) _era(a.datei);
  return ok;
}

namespace {

// The composer's dialogs as the steps of every send.
class DialogSteps final : public SendSteps {
 public:
  // The qualification with send:: is essential: without it the name would find the member function
  // and call itself for ever.
  bool editbetreff(SendRunView& run) override { return send::editbetreff(run); }
  void editnachricht(SendRunView& run, bool pushpgdn) override { send::editnachricht(run, pushpgdn); }
  std::int8_t senddialog(SendRunView& run) override { return send::senddialog(run); }
};

// sendsteps keeps a pointer to this object, so it has static storage and not a local lifetime.
DialogSteps dialogsteps;

}  // namespace

void installsenddialog() { sendsteps.set(&dialogsteps); }

}  // namespace dunrik::send
