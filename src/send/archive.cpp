/*
 * Files messages away, either as a new row with its own stored text or by rewriting the row in
 * place. The text is put together in a work file, with optional note lines in front, and xwrite
 * then stores it for the current row. archivieren and archivamtopm append a copy through
 * storedcopy and appendcopy, while archivpm moves the message itself to a user's board. pmarchiv
 * is the interactive entry that asks and chooses between single and marked messages. The functions
 * share the current rows of mbase and ubase, so each dbgo or seekuser before a read or write
 * matters.
 */
#include "send/archive.h"

#include <vector>

#include "app/boxes.h"
#include "app/colours.h"
#include "app/files.h"
#include "base/appservices.h"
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
#include "msgbase/addresses.h"
#include "msgbase/bulk.h"
#include "msgbase/boards.h"
#include "msgbase/extract.h"
#include "msgbase/handles.h"
#include "msgbase/maintenance.h"
#include "msgbase/marks.h"
#include "msgbase/references.h"
#include "msgbase/schema.h"
#include "msgbase/store.h"
#include "msgbase/viewstate.h"
#include "msgformat/addresstext.h"
#include "msgformat/header.h"
#include "msgformat/nettype.h"
#include "send/copylist.h"
#include "send/forward.h"
#include "send/upcalls.h"
#include "send/unsent.h"
#include "ui/buttons.h"
#include "ui/cursor.h"
#include "ui/helpstack.h"
#include "ui/screenoutput.h"

