// Unpacking with the real unzip, arj, lhasa and tar: named files land in the
// target directory, and archives whose members lead outside it ("../x",
// absolute names, links) are not unpacked at all, whatever the configured
// unpacker would do with them.
#include "app/unpack.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <tuple>
#include <string>
#include <vector>

#include "../platform/scratch.h"
#include "base/crc.h"
#include "base/resets.h"
#include "base/upcalls.h"
#include "base/settings.h"
#include "../ui/english_texts.h"
#include "../base/basefakes.h"

namespace dunrik {
namespace {

namespace fs = std::filesystem;

using test::slurp;
int sh(const std::string& cmd) { return std::system(("(" + cmd + ") >/dev/null 2>&1").c_str()); }
bool have(const char* prog) { return sh(std::string("command -v ") + prog) == 0; }
void replacebytes(std::string& d, const std::string& a, const std::string& b)
{
  ASSERT_EQ(a.size(), b.size());
  bool any = false;
  for (auto p = d.find(a); p != std::string::npos; p = d.find(a, p + 1)) {
    d.replace(p, a.size(), b);
    any = true;
  }
  ASSERT_TRUE(any) << a;
}

uint16_t crc16(const std::string& s)
{
  uint16_t crc = 0;
  for (unsigned char c : s) {
    crc ^= c;
    for (int i = 0; i < 8; ++i) crc = (crc & 1) ? (crc >> 1) ^ 0xA001 : crc >> 1;
  }
  return crc;
}
std::string le(uint32_t v, int n)
{
  std::string s;
  for (int i = 0; i < n; ++i) s += static_cast<char>(v >> (8 * i));
  return s;
}
// An LZH archive with stored members (method -lh0-, level 0 headers), as
// the lister and lhasa read it.
std::string lzh(const std::vector<std::pair<std::string, std::string>>& members)
{
  std::string a;
  for (const auto& [name, data] : members) {
    std::string h = "-lh0-" + le(static_cast<uint32_t>(data.size()), 4) + le(static_cast<uint32_t>(data.size()), 4) +
                    le(0x58A16000, 4) + '\x20' + '\0' + static_cast<char>(name.size()) + name + le(crc16(data), 2);
    uint8_t sum = 0;
    for (unsigned char c : h) sum = static_cast<uint8_t>(sum + c);
    a += static_cast<char>(h.size()) + std::string(1, static_cast<char>(sum)) + h + data;
  }
  return a + '\0';
}

// ARJ local header of the first member: renames it and fixes the header CRC.
void arjrename(std::string& d, const std::string& from, const std::string& to)
{
  std::size_t main = 4 + (static_cast<uint8_t>(d[2]) | static_cast<uint8_t>(d[3]) << 8);
  std::size_t pos = main + 4 + 2;  // the main header's CRC and its empty extended header
  std::size_t size = static_cast<uint8_t>(d[pos + 2]) | static_cast<uint8_t>(d[pos + 3]) << 8;
  std::string h = d.substr(pos + 4, size);
  replacebytes(h, from, to);
  d.replace(pos + 4, size, h);
  d.replace(pos + 4 + size, 4, le(~updcrc32block(h.data(), h.size(), 0xFFFFFFFFu), 4));
}

class Unpack : public ::testing::Test {
 protected:
  void SetUp() override
  {
    saved = ownpath;
    savedcwd = fs::current_path();
    ownpath = dir.path() + "prog/";
    fs::create_directories(ownpath);
    resetall();
    target = dir.path() + "prog/target/";
    fs::create_directories(target);
    outside = dir.path() + "prog/x";
    fakescreen().tfehler_ = [this](const std::string& t, int) { errors.push_back(t); };
    fakescreen().rfehler1_ = [this](int nr, const std::string& s) { errors.push_back(std::to_string(nr) + " " + s); };
    // Every unpacker first leaves a marker, so a test sees whether it ran.
    marker = dir.path() + "RAN";
    unpacker.unzip = "touch '" + marker + "'; unzip -o $ARCHIV $DATEI";
    unpacker.unarj = "touch '" + marker + "'; arj e -y $ARCHIV $DATEI";
    unpacker.unlzh = "touch '" + marker + "'; lhasa e $ARCHIV $DATEI";
    dir.put("src/NODE.TXT", "nodelist data\n");
    dir.put("src/zz/x", "payload\n");
  }
  void TearDown() override
  {
    ownpath = saved;
    resetall();
    // The extraction leaves the working directory in the scratch directory,
    // which goes with the test.
    fs::current_path(savedcwd);
  }
  bool ran() { return fs::exists(marker); }
  void checkrefused(const std::string& archive, const std::string& what)
  {
    fs::remove(marker);
    errors.clear();
    EXPECT_FALSE(uniextract(archive, target, "*")) << what;
    EXPECT_FALSE(ran()) << what;
    EXPECT_FALSE(fs::exists(outside)) << what;
    EXPECT_FALSE(fs::exists(dir.path() + "outside/x")) << what;
    EXPECT_EQ(errors.size(), 1u) << what;
  }
  // A name as long as the absolute path it becomes in the patched archive.
  std::string abspath() { return dir.path() + "outside/x"; }
  std::string longname() { return std::string(abspath().size(), 'a'); }

