#include "app/unpack.h"

#include <fcntl.h>
#include <sys/stat.h>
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
#include "base/textfill.h"
#include "platform/find.h"
#include "platform/path.h"
#include "platform/shellsubst.h"
#include "platform/system.h"
#include "ui/helpstack.h"

namespace dunrik {

namespace {

// The texts that say why an entry was not unpacked (1 to 5), each with a
// help page of its number.
constexpr int kUnpackTexts = 1600;
constexpr std::uint16_t kHelpOptionName = kUnpackTexts + 3;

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
    bool there = w.find_first_of("*?") != std::string::npos ? !dosfind(fn, faAnyFile & ~faDirectory).empty()
                                                            : existf(fn) || isregularfile(entrypath(dir, w));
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

// Runs the unpack command decomp (its placeholders already put) in todir,
// its exit code in rc; the working directory is the program directory
// afterwards.
bool runin(const std::string& decomp, const std::string& todir, long& rc)
{
  char cwd[PATH_MAX];
  std::string back = ownpath.empty() ? (::getcwd(cwd, sizeof cwd) ? std::string(cwd) : std::string()) : dospath(ownpath);
  bool ran = ::chdir(dospath(todir).c_str()) == 0;
  rc = ran ? shell(decomp, 400, 3) : -1;
  if (!back.empty() && ::chdir(back.c_str()) != 0) debuglog("dw1", "cannot return to the program directory", 1);
  return ran;
}

// The program that gets the names of an unpack command (the one whose
// command holds "$DATEI" in "cd x; unzip -o $ARCHIV $DATEI"), without its
// directory and in lower case ("/usr/bin/UNZIP.EXE" gives "unzip").
std::string programof(const std::string& cmd)
{
  std::size_t start = 0;
  if (const std::size_t at = findplaceholder(cmd, "$DATEI"); at != std::string::npos) {
    const std::size_t sep = cmd.find_last_of(";&|\n(", at);
    if (sep != std::string::npos) start = sep + 1;
  }
  std::string p = firstwordof(cmd.substr(start));
  if (const std::size_t slash = p.find_last_of("/\\"); slash != std::string::npos) p = p.substr(slash + 1);
  std::transform(p.begin(), p.end(), p.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (p.size() > 4 && p.compare(p.size() - 4, 4, ".exe") == 0) p.resize(p.size() - 4);
  return p;
}

bool oneof(const std::string& s, std::initializer_list<std::string_view> names)
{
  return std::find(names.begin(), names.end(), s) != names.end();
}

// unzip reads every name as a pattern: a leading "-" and the wildcard
// characters (all of them when the name is literal) go in brackets, which
// unzip matches as the character itself.
std::string unzippattern(const std::string& name, bool literal)
{
  std::string r;
  for (std::size_t i = 0; i < name.size(); ++i) {
    const char c = name[i];
    if ((i == 0 && c == '-') || (literal && (c == '*' || c == '?' || c == '[')))
      r += std::string("[") + c + "]";
    else
      r += c;
  }
  return r;
}

bool formnames(std::string& cmd, std::vector<std::string>& words, bool literal)
{
  const std::string prog = programof(cmd);
  if (prog == "unzip") {
    for (std::string& w : words) w = unzippattern(w, literal);
    return true;
  }
  auto begins = [&words](char c) {
    return std::any_of(words.begin(), words.end(), [c](const std::string& w) { return !w.empty() && w[0] == c; });
  };
  const bool listfiles = oneof(prog, {"rar", "unrar", "7z", "7za", "7zr"});
  // rar and 7z read a name "@x" as a list of names, "--" or not.
  if (listfiles && begins('@')) return false;
  if (!begins('-')) return true;
  // lha reads options only in its first word.
  if (oneof(prog, {"lha", "lharc", "lhasa"})) return true;
  if (!listfiles && !oneof(prog, {"tar", "gtar", "bsdtar", "arj", "arj32"})) return false;
  std::size_t p = findplaceholder(cmd, "$DATEI");
  if (p == std::string::npos) return false;
  while (p > 0 && cmd[p - 1] != ' ' && cmd[p - 1] != '\t') --p;
  if (p < 3 || cmd.compare(p - 3, 3, "-- ") != 0) cmd.insert(p, "-- ");
  return true;
}

// Where an entry ("dir/x" inside a folder) landed in todir: with its
// folder, or without it for an unpacker that drops folders; empty when
// it is not there.
std::string landedat(const std::string& todir, const std::string& entry)
{
  if (isregularfile(entrypath(todir, entry))) return entrypath(todir, entry);
  const std::size_t slash = entry.find_last_of("/\\");
  if (slash != std::string::npos && isregularfile(entrypath(todir, entry.substr(slash + 1))))
    return entrypath(todir, entry.substr(slash + 1));
  return {};
}

}  // namespace

std::string entrypath(const std::string& todir, const std::string& entry)
{
  std::string dir = dospath(todir);
  if (!dir.empty() && dir.back() != '/') dir += '/';
  return dir + entry;
}

bool isregularfile(const std::string& path)
{
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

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
  if (!formnames(decomp, words, false)) {
    HelpPage page(kHelpOptionName);
    tfehler(getreps2(kUnpackTexts, 3, programof(decomp)), 30);
    return false;
  }

  // The names travel in the program's environment; a template may quote
  // the placeholders itself.
  CommandValues values;
  values.put(decomp, "$ARCHIV", absolutepath(name), false);
  values.putwords(decomp, "$DATEI", words);

  long rc = 0;
  const bool ran = runin(decomp, todir, rc);
  if (!ran || !unpacked(todir, datei)) {
    tfehler(getres2(736, 13), 30);
    return false;
  }
  return true;
}

bool membernameform(std::string& cmd, std::vector<std::string>& words) { return formnames(cmd, words, true); }

bool safeentryname(const std::string& name)
{
  if (name.empty() || name == "." || !safemembername(name)) return false;
  if (name.back() == '/' || name.find("//") != std::string::npos) return false;
  return std::none_of(name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; });
}

EntryResult extractentry(const std::string& archive, int8_t typ, const std::string& todir, const std::string& entry)
{
  EntryResult r;
  if (!safeentryname(entry)) {
    debuglog("dw1", "archive entry name refused: " + entry, 1);
    r.how = EntryUnpack::badname;
    return r;
  }
  std::string decomp;
  if (!getdecomp(typ, decomp)) return r;
  r.program = programof(decomp);
  if (!membersinside(archive, typ)) {
    r.how = EntryUnpack::outside;
    return r;
  }
  if (!unpackerinstalled(decomp)) return r;
  std::vector<std::string> words{entry};
  if (!formnames(decomp, words, true)) {
    debuglog("dw1", "archive entry would be an option of " + r.program + ": " + entry, 1);
    r.how = EntryUnpack::optionname;
    return r;
  }
  // Both names travel in the program's environment, each as one word.
  CommandValues values;
  values.put(decomp, "$ARCHIV", absolutepath(archive), false);
  values.putwords(decomp, "$DATEI", words);
  if (!runin(decomp, todir, r.exitcode)) {
    r.how = EntryUnpack::failed;
    return r;
  }
  r.file = landedat(todir, entry);
  // unzip ends with 11 when no member matched.
  const bool nothing = r.exitcode == 0 || (r.program == "unzip" && r.exitcode == 11);
  r.how = !r.file.empty() ? EntryUnpack::done : nothing ? EntryUnpack::nomatch : EntryUnpack::failed;
  return r;
}

bool unpackentry(const std::string& archive, int8_t typ, const std::string& todir, const std::string& entry)
{
  const EntryUnpack how = extractentry(archive, typ, todir, entry).how;
  return how == EntryUnpack::done || how == EntryUnpack::failed || how == EntryUnpack::nomatch;
}

void entryrefusal(const EntryResult& r, const std::string& entry)
{
  std::string text;
  int line = 0;
  switch (r.how) {
    case EntryUnpack::done:
    case EntryUnpack::nocommand: return;
    case EntryUnpack::badname: line = 1; text = getreps2(kUnpackTexts, 1, entry); break;
    case EntryUnpack::outside: line = 2; text = getres2(kUnpackTexts, 2); break;
    case EntryUnpack::optionname: line = 3; text = getreps2(kUnpackTexts, 3, r.program); break;
    case EntryUnpack::failed:
      line = 4;
      text = reps(getres2(kUnpackTexts, 4), {r.program, std::to_string(r.exitcode)});
      break;
    case EntryUnpack::nomatch: line = 5; text = reps(getres2(kUnpackTexts, 5), {r.program, entry}); break;
  }
  HelpPage page(static_cast<std::uint16_t>(kUnpackTexts + line));
  fehler(text);
}

}  // namespace dunrik
