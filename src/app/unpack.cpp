#include "app/unpack.h"

#include <fcntl.h>
#include <unistd.h>

#include <climits>
#include <cstring>
#include <string_view>

#include "app/hooks.h"
#include "base/appservices.h"
#include "base/debug.h"
#include "base/fileio.h"
#include "base/settings.h"
#include "base/strings.h"
#include "base/uihooks.h"
#include "platform/find.h"
#include "platform/path.h"
#include "platform/shellsubst.h"
#include "platform/system.h"

namespace dunrik {

namespace {

// The whole archive in memory is fine for the header walk: archives the
// program unpacks are packets, nodelists and attachments.
constexpr std::size_t kMaxArchive = 256u << 20;

bool readall(const std::string& fn, std::string& data)
{
  int fd = ::open(dospath(fn).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  data.clear();
  char buf[65536];
  ssize_t r;
  while ((r = ::read(fd, buf, sizeof buf)) > 0 && data.size() <= kMaxArchive) data.append(buf, static_cast<std::size_t>(r));
  ::close(fd);
  return r == 0;
}

uint32_t le(std::string_view d, std::size_t pos, int bytes)
{
  uint32_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = v << 8 | static_cast<uint8_t>(d[pos + static_cast<std::size_t>(i)]);
  return v;
}

bool zipnames(std::string_view d, std::vector<std::string>& names)
{
  // The central directory, found through its end record.
  if (d.size() < 22) return false;
  std::size_t eocd = std::string_view::npos;
  for (std::size_t p = d.size() - 22 + 1; p-- > 0 && d.size() - p <= 22 + 65535;)
    if (d.compare(p, 4, "PK\x05\x06") == 0) { eocd = p; break; }
  if (eocd == std::string_view::npos) return false;
  std::size_t count = le(d, eocd + 10, 2), pos = le(d, eocd + 16, 4);
  for (std::size_t i = 0; i < count; ++i) {
    if (pos + 46 > d.size() || d.compare(pos, 4, "PK\x01\x02") != 0) return false;
    std::size_t nlen = le(d, pos + 28, 2), xlen = le(d, pos + 30, 2), clen = le(d, pos + 32, 2);
    if (pos + 46 + nlen > d.size()) return false;
    names.emplace_back(d.substr(pos + 46, nlen));
    // A symbolic link made on Unix: its target is the member's data, which
    // is not looked into; such an archive is not unpacked.
    if (le(d, pos + 5, 1) == 3 && ((le(d, pos + 38, 4) >> 16) & 0170000) == 0120000) names.emplace_back("/");
    // The local header's own copy of the name.
    std::size_t local = le(d, pos + 42, 4);
    if (local + 30 > d.size() || d.compare(local, 4, "PK\x03\x04") != 0) return false;
    std::size_t llen = le(d, local + 26, 2);
    if (local + 30 + llen > d.size()) return false;
    names.emplace_back(d.substr(local + 30, llen));
    pos += 46 + nlen + xlen + clen;
  }
  return true;
}

std::string cstr(std::string_view d, std::size_t pos, std::size_t max)
{
  std::string_view s = d.substr(pos, max);
  return std::string(s.substr(0, s.find('\0')));
}

bool octal(std::string_view f, uint64_t& v)
{
  v = 0;
  if (!f.empty() && (static_cast<uint8_t>(f[0]) & 0x80)) {  // base-256
    for (std::size_t i = 1; i < f.size(); ++i) {
      if (v >> 55) return false;
      v = v << 8 | static_cast<uint8_t>(f[i]);
    }
    return true;
  }
  bool digits = false;
  for (char c : f) {
    if (c == ' ' && !digits) continue;
    if (c < '0' || c > '7') break;
    digits = true;
    if (v >> 60) return false;
    v = v * 8 + static_cast<uint64_t>(c - '0');
  }
  return true;
}

bool tarheaderok(std::string_view h)
{
  uint64_t sum;
  if (!octal(h.substr(148, 8), sum)) return false;
  uint64_t calc = 0;
  for (std::size_t i = 0; i < 512; ++i) calc += (i >= 148 && i < 156) ? ' ' : static_cast<uint8_t>(h[i]);
  return calc == sum;
}

// pax records "len key=value\n": path and linkpath.
void paxnames(std::string_view data, std::string& path, std::string& link)
{
  while (!data.empty()) {
    std::size_t sp = data.find(' ');
    if (sp == std::string_view::npos) return;
    std::size_t len = std::strtoul(std::string(data.substr(0, sp)).c_str(), nullptr, 10);
    if (len <= sp || len > data.size()) return;
    std::string_view rec = data.substr(sp + 1, len - sp - 2);
    if (rec.substr(0, 5) == "path=") path = rec.substr(5);
    if (rec.substr(0, 9) == "linkpath=") link = rec.substr(9);
    data.remove_prefix(len);
  }
}

bool tarnames(std::string_view d, std::vector<std::string>& names)
{
  std::string longname, longlink;
  for (std::size_t pos = 0;;) {
    if (pos + 512 > d.size()) return pos == d.size();
    std::string_view h = d.substr(pos, 512);
    if (h.find_first_not_of('\0') == std::string_view::npos) return true;  // end of archive
    if (!tarheaderok(h)) return false;
    uint64_t size;
    if (!octal(h.substr(124, 12), size) || size > d.size()) return false;
    char type = h[156];
    std::size_t datapos = pos + 512;
    if (datapos + size > d.size()) return false;
    std::string_view data = d.substr(datapos, static_cast<std::size_t>(size));
    pos = datapos + (static_cast<std::size_t>(size) + 511) / 512 * 512;
    if (type == 'L') { longname = cstr(data, 0, data.size()); continue; }
    if (type == 'K') { longlink = cstr(data, 0, data.size()); continue; }
    if (type == 'x') { paxnames(data, longname, longlink); continue; }
    if (type == 'g') continue;
    std::string name = cstr(h, 0, 100), link = cstr(h, 157, 100);
    if (h.substr(257, 5) == "ustar") {
      std::string prefix = cstr(h, 345, 155);
      if (!prefix.empty()) name = prefix + "/" + name;
    }
    if (!longname.empty()) name = longname;
    if (!longlink.empty()) link = longlink;
    longname.clear();
    longlink.clear();
    names.push_back(name);
    if (type == '1' || type == '2') names.push_back(link);  // a link leads only inside
  }
}

bool lzhnames(std::string_view d, std::vector<std::string>& names)
{
  for (std::size_t pos = 0;;) {
    if (pos >= d.size() || d[pos] == '\0') return true;  // end marker
    if (pos + 22 > d.size()) return false;
    if (d[pos + 2] != '-' || d[pos + 6] != '-') return false;
    int level = static_cast<uint8_t>(d[pos + 20]);
    uint32_t packed = le(d, pos + 7, 4);
    std::string name, dir;
    std::size_t next;
    auto exts = [&](std::size_t p, std::size_t end) {
      // Extended headers: size (2), type (1), data; size 0 ends them.
      for (;;) {
        if (p + 2 > end) return false;
        std::size_t sz = le(d, p, 2);
        if (sz == 0) return true;
        if (sz < 3 || p + sz > end) return false;
        uint8_t t = static_cast<uint8_t>(d[p + 2]);
        if (t == 0x01) name = d.substr(p + 3, sz - 3);
        if (t == 0x02) dir = d.substr(p + 3, sz - 3);
        p += sz;
      }
    };
    if (level == 0 || level == 1) {
      std::size_t hsize = static_cast<uint8_t>(d[pos]);
      std::size_t nlen = static_cast<uint8_t>(d[pos + 21]);
      if (pos + 2 + hsize > d.size() || 22 + nlen > hsize + 2) return false;
      name = d.substr(pos + 22, nlen);
      next = pos + 2 + hsize + packed;  // level 1: packed size counts the extended headers
      if (level == 1 && !exts(pos + hsize, next > d.size() ? d.size() : next)) return false;
    } else if (level == 2) {
      std::size_t hsize = le(d, pos, 2);
      if (hsize < 26 || pos + hsize > d.size()) return false;
      if (!exts(pos + 24, pos + hsize)) return false;
      next = pos + hsize + packed;
    } else {
      return false;
    }
    std::string full = dir.empty() ? name : dir + "/" + name;
    // A symbolic link is stored as "name|target".
    std::size_t bar = full.find('|');
    names.push_back(full.substr(0, bar));
    if (bar != std::string::npos) names.push_back(full.substr(bar + 1));
    if (next > d.size() || next <= pos) return false;
    pos = next;
  }
}

bool arjnames(std::string_view d, std::vector<std::string>& names)
{
  bool mainheader = true;
  for (std::size_t pos = 0;;) {
    if (pos + 4 > d.size() || le(d, pos, 2) != 0xEA60) return false;
    std::size_t size = le(d, pos + 2, 2);
    if (size == 0) return true;  // end of archive
    if (size > 2600 || pos + 4 + size + 4 > d.size()) return false;
    std::string_view h = d.substr(pos + 4, size);
    std::size_t first = static_cast<uint8_t>(h[0]);
    if (first < 30 || first > size) return false;
    uint32_t packed = le(h, 12, 4);
    std::size_t p = pos + 4 + size + 4;
    for (;;) {  // extended headers
      if (p + 2 > d.size()) return false;
      std::size_t xs = le(d, p, 2);
      p += 2;
      if (xs == 0) break;
      p += xs + 4;
    }
    if (!mainheader) {
      names.push_back(cstr(h, first, size - first));
      p += packed;
    }
    mainheader = false;
    if (p > d.size()) return false;
    pos = p;
  }
}

std::string shortname(int8_t typ)
{
  static const char* const n[] = {"ARC", "LZH", "ZOO", "ZIP", "ARJ", "PAK", "DWC", "HYP", "SQZ", "tar", "RAR", "UC2"};
  return typ >= 1 && typ <= 12 ? n[typ - 1] : "";
}

const char* const kNotUnpacked = "Datei(en) wurde(n) nicht korrekt entpackt!";

bool contains(const std::string& s, std::string_view what)
{
  return fnupper(s).find(fnupper(what)) != std::string::npos;
}

std::string absolutepath(const std::string& fn)
{
  std::string p = dospath(fn);
  if (!p.empty() && p[0] == '/') return p;
  char cwd[PATH_MAX];
  return ::getcwd(cwd, sizeof cwd) ? std::string(cwd) + "/" + p : p;
}

// Whether the file (a mask allowed) is in directory dir.
bool unpacked(const std::string& dir, const std::string& datei)
{
  std::string rest = datei;
  for (std::string w = gettoken(rest, " "); !w.empty(); w = gettoken(rest, " ")) {
    std::string fn = adddirsepa(dir) + w;
    bool there = w.find_first_of("*?") != std::string::npos ? !dosfind(fn, faAnyFile & ~faDirectory).empty() : existf(fn);
    if (!there) return false;
  }
  return !trim(datei).empty();
}

}  // namespace

int8_t archivekind(const std::string& fn)
{
  char b[512] = {};
  int fd = ::open(dospath(fn).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 0;
  ssize_t n = ::read(fd, b, sizeof b);
  ::close(fd);
  if (n < 32) return 0;
  std::string_view h(b, static_cast<std::size_t>(n));
  if (h.compare(0, 4, "PK\x03\x04") == 0) return arcZIP;
  if (le(h, 0, 2) == 0xEA60) return arcARJ;
  if (h[2] == '-' && h[3] == 'l' && (h[4] == 'h' || h[4] == 'z') && h[6] == '-') return arcLZH;
  if (n == 512 && tarheaderok(h)) return arcTAR;
  return 0;
}

bool archivemembers(const std::string& fn, int8_t kind, std::vector<std::string>& names)
{
  names.clear();
  std::string d;
  if (kind != arcZIP && kind != arcTAR && kind != arcLZH && kind != arcARJ) return false;
  if (!readall(fn, d) || d.size() > kMaxArchive) return false;
  switch (kind) {
    case arcZIP: return zipnames(d, names);
    case arcTAR: return tarnames(d, names);
    case arcLZH: return lzhnames(d, names);
    default: return arjnames(d, names);
  }
}

bool safemembername(const std::string& name)
{
  std::string n = name;
  for (char& c : n)
    if (c == '\\' || c == '\xFF') c = '/';
  if (n.empty() || n[0] == '/') return false;
  if (n.size() >= 2 && n[1] == ':') return false;
  std::size_t start = 0;
  while (start <= n.size()) {
    std::size_t end = n.find('/', start);
    if (end == std::string::npos) end = n.size();
    if (n.compare(start, end - start, "..") == 0) return false;
    start = end + 1;
  }
  return true;
}

bool getdecomp(int8_t typ, std::string& decomp)
{
  switch (typ) {
    case arcARC: decomp = unpacker.unarc; break;
    case arcLZH: decomp = unpacker.unlzh; break;
    case arcZOO: decomp = unpacker.unzoo; break;
    case arcZIP: decomp = unpacker.unzip; break;
    case arcARJ: decomp = unpacker.unarj; break;
    case arcPAK: decomp = unpacker.unpak; break;
    case arcDWC: decomp = unpacker.undwc; break;
    case arcHYP: decomp = unpacker.unhyp; break;
    case arcSQZ: decomp = unpacker.unsqz; break;
    case arcTAR: decomp = "tar -xvf $ARCHIV $DATEI"; break;
    case arcRAR: decomp = unpacker.unrar; break;
    case arcUC2: decomp = "uc e $ARCHIV $DATEI"; break;
    default: decomp.clear(); return false;
  }
  if (!contains(decomp, "$DATEI") || !contains(decomp, "$ARCHIV")) {
    rfehler1(8, shortname(typ));
    return false;
  }
  return true;
}

bool uniextract(const std::string& name, const std::string& todir, const std::string& datei)
{
  int8_t typ = apphooks.arctype(name.substr(0, 79));
  if (typ == 0) return false;
  std::string decomp;
  if (!getdecomp(typ, decomp)) return false;

  // Nothing of the archive may land outside todir.
  bool safe = true;
  std::vector<std::string> words;
  std::string rest = datei;
  for (std::string w = gettoken(rest, " "); !w.empty(); w = gettoken(rest, " ")) {
    safe = safe && safemembername(w);
    words.push_back(w);
  }
  std::vector<std::string> members;
  if (safe && archivemembers(name, typ, members)) {
    for (const std::string& m : members)
      if (!safemembername(m)) {
        debuglog("dw1", "archive member leads outside the target, not unpacked: " + name, 1);
        safe = false;
      }
  } else if (safe && (typ == arcZIP || typ == arcTAR || typ == arcLZH || typ == arcARJ)) {
    debuglog("dw1", "archive headers unreadable, not unpacked: " + name, 1);
    safe = false;
  }
  if (!safe) {
    tfehler(kNotUnpacked, 30);
    return false;
  }

  // The names travel in the program's environment; a template may quote
  // the placeholders itself.
  CommandValues values;
  values.put(decomp, "$ARCHIV", absolutepath(name), false);
  values.putwords(decomp, "$DATEI", words);

  char cwd[PATH_MAX];
  std::string back = ownpath.empty() ? (::getcwd(cwd, sizeof cwd) ? std::string(cwd) : std::string()) : dospath(ownpath);
  bool ran = ::chdir(dospath(todir).c_str()) == 0;
  if (ran) shell(decomp, 400, 3);
  if (!back.empty() && ::chdir(back.c_str()) != 0) debuglog("dw1", "cannot return to the program directory", 1);

  if (!ran || !unpacked(todir, datei)) {
    tfehler(kNotUnpacked, 30);
    return false;
  }
  return true;
}

}  // namespace dunrik
