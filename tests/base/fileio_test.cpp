/*
 * Exercises the file helpers on real files in scratch directories, with PATH, the working
 * directory and temppath set up by the tests that depend on them. Many expectations rest on names
 * being found whatever their case and with either kind of slash. Failures come from missing files
 * and directories or, for writes, from a FaultyFileEnv put in force for a moment. The pending I/O
 * result and temppath outlast a single call, so tests that depend on them drain or reset them.
 */
#include "base/fileio.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <filesystem>
#include <functional>
#include <optional>
#include <regex>
#include <stdexcept>

#include "../platform/scratch.h"
#include "../ui/english_texts.h"
#include "base/settings.h"
#include "platform/fileenv.h"
#include "platform/find.h"
#include "platform/system.h"

namespace dunrik {
namespace {

using test::Scratch;

std::string cwd()
{
  char buf[PATH_MAX];
  return ::getcwd(buf, sizeof buf);
}

// The working directory with one trailing slash (the root has it already).
std::string cwdslash()
{
  const std::string d = cwd();
  return d.back() == '/' ? d : d + "/";
}

TEST(FileIo, FsplitCases)
{
  // The extension begins at the last dot of the name, so dots in a directory do not count:
  // "C:\A.B\X.TAR.GZ" splits into "C:\A.B\", "X.TAR" and ".GZ". The directory keeps its final
  // separator or drive colon, which means the three parts joined give the path back.
  struct {
    const char *path, *dir, *name, *ext;
  } cases[] = {
      {"C:\\A.B\\X.TAR.GZ", "C:\\A.B\\", "X.TAR", ".GZ"},
      {"README", "", "README", ""},
      {"A.BC.B", "", "A.BC", ".B"},
      {"C:X.PP", "C:", "X", ".PP"},
      {"/home/u/.dunrik/mpuffer.0", "/home/u/.dunrik/", "mpuffer", ".0"},
      {"AUTOEXEC\\", "AUTOEXEC\\", "", ""},
      {"", "", "", ""},
  };
  for (auto& c : cases) {
    std::string d, n, e;
    fsplit(c.path, d, n, e);
    EXPECT_EQ(d, c.dir) << c.path;
    EXPECT_EQ(n, c.name) << c.path;
    EXPECT_EQ(e, c.ext) << c.path;
  }
  EXPECT_EQ(getbarefilename("C:\\A.B\\X.TAR.GZ"), "X.TAR");
}

TEST(FileIo, DirectorySeparators)
{
  // The separator added follows the path: "/var/spool" gets a slash, the bare "AUTOEXEC" a
  // backslash. An empty path stays empty, and a drive alone becomes the working directory.
  struct {
    std::string in, out;
  } cases[] = {
      {"", ""}, {"AUTOEXEC\\", "AUTOEXEC\\"}, {"AUTOEXEC", "AUTOEXEC\\"},
      {"/var/spool", "/var/spool/"}, {"/var/spool/", "/var/spool/"},
      {"C:", cwdslash()}, {"d:", cwdslash()},
  };
  for (auto& c : cases) EXPECT_EQ(adddirsepa(c.in), c.out) << c.in;
  // Unlike adddirsepa, this one turns an empty text into a separator.
  EXPECT_EQ(includetrailingpathdelimiter(""), "\\");
  EXPECT_EQ(includetrailingpathdelimiter("X"), "X\\");
  EXPECT_EQ(includetrailingpathdelimiter("X\\"), "X\\");
  std::string fn = "X.TXT";
  adddir(fn, "SPOOL");
  EXPECT_EQ(fn, "SPOOL\\X.TXT");
  // The name has a directory by now, so a second adddir leaves it alone.
  adddir(fn, "OTHER");
  EXPECT_EQ(fn, "SPOOL\\X.TXT");
}

// The texts come in the language of the open language file; without one
// (the command-line tools) in English. A code without text gives the
// caller's own.
TEST(FileIo, IoErrorTexts)
{
  struct Case {
    const char* file;  // nullptr: none open
    int code;
    const char* want;
  };
  const Case cases[] = {
      {nullptr, 2, "File not found"},
      {nullptr, 4, "Too many open files"},
      {nullptr, 101, "Disk full"},
      {"TAMRIX-D.RES", 2, "Datei nicht gefunden"},
      {"TAMRIX-D.RES", 5, "Zugriff verweigert"},
      {"TAMRIX-E.RES", 5, "Access denied"},
      {"TAMRIX-E.RES", 101, "Disk full"},
  };
  // A language file still open at this point would give its texts to the first three cases, which
  // expect none.
  if (resisopen()) closeresource();
  for (const Case& c : cases) {
    // Lives for one pass of the loop, so that each case starts without the file of the one before;
    // the check after the loop relies on this too.
    std::optional<test::BuildTexts> texts;
    if (c.file) texts.emplace(c.file);
    EXPECT_EQ(ioerror(c.code, "x"), c.want) << c.code << " " << (c.file ? c.file : "-");
    // The fallbacks differ, so equal results show that both codes of a pair have a text and share
    // it.
    EXPECT_EQ(ioerror(154, "x"), ioerror(156, "y"));
    EXPECT_EQ(ioerror(157, "x"), ioerror(158, "y"));
    for (int code : {6, 12, 100, 106, 151, 153, 155, 160, 161, 0, 1002})
      EXPECT_EQ(ioerror(code, "fallback"), "fallback") << code;
  }
  EXPECT_FALSE(resisopen());
}

TEST(FileIo, IoExceptThrowsThePendingError)
{
  Scratch s;
  // Drops an error that may still be pending; otherwise the next line would throw it.
  ioresult();
  EXPECT_NO_THROW(ioexcept<std::runtime_error>());
  DosFile f(s / "NONE");
  // The failed open does not throw by itself. It leaves the error pending until ioexcept turns it
  // into the exception type asked for.
  f.reset();
  try {
    ioexcept<std::runtime_error>();
    FAIL() << "no exception";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "File not found");
  }
  // A number without a text of its own is reported as a number.
  setioresult(1234);
  try {
    ioexcept<std::logic_error>();
    FAIL() << "no exception";
  } catch (const std::logic_error& e) {
    EXPECT_STREQ(e.what(), "I/O error #1234");
  }
}

TEST(FileIo, DosDeviceNames)
{
  for (const char* yes : {"lpt1", "COM9", "share$", "con", "NUL", "Prn", "aux"})
    EXPECT_TRUE(isdosdevice(yes)) << yes;
  // The whole name has to fit: "CONFIG" and "AUXI" merely begin like a device, and "LP1" lacks a
  // letter.
  for (const char* no : {"CONFIG", "", "PRINTER", "LP1", "AUXI"}) EXPECT_FALSE(isdosdevice(no)) << no;
}

TEST(FileIo, FindExecutableOverFixturePath)
{
  Scratch s;
  s.put("a/prog.com", "", 0755);
  s.put("b/prog.exe", "", 0755);
  s.put("b/tool", "", 0755);
  s.put("b/notexec", "", 0644);
  s.put("b/data.txt", "x", 0644);
  s.put("cwd/here", "", 0755);
  // The directory a comes before b, and cwd is in neither, so the results tell search order and an
  // unwanted look into the current directory apart.
  test::EnvGuard path("PATH", s / "a" + ":" + s / "b");
  test::CwdGuard cd(s / "cwd");

  // No file called copy exists here: the command comes back as typed, less its arguments.
  EXPECT_EQ(findexecutable("copy a b"), "copy");
  EXPECT_EQ(findexecutable("COPY"), "COPY");
  // prog.exe is sought along the whole list before prog.com.
  EXPECT_EQ(findexecutable("  prog /x"), s / "b/prog.exe");
  EXPECT_EQ(findexecutable("prog.com"), s / "a/prog.com");
  EXPECT_EQ(findexecutable("tool -v"), s / "b/tool");
  EXPECT_EQ(findexecutable("TOOL"), s / "b/tool");  // found whatever its case, not upper-cased
  // The file lies on the path, but mode 0644 gives it no execute bit.
  EXPECT_EQ(findexecutable("notexec"), "");
  EXPECT_EQ(findexecutable("here"), "");  // the current directory is not searched
  // A name with a directory is taken as it is, without a search.
  EXPECT_EQ(findexecutable(s / "cwd/here"), s / "cwd/here");
  EXPECT_TRUE(executableexists("prog"));
  EXPECT_FALSE(executableexists("nothing-of-that-name"));
  // findfile asks for no execute bit, so the 0644 file is found.
  EXPECT_EQ(findfile("data.txt"), s / "b/data.txt");
  EXPECT_EQ(findfile("here"), "");
  EXPECT_EQ(findfile(""), "");
}

TEST(FileIo, TempFileIsCreatedExclusivelyAndPrivately)
{
  Scratch s;
  std::string t = tempfile("");
  ASSERT_FALSE(t.empty());
  // rfind from position 0 can match at the very start alone, so a result of 0 means that the name
  // begins with the directory.
  EXPECT_EQ(t.rfind(basetemppath(), 0), 0u);
  EXPECT_TRUE(std::regex_match(t.substr(basetemppath().size()), std::regex("[0-9]{4}\\.tmp")));
  EXPECT_EQ(test::permsof(t), 0600u);
  // The first file still exists, which rules its name out for the second call.
  EXPECT_NE(tempfile(""), t);
  ::unlink(t.c_str());

  // A path that is no directory falls back to the temporary directory.
  EXPECT_EQ(tempextfile(s / "missing", "x", ".y").rfind(basetemppath(), 0), 0u);
  std::string mine = tempextfile(s.path(), "pp", ".$$$");
  EXPECT_TRUE(std::regex_match(mine.substr(s.path().size()), std::regex("pp[0-9]{4}\\.\\$\\$\\$")));

  // When every name of the pattern is taken the search ends with "".
  for (int i = 0; i < 10000; ++i) {
    // Four digits run from "full0000.t" to "full9999.t", so these 10000 files use up the whole
    // pattern.
    char n[16];
    std::snprintf(n, sizeof n, "full%04d.t", i);
    s.put(n);
  }
  EXPECT_EQ(tempextfile(s.path(), "full", ".t"), "");
}

// Temporary files go to the configured directory (spelled as the
// configuration has it); one that does not exist leaves the private one.
TEST(FileIo, TempFilesGoToTheConfiguredDirectory)
{
  Scratch s;
  temppath = s.path();
  std::string t = tempfile("");
  EXPECT_EQ(t.rfind(s.path(), 0), 0u);
  const std::string d = adddirsepa(s.path());
  std::filesystem::create_directories(d + "TEMP");
  temppath = d + "TEMP\\";
  // The final backslash of the setting comes back as a slash.
  EXPECT_EQ(basetemppath(), d + "TEMP/");
  temppath = d + "GONE/";
  EXPECT_EQ(basetemppath(), adddirsepa(privatetempdir()));
  // temppath is global: left set, it would still name this test's directory in later tests.
  temppath.clear();
}

TEST(FileIo, CreateMultipleDirectories)
{
  Scratch s;
  std::string a = s / "A", ab = s / "A\\B\\";
  EXPECT_EQ(createmultipledirectories(a + ";" + ab), "");
  EXPECT_TRUE(std::filesystem::is_directory(s / "A/B"));
  EXPECT_EQ(test::permsof(s / "A/B"), 0700u);
  EXPECT_EQ(createmultipledirectories(a + ";" + ab), "");  // existing ones are fine
  // No parents are made: the first entry that fails is returned.
  EXPECT_EQ(createmultipledirectories(s / "X\\Y;" + s / "Z"), s / "X\\Y");
  // Z would have been possible, but the entries after a failing one are not tried.
  EXPECT_FALSE(std::filesystem::exists(s / "Z"));
}

TEST(FileIo, MakeBakReplacesReadOnlyBackup)
{
  Scratch s;
  s.put("brief.txt", "new");
  // Mode 0444 must not keep the old backup from being replaced. Source and backup are asked for
  // below in another case than the one on disk.
  s.put("BRIEF.BAK", "old", 0444);
  EXPECT_TRUE(makebak(s / "BRIEF.TXT", ".bak"));
  EXPECT_EQ(test::slurp(s / "BRIEF.BAK"), "new");
  EXPECT_FALSE(std::filesystem::exists(s / "brief.txt"));
  EXPECT_FALSE(makebak(s / "BRIEF.TXT", ".BAK"));  // source gone
  s.put("x.pp", "x");
  EXPECT_TRUE(makebak(s / "X.PP", ".bak"));
  EXPECT_EQ(test::slurp(s / "X.BAK"), "x");  // the new name as spelled
}

TEST(FileIo, PathsAndEmptyDirectories)
{
  Scratch s;
  s.put("full/file.txt", "x");
  s.put("hidden/.dot", "x");
  s.put("onlydir/sub/file", "x");
  std::filesystem::create_directories(s / "empty");
  EXPECT_TRUE(ispath(""));
  EXPECT_TRUE(ispath(s / "FULL"));
  EXPECT_FALSE(ispath(s / "full\\file.txt"));
  EXPECT_FALSE(ispath(s / "missing"));
  // Only visible files count. A dot file or a subdirectory leaves the directory "empty", and so
  // does its absence, so true does not mean that it could be removed.
  struct {
    std::string dir;
    bool empty;
  } cases[] = {{s / "empty", true}, {s / "missing", true}, {s / "full", false},
               {s / "FULL\\", false}, {s / "hidden", true}, {s / "onlydir", true}};
  for (auto& c : cases) EXPECT_EQ(isemptydir(c.dir), c.empty) << c.dir;
}

TEST(FileIo, CopyFile)
{
  Scratch s;
  // 131089 bytes, twice 65536 and 17 over; exact.bin below has 65536 with no remainder. Between
  // them they cover a last piece that is partly filled and one that is full.
  std::string big(65536 * 2 + 17, 'q');
  s.put("src.bin", big, 0600);
  EXPECT_TRUE(copyfile(s / "SRC.BIN", s / "DEST.BIN"));
  EXPECT_EQ(test::slurp(s / "DEST.BIN"), big);
  EXPECT_EQ(test::permsof(s / "DEST.BIN"), 0600u);
  s.put("exact.bin", std::string(65536, 'e'));
  // The target held 131089 bytes before, and nothing of its longer text may remain.
  EXPECT_TRUE(copyfile(s / "exact.bin", s / "DEST.BIN"));
  EXPECT_EQ(test::slurp(s / "DEST.BIN").size(), 65536u);

  s.put("keep.txt", "precious");
  // The target must survive a copy whose source cannot be opened.
  EXPECT_FALSE(copyfile(s / "missing", s / "keep.txt"));
  EXPECT_EQ(test::slurp(s / "keep.txt"), "precious");
  EXPECT_FALSE(copyfile(s / "src.bin", s / "nodir/dest"));
  // The four are src.bin, DEST.BIN, exact.bin and keep.txt.
  EXPECT_EQ(s.entries(),
            4);  // no temporary file left behind
  s.put("empty.txt");
  // An empty source is a valid one: the target becomes empty and the result is true.
  EXPECT_TRUE(copyfile(s / "empty.txt", s / "keep.txt"));
  EXPECT_EQ(test::slurp(s / "keep.txt"), "");
}

// A file rewritten through a FileReplacement holds the old text or the new
// one, whatever fails, and no work file is left behind.
TEST(FileIo, FileReplacementLeavesOldOrNew)
{
  Scratch s;
  const std::string file = s / "f.cfg", work = s / "f.$$$";
  struct Case {
    const char* name;
    std::string work;                  // empty: a fresh name
    std::function<bool(FileReplacement&)> run;
    bool replaced;
  };
  // In "no commit" the result of write is negated: ok is false when the write succeeded, and the
  // replacement is then destroyed without a commit.
  const Case cases[] = {
      {"fresh name", "", [](FileReplacement& r) { return r.write("new") && r.commit(); }, true},
      {"given name with a leftover", work, [&](FileReplacement& r) { return r.write("new") && r.commit(); }, true},
      {"no commit", work, [](FileReplacement& r) { return !r.write("new"); }, false},
      {"full disk",
       "",
       [](FileReplacement& r) {
         // The faults are in force within this run alone. The replacement was opened before and is
         // destroyed after it, both in the normal environment.
         FaultyFileEnv env;
         ScopedFileEnv scope(env);
         env.failwrite(1, FaultyFileEnv::Fault::nospace);
         const bool ok = r.write("new") && r.commit();
         // The cause must still be readable from the object once write or commit has failed.
         EXPECT_EQ(r.error(), ENOSPC);
         return ok;
       },
       false},
      {"short write", "",
       [](FileReplacement& r) {
         FaultyFileEnv env;
         ScopedFileEnv scope(env);
         // A write that takes fewer bytes than asked has to end in false, or a cut text would
         // replace the old one.
         env.failwrite(1, FaultyFileEnv::Fault::shortwrite);
         return r.write("new text") && r.commit();
       },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Both files are put back for each case, since the one before may have replaced the first and
    // used up the second. Mode 0644 marks the old file, as the replacement asks for 0600.
    s.put("f.cfg", "old", 0644);
    s.put("f.$$$", "leftover");
    bool ok;
    {
      // The inner block ends the object's life before the checks: in the case without a commit its
      // destructor has to remove the work file.
      FileReplacement r(file, 0600, c.work);
      ASSERT_GE(r.fd(), 0);
      ok = c.run(r);
    }
    EXPECT_EQ(ok, c.replaced);
    EXPECT_EQ(test::slurp(file), c.replaced ? "new" : "old");
    EXPECT_EQ(test::permsof(file), c.replaced ? 0600u : 0644u);
    EXPECT_EQ(std::filesystem::exists(work), c.work.empty());  // only a given name is taken over
    // With a fresh name f.cfg and the untouched leftover remain, which makes 2; a given name
    // consumes the leftover, which makes 1.
    EXPECT_EQ(s.entries(), c.work.empty() ? 2 : 1);
  }
  // The target's name is a directory: the rename fails, the work file goes.
  std::filesystem::create_directory(s / "dir");
  EXPECT_FALSE(replacefile(s / "dir", "x", 0600));
  // f.cfg, the leftover f.$$$ and dir.
  EXPECT_EQ(s.entries(), 3);

  // Stopped at each step of the rewrite (write, sync, rename, directory
  // sync): old or new, never half.
  const std::string big(100000, 'n');
  for (int k = 1;; ++k) {
    // The work file of a child stopped in the last round may still be there; the next rewrite
    // takes the given name over.
    s.put("f.cfg", "old", 0644);
    // A child process does the rewrite, so that a stop ends it on the spot, as a crash would, and
    // the parent examines what is left on disk.
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      FaultyFileEnv env;
      ScopedFileEnv scope(env);
      env.stopat(k);
      // _exit skips the exit handlers and stdio buffers inherited from the parent. 0 means that
      // the rewrite finished before step k was reached, 3 that it failed without being stopped.
      _exit(replacefile(file, big, 0600, work) ? 0 : 3);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    const std::string text = test::slurp(file);
    EXPECT_TRUE(text == "old" || text == big) << "stopped at step " << k;
    if (WEXITSTATUS(status) == 0) {
      EXPECT_EQ(text, big);
      EXPECT_FALSE(std::filesystem::exists(work));
      // The first k that lets the rewrite finish is one more than its number of steps; above 3
      // means that at least three stops took effect.
      EXPECT_GT(k, 3);
      break;
    }
    ASSERT_EQ(WEXITSTATUS(status), FaultyFileEnv::stopcode);
    // Bounds the loop in case the rewrite never gets to its end.
    ASSERT_LT(k, 20);
  }
}

TEST(FileIo, SizesTimesAndErasing)
{
  Scratch s;
  s.put("a.txt", "12345");
  s.put("B.TXT", "123");
  s.put("c.doc", "1");
  std::filesystem::create_directories(s / "sub");
  s.put("sub/deep.txt", "1234567");
  EXPECT_EQ(_filesize(s / "A.TXT"), 5);
  EXPECT_EQ(_filesize(s / "none"), 0);
  // 5 + 3 bytes: the mask takes a.txt as well as B.TXT.
  EXPECT_EQ(filemasksize(s / "*.TXT"), 8);
  // 5 + 3 + 1 bytes; the 7 in sub are not counted.
  EXPECT_EQ(directorysize(s.path()), 9);

  // Packed DOS form of 2001-02-03 04:05:06, date in the high word and time in the low one:
  // 0x2A4320A3. Seconds are stored halved, so an odd second could not come back equal.
  std::uint32_t t = (std::uint32_t{(2001 - 1980) << 9 | 2 << 5 | 3} << 16) | (4 << 11 | 5 << 5 | 6 / 2);
  EXPECT_TRUE(setfiletime(s / "A.TXT", t));
  EXPECT_EQ(filetime(s / "a.txt"), t);
  EXPECT_EQ(filetime(s / "none"), 0u);
  EXPECT_FALSE(setfiletime(s / "none", t));
  // 0x0021 in the high word is month 1, day 1 of year 0, that is 1 January 1980, the earliest date
  // the format can hold.
  EXPECT_EQ(dospacktime(0), 0x00210000u);  // before 1980

  // Erases by mask whatever the case, but does not descend into sub.
  erase_mask(s / "*.txt");
  EXPECT_FALSE(std::filesystem::exists(s / "a.txt"));
  EXPECT_FALSE(std::filesystem::exists(s / "B.TXT"));
  EXPECT_TRUE(std::filesystem::exists(s / "c.doc"));
  EXPECT_TRUE(std::filesystem::exists(s / "sub/deep.txt"));
}

TEST(FileIo, CreatingAndTestingFiles)
{
  Scratch s;
  EXPECT_TRUE(makefile(s / "NEU.DAT"));
  EXPECT_TRUE(existf(s / "neu.dat"));
  EXPECT_FALSE(existf(s.path()));
  EXPECT_FALSE(makefile(s / "nodir\\x"));
  // makefile reports its failure through the result and must clear the I/O error itself.
  EXPECT_EQ(ioresult(), 0);  // no error left pending

  EXPECT_FALSE(validfilename(""));
  EXPECT_FALSE(validfilename(s / "a*b"));
  EXPECT_FALSE(validfilename(s / "a&b"));
  EXPECT_TRUE(validfilename(s / "NEU.DAT"));
  EXPECT_TRUE(validfilename(s / "probe.txt"));
  // Testing a name that is still free must not leave a file behind.
  EXPECT_FALSE(std::filesystem::exists(s / "probe.txt"));
  EXPECT_FALSE(validfilename(s / "nodir/probe.txt"));

  DosFile f(s / "SECRET.BFG");
  EXPECT_TRUE(dwrewrite(f, 1, cmUser));
  EXPECT_EQ(test::permsof(s / "SECRET.BFG"), 0600u);
  f.close();
  ::chmod((s / "SECRET.BFG").c_str(), 0666);
  TextFile t(s / "SECRET.BFG");
  EXPECT_TRUE(dwrewrite(t, cmUser));  // an existing file gets the mode too
  EXPECT_EQ(test::permsof(s / "SECRET.BFG"), 0600u);
  DosFile g(s / "PUBLIC.TXT");
  EXPECT_TRUE(dwrewrite(g, cmAllR));
  EXPECT_EQ(test::permsof(s / "PUBLIC.TXT"), 0644u);
  EXPECT_EQ(ioresult(), 0);

  DosFile r(s / "public.txt");
  EXPECT_TRUE(resetfm(r, 32));
  // resetfm opens with records of one byte, so sizes and positions count bytes.
  EXPECT_EQ(r.recsize(), 1u);
  EXPECT_EQ(alldrives(), "C");
}

}  // namespace
}  // namespace dunrik
