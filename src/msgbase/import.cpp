#include "msgbase/import.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <vector>

#include "base/appservices.h"
#include "base/crc.h"
#include "base/debug.h"
#include "base/fileio.h"
#include "base/resource.h"
#include "base/settings.h"
#include "base/strings.h"
#include "base/uihooks.h"
#include "database/database.h"
#include "database/dbfailure.h"
#include "database/dbindex.h"
#include "database/dbtable.h"
#include "dwlib/filterstream.h"
#include "dwlib/stream.h"
#include "msgbase/addresses.h"
#include "msgbase/boards.h"
#include "msgbase/buffercheck.h"
#include "msgbase/control.h"
#include "msgformat/header.h"
#include "base/upcalls.h"
#include "msgbase/upcalls.h"
#include "msgbase/controlhooks.h"
#include "msgbase/importrecipients.h"
#include "msgbase/initdatabase.h"
#include "msgbase/localrecords.h"
#include "msgformat/nettype.h"
#include "msgbase/references.h"
#include "msgbase/schema.h"
#include "msgbase/spamfilter.h"
#include "msgbase/store.h"
#include "msgbase/viewstate.h"
#include "msgformat/zconnect_reader.h"
#include "msgformat/zconnect_util.h"
#include "platform/dosfile.h"
#include "platform/fileenv.h"
#include "platform/path.h"
#include "platform/shellsubst.h"
#include "platform/system.h"
#include "base/resets.h"

