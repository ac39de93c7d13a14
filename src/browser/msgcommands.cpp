// The message and list commands of the browser that change the record
// under the cursor in place or move the cursor to a record they found, and
// the message-id requests of header-only news articles.
#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>

#include "app/boxes.h"
#include "app/colours.h"
#include "app/hotkeys.h"
#include "base/appservices.h"
#include "base/fileio.h"
#include "base/resource.h"
#include "base/settings.h"
#include "base/strings.h"
#include "base/uihooks.h"
#include "browser/browserhooks.h"
#include "browser/refsearch.h"
#include "browser/smallcommands.h"
#include "browser/browserstate.h"
#include "browser/writing.h"
#include "browser/view.h"
#include "database/database.h"
#include "database/dbindex.h"
#include "database/dbtable.h"
#include "msgbase/boards.h"
#include "msgbase/maintenance.h"
#include "msgbase/marks.h"
#include "msgbase/references.h"
#include "msgbase/schema.h"
#include "msgbase/spamfilter.h"
#include "msgbase/store.h"
#include "msgbase/viewstate.h"
#include "msgformat/header.h"
#include "msgformat/rope.h"
#include "platform/path.h"
#include "ui/buttons.h"
#include "ui/cursor.h"
#include "ui/keys.h"
#include "ui/keyloop.h"
#include "ui/mouse.h"
#include "msgformat/nettype.h"

