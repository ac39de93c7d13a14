#include "send/unsent.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#include "app/boxes.h"
#include "app/files.h"
#include "base/appservices.h"
#include "base/debug.h"
#include "base/fileio.h"
#include "base/resets.h"
#include "base/resource.h"
#include "base/settings.h"
#include "base/strings.h"
#include "base/uihooks.h"
#include "database/database.h"
#include "database/dbindex.h"
#include "database/dbtable.h"
#include "dwlib/stream.h"
#include "msgbase/addresses.h"
#include "msgbase/boxnettype.h"
#include "msgbase/handles.h"
#include "msgbase/marks.h"
#include "msgbase/references.h"
#include "msgbase/schema.h"
#include "msgbase/store.h"
#include "msgbase/subjects.h"
#include "msgbase/viewstate.h"
#include "msgformat/addresstext.h"
#include "msgformat/nettype.h"
#include "msgformat/zconnect_reader.h"
#include "nodelist/fidorequest.h"
#include "nodelist/nodelookup.h"
#include "platform/path.h"
#include "send/copylist.h"
#include "send/dosend.h"
#include "nodelist/nodelistcfg.h"
#include "send/upcalls.h"

namespace dunrik::send {

namespace {

const char* const kBadge = "dwsendmessage_unsent";

constexpr int kErrNotUnsent = 619;
constexpr int kErrNoEdit = 620;
constexpr int kErrDamaged = 621;
constexpr int kErrNotFound = 622;
constexpr int kErrForwarded = 638;
constexpr int kWaitSearch = 640;

void log(const std::string& s) { debuglog(kBadge, s, 4); }

std::string lowerext(const std::string& name)
{
  const std::size_t dot = name.rfind('.');
  if (dot == std::string::npos) return {};
  std::string e = name.substr(dot);
  std::transform(e.begin(), e.end(), e.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return e;
}

// The buffer files of one kind in the program directory, by name.
std::vector<std::string> bufferfiles(bool crash)
{
  std::vector<std::string> r;
  std::error_code ec;
  const std::string dir = dospath(ownpath);
  for (const auto& e : std::filesystem::directory_iterator(dir, ec)) {
    if (!e.is_regular_file(ec)) continue;
    const std::string name = e.path().filename().string();
    if (lowerext(name) == (crash ? ".cp" : ".pp")) r.push_back(e.path().string());
  }
  std::sort(r.begin(), r.end());
  return r;
}

// The two recipients agree over the length of the shorter one.
bool eq_empf(const std::string& a, const std::string& b)
{
  const std::size_t n = std::min(a.size(), b.size());
  return a.compare(0, n, b, 0, n) == 0;
}

// The crash mark of the node the entry was addressed to goes.
void delcrashinf(const std::string& adr)
{
  nodeinfo ni;
  getnodeinfo(adr, ni, 2);
  FidoAdr fa;
  splitfido(adr, fa, defaultzone);
  fa.ispoint = ni.ispoint;
  setcrash(makefidoadr(fa, true), false);
}

// "halteflags" 2, and the unsent and crash bits go.
void setdelnouv()
{
  dbwritenint(mbase, mb_halteflags, 2);
  dbwritenint(mbase, mb_unversandt, dbreadintn(mbase, mb_unversandt) & 238);
}

// Calls f on every other record that shares the current record's stored
// text (the copies of one message), found through the reference table.
// The current record is selected again afterwards.
template <typename F>
void forcopies(F f)
{
  const int32_t rec = dbrecno(mbase);
  const std::string key = dbreadstrn(mbase, mb_msgid).substr(0, 4);
  if (key.size() < 4) return;
  const int32_t ablage = dbreadintn(mbase, mb_ablage);
  const int32_t adresse = dbreadintn(mbase, mb_adresse);
  std::vector<int32_t> others;
  {
    KeepIndex keep(bezbase);
    dbsetindex(bezbase, 1);
    dbseek(bezbase, 1, key);
    while (!dbeof(bezbase) && dblongstr(dbreadintn(bezbase, bezb_msgid)) == key) {
      const int32_t pos = dbreadintn(bezbase, bezb_msgpos);
      if (pos != rec && pos >= 1 && pos <= dbphysrecs(mbase) && !dbdeleted(mbase, pos) &&
          std::find(others.begin(), others.end(), pos) == others.end())
        others.push_back(pos);
      dbskip(bezbase, 1);
    }
  }
  for (const int32_t pos : others) {
    dbgo(mbase, pos);
    if (dbreadintn(mbase, mb_ablage) == ablage && dbreadintn(mbase, mb_adresse) == adresse) f();
  }
  dbgo(mbase, rec);
}

// The old record leaves the marks, the reference table and the base.
void removemsg()
{
  if (msgmarked()) msgunmark();
  delbezug();
  wrkilled();
  dbdelete(mbase);
}

// Cuts a Fido tear line (CR LF "---" ...) from the end of the body file.
void clip_tearline(const std::string& fn)
{
  const std::string p = dospath(fn);
  const std::int64_t size = _filesize(fn);
  if (size <= 0) return;
  const std::int64_t n = std::min<std::int64_t>(200, size);
  std::string tail(static_cast<std::size_t>(n), '\0');
  {
    std::ifstream in(p, std::ios::binary);
    in.seekg(size - n);
    in.read(tail.data(), n);
  }
  for (std::int64_t i = n - 20; i >= 0; --i) {
    const auto u = static_cast<std::size_t>(i);
    if (tail.compare(u, 5, "\r\n---") == 0) {
      std::error_code ec;
      std::filesystem::resize_file(p, static_cast<std::uintmax_t>(size - n + i), ec);
      return;
    }
  }
}

// Takes the current record out of the queue: its buffer entry e (none
// when e.file is empty) is cut out, and the record and its copies lose the
// unsent flag and are due for deletion. False, with the record still
// unsent, when the buffer could not be shortened.
bool withdraw(const UnsentEntry& e)
{
  if (!e.file.empty()) {
    if (!shrinkpuffer(e.file, e.adr, e.size)) {
      log("Unversandt, " + e.file + " could not be shortened");
      rfehler1(kErrDamaged, std::filesystem::path(e.file).filename().string());
      return false;
    }
    log("Unversandt, cut " + std::to_string(e.size) + " bytes at " + std::to_string(e.adr) + " of " + e.file);
    if (_filesize(e.file) == 0) {
      std::error_code ec;
      std::filesystem::remove(e.file, ec);
      if (e.crash) delcrashinf(e.firstempf);
    }
  }
  setdelnouv();
  if ((static_cast<uint32_t>(dbreadintn(mbase, mb_netztyp)) >> 24) > 0) forcopies(setdelnouv);
  dbflush(mbase);
  return true;
}

// Calls f(entry, header) for every entry of the buffers of one kind (crash
// or not), file by file, until f answers true (the answer then). A damaged
// buffer is left at that point, reported (error 621) when report is set.
template <typename F>
bool forentries(bool crash, int32_t empfnr, bool report, F f)
{
  for (const std::string& file : bufferfiles(crash)) {
    const std::string name = std::filesystem::path(file).filename().string();
    UnsentEntry e;
    e.file = file;
    e.box = file_box(nullptr, name.substr(0, name.size() - 3));
    e.crash = crash;
    const bool zconnect = crash || ntzconnect(ntboxnetztyp(e.box));
    std::unique_ptr<TFileStream> fs;
    try {
      fs = std::make_unique<TFileStream>(file, fmOpenRead);
    } catch (const std::exception&) {
      continue;
    }
    const std::int64_t end = fs->size();
    while (e.adr < end) {
      std::int64_t size = 0;
      bool ok = true;
      THeader hd;
      try {
        fs->setposition(e.adr);
        makeheader(zconnect, *fs, empfnr, size, hd, ok, true, true);
      } catch (const std::exception& x) {
        log("Unversandt, " + name + ": " + x.what());
        ok = false;
      }
      if (!ok || size <= 0) {
        if (report) rfehler1(kErrDamaged, name);
        break;
      }
      e.size = size + hd.groesse;
      e.firstempf = hd.GetFirstEmpfaenger();
      if (f(e, hd)) return true;
      e.adr += e.size;
    }
  }
  return false;
}

// The stored body of the current record.
std::string storedbody()
{
  const StoreCopy c(dbreadintn(mbase, mb_msgsize) - dbreadintn(mbase, mb_groesse));
  return c.read(0, c.size());
}

// The other messages one send made of the current one. Recipients that
// cannot share one message (a copy coded for its recipient, another
// server) each get a message of their own, under an id of its own: the
// other entries of the buffers with the same subject and date whose rows
// have the same sender and the same stored body. One row of each message;
// the current record is selected again afterwards.
std::vector<int32_t> siblings()
{
  const int32_t rec = dbrecno(mbase);
  const std::string key = dbreadstrn(mbase, mb_msgid);
  const std::string datum = longdat(dbreadintn(mbase, mb_origdatum));
  const std::string absender = dbreadstrn(mbase, mb_absender);
  const int32_t groesse = dbreadintn(mbase, mb_groesse);
  std::vector<std::string> keys;
  for (const bool crash : {false, true})
    forentries(crash, 1, false, [&](const UnsentEntry&, const THeader& hd) {
      const std::string k = hd.BinaryMsgId();
      if (eq_betreff(hd.betreff) && hd.datum == datum && k != key &&
          std::find(keys.begin(), keys.end(), k) == keys.end())
        keys.push_back(k);
      return false;
    });
  std::vector<int32_t> r;
  if (keys.empty()) return r;
  const std::string body = storedbody();
  for (const std::string& k : keys) {
    const std::string k4 = k.substr(0, 4);
    std::vector<int32_t> rows;
    {
      KeepIndex keep(bezbase);
      dbsetindex(bezbase, 1);
      for (dbseek(bezbase, 1, k4); !dbeof(bezbase) && dblongstr(dbreadintn(bezbase, bezb_msgid)) == k4;
           dbskip(bezbase, 1))
        rows.push_back(dbreadintn(bezbase, bezb_msgpos));
    }
    for (const int32_t pos : rows) {
      if (pos < 1 || pos > dbphysrecs(mbase) || pos == rec || dbdeleted(mbase, pos)) continue;
      dbgo(mbase, pos);
      if ((dbreadintn(mbase, mb_unversandt) & 1) && dbreadstrn(mbase, mb_msgid) == k &&
          dbreadstrn(mbase, mb_absender) == absender && dbreadintn(mbase, mb_groesse) == groesse &&
          storedbody() == body) {
        r.push_back(pos);
        break;
      }
    }
    dbgo(mbase, rec);
  }
  return r;
}

// The recipients of the current record's stored message, all its copies.
TStringList recipientsof()
{
  const auto nr = static_cast<std::int8_t>(static_cast<uint32_t>(dbreadintn(mbase, mb_netztyp)) >> 24);
  THeader hd;
  int32_t hds = 0;
  readheader(hd, hds, false, nr);
  return hd.empfaenger;
}

// The server a re-send goes through.
std::string resendbox(const THeader& hdp, const UnsentEntry& e)
{
  if (!hdp.real_box.empty()) {
    return hdp.real_box;
  } else if (!e.crash) {
    return e.box;
  } else {
    const std::string abs = dbreadstrn(mbase, mb_absender);
    const std::size_t at = abs.find('@');
    if (at != std::string::npos) {
      std::string box = abs.substr(at + 1);
      box = box.substr(0, box.find('.'));
      if (isbox(box)) return box;
    }
  }
  return {};
}

// The main recipient leaves the list of further recipients.
void empfcorrect(TStringList& l, const std::string& empf, bool pm)
{
  for (std::size_t i = 0; i < l.size(); ++i) {
    if ((pm ? l[i] : "A" + l[i]) == empf) {
      log("EmpfCorrect, Deleting SendEmpflist[" + std::to_string(i) + "]: <" + l[i] + ">");
      l.erase(l.begin() + static_cast<std::ptrdiff_t>(i));
      return;
    }
  }
}

// Sends the withdrawn message again; the old records go when it was sent.
void resend(bool modi, const THeader& hdp0, THeader& hdp, const UnsentEntry& e, int32_t empfnr, int32_t orghalt,
            bool crash)
{
  const int32_t oldrec = dbrecno(mbase);
  const int32_t msgsize = dbreadintn(mbase, mb_msgsize);
  const int32_t groesse = dbreadintn(mbase, mb_groesse);
  const std::string brett = dbreadstrn(mbase, mb_brett);
  const std::string fn = temps(msgsize);
  {
    DosFile f(fn);
    if (!dwrewrite(f, 1, cmUser)) return;
    xreadf(msgsize - groesse, f, true);
    f.close();
  }
  std::string empf = hdp.GetFirstEmpfaenger();
  const bool pm = empf.find('@') != std::string::npos;
  if (!pm && ntisfido(hdp0.netztyp)) clip_tearline(fn);
  if (!pm) empf = brett.substr(0, 1) + empf;

  // The body comes from the store, in the form it had before it was coded
  // or signed for the buffer: its type, charset and MIME data (boundary
  // included) are the stored header's, whatever the buffer entry says.
  hdp.typ = hdp0.typ;
  hdp.mime = hdp0.mime;
  hdp.boundary = hdp0.boundary;
  hdp.charset = hdp0.charset;
  hdp.x_charset = hdp0.x_charset;

  SendRequest u;
  u.forcebox = resendbox(hdp, e);
  u.bezug = hdp0.GetLastReference();
  u.orgref = hdp0.org_xref;
  u.beznet = static_cast<std::int8_t>(hdp0.netztyp);
  u.replypath = hdp0.replypath;
  fidoto = hdp0.fido_to;
  u.msgprio = hdp0.prio;
  u.rfcprio = hdp0.priority;
  u.sendfilename = hdp0.datei;
  u.sendfiledate = hdp0.ddatum;
  u.pmreply = (hdp.attrib & 0x100) != 0;
  u.flqto = (hdp.attrib & 0x400) != 0;
  u.controlmsg = (hdp.attrib & attrControl) != 0;
  u.fleb = (hdp0.attrib & attrReqEB) != 0;
  u.fileattach = (hdp0.attrib & 0x10) != 0;
  u.flcrash = crash;
  u.oldmsgsize = msgsize;
  u.oldmsgpos = dbreadintn(mbase, mb_adresse);

  TSendUUData* sdata = &u.sdata.emplace();
  sdata->followup = hdp.followup;
  sdata->replyto = hdp.replyto;
  sdata->references = hdp.references;
  sdata->keywords = hdp.keywords;
  sdata->summary = hdp.summary;
  sdata->distribute = hdp.distribution;
  sdata->replygroup = hdp.replygroup;
  sdata->oem = hdp.oem;
  const bool forwarded = !hdp.wab.empty();
  sdata->oab = forwarded ? hdp.absender : hdp.oab;
  sdata->oar = forwarded ? hdp.realname : hdp.oar;
  sdata->sendermail = forwarded ? hdp.wab : hdp.absender;
  sdata->senderrealname = forwarded ? hdp.war : hdp.realname;
  const std::size_t at = hdp.msgid.find('@');
  if (at != std::string::npos) sdata->fqdn = hdp.msgid.substr(at + 1);
  sdata->onetztyp = hdp.netztyp;
  sdata->quotestr = hdp.quotestring;
  sdata->boundary = hdp.boundary;
  sdata->uv_edit = true;
  sdata->orghdp = &hdp;
  sdata->editingunsentmessage = true;

  if (empfnr > 0) {
    THeader copies;
    int32_t hds = 0;
    readheader(copies, hds, false, static_cast<std::int8_t>(empfnr));
    u.sendempflist = copies.empfaenger;
    sendstate.crosspostbox = e.box;
  }
  empfcorrect(u.sendempflist, empf, pm);
  // The other messages of the same send go to the new one, so that every
  // copy carries the changed text.
  const std::vector<int32_t> others = siblings();
  for (const int32_t pos : others) {
    dbgo(mbase, pos);
    for (const std::string& r : recipientsof())
      if (std::find(u.sendempflist.begin(), u.sendempflist.end(), r) == u.sendempflist.end())
        u.sendempflist.push_back(r);
  }
  if (!others.empty()) {
    // Each recipient goes through his own server again, as at the first send.
    log("Unversandt, " + std::to_string(others.size()) + " more message(s) of the same send");
    if (hdp.real_box.empty()) u.forcebox.clear();
  }
  dbgo(mbase, oldrec);
  const bool marked = msgmarked();
  // The mark goes to the new message.
  if (marked) u.msgmarkempf = static_cast<std::uint8_t>(std::max<int32_t>(1, empfnr));

  std::uint16_t flags = 0;
  if (forwarded) flags += 16;
  if (hdp.pgpflags & fPGP_haskey) flags += 256;
  if (hdp.pgpflags & fPGP_request) flags += 512;
  if ((hdp.pgpflags & (fPGP_signed | fPGP_clearsig)) || (dbreadintn(mbase, mb_netztyp) & 0x4000)) flags += 1024;
  if (hdp.nokop) flags += 2048;
  if (!hdp.boundary.empty() && lower437(hdp.mime.ctype).rfind("multipart/", 0) == 0) flags += 8192;
  if (orghalt == 1) flags += 64;
  if (marked) flags += 128;

  SendRequest& a = u;
  a.pm = pm;
  a.datei = fn;
  a.is_temp = true;
  a.empfaenger = empf;
  a.betreff = hdp0.betreff;
  a.edit = modi;
  a.binary = static_cast<char>(dbreadintn(mbase, mb_typ)) == 'B';
  a.sendbox = true;
  a.sendflags = flags;
  log("Unversandt, resend to <" + empf + ">, sendflags " + std::to_string(flags));
  const bool sent = dosend(a);
  if (existf(fn)) _era(fn);
  // Only now the old message leaves the queue; its entry is sought again,
  // as the send may have written to the same buffer.
  const int32_t newrec = dbrecno(mbase);
  dbgo(mbase, oldrec);
  if (withdraw(e.file.empty() ? UnsentEntry{} : findunsententry()) && sent) {
    if (empfnr > 0) forcopies(removemsg);
    dbgo(mbase, oldrec);
    removemsg();
    // The other messages of the send went out in the new one as well.
    for (const int32_t pos : others) {
      dbgo(mbase, pos);
      if (!withdraw(findunsententry())) continue;
      if ((static_cast<uint32_t>(dbreadintn(mbase, mb_netztyp)) >> 24) > 0) forcopies(removemsg);
      dbgo(mbase, pos);
      removemsg();
    }
    dbgo(mbase, newrec);
  }
  sendlists->xaufbau();
}

}  // namespace

bool shrinkpuffer(const std::string& fn, std::int64_t from, std::int64_t len)
{
  struct stat st{};
  if (::stat(fn.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  const std::int64_t size = st.st_size;
  if (from < 0 || len < 0 || from + len > size) return false;
  const int in = ::open(fn.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return false;
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{in};
  FileReplacement out(fn, st.st_mode & 07777);
  if (out.fd() < 0) return false;
  std::vector<char> buf;
  // Copies n bytes from offset pos of the old buffer to the end of the new
  // one: in the kernel where the file system allows, else through memory.
  auto copy = [&](off_t pos, std::int64_t n) {
    while (n > 0) {
      const ssize_t k = ::copy_file_range(in, &pos, out.fd(), nullptr, static_cast<std::size_t>(n), 0);
      if (k > 0) {
        n -= k;
        continue;
      }
      if (k == 0) return false;
      if (errno == EINTR) continue;
      if (errno != EXDEV && errno != ENOSYS && errno != EINVAL && errno != EOPNOTSUPP) return false;
      buf.resize(1 << 20);
      while (n > 0) {
        const ssize_t r = ::pread(in, buf.data(), static_cast<std::size_t>(std::min<std::int64_t>(n, 1 << 20)), pos);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0 || !out.write(std::string_view(buf.data(), static_cast<std::size_t>(r)))) return false;
        pos += r;
        n -= r;
      }
    }
    return true;
  };
  if (!copy(0, from) || !copy(static_cast<off_t>(from + len), size - from - len)) return false;
  return out.commit();
}

UnsentEntry findunsententry()
{
  UnsentEntry r;
  const bool crash = (dbreadintn(mbase, mb_unversandt) & 16) != 0;
  const int32_t empfnr = static_cast<int32_t>(static_cast<uint32_t>(dbreadintn(mbase, mb_netztyp)) >> 24);
  THeader stored;
  int32_t hds = 0;
  readheader(stored, hds, false);
  const std::string datum = longdat(dbreadintn(mbase, mb_origdatum));
  const std::string empf = stored.GetFirstEmpfaenger();
  const std::string key = dbreadstrn(mbase, mb_msgid);
  forentries(crash, empfnr, true, [&](const UnsentEntry& e, const THeader& hd) {
    if (!eq_betreff(hd.betreff) || hd.datum != datum || !eq_empf(hd.GetFirstEmpfaenger(), empf) ||
        hd.BinaryMsgId() != key)
      return false;
    r = e;
    return true;
  });
  return r;
}

void unversandt(bool edit, bool modi)
{
  const int32_t unv = dbreadintn(mbase, mb_unversandt);
  if (!(unv & 1)) {
    rfehler(kErrNotUnsent);
    return;
  }
  if (edit && (unv & 2)) {
    rfehler(kErrNoEdit);
    return;
  }
  THeader hdp0;
  int32_t hds = 0;
  readheader(hdp0, hds, true);
  if (hds > 1 && edit && modi && !hdp0.wab.empty()) {
    rfehler(kErrForwarded);
    flushclose();
    aufbau = true;
    return;
  }
  const int32_t empfnr = static_cast<int32_t>(static_cast<uint32_t>(dbreadintn(mbase, mb_netztyp)) >> 24);

  rmessage(kWaitSearch);
  const UnsentEntry e = findunsententry();
  THeader hdp;
  const bool found = !e.file.empty();
  if (found) {
    // The entry's header as the buffer holds it.
    TFileStream f(e.file, fmOpenRead);
    f.setposition(e.adr);
    std::int64_t size = 0;
    bool ok = true;
    makeheader(e.crash || ntzconnect(ntboxnetztyp(e.box)), f, empfnr, size, hdp, ok, true, true);
  }
  closebox();
  if (!found) {
    rfehler(kErrNotFound);
    hdp = THeader();
    int32_t h = 0;
    readheader(hdp, h, false, static_cast<std::int8_t>(empfnr));
  }
  const int32_t orghalt = dbreadintn(mbase, mb_halteflags);

  if (edit && hds > 1) {
    // The message stays queued while it is being edited: a crash in the
    // editor leaves it as it was. It leaves its buffer once the send
    // procedure is through with the new one.
    resend(modi, hdp0, hdp, e, empfnr, orghalt, (unv & 16) != 0);
  } else if (withdraw(e)) {
    if (hds > 1) sendlists->xaufbau();
  }
  flushclose();
  aufbau = true;
}

}  // namespace dunrik::send
