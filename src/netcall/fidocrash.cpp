/*
 * Picks the node or server for a single crash call, prepares the settings for that call, and
 * settles the node's open file requests afterwards. The waiting crash mail and requests are read
 * in blocks from one text file and shown as fixed-column pick list lines, and the choice is cut
 * back out of the chosen line by column. processcrash turns that choice into a filled-in BoxRec;
 * for the two choices that stand for several nodes it stores the choice in autocrash and makes no
 * call itself. After a call, processrequestresult matches the received names against the request
 * list and stores what is still missing.
 */
#include "netcall/fidocrash.h"

#include <algorithm>
#include <fstream>
#include <iterator>

#include "base/debug.h"
#include "base/fileio.h"
#include "base/numfmt.h"
#include "base/resource.h"
#include "base/settings.h"
#include "base/strings.h"
#include "base/uihooks.h"
#include "database/database.h"
#include "database/dbindex.h"
#include "msgbase/addresses.h"
#include "msgbase/schema.h"
#include "msgformat/addresstext.h"
#include "msgformat/nettype.h"
#include "netcall/fido.h"
#include "netcall/netcalldriver.h"
#include "netcall/upcalls.h"
#include "nodelist/fidorequest.h"
#include "nodelist/nodelistcfg.h"
#include "nodelist/nodelistdlg.h"
#include "nodelist/nodelookup.h"
#include "services/fidofiles.h"
#include "platform/path.h"
#include "app/boxes.h"
#include "ui/boxes.h"
#include "ui/buttons.h"
#include "ui/cursor.h"
#include "ui/helpstack.h"
#include "ui/keys.h"
#include "ui/lister.h"
#include "ui/maske.h"
#include "ui/maske_edit.h"
#include "ui/screenoutput.h"

