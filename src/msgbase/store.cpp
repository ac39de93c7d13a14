#include "msgbase/store.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <algorithm>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "base/appservices.h"
#include "base/settings.h"
#include "base/uihooks.h"
#include "base/debug.h"
#include "base/fileio.h"
#include "base/numfmt.h"
#include "base/resource.h"
#include "base/strings.h"
#include "database/dbindex.h"
#include "database/dbtable.h"
#include "dwlib/stream.h"
#include "msgformat/nettype.h"
#include "msgbase/schema.h"
#include "msgbase/viewstate.h"
#include "msgformat/zconnect_reader.h"
#include "platform/dosfile.h"
#include "platform/path.h"
#include "base/resets.h"

namespace dunrik {

std::array<int32_t, ablagen> ablsize{};

namespace {

constexpr int32_t kBufSize = 65536;

// The read handle.
DosFile readfile;
int openstore = -1;

std::string storename(int nr) { return msgbasefile(afile(static_cast<uint8_t>(nr))); }

int64_t storesize(int nr)
{
  struct stat st{};
  if (stat(dospath(storename(nr)).c_str(), &st) != 0) return 0;
  return st.st_size;
}

int32_t sharedrows = 0;  // rows read by the last sharing check

// Whether the current MSGS row points at the given bytes.
bool pointsat(int32_t ablage, int32_t adresse)
{
  ++sharedrows;
  return dbreadintn(mbase, mb_ablage) == ablage && dbreadintn(mbase, mb_adresse) == adresse;
}

// The other MSGS rows filed under the current row's id in the reference
// table; nothing when the current row is not in it.
std::optional<std::vector<int32_t>> samerefrows()
{
  const std::string key = dbreadstrn(mbase, mb_msgid).substr(0, 4);
  if (!bezbase || key.size() < 4) return std::nullopt;
  const int32_t self = dbrecno(mbase);
  KeepPosition keep(bezbase);
  std::vector<int32_t> rows;
  bool listed = false;
  for (dbseek(bezbase, 1, key); !dbeof(bezbase) && dblongstr(dbreadintn(bezbase, bezb_msgid)) == key;
       dbskip(bezbase, 1)) {
    const int32_t pos = dbreadintn(bezbase, bezb_msgpos);
    if (pos == self)
      listed = true;
    else
      rows.push_back(pos);
  }
  if (!listed) return std::nullopt;
  return rows;
}

// Whether a MSGS record other than the current one points at the given
// bytes (crossposted copies, several recipients of one send). Copies of a
// text are filed together under one id: when the current row is in the
// reference table, so are they, and only the rows under its id are read.
// A row the reference table lacks costs a walk over MSGS. The current
// record and index stay as they were.
bool storeshared(int32_t ablage, int32_t adresse)
{
  sharedrows = 0;
  const int32_t self = dbrecno(mbase);
  const std::optional<std::vector<int32_t>> rows = samerefrows();
  KeepPosition keep(mbase);
  if (rows) {
    for (int32_t pos : *rows) {
      if (pos < 1 || pos > dbphysrecs(mbase) || dbdeleted(mbase, pos)) continue;
      dbgo(mbase, pos);
      if (pointsat(ablage, adresse)) return true;
    }
    return false;
  }
  dbsetindex(mbase, 0);
  for (dbgotop(mbase); !dbeof(mbase); dbskip(mbase, 1))
    if (dbrecno(mbase) != self && pointsat(ablage, adresse)) return true;
  return false;
}

// The damage text put out in place of a message that its store lacks.
std::string buferr(int ablage) { return (getreps(304, strs(ablage)) + "\r\n").substr(0, 40); }

// Header correction for a copy from behind the header: a header with a
// comment length starts the body copy that many bytes earlier.
int32_t commentminus(int32_t ofs)
{
  if (!(dbreadintn(mbase, mb_netztyp) & 0x8000)) return 0;
  THeader hd;
  int32_t hds = 0;
  readheader(hd, hds, false);
  if (hd.komlen > 0 && hd.komlen + hds == ofs) return hd.komlen;
  return 0;
}

// Steps shared by xreadf and xreads: the store opened, the damage check
// done and the store positioned. Returns the bytes to copy, -1 when the
// store cannot be opened (after the error box); damaged is set when the
// store is too short.
int64_t preparecopy(int32_t ofs, bool& damaged)
{
  const int ablage = dbreadintn(mbase, mb_ablage);
  damaged = false;
  if (!openablage(static_cast<uint8_t>(ablage))) {
    fehler(getreps(305, strs(ablage)));
    return -1;
  }
  const int32_t adresse = dbreadintn(mbase, mb_adresse);
  const int32_t minus = commentminus(ofs);
  const int64_t end = int64_t{adresse} + ofs - minus + dbreadintn(mbase, mb_groesse);
  if (!openablage(static_cast<uint8_t>(ablage))) return -1;
  if (end > readfile.filesize()) damaged = true;
  if (!readfile.seek(int64_t{adresse} + ofs)) {
    fehler(getreps(306, strs(ablage)) + " (" + ioerror(ioresult(), getres(302)) + ")");
    return -1;
  }
  return std::max<int64_t>(0, int64_t{dbreadintn(mbase, mb_msgsize)} - ofs);
}

// Copies left bytes from the read handle's position to sink in blocks of
// at most 64 KB, until the sink refuses or the store ends. The I/O error
// code of a failed read, else 0.
template <class Sink>
int copyblocks(int64_t left, Sink sink)
{
  const auto buf = std::make_unique_for_overwrite<char[]>(static_cast<size_t>(std::clamp<int64_t>(left, 1, kBufSize)));
  while (left > 0) {
    const size_t want = static_cast<size_t>(std::min<int64_t>(kBufSize, left));
    const size_t got = readfile.blockread(buf.get(), want);
    if (int code = ioresult()) return code;
    if (!sink(std::string_view(buf.get(), got))) return 0;
    left -= static_cast<int64_t>(got);
    if (got < want) break;  // the store ends early
  }
  return 0;
}

bool externaleditor() { return (exteditor == 2 || exteditor == 3) && (vareditor.empty() || vareditor[0] != '*'); }

}  // namespace

bool openablage(uint8_t nr)
{
  if (openstore == nr && readfile.isopen()) return true;
  closeablage();
  readfile.assign(storename(nr));
  const bool ok = readfile.reset(1, fmRead | 32);
  ioresult();  // the callers report a store that cannot be opened
  if (ok) openstore = nr;
  return ok;
}

void closeablage()
{
  if (readfile.isopen()) readfile.close();
  ioresult();  // a read handle loses nothing when its close fails
  openstore = -1;
}

int32_t headerlimit(int ablage)
{
  return ntzconnect(static_cast<uint8_t>(ablage)) ? 1000000 : 8000;
}

void readheader(THeader& hd, int32_t& hds, bool hderr, int8_t empf)
{
  bool ok = true;
  bool mark = false;  // the record or its header is bad, not just the store unreachable
  std::string reason;
  const int ablage = dbreadintn(mbase, mb_ablage);
  hds = dbreadintn(mbase, mb_msgsize) - dbreadintn(mbase, mb_groesse);
  const int32_t limit = headerlimit(ablage);
  if (hds < 0 || hds > limit) {
    ok = false;
    mark = true;
    reason = getres(300);
  } else if (ablage < 0 || ablage >= ablagen || !openablage(static_cast<uint8_t>(ablage))) {
    ok = false;
    reason = getres(301);
  } else if (!readfile.seek(dbreadintn(mbase, mb_adresse))) {
    ok = false;
    reason = getres(302);
  }
  ioresult();  // what failed is in reason
  reason = reason.substr(0, 30);

  const int32_t recipient =
      empf != 0 ? empf : static_cast<int32_t>(static_cast<uint32_t>(dbreadintn(mbase, mb_netztyp)) >> 24);

  if (ok) {
    try {
      THandleStream s(readfile.fd());
      s.setposition(dbreadintn(mbase, mb_adresse));
      int64_t size = hds;
      makeheader(ntzcablage(static_cast<uint8_t>(ablage)), s, recipient, size, hd, ok, true, true);
      hds = static_cast<int32_t>(size);
      if (!ok) mark = true;
    } catch (const EStreamError& e) {
      ok = false;
      reason = getres(302);
      debuglog("dw3", "readheader: " + std::string(e.what()), 2);
    }
    if (ok) reason.clear();
  }
  if (!ok) {
    hds = 1;
    if (hderr) {
      fehler(getres(303) + strs(ablage) + " (" + reason + ")");
      aufbau = true;
    }
    if (mark) dbwritenint(mbase, mb_halteflags, 2);
  }
  static const std::string kToId = std::string("/\0\0\x08\x08TO:", 8);
  if (!hd.empfaenger.empty() && hd.empfaenger[0].compare(0, kToId.size(), kToId) == 0)
    hd.empfaenger[0] = hd.empfaenger[0].substr(kToId.size());
}

bool xreadf(int32_t ofs, DosFile& f, bool isodecode)
{
  const int ablage = dbreadintn(mbase, mb_ablage);
  bool damaged = false;
  int64_t left = preparecopy(ofs, damaged);
  if (left < 0) return true;
  if (damaged) {
    const std::string t = buferr(ablage);
    if (f.blockwrite(t.data(), t.size()) != t.size()) {
      tfehler("XReadF: " + ioerror(ioresult(), getreps(307, strs(ablage))), 30);
      return false;
    }
    return true;
  }
  const bool convert = isodecode && dbreadintn(mbase, mb_typ) == 'T' && (dbreadintn(mbase, mb_netztyp) & 0x2000);
  bool written = true;
  const int code = copyblocks(left, [&](std::string_view block) {
    std::string converted;
    if (convert) {
      if (externaleditor()) {
        debuglog("dw3", "XreadF, NOT calling Iso1ToIBM(extern editor)", 4);
      } else {
        converted = isotoibm(block);
        block = converted;
      }
    }
    f.blockwrite(block.data(), block.size());
    if (int wcode = ioresult()) {
      tfehler("XReadF: " + ioerror(wcode, getreps(307, strs(ablage))), 30);
      written = false;
      return false;
    }
    return true;
  });
  if (code != 0) tfehler("XReadF: " + ioerror(code, getreps(306, strs(ablage))), 30);
  return written;
}

StoreCopy::StoreCopy(int32_t ofs) : ablage_(dbreadintn(mbase, mb_ablage))
{
  bool damaged = false;
  left_ = preparecopy(ofs, damaged);
  if (left_ < 0) {
    left_ = 0;
    return;
  }
  if (damaged) note_ = buferr(ablage_);
  pos_ = start_ = readfile.filepos();
  size_ = left_;
}

bool StoreCopy::seekstore(int64_t pos) const
{
  if (openablage(static_cast<uint8_t>(ablage_)) && readfile.seek(pos)) return true;
  tfehler("XReadS: " + ioerror(ioresult(), getreps(306, strs(ablage_))), 30);
  return false;
}

std::string StoreCopy::read(int64_t from, int64_t to) const
{
  from = std::clamp<int64_t>(from, 0, size_);
  to = std::clamp<int64_t>(to, from, size_);
  std::string out;
  if (to == from) return out;
  if (!seekstore(start_ + from)) return out;
  // Straight into the result: no block buffer between.
  out.resize(static_cast<size_t>(to - from));
  out.resize(readfile.blockread(out.data(), out.size()));
  if (const int code = ioresult()) tfehler("XReadS: " + ioerror(code, getreps(306, strs(ablage_))), 30);
  return out;
}

bool StoreCopy::next(TStream& s, int64_t bytes)
{
  if (!note_.empty()) {
    s.writebuffer(note_.data(), static_cast<int32_t>(note_.size()));
    note_.clear();
  }
  if (left_ <= 0) return false;
  // Another reader may have used the read handle since the last piece.
  if (!seekstore(pos_)) {
    left_ = 0;
    return false;
  }
  const int64_t want = std::min(left_, std::max<int64_t>(bytes, 1));
  int64_t got = 0;
  const int code = copyblocks(want, [&](std::string_view block) {
    s.writebuffer(block.data(), static_cast<int32_t>(block.size()));
    got += static_cast<int64_t>(block.size());
    return true;
  });
  if (code != 0) tfehler("XReadS: " + ioerror(code, getreps(306, strs(ablage_))), 30);
  pos_ += got;
  left_ -= got;
  if (code != 0 || got < want) left_ = 0;  // a read error or the store ends early
  return left_ > 0;
}

void xreads(int32_t ofs, TStream& s)
{
  StoreCopy copy(ofs);
  while (copy.next(s, INT64_MAX)) {
  }
}

bool xread(const std::string& fn, bool append)
{
  DosFile f(fn);
  bool ok = false;
  if (append && existf(fn)) {
    ok = f.reset(1, fmReadWrite);
    if (ok) ok = f.seek(f.filesize());
  } else {
    ok = f.rewrite(1);
  }
  if (int code = ioresult(); code != 0 || !ok) {
    tfehler("XRead: " + ioerror(code ? code : 101, fn), 30);
    return false;
  }
  bool written = xreadf(0, f);
  if (!f.close()) {
    tfehler("XRead: " + ioerror(ioresult(), fn), 30);
    written = false;
  }
  return written;
}

void xmemread(int32_t ofs, int32_t& size, void* data)
{
  auto* out = static_cast<char*>(data);
  if (size <= 0) {
    size = 0;
    return;
  }
  if (dbreadintn(mbase, mb_msgsize) > ofs) {
    int32_t got = 0;
    if (openablage(static_cast<uint8_t>(dbreadintn(mbase, mb_ablage))) &&
        readfile.seek(int64_t{dbreadintn(mbase, mb_adresse)} + ofs))
      got = static_cast<int32_t>(readfile.blockread(out, static_cast<size_t>(size)));
    if (int code = ioresult()) debuglog("dw3", "xmemread: read error " + strs(code), 2);
    size = got;
  } else {
    std::fill(out, out + size, 0);
  }
}

struct StoreWindows::Store {
  int fd = -1;
  bool tried = false;      // the open was tried (a failure is not retried)
  // The whole store mapped read-only: the walk looks at its texts where
  // they lie, without copying them. Where the mapping fails, the block
  // below is read instead.
  const char* map = nullptr;
  std::size_t maplen = 0;
  int64_t start = 0;       // file offset of the block
  std::size_t len = 0;     // bytes in the block
  bool ateof = false;      // the block ends at the end of the file
  std::vector<char> buf;
};

namespace {

constexpr std::size_t kSmallBlock = 65536;
constexpr std::size_t kLargeBlock = 1 << 20;

}  // namespace

StoreWindows::StoreWindows() : stores_(ablagen) {}

StoreWindows::~StoreWindows()
{
  for (Store& st : stores_) {
    if (st.map) ::munmap(const_cast<char*>(st.map), st.maplen);
    if (st.fd >= 0) ::close(st.fd);
  }
}

namespace {

// Maps the store's current length (again, after it grew); false when the
// store is empty or cannot be mapped.
bool mapstore(int fd, const char*& map, std::size_t& maplen)
{
  struct stat sb{};
  if (::fstat(fd, &sb) != 0 || sb.st_size <= 0) return false;
  const auto len = static_cast<std::size_t>(sb.st_size);
  if (map && len == maplen) return true;
  void* m = ::mmap(nullptr, len, PROT_READ, MAP_PRIVATE, fd, 0);
  if (m == MAP_FAILED) return false;
  ::madvise(m, len, MADV_SEQUENTIAL);
  if (map) ::munmap(const_cast<char*>(map), maplen);
  map = static_cast<const char*>(m);
  maplen = len;
  return true;
}

}  // namespace

std::string_view StoreWindows::window(int32_t ofs, int32_t size)
{
  if (size <= 0) return {};
  if (dbreadintn(mbase, mb_msgsize) <= ofs) {
    if (zeros_.size() < static_cast<std::size_t>(size)) zeros_.assign(static_cast<std::size_t>(size), '\0');
    return {zeros_.data(), static_cast<std::size_t>(size)};
  }
  const int32_t nr = dbreadintn(mbase, mb_ablage);
  if (nr < 0 || nr >= ablagen) return {};
  Store& st = stores_[static_cast<std::size_t>(nr)];
  if (!st.tried) {
    st.tried = true;
    st.fd = ::open(dospath(storename(nr)).c_str(), O_RDONLY | O_CLOEXEC);
  }
  if (st.fd < 0) return {};
  const int64_t pos = int64_t{dbreadintn(mbase, mb_adresse)} + ofs;
  const auto n = static_cast<std::size_t>(size);
  const int64_t end = st.start + static_cast<int64_t>(st.len);
  if (pos < 0) return {};
  if (st.map || !st.len) {
    const auto p = static_cast<std::size_t>(pos);
    if ((st.map && p + n <= st.maplen) || mapstore(st.fd, st.map, st.maplen)) {
      if (p >= st.maplen) return {};
      return {st.map + p, std::min(n, st.maplen - p)};
    }
  }
  if (st.len > 0 && pos >= st.start && (pos + static_cast<int64_t>(n) <= end || (st.ateof && pos <= end))) {
    const auto off = static_cast<std::size_t>(pos - st.start);
    return {st.buf.data() + off, std::min(n, st.len - off)};
  }
  // Forward from the block read last: the walk goes through the store in order.
  const bool onward = st.len > 0 && pos >= st.start && pos <= end + static_cast<int64_t>(kLargeBlock);
  const std::size_t want = std::max(onward ? kLargeBlock : kSmallBlock, n);
  if (st.buf.size() < want) st.buf.resize(want);
  std::size_t got = 0;
  while (got < want) {
    const ssize_t r = ::pread(st.fd, st.buf.data() + got, want - got, static_cast<off_t>(pos) + static_cast<off_t>(got));
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) {
      debuglog("dw3", "StoreWindows: read error " + strs(errno), 2);
      st.len = 0;
      return {};
    }
    if (r == 0) break;
    got += static_cast<std::size_t>(r);
  }
  st.start = pos;
  st.len = got;
  st.ateof = got < want;
  return {st.buf.data(), std::min(n, got)};
}

