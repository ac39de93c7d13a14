// The frame of the buffer checker: switches and file names, opening and
// closing the source, destination, error file and log, the report lines,
// the progress display, the statistics and the exit code.
//
// Texts are code page 437 (0x81 u-umlaut, 0x84 a-umlaut, 0x94 o-umlaut,
// 0x9a capital U-umlaut).
#include "convert/kelm/kelm.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>

#include "base/fileio.h"
#include "base/resource.h"
#include "base/numfmt.h"
#include "base/strings.h"
#include "base/textfill.h"
#include "convert/kelm/kelm_internal.h"
#include "dwlib/console.h"
#include "platform/path.h"
#include "platform/system.h"

namespace dunrik {

namespace kelm {

namespace {

constexpr int kIdWidth = 39;  // the message-id column of the report

// The checker's texts for run-time I/O codes; others give otxt.
std::string ioerrortext(int code, const std::string& otxt)
{
  if (code == 18) return getres2(3701, 1);
  if ((code >= 102 && code <= 105) || code == 209) return otxt;
  return ioerror(code, otxt);
}

// A file name the checker may use: no wildcards, and either a readable
// existing file or one that can be created (the probe is removed again).
bool validfilename(const std::string& name)
{
  if (name.empty() || name.find_first_of("*?") != std::string::npos) return false;
  {
    DosFile f(name);
    const bool readable = f.reset(1, fmRead);
    ioresult();
    if (readable) return true;
  }
  // Exclusively, so that only our own probe is ever removed.
  const std::string path = dospath(name);
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  ::close(fd);
  return ::unlink(path.c_str()) == 0;
}

// Whether two names reach the same file (the same inode when both exist,
// else the same absolute path).
bool samefile(const std::string& a, const std::string& b)
{
  const std::string pa = dospath(a), pb = dospath(b);
  struct stat sa, sb;
  if (::stat(pa.c_str(), &sa) == 0 && ::stat(pb.c_str(), &sb) == 0)
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
  std::error_code ea, eb;
  const auto ca = std::filesystem::weakly_canonical(pa, ea), cb = std::filesystem::weakly_canonical(pb, eb);
  return ea || eb ? pa == pb : ca == cb;
}

// The name of n's backup: the same name with extension ".BAK".
std::string bakname(const std::string& n)
{
  std::string d, name, e;
  fsplit(n, d, name, e);
  return d + name + ".BAK";
}

// Keeps n under its backup name, unless that name is n itself or the file
// protect: making that backup would delete the file.
bool safebak(const std::string& n, const std::string& protect)
{
  const std::string bak = bakname(n);
  if (samefile(bak, n) || samefile(bak, protect)) return false;
  return makebak(n, ".BAK");
}

// Bytes of message data shown on the console or in the log: control
// characters become "?", so that a buffer cannot steer the terminal.
std::string printable(std::string s)
{
  for (char& c : s)
    if (static_cast<unsigned char>(c) < 32 || c == 127) c = '?';
  return s;
}

}  // namespace

Checker::Checker(const KelmOptions& options, const KelmOutput& out)
    : parlogfile_(options.logfile),
      parkillmsg_(options.killmsg),
      parrep_(options.repair || !options.dest.empty()),
      parexact_(options.strict),
      parnowarn_(options.nowarn),
      parshowhd_(options.showhd),
      fi_(options.source),
      fo_(options.dest),
      ferr_(options.errorfile),
      finame_(options.source),
      foname_(options.dest),
      ferrname_(options.errorfile),
      out_(out),
      prozent_(options.progress)
{
}

KelmResult Checker::run()
{
  checkpar();
  initvar();
  openfiles();
  checkrepair();
  closefiles();
  statistik();
  return {msgs_, errmsgs_};
}

void Checker::say(const std::string& s)
{
  out_(s);
}

void Checker::closeall()
{
  if (f1_.isopen()) f1_.close();
  if (f2_.isopen()) f2_.close();
  if (f3_.isopen()) f3_.close();
  ioresult();
}

void Checker::error(const std::string& txt)
{
  say("\r" + getreps2(3701, 2, txt) + "\n");
  closeall();
  // Only a destination this run made goes; an older file of that name is
  // the backup by now. The source is renamed only after the whole scan, so
  // a partly repaired buffer never takes its place.
  if (createdfo_) ::unlink(dospath(foname_).c_str());
  if (logopen_) {
    logfile_.writeln(getreps2(3701, 3, txt));
    logfile_.writeln();
    logfile_.close();
    logopen_ = false;
  }
  ioresult();
  throw ConvertError(txt, 2);
}

void Checker::ior()
{
  if (int code = ioresult()) error(ioerrortext(code, getres2(3701, 4)));
}

void Checker::iow()
{
  if (int code = ioresult()) error(ioerrortext(code, getres2(3701, 5)));
}

KelmOptions kelmoptions(const std::vector<std::string>& args, const KelmOutput& out, bool progress)
{
  KelmOptions o;
  o.output = out;
  o.progress = progress;
  auto helppage = [&out]() {
    std::string text;
    for (int line = 80; line <= 89; ++line) text += getres2(3701, line) + "\n";
    out(text);
    throw ConvertError(getres2(3701, 6), 2);
  };
  if (args.empty()) helppage();
  bool parerr = false;
  int names = 0;
  for (const std::string& arg : args) {
    const std::string p = trim(arg);
    if (p.empty()) continue;
    // A slash also starts a switch group, as on DOS, unless the word is a
    // path: it holds a further slash or names an existing file.
    const bool slashswitch = p[0] == '/' && p.find('/', 1) == std::string::npos && !existf(p) && !ispath(p);
    if (p[0] == '-' || slashswitch) {
      for (std::size_t i = 1; i < p.size(); ++i) {
        const char c = locase(p[i]);
        if (c == 'h')
          o.strict = true;
        else if (c == 'l')
          o.killmsg = true;
        else if (c == 'f')
          o.logfile = true;
        else if (c == 'r')
          o.repair = true;
        else if (c == 'd') {
          o.errorfile = p.substr(i + 1);
          if (o.errorfile.empty()) {
            out("\a" + getres2(3701, 7) + "\n");
            parerr = true;
          }
          break;
        } else if (c == 'w')
          o.nowarn = true;
        else if (c == 'z')
          o.showhd = true;
        else if (c == '?')
          helppage();
        else {
          out("\a" + getreps2(3701, 8, std::string(1, p[i])) + "\n");
          parerr = true;
        }
      }
      continue;
    }
    // Names are shown and reached as given, so that a new file gets the
    // spelling the user typed.
    ++names;
    if (names == 1) {
      o.source = p;
    } else if (names == 2) {
      o.dest = p;
      o.repair = true;
    } else {
      const std::string txt = getreps2(3701, 9, p);
      out("\r" + getreps2(3701, 2, txt) + "\n");
      throw ConvertError(txt, 2);
    }
  }
  if (parerr) throw ConvertError(getres2(3701, 10), 2);
  return o;
}

void Checker::checkpar()
{
  if (fi_.empty()) error(getres2(3701, 11));
  {
    DosFile f(finame_);
    const bool readable = f.reset(1, fmRead);
    ioresult();
    if (!readable) error(getreps2(3701, 12, fi_));
  }
  if (!fo_.empty() && !validfilename(foname_)) error(getreps2(3701, 13, fo_));
  if (!ferr_.empty()) {
    errfile_ = true;
    // The error file is created empty: it must be neither the source nor
    // the destination.
    if (!validfilename(ferrname_) || samefile(ferrname_, finame_) ||
        (!foname_.empty() && samefile(ferrname_, foname_)))
      error(getreps2(3701, 14, ferr_));
  }
  if (!fo_.empty() && samefile(foname_, finame_)) {
    fo_.clear();
    foname_.clear();
  }
  if (parrep_ && fnupper(fi_).find("MPUFFER.") != std::string::npos &&
      (fo_.empty() || fnupper(fo_).find("MPUFFER.") != std::string::npos))
    error(getres2(3701, 15));
}

void Checker::initvar()
{
  msgs_ = errmsgs_ = warnungen_ = 0;
  if (parrep_) {
    ww_.clear();
    wwn_.clear();
    wwnn_.clear();
  } else {
    ww_ = getres2(3701, 16);
    wwn_ = getres2(3701, 17);
    wwnn_ = getres2(3701, 18);
  }
  lastproz_ = 101;
}

void Checker::openfiles()
{
  ioresult();
  if (parrep_) {
    bool ok;
    mode_t perms = 0666;
    if (fo_.empty()) {
      // Repair in place: through a temporary file beside the source,
      // which gets the source's access rights.
      std::string d, n, e;
      fsplit(finame_, d, n, e);
      foname_ = d + n + "$$$";
      fo_ = foname_;
      tempout_ = true;
      struct stat st;
      if (::stat(dospath(finame_).c_str(), &st) == 0) perms = st.st_mode & 0777;
      ok = true;
    } else {
      // An existing destination is kept as its backup; when that cannot be
      // made, the destination is not overwritten.
      ok = !existf(foname_) || safebak(foname_, finame_);
    }
    if (ok) {
      f2_.assign(foname_);
      ok = f2_.rewrite(1, perms);
      createdfo_ = ok;
    }
    ioresult();
    if (!ok) error(getreps2(3701, 19, fo_));
  }
  f1_.assign(finame_);
  f1_.reset(1, fmRead);
  ior();
  fsize_ = f1_.filesize();
  ior();
  say(getreps2(3701, 20, fi_) + "\n");
  say(getreps2(3701, 21, !parrep_ ? getres2(3701, 22) : tempout_ ? fi_ : fo_) + "\n");
  if (errfile_) say(getreps2(3701, 23, ferr_) + "\n");
  say("\n");
  if (parlogfile_) {
    logfile_.assign("KELM.LOG");
    if (!logfile_.append()) {
      ioresult();
      error(getres2(3701, 24));
    }
    logopen_ = true;
    logfile_.writeln(reps(getres2(3701, 25), {date(), time(), fi_}));
    logfile_.writeln();
  }
  if (errfile_) {
    f3_.assign(ferrname_);
    if (!f3_.rewrite(1)) {
      ioresult();
      error(getreps2(3701, 26, ferr_));
    }
  }
}

void Checker::closefiles()
{
  f1_.close();
  ior();
  if (parrep_) {
    f2_.close();
    iow();
    if (tempout_) {
      const std::string target = dospath(finame_);
      bool ok = safebak(finame_, finame_);
      if (ok && ::rename(dospath(foname_).c_str(), target.c_str()) != 0) {
        // Put the source back under its name before giving up.
        ::rename(dospath(bakname(finame_)).c_str(), target.c_str());
        ok = false;
      }
      if (!ok) error(getreps2(3701, 27, fi_));
      createdfo_ = false;
    }
  }
  if (logopen_) {
    if (errmsgs_ > 0) logfile_.writeln();
    logfile_.writeln(reps(getres2(3701, 28), {std::to_string(msgs_), std::to_string(errmsgs_)}));
    logfile_.writeln();
    logfile_.writeln();
    logfile_.close();
    logopen_ = false;
    ioresult();
  }
  if (errfile_) {
    f3_.close();
    iow();
  }
}

void Checker::statistik()
{
  if (errmsgs_ + warnungen_ > 0) say("\n");
  say(getreps2(3701, 29, strsn(msgs_, 6)) + "\n");
  say(getreps2(3701, 30, strsn(errmsgs_, 6)) + "\n");
}

void Checker::wrproz(int64_t adr)
{
  if (!prozent_ || fsize_ <= 0) return;
  // Rounded to the nearest, a half to the even neighbour.
  const int p = static_cast<int>(std::nearbyint(static_cast<double>(std::max<int64_t>(adr, 0)) * 100.0 /
                                                static_cast<double>(fsize_)));
  if (p == lastproz_) return;
  lastproz_ = p;
  say("\r" + strsn(p, 4) + "%");
}

void Checker::wr(const std::string& txt, bool modi)
{
  std::string line;
  if (newcheckmsg_) {
    const std::string id = printable(hd0_.msgid);
    if (id.size() < static_cast<std::size_t>(kIdWidth))
      line = id + std::string(kIdWidth - id.size(), ' ');
    else
      line = id + "\n" + std::string(kIdWidth, ' ');
    newcheckmsg_ = false;
  } else {
    line = std::string(kIdWidth, ' ');
  }
  line += txt;
  say((prozent_ ? "\r" : "") + line + "\n");
  if (logopen_) {
    std::size_t start = 0, nl;
    while ((nl = line.find('\n', start)) != std::string::npos) {
      logfile_.writeln(std::string_view(line).substr(start, nl - start));
      start = nl + 1;
    }
    logfile_.writeln(std::string_view(line).substr(start));
    iow();
  }
  if (modi) hd0_.modified = true;
}

void Checker::warnung(const std::string& txt)
{
  if (parnowarn_) return;
  wr(getreps2(3701, 31, txt), false);
  ++warnungen_;
}

}  // namespace kelm

KelmResult convert(const KelmOptions& options)
{
  const KelmOutput out = options.output ? options.output : KelmOutput(toolwrite);
  try {
    kelm::Checker checker(options, out);
    return checker.run();
  } catch (const ConvertError&) {
    throw;
  } catch (const std::exception& e) {
    out("\r" + getreps2(3701, 2, e.what()) + "\n");
    throw ConvertError(e.what(), 2);
  }
}

int runkelm(const std::vector<std::string>& args, const KelmOutput& out, bool progress)
{
  try {
    return convert(kelm::kelmoptions(args, out, progress)).defective > 0 ? 1 : 0;
  } catch (const ConvertError& e) {
    return e.code();
  }
}

int startkelm(const std::vector<std::string>& args)
{
  return runkelm(args, toolwrite, !sysoutputredirected());
}

}  // namespace dunrik
