/*
 * Before a call these routines test the no-call windows and run the filters; after it they match
 * the sent buffer against the message base and see to the report. forbuffermessages is the one
 * walker over a buffer: forbufferheaders and clearunversandt hand it callbacks, and
 * clearunversandt uses the offsets it gets to copy undelivered messages byte for byte. The
 * searches in MSGS need index 1 and leave their result as the current row, which the next step
 * reads or changes. A report that cannot be posted is parked by keepreport under a coded name,
 * from which postkeptreports later recovers the server and the order.
 */
#include "netcall/ncservices.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>

#include "app/appscreen.h"
#include "app/boxes.h"
#include "app/boxpar.h"
#include "app/extprog.h"
#include "app/listfile.h"
#include "base/appservices.h"
#include "base/debug.h"
#include "base/fileio.h"
#include "base/numfmt.h"
#include "base/resets.h"
#include "base/resource.h"
#include "base/settings.h"
#include "base/strings.h"
#include "base/uihooks.h"
#include "app/language.h"
#include "database/database.h"
#include "database/dbindex.h"
#include "dwlib/stream.h"
#include "msgbase/boxnettype.h"
#include "msgbase/control.h"
#include "msgbase/extract.h"
#include "msgbase/upcalls.h"
#include "msgbase/maintenance.h"
#include "msgbase/schema.h"
#include "msgbase/subjects.h"
#include "msgformat/header.h"
#include "msgformat/zconnect_reader.h"
#include "platform/dosfile.h"
#include "platform/path.h"
#include "platform/shellsubst.h"
#include "transport/netcalllog.h"
#include "msgformat/nettype.h"