bool xwrite(const std::string& fn)
{
  closeablage();
  const int ablage = dbreadintn(mbase, mb_ablage);
  const int32_t oldsize = dbreadintn(mbase, mb_msgsize);
  const int32_t oldadr = dbreadintn(mbase, mb_adresse);
  auto report = [&](int code) {
    tfehler("XWrite: " + ioerror(code ? code : 101, getreps(308, strs(ablage))), 30);
    return false;
  };
  // Nothing is touched when the new text cannot be read.
  DosFile in(fn);
  if (!in.reset(1, fmRead)) return report(ioresult());
  sharedrows = 0;

  DosFile store(storename(ablage));
  if (!store.reset(1, fmReadWrite)) {
    ioresult();
    if (!store.rewrite(1, 0600)) return report(ioresult());
  }
  const int64_t end = store.filesize();
  if (end < 0 || !store.seek(end)) return report(ioresult());

  // The new text goes behind everything in the store first; the record is
  // changed only after it was written completely. A failure cuts the store
  // back to what it was, so the old text stays as it was.
  int64_t written = 0;
  std::vector<char> buf(kBufSize);
  int code = 0;
  for (;;) {
    const size_t got = in.blockread(buf.data(), buf.size());
    if ((code = ioresult()) != 0 || got == 0) break;
    if (store.blockwrite(buf.data(), got) != got) {
      code = ioresult();
      if (code == 0) code = 101;
      break;
    }
    written += static_cast<int64_t>(got);
  }
  if (code == 0 && end + written > INT32_MAX) code = 101;  // the record holds 32-bit offsets
  if (code != 0) {
    // Cut back to the old end; should even that fail, the rest is dead
    // space behind the last text, which the next reorganisation removes.
    store.seek(end);
    store.truncate();
    store.close();
    ioresult();
    return report(code);
  }
  dbwritenint(mbase, mb_adresse, static_cast<int32_t>(end));
  dbwritenint(mbase, mb_msgsize, static_cast<int32_t>(written));
  dbflush(mbase);  // on disk before anything touches the old text

  // When the old text was the last in its store and nobody else's, and the
  // new one fits in its place, the new one moves down over it, so that the
  // store does not grow. The record points at the complete copy behind it
  // until the move is done (the move never overwrites that copy); a failed
  // move leaves that copy in force and the rest as dead space. A new text
  // longer than the old stays behind it, the old is dead space (for the
  // caller's wrkilled, as with an appended text).
  if (oldsize > 0 && int64_t{oldadr} + oldsize == end && written <= oldsize && !storeshared(ablage, oldadr)) {
    bool moved = true;
    for (int64_t done = 0; moved && done < written;) {
      const size_t n = static_cast<size_t>(std::min<int64_t>(kBufSize, written - done));
      moved = store.seek(end + done) && store.blockread(buf.data(), n) == n && store.seek(oldadr + done) &&
              store.blockwrite(buf.data(), n) == n;
      done += static_cast<int64_t>(n);
    }
    if (moved) {
      dbwritenint(mbase, mb_adresse, oldadr);
      dbflush(mbase);  // before the copy behind is cut off
      moved = store.seek(int64_t{oldadr} + written) && store.truncate();
    }
    if (int c = ioresult()) debuglog("dw3", "xwrite: moving the text down failed, code " + strs(c), 2);
    if (!moved) wrkilled();
  }
  if (!store.close()) debuglog("dw3", "xwrite: closing the store failed, code " + strs(ioresult()), 2);
  in.close();
  ioresult();  // the new text was read completely
  return true;
}

