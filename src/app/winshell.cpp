/*
 * Starts a viewer command line in one of two ways, chosen by the header of its program file.
 * dwwinshell() drops a leading "start", lets programfile() find the file and exetype() judge it.
 * Anything but a Windows program goes to runshell() as it came. A Windows program goes to the
 * background, directly or, when delviewtmp is set, through a script written here. lastwinscript is
 * cleared on each call and set only once a script was written.
 */
#include "app/winshell.h"

#include <fstream>

#include "app/extprog.h"
#include "base/fileio.h"
#include "base/settings.h"
#include "base/strings.h"
#include "platform/dosfile.h"
#include "platform/path.h"
#include "platform/shellsubst.h"
#include "platform/system.h"

namespace dunrik {

std::string lastwinscript;

namespace {

bool readat(std::ifstream& f, std::uint64_t ofs, char* buf, std::size_t n)
{
  // A short read leaves the stream in a failed state in which the next seek would fail too, so the
  // state is cleared first.
  f.clear();
  f.seekg(static_cast<std::streamoff>(ofs));
  f.read(buf, static_cast<std::streamsize>(n));
  return static_cast<std::size_t>(f.gcount()) == n;
}

// prog without a leading "start" word (letter case ignored).
std::string withoutstart(const std::string& prog)
{
  const std::string t = trimleft(prog);
  // The blank belongs to the comparison: "Start viewer x" gives "viewer x", while "starter x"
  // stays whole.
  if (t.size() >= 6 && fnupper(t.substr(0, 6)) == "START ") return trimleft(t.substr(6));
  return prog;
}

// The program file of a command line: its first word, found as it is
// (with a directory part) or along PATH, also with ".exe".
std::string programfile(const std::string& prog)
{
  std::string word = trimleft(prog);
  const std::size_t e = word.find_first_of(" \t");
  if (e != std::string::npos) word.resize(e);
  if (word.empty()) return {};
  // A word with a directory part is never looked up along PATH; if that file is missing, the
  // result is empty.
  if (word.find('/') != std::string::npos || word.find('\\') != std::string::npos)
    return existf(word) ? dospath(word) : std::string();
  return findexecutable(word);
}

}  // namespace

TExeType exetype(const std::string& fn)
{
  std::ifstream f(dospath(fn), std::ios::binary);
  if (!f) return et_unknown;
  f.seekg(0, std::ios::end);
  const auto size = static_cast<std::int64_t>(f.tellg());
  char mz[2], ofsb[4];
  // Both reads must succeed, so a file shorter than 64 bytes is et_unknown, even an ELF one.
  if (!readat(f, 0, mz, 2) || !readat(f, 0x3c, ofsb, 4)) return et_unknown;
  if (mz[0] != 'M' || mz[1] != 'Z') {
    char elf[3];
    if (readat(f, 1, elf, 3) && elf[0] == 'E' && elf[1] == 'L' && elf[2] == 'F') return et_elf;
    return et_unknown;
  }
  // The offset is stored low byte first. Going through unsigned char keeps bytes from 0x80 up from
  // being sign-extended; a set top bit makes ofs negative, which the next test catches.
  const auto ofs = static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<unsigned char>(ofsb[0])) |
                                             static_cast<std::uint32_t>(static_cast<unsigned char>(ofsb[1])) << 8 |
                                             static_cast<std::uint32_t>(static_cast<unsigned char>(ofsb[2])) << 16 |
                                             static_cast<std::uint32_t>(static_cast<unsigned char>(ofsb[3])) << 24);
  // The byte at ofs + 54, read further down, must lie inside the file: with 200 bytes, ofs 144
  // passes and 146 does not. An unusable offset leaves a plain DOS program.
  if (ofs % 2 != 0 || ofs <= 0 || ofs >= size - 54) return et_dos;
  char sig[2];
  if (!readat(f, static_cast<std::uint64_t>(ofs), sig, 2)) return et_dos;
  if (sig[0] == 'P' && sig[1] == 'E') return et_win32;
  if (sig[0] == 'L' && sig[1] == 'X') return et_os2_32;
  if (sig[0] != 'N' || sig[1] != 'E') return et_dos;
  char os;
  if (!readat(f, static_cast<std::uint64_t>(ofs) + 54, &os, 1)) return et_dos;
  return os == 2 ? et_win16 : et_os2_16;
}

bool dwwinshell(const std::string& prog, const std::string& parfn, std::uint16_t space, std::int8_t cls,
                bool fileattach)
{
  lastwinscript.clear();
  const std::string file = programfile(withoutstart(prog));
  const TExeType et = file.empty() ? et_unknown : exetype(file);
  if (et != et_win16 && et != et_win32) {
    runshell(prog, space, cls);
    return false;
  }
  // Windows programs run on their own, as "start" ran them: in the
  // background, detached from the terminal. The names reach them, and the
  // script below, as references to the environment, which the background
  // processes keep.
  CommandValues values;
  // The program as found: "viewer" names viewer.exe.
  std::string p = trimleft(withoutstart(prog));
  const std::size_t e = p.find_first_of(" \t");
  // Only the first word is replaced by the file found; the arguments after it stay as they were
  // given.
  p = values.ref("$WINPROGRAM", file) + (e == std::string::npos ? std::string() : p.substr(e));
  if (!delviewtmp) {
    // The newline ends the command, so that the shell sees "}" as the close of the group whatever
    // p ends with.
    const std::string cmd = "{ " + p + "\n} </dev/null >/dev/null 2>&1 &";
    runshell(cmd, space, 0);
    return true;
  }
  const std::string script = tempextfile(temppath, "wrun", ".sh");
  // Without a script nobody would delete the viewed file later, so the program runs the ordinary
  // way and false leaves the deletion to the caller.
  if (script.empty()) {
    runshell(prog, space, cls);
    return false;
  }
  {
    // The enclosing block closes the stream, so the script is completely written before the shell
    // is told to read it.
    std::ofstream o(dospath(script), std::ios::binary | std::ios::trunc);
    o << "#!/bin/sh\n"
         "# Written by the mail program to start a Windows viewer; it deletes\n"
         "# the viewed temporary file and then itself.\n"
         "\n"
         "echo 'Windows-Programm wird ausgef\xc3\xbchrt ...'\n"
         "echo\n";
    // Without fileattach the script waits for the viewer, because the following rm must not take
    // the file away while it is being viewed.
    o << (fileattach ? "{ " + p + "\n} &\n" : p + "\n");
    if (!fileattach) o << "rm -f -- " << values.ref("$VIEWED", dospath(parfn)) << "\n";
    o << "rm -f -- \"$0\"\n";
  }
  lastwinscript = script;
  runshell(values.form("/bin/sh $WINSCRIPT </dev/null >/dev/null 2>&1 &", {{"$WINSCRIPT", dospath(script)}}), space, 0);
  return true;
}

}  // namespace dunrik
