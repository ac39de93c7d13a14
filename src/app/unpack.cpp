#include "app/unpack.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <string_view>

#include "app/toolkit.h"
#include "base/appservices.h"
#include "base/debug.h"
#include "base/fileio.h"
#include "base/settings.h"
#include "base/strings.h"
#include "base/uihooks.h"
#include "base/resource.h"
#include "platform/find.h"
#include "platform/path.h"
#include "platform/shellsubst.h"
#include "platform/system.h"

namespace dunrik {

namespace {


std::string firstwordof(const std::string& cmd)
{
  const std::string t = trim(cmd);
  return t.substr(0, t.find(' '));
}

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

// Whether nothing of archive name (kind typ) leads outside the directory
// it is unpacked into; kinds without a member reader here pass.
bool membersinside(const std::string& name, int8_t typ)
{
  std::vector<std::string> members;
  if (archivemembers(name, typ, members)) {
    for (const std::string& m : members)
      if (!safemembername(m)) {
        debuglog("dw1", "archive member leads outside the target, not unpacked: " + name, 1);
        return false;
      }
  } else if (typ == arcZIP || typ == arcTAR || typ == arcLZH || typ == arcARJ) {
    debuglog("dw1", "archive headers unreadable, not unpacked: " + name, 1);
    return false;
  }
  return true;
}

// Runs the unpack command decomp (its placeholders already put) in todir;
// the working directory is the program directory afterwards.
bool runin(const std::string& decomp, const std::string& todir)
{
  char cwd[PATH_MAX];
  std::string back = ownpath.empty() ? (::getcwd(cwd, sizeof cwd) ? std::string(cwd) : std::string()) : dospath(ownpath);
  bool ran = ::chdir(dospath(todir).c_str()) == 0;
  if (ran) shell(decomp, 400, 3);
  if (!back.empty() && ::chdir(back.c_str()) != 0) debuglog("dw1", "cannot return to the program directory", 1);
  return ran;
}

}  // namespace

bool unpackerinstalled(const std::string& decomp)
{
  std::string prog = trim(decomp);
  prog = prog.substr(0, prog.find_first_of(" \t;&|"));
  static constexpr std::string_view builtins[] = {"cd", "true", "false", "echo", "exec", "set", "export", ":", "test", "["};
  if (std::find(std::begin(builtins), std::end(builtins), prog) != std::end(builtins)) return true;
  if (!prog.empty() && executableexists(prog)) return true;
  rfehler1(1451, prog);
  return false;
}

bool getdecomp(int8_t typ, std::string& decomp)
{
  switch (typ) {
    case arcARC: decomp = unpacker.unarc; break;
    case arcLZH: decomp = unpacker.unlzh; break;
    case arcZOO: decomp = unpacker.unzoo; break;
    case arcZIP:
      decomp = unpacker.unzip;
      // The default names pkunzip; where only unzip is installed, unzip
      // unpacks.
      if (fnupper(firstwordof(decomp)) == "PKUNZIP" && !executableexists("pkunzip") && executableexists("unzip"))
        decomp = "unzip -o $ARCHIV $DATEI";
      break;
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
    rfehler1(8, arcname(typ));
    return false;
  }
  return true;
}

bool uniextract(const std::string& name, const std::string& todir, const std::string& datei)
{
  int8_t typ = arctype(name.substr(0, 79));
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
  safe = safe && membersinside(name, typ);
  if (!safe) {
    tfehler(getres2(736, 13), 30);
    return false;
  }
  if (!unpackerinstalled(decomp)) return false;

  // The names travel in the program's environment; a template may quote
  // the placeholders itself.
  CommandValues values;
  values.put(decomp, "$ARCHIV", absolutepath(name), false);
  values.putwords(decomp, "$DATEI", words);

  const bool ran = runin(decomp, todir);
  if (!ran || !unpacked(todir, datei)) {
    tfehler(getres2(736, 13), 30);
    return false;
  }
  return true;
}

bool safeentryname(const std::string& name)
{
  if (name.empty() || name == "." || name == "..") return false;
  return std::none_of(name.begin(), name.end(), [](char c) { return c == '/' || static_cast<unsigned char>(c) < 0x20 || c == 0x7F; });
}

bool unpackentry(const std::string& archive, int8_t typ, const std::string& todir, const std::string& entry)
{
  std::string decomp;
  if (!safeentryname(entry)) {
    debuglog("dw1", "archive entry name refused: " + entry, 1);
    return false;
  }
  if (!getdecomp(typ, decomp) || !membersinside(archive, typ) || !unpackerinstalled(decomp)) return false;
  // Both names travel in the program's environment, each as one word.
  CommandValues values;
  values.put(decomp, "$ARCHIV", absolutepath(archive), false);
  values.put(decomp, "$DATEI", entry, false);
  return runin(decomp, todir);
}

}  // namespace dunrik