int32_t xwritesharedrows() { return sharedrows; }

void wrkilled()
{
  if (dbbof(mbase) || dbeof(mbase)) return;
  const int ablage = dbreadintn(mbase, mb_ablage);
  if (ablage < 0 || ablage >= ablagen) return;
  DosFile f(msgbasefile("REORG.DAT"));
  std::array<uint8_t, ablagen> flags{};
  if (f.reset(1, fmReadWrite)) {
    f.blockread(flags.data(), flags.size());  // a short file: the flags missing are clear
  } else {
    ioresult();
    f.rewrite(1);
  }
  if (int code = ioresult(); !f.isopen()) {
    tfehler(ioerror(code ? code : 5, msgbasefile("REORG.DAT")), 30);
    return;
  }
  bool ok = true;
  if (flags[ablage] == 0) {
    flags[ablage] = 1;
    ok = f.seek(0) && f.blockwrite(flags.data(), flags.size()) == flags.size();
  }
  ok = f.close() && ok;
  if (int code = ioresult(); !ok) tfehler(ioerror(code ? code : 101, msgbasefile("REORG.DAT")), 30);
}

void getablsizes()
{
  for (int i = 0; i < ablagen; ++i) ablsize[i] = static_cast<int32_t>(std::min<int64_t>(storesize(i), INT32_MAX));
}

void resetstore()
{
  closeablage();
  ablsize.fill(0);
  sharedrows = 0;
}

namespace {

const ResetRegistration registeredreset{"msgbase/store", resetstore};

}  // namespace

}  // namespace dunrik