  test::Scratch dir;
  std::string saved, target, outside, marker;
  fs::path savedcwd;
  std::vector<std::string> errors;
};

TEST_F(Unpack, RealArchiversUnpackIntoTheTarget)
{
  test::EnglishTexts texts;
  if (!have("zip") || !have("unzip") || !have("arj") || !have("lhasa") || !have("tar")) GTEST_SKIP() << "archivers missing";
  const std::string s = dir.path() + "src";
  ASSERT_EQ(sh("cd " + s + " && zip -q ../a.zip NODE.TXT && arj a -y ../a.arj NODE.TXT && tar -cf ../a.tar NODE.TXT"), 0);
  // lhasa gives the names of DOS archives in lower case.
  dir.put("a.lzh", lzh({{"node.txt", "nodelist data\n"}}));
  ASSERT_EQ(sh("lhasa t " + dir.path() + "a.lzh"), 0);

  struct Case {
    const char* file;
    int8_t kind;
    const char* member;
  };
  for (const Case& c : {Case{"a.zip", arcZIP, "NODE.TXT"}, Case{"a.arj", arcARJ, "NODE.TXT"},
                        Case{"a.lzh", arcLZH, "node.txt"}, Case{"a.tar", arcTAR, "NODE.TXT"}}) {
    const std::string a = dir.path() + c.file;
    EXPECT_EQ(archivekind(a), c.kind) << c.file;
    fs::remove(target + c.member);
    EXPECT_TRUE(uniextract(a, target, c.member)) << c.file;
    EXPECT_EQ(slurp(target + c.member), "nodelist data\n") << c.file;
    EXPECT_EQ(fs::current_path().string() + "/", ownpath) << c.file;
  }
  EXPECT_TRUE(errors.empty());
  // A file the archive does not hold: the unpacker runs, the file is missing.
  EXPECT_FALSE(uniextract(dir.path() + "a.zip", target, "OTHER.TXT"));
  EXPECT_EQ(errors, std::vector<std::string>{"File(s) not unpacked correctly!"});
}

TEST_F(Unpack, MembersLeadingOutsideAreRefused)
{
  if (!have("zip") || !have("arj") || !have("tar")) GTEST_SKIP() << "archivers missing";
  const std::string s = dir.path() + "src";
  dir.put("src/Qx", "payload\n");
  dir.put("src/zzzx", "payload\n");
  dir.put("src/" + longname(), "payload\n");
  dir.put("outside/x", "payload\n");

  // zip: "../x" and an absolute name, patched into archives zip made.
  ASSERT_EQ(sh("cd " + s + " && zip -q -0 ../up.zip zz/x && zip -q -0 ../abs.zip " + longname()), 0);
  std::string z = slurp(dir.path() + "up.zip");
  replacebytes(z, "zz/x", "../x");
  dir.put("up.zip", z);
  z = slurp(dir.path() + "abs.zip");
  replacebytes(z, longname(), abspath());
  dir.put("abs.zip", z);
  // arj, the same.
  ASSERT_EQ(sh("cd " + s + " && arj a -y ../up.arj zzzx && arj a -y ../abs.arj " + longname()), 0);
  std::string j = slurp(dir.path() + "up.arj");
  arjrename(j, "zzzx", "../x");
  dir.put("up.arj", j);
  j = slurp(dir.path() + "abs.arj");
  arjrename(j, longname(), abspath());
  dir.put("abs.arj", j);
  ASSERT_EQ(sh("arj t " + dir.path() + "up.arj"), 0);
  // tar keeps both kinds of names with -P.
  fs::create_directories(s + "/sub");
  ASSERT_EQ(sh("cd " + s + "/sub && tar -P -cf ../../up.tar ../zz/x && tar -P -cf ../../abs.tar " + abspath()), 0);
  ASSERT_EQ(sh("cd " + s + " && ln -s /etc link && tar -cf ../link.tar link"), 0);
  fs::remove(dir.path() + "outside/x");
  // LZH.
  dir.put("up.lzh", lzh({{"ok", "1"}, {"..\\x", "payload\n"}}));
  dir.put("abs.lzh", lzh({{abspath(), "payload\n"}}));
  dir.put("link.lzh", lzh({{"link|/etc", ""}}));

  for (const char* a : {"up.zip", "abs.zip", "up.arj", "abs.arj", "up.tar", "abs.tar", "link.tar", "up.lzh", "abs.lzh",
                        "link.lzh"})
    checkrefused(dir.path() + a, a);

  // Damaged headers: refused as well.
  ASSERT_EQ(sh("cd " + s + " && tar -cf ../good.tar NODE.TXT"), 0);
  dir.put("bad.tar", slurp(dir.path() + "good.tar").substr(0, 700));  // cut inside the data
  std::string zz = slurp(dir.path() + "up.zip");
  zz.resize(zz.size() - 30);
  dir.put("bad.zip", zz + std::string(30, 'x'));
  checkrefused(dir.path() + "bad.tar", "bad.tar");
  checkrefused(dir.path() + "bad.zip", "bad.zip");

  // A file name argument leading outside, and one with shell syntax.
  ASSERT_EQ(sh("cd " + s + " && zip -q ../a.zip NODE.TXT"), 0);
  fs::remove(marker);
  EXPECT_FALSE(uniextract(dir.path() + "a.zip", target, "../NODE.TXT"));
  EXPECT_FALSE(ran());
  EXPECT_FALSE(uniextract(dir.path() + "a.zip", target, "NODE.TXT;touch PWNED"));
  EXPECT_TRUE(ran());
  EXPECT_FALSE(fs::exists(target + "PWNED"));
}

TEST_F(Unpack, CommandsByKind)
{
  std::string cmd;
  unpacker.unzip = "junk";
  EXPECT_TRUE(getdecomp(arcTAR, cmd));
  EXPECT_EQ(cmd, "tar --no-unquote -xvf $ARCHIV $DATEI");
  EXPECT_TRUE(getdecomp(arcUC2, cmd));
  EXPECT_EQ(cmd, "uc e $ARCHIV $DATEI");
  EXPECT_TRUE(getdecomp(arcARJ, cmd));
  for (int8_t t : {0, -4, 13}) {
    EXPECT_FALSE(getdecomp(t, cmd));
    EXPECT_EQ(cmd, "");
  }
  EXPECT_TRUE(errors.empty());
  EXPECT_FALSE(getdecomp(arcZIP, cmd));
  unpacker.unrar = "unrar x $archiv";
  EXPECT_FALSE(getdecomp(arcRAR, cmd));
  unpacker.unlzh = "lha e $archiv $datei";  // letter case does not matter
  EXPECT_TRUE(getdecomp(arcLZH, cmd));
  EXPECT_EQ(errors, (std::vector<std::string>{"8 ZIP", "8 RAR"}));

  // No archive: nothing runs.
  dir.put("plain.txt", std::string(600, 'x'));
  EXPECT_FALSE(uniextract(dir.path() + "plain.txt", target, "*"));
  EXPECT_FALSE(ran());
}

// The default ZIP unpacker names pkunzip; where that is missing and unzip
// is there, unzip unpacks. An unpacker that is not installed is named, and
// nothing runs.
TEST_F(Unpack, AMissingUnpackerGivesWayOrIsNamed)
{
  if (!have("zip") || !have("unzip") || have("pkunzip")) GTEST_SKIP() << "zip, unzip or pkunzip";
  std::string cmd;
  unpacker.unzip = "pkunzip $ARCHIV $DATEI";
  EXPECT_TRUE(getdecomp(arcZIP, cmd));
  EXPECT_EQ(cmd, "unzip -o $ARCHIV $DATEI");
  ASSERT_EQ(sh("cd " + dir.path() + "src && zip -q ../a.zip NODE.TXT"), 0);
  EXPECT_TRUE(uniextract(dir.path() + "a.zip", target, "NODE.TXT"));
  EXPECT_EQ(slurp(target + "NODE.TXT"), "nodelist data\n");
  EXPECT_TRUE(errors.empty());

  fs::remove(target + "NODE.TXT");
  unpacker.unzip = "no-such-unzip $ARCHIV $DATEI";
  EXPECT_TRUE(getdecomp(arcZIP, cmd));  // configured as it is
  EXPECT_EQ(cmd, unpacker.unzip);
  EXPECT_TRUE(errors.empty());
  EXPECT_FALSE(uniextract(dir.path() + "a.zip", target, "NODE.TXT"));
  EXPECT_FALSE(unpackentry(dir.path() + "a.zip", arcZIP, target, "NODE.TXT"));
  EXPECT_EQ(errors, (std::vector<std::string>{"1451 no-such-unzip", "1451 no-such-unzip"}));
  EXPECT_FALSE(fs::exists(target + "NODE.TXT"));
}

TEST(UnpackNames, SafeMemberNames)
{
  for (const char* ok : {"x", "a/b", "a\\b", "..x", "x..", "a/..b/c", "./x"}) EXPECT_TRUE(safemembername(ok)) << ok;
  for (const char* bad : {"", "/x", "\\x", "../x", "a/../../x", "..\\x", "C:x", "c:\\x", "a/..", "..", "a\xFF..\xFFx"})
    EXPECT_FALSE(safemembername(bad)) << bad;
}

// The archive viewer's single entry: a recording unpacker gets the archive
// and the entry each as one argument, whatever they hold, and nothing of
// them runs; names that could leave the directory never reach it.
TEST_F(Unpack, OneEntryReachesTheUnpackerAsOneWord)
{
  if (!have("zip")) GTEST_SKIP() << "zip missing";
  const std::string rec = dir.path() + "rec.sh", log = dir.path() + "rec.log";
  dir.put("rec.sh", "for a in \"$@\"; do printf '%s|' \"$a\" >> '" + log + "'; done; echo >> '" + log + "'\n");
  unpacker.unzip = "sh '" + rec + "' $ARCHIV $DATEI";
  const std::string s = dir.path() + "src";
  const std::string archive = dir.path() + "a b;touch PWNED0.zip";
  ASSERT_EQ(sh("cd " + s + " && zip -q '../a b;touch PWNED0.zip' NODE.TXT"), 0);
  const std::string names[] = {"a b;touch PWNED1", "x$(touch PWNED2)", "`touch PWNED3`", "it's \"q\""};
  for (const std::string& n : names) {
    fs::remove(log);
    EXPECT_TRUE(unpackentry(archive, arcZIP, target, n)) << n;
    EXPECT_EQ(slurp(log), archive + "|" + n + "|\n") << n;
  }
  for (const char* p : {"PWNED0", "PWNED1", "PWNED2", "PWNED3"}) {
    EXPECT_FALSE(fs::exists(target + p)) << p;
    EXPECT_FALSE(fs::exists(dir.path() + p)) << p;
  }
  // Refused names: nothing runs. An unpacker the program does not know
  // gets no name it might read as a pattern, an option or a list.
  fs::remove(log);
  EXPECT_EQ(extractentry(archive, arcZIP, target, "*").how, EntryUnpack::patternname);
  EXPECT_EQ(extractentry(archive, arcZIP, target, "a?").how, EntryUnpack::patternname);
  EXPECT_EQ(extractentry(archive, arcZIP, target, "-x").how, EntryUnpack::optionname);
  EXPECT_EQ(extractentry(archive, arcZIP, target, "@list").how, EntryUnpack::listname);
  for (const std::string& bad : {std::string(), std::string("."), std::string(".."), std::string("a/../../b"),
                                 std::string("/etc/passwd"), std::string("a\nb"), std::string("a\x01" "b"),
                                 std::string("a\0b", 3), std::string("a\x7f")}) {
    EXPECT_FALSE(safeentryname(bad)) << bad;
    EXPECT_FALSE(unpackentry(archive, arcZIP, target, bad)) << bad;
  }
  EXPECT_FALSE(fs::exists(log));
}

// A hostile zip ("../x" and an absolute member) is not unpacked at all by
// the viewer's entry unpacking, with the real unzip configured.
TEST_F(Unpack, HostileZipLeavesNothingOutside)
{
  if (!have("zip") || !have("unzip")) GTEST_SKIP() << "zip missing";
  const std::string s = dir.path() + "src";
  dir.put("src/" + longname(), "payload\n");
  ASSERT_EQ(sh("cd " + s + " && zip -q -0 ../h.zip zz/x " + longname()), 0);
  std::string z = slurp(dir.path() + "h.zip");
  replacebytes(z, "zz/x", "../x");
  replacebytes(z, longname(), abspath());
  dir.put("h.zip", z);
  for (const char* entry : {"x", "outside"}) {
    EXPECT_EQ(extractentry(dir.path() + "h.zip", arcZIP, target, entry).how, EntryUnpack::outside) << entry;
    EXPECT_FALSE(unpackentry(dir.path() + "h.zip", arcZIP, target, entry)) << entry;
    EXPECT_FALSE(ran());
  }
  EXPECT_FALSE(fs::exists(dir.path() + "prog/x"));
  EXPECT_FALSE(fs::exists(abspath()));
  // Its listing shows the members as they are.
  ArchRec ar;
  openarchive(dir.path() + "h.zip", 0, ar);
  ASSERT_FALSE(ar.ende);
  EXPECT_EQ(ar.path + ar.name, "..\\x");
}

// Member names that read like options of the real unpackers reach them as
// names: tar does not run "--to-command", unzip takes no "-d..", arj no
// "-ht..", and each file lands in the target under its own name, from the
// viewer's single entry and from a named unpack alike.
TEST_F(Unpack, NamesLikeOptionsStayNames)
{
  test::EnglishTexts texts;
  if (!have("zip") || !have("unzip") || !have("arj") || !have("tar")) GTEST_SKIP() << "archivers missing";
  const std::string s = dir.path() + "src";
  dir.put("src/--to-command=touch PWNED", "t\n");
  dir.put("src/-d..", "d\n");
  dir.put("src/-ht..", "h\n");
  dir.put("src/a*b", "star\n");
  dir.put("src/aXb", "other\n");
  ASSERT_EQ(sh("cd " + s + " && tar -cf ../h.tar -- '--to-command=touch PWNED' && zip -q ../h.zip -- -d.. 'a*b' aXb"
               " && arj a -y ../h.arj -- -ht.."), 0);
  unpacker.unzip = "pkunzip $ARCHIV $DATEI";  // the unzip fallback
  struct Case {
    const char* file;
    int8_t kind;
    const char* member;
    const char* data;
  };
  for (bool single : {true, false})
    for (const Case& c : {Case{"h.tar", arcTAR, "--to-command=touch PWNED", "t\n"}, Case{"h.zip", arcZIP, "-d..", "d\n"},
                          Case{"h.zip", arcZIP, "a*b", "star\n"}, Case{"h.arj", arcARJ, "-ht..", "h\n"}}) {
      fs::remove_all(target);
      fs::create_directories(target);
      const std::string a = dir.path() + c.file;
      if (single) {
        EXPECT_TRUE(unpackentry(a, c.kind, target, c.member)) << c.member;
      } else {
        EXPECT_TRUE(uniextract(a, target, c.member)) << c.member;
      }
      EXPECT_EQ(slurp(target + c.member), c.data) << c.member;
      // Nothing else arrived: no command ran, no other member came along.
      EXPECT_EQ(std::distance(fs::directory_iterator(target), fs::directory_iterator()), 1) << c.member;
      for (const char* p : {"PWNED", "a*b", "aXb", "-d..", "-ht..", "NEUES.DAT"}) {
        EXPECT_FALSE(fs::exists(dir.path() + "prog/" + p)) << c.member << " " << p;
        EXPECT_FALSE(fs::exists(dir.path() + p)) << c.member << " " << p;
      }
    }
  EXPECT_TRUE(errors.empty());
}

// A member's name is always the name of that one member, for the real
// unzip, tar, lhasa and arj, from the viewer's single entry and from a
// named unpack (a nodelist's) alike: "*", "?", "[ab]" and "x\\y" unpack
// only themselves; a name arj or lhasa would read as a list of names or a
// pattern is refused with its reason. Whatever happens, the canary in the target
// directory keeps its text and no other file appears there.
TEST_F(Unpack, EveryMemberNameIsTheNameOfOneMember)
{
  test::EnglishTexts texts;
  if (!have("zip") || !have("unzip") || !have("arj") || !have("tar") || !have("lhasa") || !have("python3"))
    GTEST_SKIP() << "archivers missing";
  // zip and tar hold every name as it is; an arj archive gets its first
  // member's name patched in.
  const std::string s = dir.path() + "src";
  ASSERT_EQ(sh("cd " + s + " && python3 -c \"import sys, tarfile, zipfile, io\n"
               "names = ['*', '?', '[ab]', 'a', 'b', 'x\\\\y', 'canary.txt', 'lst']\n"
               "names += ['a' + chr(92) + 'b', 'a' + chr(92) * 2 + 'b']\n"
               "z = zipfile.ZipFile('../w.zip', 'w')\n"
               "t = tarfile.open('../w.tar', 'w')\n"
               "for n in names:\n"
               "  z.writestr(n, 'member ' + n + '\\\\n')\n"
               "  i = tarfile.TarInfo(n); d = ('member ' + n + '\\\\n').encode(); i.size = len(d)\n"
               "  t.addfile(i, io.BytesIO(d))\n"
               "z.close(); t.close()\n\""),
            0);
  dir.put("w.lzh", lzh({{"*", "member *\n"}, {"[ab]", "member [ab]\n"}, {"canary.txt", "member canary.txt\n"}}));
  dir.put("src/Xlst", "member !lst\n");
  dir.put("src/aXb", "member a*b\n");
  dir.put("src/Y", "member ?\n");
  dir.put("src/canary.txt", "member canary.txt\n");
  for (const char* m : {"Xlst", "aXb", "Y"})
    ASSERT_EQ(sh("cd " + s + " && arj a -y ../" + m + ".arj " + m + " canary.txt"), 0) << m;
  for (const auto& [file, from, to] : {std::tuple{"Xlst.arj", "Xlst", "!lst"}, std::tuple{"aXb.arj", "aXb", "a*b"},
                                       std::tuple{"Y.arj", "Y", "?"}}) {
    std::string d = slurp(dir.path() + file);
    arjrename(d, from, to);
    dir.put(file, d);
  }
  ASSERT_EQ(sh("arj t " + dir.path() + "Xlst.arj"), 0);

  struct Case {
    const char* archive;
    int8_t kind;
    const char* member;
    EntryUnpack how;
    const char* box;  // the refusal's box
  };
  const Case cases[] = {
      {"w.zip", arcZIP, "*", EntryUnpack::done, ""},
      {"w.zip", arcZIP, "?", EntryUnpack::done, ""},
      {"w.zip", arcZIP, "[ab]", EntryUnpack::done, ""},
      {"w.zip", arcZIP, "x\\y", EntryUnpack::done, ""},
      {"w.tar", arcTAR, "*", EntryUnpack::done, ""},
      {"w.tar", arcTAR, "[ab]", EntryUnpack::done, ""},
      // GNU tar would read "\b" in a name as an escape, and "\\" as one backslash.
      {"w.tar", arcTAR, "a\\b", EntryUnpack::done, ""},
      {"w.tar", arcTAR, "a\\\\b", EntryUnpack::done, ""},
      {"w.lzh", arcLZH, "[ab]", EntryUnpack::done, ""},
      // lhasa (often what "lha" starts) reads "*" and "?" as patterns.
      {"w.lzh", arcLZH, "*", EntryUnpack::patternname,
       "The unpacker lhasa would read the name \"*\" as a pattern that matches other entries too; it was not unpacked."},
      {"Xlst.arj", arcARJ, "!lst", EntryUnpack::listname,
       "The unpacker arj would read the name \"!lst\" as a file listing the entries to unpack; it was not unpacked."},
      {"aXb.arj", arcARJ, "a*b", EntryUnpack::patternname,
       "The unpacker arj would read the name \"a*b\" as a pattern that matches other entries too; it was not unpacked."},
      {"Y.arj", arcARJ, "?", EntryUnpack::patternname,
       "The unpacker arj would read the name \"?\" as a pattern that matches other entries too; it was not unpacked."},
  };
  std::vector<std::string> boxes;
  fakescreen().fehler_ = [&boxes](const std::string& t) { boxes.push_back(t); };
  // What the unpacker itself wrote, in its own directory: the entry alone.
  const std::string written = dir.path() + "written";
  for (std::string* t : {&unpacker.unzip, &unpacker.unarj, &unpacker.unlzh}) *t += "; ls -A >'" + written + "'";
  for (bool single : {true, false})
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.archive) + " " + c.member + (single ? " (entry)" : " (named)"));
      fs::remove(written);
      fs::remove_all(target);
      dir.put("prog/target/canary.txt", "keep\n");
      dir.put("prog/target/lst", "canary.txt\n");  // a list arj would read
      boxes.clear();
      errors.clear();
      fs::remove(marker);
      const std::string a = dir.path() + c.archive;
      if (single) {
        const EntryResult r = extractentry(a, c.kind, target, c.member);
        EXPECT_EQ(r.how, c.how);
        entryrefusal(r, c.member);
        EXPECT_EQ(boxes, *c.box ? std::vector<std::string>{c.box} : std::vector<std::string>{});
      } else {
        EXPECT_EQ(uniextract(a, target, c.member), c.how == EntryUnpack::done);
        EXPECT_EQ(errors, *c.box ? std::vector<std::string>{c.box} : std::vector<std::string>{});
      }
      if (c.kind != arcTAR) EXPECT_EQ(ran(), c.how == EntryUnpack::done);  // tar's command is fixed
      std::set<std::string> there, want{"canary.txt", "lst"};
      for (const auto& e : fs::directory_iterator(target)) there.insert(e.path().filename().string());
      if (c.how == EntryUnpack::done) {
        want.insert(c.member);
        EXPECT_EQ(slurp(target + c.member), "member " + std::string(c.member) + "\n");
        if (c.kind != arcTAR) EXPECT_EQ(slurp(written), std::string(c.member) + "\n");
      }
      EXPECT_EQ(there, want);
      EXPECT_EQ(slurp(target + "canary.txt"), "keep\n");
    }
}

