/*
 * Recognises packed archives by marks at their start or end, lists their entries one at a time,
 * and collects member names for a check before unpacking. The lister keeps its state in an
 * ArchRec: openarchive settles the kind and the place of the first entry, then arcnext lets
 * readentry fill the record and move adr on, until ende is set. It reads small windows from the
 * file, and damaged data simply ends the list. archivemembers instead loads the whole file, walks
 * one of four kinds and returns false when the structure doesn't add up. safemembername judges one
 * name at a time, so the caller must pass it each name collected.
 */
#include "app/archive.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "platform/path.h"

namespace dunrik {

namespace {

// --- reading through a zero-filled window ---

constexpr int kWindow = 512;
// Caps what wbytes and zname keep, so a 16-bit length field in a header can't produce a longer
// name.
constexpr std::size_t kMaxName = 255;

// Lets the decoders read fields at fixed offsets without a length check each time: whatever the
// file didn't supply reads as 0. Code that must tell a missing byte from a real 0 has to look at
// n.
struct Window {
  unsigned char b[kWindow + 8] = {};  // slack: a field read at the very end stays zero
  int n = 0;                          // bytes actually read
};

// Reads up to kWindow bytes at pos; the rest of the window stays zero.
void readat(int fd, int64_t pos, Window& w, int count = kWindow)
{
  // Windows are reused from block to block; without the clearing, a short read would leave bytes
  // of the previous block behind.
  std::memset(w.b, 0, sizeof w.b);
  w.n = 0;
  if (fd < 0 || pos < 0) return;
  count = std::clamp(count, 0, kWindow);
  // pread may deliver less than asked, so it is repeated. End of file and a read error look alike
  // to the caller: n just stays below count.
  while (w.n < count) {
    ssize_t r = ::pread(fd, w.b + w.n, static_cast<std::size_t>(count - w.n), pos + w.n);
    if (r <= 0) break;
    w.n += static_cast<int>(r);
  }
}

// Low byte first: 34 12 gives 0x1234. A field that would cross the end of the window reads as 0.
uint32_t w16(const Window& w, int o) { return o + 2 <= kWindow ? w.b[o] | w.b[o + 1] << 8 : 0; }
uint32_t w32(const Window& w, int o)
{
  // Each byte is widened to unsigned before the shift, since a byte of 0x80 or more shifted by 24
  // would not fit a signed int.
  return o + 4 <= kWindow ? static_cast<uint32_t>(w.b[o]) | static_cast<uint32_t>(w.b[o + 1]) << 8 |
                                static_cast<uint32_t>(w.b[o + 2]) << 16 | static_cast<uint32_t>(w.b[o + 3]) << 24
                          : 0;
}
// A signed 32-bit field, as the formats' longints.
int64_t s32(const Window& w, int o) { return static_cast<int32_t>(w32(w, o)); }

// len bytes at o, bounded by the bytes read and by kMaxName.
std::string wbytes(const Window& w, int o, std::size_t len)
{
  // Must come before the subtraction below, which would otherwise go negative and turn into a huge
  // size_t.
  if (o >= w.n) return {};
  len = std::min({len, static_cast<std::size_t>(w.n - o), kMaxName});
  return std::string(reinterpret_cast<const char*>(w.b + o), len);
}
// A name that ends at its first 0 byte, within max bytes.
std::string wzname(const Window& w, int o, std::size_t max)
{
  std::string s = wbytes(w, o, max);
  return s.substr(0, s.find('\0'));
}

// Splits a name into directory part and file name.
void zname(ArchRec& ar, std::string s)
{
  s = s.substr(0, std::min(s.find('\0'), kMaxName));
  std::size_t sep = s.find_last_of("/\\");
  // A colon parts the name only when there is no slash of either kind: "C:FILE" gives path "C:"
  // and name "FILE", while "a/b.txt" gives "a\" and "b.txt".
  if (sep == std::string::npos) sep = s.find(':');
  if (sep == std::string::npos) {
    ar.path.clear();
    ar.name = s;
    return;
  }
  // The path keeps its separator and is cut to 79 characters; the cut doesn't touch the file name,
  // which is taken from behind the separator.
  ar.path = s.substr(0, std::min<std::size_t>(sep + 1, 79));
  std::replace(ar.path.begin(), ar.path.end(), '/', '\\');
  ar.name = s.substr(sep + 1);
}

// Octal digits as tar writes them; the digits are not checked.
int64_t tarval(std::string s)
{
  while (!s.empty() && static_cast<unsigned char>(s.back()) < '0') s.pop_back();
  std::size_t i = 0;
  while (i < s.size() && s[i] == ' ') ++i;
  int64_t v = 0;
  for (; i < s.size(); ++i) {
    // Stops before the multiplication could overflow. The -1 matches no checksum, ends the list
    // when it is a size, and gives no date when it is a time.
    if (v > (INT64_MAX >> 4)) return -1;
    v = v * 8 + (static_cast<unsigned char>(s[i]) - 48);
  }
  return v;
}

int64_t filesizeof(int fd)
{
  // A failure counts as size 0, which the minimum sizes in arctype and openarchive then turn away.
  struct stat st{};
  return fd >= 0 && ::fstat(fd, &st) == 0 ? st.st_size : 0;
}

// The size of a DOS program image (the data start of a self-extracting
// archive).
int64_t sfxofs(const Window& w)
{
  // The DOS header holds the number of 512-byte pages and the bytes used in the last one: 3 pages
  // with 100 in the last give 2 * 512 + 100 = 1124. With 0 pages the result can be negative, so
  // callers check or clamp it.
  const int64_t pages = w16(w, 4), last = w16(w, 2);
  return (pages - 1) * 512 + last;
}

bool testarc(const Window& w)
{
  // A single marker byte is weak evidence, so the method must be below 20 and the name, up to its
  // 0 byte, free of control characters, blanks and wildcards. The limit on the method also leaves
  // the "H" and "S" of arcHYP for the later test in kindof.
  if (w.b[0] != 0x1A || w.b[1] >= 20) return false;
  for (int i = 2; i <= 14 && w.b[i] != 0; ++i)
    if (w.b[i] <= ' ' || w.b[i] == '*' || w.b[i] == '?') return false;
  return true;
}

bool testtar(const Window& w)
{
  if (w.n < 124 || w.b[99] != 0) return false;
  bool old = true;
  for (int o : {105, 113, 121})
    // Old tars end the field in a blank and a 0 byte, newer ones in a digit
    // and a 0 byte.
    old = old && std::isdigit(w.b[o]) && (w.b[o + 1] == ' ' || std::isdigit(w.b[o + 1])) && w.b[o + 2] == 0;
  if (old) return true;
  // The checksum covers a whole 512-byte block, so a shorter read can't be judged.
  if (w.n < 512) return false;
  // A header with the right checksum counts too, whatever its fields.
  int64_t sum = tarval(std::string(reinterpret_cast<const char*>(w.b + 148), 8));
  int64_t calc = 0;
  // The checksum field itself counts as eight blanks, because its value isn't known while the sum
  // is being made.
  for (int i = 0; i < 512; ++i) calc += (i >= 148 && i < 156) ? ' ' : w.b[i];
  return sum == calc;
}

// The DWC trailer: size 27 and id "DWC" or "VAP".
bool dwctrailer(int fd, int64_t size, Window& t)
{
  if (size < 27) return false;
  readat(fd, size - 27, t, 27);
  return t.n == 27 && w16(t, 0) == 27 &&
         (std::memcmp(t.b + 24, "DWC", 3) == 0 || std::memcmp(t.b + 24, "VAP", 3) == 0);
}

// The first match wins, so the order of the tests matters. sfx tells that w starts at the data
// behind a program image, which widens the ARJ test and decides between arcPAK and arcARC.
int8_t kindof(int fd, int64_t size, const Window& w, bool sfx)
{
  Window t;
  // This mark lies at the end of the file, so it is read there and not looked for in w.
  if (dwctrailer(fd, size, t)) return arcDWC;
  // The signature may also lie one byte further on; openarchive moves the start by one in that
  // case, and the two places must agree.
  if (std::memcmp(w.b, "PK\x03\x04", 4) == 0 || std::memcmp(w.b + 1, "PK\x03\x04", 4) == 0) return arcZIP;
  if (std::memcmp(w.b + 20, "\xDC\xA7\xC4\xFD", 4) == 0) return arcZOO;
  if (std::memcmp(w.b, "Rar!", 4) == 0) return arcRAR;
  if (testtar(w)) return arcTAR;
  if (std::memcmp(w.b, "HLSQ", 4) == 0) return arcSQZ;
  // Behind a program image the ARJ mark may come two bytes late; openarchive makes the matching
  // shift.
  if ((w.b[0] == 0x60 && w.b[1] == 0xEA) || (sfx && w.b[2] == 0x60 && w.b[3] == 0xEA)) return arcARJ;
  if (w.b[2] == '-' && w.b[3] == 'l' && (w.b[4] == 'h' || w.b[4] == 'z')) return arcLZH;
  // Both kinds share one header layout. A method above 9 makes it arcPAK, as does a
  // self-extracting file: 1A 08 is arcARC, 1A 0A is arcPAK.
  if (testarc(w)) return sfx || w.b[1] > 9 ? arcPAK : arcARC;
  if (w.b[0] == 0x1A && ((w.b[1] == 'H' && w.b[2] == 'P') || (w.b[1] == 'S' && w.b[2] == 'T'))) return arcHYP;
  if (std::memcmp(w.b, "UC2\x1A", 4) == 0) return arcUC2;
  return 0;
}

std::string mdigit(char c) { return std::string("  m") + c; }

const char* arcmethod(unsigned m)
{
  switch (m) {
    case 1: case 2: return "stored";
    case 3: return "packed";
    case 4: return "squeezed";
    case 5: case 6: case 7: case 8: return "crunched";
    case 9: return "squashed";
    case 10: return "crushed";
    case 11: return "distilled";
    default: return "unknown";
  }
}

std::string zipmethod(unsigned m)
{
  switch (m) {
    case 0: return "stored";
    case 1: return "shrunk";
    case 2: case 3: case 4: case 5: return "reduced" + std::to_string(m);
    case 6: return "imploded";
    case 8: return "deflated";
    case 9: return "deflate64";
    case 12: return "bzip2";
    default: return "unknown";
  }
}

// Skips ARJ extended headers from pos: a size word, and for a size above 0
// that many bytes and a 4-byte checksum, up to a size word of 0 (skipped
// too). False when the end of the file is reached.
bool arjskipext(const ArchRec& ar, int64_t& pos)
{
  // The count bounds the work on a damaged file; running out of it is reported like reaching the
  // end.
  for (int guard = 0; guard < 65536; ++guard) {
    Window w;
    readat(ar.fd, pos, w, 2);
    // A size word that ends exactly at the end of the file also counts as the end, since nothing
    // can follow it.
    if (w.n < 2 || pos + 2 >= ar.filesize) return false;
    const uint32_t size = w16(w, 0);
    pos += 2;
    if (size == 0) return true;
    // With the size word already passed, a size of 10 moves on by 10 + 4, 16 bytes in all.
    pos += size + 4;
  }
  return false;
}

// LZH extended headers from pos, where the size word of the first lies, up
// to a size of 0, all before end: a header's size counts its type byte,
// its data and the next size word. Type 1 gives the file name, type 2 the
// directory (its parts parted by 0xFF). False for headers that run past
// end.
bool lzhext(const ArchRec& ar, int64_t pos, int64_t end, std::string& name, std::string& dir)
{
  for (int guard = 0; guard < 65536; ++guard) {
    Window w;
    readat(ar.fd, pos, w);
    if (w.n < 2 || pos + 2 > end) return false;
    const int64_t size = w16(w, 0);
    if (size == 0) return true;
    // The smallest size is 3, a type byte and the next size word without data. That next size word
    // lies at pos + size and must itself fit before end, hence the 2.
    if (size < 3 || pos + size + 2 > end) return false;
    // A size of 8 means 5 bytes of data. Longer data is cut to what the window holds, but the step
    // to the next header uses the full size.
    const int len = static_cast<int>(std::min<int64_t>(size - 3, kWindow - 3));
    if (w.b[2] == 0x01) name = wbytes(w, 3, len);
    if (w.b[2] == 0x02) {
      dir = wbytes(w, 3, len);
      std::replace(dir.begin(), dir.end(), '\xFF', '/');
      // The closing slash lets readentry simply put dir in front of name; zname later turns the
      // slashes into backslashes.
      if (!dir.empty() && dir.back() != '/') dir += '/';
    }
    pos += size;
  }
  return false;
}

// Leaves adr and the fields that describe the archive alone, so arcnext can call it in the middle
// of a walk.
void clearentry(ArchRec& ar)
{
  ar.method.clear();
  ar.datum = ar.uhrzeit = 0;
  ar.orgsize = ar.compsize = 0;
  ar.path.clear();
  ar.name.clear();
}

// One entry of the current kind at ar.adr; false ends the archive.
bool readentry(ArchRec& ar)
{
  Window w;
  readat(ar.fd, ar.adr, w);
  // Nothing could be read at adr, by end of file or by error; both end the list.
  if (w.n == 0) return false;
  const int64_t at = ar.adr;
  switch (ar.arctyp) {
    case arcARC:
    case arcPAK: {
      // A method of 0 marks the end of the archive, and 29 is the length of the fixed header that
      // the fields below come from.
      if (w.b[1] == 0 || w.n < 29) return false;
      zname(ar, wzname(w, 2, 13));
      ar.compsize = s32(w, 15);
      ar.datum = static_cast<uint16_t>(w16(w, 19));
      ar.uhrzeit = static_cast<uint16_t>(w16(w, 21));
      ar.orgsize = s32(w, 25);
      ar.method = arcmethod(w.b[1]);
      ar.attrib = 0;
      // A negative size would send adr backwards.
      if (ar.compsize < 0) return false;
      ar.adr = at + 29 + ar.compsize;
      return true;
    }
    case arcLZH: {
      // Header level 2: a 16-bit header size, a Unix time and the names
      // in extended headers only; levels 0 and 1 keep the name in the
      // header (level 1 may give it again, with its directory, in the
      // extended headers its packed size counts).
      const int level = w.b[20];
      const int64_t hsize = level == 2 ? w16(w, 0) : w.b[0];
      if (hsize == 0 || w.n < (level == 2 ? 26 : 22)) return false;
      ar.method = " " + wbytes(w, 2, 5);
      ar.compsize = s32(w, 7);
      ar.orgsize = s32(w, 11);
      if (ar.compsize < 0) return false;
      std::string name, dir;
      if (level == 2) {
        getdatefrom70(w32(w, 15), ar.datum, ar.uhrzeit);
        ar.attrib = 0;
        // The first extended header's size word is at offset 24, so a header below 26 bytes can't
        // even hold the closing 0.
        if (hsize < 26 || !lzhext(ar, at + 24, at + hsize, name, dir)) return false;
        // At level 2 hsize covers the whole header. At the other levels it leaves out the first
        // two bytes, which is why 2 is added there: hsize 36 and 100 packed bytes put the next
        // entry 138 bytes on.
        ar.adr = at + hsize + ar.compsize;
      } else {
        ar.uhrzeit = static_cast<uint16_t>(w16(w, 15));
        ar.datum = static_cast<uint16_t>(w16(w, 17));
        ar.attrib = static_cast<uint16_t>(w16(w, 19));
        name = wbytes(w, 22, w.b[21]);
        ar.adr = at + hsize + ar.compsize + 2;
        // The base header ends at at + hsize + 2 and its last two bytes are the first extended
        // size word, so the walk starts at at + hsize. The name read above stays unless an
        // extended header replaces it.
        if (level == 1 && !lzhext(ar, at + hsize, ar.adr, name, dir)) return false;
      }
      zname(ar, dir + name);
      return true;
    }
    case arcZOO: {
      if (w.n < 38) return false;
      const int64_t next = w32(w, 6);
      // Entries are chained by file offsets, and an offset of 0 marks the end of the chain.
      // arcnext stops at an offset that doesn't lie further on, so a chain that loops can't run
      // forever.
      if (next == 0) return false;
      ar.method = w.b[5] == 0 ? "stored" : "crunched";
      ar.datum = static_cast<uint16_t>(w16(w, 14));
      ar.uhrzeit = static_cast<uint16_t>(w16(w, 16));
      ar.orgsize = s32(w, 20);
      ar.compsize = s32(w, 24);
      ar.attrib = 0;
      zname(ar, wzname(w, 38, 13));
      ar.adr = next;
      return true;
    }
    case arcZIP: {
      // Behind the last local header comes the central directory, whose
      // fields lie elsewhere: only a local header is an entry.
      if (w.n < 30 || std::memcmp(w.b, "PK\x03\x04", 4) != 0) return false;
      const uint32_t flags = w16(w, 6), nlen = w16(w, 26), xlen = w16(w, 28);
      ar.compsize = s32(w, 18);
      if (nlen == 0 || w.b[30] == 0 || ar.compsize < 0) return false;
      ar.method = zipmethod(w16(w, 8));
      ar.uhrzeit = static_cast<uint16_t>(w16(w, 10));
      ar.datum = static_cast<uint16_t>(w16(w, 12));
      ar.orgsize = s32(w, 22);
      ar.attrib = 0;
      zname(ar, wbytes(w, 30, nlen));
      ar.adr = at + 30 + nlen + xlen + ar.compsize + ((flags & 0x0008) ? 12 : 0);
      return true;
    }
    case arcARJ: {
      const uint32_t bsize = w16(w, 2);
      // A header size of 0 is the end mark.
      if (bsize == 0 || w.n < 34) return false;
      ar.method = mdigit(static_cast<char>('0' + w.b[9] % 10));
      // Archives made on Unix (host 2) or NeXT (8) hold a Unix time.
      if (w.b[7] == 2 || w.b[7] == 8) {
        getdatefrom70(w32(w, 12), ar.datum, ar.uhrzeit);
      } else {
        ar.uhrzeit = static_cast<uint16_t>(w16(w, 12));
        ar.datum = static_cast<uint16_t>(w16(w, 14));
      }
      ar.compsize = s32(w, 16);
      ar.orgsize = s32(w, 20);
      ar.attrib = static_cast<uint16_t>(w16(w, 30));
      // The name follows the fixed part, whose size newer versions of the
      // format grew (extended dates); its size byte says where it ends.
      const int fixed = w.b[4];
      // The size byte counts from offset 4, behind the mark and the size word: a fixed part of 30
      // puts the name at 34, one of 46 at 50. Only a size that can't be right falls back on the
      // flag.
      const int first = fixed >= 30 && fixed + 4 < kWindow ? fixed + 4 : (w.b[8] & 0x08) ? 38 : 34;
      zname(ar, wzname(w, first, std::min<std::size_t>(bsize, kMaxName)));
      if (ar.compsize < 0) return false;
      // The 8 is the mark, the size word and the 4-byte checksum around the bsize bytes.
      int64_t next = at + bsize + 8;
      // The file ending inside the extended headers: this entry is the last.
      ar.adr = arjskipext(ar, next) ? next + ar.compsize : ar.filesize;
      return true;
    }
    case arcDWC: {
      // The entry count from the trailer ends this list; it is used up by one for each record.
      if (ar.dwcnum <= 0 || w.n < 30) return false;
      --ar.dwcnum;
      zname(ar, wzname(w, 0, 13));
      ar.orgsize = s32(w, 13);
      getdatefrom70(w32(w, 17), ar.datum, ar.uhrzeit);
      ar.compsize = s32(w, 21);
      ar.method = w.b[29] == 1 ? "crunched" : w.b[29] == 2 ? "stored" : "unknown";
      ar.attrib = 0;
      // The records lie side by side in a directory, apart from the packed data, so the step is
      // the record size and compsize plays no part.
      ar.adr = at + ar.dwcsize;
      return true;
    }
    case arcHYP: {
      const int nlen = w.b[21];
      if (nlen == 0 || w.n < 22) return false;
      ar.method = (w.b[1] == 'S' && w.b[2] == 'T') ? "stored" : "packed";
      ar.compsize = s32(w, 4);
      ar.orgsize = s32(w, 8);
      ar.uhrzeit = static_cast<uint16_t>(w16(w, 12));
      ar.datum = static_cast<uint16_t>(w16(w, 14));
      ar.attrib = w.b[20];
      ar.path.clear();
      ar.name = wbytes(w, 22, static_cast<std::size_t>(nlen));
      if (ar.compsize < 0) return false;
      ar.adr = at + 22 + nlen + ar.compsize;
      return true;
    }
    case arcSQZ: {
      // Blocks that are no file header are skipped here.
      for (int guard = 0; guard < 65536; ++guard) {
        const int64_t here = ar.adr;
        readat(ar.fd, here, w);
        const int t = w.b[0];
        // A block type of 0 ends the archive.
        if (w.n == 0 || t == 0) return false;
        if (t == 1) {
          ar.adr = here + 10 + w16(w, 3);
        } else if (t < 18) {
          ar.adr = here + 2 + w16(w, 1);
        } else {
          if (w.n < 20) return false;
          ar.method = mdigit(static_cast<char>('0' + w.b[2] % 10));
          ar.compsize = s32(w, 3);
          ar.orgsize = s32(w, 7);
          ar.uhrzeit = static_cast<uint16_t>(w16(w, 11));
          ar.datum = static_cast<uint16_t>(w16(w, 13));
          ar.attrib = w.b[15];
          // From 18 on the first byte also gives the name length: 26 means 8 bytes of name, and
          // the header takes 20 + 8 = 28 bytes, which is t + 2.
          zname(ar, wbytes(w, 20, static_cast<std::size_t>(t - 18)));
          if (ar.compsize < 0) return false;
          ar.adr = here + t + 2 + ar.compsize;
          return true;
        }
        // A skipped block must lead forward and stay inside the file, otherwise the loop would
        // read the same place again.
        if (ar.adr <= here || ar.adr >= ar.filesize) return false;
      }
      return false;
    }
    case arcTAR: {
      if (w.n < 512) return false;
      const std::string name = wzname(w, 0, 100);
      // The zero-filled block that closes a tar has an empty name.
      if (name.empty()) return false;
      zname(ar, name);
      ar.orgsize = ar.compsize = tarval(wbytes(w, 124, 12));
      if (ar.orgsize < 0) return false;
      getdatefrom70(tarval(wbytes(w, 136, 12)), ar.datum, ar.uhrzeit);
      ar.method = "stored";
      ar.attrib = 0;
      // Data is padded to whole blocks: 700 bytes take 1024, so the next header lies 512 + 1024 =
      // 1536 bytes on.
      ar.adr = at + 512 + (ar.orgsize + 511) / 512 * 512;
      return true;
    }
    case arcRAR: {
      for (int guard = 0; guard < 65536; ++guard) {
        const int64_t here = ar.adr;
        readat(ar.fd, here, w);
        if (w.n < 7) return false;
        const uint32_t type = w.b[2], flags = w16(w, 3), bsize = w16(w, 5);
        if (type == 0x74) {
          if (w.n < 32) return false;
          ar.compsize = s32(w, 7);
          ar.orgsize = s32(w, 11);
          ar.uhrzeit = static_cast<uint16_t>(w16(w, 20));
          ar.datum = static_cast<uint16_t>(w16(w, 22));
          ar.method = mdigit(static_cast<char>(w.b[25]));
          zname(ar, wbytes(w, 32, std::min<uint32_t>(w16(w, 26), kMaxName)));
          if (ar.compsize < 0) return false;
          ar.adr = here + bsize + ar.compsize;
          return true;
        }
        // Blocks that are no file header are skipped; the top flag bit says that a further 32-bit
        // size follows the header fields and has to be added.
        ar.adr = here + bsize + ((flags & 0x8000) ? static_cast<int64_t>(w32(w, 7)) : 0);
        if (ar.adr <= here || ar.adr >= ar.filesize) return false;
      }
      return false;
    }
    default: return false;
  }
}

}  // namespace

std::string arcname(int kind)
{
  static const char* const n[] = {"ARC", "LZH", "ZOO", "ZIP", "ARJ", "PAK", "DWC", "HYP", "SQZ", "tar", "RAR", "UC2"};
  // The table's order must match the numbers of the kinds. A negative kind, as arctype gives for
  // self-extracting files, yields an empty string.
  return kind >= 1 && kind <= 12 ? n[kind - 1] : "";
}

// The record owns its descriptor for as long as opened is set.
ArchRec::~ArchRec() { closearchive(*this); }

// Takes whole years off secs, then whole months, and gets the day and the time from the rest, with
// no time zone applied. 315532800, the first second of 1980, gives datum 33 (year 0, month 1, day
// 1) and uhrzeit 0.
void getdatefrom70(int64_t secs, uint16_t& datum, uint16_t& uhrzeit)
{
  static const int monthlen[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (secs < 315532800) {  // before 1980: no DOS date
    datum = uhrzeit = 0;
    return;
  }
  int year = 1970;
  auto leap = [](int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; };
  for (;;) {
    const int64_t ys = (leap(year) ? 366 : 365) * int64_t{86400};
    if (secs < ys) break;
    secs -= ys;
    // Bounds the loop for absurd times and keeps the year within its 7 bits; everything later
    // becomes 1 January 2100.
    if (++year > 2099) {
      datum = static_cast<uint16_t>((2100 - 1980) << 9 | 1 << 5 | 1);
      uhrzeit = 0;
      return;
    }
  }
  int month = 0;
  for (;; ++month) {
    const int64_t ms = (month == 1 && leap(year) ? 29 : monthlen[month]) * int64_t{86400};
    if (secs < ms || month == 11) break;
    secs -= ms;
  }
  const int day = static_cast<int>(secs / 86400) + 1;
  secs %= 86400;
  // Seven bits of year since 1980, four of month, five of day: 15 March 2000 is 20 * 512 + 3 * 32
  // + 15 = 10351.
  datum = static_cast<uint16_t>((year - 1980) << 9 | (month + 1) << 5 | day);
  // Seconds are kept in steps of two to fit five bits: 13:45:30 is 13 * 2048 + 45 * 32 + 15 =
  // 28079.
  uhrzeit = static_cast<uint16_t>((secs / 3600) << 11 | (secs / 60 % 60) << 5 | (secs % 60) / 2);
}

// Gives a positive kind for a plain archive, the same number negated for a self-extracting one,
// and 0 for a file that can't be opened, is under 32 bytes or isn't recognised.
int8_t arctype(const std::string& fn)
{
  const int fd = ::open(dospath(fn).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 0;
  const int64_t size = filesizeof(fd);
  int8_t kind = 0;
  if (size >= 32) {
    Window w;
    readat(fd, 0, w);  // the kinds are told by the first 128 bytes; a tar checksum needs the block
    bool sfx = false;
    if (w.b[0] == 'M' && w.b[1] == 'Z') {
      const int64_t ofs = sfxofs(w);
      if (ofs < 0 || ofs + 16 >= size) {
        ::close(fd);
        return 0;
      }
      // From here the window starts at the data behind the program, so kindof can use the same
      // offsets for both forms.
      readat(fd, ofs, w);
      sfx = true;
    }
    kind = kindof(fd, size, w, sfx);
    if (sfx) kind = static_cast<int8_t>(-kind);
  }
  ::close(fd);
  return kind;
}

// This kind is recognised but not listed: arcnext ends at once for it.
bool arcrestricted(int kind) { return kind == arcUC2 || kind == -arcUC2; }

void closearchive(ArchRec& ar)
{
  if (ar.opened && ar.fd >= 0) ::close(ar.fd);
  // Forgetting the number makes a second call harmless; the system may already have given the same
  // descriptor to another file.
  ar.fd = -1;
  ar.opened = false;
}

// Reports failure through the record: ende is set, and opened is false if the file was not usable.
// On success the first entry is already loaded, so callers use the record first and call arcnext
// afterwards. A nonzero atyp is used as given, without looking at the file's marks.
void openarchive(const std::string& fn, int8_t atyp, ArchRec& ar)
{
  closearchive(ar);
  clearentry(ar);
  // Set ahead of time so that the early returns below leave an ended record.
  ar.ende = true;
  ar.fd = ::open(dospath(fn).c_str(), O_RDONLY | O_CLOEXEC);
  if (ar.fd < 0) return;
  ar.opened = true;
  ar.filesize = filesizeof(ar.fd);
  if (ar.filesize < 16) {
    closearchive(ar);
    return;
  }
  int kind = atyp != 0 ? atyp : arctype(fn);
  if (kind == 0 || std::abs(kind) > 12) {
    closearchive(ar);
    return;
  }
  ar.sfx = kind < 0;
  ar.arctyp = static_cast<int8_t>(std::abs(kind));
  ar.sfxofs = 0;
  Window w;
  if (ar.sfx) {
    readat(ar.fd, 0, w, 32);
    ar.sfxofs = std::max<int64_t>(0, sfxofs(w));
  }
  ar.ende = false;
  int64_t first = 0;
  readat(ar.fd, ar.sfxofs, w);
  switch (ar.arctyp) {
    case arcZOO: first = w32(w, 24); break;
    case arcZIP:
      if (std::memcmp(w.b, "PK\x03\x04", 4) != 0) ++ar.sfxofs;
      break;
    case arcARJ:
      if (ar.sfx && !(w.b[0] == 0x60 && w.b[1] == 0xEA) && w.b[2] == 0x60 && w.b[3] == 0xEA) {
        ar.sfxofs += 2;
        readat(ar.fd, ar.sfxofs, w);
      }
      first = w16(w, 2) + 8;
      break;
    case arcDWC: {
      Window t;
      if (!dwctrailer(ar.fd, ar.filesize, t)) {
        ar.ende = true;
        break;
      }
      ar.dwcsize = static_cast<uint16_t>(w16(t, 2));
      ar.dwcnum = w32(t, 20);
      ar.sfxofs = 0;
      // The directory lies directly before the trailer: a file of 10000 bytes with 5 records of 34
      // starts it at 10000 - 27 - 170 = 9803.
      first = ar.filesize - 27 - static_cast<int64_t>(ar.dwcsize) * ar.dwcnum;
      // readentry takes fields up to offset 29, so a shorter record can't be one.
      if (ar.dwcsize < 30 || first < 0) ar.ende = true;
      break;
    }
    case arcSQZ: first = 8; break;
    case arcRAR: first = 7; break;
    case arcUC2: first = 4; break;
    default: break;
  }
  ar.adr = ar.sfxofs + first;
  // Passes the extended headers of the archive's own header; adr goes in by reference and comes
  // out at the first file header.
  if (ar.arctyp == arcARJ && !ar.ende && !arjskipext(ar, ar.adr)) ar.ende = true;
  arcnext(ar);
}

// Check ende before using the fields: when the walk stops at the first test, those of the last
// entry are still there.
void arcnext(ArchRec& ar)
{
  if (ar.ende || !ar.opened || ar.adr >= ar.filesize || ar.arctyp == arcUC2) {
    ar.ende = true;
    return;
  }
  const int64_t old = ar.adr;
  clearentry(ar);
  // An entry that doesn't move adr forward would be returned again and again, so it ends the list.
  if (!readentry(ar) || ar.adr <= old) {
    clearentry(ar);
    ar.ende = true;
  }
}

// --- member names for the unpacker ---

namespace {

// The whole archive in memory is fine for the member walk: archives the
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
  // r is 0 only at the true end of the file; a read error leaves -1, and stopping at the limit
  // leaves a positive count.
  return r == 0;
}

// The caller must have checked that pos + bytes lies within d, as the indexing doesn't.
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
  // Searches backwards from the last place the 22-byte record fits, over the longest comment a
  // 16-bit length allows, and takes the match nearest the end.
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
    // Both copies are listed because they may differ, and the check has to cover whichever one an
    // unpacker uses.
    names.emplace_back(d.substr(local + 30, llen));
    pos += 46 + nlen + xlen + clen;
  }
  return true;
}

// pos must not lie beyond d, or substr throws. A field without a 0 byte is taken at its full
// length.
std::string cstr(std::string_view d, std::size_t pos, std::size_t max)
{
  std::string_view s = d.substr(pos, max);
  return std::string(s.substr(0, s.find('\0')));
}

bool octal(std::string_view f, uint64_t& v)
{
  v = 0;
  // The high bit of the first byte marks a binary number in the remaining bytes, high byte first.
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
    // Refuses the number before another digit could overflow it. A blank field is not an error and
    // gives 0.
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
    // The length counts the whole record, its own digits, the blank and the newline included: "12
    // path=a/b" and its newline make 12, and the cut below leaves "path=a/b".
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
    // A tar without closing zero blocks is accepted if it ends exactly where a header would begin.
    if (pos + 512 > d.size()) return pos == d.size();
    std::string_view h = d.substr(pos, 512);
    if (h.find_first_not_of('\0') == std::string_view::npos) return true;  // end of archive
    if (!tarheaderok(h)) return false;
    uint64_t size;
    // Comparing the size alone first keeps the sum with datapos below from overflowing.
    if (!octal(h.substr(124, 12), size) || size > d.size()) return false;
    char type = h[156];
    std::size_t datapos = pos + 512;
    if (datapos + size > d.size()) return false;
    std::string_view data = d.substr(datapos, static_cast<std::size_t>(size));
    pos = datapos + (static_cast<std::size_t>(size) + 511) / 512 * 512;
    // This and the next two types carry names for the entry that follows, so they are kept across
    // the continue and add nothing to the list themselves.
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
    // The long names hold for one entry; left in place they would cover up the names of later
    // ones.
    longname.clear();
    longlink.clear();
    names.push_back(name);
    // Link targets join the list so that the caller's check of names covers them too.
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
    // Does the work of lzhext on the data in memory, and sets name and dir without shortening
    // them. The 0xFF separators stay in dir; safemembername reads them as slashes.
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
      // The name must end within the header; both sides count from pos, where the header takes
      // hsize + 2 bytes.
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
  // The first header describes the archive itself: its name is no member and no packed data
  // follows it.
  bool mainheader = true;
  for (std::size_t pos = 0;;) {
    if (pos + 4 > d.size() || le(d, pos, 2) != 0xEA60) return false;
    std::size_t size = le(d, pos + 2, 2);
    if (size == 0) return true;  // end of archive
    if (size > 2600 || pos + 4 + size + 4 > d.size()) return false;
    std::string_view h = d.substr(pos + 4, size);
    std::size_t first = static_cast<uint8_t>(h[0]);
    // Guarantees that the packed size at offset 12 lies inside the header, and that the name
    // starts no later than its end.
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

}  // namespace

// Narrows arctype to the kinds archivemembers can walk. Self-extracting files have negative kinds
// and so give 0.
int8_t archivekind(const std::string& fn)
{
  const int kind = arctype(fn);
  return kind == arcZIP || kind == arcLZH || kind == arcARJ || kind == arcTAR ? static_cast<int8_t>(kind) : 0;
}

// On false, names may already hold part of the list and must not be taken for the whole.
bool archivemembers(const std::string& fn, int8_t kind, std::vector<std::string>& names)
{
  names.clear();
  std::string d;
  if (kind != arcZIP && kind != arcTAR && kind != arcLZH && kind != arcARJ) return false;
  // The second test is needed because readall can pass the limit with its last block and still
  // reach the end of the file.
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
  // Brings the separators to one form first, so that the tests below need to know only the slash.
  for (char& c : n)
    if (c == '\\' || c == '\xFF') c = '/';
  // Also refuses the lone "/" that zipnames adds for a symbolic link.
  if (n.empty() || n[0] == '/') return false;
  if (n.size() >= 2 && n[1] == ':') return false;
  std::size_t start = 0;
  while (start <= n.size()) {
    std::size_t end = n.find('/', start);
    if (end == std::string::npos) end = n.size();
    // Compares whole parts: "a/../b" is refused, while "a..b" passes.
    if (n.compare(start, end - start, "..") == 0) return false;
    start = end + 1;
  }
  return true;
}

}  // namespace dunrik