namespace dunrik {

namespace {

// The spam board: its name as shown, and as board index 1 holds it.
const std::string kSpamBoard = "$/\xAFSpam";
const std::string kSpamBoardKey = "$/\xAFSPAM";

// Two bits of mb_flags hold the state: 0x400 is ham, 0x600 is spam, and anything else, 0x200 alone
// included, counts as unknown.
inline constexpr int32_t kSpamBits = 0x600, kSpamHam = 0x400, kSpamSpam = 0x600;

// The other copies of a crossposted message go; the message itself then
// counts as an ordinary one.
void delete_copies(int32_t savemsg)
{
  dbgo(mbase, savemsg);
  const int32_t ablage = dbreadintn(mbase, mb_ablage);
  const int32_t madr = dbreadintn(mbase, mb_adresse);
  const std::string crc = dbreadnstr(mbase, mb_msgid).substr(0, 4);
  // Without the full four bytes there is no key to search the reference table with.
  if (crc.size() < 4) return;
  KeepIndex keep(bezbase);
  dbseek(bezbase, 1, crc);
  // The copies are only collected here and deleted after the walk, so the deletions cannot disturb
  // the position in bezbase.
  std::vector<int32_t> copies;
  while (!dbeof(bezbase) && dblongstr(dbreadintn(bezbase, bezb_msgid)) == crc) {
    const int32_t pos = dbreadintn(bezbase, bezb_msgpos);
    if (pos != savemsg) {
      dbgo(mbase, pos);
      // An equal key is not enough, as different message ids can share it. Only a record pointing
      // to the same place in the same store is a copy of this message.
      if (!dbeof(mbase) && dbreadintn(mbase, mb_ablage) == ablage && dbreadintn(mbase, mb_adresse) == madr)
        copies.push_back(pos);
    } else {
      dbwritenint(bezbase, bezb_datum, dbreadintn(bezbase, bezb_datum) & ~0xF);
    }
    dbnext(bezbase);
  }
  for (const int32_t pos : copies) {
    dbgo(mbase, pos);
    // The references must go while the message record is still there to be read.
    delbezug();
    dbdelete(mbase);
  }
  dbgo(mbase, savemsg);
}

std::string upcase(const std::string& s) { return upper437(s); }

}  // namespace

// Deletes the message mbase stands on. Returns false, with nothing changed, if the message is
// unsent or the user declines.
bool killcurrentmessage(bool ask)
{
  if (dbreadintn(mbase, mb_unversandt) & 1) {
    rfehler(439);
    return false;
  }
  if (ask) {
    std::string q = getres(470);
    if (kk() && hasref()) q += getres(471);
    if (!readjn(q, true)) return false;
  }
  // The mark goes first, or the mark list would keep the number of a deleted record.
  if (msgmarked()) msgunmark();
  wrkilled();
  // Read before the deletion, because the board's date and unread mark are brought up to date
  // afterwards.
  const std::string brett = dbreadnstr(mbase, mb_brett);
  delbezug();
  dbdelete(mbase);
  if (brett.empty() || brett[0] != 'U') rereadbrettdatum(brett);
  aufbau = true;
  bs.xaufbau = true;
  setbrettgelesen(brett);
  return true;
}

void killit(View& v, bool ask)
{
  v.gop();
  // Fetched now, since the record is gone once the call below succeeds.
  const int32_t g = dbreadintn(mbase, mb_gelesen);
  if (!killcurrentmessage(ask)) return;
  if (g == 0) bs.u_read = true;
  // The top screen line named the deleted record, so its number must not be used again.
  if (v.p() == 1) bs.disprec[1] = 0;
}

void wiedervorlage(View& v)
{
  v.gop();
  int32_t u = dbreadintn(mbase, mb_unversandt);
  // The flag tells a waiting message; the late date only sorts it last.
  if (!(u & 8)) {
    // The real receive date is parked in mb_wvdatum, from where the next call brings it back. Bit
    // 8 goes from 0 to 8 and back to 0 over two calls.
    dbwritenint(mbase, mb_wvdatum, dbreadintn(mbase, mb_empfdatum));
    dbwritenint(mbase, mb_empfdatum, ixdat("2712310000"));
  } else {
    dbwritenint(mbase, mb_empfdatum, dbreadintn(mbase, mb_wvdatum));
  }
  u ^= 8;
  dbwritenint(mbase, mb_unversandt, u);
  dbflush(mbase);
  const std::string brett = dbreadnstr(mbase, mb_brett);
  if (brett.empty() || brett[0] != 'U') rereadbrettdatum(brett);
  aufbau = true;
  // The new date moves the message to another place, so the page starts with the record that was
  // below it. The mark list and the reply tree keep their own order and are left alone.
  if (v.dispmode() != kViewMarked && v.dispmode() != kViewReplyTree && v.p() == 1) bs.disprec[1] = bs.disprec[2];
}

// Marks the current message as spam or ham, or takes the mark back when the same choice is
// repeated: ham on a ham message gives unknown. The filter is told of the change, and the message
// moves into or out of the spam board if its place no longer fits its state.
void register_spam(View& v, bool spam)
{
  v.gop();
  int32_t f = dbreadintn(mbase, mb_flags);
  bool spambrt = false;
  const std::string brett = dbreadnstr(mbase, mb_brett);
  // Boards whose key starts with 1 are accepted directly. Of the others only the spam board is,
  // and the command does nothing elsewhere.
  if (brett.empty() || brett[0] != '1') {
    KeepIndex keep(bbase);
    if (!seekmsgboard() || dbreadnstr(bbase, bb_brettname) != kSpamBoard) return;
    spambrt = true;
  }
  if (dbreadintn(mbase, mb_unversandt) & 1) {
    errsound();
    return;
  }
  const TSpamStatus oldstatus =
      (f & kSpamBits) == kSpamHam ? stHam : (f & kSpamBits) == kSpamSpam ? stSpam : stUnknown;
  // Spam confirmed again inside the spam board is not reset to unknown; the cursor just moves on.
  if (oldstatus == stSpam && spambrt && spam) {
    godown(v);
    return;
  }
  TSpamStatus newstatus;
  if (spam)
    newstatus = oldstatus == stSpam ? stUnknown : stSpam;
  else
    newstatus = oldstatus == stHam ? stUnknown : stHam;
  // Both bits are cleared before the new state is set, so 0x604 changed to ham becomes 0x404 and
  // the other flags survive.
  f = (f & ~kSpamBits) | (newstatus == stSpam ? kSpamSpam : newstatus == stHam ? kSpamHam : 0);
  dbwritenint(mbase, mb_flags, f);
  dbflush(mbase);
  {
    TRopeStream s;
    xreads(0, s);
    // Filling the stream left it at its end, so it is rewound before the filter reads it.
    s.setposition(0);
    register_message_as_spam(s, newstatus, oldstatus);
  }
  // True when state and place disagree: spam outside the spam board, or ham or unknown inside it.
  // A message marked as ham in an ordinary board stays where it is.
  if ((newstatus == stSpam) != spambrt) {
    const int32_t savemsg = dbrecno(mbase);
    KeepPosition kb(bbase);
    KeepPosition kr(bezbase);
    std::string _brett;
    bool moved = true;
    if (spambrt) {
      delete_copies(savemsg);
      THeader hd;
      int32_t hds = 0;
      readheader(hd, hds, false);
      _brett = upcase(hd.GetFirstEmpfaenger());
      // An address such as NAME@BOX leads to board 1/NAME/BOX, or to 1/NAME if userboxname is off.
      // A recipient without @ gets the prefix $ or A by its first two characters.
      const std::size_t at = _brett.find('@');
      if (at == std::string::npos)
        _brett = (_brett.compare(0, 2, "/\xAF") == 0 ? "$" : "A") + _brett;
      else
        _brett = "1/" + _brett.substr(0, at) + (userboxname ? "/" + _brett.substr(at + 1) : "");
      _brett = _brett.substr(0, 80);
      KeepIndex keep(bbase);
      dbseek(bbase, 1, _brett);
      if (!dbfound()) {
        if (_brett[0] == 'A') {
          // Not here: the message stays in the spam board, and the user
          // is told why.
          moved = false;
          fehler(getreps(434, _brett.substr(1)));
        } else {
          addnewbrett(_brett, "", "", stdhaltezeit, _brett[0] == '1' ? intgruppe : netzgruppe, 0);
          setbrettindex();  // a place in the board order
        }
      }
      if (moved) {
        _brett = mbrettd(_brett[0], bbase);
        // The message must be current again before its board is written.
        dbgo(mbase, savemsg);
        dbwritenstr(mbase, mb_brett, _brett);
        dbflush(mbase);
      }
    } else {
      {
        KeepIndex keep(bbase);
        dbseek(bbase, 1, kSpamBoardKey);
        if (!dbfound())
        {
          addnewbrett(kSpamBoard, "SPAM, SPAM, wonderful SPAM!", "", stdhaltezeit, intgruppe, 0);
          setbrettindex();
        }
        _brett = "$" + dblongstr(dbreadint(bbase, "INT_NR"));
      }
      dbgo(mbase, savemsg);
      dbwritenstr(mbase, mb_brett, _brett);
      dbflush(mbase);
      delete_copies(savemsg);
    }
    if (moved) {
      rereadbrettdatum(_brett);
      setbrettgelesen(_brett);
      aufbau = true;
      bs.xaufbau = true;
      if (v.p() == 1) bs.disprec[1] = 0;
    }
    dbgo(mbase, savemsg);
  }
  // With no rebuild pending only this line has changed, so it is redrawn alone and the cursor
  // moves down.
  if (!aufbau) {
    v.reread_line();
    godown(v);
  }
}

void add_haltezeit(View& v, int ofs)
{
  condclearkeybuf();
  v.gop();
  DB d = bs.dispdat;
  const int fld = d == ubase ? ub_haltezeit : bb_haltezeit;
  // Keeps the value within 0 to 9999: 3 with an offset of -5 gives 0, and 9998 with 5 gives 9999.
  const int32_t h = std::max<int32_t>(0, std::min<int32_t>(9999, dbreadintn(d, fld) + ofs));
  dbwritenint(d, fld, h);
  dbflush(d);
  v.redispline();
}

void bezuege(View& v)
{
  // The search delivers its finds in the mark list, so it is refused while that list is itself on
  // display.
  if (bs.markaktiv) {
    errsound();
    return;
  }
  v.gop();
  v.write_disp_line(v.p(), 0, true);
  bool brk = false;
  bezuege_suchen(brk);
  if (marked.empty()) {
    if (!brk) errsound();
  } else {
    bool shown = false;
    // Looks for a find that is already on the screen. The marks are tried in order, so the
    // earliest visible one gets the cursor.
    for (const markrec& m : marked) {
      for (int n = 1; n <= v.gl() && !shown; ++n)
        if (bs.disprec[n] == m.recno) {
          v.setp(n);
          shown = true;
        }
      if (shown) break;
    }
    if (!shown) {
      // A read filter could hide the find, so it is switched off first. This must come before the
      // next assignment, because all_mode() sets the top record itself through gostart().
      if (v.level().rdmode > 0) all_mode(v);
      bs.disprec[1] = marked[0].recno;
      v.setp(1);
    }
  }
  aufbau = true;
}

void seek_brett(View& v, bool fwd)
{
  v.gop();
  v.write_disp_line(v.p(), 0, true);
  v.gop();
  browserroutines->do_bseek(fwd);
  if (dbeof(bbase) || dbbof(bbase)) return;
  // Noted before the screen is searched; a board already visible only needs the cursor, with no
  // rebuild.
  const int32_t rec = dbrecno(bbase);
  for (int n = 1; n <= v.gl(); ++n)
    if (bs.disprec[n] == rec) {
      v.setp(n);
      return;
    }
  // Off the screen: the board found goes on line 2, below the one before.
  if (v.back()) {
    v.setp(2);
  } else {
    // Nothing precedes the board found, so the list starts at its top with the cursor there.
    v.gostart();
    v.setp(1);
  }
  bs.disprec[1] = dbrecno(bbase);
  aufbau = true;
}

void switch_weiterschalt()
{
  bs.nachweiter = !bs.nachweiter;
  attrtxt(col.colmenu[0]);
  mwrt(69, 1, bs.nachweiter ? "W" : "-");
}

void switchdatum()
{
  showmsgdatum = !showmsgdatum;
  aufbau = true;
}

void all_mode(View& v)
{
  if (readmode <= 0) return;
  BrowserLevel& l = v.level();
  // Switches between all messages and the configured mode: with readmode 2 the value goes from 2
  // to 0 and from 0 to 2.
  l.rdmode = l.rdmode == readmode ? 0 : static_cast<uint8_t>(readmode);
  v.setall();
  v.gostart();
  v.show_info();
}

void disprecno(View& v)
{
  message(getres(429) + std::to_string(dbrecno(bs.dispdat)));
  wait(curoff);
  closebox();
  (void)v;
}

// Moves the cursor on after a command. Within the page it only leaves a Down key in the level for
// the key loop to carry out. At the bottom it starts a new page with the current record on top.
void godown(View& v)
{
  BrowserLevel& l = v.level();
  if (l.p < l.gl) {
    l.t = keydown;
    l.lastt.clear();
    return;
  }
  if (v.forth()) {
    // forth() only tested for a successor. The step back makes the old record current again, which
    // the next two statements depend on.
    v.back();
    bs.disprec[1] = dbrecno(bs.dispdat);
    setkomofs1(v);
    l.p = l.rdmode == 1 ? 1 : 2;
    aufbau = true;
  }
}

// Brings the cursor to the record mbase stands on: to its line if it is on the screen, otherwise
// by starting the page with it.
void grabp(View& v)
{
  BrowserLevel& l = v.level();
  const int32_t cur = dbrecno(mbase);
  int p = 1;
  while (p <= l.gl && bs.disprec[p] != 0 && bs.disprec[p] != cur) ++p;
  if (p <= l.gl && bs.disprec[p] == cur) {
    l.p = p;
    v.gop();
  } else {
    bs.disprec[1] = cur;
    setkomofs1(v);
    aufbau = true;
    l.p = 1;
  }
}

// Sets the offset so that the current message falls on the top screen line: node 12 gives 12,
// which gopos(1) turns back into node 12. A message missing from the tree rings the bell and
// resets the offset to 0.
void setkomofs1(View& v)
{
  if (v.dispmode() != kViewReplyTree) return;
  const int32_t cur = dbrecno(mbase);
  const auto it = std::find(bs.replytree.begin(), bs.replytree.end(), cur);
  if (it == bs.replytree.end()) {
    tone(1000, 25);  // the bell
    v.level().komofs = 0;
  } else {
    v.level().komofs = static_cast<int32_t>(it - bs.replytree.begin());
  }
}

// --- the message-id request file ---

bool validmsgid(const std::string& id)
{
  if (id.empty()) return false;
  return std::none_of(id.begin(), id.end(), [](char c) {
    // Without the cast, bytes from 128 up could be negative and be refused as control characters.
    // Refusing blanks and line ends also keeps one id to one line of the request file.
    const auto u = static_cast<unsigned char>(c);
    return u <= 32 || u == 127;
  });
}

namespace {

bool idless(const std::string& a, const std::string& b) { return upper437(a) < upper437(b); }
bool idequal(const std::string& a, const std::string& b) { return upper437(a) == upper437(b); }

void sortids(std::vector<std::string>& ids)
{
  // std::unique compares neighbours only, so the sort must ignore case just as the comparison
  // does. Being stable, it lets the first of several spellings survive.
  std::stable_sort(ids.begin(), ids.end(), idless);
  ids.erase(std::unique(ids.begin(), ids.end(), idequal), ids.end());
}

}  // namespace

// Returns the valid ids sorted and without duplicates; a file that cannot be opened gives an empty
// list. Lines may end in LF or CR LF, and the last one may lack its ending.
std::vector<std::string> readmidfile(const std::string& fn)
{
  std::vector<std::string> ids;
  std::ifstream in(dospath(fn), std::ios::binary);
  if (!in) return ids;
  const std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::size_t p = 0;
  while (p < data.size()) {
    std::size_t e = data.find('\n', p);
    if (e == std::string::npos) e = data.size();
    std::string line = data.substr(p, e - p);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (validmsgid(line)) ids.push_back(line);
    p = e + 1;
  }
  sortids(ids);
  return ids;
}

bool writemidfile(const std::string& fn, const std::vector<std::string>& ids)
{
  std::vector<std::string> sorted;
  for (const std::string& id : ids)
    if (validmsgid(id)) sorted.push_back(id);
  sortids(sorted);
  std::string data;
  for (const std::string& id : sorted) data += id + "\r\n";
  FileReplacement out(dospathnew(fn), 0644);
  // The replacement is committed only if all the data was written. An empty list still produces a
  // file, an empty one.
  return out.write(data) && out.commit();
}

void togglemessageidrequest(View& v)
{
  v.gop();
  // Paired with unsortmark() at the end, so the loop must be left by break and never by return.
  sortmark();
  std::vector<int32_t> recs;
  for (const markrec& m : marked) recs.push_back(m.recno);
  // With nothing marked, the command works on the message under the cursor.
  if (recs.empty()) recs.push_back(dbrecno(mbase));
  KeepPosition kb(bbase);
  for (const int32_t rec : recs) {
    dbgo(mbase, rec);
    if (!seekmsgboard()) continue;
    const std::string fn = getserverfilename(dbreadnstr(bbase, bb_pollbox), ".MID");
    if (fn.empty()) break;
    const std::string path = ownpath + fn;
    // Read anew for each message, since the boards may belong to different servers, and so that
    // ids stored in an earlier round are seen.
    std::vector<std::string> ids = readmidfile(path);
    const int32_t nt = dbreadintn(mbase, mb_netztyp) & 0xff;
    if (!ntisclient(nt) && !ntisnntp(nt)) {
      fehler(getres(439));
      break;
    }
    int32_t flags = dbreadintn(mbase, mb_flags);
    THeader hd;
    int32_t hds = 0;
    readheader(hd, hds, true);
    if (hds != 1 && hd.GetFirstEmpfaenger().find('@') == std::string::npos) {
      // Bit 64 marks a message that can be requested, bit 128 one whose request is stored; a
      // toggle swaps them, so 64 becomes 128 and back. With neither bit set nothing changes.
      if (flags & 64) {
        if (!validmsgid(hd.msgid)) {
          fehler(getreps(438, hd.msgid.substr(0, 40)));
          break;
        }
        ids.push_back(hd.msgid);
        flags = (flags | 128) & ~64;
      } else if (flags & 128) {
        ids.erase(std::remove_if(ids.begin(), ids.end(), [&](const std::string& s) { return idequal(s, hd.msgid); }),
                  ids.end());
        flags = (flags | 64) & ~128;
      }
    }
    dbwritenint(mbase, mb_flags, flags);
    dbflush(mbase);
    if (!writemidfile(path, ids)) {
      fehler(getreps(440, fn));
      break;
    }
  }
  unsortmark();
  v.reread_line();
}

}  // namespace dunrik
