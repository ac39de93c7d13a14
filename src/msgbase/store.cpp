#include "msgbase/store.h"

#include <sys/stat.h>

#include <algorithm>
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
#include "dwlib/stream.h"
#include "msgbase/nettype.h"
#include "msgbase/schema.h"
#include "msgbase/zconnect_reader.h"
#include "platform/dosfile.h"
#include "platform/path.h"

namespace dunrik {

std::array<int32_t, ablagen> ablsize{};
int8_t readheadempf = 0;
bool xreadisodecode = false;
bool xreadf_error = false;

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

// Whether a MSGS record other than the current one points at the given
// bytes (crossposted copies, several recipients of one send). The current
// record and index stay as they were.
bool storeshared(int32_t ablage, int32_t adresse)
{
  const int32_t self = dbrecno(mbase);
  const uint16_t index = dbgetindex(mbase);
  bool shared = false;
  dbsetindex(mbase, 0);
  dbgotop(mbase);
  while (!dbeof(mbase) && !shared) {
    if (dbrecno(mbase) != self && dbreadintn(mbase, mb_ablage) == ablage &&
        dbreadintn(mbase, mb_adresse) == adresse)
      shared = true;
    dbskip(mbase, 1);
  }
  dbsetindex(mbase, index);
  dbgo(mbase, self);
  return shared;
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
  readfile.seek(int64_t{adresse} + ofs);
  ioresult();
  return std::max<int64_t>(0, int64_t{dbreadintn(mbase, mb_msgsize)} - ofs);
}

// Copies left bytes from the read handle's position to sink in blocks of
// 64 KB, until the sink refuses or the store ends. The I/O error code of
// a failed read, else 0.
template <class Sink>
int copyblocks(int64_t left, Sink sink)
{
  std::vector<char> buf(kBufSize);
  while (left > 0) {
    const size_t want = static_cast<size_t>(std::min<int64_t>(kBufSize, left));
    const size_t got = readfile.blockread(buf.data(), want);
    if (int code = ioresult()) return code;
    if (!sink(std::string(buf.data(), got))) return 0;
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
  ioresult();
  if (ok) openstore = nr;
  return ok;
}

void closeablage()
{
  if (readfile.isopen()) readfile.close();
  ioresult();
  openstore = -1;
}

void readheader(THeader& hd, int32_t& hds, bool hderr)
{
  bool ok = true;
  bool mark = false;  // the record or its header is bad, not just the store unreachable
  std::string reason;
  const int ablage = dbreadintn(mbase, mb_ablage);
  hds = dbreadintn(mbase, mb_msgsize) - dbreadintn(mbase, mb_groesse);
  const int32_t limit = ntzconnect(static_cast<uint8_t>(ablage)) ? 1000000 : 8000;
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
  ioresult();
  reason = reason.substr(0, 30);

  int32_t empf = readheadempf;
  if (empf == 0)
    empf = static_cast<int32_t>(static_cast<uint32_t>(dbreadintn(mbase, mb_netztyp)) >> 24);
  else
    readheadempf = 0;

  if (ok) {
    try {
      THandleStream s(readfile.fd());
      s.setposition(dbreadintn(mbase, mb_adresse));
      int64_t size = hds;
      makeheader(ntzcablage(static_cast<uint8_t>(ablage)), s, empf, size, hd, ok, true, true);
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

void xreadf(int32_t ofs, DosFile& f)
{
  const int ablage = dbreadintn(mbase, mb_ablage);
  bool damaged = false;
  int64_t left = preparecopy(ofs, damaged);
  if (left < 0) {
    xreadisodecode = false;
    return;
  }
  if (damaged) {
    const std::string t = buferr(ablage);
    f.blockwrite(t.data(), t.size());
    ioresult();
    xreadisodecode = false;
    return;
  }
  const bool convert = xreadisodecode && dbreadintn(mbase, mb_typ) == 'T' && (dbreadintn(mbase, mb_netztyp) & 0x2000);
  const int code = copyblocks(left, [&](std::string block) {
    if (convert) {
      if (externaleditor())
        debuglog("dw3", "XreadF, NOT calling Iso1ToIBM(extern editor)", 4);
      else
        block = isotoibm(block);
    }
    f.blockwrite(block.data(), block.size());
    if (int wcode = ioresult()) {
      tfehler("XReadF: " + ioerror(wcode, getreps(307, strs(ablage))), 30);
      xreadf_error = true;
      return false;
    }
    return true;
  });
  if (code != 0) tfehler("XReadF: " + ioerror(code, getreps(306, strs(ablage))), 30);
  ioresult();
  xreadisodecode = false;
}

void xreads(int32_t ofs, TStream& s)
{
  const int ablage = dbreadintn(mbase, mb_ablage);
  bool damaged = false;
  int64_t left = preparecopy(ofs, damaged);
  if (left < 0) return;
  if (damaged) {
    const std::string t = buferr(ablage);
    s.writebuffer(t.data(), static_cast<int32_t>(t.size()));
  }
  copyblocks(left, [&](const std::string& block) {
    s.writebuffer(block.data(), static_cast<int32_t>(block.size()));
    return true;
  });
  ioresult();
}

void xread(const std::string& fn, bool append)
{
  DosFile f(fn);
  bool ok = false;
  if (append && existf(fn)) {
    ok = f.reset(1, fmReadWrite);
    if (ok) ok = f.seek(f.filesize());
  } else {
    ok = f.rewrite(1);
  }
  if (ioresult() != 0 || !ok) return;
  xreadf(0, f);
  f.close();
  ioresult();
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
    ioresult();
    size = got;
  } else {
    std::fill(out, out + size, 0);
  }
}

void xwrite(const std::string& fn)
{
  closeablage();
  const int ablage = dbreadintn(mbase, mb_ablage);
  const int32_t oldsize = dbreadintn(mbase, mb_msgsize);
  const int32_t oldadr = dbreadintn(mbase, mb_adresse);
  // Nothing is touched when the new text cannot be read.
  DosFile in(fn);
  if (!in.reset(1, fmRead)) {
    ioresult();
    return;
  }
  const bool shared = oldsize > 0 && storeshared(ablage, oldadr);

  DosFile store(storename(ablage));
  if (!store.reset(1, fmReadWrite)) {
    ioresult();
    store.rewrite(1, 0600);
  }
  ioresult();
  const int64_t end = store.filesize();
  if (oldsize > 0 && !shared && int64_t{oldadr} + oldsize == end) {
    store.seek(oldadr);
    store.truncate();
  } else {
    store.seek(end < 0 ? 0 : end);
  }
  ioresult();
  const int64_t pos = store.filepos();
  int64_t written = 0;
  std::vector<char> buf(kBufSize);
  for (;;) {
    const size_t got = in.blockread(buf.data(), buf.size());
    if (got == 0) break;
    written += static_cast<int64_t>(store.blockwrite(buf.data(), got));
  }
  in.close();
  store.close();
  ioresult();
  dbwritenint(mbase, mb_adresse, static_cast<int32_t>(pos));
  dbwritenint(mbase, mb_msgsize, static_cast<int32_t>(written));
}

void wrkilled()
{
  if (dbbof(mbase) || dbeof(mbase)) return;
  const int ablage = dbreadintn(mbase, mb_ablage);
  if (ablage < 0 || ablage >= ablagen) return;
  DosFile f(msgbasefile("REORG.DAT"));
  std::array<uint8_t, ablagen> flags{};
  if (f.reset(1, fmReadWrite)) {
    f.blockread(flags.data(), flags.size());
  } else {
    ioresult();
    f.rewrite(1);
  }
  ioresult();
  if (!f.isopen()) return;
  if (flags[ablage] == 0) {
    flags[ablage] = 1;
    f.seek(0);
    f.blockwrite(flags.data(), flags.size());
  }
  f.close();
  ioresult();
}

void getablsizes()
{
  for (int i = 0; i < ablagen; ++i) ablsize[i] = static_cast<int32_t>(std::min<int64_t>(storesize(i), INT32_MAX));
}

void resetstore()
{
  closeablage();
  ablsize.fill(0);
  readheadempf = 0;
  xreadisodecode = false;
  xreadf_error = false;
}

}  // namespace dunrik