// The unpacker works in a directory of its own: what it writes beside the
// entry asked for (another member the template names, a file it makes)
// never reaches the target directory.
TEST_F(Unpack, OnlyTheEntryAskedForReachesTheTarget)
{
  if (!have("zip") || !have("unzip")) GTEST_SKIP() << "zip missing";
  dir.put("src/canary.txt", "from the archive\n");
  ASSERT_EQ(sh("cd " + dir.path() + "src && zip -q ../c.zip NODE.TXT canary.txt"), 0);
  unpacker.unzip = "unzip -o $ARCHIV $DATEI canary.txt; echo made > EXTRA";
  dir.put("prog/target/canary.txt", "keep\n");
  EXPECT_TRUE(uniextract(dir.path() + "c.zip", target, "NODE.TXT"));
  EXPECT_EQ(slurp(target + "NODE.TXT"), "nodelist data\n");
  EXPECT_EQ(slurp(target + "canary.txt"), "keep\n");
  EXPECT_FALSE(fs::exists(target + "EXTRA"));
  // Nothing of the unpacker's own directory is left behind.
  std::set<std::string> there;
  for (const auto& e : fs::directory_iterator(target)) there.insert(e.path().filename().string());
  EXPECT_EQ(there, (std::set<std::string>{"NODE.TXT", "canary.txt"}));
}

