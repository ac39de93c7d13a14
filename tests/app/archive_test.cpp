// The archive directory reader: listings of archives made here with the
// real zip, tar and arj equal what zipinfo, tar tv and arj l say; small
// hand-made archives of the kinds no Debian tool writes give the fields
// their headers hold; every fixture cut at each length and with flipped
// bytes ends its listing cleanly (the run is under ASan in the test build).
#include "app/archive.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "../platform/scratch.h"

namespace dunrik {
namespace {

// The parentheses make the redirection cover the whole command list, not just its last part. The
// result is what system() returns, so callers may only test it against 0, which means success.
int sh(const std::string& cmd) { return std::system(("(" + cmd + ") >/dev/null 2>&1").c_str()); }
bool have(const char* prog) { return sh(std::string("command -v ") + prog) == 0; }

std::string out(const std::string& cmd) { return test::commandoutput(cmd); }

// The low n bytes of v, lowest first: le(0x8000, 2) gives 00 80. n may be at most 4, as a larger
// one would shift a 32-bit value by its full width.
std::string le(uint32_t v, int n)
{
  std::string s;
  for (int i = 0; i < n; ++i) s += static_cast<char>(v >> (8 * i));
  return s;
}
// Fills with NULs and also cuts, so a field has exactly n bytes whatever the text's length. An
// empty text gives n NULs, which the fixtures use for fields that do not matter.
std::string zpad(const std::string& s, std::size_t n) { return (s + std::string(n, '\0')).substr(0, n); }

// The part of an ArchRec that the tests compare. The defaulted comparison lets whole listings be
// checked at once, and the stream operator below makes a mismatch readable in the test's output.
struct Entry {
  std::string path, name, method;
  int64_t orgsize, compsize;
  uint16_t datum, uhrzeit;
  bool operator==(const Entry&) const = default;
};
std::ostream& operator<<(std::ostream& o, const Entry& e)
{
  return o << "{" << e.path << "|" << e.name << "|" << e.method << "|" << e.orgsize << "|" << e.compsize << "|"
           << e.datum << "|" << e.uhrzeit << "}";
}

// Walks an archive from start to end. openarchive already leaves the first member in ar, so the
// loop stores before it calls arcnext; an archive with nothing to list has ende set at once. With
// kind 0 the caller gives no kind, and the fixtures still expect their members.
std::vector<Entry> list(const std::string& fn, int8_t kind = 0)
{
  std::vector<Entry> v;
  ArchRec ar;
  openarchive(fn, kind, ar);
  // The cap turns a walk that never sets ende into a result far larger than any fixture, so the
  // size checks fail instead of the test hanging.
  for (; !ar.ende && v.size() < 100000; arcnext(ar))
    v.push_back({ar.path, ar.name, ar.method, ar.orgsize, ar.compsize, ar.datum, ar.uhrzeit});
  closearchive(ar);
  return v;
}

// DOS date: years since 1980 from bit 9, month from bit 5, day below. Here 46, 12 and 15 give
// 0x5D8F.
constexpr uint16_t kDate = (2026 - 1980) << 9 | 12 << 5 | 15;  // 15.12.2026
// DOS time: hours from bit 11, minutes from bit 5, and seconds halved, so the 10 stands for 20
// seconds. The value is 0x73CA.
constexpr uint16_t kTime = 14 << 11 | 30 << 5 | 10;            // 14:30:20

// Unpacks a DOS date and time into yyyymmdd.hhmmss, the form zipinfo -T prints. The tar and arj
// checks cut pieces out of this fixed layout, so its width must stay. kDate and kTime give
// 20261215.143020.
std::string dosdate(uint16_t d, uint16_t t)
{
  char b[32];
  std::snprintf(b, sizeof b, "%04d%02d%02d.%02d%02d%02d", (d >> 9) + 1980, (d >> 5) & 15, d & 31, t >> 11,
                (t >> 5) & 63, (t & 31) * 2);
  return b;
}

// --- hand-made archives ---

std::string arc(bool pak)
{
  std::string a;
  // A 29-byte header and then the data. The original size is written as twice the packed one, so a
  // reader that swapped the two fields would show: "hello" lists as 10 and 5. The date stands
  // before the time here, unlike in most of the other formats below.
  auto member = [&](const std::string& name, const std::string& data, int method) {
    a += std::string("\x1A") + static_cast<char>(method) + zpad(name, 13) + le(static_cast<uint32_t>(data.size()), 4) +
         le(kDate, 2) + le(kTime, 2) + le(0, 2) + le(static_cast<uint32_t>(data.size() * 2), 4) + data;
  };
  // Only this method byte tells the two variants apart: with 10 the archive is expected to be
  // arcPAK, with 2 arcARC.
  member("A.TXT", "hello", pak ? 10 : 2);
  member("B.DAT", "xyz", 8);
  // A marker with method 0 ends the archive. The NUL is added as a char because one inside a
  // literal would be lost in the conversion to a string.
  return a + "\x1A" + '\0';
}

std::string zoo()
{
  // The header is 20 + 4 + 4 + 4 + 2 = 34 bytes long, and the 34 in it is the offset of the first
  // entry, so the two must change together.
  std::string a = zpad("ZOO 2.10 Archive.\x1A", 20) + "\xDC\xA7\xC4\xFD" + le(34, 4) + le(0, 4) + "\x02\x01";
  // An entry takes 54 bytes. Entries form a chain: next holds the absolute offset of the following
  // one.
  auto entry = [&](const std::string& name, int method, uint32_t next) {
    return std::string("\xDC\xA7\xC4\xFD") + '\x01' + static_cast<char>(method) + le(next, 4) + le(0, 4) +
           le(kDate, 2) + le(kTime, 2) + le(0, 2) + le(100, 4) + le(60, 4) + zpad("", 10) + zpad(name, 13) +
           zpad("", 3);
  };
  // 34 + 54 + 60 = 148: header, first entry and its data. The entry after the second one then
  // starts at 148 + 114 = 262.
  const uint32_t second = static_cast<uint32_t>(a.size()) + 54 + 60;
  a += entry("ONE.TXT", 0, second) + std::string(60, 'x');
  a += entry("TWO.TXT", 1, static_cast<uint32_t>(second + 54 + 60)) + std::string(60, 'y');
  // The chain ends in an entry without a name whose next is 0; it must not appear in the listing.
  return a + entry("", 0, 0);
}

// The directory stands at the end here, so a reader has to start from the trailer. The four data
// bytes need not match the sizes in the entries.
std::string dwc()
{
  std::string data = "DATA";
  // 34 bytes an entry, the length the trailer states. The packed size is half the original, again
  // to tell the two apart.
  auto entry = [](const std::string& name, uint32_t size, uint32_t t, int method) {
    return zpad(name, 13) + le(size, 4) + le(t, 4) + le(size / 2, 4) + le(0, 4) + static_cast<char>(method) +
           zpad("", 4);
  };
  // Times are Unix seconds: the first is 1.1.1980 00:00 UTC, the earliest moment a DOS date can
  // hold, and the second is the one the test converts itself.
  std::string dir = entry("X.TXT", 40, 315532800, 2) + entry("Y.TXT", 80, 1765809020, 1);
  // The trailer gives its own length, 2 + 2 + 16 + 4 + 3 = 27, then the entry length and the
  // number of entries. Another entry or field means changing these numbers too.
  return data + dir + le(27, 2) + le(34, 2) + zpad("", 16) + le(2, 4) + "DWC";
}

std::string hyp()
{
  std::string a;
  // The header is 22 bytes before the name; the two letters of the tag decide the method name. The
  // original size is always 9, whatever the data.
  auto member = [&](const std::string& tag, const std::string& name, const std::string& data) {
    a += "\x1A" + tag + '\x26' + le(static_cast<uint32_t>(data.size()), 4) + le(9, 4) + le(kTime, 2) + le(kDate, 2) +
         le(0, 4) + '\x20' + static_cast<char>(name.size()) + name + data;
  };
  member("ST", "dir\\A.TXT", "abc");
  member("HP", "B.TXT", "zz");
  // A complete 22-byte header with only zeros after the tag, so also a name length of 0, marks the
  // end.
  return a + "\x1A" + "ST" + std::string(18, '\0') + '\0';
}

std::string sqz()
{
  // The explicit length of 8 keeps the closing NUL, at which the constructor would otherwise stop.
  std::string a("HLSQZ\x1A\x01\x00", 8);
  // Its first byte is a small block type where a member has its header size. The length 3 covers
  // CMT, and the reader must step over the block to reach the member.
  a += std::string("\x01") + std::string(2, '\0') + le(3, 2) + zpad("", 5) + "CMT";  // a comment block
  const std::string name = "SUB\\C.TXT";
  // The size byte counts from the method byte on: 18 fixed bytes and the name, 27 here. The size
  // byte itself and the zero byte after it are not included.
  a += static_cast<char>(18 + name.size()) + std::string("\0", 1) + '\x02' + le(4, 4) + le(7, 4) + le(kTime, 2) +
       le(kDate, 2) + '\x20' + le(0, 4) + name + "pack";
  return a + '\0';
}

std::string rar()
{
  std::string a = "Rar!\x1A\x07";
  a += '\0';
  // Each block states its own length: 2 + 1 + 2 + 2 + 6 = 13.
  a += le(0, 2) + '\x73' + le(0, 2) + le(13, 2) + zpad("", 6);                 // archive header
  // The flag 0x8000 says that a four-byte size of further data follows the usual fields. The block
  // is 11 bytes plus the 5 of the note, and a reader that skipped only the 11 would land inside
  // the text.
  a += le(0, 2) + '\x75' + le(0x8000, 2) + le(11, 2) + le(5, 4) + "note!";     // a comment block
  const std::string name = "docs\\r.txt";
  // 32 fixed bytes and the name make 42; the 6 packed bytes come on top. The method byte 0x33 is
  // the digit 3, which the listing shows as m3.
  a += le(0, 2) + '\x74' + le(0x8000, 2) + le(static_cast<uint32_t>(32 + name.size()), 2) + le(6, 4) + le(12, 4) +
       '\x03' + le(0, 4) + le(kTime, 2) + le(kDate, 2) + '\x14' + '\x33' + le(static_cast<uint32_t>(name.size()), 2) +
       le(0x20, 4) + name + "packed";
  return a;
}

std::string lzh()
{
  std::string a;
  auto member = [&](const std::string& name, const std::string& data) {
    // The zero after the 0x20 is the header level. The name follows in the header with its length
    // in front, and both sizes are equal because the data is stored.
    std::string h = "-lh0-" + le(static_cast<uint32_t>(data.size()), 4) + le(static_cast<uint32_t>(data.size()), 4) +
                    le(kTime, 2) + le(kDate, 2) + '\x20' + '\0' + static_cast<char>(name.size()) + name + le(0, 2);
    // The checksum is the sum of the header bytes modulo 256. It leaves out the size byte and
    // itself, as does the size byte, so both are put in front of h only afterwards.
    uint8_t sum = 0;
    for (unsigned char ch : h) sum = static_cast<uint8_t>(sum + ch);
    a += static_cast<char>(h.size()) + std::string(1, static_cast<char>(sum)) + h + data;
  };
  // A drive prefix is expected to be split off like a directory: path c: and name a.txt.
  member("c:a.txt", "12345");
  member("sub\\b.txt", "xy");
  return a + '\0';
}

// Writes local headers and an end record but no central directory, so the members can only be
// found by walking from one local header to the next.
std::string zipstored(const std::vector<std::pair<std::string, std::string>>& members, bool descriptor = false)
{
  std::string a;
  for (const auto& [name, data] : members) {
    const uint32_t n = static_cast<uint32_t>(data.size());
    a += "PK\x03\x04" + le(10, 2) + le(descriptor ? 8 : 0, 2) + le(0, 2) + le(kTime, 2) + le(kDate, 2) + le(0, 4) +
         le(n, 4) + le(n, 4) + le(static_cast<uint32_t>(name.size()), 2) + le(0, 2) + name + data;
    // The 12-byte descriptor has no signature in front. The sizes are in the local header as well,
    // but the walk must pass these bytes to find the next member.
    if (descriptor) a += le(0, 4) + le(n, 4) + le(n, 4);
  }
  return a + "PK\x05\x06" + std::string(18, '\0');
}

// Sizes and times are octal text. The fields up to the eight blanks of the checksum fill 156
// bytes, which puts the type flag '0', a plain file, at its place; the rest is padded to one
// 512-byte block.
std::string tarheader(const std::string& name, const std::string& size, const std::string& mtime)
{
  std::string h = zpad(name, 100) + "000644 " + '\0' + "000000 " + '\0' + "000000 " + '\0' + zpad(size, 12) +
                  zpad(mtime, 12) + std::string(8, ' ') + '0';
  return zpad(h, 512);
}

std::string mzstub(const std::string& archive, std::size_t image = 700)
{
  // The MZ header gives the image as the bytes in its last page and the number of pages: 700
  // becomes 188 and 2, that is 512 + 188. The archive is appended exactly there. image must not be
  // a multiple of 512, where a remainder of 0 means a full last page.
  std::string s = "MZ" + le(static_cast<uint32_t>(image % 512), 2) + le(static_cast<uint32_t>(image / 512 + 1), 2);
  return zpad(s, image) + archive;
}

class Archive : public ::testing::Test {
 protected:
  std::string put(const std::string& name, const std::string& data)
  {
    // The stream is a temporary, closed at the end of this statement, so the data is on disk
    // before the path is returned. An existing file of that name is replaced.
    std::ofstream(dir / name, std::ios::binary) << data;
    return dir / name;
  }
  test::Scratch dir;
};

TEST_F(Archive, HandMadeArchivesListTheirHeaders)
{
  const uint16_t d1980 = 0x0021;
  uint16_t dyc = 0, tyc = 0;
  getdatefrom70(1765809020, dyc, tyc);  // 15.12.2025 14:30:20 UTC
  // The conversion is checked against a value packed by hand before the DWC case uses its result
  // as the expected one.
  EXPECT_EQ(dyc, (2025 - 1980) << 9 | 12 << 5 | 15);
  EXPECT_EQ(tyc, 14 << 11 | 30 << 5 | 10);
  // A negative kind means the archive sits behind a program stub.
  struct Case {
    const char* file;
    std::string data;
    int kind;
    std::vector<Entry> entries;
  };
  const Entry zipa{"", "a.txt", "stored", 3, 3, kDate, kTime}, zipb{"dir\\sub\\", "b.txt", "stored", 2, 2, kDate, kTime};
  const std::string zip = zipstored({{"a.txt", "abc"}, {"dir/sub/b.txt", "xy"}});
  // In the tar case the octal 144 is 100 bytes and 2263523000 is 1.1.1980; a time of 0 lies before
  // the DOS range and lists as 0. The UC2 archive is recognised but lists nothing. A stub with
  // only zeros behind it and a bare zip signature both count as no archive.
  const Case cases[] = {
      {"a.arc", arc(false), arcARC,
       {{"", "A.TXT", "stored", 10, 5, kDate, kTime}, {"", "B.DAT", "crunched", 6, 3, kDate, kTime}}},
      {"a.pak", arc(true), arcPAK,
       {{"", "A.TXT", "crushed", 10, 5, kDate, kTime}, {"", "B.DAT", "crunched", 6, 3, kDate, kTime}}},
      {"sfx.exe", mzstub(arc(false)), -arcPAK,
       {{"", "A.TXT", "stored", 10, 5, kDate, kTime}, {"", "B.DAT", "crunched", 6, 3, kDate, kTime}}},
      {"a.zoo", zoo(), arcZOO,
       {{"", "ONE.TXT", "stored", 100, 60, kDate, kTime}, {"", "TWO.TXT", "crunched", 100, 60, kDate, kTime}}},
      {"a.dwc", dwc(), arcDWC,
       {{"", "X.TXT", "stored", 40, 20, d1980, 0}, {"", "Y.TXT", "crunched", 80, 40, dyc, tyc}}},
      {"a.hyp", hyp(), arcHYP,
       {{"", "dir\\A.TXT", "stored", 9, 3, kDate, kTime}, {"", "B.TXT", "packed", 9, 2, kDate, kTime}}},
      {"a.sqz", sqz(), arcSQZ, {{"SUB\\", "C.TXT", "  m2", 7, 4, kDate, kTime}}},
      {"a.rar", rar(), arcRAR, {{"docs\\", "r.txt", "  m3", 12, 6, kDate, kTime}}},
      {"a.lzh", lzh(), arcLZH,
       {{"c:", "a.txt", " -lh0-", 5, 5, kDate, kTime}, {"sub\\", "b.txt", " -lh0-", 2, 2, kDate, kTime}}},
      {"a.zip", zip, arcZIP, {zipa, zipb}},
      {"sfx.zip", mzstub(zip), -arcZIP, {zipa, zipb}},
      {"sfx1.zip", mzstub("\x00" + zip), -arcZIP, {zipa, zipb}},
      {"desc.zip", zipstored({{"a.txt", "abc"}, {"dir/sub/b.txt", "xy"}}, true), arcZIP, {zipa, zipb}},
      {"a.tar", tarheader("big.txt", std::string("144\0", 4), "2263523000") + std::string(512, 'x') +
                    tarheader("d/e.txt", "0 ", "0") + std::string(1024, '\0'),
       arcTAR, {{"", "big.txt", "stored", 100, 100, d1980, 0}, {"d\\", "e.txt", "stored", 0, 0, 0, 0}}},
      {"a.uc2", "UC2\x1A" + std::string(60, 'u'), arcUC2, {}},
      {"mzonly.exe", mzstub("", 100) + std::string(4, '\0'), 0, {}},
      {"short.zip", "PK\x03\x04", 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string fn = put(c.file, c.data);
    EXPECT_EQ(arctype(fn), c.kind) << c.data.size();
    EXPECT_EQ(list(fn), c.entries);
    EXPECT_EQ(arcrestricted(c.kind), c.kind == arcUC2);
  }
  EXPECT_EQ(arcname(arcTAR), "tar");
  EXPECT_EQ(arcname(-1), "");
}

TEST_F(Archive, ListingsEqualTheRealTools)
{
  if (!have("zip") || !have("zipinfo") || !have("tar") || !have("arj")) GTEST_SKIP() << "archivers missing";
  const std::string src = dir / "src";
  // Every file gets an even second: DOS times hold seconds in steps of two.
  ASSERT_EQ(sh("mkdir -p " + src + "/d && cd " + src + " && printf 'hello hello hello hello\\n' > a.txt && "
               "head -c 3000 /dev/zero > d/zero.bin && printf x > d/x && touch -d '2024-02-29 13:57:42' a.txt d/zero.bin d/x d"),
            0);
  // zip -X: no extra fields, so zipinfo shows the DOS time the header holds.
  ASSERT_EQ(sh("cd " + src + " && zip -X -q ../t.zip a.txt d/zero.bin d/x && tar --format=gnu -cf ../t.tar a.txt d && "
               "tar --format=v7 -cf ../v7.tar a.txt d/x && arj a -y ../t.arj a.txt d/zero.bin d/x"),
            0);
  // The reader gives paths with backslashes, the tools print slashes.
  auto joined = [](const Entry& e) {
    std::string p = e.path;
    for (char& ch : p)
      if (ch == '\\') ch = '/';
    return p + e.name;
  };

  // zipinfo -T -l: ... size tx csize method yyyymmdd.hhmmss name
  {
    std::istringstream in(out("zipinfo -T -l " + dir / "t.zip"));
    std::vector<Entry> got = list(dir / "t.zip");
    std::size_t i = 0;
    for (std::string line; std::getline(in, line);) {
      std::istringstream w(line);
      std::string perm, ver, os, tx, method, date, name;
      int64_t size, csize;
      // Title and total lines do not parse into these fields or lack the ten-character
      // permissions, and are passed over.
      if (!(w >> perm >> ver >> os >> size >> tx >> csize >> method >> date >> name) || perm.size() != 10) continue;
      ASSERT_LT(i, got.size());
      EXPECT_EQ(joined(got[i]), name);
      EXPECT_EQ(got[i].orgsize, size);
      EXPECT_EQ(got[i].compsize, csize);
      // zipinfo shortens the method and adds a letter for the variant, such as defN, so only the
      // first three letters can be compared.
      EXPECT_EQ(got[i].method.substr(0, 3), method == "stor" ? "sto" : method.substr(0, 3)) << name;
      EXPECT_EQ(dosdate(got[i].datum, got[i].uhrzeit), date) << name;
      ++i;
    }
    // Without the fixed count, output of which no line parsed would pass as long as the reader
    // also found nothing.
    EXPECT_EQ(i, 3u);
    EXPECT_EQ(i, got.size());
  }
  // tar tv in UTC: perms owner size yyyy-mm-dd hh:mm name
  for (const char* t : {"t.tar", "v7.tar"}) {
    SCOPED_TRACE(t);
    // The archive holds Unix times and the reader is expected to list them in UTC, so tar has to
    // print UTC too. The directory d in t.tar is listed as a member of its own.
    std::istringstream in(out("TZ=UTC tar tvf " + dir / t));
    std::vector<Entry> got = list(dir / t);
    EXPECT_EQ(arctype(dir / t), arcTAR);
    std::size_t i = 0;
    for (std::string line; std::getline(in, line); ++i) {
      std::istringstream w(line);
      std::string perm, owner, day, hm, name;
      int64_t size;
      ASSERT_TRUE(w >> perm >> owner >> size >> day >> hm >> name) << line;
      ASSERT_LT(i, got.size());
      EXPECT_EQ(joined(got[i]), name);
      EXPECT_EQ(got[i].orgsize, size);
      // tar shows no seconds, so only the 13 characters yyyymmdd.hhmm are compared.
      EXPECT_EQ(dosdate(got[i].datum, got[i].uhrzeit).substr(0, 13),
                day.substr(0, 4) + day.substr(5, 2) + day.substr(8, 2) + "." + hm.substr(0, 2) + hm.substr(3, 2));
    }
    EXPECT_EQ(i, got.size());
  }
  // arj l: name original compressed ratio yy-mm-dd hh:mm:ss
  {
    std::istringstream in(out("TZ=UTC arj l " + dir / "t.arj"));
    std::vector<Entry> got = list(dir / "t.arj");
    EXPECT_EQ(arctype(dir / "t.arj"), arcARJ);
    std::size_t i = 0;
    bool body = false;
    for (std::string line; std::getline(in, line);) {
      // The members stand between two dashed lines: the first switches body on, the second ends
      // the loop before the totals.
      if (line.rfind("------------", 0) == 0) {
        body = !body;
        if (!body) break;
        continue;
      }
      if (!body) continue;
      std::istringstream w(line);
      std::string name, ratio, day, hms;
      int64_t size, csize;
      ASSERT_TRUE(w >> name >> size >> csize >> ratio >> day >> hms) << line;
      ASSERT_LT(i, got.size());
      EXPECT_EQ(got[i].name, name);
      EXPECT_EQ(got[i].orgsize, size);
      EXPECT_EQ(got[i].compsize, csize);
      // arj prints a two-digit year, so the century is cut off: 20240229.135742 becomes
      // 240229.135742.
      EXPECT_EQ(dosdate(got[i].datum, got[i].uhrzeit).substr(2), day.substr(0, 2) + day.substr(3, 2) +
                                                                     day.substr(6, 2) + "." + hms.substr(0, 2) +
                                                                     hms.substr(3, 2) + hms.substr(6, 2));
      ++i;
    }
    EXPECT_EQ(i, 3u);
    EXPECT_EQ(i, got.size());
    // arj l prints bare names, so the directory of a member is checked here by itself.
    EXPECT_EQ(joined(got[1]), "d/zero.bin");
  }
  // lha l on the hand-made LZH: the same names and sizes.
  if (have("lha")) {
    put("t.lzh", lzh());
    const std::string l = out("lha l " + dir / "t.lzh");
    for (const Entry& e : list(dir / "t.lzh")) EXPECT_NE(l.find(std::to_string(e.orgsize)), std::string::npos);
    EXPECT_NE(l.find("b.txt"), std::string::npos) << l;
  }
}

// LZH archives of each header level as jlha writes them: level 2 keeps a
// 16-bit header size, a Unix time and the names in extended headers; level
// 1 the directory in one; level 0 the path in its name. Each lists its files with their directories,
// sizes and times, the one behind the other.
TEST_F(Archive, LzhArchivesOfEachHeaderLevel)
{
  if (!have("jlha")) GTEST_SKIP() << "jlha missing (scripts/packages.d/test/archivers.txt)";
  const std::string src = dir / "lzsrc";
  ASSERT_EQ(sh("mkdir -p " + src + "/d && cd " + src + " && printf 'hello hello hello hello\\n' > a.txt && "
               "head -c 3000 /dev/zero > d/zero.bin && printf x > d/x && touch -d '2024-02-29 13:57:42 UTC' a.txt d/zero.bin d/x"),
            0);
  for (const char* level : {"0", "1", "2"}) {
    SCOPED_TRACE(std::string("level ") + level);
    const std::string fn = dir / (std::string("h") + level + ".lzh");
    // With TZ=UTC the levels that keep a DOS time and the one that keeps a Unix time must give the
    // same clock time, so one expected string serves all three.
    ASSERT_EQ(sh("cd " + src + " && TZ=UTC jlha a" + level + "q " + fn + " a.txt d/zero.bin d/x"), 0);
    ASSERT_EQ(arctype(fn), arcLZH);
    std::vector<Entry> got = list(fn);
    ASSERT_EQ(got.size(), 3u);
    const std::pair<const char*, int64_t> want[] = {{"a.txt", 24}, {"d/zero.bin", 3000}, {"d/x", 1}};
    for (std::size_t i = 0; i < 3; ++i) {
      std::string p = got[i].path;
      for (char& ch : p)
        if (ch == '\\') ch = '/';
      EXPECT_EQ(p + got[i].name, want[i].first);
      EXPECT_EQ(got[i].orgsize, want[i].second);
      EXPECT_EQ(dosdate(got[i].datum, got[i].uhrzeit), "20240229.135742");
    }
  }
}

// Every fixture cut at each length, and with each byte flipped, ends its
// listing: no read outside the window (ASan), no endless walk.
TEST_F(Archive, TruncatedAndFlippedArchivesEndCleanly)
{
  const std::string zip = zipstored({{"a.txt", "abc"}, {"dir/sub/b.txt", "xy"}});
  const std::string fixtures[] = {arc(false), arc(true), zoo(), dwc(), hyp(), sqz(), rar(), lzh(), zip,
                                  mzstub(zip), tarheader("x", "1 ", "0") + std::string(512, 'x')};
  const std::string fn = dir / "cut";
  std::size_t lists = 0;
  for (const std::string& f : fixtures) {
    // Runs from the empty file up to and including the whole fixture.
    for (std::size_t n = 0; n <= f.size(); ++n) {
      put("cut", f.substr(0, n));
      const int8_t kind = arctype(fn);
      // A member takes at least one byte, so a listing can never be longer than the file. A walk
      // that goes round in circles runs into the cap in list() and fails here.
      EXPECT_LE(list(fn, kind).size(), n);
      ++lists;
    }
    for (std::size_t i = 0; i < f.size(); ++i) {
      std::string g = f;
      // Inverts all eight bits of one byte at a time, so sizes, offsets, counts and signatures
      // each take a wrong value in turn. The kind is determined anew, as the change may hit the
      // signature.
      g[i] = static_cast<char>(g[i] ^ 0xFF);
      put("cut", g);
      EXPECT_LE(list(fn, arctype(fn)).size(), g.size());
      ++lists;
    }
  }
  // Guards against loops that hardly ran: the tar fixture of 1024 bytes alone gives 1025 cuts and
  // 1024 flips.
  EXPECT_GT(lists, 1000u);
}

}  // namespace
}  // namespace dunrik