namespace dunrik::send {

namespace {

constexpr int kNote = 641;       // 641/1 date line (%s), 641/2 recipient label
constexpr int kWait = 642;       // archiving ...
constexpr int kTexts = 644;      // 644/3..7 questions and messages
constexpr int kHelpCopy = 1500;  // copying a board message to its sender

void log(const std::string& s) { debuglog("dwsendmessage_unsent", s, 4); }

// The note lines at the top of an archived text: the date line and, where
// it says something, the recipient line (each cut to 120 characters).
std::vector<std::string> notelines(bool pmarchiv, const std::string& brett, bool type5, const std::string& firstempf,
                                   bool binaermail)
{
  std::vector<std::string> aas;
  if (!archivtext || binaermail) return aas;
  const auto wrs = [&](const std::string& s) { aas.push_back(s.substr(0, 120)); };
  wrs(getreps2(kNote, 1, fdat(zdate())));
  // Messages from a U board get no recipient line unless type5 is set; archivieren sets it,
  // archivpm does not.
  if (brett.empty() || brett[0] != 'U' || type5) wrs(getres2(kNote, 2) + (pmarchiv ? ": /" : " : ") + firstempf);
  return aas;
}

// The note lines and the empty line behind them, as written into a text.
std::string notetext(const std::vector<std::string>& aas)
{
  // Each line grows by two bytes for CR LF, and the empty line adds two more. archivpm works out
  // the same sum before the text exists, so a change here has to be made there too.
  if (!archivtext) return {};
  std::string s;
  for (const std::string& l : aas) s += l + "\r\n";
  return s + "\r\n";
}

bool writetext(const std::string& fn, const std::string& data, bool append)
{
  DosFile f(fn);
  // Appending to a file that does not exist falls back to creating it, readable by its owner only.
  bool ok = append && existf(fn) ? f.reset(1, fmReadWrite) && f.seek(f.filesize()) : f.rewrite(1, 0600);
  if (ok && !data.empty()) ok = f.blockwrite(data.data(), data.size()) == data.size();
  if (!f.close()) ok = false;
  // ioresult() stands first so that it is called even when an earlier step failed.
  return ioresult() == 0 && ok;
}

void setfirstempf(THeader& hd, const std::string& s)
{
  // Recipients behind the first one stay in the list.
  if (hd.empfaenger.empty())
    hd.empfaenger.push_back(s);
  else
    hd.empfaenger[0] = s;
}

// The stored form of an archived copy: header hd and the text of fn, in a
// new temporary file (empty name when it could not be written).
std::string storedcopy(THeader& hd, const std::string& fn)
{
  const std::int64_t size = _filesize(fn);
  // The 2000 bytes leave room for the header. The sum is formed in 64 bits and capped, since temps
  // takes a 32-bit size: 3000000000 bytes become a request for 2147483647.
  const std::string tmp = temps(static_cast<std::int32_t>(std::min<std::int64_t>(size + 2000, INT32_MAX)));
  if (tmp.empty()) return {};
  DosFile out(tmp), in(fn);
  // The header has to come first in the file, and the chain stops at the first step that fails.
  // Both files are closed either way before the result is judged.
  bool ok = out.rewrite(1, 0600) && writeheader(hd, out) && in.reset(1, fmRead) && fmove(in, out);
  in.close();
  if (!out.close()) ok = false;
  if (ioresult() != 0 || !ok) {
    _era(tmp);
    return {};
  }
  return tmp;
}

// The store number of a new copy: 1..9 beside a store below 10, else 11..19.
std::int32_t newablage(std::int32_t abl) { return static_cast<std::int32_t>(sendroutines->random(9)) + (abl < 10 ? 1 : 11); }

// Receive date of the current row: the resubmission's when it waits for one.
std::int32_t empfdatum()
{
  return (dbreadintn(mbase, mb_unversandt) & 256) ? dbreadintn(mbase, mb_wvdatum) : dbreadintn(mbase, mb_empfdatum);
}

// Appends the MSGS row of an archived copy (text tmp, body size groesse)
// and stores its text; false (nothing left behind) when the text could not
// be stored.
bool appendcopy(THeader& hd, const std::string& brett, const std::string& betreff, std::int32_t flags,
                std::int32_t edat, std::int32_t abl, std::int32_t netzadd, const std::string& tmp)
{
  dbappend(mbase);
  const std::int32_t rec = dbrecno(mbase);
  // The marks are added, not or-ed, so hd.netztyp must not hold them already. Net type 2 with a
  // netzadd of 0x100 and a filled wab gives 0x902.
  std::int32_t nt = hd.netztyp + netzadd;
  if (!hd.wab.empty() || !hd.oem.empty()) nt += 0x800;
  dbwritenint(mbase, mb_netztyp, nt);
  dbwritenstr(mbase, mb_brett, brett);
  dbwritenstr(mbase, mb_betreff, betreff);
  dbwritenstr(mbase, mb_absender, hd.absender);
  dbwritenint(mbase, mb_flags, flags);
  dbwritenint(mbase, mb_origdatum, ixdat(hd.datum));
  dbwritenint(mbase, mb_empfdatum, edat);
  dbwritenstr(mbase, mb_msgid, hd.BinaryMsgId());
  dbwritenint(mbase, mb_groesse, hd.groesse);
  dbwritenint(mbase, mb_typ, static_cast<std::uint8_t>(hd.GetTypChar()));
  dbwritenstr(mbase, mb_name, ntisfido(nt) ? hd.fido_to : hd.realname);
  dbwritenint(mbase, mb_gelesen, 1);
  dbwritenint(mbase, mb_ablage, newablage(abl));
  dbwritenint(mbase, mb_msgsize, 0);
  closeablage();
  if (!xwrite(tmp)) {
    // The new row is deleted only if it could really be made current again; otherwise some other
    // message would be lost.
    dbgo(mbase, rec);
    if (dbrecno(mbase) == rec) dbdelete(mbase);
    return false;
  }
  addbezug(hd, 0);
  dbflush(mbase);
  return true;
}

// The server a new user of the current message's sender is filed under:
// the server of the message's board, else the first system of its path.
std::string senderbox(const THeader& hd, const std::string& brett, bool boardfirst)
{
  const std::string path = pfadbox(ntzconnect(static_cast<std::uint8_t>(hd.netztyp)), hd.pfad);
  const auto boardbox = [&]() -> std::string {
    // The board field holds a type character and then the four-byte key of the board's row, so
    // anything shorter than five bytes names no board.
    if (brett.size() < 5) return {};
    dbseek(bbase, 3, brett.substr(1, 4));
    return dbfound() ? dbreadstrn(bbase, bb_pollbox) : std::string();
  };
  // With boardfirst the path serves as the fallback even if it is not one of the user's servers.
  // Without it the path counts only when it is such a server, and the result may be empty.
  if (boardfirst) {
    const std::string b = boardbox();
    return b.empty() ? path : b;
  }
  return isbox(path) ? path : boardbox();
}

// Checks recipient name (creating the user where allowed) with
// defaultbox set to box and its representative; the user row is current
// afterwards. False when the check failed.
bool testuser(std::string& name, const std::string& box)
{
  // defaultbox is shared by the whole program, so it is put back on success, on failure and when
  // the check throws.
  const std::string keep = defaultbox;
  defaultbox = box;
  replacevertreterbox(defaultbox, true);
  bool ok = false;
  try {
    ok = cc_testempf(name);
  } catch (...) {
    defaultbox = keep;
    throw;
  }
  defaultbox = keep;
  if (!ok) return false;
  // Callers derive the user's board from the current ubase row, so the user is looked up once more
  // after the check.
  return seekuser(name);
}

}  // namespace

std::string archivmsgid(const std::string& id)
{
  // Moves the last character to the front, so that the copy gets an id of its own: abc1 becomes
  // 1abc. An empty id has no last character and is returned as it is.
  if (id.empty()) return id;
  return id.back() + id.substr(0, id.size() - 1);
}

bool archivieren(ArchiveJob& j)
{
  THeader& hd = *j.hdp;
  rmessage(kWait);
  // Closes the waiting box on every return below.
  struct Close {
    ~Close() { closebox(); }
  } close;
  dbgo(mbase, j.rec);
  // The source row is read now, because appendcopy makes the new row the current one.
  const std::int32_t abl = dbreadintn(mbase, mb_ablage);
  const std::int32_t edat = empfdatum();
  const std::string brett = dbreadstrn(mbase, mb_brett);
  const bool pmarch = !brett.empty() && (brett[0] == '1' || brett[0] == 'U');
  // The note lines must be in the file before extract_msg, which puts the message text behind
  // them.
  if (!writetext(j.fn, notetext(notelines(pmarch, brett, true, j.firstempf, j.binaermail)), false)) return false;
  const std::int32_t flags = dbreadintn(mbase, mb_flags);
  extract_msg(xmText, "", j.fn, true, xdPrivate);
  if (!existf(j.fn)) return false;
  // empf carries a leading character that does not belong in the header: A/TEST becomes /TEST. A
  // single character is kept whole.
  setfirstempf(hd, j.empf.size() > 1 ? j.empf.substr(1) : j.empf);
  hd.msgid = archivmsgid(hd.msgid);
  // Measured after the extraction, so the size includes the note lines; storedcopy then writes it
  // into the header.
  hd.groesse = static_cast<std::int32_t>(_filesize(j.fn));
  hd.betreff = j.betr;
  hd.orgdate = true;
  const std::string tmp = storedcopy(hd, j.fn);
  if (tmp.empty()) return false;
  // The row's type; the stored header keeps its own.
  hd.typ = j.binaermail ? "B" : "T";
  const bool ok = appendcopy(hd, j.ebrett, j.betr, flags, edat, abl, 0, tmp);
  _era(tmp);
  // Both work files are removed before ok is looked at, so a failed store does not leave them
  // behind.
  safedeletefile(j.fn);
  if (!ok) return false;
  log("Archivieren: " + j.empf);
  rereadbrettdatum(j.ebrett);
  // Reached only once the copy is stored, so the original is never marked without one. It has to
  // be made current again first.
  if (archivloesch) {
    dbgo(mbase, j.rec);
    dbwritenint(mbase, mb_halteflags, 2);
  }
  return true;
}

bool archivpm(ArchiveJob& j)
{
  THeader& hd = *j.hdp;
  dbgo(mbase, j.rec);
  j.binaermail = isbinary();
  const std::int32_t msgflags = dbreadintn(mbase, mb_flags);
  const std::string brett = dbreadstrn(mbase, mb_brett);
  std::string name = dbreadstrn(mbase, mb_absender);
  // A sender with a user row that names another address is filed under that address.
  if (seekuser(name)) {
    const std::string fwd = dbreadxstr(ubase, "adresse");
    if (!fwd.empty()) name = fwd;
  }
  const std::vector<std::string> aas = notelines(true, brett, false, j.firstempf, j.binaermail);
  const std::uint8_t nt = static_cast<std::uint8_t>(hd.netztyp);
  if (ntzconnect(nt)) {
    setfirstempf(hd, name);
    hd.archive = true;
  } else {
    // The length 8 is given because two bytes of the prefix are zero; as a plain C string it would
    // end after the slash.
    setfirstempf(hd, std::string("/\0\0\x08\x08TO:", 8) + name);
  }
  hd.betreff = j.betr;
  std::int32_t newsize = hd.groesse;
  // The header is written ahead of the text, so the final size is computed instead of measured. A
  // text of 500 bytes with note lines of 30 and 40 characters gives 500 + 2 + 32 + 42 = 576.
  if (archivtext && !j.binaermail) {
    newsize += 2;
    for (const std::string& l : aas) newsize += static_cast<std::int32_t>(l.size()) + 2;
  }
  hd.groesse = newsize;
  hd.attrib &= static_cast<std::uint16_t>(~1u);
  hd.charset.clear();
  hd.orgdate = true;
  {
    DosFile f(j.fn);
    bool ok = f.rewrite(1, 0600) && writeheader(hd, f);
    // Closed here because writetext and extract_msg go on to open the same file by name. A failed
    // close counts as a failed write.
    if (!f.close()) ok = false;
    if (ioresult() != 0 || !ok) return false;
  }
  if (!j.binaermail && !writetext(j.fn, notetext(aas), true)) return false;
  extcliptearline = false;
  extract_msg(xmText, "", j.fn, true, xdPrivate);
  if (!existf(j.fn)) return false;

  ccstate._userautocreate = userautocreate;
  if (!seekuser(name)) {
    // The user the message goes to is checked (and created where allowed)
    // under the message's own server.
    if (!testuser(name, senderbox(hd, brett, false))) return false;
  } else if (dbreadintn(ubase, ub_adrbuch) == 0) {
    // A user who exists but has address book group 0 is put into the group for new users.
    dbwritenint(ubase, ub_adrbuch, neuusergruppe);
  }
  // Needs the user row that the lookup or testuser above left current.
  const std::string nbrett = mbrettd('U', ubase);
  dbgo(mbase, j.rec);
  // The new text first: when it cannot be stored the row stays as it was.
  closeablage();
  if (!xwrite(j.fn)) return false;
  dbwritenstr(mbase, mb_brett, nbrett);
  dbwritenstr(mbase, mb_betreff, j.betr);
  dbwritenint(mbase, mb_typ, j.binaermail ? 'B' : 'T');
  dbwritenint(mbase, mb_flags, msgflags);
  const std::int32_t unv = dbreadintn(mbase, mb_unversandt);
  // The same bit that empfdatum tests. The resubmission date becomes the receive date and the bit
  // is cleared, so empfdatum gives the same answer before and after.
  if (unv & 256) {
    dbwritenint(mbase, mb_empfdatum, dbreadintn(mbase, mb_wvdatum));
    dbwritenint(mbase, mb_unversandt, unv & ~256);
  }
  dbwritenint(mbase, mb_netztyp, dbreadintn(mbase, mb_netztyp) & ~0x2000);
  // Has to equal the size written into the stored header above.
  dbwritenint(mbase, mb_groesse, newsize);
  wrkilled();
  log("Archiv-PM nach " + nbrett + " (" + name + ")");
  aufbau = true;
  sendlists->xaufbau();
  // This is the board the message has left, not the one it went to.
  sendlists->setbrettgelesen(brett);
  return true;
}

bool archivamtopm()
{
  ccstate._userautocreate = userautocreate;
  // The message to copy must be current on entry. Its fields are kept in locals, since the user
  // checks and the append move between rows.
  const std::int32_t rec = dbrecno(mbase);
  const std::int32_t abl = dbreadintn(mbase, mb_ablage);
  const std::int32_t flags = dbreadintn(mbase, mb_flags);
  const std::int32_t edat = empfdatum();
  const char ntyp = static_cast<char>(dbreadintn(mbase, mb_typ));
  const std::string brett = dbreadstrn(mbase, mb_brett);
  const std::string fn = temps(dbreadintn(mbase, mb_msgsize) + 2048);
  THeader hd;
  std::int32_t hds = 0;
  readheader(hd, hds, false);
  if (hds == 1) return false;
  std::string note;
  if (archivtext && ntyp != 'B')
    note = getreps2(kNote, 1, date()) + "\r\n" + getres2(kNote, 2) + ": " + hd.GetFirstEmpfaenger() + "\r\n\r\n";
  if (!writetext(fn, note, false)) return false;
  extract_msg(xmText, "", fn, true, xdPrivate);
  if (!existf(fn)) return false;
  const std::string box = senderbox(hd, brett, true);
  // A working copy for the user lookup, which takes it by reference; hd.absender stays as the
  // message has it.
  std::string sender = hd.absender;
  if (!seekuser(sender)) addnewuser(sender, box);
  if (!testuser(sender, box)) {
    _era(fn);
    return false;
  }
  const std::string ubrett = mbrettd('U', ubase);
  // The copy is addressed to the message's own sender, whose user board it is filed in.
  setfirstempf(hd, hd.absender);
  hd.msgid = archivmsgid(hd.msgid);
  hd.groesse = static_cast<std::int32_t>(_filesize(fn));
  hd.orgdate = true;
  const std::string tmp = storedcopy(hd, fn);
  _era(fn);
  if (tmp.empty()) return false;
  // Set after storedcopy, so it reaches the row but not the stored header.
  hd.typ = std::string(1, ntyp);
  dbgo(mbase, rec);
  const bool ok = appendcopy(hd, ubrett, hd.betreff, flags, edat, abl, hd.GetLastReference().empty() ? 0 : 0x100, tmp);
  _era(tmp);
  return ok;
}

// Tells whether any marked message lies on a board of type 1. It moves the current mbase row, so
// callers must go back to theirs. The waiting box appears from 15 marks on.
bool pms_marked()
{
  if (marked.empty()) return false;
  const bool box = marked.size() >= 15;
  if (box) moment();
  bool found = false;
  for (const markrec& m : marked) {
    dbgo(mbase, m.recno);
    const std::string b = dbreadstrn(mbase, mb_brett);
    if (!b.empty() && b[0] == '1') {
      found = true;
      break;
    }
  }
  if (box) closebox();
  return found;
}

void pmarchiv(bool einzel)
{
  const std::string brett = dbreadstrn(mbase, mb_brett);
  const bool fpm = !brett.empty() && brett[0] == '1';
  const std::int32_t rec = dbrecno(mbase);
  if (!fpm) {
    HelpPage hp(kHelpCopy);
    // Only messages outside the type 1 boards come here; they are copied to their sender after a
    // question, and marks play no part.
    if (sendroutines->ask(getreps2(kTexts, 6, dbreadstrn(mbase, mb_absender).substr(0, 39)), false) == 1) {
      message(getres2(kTexts, 7));
      dbgo(mbase, rec);
      archivamtopm();
      closebox();
    }
    freeres();
    return;
  }
  bool single = true;
  if (!einzel && pms_marked()) {
    // A negative answer cancels, zero goes on with the current message alone, and a positive one
    // takes the marked messages.
    const int n = sendroutines->ask(getres2(kTexts, 5), true);
    if (n < 0) {
      freeres();
      return;
    }
    if (n > 0) {
      single = false;
      const std::string t = getres2(kTexts, 4);
      std::int32_t x = 0, y = 0;
      msgbox(static_cast<std::int32_t>(t.size()) + 13, 5, "", x, y);
      wrt(x + 3, y + 2, t);
      // Runs backwards because msgunmark shrinks the list during the loop. Should more than one
      // entry vanish at once, the check below skips the indexes that are gone: with 5 marks cut to
      // 2, 3 and 2 are passed over.
      for (std::int32_t i = static_cast<std::int32_t>(marked.size()) - 1; i >= 0; --i) {
        if (i >= static_cast<std::int32_t>(marked.size())) continue;
        attrtxt(col.colmboxhigh);
        std::string num = std::to_string(i);
        // Padded to four columns, so that a shorter number wipes out the longer one before it, as
        // 9 does after 10.
        wrt(x + 4 + static_cast<std::int32_t>(t.size()), y + 2, std::string(num.size() < 4 ? 4 - num.size() : 0, ' ') + num);
        dbgo(mbase, marked[static_cast<std::size_t>(i)].recno);
        const std::string b = dbreadstrn(mbase, mb_brett);
        // Marked messages on other boards are passed over and keep their mark.
        if (!b.empty() && b[0] == '1') {
          msgunmark();
          weiterleit(wlArchivPM, false);
        }
      }
      closebox();
    }
  }
  if (single) {
    message(getres2(kTexts, 3));
    // pms_marked may have left another row current.
    dbgo(mbase, rec);
    weiterleit(wlArchivPM, false);
    closebox();
  }
  freeres();
}

}  // namespace dunrik::send