namespace dunrik {

bool forcepoll = false;
int32_t outmsgs = 0;

namespace {

// Hands resetncservices to the registry in base, so a new global of this module needs its start
// value set there as well.
const ResetRegistration registeredreset{"netcall/ncservices", resetncservices};

void log(const std::string& text, int level) { debuglog("dwnetcall", text, level); }

std::string upper(std::string s)
{
  for (char& c : s) c = upcase437(c);
  return s;
}

bool emptywindow(const std::string& s)
{
  // A window left blank in the mask, such as "  :  ", counts as empty, and so does an empty
  // string.
  return s.find_first_not_of(" :") == std::string::npos;
}

// The composer in force (without one the call is recorded).
bool send(const SendRequest& a) { return mbcomposer->dosend(a); }

// Positions MSGS (index 1) on the newest message under board or user key
// key; false when there is none.
bool seeknewest(const std::string& key)
{
  // The byte 0xFF sorts behind whatever follows the key in the index, so the seek lands just past
  // the last entry of this board or user and one step back reaches it. Past the end of the table
  // there is no row to step back from, hence dbgoend.
  dbseek(mbase, 1, key + '\xff');
  if (dbeof(mbase))
    dbgoend(mbase);
  else
    dbskip(mbase, -1);
  // A board without messages leaves the row on some neighbour's entry, which the comparison with
  // key rejects.
  return !dbbof(mbase) && !dbeof(mbase) && dbreadstrn(mbase, mb_brett) == key;
}

// The MSGS key of a recipient of a header of net type nt; empty when the
// board or user is unknown (after the error box).
std::string recipientkey(const std::string& emp, const THeader& hd, const std::string& boxname)
{
  // Without an at-sign the net type decides: under ZConnect "/NEWS/TEST" is a board but "MEIER" a
  // user, while under other net types "MEIER" is a board too.
  const bool board = emp.find('@') == std::string::npos && (!ntisznetz(hd.netztyp) || emp.starts_with('/'));
  if (board) {
    dbseek(bbase, 1, upper("A" + emp));
    if (!dbfound()) {
      // The error box comes up just for a sole recipient. With several, an unknown board quietly
      // gives the empty key, which clearunsent skips.
      if (hd.empfaenger.size() == 1) trfehler(701, 30);
      return {};
    }
    return mbrettd('A', bbase);
  }
  std::string adr = emp;
  if (adr.find('@') == std::string::npos) adr += "@" + boxname + ".ZER";
  dbseek(ubase, 1, upper(adr));
  if (!dbfound()) {
    trfehler(702, 30);
    return {};
  }
  return mbrettd('U', ubase);
}

// Finds the stored copy of a sent message for recipient emp and clears its
// unsent flag (error 703 when there is none).
void clearunsent(const std::string& emp, const THeader& hd, const std::string& boxname)
{
  // Expects index 1 of MSGS in force, which clearunversandt sets. From the newest message it walks
  // back until the board or user key changes, so recently sent messages are found quickly. A row
  // must still be flagged and agree in subject and id, as the same message may lie under several
  // recipients.
  const std::string key = recipientkey(emp, hd, boxname);
  if (key.empty()) return;
  const std::string mid = formmsgid(hd.msgid);
  bool found = seeknewest(key);
  while (found) {
    if ((dbreadintn(mbase, mb_unversandt) & 1) && eq_betreff(hd.betreff) && dbreadstrn(mbase, mb_msgid) == mid)
      break;
    dbskip(mbase, -1);
    found = !dbbof(mbase) && dbreadstrn(mbase, mb_brett) == key;
  }
  if (!found) {
    trfehler(703, 30);
    return;
  }
  // Bit 0 is the unsent flag; the other bits of the field carry over unchanged.
  dbwritenint(mbase, mb_unversandt, dbreadintn(mbase, mb_unversandt) & ~1);
}

// Copies length bytes from offset of the file in to out.
bool copyrange(std::ifstream& in, int64_t offset, int64_t length, FileReplacement& out)
{
  // A read that ran into the end of the file leaves the stream failed, and seekg would then do
  // nothing for the next message.
  in.clear();
  in.seekg(offset);
  char buf[65536];
  // Copies in blocks: 100000 bytes go as 65536 and 34464. A buffer that ends early leaves length
  // above zero and so gives false.
  while (length > 0 && in) {
    in.read(buf, static_cast<std::streamsize>(std::min<int64_t>(length, sizeof buf)));
    const std::streamsize n = in.gcount();
    if (n <= 0 || !out.write(std::string_view(buf, static_cast<std::size_t>(n)))) return false;
    length -= n;
  }
  return length == 0;
}

}  // namespace

uint8_t exclude_time(const std::string& hhmm)
{
  if (forcepoll) return 0;
  // Cut to "hh:mm", the strings compare like times. With its seconds left on, "22:30:15" would
  // sort behind an end of "22:30" and the last minute would be lost.
  const std::string now = (hhmm.empty() ? time() : hhmm).substr(0, 5);
  uint8_t hit = 0;
  for (uint8_t i = 0; i < 4; ++i) {
    const std::string& from = boxpar->exclude[i][0];
    const std::string& to = boxpar->exclude[i][1];
    if (emptywindow(from) || emptywindow(to) || from > to) continue;
    // The loop runs on after a hit, so of overlapping windows the higher number wins: with
    // 08:00-12:00 as window 1 and 11:00-13:00 as window 3, 11:30 gives 3.
    if (from <= now && now <= to) hit = static_cast<uint8_t>(i + 1);
  }
  return hit;
}

void callfilter(bool input, const std::string& fn)
{
  std::string cmd = input ? boxpar->efilter : boxpar->afilter;
  if (cmd.empty()) return;
  CommandValues values;
  values.putname(cmd, "$PUFFER", dospath(fn), false);
  // Remembers whether the file was made here: just such a file is removed below, along with
  // whatever the filter wrote into it. A file that existed before stays.
  const bool made = !existf(fn) && makefile(fn);
  log(std::string("CallFilter, Aufruf ") + (input ? "Eingangsfilter" : "Ausgangsfilter") + ": " + cmd, 3);
  log("   fn:<" + fn + ">", 4);
  shell(cmd, 600, 3);
  if (made) _era(fn);
}

bool outfilter(std::string& ppfile)
{
  bool result = false;
  if (!boxpar->afilter.empty()) {
    // The filter changes the copy, so the queued buffer keeps its contents. As ppfile is
    // overwritten on success, a caller that still needs the buffer's own name must save it first.
    const std::string copy = ownpath + "_puffer";
    if (copyfile(dospath(ppfile), dospathnew(copy))) {
      log("OutFilter, Copied file:<" + ppfile + ">, to:<" + copy + ">", 4);
      log("OutFilter, calling Filter", 4);
      ppfile = copy;
      callfilter(false, copy);
      result = true;
    }
  }
  log(std::string("result OutFilter:") + (result ? "True" : "False"), 4);
  return result;
}

bool clearunversandt(const std::string& puffer, const std::string& boxname, std::vector<std::string> notsent)
{
  log("Clearunversandt, puffer " + puffer + ", box " + boxname, 3);
  if (!existf(puffer)) return true;
  // What a run cut off before it was moved back is still in the buffer.
  const std::string unsent = ownpath + "UNSENT.PP";
  safedeletefile(unsent);
  const bool zconnect = !ntisznetz(ntboxnetztyp(boxname));
  // The ids are brought into the form that clearunsent compares with the base, then sorted,
  // because binary_search below depends on that order.
  for (std::string& id : notsent) id = formmsgid(id);
  std::sort(notsent.begin(), notsent.end());
  const uint16_t oldindex = dbgetindex(mbase);
  dbsetindex(mbase, 1);
  // Puts the index back on every way out, the early return and an exception included.
  struct Restore {
    uint16_t ix;
    ~Restore() { dbsetindex(mbase, ix); }
  } restore{oldindex};
  // A message that stays goes to "UNSENT.PP" once, as it was queued,
  // whatever the number of its recipients.
  std::ifstream in(dospath(puffer), std::ios::binary);
  std::unique_ptr<FileReplacement> kept;
  bool keptok = true;
  if (!forbuffermessages(puffer, zconnect, [&](const THeader& hd, int64_t offset, int64_t length) {
        ++outmsgs;
        if (std::binary_search(notsent.begin(), notsent.end(), formmsgid(hd.msgid))) {
          // The limit is in KB: with maxbinsave 100 a binary of 102400 bytes is still kept and one
          // of 102401 is not. Zero switches the limit off.
          const bool bigbinary = hd.typ == "B" && maxbinsave > 0 && hd.groesse > int64_t{maxbinsave} * 1024;
          if (!bigbinary) {
            if (!kept) kept = std::make_unique<FileReplacement>(dospathnew(unsent), 0600);
            // The copy stands before keptok in the condition, so later messages are still copied
            // after a failure, while one failure is enough to prevent the commit.
            keptok = copyrange(in, offset, length, *kept) && keptok;
            --outmsgs;
            return;
          }
          for (const std::string& emp : hd.empfaenger) tfehler(reps(getreps2(736, 18, hd.datei), emp), 30);
        }
        // Reached by delivered messages and by large binaries that were not kept. Each recipient
        // has a stored copy of its own, whose flag must be cleared separately.
        for (const std::string& emp : hd.empfaenger) clearunsent(emp, hd, boxname);
      }))
    tfehler(puffer + " corrupted!", 30);
  dbflush(mbase);
  // UNSENT.PP is put in place after the whole buffer has been walked, and not at all if one copy
  // failed. EIO stands in when the replacement itself has no error number, as after a short read
  // from the buffer.
  if (kept && !(keptok && kept->commit())) {
    tfehler(unsent + ": " + ioerror(doserror(kept->error() ? kept->error() : EIO), ""), 30);
    return false;
  }
  return true;
}

bool forbuffermessages(const std::string& puffer, bool zconnect,
                       const std::function<void(const THeader&, int64_t, int64_t)>& each)
{
  TFileStream f(puffer, fmOpenRead);
  const int64_t fs = f.size();
  int64_t adr = 0;
  THeader hd;
  // A rest of three bytes or fewer is not taken for a header: in a file of 1000 bytes the walk
  // ends once adr reaches 997.
  while (adr < fs - 3) {
    f.setposition(adr);
    int64_t hdsize = 0;
    bool ok = true;
    // A fresh header for each message, so that recipients and other fields of the one before
    // cannot carry over.
    hd = THeader();
    makeheader(zconnect, f, 0, hdsize, hd, ok, false, false);
    // The size test also keeps the loop from standing still on a header of no length. One of
    // sender and recipient is enough for a header to count as readable.
    if (!ok || hdsize <= 0 || (hd.empfaenger.empty() && hd.absender.empty())) return false;
    each(hd, adr, hdsize + hd.groesse);
    // The next header follows the body directly: 300 bytes of header and 1200 of body at offset 0
    // put it at 1500. A wrong body size in a header therefore upsets the rest of the walk.
    adr += hdsize + hd.groesse;
  }
  return true;
}

bool forbufferheaders(const std::string& puffer, bool zconnect, const std::function<void(const THeader&)>& each)
{
  return forbuffermessages(puffer, zconnect, [&](const THeader& hd, int64_t, int64_t) { each(hd); });
}

namespace {

// Posts logfile as the report of the call to server box.
bool postreport(const std::string& logfile, const std::string& box)
{
  log("SendNetzanruf, logfile:<" + logfile + ">", 4);
  // Lines a full disk kept from the log go in first; while it still
  // cannot take them the report waits.
  if (!writeheldlines(logfile)) return false;
  if (!existf(logfile)) {
    log("SendNetzanruf, logfile:<" + logfile + "> existiert nicht!", 3);
    return true;
  }
  const std::string betreff = getres2(700, 4) + getres2(700, 8) + box;
  log("SendNetzanruf, betreff:<" + betreff + ">", 4);
  SendRequest a;
  a.pm = false;
  a.datei = logfile;
  a.empfaenger = netbrett;
  a.betreff = betreff;
  a.sendflags = 3;
  if (!send(std::move(a))) return false;
  // The stored report is the current row: it becomes unread.
  if (!dbeof(mbase) && !dbbof(mbase)) {
    const std::string stored = dbreadstrn(mbase, mb_betreff);
    // The base may hold the subject cut short, so the stored text is tested as the beginning of
    // the full one. An empty text would match everything and is excluded first.
    if (!stored.empty() && betreff.starts_with(stored)) {
      log("SendNetzanruf, calling SetUngelesen", 4);
      setungelesen();
    }
  }
  return true;
}

// Reports that could not be posted wait in the program directory as
// "NCR-<the server's name in hex>.<n>" (a name the program made, whatever
// the server is called).
constexpr const char* kKeptReport = "NCR-";

// "Box1" becomes "426F7831". The result has no dots or separators, so it fits into a file name and
// the last dot there is the one before the number. The unsigned type keeps bytes above 127 from
// giving a negative index.
std::string hexname(const std::string& s)
{
  static constexpr char digits[] = "0123456789ABCDEF";
  std::string r;
  for (unsigned char c : s) {
    r += digits[c >> 4];
    r += digits[c & 15];
  }
  return r;
}

// The name hexname made; false for anything else.
bool unhexname(const std::string& h, std::string& name)
{
  // Accepts just what hexname writes: an even number of digits, letters in upper case. After a
  // failure name may hold a part of the result and must not be used.
  auto digit = [](char c) { return c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1; };
  name.clear();
  if (h.empty() || h.size() % 2 != 0) return false;
  for (std::size_t i = 0; i < h.size(); i += 2) {
    const int hi = digit(h[i]), lo = digit(h[i + 1]);
    if (hi < 0 || lo < 0) return false;
    name += static_cast<char>(hi * 16 + lo);
  }
  return true;
}

}  // namespace

bool sendnetzanruf(const std::string& logfile) { return postreport(logfile, boxpar->boxname); }

void keepreport(const std::string& logfile, const std::string& box)
{
  // A log with nothing but held lines gets its (empty) file to carry them.
  if (!existf(logfile) && (writeheldlines(logfile) || !makefile(logfile))) return;
  const std::string from = dospath(logfile);
  for (int n = 1; n < 10000; ++n) {
    const std::string toname = ownpath + kKeptReport + hexname(box) + "." + std::to_string(n);
    const std::string to = dospathnew(toname);
    // rename would replace an existing file, so a number in use is skipped; lstat counts a
    // dangling link as taken too.
    struct stat st;
    if (::lstat(to.c_str(), &st) == 0) continue;
    // A rename takes no room on the disk; a copy is the way to another one.
    bool kept = ::rename(from.c_str(), to.c_str()) == 0;
    // Copying is tried solely when the target lies on another file system; the log is removed
    // after the copy succeeded. After other errors it stays where it is.
    if (!kept && errno == EXDEV && copyfile(from, to)) {
      _era(logfile);
      kept = true;
    }
    if (!kept) {
      log("netcall report " + logfile + " not kept: " + std::strerror(errno), 1);
      return;
    }
    // Held lines are filed under the log's name and must move with it, or postreport would not
    // find them under the new one.
    moveheldlines(logfile, toname);
    log("netcall report of " + box + " kept as " + to + " until it can be posted", 1);
    tfehler(getreps2(3801, 1, box), 30);
    return;
  }
}

void postkeptreports()
{
  // The names are gathered before anything is posted, since posting deletes files from the
  // directory being read. The number comes first in the pair, so report 2 goes before report 10,
  // which a sort by name would reverse.
  std::vector<std::pair<long, std::string>> kept;
  std::error_code ec;
  for (std::filesystem::directory_iterator it(dospath(ownpath), ec), end; !ec && it != end; it.increment(ec)) {
    const std::string n = it->path().filename().string();
    const std::size_t dot = n.rfind('.');
    if (!n.starts_with(kKeptReport) || dot == std::string::npos || dot + 1 >= n.size()) continue;
    if (n.find_first_not_of("0123456789", dot + 1) != std::string::npos) continue;
    kept.emplace_back(std::atol(n.c_str() + dot + 1), n);
  }
  std::sort(kept.begin(), kept.end());
  for (const auto& [nr, name] : kept) {
    std::string box;
    // Takes what lies between the prefix and the last dot: "NCR-426F78.12" belongs to server
    // "Box". A name that does not decode is passed over and its file left alone.
    if (!unhexname(name.substr(std::strlen(kKeptReport), name.rfind('.') - std::strlen(kKeptReport)), box)) continue;
    const std::string file = ownpath + name;
    // Still no room: the rest waits too.
    if (!postreport(file, box)) return;
    log("kept netcall report of " + box + " posted", 2);
    // Removed after posting, so a run cut off in between posts the report a second time rather
    // than losing it.
    safedeletefile(file);
  }
}

void aponetnews()
{
  const std::string board = getres2(29900, 1);
  if (board.empty()) return;
  dbseek(bbase, 1, upper("A" + board));
  if (!dbfound()) return;
  const std::string key = mbrettd('A', bbase);
  const uint16_t oldindex = dbgetindex(mbase);
  dbsetindex(mbase, 1);
  const bool found = seeknewest(key);
  dbsetindex(mbase, oldindex);
  if (!found) return;
  const std::string fn = tempfile("");
  if (fn.empty()) return;
  extract_msg(xmText, "", fn, false, 0);
  const bool iso = conviso;
  // conviso is a global that the lister works under, so it is switched off just for this display
  // and restored below.
  if (dbreadintn(mbase, mb_netztyp) & 0x2000) conviso = false;
  std::unique_ptr<SavedScreen> saved;
  sichern(saved);
  listfile(fn, board, true, true, false, 3);
  holen(saved);
  conviso = iso;
  _era(fn);
}

void makemimetypcfg()
{
  std::vector<std::string> lines{"# " + getres(728), ""};
  dbsetindex(mimebase, 0);
  dbgotop(mimebase);
  while (!dbeof(mimebase)) {
    std::string typ = dbreadstrn(mimebase, mimeb_typ);
    const std::string ext = dbreadstrn(mimebase, mimeb_extension);
    if (!typ.empty() && !ext.empty()) {
      // The table may hold a type without its main part: "/pdf" with extension "pdf" gives the
      // line "pdf=application/pdf".
      if (typ.starts_with('/')) typ = "application" + typ;
      lines.push_back(ext + "=" + typ);
    }
    dbnext(mimebase);
  }
  dbsetindex(mimebase, 1);
  replacelines(ownpath + "MIMETYP.CFG", lines, 0644);
}

bool assignuniquedownloadname(std::string& s, std::string path, bool longnames)
{
  // Only the bare name: whatever the peer put in front goes.
  const std::size_t cut = s.find_last_of("/\\");
  std::string name = cut == std::string::npos ? s : s.substr(cut + 1);
  if (!path.empty() && !isdirsepa(path.back())) path += '\\';
  const std::string bad = longnames ? "\"*/:<>?\\|" : "\"*/:<>?\\| +,;=[]";
  for (char& c : name)
    if (static_cast<unsigned char>(c) < 32 || c == 127 || bad.find(c) != std::string::npos) c = '_';
  // Names the shell or the directory would read otherwise.
  if (name == "." || name == "..") name.clear();
  if (name.starts_with('-')) name[0] = '_';
  if (name.empty()) name = "NONAME";
  std::string ext;
  const std::size_t dot = name.rfind('.');
  // A dot in first place starts no extension, so ".profile" stays a name as a whole.
  if (dot != std::string::npos && dot > 0) {
    ext = name.substr(dot);
    name.erase(dot);
  }
  if (!longnames) {
    const std::size_t inner = name.rfind('.');
    // A double extension is folded into three letters: "archive.tar.gz" keeps ".t" of the inner
    // one and adds "gz", giving "ARCHIVE.TGZ"; with ".Z" it keeps ".ta" and gives "ARCHIVE.TAZ".
    if ((ext == ".Z" || ext == ".gz" || ext == ".bz" || ext == ".F") && inner != std::string::npos) {
      std::string old = ext == ".F" ? "-XZ" : ext;
      const std::string nameext = name.substr(inner);
      const int keep = std::max(0, 5 - static_cast<int>(old.size()));
      ext = nameext.substr(0, static_cast<std::size_t>(keep)) + old.substr(1);
      name.erase(inner);
    }
    name = name.substr(0, 8);
    std::replace(name.begin(), name.end(), '.', '_');
    name = upper(name);
    ext = upper(ext.substr(0, 4));
    // Folding can use up the name: ".tar.gz" leaves nothing before the extension and becomes
    // "NONAME.TGZ".
    if (name.empty()) name = "NONAME";
  }
  // Gives 1 for created, 0 for taken and -1 for other failures, which end the search at once.
  // O_EXCL makes test and creation one step, so two programs cannot both get the same name.
  auto create = [&](const std::string& candidate) {
    const int fd = ::open(dospathnew(candidate).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return errno == EEXIST ? 0 : -1;
    ::close(fd);
    return 1;
  };
  std::string candidate = path + name + ext;
  int r = create(candidate);
  if (r == 0) {
    name += "-";
    const int firstlen = static_cast<int>(candidate.size());
    int room = longnames ? 254 - firstlen - static_cast<int>(path.size()) : 8 - static_cast<int>(name.size());
    for (long n = 1; r == 0 && n < 1000000; ++n) {
      const std::string num = std::to_string(n);
      // When the number outgrows its room the name gives way. For "ARCHIVE.TGZ" the name is
      // "ARCHIVE-" with no room left: number 1 shortens it to "ARCHIV-1", number 10 to "ARCHI-10",
      // so eight characters are kept.
      if (static_cast<int>(num.size()) > room) {
        const int diff = static_cast<int>(num.size()) - room;
        name.resize(static_cast<std::size_t>(std::max(0, static_cast<int>(name.size()) - diff)));
        room = static_cast<int>(num.size());
        if (name.size() > 4) name.back() = '-';
      }
      candidate = path + name + num + ext;
      r = create(candidate);
    }
  }
  if (r != 1) {
    s.clear();
    return false;
  }
  s = candidate;
  return true;
}

void resetncservices()
{
  forcepoll = false;
  outmsgs = 0;
}

}  // namespace dunrik
