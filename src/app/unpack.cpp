#include "app/unpack.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <filesystem>
#include <string_view>
#include <utility>

#include "app/toolkit.h"
#include "base/appservices.h"
#include "base/debug.h"
#include "base/fileio.h"
#include "base/settings.h"
#include "base/strings.h"
#include "base/uihooks.h"
#include "base/resource.h"
#include "base/textfill.h"
#include "platform/dosfile.h"
#include "platform/find.h"
#include "platform/path.h"
#include "platform/shellsubst.h"
#include "platform/system.h"
#include "ui/helpstack.h"

namespace dunrik {

namespace {

// The texts that say why an entry was not unpacked (1 to 5, 7 to 10), each
// with a help page of its number.
constexpr int kUnpackTexts = 1600;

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

// Whether a file of mask is in directory dir.
bool unpacked(const std::string& dir, const std::string& mask)
{
  return !dosfind(adddirsepa(dir) + mask, faAnyFile & ~faDirectory).empty();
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
// its exit code in rc; false when todir cannot be entered. The working
// directory is the program directory afterwards.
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

// How an unpacker program takes the names of the entries it is to unpack.
enum class NameDash { endofoptions, name, bracket, refused };
struct NameRules {
  std::vector<std::string_view> programs;  // empty: every other program
  NameDash dash;                           // a name that begins with "-"
  std::string_view wild;  // characters it reads as a pattern (matching other entries)
  bool brackets;          // it takes "[c]" as the character c itself (and "\\" as "\")
  char listchar;          // a name that begins with it is a file listing other names
};

const std::vector<NameRules>& namerules()
{
  static const std::vector<NameRules> rules{
      // unzip reads every name as a pattern.
      {{"unzip"}, NameDash::bracket, "*?[\\", true, 0},
      // GNU tar takes the names it extracts as they are.
      {{"tar", "gtar"}, NameDash::endofoptions, "", false, 0},
      {{"bsdtar"}, NameDash::endofoptions, "*?[\\", false, 0},
      // arj and rar read "!x" and "@x" as a list of names, "--" or not.
      {{"arj", "arj32"}, NameDash::endofoptions, "*?", false, '!'},
      {{"rar", "unrar", "7z", "7za", "7zr"}, NameDash::endofoptions, "*?", false, '@'},
      // lha reads options only in its first word. lhasa (often what "lha"
      // starts) reads "*" and "?" as patterns and cannot take them
      // literally.
      {{"lha", "lharc", "lhasa"}, NameDash::name, "*?", false, 0},
      // Of any other only plain names are sure: the DOS unpackers took
      // "*" and "?" as patterns, and pkunzip "@x" as a list.
      {{}, NameDash::refused, "*?", false, '@'},
  };
  return rules;
}

const NameRules& rulesof(const std::string& prog)
{
  for (const NameRules& r : namerules())
    if (r.programs.empty() || std::find(r.programs.begin(), r.programs.end(), prog) != r.programs.end()) return r;
  return namerules().back();
}

// The pattern that matches exactly name where every character of wild
// is one: "[c]", and "\\" for a backslash.
std::string bracketed(const std::string& name, std::string_view wild)
{
  std::string r;
  for (const char c : name) {
    if (c == '\\' && wild.find(c) != std::string_view::npos)
      r += "\\\\";
    else if (wild.find(c) != std::string_view::npos)
      r += std::string("[") + c + "]";
    else
      r += c;
  }
  return r;
}

NameRefusal formnames(std::string& cmd, std::vector<std::string>& words)
{
  const NameRules& rules = rulesof(programof(cmd));
  bool dash = false;
  for (const std::string& w : words) {
    if (w.empty()) continue;
    if (rules.listchar != 0 && w[0] == rules.listchar) return NameRefusal::listfile;
    if (!rules.brackets && w.find_first_of(rules.wild) != std::string::npos) return NameRefusal::pattern;
    if (w[0] == '-' && rules.dash == NameDash::refused) return NameRefusal::option;
    dash = dash || w[0] == '-';
  }
  if (rules.brackets) {
    for (std::string& w : words) {
      const bool lead = !w.empty() && w[0] == '-';
      w = bracketed(w, rules.wild);
      if (lead) w = "[-]" + w.substr(1);
    }
    return NameRefusal::none;
  }
  if (!dash || rules.dash != NameDash::endofoptions) return NameRefusal::none;
  std::size_t p = findplaceholder(cmd, "$DATEI");
  if (p == std::string::npos) return NameRefusal::option;
  while (p > 0 && cmd[p - 1] != ' ' && cmd[p - 1] != '\t') --p;
  if (p < 3 || cmd.compare(p - 3, 3, "-- ") != 0) cmd.insert(p, "-- ");
  return NameRefusal::none;
}

// Where an entry ("dir/x" inside a folder) landed in dir, as it is
// spelled there: with its folder, or without it for an unpacker that drops
// folders, in the letter case the unpacker wrote; empty when it is not
// there.
std::string landedat(const std::string& dir, const std::string& entry)
{
  const std::size_t slash = entry.find_last_of("/\\");
  for (const std::string& name : {entry, slash == std::string::npos ? std::string() : entry.substr(slash + 1)}) {
    if (name.empty()) continue;
    if (isregularfile(entrypath(dir, name))) return name;
    // A DOS unpacker may have written it in other letters.
    const std::string found = dospath(adddirsepa(dir) + name);
    const std::string base = entrypath(dir, "");
    if (isregularfile(found) && found.compare(0, base.size(), base) == 0) return found.substr(base.size());
  }
  return {};
}

// The box text and help page of a refusal or failure.
std::pair<std::string, int> refusaltext(const EntryResult& r, const std::string& entry)
{
  switch (r.how) {
    case EntryUnpack::done:
    case EntryUnpack::nocommand: return {};
    case EntryUnpack::badname: return {getreps2(kUnpackTexts, 1, entry), 1};
    case EntryUnpack::outside: return {getres2(kUnpackTexts, 2), 2};
    case EntryUnpack::optionname: return {getreps2(kUnpackTexts, 3, r.program), 3};
    case EntryUnpack::failed: return {reps(getres2(kUnpackTexts, 4), {r.program, std::to_string(r.exitcode)}), 4};
    case EntryUnpack::nomatch: return {reps(getres2(kUnpackTexts, 5), {r.program, entry}), 5};
    case EntryUnpack::listname: return {reps(getres2(kUnpackTexts, 7), {r.program, entry}), 7};
    case EntryUnpack::patternname: return {reps(getres2(kUnpackTexts, 8), {r.program, entry}), 8};
    case EntryUnpack::nodir: return {getreps2(kUnpackTexts, 9, r.file), 9};
    case EntryUnpack::notplaced:
      return {reps(getres2(kUnpackTexts, 10), {r.file, ioerror(r.error, std::to_string(r.error))}), 10};
  }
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
    // GNU tar would read backslash escapes in the names it is given.
    case arcTAR: decomp = "tar --no-unquote -xvf $ARCHIV $DATEI"; break;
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

bool uniextract(const std::string& name, const std::string& todir, const std::string& member)
{
  const int8_t typ = arctype(name.substr(0, 79));
  if (typ == 0) return false;
  const EntryResult r = extractentry(name, typ, todir, member);
  switch (r.how) {
    case EntryUnpack::done: return true;
    case EntryUnpack::nocommand: return false;
    case EntryUnpack::optionname:
    case EntryUnpack::listname:
    case EntryUnpack::patternname:
    case EntryUnpack::nodir:
    case EntryUnpack::notplaced: {
      // The name or the directory is the reason.
      const auto [text, line] = refusaltext(r, member);
      HelpPage page(static_cast<std::uint16_t>(kUnpackTexts + line));
      tfehler(text, 30);
      return false;
    }
    default: tfehler(getres2(736, 13), 30); return false;
  }
}

bool unpackall(const std::string& name, const std::string& todir)
{
  const int8_t typ = arctype(name.substr(0, 79));
  if (typ == 0) return false;
  std::string decomp;
  if (!getdecomp(typ, decomp)) return false;
  if (!membersinside(name, typ)) {
    tfehler(getres2(736, 13), 30);
    return false;
  }
  if (!unpackerinstalled(decomp)) return false;
  // The mask is the program's own; the archive's name travels in the
  // environment.
  CommandValues values;
  values.put(decomp, "$ARCHIV", absolutepath(name), false);
  values.putwords(decomp, "$DATEI", {"*.*"});
  long rc = 0;
  if (!runin(decomp, todir, rc) || !unpacked(todir, "*.*")) {
    tfehler(getres2(736, 13), 30);
    return false;
  }
  return true;
}

NameRefusal membernameform(std::string& cmd, std::vector<std::string>& words) { return formnames(cmd, words); }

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
  switch (formnames(decomp, words)) {
    case NameRefusal::none: break;
    case NameRefusal::option: r.how = EntryUnpack::optionname; break;
    case NameRefusal::listfile: r.how = EntryUnpack::listname; break;
    case NameRefusal::pattern: r.how = EntryUnpack::patternname; break;
  }
  if (r.how != EntryUnpack::nocommand) {
    debuglog("dw1", "archive entry name is no plain name to " + r.program + ": " + entry, 1);
    return r;
  }
  // Both names travel in the program's environment, each as one word.
  CommandValues values;
  values.put(decomp, "$ARCHIV", absolutepath(archive), false);
  values.putwords(decomp, "$DATEI", words);
  // The unpacker works in a directory of its own: whatever it writes
  // beside the entry goes with that directory, and of todir only the
  // entry's own file is touched.
  const UnpackDir fresh(dospath(todir));
  if (fresh.path.empty()) {
    r.how = EntryUnpack::nodir;
    r.file = dospath(todir);
    return r;
  }
  if (!runin(decomp, fresh.path, r.exitcode)) {
    r.how = EntryUnpack::failed;
    return r;
  }
  if (const std::string landed = landedat(fresh.path, entry); !landed.empty()) {
    const std::string target = entrypath(todir, landed);
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(target).parent_path(), ec);
    r.file = target;
    if (::rename(entrypath(fresh.path, landed).c_str(), target.c_str()) != 0) {
      // Unpacked, but something in its place keeps it out.
      r.error = doserror(errno);
      r.how = EntryUnpack::notplaced;
      return r;
    }
  }
  // unzip ends with 11 when no member matched.
  const bool nothing = r.exitcode == 0 || (r.program == "unzip" && r.exitcode == 11);
  r.how = !r.file.empty() ? EntryUnpack::done : nothing ? EntryUnpack::nomatch : EntryUnpack::failed;
  return r;
}

bool unpackentry(const std::string& archive, int8_t typ, const std::string& todir, const std::string& entry)
{
  const EntryUnpack how = extractentry(archive, typ, todir, entry).how;
  return how == EntryUnpack::done || how == EntryUnpack::failed || how == EntryUnpack::nomatch ||
         how == EntryUnpack::notplaced;
}

void entryrefusal(const EntryResult& r, const std::string& entry)
{
  const auto [text, line] = refusaltext(r, entry);
  if (line == 0) return;
  HelpPage page(static_cast<std::uint16_t>(kUnpackTexts + line));
  fehler(text);
}

UnpackDir::UnpackDir(const std::string& dir)
{
  std::string tmpl = (std::filesystem::path(dir) / "UNPXXXXXX").string();
  if (::mkdtemp(tmpl.data())) path = tmpl;
}

UnpackDir::~UnpackDir()
{
  std::error_code ec;
  if (!path.empty()) std::filesystem::remove_all(path, ec);
}

}  // namespace dunrik
