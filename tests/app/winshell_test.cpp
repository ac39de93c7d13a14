// Program kinds by their headers, and viewers of other systems: programs of
// this system run and are waited for; Windows programs start in the
// background, with a script that deletes the viewed temporary file.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "app/winshell.h"
#include "base/fileio.h"
#include "extprog_fixture.h"
#include "platform/system.h"

namespace dunrik {
namespace {

class WinShell : public test::ExtProgUi {
 protected:
  // An MZ file of size bytes with the new header at ofs, its signature and
  // the NE target byte.
  std::string exe(const std::string& name, std::uint32_t ofs, const std::string& sig, char target = 0,
                  std::size_t size = 512)
  {
    std::string b(size, '\0');
    b[0] = 'M';
    b[1] = 'Z';
    for (int i = 0; i < 4; ++i) b[0x3c + static_cast<std::size_t>(i)] = static_cast<char>(ofs >> (8 * i));
    if (!sig.empty() && ofs + 55 < size) {
      b.replace(ofs, sig.size(), sig);
      b[ofs + 54] = target;
    }
    const std::string fn = dir / name;
    std::ofstream(fn, std::ios::binary) << b;
    std::filesystem::permissions(fn, std::filesystem::perms::owner_all);
    return fn;
  }
};

TEST_F(WinShell, KindsByHeader)
{
  struct Case {
    std::string file;
    TExeType kind;
  };
  std::ofstream(dir / "short", std::ios::binary) << "MZ";
  std::ofstream(dir / "text", std::ios::binary) << std::string(100, 'x');
  for (const Case& c : std::vector<Case>{
           {"/bin/ls", et_elf},
           {exe("dos.exe", 0, ""), et_dos},
           {exe("odd.exe", 0x81, "PE"), et_dos},
           {exe("far.exe", 512 - 54, "PE"), et_dos},
           {exe("nt.exe", 0x80, "PE\0\0"), et_win32},
           {exe("win16.exe", 0x80, "NE", 2), et_win16},
           {exe("os2.exe", 0x80, "NE", 1), et_os2_16},
           {exe("lx.exe", 0x80, "LX"), et_os2_32},
           {exe("xx.exe", 0x80, "XX"), et_dos},
           {dir / "short", et_unknown},
           {dir / "text", et_unknown},
           {dir / "missing", et_unknown},
       })
    EXPECT_EQ(exetype(c.file), c.kind) << c.file;
}

// A Windows program as mingw-w64 builds it.
TEST_F(WinShell, MingwProgramIsWindows)
{
  if (findexecutable("x86_64-w64-mingw32-gcc").empty()) GTEST_SKIP() << "mingw-w64 not installed";
  std::ofstream(dir / "hello.c") << "int main(void) { return 0; }\n";
  ASSERT_EQ(sysshell("x86_64-w64-mingw32-gcc -o " + shellquote(dir / "hello.exe") + " " + shellquote(dir / "hello.c")),
            0);
  EXPECT_EQ(exetype(dir / "hello.exe"), et_win32);
}

TEST_F(WinShell, ProgramsOfThisSystemRunAndAreWaitedFor)
{
  std::ofstream(dir / "view.tmp") << "x";
  const std::string v = script("viewer", "cat \"$1\" > " + shellquote(dir / "seen"));
  EXPECT_FALSE(dwwinshell(v + " " + shellquote(dir / "view.tmp"), dir / "view.tmp", 0, 0, false));
  EXPECT_EQ(slurp(dir / "seen"), "x");
  EXPECT_TRUE(std::filesystem::exists(dir / "view.tmp"));  // the caller deletes it
  EXPECT_TRUE(lastwinscript.empty());
}

// Waits (bounded: a loaded machine starts a shell slowly) until done().
template <class F>
bool waitfor(F done)
{
  for (int i = 0; i < 3000 && !done(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  return done();
}

bool gone(const std::string& fn)
{
  return waitfor([&] { return !std::filesystem::exists(fn); });
}

TEST_F(WinShell, WindowsViewerAlongPathWithoutExtension)
{
  // A PE program that is also a shell script: it records its arguments,
  // whole or not at all, so that a wait for the record never reads half.
  std::filesystem::create_directory(dir / "bin");
  script("rec", "printf '%s\\n' \"$@\" > " + shellquote(dir / "ran.new") + " && mv " + shellquote(dir / "ran.new") +
                    " " + shellquote(dir / "ran"));
  std::string b = "MZ=1;exec sh " + dir / "rec" + " \"$@\"\n";
  ASSERT_LT(b.size(), 0x3cu);
  b.resize(0x200, '\n');
  b[0x3c] = static_cast<char>(0x80);
  b[0x3d] = b[0x3e] = b[0x3f] = '\0';
  b.replace(0x80, 4, std::string("PE\0\0", 4));
  std::ofstream(dir / "bin/viewer.exe", std::ios::binary) << b;
  std::filesystem::permissions(dir / "bin/viewer.exe", std::filesystem::perms::owner_all);
  struct RestorePath {
    const std::string old = getenv("PATH");
    ~RestorePath() { ::setenv("PATH", old.c_str(), 1); }
  } restorepath;
  ::setenv("PATH", (dir / "bin:" + restorepath.old).c_str(), 1);
  const std::string viewed = dir / "a b;touch PWNED;'$(id)'.gif";
  std::ofstream(viewed) << "x";
  delviewtmp = true;
  EXPECT_TRUE(dwwinshell("viewer " + shellquote(viewed), viewed, 0, 0, false));
  ASSERT_FALSE(lastwinscript.empty());
  EXPECT_TRUE(gone(lastwinscript));
  EXPECT_TRUE(gone(viewed));  // the script deleted the viewed file after the viewer
  EXPECT_EQ(lines(dir / "ran"), std::vector<std::string>{viewed});
  // An attachment of the user's stays.
  std::ofstream(viewed) << "x";
  std::filesystem::remove(dir / "ran");
  EXPECT_TRUE(dwwinshell("START viewer " + shellquote(viewed), viewed, 0, 0, true));
  EXPECT_TRUE(gone(lastwinscript));
  EXPECT_TRUE(std::filesystem::exists(viewed));
  // The viewer runs on in the background after the script: it is done
  // before the next run writes the same file.
  ASSERT_TRUE(waitfor([&] { return lines(dir / "ran") == std::vector<std::string>{viewed}; }));
  // Without deleting: started in the background, no script.
  delviewtmp = false;
  std::filesystem::remove(dir / "ran");
  EXPECT_TRUE(dwwinshell("viewer.exe x", viewed, 0, 0, false));
  EXPECT_TRUE(lastwinscript.empty());
  ASSERT_TRUE(waitfor([&] { return std::filesystem::exists(dir / "ran"); }));
  EXPECT_EQ(lines(dir / "ran"), std::vector<std::string>{"x"});
  EXPECT_FALSE(std::filesystem::exists(dir / "PWNED"));
}

}  // namespace
}  // namespace dunrik