namespace dunrik {

int32_t inmsgs = 0;
std::string importfailure;
std::string forcerecipient;
bool pargelesen = false;

namespace {

constexpr const char* kJournal = "IMPORT.JNL";
constexpr std::size_t kBufsize = 262144;

// While the import runs the journal names the store and the offset its
// copy of the buffer begins at. The commit replaces it in one step by one
// that says "done" (and names the buffer when the import removes it): from
// then on the import counts as finished, and an interrupted commit is
// completed, never undone.
struct Journal {
  int ablage = 0;
  int64_t padr = 0;
  bool done = false;
  std::string erase;  // the buffer to remove, when done
};

std::string journalpath() { return ownpath + kJournal; }

bool writefile(const std::string& path, const std::string& s)
{
  DosFile f(path);
  if (!f.rewrite(1, 0600)) return ioresult(), false;
  bool ok = f.blockwrite(s.data(), s.size()) == s.size() && ioresult() == 0;
  if (!f.close()) ok = false;
  ioresult();
  return ok;
}

std::string journaltext(const Journal& j)
{
  std::string s = std::to_string(j.ablage) + " " + std::to_string(j.padr) + "\n";
  if (j.done) s += "DONE " + j.erase + "\n";
  return s;
}

bool writejournal(const Journal& j)
{
  return writefile(journalpath(), journaltext(j));
}

// The commit: the finished journal is written beside the running one and
// renamed over it.
bool commitjournal(const Journal& j)
{
  return replacefile(dospath(journalpath()), journaltext(j), 0600, dospath(ownpath + "IMPORT.JN$"));
}

std::optional<Journal> readjournal()
{
  if (!existf(journalpath())) return std::nullopt;
  TextFile t(journalpath());
  Journal j;
  j.ablage = -1;
  std::string line;
  if (t.reset() && t.readln(line)) {
    const size_t p = line.find(' ');
    if (p != std::string::npos) {
      j.ablage = std::atoi(line.substr(0, p).c_str());
      j.padr = std::atoll(line.substr(p + 1).c_str());
    }
    if (t.readln(line) && line.rfind("DONE ", 0) == 0) {
      j.done = true;
      j.erase = line.substr(5);
    }
  }
  t.close();
  ioresult();
  return j;
}

// Every file the import removes goes through the file interface, so that
// a test can stop the program at each removal.
int removefile(const std::string& fn) { return fileenv().remove(dospath(fn)); }

void removejournal() { removefile(journalpath()); }

// After the commit: the buffer goes (when the import removes it), then the
// journal. false when the buffer could not be removed (the journal stays,
// and the next start tries again).
bool finishimport(const Journal& j)
{
  if (!j.erase.empty() && removefile(j.erase) != 0 && errno != ENOENT) return false;
  removejournal();
  return true;
}

// Cuts store ablage back to size padr: the copy of an undone import's
// buffer goes with it.
void cutstore(int ablage, int64_t padr)
{
  closeablage();
  const std::string p = dospath(ownpath + afile(static_cast<uint8_t>(ablage)));
  const int fd = fileenv().open(p, O_RDWR);
  if (fd < 0) return;
  const int64_t size = fileenv().size(fd);
  const bool cut = size > padr && fileenv().truncate(fd, padr) == 0;
  fileenv().close(fd);
  if (cut) ablsize[static_cast<size_t>(ablage)] = static_cast<int32_t>(std::min<int64_t>(padr, INT32_MAX));
}

// Removes every MSGS row (with its reference row) that points at or
// behind offset padr of store ablage: what the interrupted import filed.
void rollback(const Journal& j)
{
  if (j.ablage < 0 || j.ablage >= ablagen) return;
  std::vector<int32_t> recs;
  {
    KeepIndex keep(mbase);
    dbsetindex(mbase, 0);
    dbgotop(mbase);
    while (!dbeof(mbase)) {
      if (dbreadintn(mbase, mb_ablage) == j.ablage && dbreadintn(mbase, mb_adresse) >= j.padr)
        recs.push_back(dbrecno(mbase));
      dbnext(mbase);
    }
    for (int32_t r : recs) {
      dbgo(mbase, r);
      delbezug();
      dbdelete(mbase);
    }
    dbflush(mbase);
    dbflush(bezbase);
  }
  if (!recs.empty()) debuglog("dw3o", "import rolled back: " + std::to_string(recs.size()) + " rows", 1);
  // No row points behind padr any more.
  cutstore(j.ablage, j.padr);
}

// Why an import failed, in the user's language: the text of the engine's
// I/O error code (a full disk above all), else the failure's own text.
std::string failurecause(const std::exception& e)
{
  if (const auto* io = dynamic_cast<const DbIoError*>(&e)) return ioerror(io->code(), e.what());
  return errorcause(e);
}

// Undoes what the journal names as an unfinished import (or finishes a
// committed one); false when that failed, with the cause in why (the
// journal stays for the next try).
bool undoimport(std::string& why)
{
  const std::optional<Journal> j = readjournal();
  if (!j) return true;
  if (j->done) return finishimport(*j);
  try {
    rollback(*j);
  } catch (const std::exception& e) {
    debuglog("dw3o", std::string("rollback of an interrupted import failed: ") + e.what(), 1);
    why = failurecause(e);
    return false;
  }
  removejournal();
  return true;
}

// The messages whose MSGS rows point into the stretch of an unfinished
// import (they go with its rollback), -1 when they cannot be counted;
// reads only, so it works on a full disk.
int32_t rowsofjournal()
{
  const std::optional<Journal> j = readjournal();
  if (!j || j->done || j->ablage < 0) return 0;
  // The copies of one message share its place in the store.
  std::set<int32_t> messages;
  try {
    KeepIndex keep(mbase);
    dbsetindex(mbase, 0);
    for (dbgotop(mbase); !dbeof(mbase); dbnext(mbase))
      if (dbreadintn(mbase, mb_ablage) == j->ablage && dbreadintn(mbase, mb_adresse) >= j->padr)
        messages.insert(dbreadintn(mbase, mb_adresse));
  } catch (const std::exception& e) {
    debuglog("dw3o", std::string("rows of the unfinished import not counted: ") + e.what(), 1);
    return -1;
  }
  return static_cast<int32_t>(messages.size());
}

// Opens the main tables again where one took a failed write; false when
// none did. An open that fails is raised: the program cannot go on
// without the table.
bool reopenfailed()
{
  if (!dbfailed(mbase) && !dbfailed(ubase) && !dbfailed(bbase) && !dbfailed(bezbase) && !dbfailed(mimebase))
    return false;
  // The spam filter's parked table goes first (it is opened again when it
  // is next needed, recovered where its close left the mark).
  try {
    closespamfilter();
  } catch (const DbError& e) {
    debuglog("dw3o", std::string("spam filter table closed after a failed write: ") + e.what(), 1);
  }
  bool any = false;
  // An open that rebuilds an index writes out the other tables' cached
  // index nodes, which may fail in turn: the round goes on until none is
  // left failed (each table is opened again at most a few times).
  for (int round = 0; round < 5; ++round) {
    bool again = false;
    for (DB* d : {&mbase, &ubase, &bbase, &bezbase, &mimebase}) {
      if (!dbfailed(*d)) continue;
      debuglog("dw3o", "table opened again after a failed write: " + (*d)->dbname, 1);
      dbreopen(*d);
      any = again = true;
    }
    if (!again) break;
  }
  return any;
}

struct TRefItem {
  int32_t msgpos, msgid, msgref, datum;
};

int32_t freediskspace()
{
  const int64_t f = fileenv().diskfree(ownpath);
  return static_cast<int32_t>(std::min<int64_t>(f, INT32_MAX));
}

void wrt(int x, int y, const std::string& s)
{
  mbprogress->wrt(x, y, s);
}

bool isowndomain(const std::string& dom)
{
  const size_t p = dom.find('@');
  if (p == std::string::npos) return false;
  std::string d = fnlower(dom.substr(p + 1));
  if (!d.empty() && d.back() == '>') d.pop_back();
  return std::binary_search(domainlist.begin(), domainlist.end(), d);
}

std::string dummyid(int32_t inr, const THeader& hd)
{
  static std::mt19937 rng{std::random_device{}()};
  const std::string now = zdate();
  int yy = std::atoi(now.substr(0, 2).c_str());
  const int year = yy < 70 ? 2000 + yy : 1900 + yy;
  const int month = std::atoi(now.substr(2, 2).c_str());
  const int day = std::atoi(now.substr(4, 2).c_str());
  const int32_t dat = (year % 165) * 384 + (month - 1) * 32 + (day - 1);
  const int32_t count = inr & 0xFFFF;
  const int32_t rnd = static_cast<int32_t>(rng() % 4096);
  const int32_t csum = crc16strdw(hd.absender);
  const std::string id = b30(crc32str(hd.GetFirstEmpfaenger())) + b30((dat << 14) + (count >> 2)) +
                         b30(((count & 3) << 28) + (rnd << 16) + csum);
  return formmsgid(id);
}

// Case-insensitive set of the message ids read from this buffer.
struct NoCaseLess {
  bool operator()(const std::string& a, const std::string& b) const { return fnupper(a) < fnupper(b); }
};

// Refuses a buffer that names a store file (in any directory or case).
bool refusestore(const std::string& puffer)
{
  if (!isstorefile(puffer)) return false;
  debuglog("dw3o", "refused to read in a message store: " + puffer, 1);
  basescreen->fehler(getres2(336, 8) + fnupper(puffer));
  return true;
}

class Importer {
 public:
  Importer(const std::string& puffer, const std::string& pollbox, bool replace_ed, bool sendbuf, bool ebest,
           uint16_t pflags, bool erase)
      : puffer_(puffer), replace_ed_(replace_ed), sendbuf_(sendbuf), ebest_(ebest), erase_(erase), pflags_(pflags)
  {
    st_.pollbox = pollbox;
    st_.sendbuf = sendbuf;
    st_.pflags = pflags;
    st_.forcerecipient = forcerecipient;
    st_.hdp = &hd_;
  }