namespace dunrik {


namespace {

constexpr const char* badge = "dwncfido";
void log(const std::string& text, int level) { debuglog(badge, text, level); }

// The name and the extension (with its dot) of a file name, split at its
// first dot.
void splitname(const std::string& fn, std::string& name, std::string& ext)
{
  // Without a dot the extension comes back empty; fidomatch takes an empty pattern extension to
  // mean that extensions are not compared.
  const std::size_t dot = fn.find('.');
  name = dot == std::string::npos ? fn : fn.substr(0, dot);
  ext = dot == std::string::npos ? std::string() : fn.substr(dot);
}

// A "*" and all behind it become "?" up to n characters.
std::string expandstar(const std::string& s, std::size_t n)
{
  const std::size_t star = s.find('*');
  if (star == std::string::npos) return s;
  std::string r = s.substr(0, star);
  if (r.size() < n) r.resize(n, '?');
  return r;
}

// 8.3 layout: the name cut or padded to 8, the extension (when there is
// one) to 4.
std::string layout83(const std::string& name, const std::string& ext, bool withext)
{
  std::string r = name.substr(0, std::min<std::size_t>(name.size(), 8));
  r.resize(8, ' ');
  if (withext) {
    std::string e = ext.substr(0, std::min<std::size_t>(ext.size(), 4));
    e.resize(4, ' ');
    r += e;
  }
  return r;
}

std::vector<std::string> words(const std::string& s)
{
  // The loop ends only because gettoken takes each word off rest; empty tokens from repeated
  // blanks are skipped.
  std::vector<std::string> r;
  std::string rest = s;
  while (!trim(rest).empty()) {
    const std::string w = trim(gettoken(rest, " "));
    if (!w.empty()) r.push_back(w);
  }
  return r;
}

bool serverexists(const std::string& name) { return isbox(name); }

bool nodelistopen() { return nodelist && nodelist->fopen; }

}  // namespace

std::string maskrequests(const std::string& files)
{
  std::string r;
  for (const std::string& w : words(files)) {
    const std::size_t slash = w.find('/');
    r += (r.empty() ? "" : " ") + (slash == std::string::npos ? w : w.substr(0, slash + 1) + "***");
  }
  return r;
}

std::string crashpassword(const std::string& crashbox)
{
  std::string pw;
  withtable("SYSTEME", [&](DB d) {
    dbseek(d, 1, upper437(crashbox));
    if (dbfound()) pw = dbreadstr(d, "fs-passwd");
  });
  return pw;
}

// Without a BOXEN row, or with an empty file name in it, nothing is read and bp keeps what it
// held.
void getcrashboxdata(const std::string& box, BoxRec* bp)
{
  std::string bfile;
  withtable("BOXEN", [&](DB d) {
    dbseek(d, 1, upper437(box));
    if (dbfound()) bfile = dbreadstr(d, "dateiname");
  });
  if (!bfile.empty()) readbox(nt_fido, bfile, bp);
}

// True means that bp is ready for one call. False means no call now: nothing was chosen, the node
// is not in the nodelist, or autocrash has taken over the choice. crash is cleared when the name
// is a configured server, which is then called with its own settings; crashoutbuffer is set only
// for a real crash call.
bool processcrash(BoxRec& bp, bool& crash, std::string& crashoutbuffer)
{
  if (bp.boxname.empty()) bp.boxname = ncroutines->getcrashbox();
  if (bp.boxname == " alle " || bp.boxname == "CRASH.TMP") {
    autocrash = bp.boxname;
    return false;
  }
  if (bp.boxname.empty()) return false;
  if (serverexists(bp.boxname)) {
    crash = false;
    return true;
  }
  FidoAdr fa;
  splitfido(bp.boxname, fa, defaultzone);
  const std::string target = makefidoadr(fa, true);
  // Only a node the nodelist knows is called: anything else would go to the
  // host of the default server's settings.
  if (!isfidonode(target)) {
    trfehler(2115, 30);
    return false;
  }
  crashoutbuffer = crashfile(bp.boxname);
  // A node has no settings of its own, so those of a pseudo server serve as the template: 99:99/98
  // for an ISDN node if it exists, otherwise 99:99/99. With neither, bp keeps its contents.
  if (fidoisisdn(fa) && serverexists("99:99/98"))
    getcrashboxdata("99:99/98", &bp);
  else if (serverexists("99:99/99"))
    getcrashboxdata("99:99/99", &bp);
  // These assignments must follow the template's loading, as they replace what belongs to the
  // template and not to the called node: name, packer, additional servers, telephone number,
  // password, disk poll directories and blocked times.
  bp.boxname = target;
  bp.uparcer.clear();
  bp.additionalservers.clear();
  std::string nlphone;
  bp.telefon = fidophone(fa, nlphone);
  bp.passwort.clear();
  bp.sysopinp.clear();
  bp.sysopout.clear();
  bp.f4d = true;
  for (auto& e : bp.exclude) e = {kFreeSlot, kFreeSlot};
  bp.gettime = crashgettime;
  // The password is looked up under the full address now in boxname; if that address is itself a
  // configured server, passwort stays empty.
  if (!serverexists(bp.boxname)) bp.passwort = crashpassword(bp.boxname);
  return true;
}

bool fidomatch(const std::string& wfn, const std::string& fn)
{
  log("match(" + wfn + "," + fn + ")", 4);
  if (fn.find('.') == std::string::npos) {
    log("files do not match", 4);
    return false;
  }
  std::string wname, wext, name, ext;
  splitname(wfn, wname, wext);
  splitname(fn, name, ext);
  wname = expandstar(wname, 8);
  const bool wdot = !wext.empty();
  if (wdot) wext = expandstar(wext, 4);
  const std::string a = layout83(wname, wext, wdot), b = layout83(name, ext, true);
  bool ok = true;
  // A pattern without a dot is only 8 characters long, so the shorter length limits the comparison
  // to the name part.
  for (std::size_t i = 0; i < std::min(a.size(), b.size()) && ok; ++i)
    ok = a[i] == '?' || asciiupper(a[i]) == asciiupper(b[i]);
  log(ok ? "files match" : "files do not match", 4);
  return ok;
}

// Rewrites the request list of node fa after a call. With keeprequests on, ">A.ZIP B*.TXT/XY NEWS"
// and a received "a.zip" leave ">B*.TXT/XY": the first entry is matched, the last has no dot and
// is dropped.
void processrequestresult(const std::string& fa, const std::vector<std::string>& received)
{
  log("ProcessRequestResult " + fa, 4);
  std::string files;
  getreqfiles(fa, files);
  log("GetReqFiles " + maskrequests(files) + ", keeprequests " + (keeprequests ? "1" : "0"), 4);
  if (files.empty()) return;
  // With keeprequests off the whole list is cleared, whether or not the files arrived.
  if (!keeprequests) {
    setrequest(fa, "");
    return;
  }
  // The leading ">" marks the list, not its first file, so it is removed before matching and put
  // back in front of whatever is kept.
  if (!files.empty() && files[0] == '>') files.erase(0, 1);
  std::string kept;
  for (const std::string& e : words(files)) {
    const std::string name = e.substr(0, e.find('/'));
    if (name.find('.') == std::string::npos) continue;  // a magic name
    bool got = false;
    for (const std::string& r : received) got = got || fidomatch(name, r);
    if (!got) kept += (kept.empty() ? "" : " ") + e;
  }
  const std::string line = kept.empty() ? std::string() : ">" + kept;
  log("nfiles " + maskrequests(line), 4);
  setrequest(fa, line);
}

// Each block is an address line followed by its entries up to an empty line. An entry is either
// the crash marker or a request line. A file that cannot be opened gives an empty list.
std::vector<RequestBlock> readrequestblocks()
{
  std::vector<RequestBlock> blocks;
  std::ifstream f(dospath(kRequestDat), std::ios::binary);
  if (!f) return blocks;
  std::string all((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  std::vector<std::string> lines;
  std::size_t p = 0;
  while (p < all.size()) {
    std::size_t e = all.find_first_of("\r\n", p);
    if (e == std::string::npos) e = all.size();
    lines.push_back(trim(all.substr(p, e - p)));
    p = e + 1;
    // CR and LF together count as one line end. Otherwise every CRLF would yield an extra empty
    // line, which would end a block right after its address.
    if (e < all.size() && all[e] == '\r' && p < all.size() && all[p] == '\n') ++p;
  }
  std::size_t i = 0;
  while (i < lines.size()) {
    if (lines[i].empty()) {
      ++i;
      continue;
    }
    RequestBlock b;
    b.adr = lines[i++];
    for (; i < lines.size() && !lines[i].empty(); ++i) {
      if (lines[i] == kCrashMarker) {
        b.crash = true;
      } else {
        b.requests = true;
        // One block can set both flags, as lines with and without ">" may be mixed.
        b.requested = b.requested || lines[i][0] == '>';
        b.open = b.open || lines[i][0] != '>';
      }
    }
    blocks.push_back(b);
  }
  return blocks;
}

// The columns are fixed, because showrq and crashlistaddress read them back: "C" at index 1, "r"
// or "R" at index 2, the address in 18 characters from index 5. The small "r" appears as soon as
// one request line starts with ">".
std::string crashlistline(const RequestBlock& b, const nodeinfo& ni)
{
  std::string s = " ";
  s += b.crash ? "C" : " ";
  s += !b.requests ? " " : b.requested ? "r" : "R";
  s += "  " + forms(b.adr, 18);
  s += ni.found ? forms(ni.boxname + ", " + ni.standort, 40) : std::string("???");
  return s;
}

// Command lines begin with " --  ", also five characters, so for them this returns the first 18
// characters of their text. getcrashbox recognises its commands that way.
std::string crashlistaddress(const std::string& line)
{
  return line.size() > 5 ? trim(line.substr(5, 18)) : std::string();
}

// The list gets the height less 5 rows. Three nodes on 25 lines give min(19, 11) = 11, so 6 rows:
// three nodes and three commands. A single node lacks the command for marked nodes, hence 7
// instead of 8.
int crashlistheight(int lines, int nodes) { return std::min(lines - 6, nodes + (nodes >= 2 ? 8 : 7)); }

// Only marked lines with a colon in the address column count as nodes.
std::vector<std::string> crashtmplines(const std::vector<std::string>& marked)
{
  std::vector<std::string> r;
  for (const std::string& l : marked) {
    const std::string a = crashlistaddress(l);
    if (a.find(':') != std::string::npos) r.push_back(a);
  }
  return r;
}

void askdelrequest(const std::string& adr)
{
  std::string files;
  getreqfiles(adr, files);
  if (files.empty()) {
    rfehler1(742, adr);
    return;
  }
  if (readjn(getreps(725, adr), true)) setrequest(adr, "");
}

namespace {

// The two information lines below the pick list.
uint8_t rdispx = 0, rdispy = 0;

// The first recipients of a crash buffer, runs of one recipient counted.
std::string crashrecipients(const std::string& buffer)
{
  std::ifstream f(dospath(ownpath + buffer), std::ios::binary);
  if (!f) return {};
  const std::string all((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  std::string text, last, subject;
  int run = 0, msgs = 0;
  bool full = false;
  std::size_t pos = 0;
  while (pos < all.size() && !full) {
    const std::size_t end = all.find("\r\n\r\n", pos);
    // A header without its closing empty line ends the scan; what was gathered so far is still
    // shown.
    if (end == std::string::npos) break;
    std::string emp, bet;
    long len = 0;
    for (std::size_t l = pos; l < end;) {
      std::size_t e = all.find("\r\n", l);
      if (e == std::string::npos || e > end) e = end;
      const std::string line = all.substr(l, e - l);
      const std::string key = upper437(line.substr(0, line.find(':')));
      const std::string val = line.find(':') == std::string::npos ? "" : trim(line.substr(line.find(':') + 1));
      if (key == "EMP" && emp.empty()) emp = val;
      if (key == "BET" && bet.empty()) bet = val;
      // Negative lengths become 0, so that pos always moves forward past the header.
      if (key == "LEN") len = std::max(0L, std::strtol(val.c_str(), nullptr, 10));
      l = e + 2;
    }
    ++msgs;
    subject = bet;
    const std::string name = emp.substr(0, emp.find('@'));
    if (msgs == 1 || name != last) {
      // A run's count is added only when the next name appears or after the loop: recipients A, A,
      // B give "A (2), B".
      if (msgs > 1 && run > 1) text += " (" + std::to_string(run) + ")";
      if (text.size() + name.size() + 2 >= 65) {
        text += ", ...";
        full = true;
        break;
      }
      text += (text.empty() ? "" : ", ") + name;
      last = name;
      run = 1;
    } else {
      ++run;
    }
    // Skips the empty line that ends the header (4 bytes) and the message body of len bytes,
    // landing on the next header.
    pos = end + 4 + static_cast<std::size_t>(len);
  }
  if (!full) {
    // A lone message leaves room for its subject, cut to fit.
    if (msgs == 1 && text.size() < 69) text += " (" + subject.substr(0, 69 - text.size()) + ")";
    if (run > 1) text += " (" + std::to_string(run) + ")";
  }
  return text;
}

// Called by the list for the line to be shown. Command lines have "-" in both flag columns, so
// both information lines are then blanked.
void showrq(const std::string& s)
{
  std::string first;
  if (s.size() > 1 && s[1] == 'C') first = crashrecipients(crashfile(crashlistaddress(s)));
  wrt(rdispx, rdispy, forms(first, 61));
  std::string second;
  if (s.size() > 2 && asciiupper(s[2]) == 'R') {
    std::string adr = crashlistaddress(s);
    if (!adr.empty() && adr[0] == '>') adr.erase(0, 1);
    getreqfiles(adr, second);
  }
  wrt(rdispx, rdispy + 1, forms(second, 61));
}

// The address dialog: a node address, "" on Esc.
std::string askaddress()
{
  std::string adr;
  int x = 0, y = 0;
  dialog(37, 3, getres2(705, 3), x, y);
  maddstring(3, 2, getres2(705, 4), adr, 20, 25, "");
  mhnr(740);
  // The node test of the nodelist dialogs: an unlisted address is named
  // as such, a sysop's name offers the matching nodes.
  msetvfunc(reqtestnode);
  bool brk = false;
  readmask(brk);
  enddialog();
  // A blank entry counts like Esc; the empty result makes processcrash give up the call.
  if (brk || trim(adr).empty()) return {};
  FidoAdr fa;
  splitfido(trim(adr), fa, defaultzone);
  if (fa.ispoint && nodelistopen()) {
    nodeinfo ni;
    getnodeinfo(makefidoadr(fa, true), ni, 1);
    shrinkpointtonode(fa, ni);
  }
  return makefidoadr(fa, true);
}

}  // namespace

// Returns an address, " alle " for all nodes, "CRASH.TMP" for the marked ones, or "" when no call
// is to follow.
std::string getcrashbox()
{
  std::vector<std::string> lines;
  for (const RequestBlock& b : readrequestblocks()) {
    nodeinfo ni;
    if (nodelistopen()) getnodeinfo(b.adr, ni, 2);
    lines.push_back(crashlistline(b, ni));
  }
  std::string result;
  // With nothing waiting the list is skipped and the address is asked for at once.
  bool again = !lines.empty();
  bool askadr = lines.empty();
  while (again) {
    again = false;
    const int nodes = static_cast<int>(lines.size());
    TLister list(1, 2, 1, 2, 0, "/NS/SB/NLR/DM/M/");
    listboxcol(list);
    const uint8_t frame = boxcolours().selrahmen;
    // The box as high as the screen's size gives it, the request's line
    // below the list.
    const auto open = [&] {
      // Runs for the first display and again through followscreen, so every position, including
      // that of showrq's two lines, is worked out anew from the current screen size.
      const int h = crashlistheight(screenlines, nodes);
      int x = 0, y = 0;
      selbox(65, h, getres2(705, 3), x, y, true);
      list.setsize(static_cast<uint8_t>(x + 1), static_cast<uint8_t>(x + 63), static_cast<uint8_t>(y + 1),
                   static_cast<uint8_t>(y + h - 5));
      list.setarrows(static_cast<uint8_t>(x), static_cast<uint8_t>(y + 1), static_cast<uint8_t>(y + h - 5), frame,
                     frame, '\xB3');
      attrtxt(frame);
      wrt(x, y + h - 4, std::string("\xC3") + std::string(63, '\xC4') + "\xB4");
      attrtxt(boxcolours().selbox);
      rdispx = static_cast<uint8_t>(x + 2);
      rdispy = static_cast<uint8_t>(y + h - 3);
    };
    open();
    list.followscreen([] { boxes::closebox(); }, open);
    for (const std::string& l : lines) list.addline(l);
    if (nodes >= 2) list.addline(" --  " + getres2(705, 5));
    list.addline(" --  " + getres2(705, 1));
    list.addline(" --  " + getres2(705, 2));
    list.FOnShowLines = showrq;
    std::string edited;
    list.FOnKeyPressed = [&](TLister& self, taste& t) {
      const std::string sel = self.getselection();
      if ((t == "E" || t == "e") && sel.size() > 2 && asciiupper(sel[2]) == 'R') {
        edited = crashlistaddress(sel).substr(0, 20);
        // Turning the key into Esc makes show return as if cancelled; that is why edited is
        // checked before brk further down.
        t = keyesc;
      }
    };
    bool brk = false;
    {
      HelpPage help(79);
      brk = list.show();
    }
    const std::string sel = brk ? std::string() : crashlistaddress(list.getselection());
    std::vector<std::string> marked;
    // Marked lines are collected before the box closes. A string holding a single NUL ends the
    // walk, and fselcount keeps lines out when nothing is marked.
    if (!brk)
      for (std::string m = list.firstmarked(); m != std::string(1, '\0'); m = list.nextmarked())
        if (list.fselcount > 0) marked.push_back(m);
    boxes::closebox();
    if (!edited.empty()) {
      // The node's requests are edited in the file-request dialog, past its
      // node field; a call the user asks for there is made by the
      // browser's next automation step.
      if (nodelistopen() && isfidonode(edited)) {
        keyboard("\r");
        autocrash = fidorequest(edited, "");
      } else {
        askdelrequest(edited);
      }
      break;
    }
    if (brk) break;
    // The command texts go through crashlistaddress as well, because sel has already been cut to
    // 18 characters.
    if (sel == crashlistaddress(" --  " + getres2(705, 1))) {
      askadr = true;
    } else if (sel == crashlistaddress(" --  " + getres2(705, 2))) {
      result = " alle ";
    } else if (nodes >= 2 && sel == crashlistaddress(" --  " + getres2(705, 5))) {
      if (marked.empty()) {
        rfehler(743);
        // Only this case shows the list again: the command for marked nodes was chosen with none
        // marked.
        again = true;
      } else {
        std::string text;
        for (const std::string& a : crashtmplines(marked)) text += a + "\r\n";
        // If the file cannot be written, result stays empty and no call follows.
        if (replacefile(dospathnew(ownpath + "CRASH.TMP"), text, 0644)) result = "CRASH.TMP";
      }
    } else if (nodelistopen() && !isfidonode(sel)) {
      askdelrequest(sel);
    } else {
      result = sel;
    }
  }
  if (askadr) result = askaddress();
  freeres();
  return result;
}

}  // namespace dunrik