// An entry inside a folder unpacks with the unzip fallback and with tar;
// every refusal names its reason.
TEST_F(Unpack, FolderEntriesAndReasons)
{
  test::EnglishTexts texts;
  if (!have("zip") || !have("unzip") || !have("tar")) GTEST_SKIP() << "archivers missing";
  const std::string s = dir.path() + "src";
  dir.put("src/dir/good2.txt", "good\n");
  ASSERT_EQ(sh("cd " + s + " && zip -q ../f.zip dir/good2.txt && tar -cf ../f.tar dir/good2.txt"), 0);
  unpacker.unzip = "pkunzip $ARCHIV $DATEI";
  for (const char* a : {"f.zip", "f.tar"}) {
    fs::remove_all(target + "dir");
    const EntryResult r = extractentry(dir.path() + a, archivekind(dir.path() + a), target, "dir/good2.txt");
    EXPECT_EQ(r.how, EntryUnpack::done) << a;
    EXPECT_EQ(slurp(r.file), "good\n") << a;
  }
  std::vector<std::string> boxes;
  fakescreen().fehler_ = [&boxes](const std::string& t) { boxes.push_back(t); };
  struct Case {
    std::string archive, entry, unpacker;
    EntryUnpack how;
    std::string box;
  };
  const std::string zip = dir.path() + "f.zip";
  for (const Case& c : {
           Case{zip, "dir/other.txt", "", EntryUnpack::nomatch,
                "The unpacker unzip found nothing named \"dir/other.txt\" in the archive; nothing was unpacked."},
           Case{zip, "dir/good2.txt", "false $ARCHIV $DATEI", EntryUnpack::failed,
                "The unpacker false failed (exit code 1); the entry was not unpacked."},
           Case{zip, "-x", "sh -c : $ARCHIV $DATEI", EntryUnpack::optionname,
                "The unpacker sh would take the name as one of its options; it was not unpacked."},
           Case{zip, "a/../../x", "", EntryUnpack::badname,
                "The entry's name \"a/../../x\" cannot go to an unpacker; it was not unpacked."},
       }) {
    unpacker.unzip = c.unpacker.empty() ? "pkunzip $ARCHIV $DATEI" : c.unpacker;
    fs::remove_all(target + "dir");
    boxes.clear();
    const EntryResult r = extractentry(c.archive, arcZIP, target, c.entry);
    EXPECT_EQ(r.how, c.how) << c.entry;
    entryrefusal(r, c.entry);
    EXPECT_EQ(boxes, std::vector<std::string>{c.box}) << c.entry;
  }
  // A target directory the unpacker cannot work in is named.
  unpacker.unzip = "pkunzip $ARCHIV $DATEI";
  boxes.clear();
  const EntryResult r = extractentry(zip, arcZIP, dir.path() + "missing", "dir/good2.txt");
  EXPECT_EQ(r.how, EntryUnpack::nodir);
  entryrefusal(r, "dir/good2.txt");
  EXPECT_EQ(boxes, std::vector<std::string>{"The unpacker could not work in a directory of its own in " + dir.path() +
                                            "missing; nothing was unpacked."});
  EXPECT_FALSE(fs::exists(dir.path() + "missing"));
  // Something in the entry's place (a directory of its name, a file where
  // its folder goes) is told as such; it stays as it was.
  for (const auto& [way, box] : {std::pair{"dir/good2.txt/", "Access denied"}, std::pair{"dir", "Invalid directory"}}) {
    fs::remove_all(target + "dir");
    if (std::string(way).back() == '/')
      fs::create_directories(target + way);
    else
      dir.put(std::string("prog/target/") + way, "in the way\n");
    boxes.clear();
    const EntryResult w = extractentry(zip, arcZIP, target, "dir/good2.txt");
    EXPECT_EQ(w.how, EntryUnpack::notplaced) << way;
    entryrefusal(w, "dir/good2.txt");
    EXPECT_EQ(boxes, std::vector<std::string>{"The entry could not be put at " + target + "dir/good2.txt (" + box +
                                              "); nothing was unpacked."});
    EXPECT_TRUE(fs::is_directory(target + "dir/good2.txt") || slurp(target + "dir") == "in the way\n") << way;
  }
}

}  // namespace
}  // namespace dunrik