  bool run();

 private:
  void serverdata();
  bool appendtostore();
  bool cutheaders();
  void walk();
  void parsemessage();
  void lendrecipients();
  void copy();
  void store(const std::string& code);
  bool killsamemsgid();
  void bezugsverkettung();
  void pmcryptdecode();
  void failure(bool diskok);
  // The box of an import that failed while writing: the cause, what of
  // the buffer is in the base (nothing once undone; else the rows the
  // next start takes out) and that the buffer is kept. Also the error log
  // and importfailure.
  void writefailure(const std::string& cause, bool undone);
  int failcode_ = 0;  // the DOS code of a failed append to the store

  std::string puffer_;
  bool replace_ed_, sendbuf_, ebest_, erase_;
  uint16_t pflags_;
  bool zconnect_ = true;
  ImportState st_;
  THeader hd_;
  // The header of the current message, parsed once; its recipients are in
  // rcpts_ (arranged with recipient arranged_ first) or lent to hd_.
  THeader tmpl_;
  TStringList rcpts_;
  int32_t arranged_ = 1;
  bool rcptsok_ = false, lent_ = false;
  const std::string* lentdata_ = nullptr;
  std::size_t lentsize_ = 0;
  std::string lentfirst_;
  std::unique_ptr<TFileStream> buf_;
  int64_t fs_ = 0;
  int ablage_ = 0;
  int64_t padr_ = 0, adr_ = 0, hdsize_ = 0;
  int32_t groesse_ = 0;
  int32_t msgcount_ = 0;
  int x_ = 0, y_ = 0;
  ImportBoxPar boxpar_;
  std::string mapsname_;
  std::set<std::string, NoCaseLess> msgidsread_;
  std::vector<TRefItem> reflist_;
  ControlContext ctl_;
  std::string dat_;
  int32_t today_ = 0, _datum_ = 0;
  std::unique_ptr<TSpamicityCalculator> spam_;
  // per message
  int32_t empfnr_ = 1;
  bool junk_ = false, spam_ok_ = false, is_ham_ = false;
  std::string msgid3_, orgempf_;
  bool ownmessagereplaced_ = false;
  int replaceownholdflag_ = 255;
  bool isgelesen_ = false;
  std::string code_;
  TextFile bretterlog_, userlog_;
};

void Importer::serverdata()
{
  mapsname_ = "MAPS";
  if (st_.pollbox.empty()) return;
  mapsname_.clear();
  uint8_t nt = 0;
  std::string av, pv;
  bool found = false;
  withtable("BOXEN", [&](DB d) {
    dbseek(d, 1, fnupper(st_.pollbox));
    if (!dbfound()) return;
    found = true;
    mapsname_ = dbreadstr(d, "NameOMaps");
    av = dbreadstr(d, "AVertreter");
    pv = dbreadstr(d, "PVertreter");
    nt = static_cast<uint8_t>(dbreadint(d, "Netztyp"));
    auto exists = [&](const std::string& b) {
      if (b.empty()) return false;
      dbseek(d, 1, fnupper(b));
      return dbfound();
    };
    st_.amvertreter = exists(av) ? av : "";
    st_.pmvertreter = exists(pv) ? pv : "";
  });
  if (found && ntrfc(nt))
    ctl_.sysbetreff = fnlower(boxpar_.chsysbetr);
}

// A header the store could not read back is cut to its limit: the
// import goes on from a copy of the buffer with such headers cut (each
// message says so in its "ERR" line), so that no message goes into the
// store unreadable.
bool Importer::cutheaders()
{
  try {
    auto cut = std::make_unique<TTemporaryFileStream>(tempfile(basetemppath()), fmCreate);
    const int32_t n = dunrik::cutheaders(*buf_, fs_, *cut, headerlimit(10));
    debuglog("dw3o", std::to_string(n) + " headers over " + std::to_string(headerlimit(10)) + " bytes cut in " +
                         puffer_, 1);
    fs_ = cut->size();
    buf_ = std::move(cut);
    return true;
  } catch (const std::exception& e) {
    buf_.reset();
    debuglog("dw3o", std::string("headers not cut: ") + e.what(), 1);
    writefailure(failurecause(e), true);
    return false;
  }
}

// Copies the whole buffer behind the end of the chosen store. A failed
// write cuts the store back to where it ended.
bool Importer::appendtostore()
{
  wrt(x_ + 2, y_ + 3, getres(335));
  debuglog("dw3o", "appending buffer to mbuffer", 3);
  closeablage();
  const std::string sp = ownpath + afile(static_cast<uint8_t>(ablage_));
  DosFile s(sp);
  const bool exists = existf(sp);
  if (!(exists ? s.reset(1) : s.rewrite(1, 0600))) return failcode_ = ioresult(), false;
  padr_ = exists ? s.filesize() : 0;
  bool ok = padr_ >= 0 && s.seek(padr_);
  if (ok) ok = writejournal({ablage_, padr_, false, std::string()});
  if (!ok && failcode_ == 0) failcode_ = errno == ENOSPC || errno == EDQUOT || errno == EFBIG ? 101 : 0;
  std::string block(kBufsize, '\0');
  buf_->setposition(0);
  while (ok) {
    const int32_t n = buf_->read(block.data(), static_cast<int32_t>(block.size()));
    if (n <= 0) break;
    if (s.blockwrite(block.data(), static_cast<std::size_t>(n)) != static_cast<std::size_t>(n)) ok = false;
    if (const int code = ioresult(); code != 0 || !ok) {
      failcode_ = code ? code : 101;
      ok = false;
    }
  }
  if (!ok && padr_ >= 0 && s.seek(padr_)) s.truncate();
  ioresult();
  if (!s.close()) ok = false;
  ioresult();
  if (!ok) removejournal();
  wrt(x_ + 2, y_ + 3, getres(335) + getres2(324, 7) + " ");
  return ok;
}

bool Importer::killsamemsgid()
{
  const std::string key = dblongstr(msgidindex(hd_.msgid));
  dbseek(bezbase, 1, key);
  // Several ids can share a key: only a row whose stored message has the
  // very same id is replaced.
  while (dbfound() && !dbeof(bezbase) && dblongstr(dbreadintn(bezbase, bezb_msgid)) == key) {
    const int32_t pos = dbreadintn(bezbase, bezb_msgpos);
    const int32_t bezrec = dbrecno(bezbase);
    if (pos > 0 && !dbdeleted(mbase, pos)) {
      dbgo(mbase, pos);
      if (dbbof(mbase) || dbeof(mbase)) {
        debuglog("dw3o", "Error in KillSameMsgId: dbGo to bad message", 5);
        return false;
      }
      THeader old;
      int32_t hds = 0;
      readheader(old, hds, false);
      if (hds > 1 && old.msgid == hd_.msgid) {
        const int32_t flags = dbreadintn(mbase, mb_flags);
        if ((flags & 0x100) != 0 || boxpar_.replacedupes) {
          debuglog("dw3o", "dupe (already in msgbase)", 5);
          replaceownholdflag_ = dbreadintn(mbase, mb_halteflags);
          wrkilled();
          delbezug();
          dbdelete(mbase);
          return (flags & 0x100) != 0;
        }
        return false;
      }
    }
    dbgo(bezbase, bezrec);
    dbnext(bezbase);
    if (dbeof(bezbase)) break;
  }
  return false;
}

void Importer::store(const std::string& code)
{
  THeader& hd = hd_;
  if (code[0] != 'U') {
    if (!isgelesen_ && !boardflag(bbase, BoardFlag::unread)) setboardflag(bbase, BoardFlag::unread, true);
    if (smdl(dbreadintn(bbase, bb_ldatum), _datum_)) dbwritenint(bbase, bb_ldatum, _datum_);
  }
  const size_t nemp = hd.empfaenger.size();
  int32_t nt = hd.netztyp;
  if (!hd.references.empty()) nt |= 0x100;
  if (hd.attrib & 0x10) nt |= 0x200;
  if (hd.pm_reply) nt |= 0x400;
  if (!hd.wab.empty() || !hd.xoem.empty()) nt |= 0x800;
  if (nemp > 1) nt |= static_cast<int32_t>(static_cast<uint32_t>(empfnr_) << 24);
  if ((code[0] == 'A' && ntdomainreply(hd.netztyp) && isowndomain(hd.GetLastReference())) ||
      (hd.filterattr & 8))
    nt |= 0x1000;
  if (fnupper(hd.charset) == "ISO1") nt |= 0x2000;
  if (hd.komlen > 0) nt |= 0x8000;

  dbappend(mbase);
  const int32_t recno = dbrecno(mbase);
  dbwritenint(mbase, mb_netztyp, nt);
  dbwritenstr(mbase, mb_betreff, hd.betreff);
  dbwritenstr(mbase, mb_absender, hd.absender);
  dbwritenint(mbase, mb_origdatum, ixdat(hd.datum));
  dbwritenint(mbase, mb_empfdatum, ixdat(dat_));
  dbwritenint(mbase, mb_groesse, hd.groesse);
  char typ = hd.typ.empty() ? ' ' : hd.typ[0];
  if (typ >= 'a' && typ <= 'z') typ = static_cast<char>(typ - 32);
  if (static_cast<uint8_t>(typ) <= ' ' || static_cast<uint8_t>(typ) > '~') typ = '?';
  if (typ == 'M') typ = 'T';
  dbwritenint(mbase, mb_typ, static_cast<uint8_t>(typ));
  const size_t sc = hd.mime.ctype.find(';');
  dbwritenstr(mbase, mb_mimetyp, fnlower(trim(hd.mime.ctype.substr(0, sc))));
  dbwritenstr(mbase, mb_brett, st_._brett);
  dbwritenint(mbase, mb_ablage, ablage_);
  dbwritenint(mbase, mb_adresse, static_cast<int32_t>(padr_));
  dbwritenint(mbase, mb_msgsize, static_cast<int32_t>(hd.groesse + hdsize_));
  if (hd.msgid.empty()) {
    if (msgid3_.empty()) msgid3_ = dummyid(recno, hd);
    dbwritenstr(mbase, mb_msgid, msgid3_);
  } else {
    dbwritenstr(mbase, mb_msgid, formmsgid(hd.msgid));
  }
  dbwritenstr(mbase, mb_name, nteditbrettempf(hd.netztyp) ? hd.fido_to : hd.realname);
  if (isgelesen_) {
    dbwritenint(mbase, mb_gelesen, 1);
    if (sendbuf_) dbwritenint(mbase, mb_unversandt, 1);
  }
  int32_t halte = (hd.filterattr & 1) ? 1 : (hd.filterattr & 2) ? 2 : 0;
  if (replaceownholdflag_ != 255) {
    halte = replaceownholdflag_;
    replaceownholdflag_ = 255;
  }
  dbwritenint(mbase, mb_halteflags, halte);
  int32_t flags = 0;
  if (code[0] == 'A' && userprio(static_cast<uint32_t>(st_.uflags)) != 0)
    flags = userprio(static_cast<uint32_t>(st_.uflags)) << 3;
  else if (hd.priority == 5)
    flags = 0x20;
  else if (hd.priority == 4)
    flags = 0x18;
  else if (hd.priority == 2)
    flags = 0x10;
  else if (hd.priority == 1)
    flags = 0x08;
  else if (zconnect_ && hd.prio >= 1 && hd.prio <= 10)
    flags = 0x10;
  else if (zconnect_ && hd.prio > 10)
    flags = 0x08;
  if (fnupper(hd.dwmode) == "HDRONLY" && hd.groesse == 0) flags |= 0x40;
  if (!hd.boundary.empty()) flags |= 0x4;
  if (ownmessagereplaced_) flags |= 0x100;
  if (spam_ok_ && !st_.is_spam && !is_ham_) flags |= 0x40;
  dbwritenint(mbase, mb_flags, flags);
  dbflush(mbase);

  if (ntkomkette(hd.netztyp) && !hd.msgid.empty()) {
    int32_t datum = ixdat(hd.datum) & ~0xF;
    if (nemp > 1) datum += st_.msgsent ? 2 : 1;
    const std::string ref = normalizebezug(hd.GetLastReference());
    reflist_.push_back({recno, msgidindex(hd.msgid), ref.empty() ? 0 : msgidindex(ref), datum});
  }
  if (usepgp && (hd.pgpflags & fPGP_haskey) &&
      ((pgp_autoam && code[0] == 'A') || (pgp_autopm && code[0] == '1')))
    mbcomposer->pgp_importkey(true);
  if (code[0] == '1') {
    if (usepgp && (hd.pgpflags & fPGP_encoded)) {
      // The decoders may put other recipients in place.
      rcptsok_ = false;
      const std::string first = hd.GetFirstEmpfaenger();
      hd.SetFistEmpfaenger(orgempf_);
      mbcomposer->pgp_decodemessage(hd, false);
      hd.SetFistEmpfaenger(first);
    } else if (hd.betreff.starts_with("*crypted*")) {
      rcptsok_ = false;
      pmcryptdecode();
    }
  }
}

void Importer::pmcryptdecode()
{
  // The external cipher's decoding command, every value a reference to the
  // program's environment; the password never reaches the log.
  dbseek(ubase, 1, zcutil::upcase(hd_.absender.substr(0, 79)));
  if (!dbfound()) return;
  const std::string pw = dbreadxstr(ubase, "passwort");
  const int32_t coder = dbreadintn(ubase, ub_codierer);
  if (pw.empty() || coder < 3 || coder > 5) return;
  const std::string tmp = basetemppath();
  const int32_t msgsize = dbreadintn(mbase, mb_msgsize);
  if (diskfree(tmp) < 2LL * msgsize) return;
  THeader hd2;
  int32_t hds = 0;
  readheader(hd2, hds, false);
  if (hds <= 1) return;
  const std::string enc = tmp + "CRYPT.ENC", msg = tmp + "CRYPT.MSG";
  {
    DosFile f(enc);
    if (!f.rewrite(1, 0600)) return void(ioresult());
    xreadf(msgsize - dbreadintn(mbase, mb_groesse), f);
    f.close();
    ioresult();
  }
  std::string cmd = pmcrypt[static_cast<size_t>(coder - 3)].decode;
  // The sender's address comes from outside: one that begins with "-"
  // would be an option of the decoder.
  if (findplaceholder(cmd, "$USER") != std::string_view::npos && optionlike(hd_.absender)) {
    removefile(enc);
    basescreen->tfehler(getreps2(1600, 6, hd_.absender), 30);
    return;
  }
  std::error_code ec;
  removefile(msg);
  {
    // The key and the names travel in the program's environment: the
    // command line, which the runner logs and may show, only names them.
    CommandValues values;
    values.put(cmd, "$KEY", pw);
    values.putname(cmd, "$INFILE", dospath(enc));
    values.putname(cmd, "$OUTFILE", dospath(msg));
    values.put(cmd, "$USER", hd_.absender);
    baseshell->shell(cmd, 600, 3);
  }
  removefile(enc);
  THeader dh;
  bool ok = false;
  int64_t dsize = 0;
  if (existf(msg)) {
    TFileStream ds(msg, fmOpenRead);
    makeheader(false, ds, 0, dsize, dh, ok, false, false);
  }
  if (!ok) {
    removefile(msg);
    basescreen->trfehler(306, 5);
    return;
  }
  const int32_t oldgroesse = hd_.groesse;
  const std::string first = hd_.GetFirstEmpfaenger();
  hd_.betreff = dh.betreff;
  hd_.typ = dh.typ;
  hd_.empfaenger = dh.empfaenger;
  const int64_t msgbytes = static_cast<int64_t>(std::filesystem::file_size(dospath(msg), ec));
  hd_.groesse = static_cast<int32_t>(msgbytes - dsize);
  const std::string out = tempfile(tmp);
  bool written = false;
  {
    DosFile o(out);
    if (o.rewrite(1, 0600)) {
      clearpgpflags(hd_);
      written = writeheader(hd_, o);
      DosFile in(msg);
      if (written && in.reset(1, fmRead) && in.seek(dsize)) {
        std::string block(65536, '\0');
        for (;;) {
          const std::size_t n = in.blockread(block.data(), block.size());
          if (n == 0) break;
          if (o.blockwrite(block.data(), n) != n) {
            written = false;
            break;
          }
        }
        in.close();
      }
      o.close();
    }
    ioresult();
  }
  removefile(msg);
  if (written && xwrite(out)) {
    wrkilled();
    dbwritenstr(mbase, mb_betreff, hd_.betreff);
    dbwritenint(mbase, mb_typ, static_cast<uint8_t>(hd_.GetTypChar()));
    dbwritenint(mbase, mb_groesse, hd_.groesse);
    dbwritenint(mbase, mb_unversandt, dbreadintn(mbase, mb_unversandt) | 4);
    dbflush(mbase);
  }
  removefile(out);
  hd_.groesse = oldgroesse;
  hd_.SetFistEmpfaenger(first);
}

// Parses the header of the message at adr_, once for all its copies.
void Importer::parsemessage()
{
  buf_->setposition(adr_);
  tmpl_.Clear();
  bool ok = false;
  makeheader(zconnect_, *buf_, 1, hdsize_, tmpl_, ok, true, true);
  // The check parsed this header already; if it no longer parses the
  // buffer changed under the import.
  if (!ok || hdsize_ <= 0) throw ImportError("buffer changed during the import: " + puffer_);
  rcpts_ = std::move(tmpl_.empfaenger);
  tmpl_.empfaenger.clear();
  arranged_ = 1;
  rcptsok_ = true;
}

// hd_ := the message's header with recipient empfnr_ first and the others
// in their order. The recipient list is lent to hd_, not copied, and one
// swap turns the order of recipient k into that of k + 1: a message with
// many recipients costs time in proportion to its size.
void Importer::lendrecipients()
{
  if (lent_) {
    lent_ = false;
    // A copy that put a list of its own in place (spam, junk, a decoded
    // private mail) leaves the next copy to parse the header again.
    if (rcptsok_ && hd_.empfaenger.data() == lentdata_ && hd_.empfaenger.size() == lentsize_) {
      if (!hd_.empfaenger.empty()) hd_.empfaenger[0] = lentfirst_;
      rcpts_ = std::move(hd_.empfaenger);
    } else {
      rcptsok_ = false;
    }
  }
  if (!rcptsok_) parsemessage();
  const int32_t n = static_cast<int32_t>(rcpts_.size());
  const int32_t want = empfnr_ >= 1 && empfnr_ <= n ? empfnr_ : 1;
  for (; arranged_ > want; --arranged_) std::swap(rcpts_[0], rcpts_[static_cast<std::size_t>(arranged_ - 1)]);
  while (arranged_ < want) {
    ++arranged_;
    std::swap(rcpts_[0], rcpts_[static_cast<std::size_t>(arranged_ - 1)]);
  }
  hd_ = tmpl_;
  hd_.empfaenger = std::move(rcpts_);
  rcpts_.clear();
  lent_ = true;
  lentdata_ = hd_.empfaenger.data();
  lentsize_ = hd_.empfaenger.size();
  lentfirst_ = hd_.empfaenger.empty() ? std::string() : hd_.empfaenger[0];
}

// One copy of the current message: recipient number empfnr_.
void Importer::copy()
{
  THeader& hd = hd_;
  lendrecipients();
  groesse_ = hd.groesse;
  orgempf_ = hd.GetFirstEmpfaenger();
  st_.brettkommentar.clear();
  const size_t nemp = hd.empfaenger.size();
  if (nemp > maxcrosspost && (orgempf_.find('@') == std::string::npos || maildelxpost)) {
    empfnr_ = static_cast<int32_t>(nemp) + 1;
    return;
  }
  if (!spam_ok_ && orgempf_.find('@') != std::string::npos) {
    if (!spam_) spam_ = std::make_unique<TSpamicityCalculator>();
    TPartialStream part(buf_.get(), adr_, adr_ + hdsize_ + groesse_);
    part.seek(0, soFromBeginning);
    spam_->calculatemessagespamicity(part);
    st_.is_spam = spam_->getisspam();
    is_ham_ = spam_->getisham();
    spam_ok_ = true;
  }
  if (st_.is_spam) {
    hd.empfaenger = {"/\xAFSpam"};
    st_.brettkommentar = "SPAM, SPAM, wonderful SPAM!";
  }
  if (junk_) hd.empfaenger = {"/\xAFNix"};
  if (grosswandeln && !zconnect_) {
    hd.absender = zcutil::upcase(hd.absender);
    hd.SetFistEmpfaenger(zcutil::upcase(hd.GetFirstEmpfaenger()));
  }
  st_.pm = false;
  if (replace_ed_) dat_ = hd.datum;
  _datum_ = ixdat(dat_);
  if (replace_ed_ && smdl(today_, _datum_)) {
    dat_ = zdate();
    _datum_ = today_;
  }
  code_ = resolverecipient(st_);
  hd.SetFistEmpfaenger(code_);
  mbprogress->idle();
  debuglog("dw3o.inc", "point multi2", 4);
  fileunder(st_, code_);

  ownmessagereplaced_ = false;
  if (st_.aufnehmen && !hd.msgid.empty() && (boxpar_.replaceown || boxpar_.replacedupes)) {
    ownmessagereplaced_ = killsamemsgid();
    if (boxpar_.replacedupes && msgidsread_.count(hd.msgid)) {
      st_.aufnehmen = false;
      st_.msgsent = true;
      debuglog("dw3o", "dupe (multiple times in buffer)", 5);
    }
  }
  isgelesen_ = pargelesen || sendbuf_ || (ntismaus(hd.netztyp) && hd.pm_bstat.starts_with('G')) ||
               (hd.filterattr & 4) || (pflags_ & pf_gelesen) || replaceownholdflag_ != 255;
  debuglog("dw3o", std::string("vor aufnehmen=") + (st_.aufnehmen ? "true" : "false"), 4);
  if (st_.aufnehmen) {
    store(code_);
    st_.msgsent = true;
  }
  ++empfnr_;
  if (st_.msgsent) {
    ctl_.hdp = &hd;
    ctl_.aufnehmen = st_.aufnehmen;
    mbroutines->testcontrolmessage(ctl_);
  }
  if (nemp > 1 && empfnr_ > static_cast<int32_t>(nemp) && !st_.msgsent && !junk_) {
    junk_ = true;
    empfnr_ = 1;
  }
}

void Importer::walk()
{
  const std::string label = getres2(330, 6);
  wrt(x_ + 2, y_ + 4, label + " 0%");
  debuglog("dw3o", "adding messages to db index", 3);
  adr_ = 0;
  dat_ = zdate();
  today_ = ixdat(dat_);
  dbstophu(mbase);
  struct Restore {
    ~Restore()
    {
      // After a failed write the table takes no more writes; the failure
      // on its way up is the one that counts.
      try {
        dbrestarthu(mbase);
      } catch (const std::exception&) {
      }
    }
  } restore;
  while (adr_ < fs_ - 3) {
    empfnr_ = 1;
    junk_ = st_.msgsent = spam_ok_ = st_.is_spam = is_ham_ = false;
    msgid3_.clear();
    rcptsok_ = lent_ = false;
    do {
      copy();
    } while (static_cast<int32_t>(hd_.empfaenger.size()) >= empfnr_ && forcerecipient.empty());
    debuglog("dw3o", "ok, next message", 4);
    if (boxpar_.replacedupes && !hd_.msgid.empty()) msgidsread_.insert(hd_.msgid);
    adr_ += groesse_ + hdsize_;
    padr_ += groesse_ + hdsize_;
    ++inmsgs;
    if (inmsgs % 3 == 0 && msgcount_ > 0)
      wrt(x_ + 3 + static_cast<int>(label.size()), y_ + 4, std::to_string(inmsgs * 100 / msgcount_) + "%");
  }
  spam_.reset();
  debuglog("dw3o", "index built", 3);
}

void Importer::bezugsverkettung()
{
  debuglog("dw3o", "start Bezugsverkettung", 3);
  const std::string label = getres(332);
  wrt(x_ + 2, y_ + 5, label);
  dbstophu(bezbase);
  try {
    for (size_t i = 0; i < reflist_.size(); ++i) {
      const TRefItem& r = reflist_[i];
      addnewbezug(r.msgpos, r.msgid, r.msgref, r.datum);
      if (i % 10 == 0)
        wrt(x_ + 3 + static_cast<int>(label.size()), y_ + 5,
            std::to_string(i * 100 / reflist_.size()) + "%");
    }
  } catch (...) {
    dbrestarthu(bezbase);
    throw;
  }
  dbrestarthu(bezbase);
  dbflush(bezbase);
  debuglog("dw3o", "end Bezugsverkettung", 5);
  wrt(x_ + 3 + static_cast<int>(label.size()), y_ + 5, getres2(324, 7));
}

void Importer::writefailure(const std::string& cause, bool undone)
{
  // What stays is read from the base itself: a rollback that the full
  // disk stopped leaves the rows that the next start takes out.
  const int32_t left = undone ? 0 : rowsofjournal();
  const std::string stored = left == 0   ? getres2(3800, 1)
                             : left < 0 ? getres2(3800, 3)
                                        : getreps2(3800, 2, std::to_string(left));
  // The buffer's name as it is on disk.
  const std::string name = dospath(puffer_);
  const std::string kept = getreps2(3800, 4, name);
  importfailure = cause + " " + stored + " " + kept;
  debuglog("dw3o", "import failed: " + importfailure, 1);
  int x = 0, y = 0;
  basescreen->msgbox(78, 9, getres2(336, 1), x, y);
  const std::string label = getres2(336, 8);
  wrt(x + 2, y + 2, label + fitpath(name, 74 - static_cast<int>(label.size())));
  wrt(x + 2, y + 3, cause.substr(0, 74));
  wrt(x + 2, y + 4, stored.substr(0, 74));
  wrt(x + 2, y + 5, getreps2(3800, 4, fitpath(name, 74 - static_cast<int>(kept.size() - name.size()))));
  mbdialogs->logerror(label + name + ": " + importfailure);
  basescreen->errsound();
  wrt(x + 2, y + 7, getres(12));
  mbdialogs->wkey(180);
  basescreen->closebox();
}

void Importer::failure(bool diskok)
{
  basescreen->msgbox(78, 9, getres2(336, 1), x_, y_);
  if (diskok) {
    wrt(x_ + 2, y_ + 2, getres2(336, 2) + fnupper(puffer_));
    debuglog("dw3o", "buffer corrupted: \"" + puffer_ + "\"", 1);
  } else {
    wrt(x_ + 2, y_ + 2, getres2(336, 3));
    debuglog("dw3o", "insufficent disk space", 1);
  }
  wrt(x_ + 2, y_ + 3, getres2(336, 4));
  if (diskok && (pflags_ & pf_movetobad)) {
    movetobad(puffer_);
    wrt(x_ + 2, y_ + 5, getres2(336, 5));
    mbdialogs->logerror(getres2(336, 6));
  } else {
    mbdialogs->logerror(getres2(336, 8) + puffer_);
  }
  basescreen->errsound();
  wrt(x_ + 2, y_ + 7, getres(12));
  basescreen->errsound();
  mbdialogs->wkey(180);
  basescreen->closebox();
}

bool Importer::run()
{
  debuglog("dw3o", "sorting in messages", 3);
  inmsgs = 0;
  importfailure.clear();
  if (!recoverimport()) return false;
  if (refusestore(puffer_)) return false;
  zconnect_ = zc_puffer(puffer_);
  st_.zconnect = zconnect_;
  // What the program records about its own checks is never taken over.
  if (zconnect_ && !neutralizelocalrecords(puffer_)) {
    failure(false);
    return false;
  }
  struct Box {
    bool open = false;
    ~Box()
    {
      if (open) basescreen->closebox();
    }
  } box;
  basescreen->msgbox(47, zconnect_ ? 10 : 11, getres(333), x_, y_);
  box.open = true;
  try {
    buf_ = std::make_unique<TFileStream>(puffer_, fmOpenRead);
  } catch (const std::exception& e) {
    debuglog("dw3o", std::string("buffer not readable: ") + e.what(), 1);
    return false;
  }
  fs_ = buf_->size();
  if (fs_ < 16) {
    buf_.reset();
    debuglog("dw3o", "empty buffer", 3);
    basescreen->rmessage(334);
    mbprogress->delay(1000);
    basescreen->closebox();
    if (erase_) removefile(puffer_);
    return true;
  }
  const int64_t free = freediskspace();
  const bool diskok = free > static_cast<double>(fs_) * 1.3 && free != 0;
  int64_t maxheader = 0;
  if (!diskok || !puffer_ok(*buf_, zconnect_, fs_, msgcount_, x_, y_, &maxheader)) {
    buf_.reset();
    box.open = false;
    basescreen->closebox();
    failure(diskok);
    return false;
  }
  if (zconnect_ && maxheader > headerlimit(10) && !cutheaders()) return false;
  const int base = zconnect_ ? 10 : 0;
  ablage_ = base + 1;
  for (int i = base + 2; i <= base + 9; ++i)
    if (ablsize[static_cast<size_t>(i)] < ablsize[static_cast<size_t>(ablage_)]) ablage_ = i;

  boxpar_ = mbstartup->importboxpar(st_.pollbox);
  serverdata();
  ctl_.pollbox = st_.pollbox;
  ctl_.ebest = ebest_;
  ctl_.mapsname = mapsname_;
  ctl_.x = x_;
  ctl_.y = y_;

  if (!appendtostore()) {
    buf_.reset();
    debuglog("dw3o", "could not append the buffer to the store", 1);
    // The store was cut back: nothing of the buffer is in the base.
    box.open = false;
    basescreen->closebox();
    writefailure(ioerror(failcode_, getres(102)), true);
    return false;
  }
  try {
    bretterlog_.assign(logpath + "BRETTER.LOG");
    userlog_.assign(logpath + "USER.LOG");
    bretterlog_.append(0600);
    userlog_.append(0600);
    ioresult();
    st_.bretterlog = &bretterlog_;
    st_.userlog = &userlog_;
    ctl_.listfile = tempfile(basetemppath());
    { TextFile c(ctl_.listfile); c.rewrite(0600); c.close(); ioresult(); }
    // A "U-Sender" line of each message lands in cust1, for the stored
    // messages and for the targets the cancels and supersedes read again;
    // the setting comes back once they are done.
    const std::string savedcustom = mheadercustom[0];
    mheadercustom[0] = "U-Sender";
    struct RestoreCustom {
      const std::string& saved;
      ~RestoreCustom() { mheadercustom[0] = saved; }
    } restorecustom{savedcustom};
    walk();
    wrt(x_ + 3 + static_cast<int>(getres2(330, 6).size()), y_ + 4, getres2(324, 7));
    dbflush(mbase);
    buf_.reset();
    ablsize[static_cast<size_t>(ablage_)] += static_cast<int32_t>(fs_);
    debuglog("dw3o", "db flushed", 3);
    if (zconnect_) bezugsverkettung();
    if (!ignoresupcancel) bearbeite_cancels_supersedes(ctl_);
    removefile(ctl_.listfile);
    debuglog("dw3o", "ctrl msgs done", 3);
    if (!replace_ed_) write_lastcall(dat_);
    dbflush(mbase);
    dbflush(ubase);
    dbflush(bbase);
    dbflush(bezbase);
    // The indexes' nodes reach their files before the import counts as
    // done: a failure there is the import's failure.
    for (DB d : {mbase, ubase, bbase, bezbase}) dbflushindex(d);
    // Everything is in the tables: the commit.
    if (!commitjournal({ablage_, padr_, true, erase_ ? puffer_ : std::string()}))
      throw ImportError(std::string(kJournal) + " not written", errno == ENOSPC || errno == EDQUOT || errno == EFBIG ? 101 : 0);
  } catch (const std::exception& e) {
    buf_.reset();
    bretterlog_.close();
    userlog_.close();
    ioresult();
    if (!ctl_.listfile.empty()) removefile(ctl_.listfile);
    debuglog("dw3o", std::string("import failed: ") + e.what(), 1);
    inmsgs = 0;
    std::string why;
    bool undone = undoimport(why);
    // A table that took a failed write takes no more: opened again (its
    // recovery needs no new room) it takes the rollback, and whatever the
    // program does next.
    if (reopenfailed() && !undone) undone = undoimport(why);
    box.open = false;
    basescreen->closebox();
    writefailure(failurecause(e), undone);
    return false;
  }
  bretterlog_.close();
  userlog_.close();
  ioresult();
  if (!finishimport({ablage_, padr_, true, erase_ ? puffer_ : std::string()}))
    debuglog("dw3o", "buffer not removed, the next start removes it", 1);
  debuglog("dw3o", "finished", 3);
  aufbau = true;
  debuglog("dw3o", "finished message import", 3);
  return true;
}

}  // namespace

bool recoverimport()
{
  std::string why;
  if (undoimport(why)) return true;
  if (!why.empty()) basescreen->fehler(std::string(kJournal) + ": " + why);
  return false;
}

bool puffereinlesen(const std::string& puffer, const std::string& pollbox, bool replace_ed, bool sendbuf,
                    bool ebest, uint16_t pflags, bool erase)
{
  // A program the import runs (a key import, a decoder) finds nobody to ask.
  const UnattendedPrograms unattended;
  Importer imp(puffer, pollbox, replace_ed, sendbuf, ebest, pflags, erase);
  return imp.run();
}

void resetimport()
{
  inmsgs = 0;
  importfailure.clear();
  forcerecipient.clear();
  pargelesen = false;
}

namespace {

const ResetRegistration registeredreset{"msgbase/import", resetimport};

}  // namespace

}  // namespace dunrik
