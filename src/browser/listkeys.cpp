// The program's keys in the lister: printing, writing the text to a file
// or the clipboard, the display switches, and, while a message is shown,
// the commands that end the lister with an exit code for the reader.
#include <string>

#include "app/boxes.h"
#include "app/filehelpers.h"
#include "app/files.h"
#include "app/fkeyprog.h"
#include "app/hotkeys.h"
#include "app/listfile.h"
#include "app/printjob.h"
#include "base/debug.h"
#include "base/fileio.h"
#include "base/writebeside.h"
#include "base/printer.h"
#include "base/resource.h"
#include "base/settings.h"
#include "base/strings.h"
#include "base/uihooks.h"
#include "browser/browserhooks.h"
#include "browser/browserstate.h"
#include "browser/reader.h"
#include "browser/view.h"
#include "database/database.h"
#include "msgbase/boxnettype.h"
#include "msgbase/extract.h"
#include "msgbase/schema.h"
#include "msgbase/viewstate.h"
#include "msgformat/nettype.h"
#include "platform/dosfile.h"
#include "platform/path.h"
#include "ui/helpstack.h"
#include "ui/keyhelp.h"
#include "ui/keys.h"
#include "ui/lister.h"

namespace dunrik {

namespace {

constexpr int kHelpWrite = 74;
// "The text is in %s" after W.
constexpr int kTextWrittenTo = 4000;

// Two-byte keys begin with a zero byte, so the length is given explicitly; without it the literal
// would end at that byte and the key would be empty.
const taste keyaltm{"\0\x32", 2};
const taste keyaltv{"\0\x2f", 2};
const taste keyaltb{"\0\x30", 2};
const taste keyaltu{"\0\x16", 2};
const taste keydblclick{"\0\xf7", 2};

char up(char c) { return asciiupper(c); }

// Ends the lister by turning the key into Esc; listexit then tells the caller why, so both have to
// be set together.
void ex(int8_t code, taste& t)
{
  listexit = code;
  t = keyesc;
}

// All lines, or the marked ones, in their order.
template <class F>
void eachline(TLister& lister, F f)
{
  // With no line marked the whole text is walked. The callback stops the walk early by returning
  // false.
  const bool marked = lister.fselcount > 0;
  for (std::string s = marked ? lister.firstmarked() : lister.firstline(); s != TLister::endmarker;
       s = marked ? lister.nextmarked() : lister.nextline())
    if (!f(s)) break;
}

void print(TLister& lister, char c)
{
  debuglog("dw1o:", std::string("Seitendruck angefordert via Taste:") + c, 5);
  debuglog("dw1o:", std::string("       => Umwandlung von \"") + c + "\" nach " + up(c), 5);
  rmessage(119);
  initprinter();
  eachline(lister, [](const std::string& s) {
    // Checked before each line, so printing stops at the first line that finds the printer output
    // closed.
    if (!lst().isopen()) return false;
    printline(s);
    return true;
  });
  exitprinter();
  closebox();
}

void write(TLister& lister)
{
  std::string fname;
  pushhp(kHelpWrite);
  bool useclip = true;
  const bool ok = readfilename(getres(120), fname, true, useclip);
  pophp();
  if (!ok) return;
  // Only a bare name gets the extract directory: "a.txt" is prefixed, "c:a.txt" and "sub/a.txt"
  // are not. Both slash forms are tested because the conversion to backslashes comes afterwards.
  if (!useclip && fname.find_first_of("/\\:") == std::string::npos) fname = extractpath + fname;
  for (char& ch : fname)
    if (ch == '/') ch = '\\';
  if (!validfilename(fname)) {
    rfehler(316);
    return;
  }
  bool replace = false, brk = false;
  // For the clipboard an existing file counts as absent, so there is no overwrite question and the
  // file is written from the start.
  const bool exists = existf(fname) && !useclip;
  if (exists) replace = overwrite(fname, false, brk);
  if (brk) return;
  const bool append = exists && !replace;
  // A replaced file stays as it was until the new one is complete.
  WriteBeside out(fname, replace);
  TextFile f(out.target());
  if (!out.ok() || !(append ? f.append(0644) : f.rewrite(0644))) {
    rfehler(316);
    return;
  }
  bool written = true;
  // The assignment inside the return both stops the walk at the first failed line and keeps the
  // failure for the check after it.
  eachline(lister, [&f, &written](const std::string& s) { return written = f.writeln(s); });
  // The order matters: the file is closed first, and commit() is reached only when the close and
  // every line succeeded.
  if (!f.close() || !written || !out.commit()) {
    rfehler(316);
    return;
  }
  if (useclip) {
    writeclipfile(fname);
    return;
  }
  // Where the text went: a bare name lands in the extract directory.
  message(getreps(kTextWrittenTo, shownpath(fname)));
  wkey(2, false);
  closebox();
}

// The message searches from the lister.
void searchkeys(TLister& lister, const taste& t)
{
  (void)lister;
  if (t != keyaltm && t != keyaltv && t != keyaltb && t != keyaltu) return;
  if (bs.markaktiv && aktdispmode == kViewReplyTree) {
    hinweis(getres(136));
    return;
  }
  // The searches may move the message table, so its position is kept here and restored at the end,
  // whether or not something was found.
  const int32_t rec = dbrecno(mbase);
  bool found = false;
  if (t == keyaltm) {
    // Reduces the text to its last path part: "a/b/" loses the trailing slash and then everything
    // up to the last one left, giving "b".
    std::string s = mailstring(getline(), false);
    while (!s.empty() && s.back() == '/') s.pop_back();
    if (const std::size_t p = s.rfind('/'); p != std::string::npos) s = s.substr(p + 1);
    found = browserroutines->suche(getres(437), "MsgID", s);
  } else if (t == keyaltv) {
    found = browserroutines->suche(getres(414), "", getline());
  } else if (t == keyaltb) {
    std::string s = getline();
    if (s.empty()) s = dbreadnstr(mbase, mb_betreff);
    found = browserroutines->suche(getres(415), "Betreff", s);
  } else {
    std::string s = mailstring(getline(), false);
    if (s.empty()) s = dbreadnstr(mbase, mb_absender);
    found = browserroutines->suche(getres(416), "Absender", s);
  }
  if (found) {
    showfromlister();
    listexit = 5;
  }
  dbgo(mbase, rec);
}

// Stores the hold flag in the current message and mirrors it in listhalten, so the record and the
// shown state stay equal.
void sethalteflags(int32_t v)
{
  dbwritenint(mbase, mb_halteflags, v);
  dbflush(mbase);
  listhalten = static_cast<uint8_t>(v);
}

}  // namespace

// Writes the marked lines to a temporary file whose name is left in listquotemsg; an empty name
// means it could not be created. A header block comes first: one line and a blank for zconnect,
// otherwise eight blank lines.
void writequotefile(TLister& lister, bool zconnect, int32_t size)
{
  listquotemsg = temps(size);
  TextFile f(listquotemsg);
  if (!f.rewrite(0600)) {
    listquotemsg.clear();
    return;
  }
  if (zconnect) {
    f.writeln("Dummy: Dumm-die-dumm...");
    f.writeln();
  } else {
    for (int i = 0; i < 8; ++i) f.writeln();
  }
  const int32_t n = lister.flines.count();
  int32_t last = -1;
  for (int32_t i = 0; i < n; ++i) {
    if (!lister.getmarked(i)) continue;
    if (last >= 0 && i != last + 1) f.writeln("\x03");
    f.writeln(std::string(lister.flines[i]));
    last = i;
  }
  if (last >= 0 && last != n - 1) f.writeln("\x03");
  f.close();
}

// Handles one key and may change t for the lister: Esc ends it, with listexit as the reason.
// Commands up to the llh test work for any text; those after it act on the current message.
void listext(TLister& lister, taste& t)
{
  debuglog("dw1o:", "listExt start, taste: <" + t + ">", 5);
  if (listmakros != 0) {
    if (t == keyf6) {
      if (View* v = frontview()) runcommand(*v, "makroliste", {listmakros == 8 ? "4" : "5"});
    }
    xmakro(t, listmakros);
  }
  const char c = t.empty() ? '\0' : t[0];
  if (up(c) == k4_d || (deutsch && up(c) == 'D')) print(lister, c);
  if (up(c) == k4_w) write(lister);
  if (up(c) == k4_f) listxhighlight = !listxhighlight;
  if (c == '\x17') {
    listwrap = !listwrap;
    ex(-4, t);
  }
  if (listmakros == 8) {
    View* v = frontview();
    if (up(c) == k2_i && v) runcommand(*v, "msg_info");
    if (up(c) == 'U' && v) runcommand(*v, "uudecode");
    if (up(c) == k2_v) ex(-2, t);
    if (up(c) == k2_o) {
      if (v) runcommand(*v, "showheader");
      ex(-4, t);
    }
    if (up(c) == 'Q') otherquotechars = !otherquotechars;
  }
  searchkeys(lister, t);
  // A successful search has set the exit code but not the key, so the key becomes Esc here and the
  // rest is skipped.
  if (listexit == 5 && t != keyesc) {
    t = keyesc;
    return;
  }
  if (listmakros == 16 && t == keydblclick) t = keycr;
  if (!llh) return;
  // Read again because t may have become Esc or Enter since c was taken.
  const char c2 = t.empty() ? '\0' : t[0];
  const char uc = up(c2);
  // The size test keeps longer keys, which may share a first byte, from matching a letter.
  if (t == keydel || (t.size() == 1 && uc == k4_l) || (t.size() == 1 && c2 == k4_cl)) {
    sethalteflags(2);
    if (c2 == k4_cl) {
      rmessage(121);
      wkey(1, false);
      closebox();
    } else {
      t = keyesc;
    }
  } else if (t == keyins || (t.size() == 1 && uc == k4_h)) {
    // Toggles between 0 and 1; a message with flag 2 goes to 1.
    const int32_t v = dbreadintn(mbase, mb_halteflags) == 1 ? 0 : 1;
    sethalteflags(v);
    if (v == 1) {
      rmessage(122);
      wkey(1, false);
      closebox();
    }
  } else if (t == keybs) {
    bs.nachweiter = false;
    t = keyesc;
  } else if (t == taste("\x0b")) {
    kludges = !kludges;
  } else if (t == taste("-") || (t.size() == 1 && uc == 'G')) {
    ex(-1, t);
  } else if (t == taste("+")) {
    ex(1, t);
  } else if (t.size() == 1 && (c2 == k2_p || c2 == k2_b ||
                               (listmakros != 16 && (c2 == k2_cb || c2 == k2_cp || c2 == k2_cq)))) {
    listkey = t;
    // The quote file is made only for the control-key variants and only with marked lines; listkey
    // tells the reader which key it was.
    if ((c2 == k2_cb || c2 == k2_cq || c2 == k2_cp) && lister.fselcount > 0)
      writequotefile(lister, ntzconnect(mbnetztyp()), dbreadintn(mbase, mb_msgsize));
    ex(4, t);
  } else if (listkommentar) {
    if (t == keyleft) ex(2, t);
    else if (t == keyrght) ex(3, t);
    else if (t == keycpgu) ex(6, t);
    else if (t == keycpgd) ex(7, t);
    else if (t == taste("0")) ex(5, t);
  }
}

// Maps codes 100 to 110 to exit codes and ignores others. Codes 104 to 107 share exit 4 and differ
// only in listkey: 106 gives exits[6] = 4 with k2_cb.
void extlistkeys(int code)
{
  static const int8_t exits[] = {-1, 1, 2, 3, 4, 4, 4, 4, 5, 6, 7};
  if (code < 100 || code > 110) return;
  listexit = exits[code - 100];
  switch (code) {
    case 104: listkey = taste(1, k2_b); break;
    case 105: listkey = taste(1, k2_p); break;
    case 106: listkey = taste(1, k2_cb); break;
    case 107: listkey = taste(1, k2_cp); break;
    default: break;
  }
}

}  // namespace dunrik
