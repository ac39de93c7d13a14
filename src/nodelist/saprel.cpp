/*
 * Applies a line-based difference file to a node list, and cuts a list down to chosen zones and
 * regions. Both jobs read through Lines and write through Out into a temporary file beside the
 * list; it takes its final name only after a clean close, so a failure before that leaves the old
 * list untouched. Errors travel as SaprelError: the command-line entry catches and prints them,
 * while another caller of processlist receives the exception. The flag usecommandline is shared by
 * all of it and decides whether say prints.
 */
#include "nodelist/saprel.h"

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <sstream>

#include "app/startup.h"
#include "base/resource.h"
#include "base/strings.h"
#include "dwlib/console.h"
#include "platform/path.h"

namespace dunrik {

namespace {

namespace fs = std::filesystem;

// Set by startcommandlinesaprel around its run; while false, processlist works without console
// output and reports through progress alone.
bool usecommandline = false;

// A text file read line by line; a line ends at CR LF, LF or CR. A last
// line of only the end-of-file mark ^Z is no line.
class Lines {
 public:
  explicit Lines(const std::string& path) : f_(std::fopen(path.c_str(), "rb"))
  {
    if (f_) std::setvbuf(f_, nullptr, _IOFBF, 65536);
  }
  ~Lines()
  {
    if (f_) std::fclose(f_);
  }
  Lines(const Lines&) = delete;
  Lines& operator=(const Lines&) = delete;
  bool ok() const { return f_ != nullptr; }
  bool failed() const { return f_ && std::ferror(f_); }
  // Each line counts its length plus two, whatever its real ending. A 10-character line ending in
  // a bare LF adds 12 instead of 11, so the sum can pass the file size; processlist caps its
  // percentage at 100 for this.
  int64_t consumed() const { return consumed_; }
  bool next(std::string& line)
  {
    line.clear();
    if (!f_) return false;
    int c;
    // Tells an empty line from the end of the file: a lone LF returns true with line empty, an
    // immediate EOF returns false.
    bool any = false;
    while ((c = std::getc(f_)) != EOF) {
      any = true;
      if (c == '\n') break;
      if (c == '\r') {
        const int d = std::getc(f_);
        // A CR alone ends the line too, so the byte read ahead belongs to the next line and goes
        // back.
        if (d != '\n' && d != EOF) std::ungetc(d, f_);
        break;
      }
      line += static_cast<char>(c);
    }
    if (!any) return false;
    // The mark ends the file only when nothing follows it; with more data behind it, it is
    // returned as an ordinary line.
    if (line == "\x1a") {
      const int d = std::getc(f_);
      if (d == EOF) return false;
      std::ungetc(d, f_);
    }
    consumed_ += static_cast<int64_t>(line.size()) + 2;
    return true;
  }

 private:
  FILE* f_;
  int64_t consumed_ = 0;
};

// The file being written: every line ends with CR LF; removed unless
// kept.
class Out {
 public:
  explicit Out(std::string path) : path_(std::move(path)), f_(std::fopen(path_.c_str(), "wb"))
  {
    if (f_) std::setvbuf(f_, nullptr, _IOFBF, 65536);
  }
  ~Out()
  {
    if (f_) std::fclose(f_);
    // Whenever an exception leaves processlist or shrinklist before renameto succeeds, this
    // removes the half-written file.
    if (!kept_) ::unlink(path_.c_str());
  }
  Out(const Out&) = delete;
  Out& operator=(const Out&) = delete;
  bool ok() const { return f_ && !std::ferror(f_); }
  void line(const std::string& l)
  {
    std::fwrite(l.data(), 1, l.size(), f_);
    std::fwrite("\r\n", 1, 2, f_);
  }
  // Flushes, syncs and closes; false on any write error.
  bool close()
  {
    bool good = std::fflush(f_) == 0 && !std::ferror(f_) && ::fsync(fileno(f_)) == 0;
    // fclose stands first so that the file is closed even after a failed flush or sync. Clearing
    // f_ then keeps the destructor from closing it twice.
    good = std::fclose(f_) == 0 && good;
    f_ = nullptr;
    return good;
  }
  // Gives the closed file the name to (one step; an old file of that name
  // is replaced).
  bool renameto(const std::string& to)
  {
    if (std::rename(path_.c_str(), to.c_str()) != 0) return false;
    kept_ = true;
    return true;
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
  FILE* f_;
  bool kept_ = false;
};

std::string dirof(const std::string& p)
{
  const fs::path d = fs::path(p).parent_path();
  return d.empty() ? std::string() : d.string() + "/";
}

std::string firstline(const std::string& path)
{
  Lines l(path);
  std::string s;
  l.next(s);
  return s;
}

// The count behind a command letter: leading blanks, then digits.
bool count(const std::string& line, long& n)
{
  // Index 0 is the command letter. "C 12" gives 12, text after the digits is ignored, and the
  // limit of 100000000 stops a long digit run before n can overflow.
  size_t i = 1;
  while (i < line.size() && line[i] == ' ') ++i;
  if (i >= line.size() || line[i] < '0' || line[i] > '9') return false;
  n = 0;
  for (; i < line.size() && line[i] >= '0' && line[i] <= '9'; ++i)
    if ((n = n * 10 + (line[i] - '0')) > 100000000) return false;
  return true;
}

void say(const std::string& s)
{
  if (usecommandline) toolwrite(s);
}

}  // namespace

// Example: "lists/nodelist.100" with "nodediff.a07" gives "lists/nodelist.a07". Without a dot in
// the list's name, one is added before the extension.
std::string saprelnewname(const std::string& nl, const std::string& nd)
{
  const std::string name = fs::path(nl).filename().string();
  const size_t dot = name.find('.');
  const std::string ndname = fs::path(nd).filename().string();
  const std::string ext = ndname.size() > 3 ? ndname.substr(ndname.size() - 3) : ndname;
  return dirof(nl) + (dot == std::string::npos ? name + "." : name.substr(0, dot + 1)) + ext;
}

std::string processlist(const std::string& nl, const std::string& nd, const std::function<void(int)>& progress)
{
  // The versions first: nothing is written for a difference file of
  // another issue.
  const std::string dfirst = firstline(nd);
  if (lower437(dfirst).find("day number") == std::string::npos) throw SaprelError(getres2(3705, 1));
  // The whole first line must match exactly, since it identifies the issue the difference was made
  // for.
  if (firstline(nl) != dfirst) throw SaprelError(getres2(3705, 2));
  const std::string newname = saprelnewname(nl, nd);
  say(nl + " + " + nd + " -> " + newname + "\r\n");
  Lines in(nl), diff(nd);
  Out out(dirof(nl) + "saprel.$$$");
  if (!in.ok() || !diff.ok() || !out.ok()) throw SaprelError(getres2(3705, 3));
  std::error_code ec;
  // At least 1, because the percentage divides by it; an empty file or a failed size query would
  // otherwise give 0 or -1.
  const int64_t size = std::max<int64_t>(1, static_cast<int64_t>(fs::file_size(nl, ec)));
  std::string cmd, l;
  // Skips the version line, already checked above; commands start on the second line.
  diff.next(cmd);
  int shown = -1;
  while (diff.next(cmd)) {
    const int pc = static_cast<int>(std::min<int64_t>(100, in.consumed() * 100 / size));
    if (pc != shown) {
      shown = pc;
      if (progress) progress(pc);
    }
    long n = 0;
    const char c = cmd.empty() ? ' ' : cmd[0];
    if ((c != 'A' && c != 'C' && c != 'D') || !count(cmd, n)) {
      say("\r" + getreps2(3705, 4, cmd) + "\r\n");
      continue;
    }
    // A count beyond the end of either file is a broken difference file,
    // not a shorter list.
    for (long k = 0; k < n; ++k) {
      // A takes its lines from the difference file, C and D take theirs from the old list, and D
      // drops them. So "D 2", "A 1", "C 5" skips two old lines, inserts one and copies five.
      if (!(c == 'A' ? diff.next(l) : in.next(l))) throw SaprelError(getres2(3705, 3));
      if (c != 'D') out.line(l);
    }
    if (in.failed() || diff.failed() || !out.ok()) throw SaprelError(getres2(3705, 3));
  }
  // The commands must account for every line of the old list; a remainder means the two files do
  // not fit together.
  if (in.next(l)) throw SaprelError(getres2(3705, 5));
  if (in.failed() || diff.failed() || !out.close()) throw SaprelError(getres2(3705, 3));
  // The new list takes its name first; only then does the old one go, so
  // a failed rename leaves the old list in place.
  if (!out.renameto(newname)) throw SaprelError(getres2(3705, 3));
  // With equal extensions the new list has already replaced nl under the same name, and deleting
  // nl would delete the result.
  if (!fs::equivalent(nl, newname, ec)) ::unlink(nl.c_str());
  if (progress) progress(100);
  say("\rok.  ");
  return newname;
}

ShrinkArea parseshrinkarea(const std::string& arg)
{
  ShrinkArea a;
  const size_t colon = arg.find(':');
  // Five digits at most keep stol in range; the second test then limits the value to 65535. "2:24"
  // gives zone 2 and region 24, "2:" fails on the empty region, and "2:0" is accepted.
  auto number = [&](const std::string& s, bool& ok) {
    ok = !s.empty() && s.find_first_not_of("0123456789") == std::string::npos && s.size() <= 5;
    const long v = ok ? std::stol(s) : 0;
    ok = ok && v <= 65535;
    return v;
  };
  bool ok = false;
  a.zone = static_cast<uint16_t>(number(colon == std::string::npos ? arg : arg.substr(0, colon), ok));
  if (!ok || a.zone == 0) throw SaprelError(getreps2(3705, 6, arg));
  if (colon != std::string::npos) {
    a.region = static_cast<int32_t>(number(arg.substr(colon + 1), ok));
    if (!ok) throw SaprelError(getreps2(3705, 6, arg));
  }
  return a;
}

void shrinklist(const std::string& nl, const std::vector<ShrinkArea>& areas)
{
  Lines in(nl);
  if (!in.ok()) throw SaprelError(getreps2(3705, 7, nl));
  Out out(dirof(nl) + "nodelist.$$$");
  if (!out.ok()) throw SaprelError(getres2(3705, 3));
  // Position in the list, carried from line to line: a node line belongs to the last zone and
  // region line above it.
  uint32_t zone = 0, region = 0;
  std::string l;
  while (in.next(l)) {
    const size_t c1 = l.find(',');
    if (l.empty() || l[0] == ';' || c1 == std::string::npos) {
      out.line(l);
      continue;
    }
    const std::string kw = lower437(l.substr(0, c1));
    const bool netline = kw == "zone" || kw == "region" || kw == "host";
    if (kw == "zone" || kw == "region") {
      const size_t c2 = l.find(',', c1 + 1);
      const std::string f = trim(l.substr(c1 + 1, c2 == std::string::npos ? std::string::npos : c2 - c1 - 1));
      long v = 0;
      for (char ch : f) {
        if (ch < '0' || ch > '9') break;
        // Clamped at each digit, so an overlong number cannot overflow.
        v = std::min<long>(65535, v * 10 + (ch - '0'));
      }
      // A new zone starts without a region; otherwise the previous zone's region number could
      // match an area of the new one.
      if (kw == "zone") zone = static_cast<uint32_t>(v), region = 0;
      else region = static_cast<uint32_t>(v);
      say("\r" + getreps2(3705, 8, std::to_string(zone) + ":" + std::to_string(region)) + " \b");
    }
    // Lines before the first zone stay as well. With area 2:24, node lines are kept from region 24
    // of zone 2 up to the next region or zone line; a host line does not change the region.
    bool keep = netline || zone == 0;
    for (const ShrinkArea& a : areas)
      if (a.zone == zone && (a.region < 0 || static_cast<uint32_t>(a.region) == region)) keep = true;
    // A dropped line is replaced, not removed, so the line count stays the same.
    out.line(keep ? l : ";");
    if (!out.ok()) throw SaprelError(getres2(3705, 3));
  }
  if (in.failed() || !out.close() || !out.renameto(nl)) throw SaprelError(getres2(3705, 3));
}

namespace {

void helppage()
{
  // Lines 50 to 56 of the tool's page, the empty ones included.
  std::string text;
  for (int line = 50; line <= 56; ++line) text += getres2(3705, line) + "\r\n";
  toolwrite(text);
}

int run(const std::vector<std::string>& args)
{
  if (args.size() < 2) {
    helppage();
    return 1;
  }
  auto mustexist = [](const std::string& fn) {
    if (!fs::is_regular_file(fn)) throw SaprelError(getreps2(3705, 7, fn));
  };
  if (fnupper(args[0]) == "-S") {
    if (args.size() < 3) {
      helppage();
      return 1;
    }
    // The first two arguments are the switch and the list; the rest are areas.
    if (args.size() - 2 > static_cast<size_t>(kMaxShrinkAreas))
      throw SaprelError(getres2(3705, 9));
    std::vector<ShrinkArea> areas;
    for (size_t i = 2; i < args.size(); ++i) areas.push_back(parseshrinkarea(args[i]));
    const std::string nl = dospath(args[1]);
    mustexist(nl);
    shrinklist(nl, areas);
  } else {
    const std::string nl = dospath(args[0]);
    mustexist(nl);
    processlist(nl, dospath(args[1]), [](int p) {
      // Right-aligned in three columns, so 7 prints as "  7%" and the carriage return overwrites
      // the last value fully.
      std::string s = std::to_string(p);
      toolwrite("\r" + std::string(3 - std::min<size_t>(3, s.size()), ' ') + s + "%");
    });
  }
  // The node index no longer fits the list.
  const std::string idx = dospath("nodelist.idx");
  // Reached only after success, as failures throw before this point.
  if (fs::is_regular_file(idx)) ::unlink(idx.c_str());
  toolwrite("\r\n");
  return 0;
}

}  // namespace

int startcommandlinesaprel(const std::vector<std::string>& args)
{
  usecommandline = true;
  std::string banner;
  {
    std::ostringstream o;
    logo(o);
    banner = o.str();
  }
  toolwrite(banner + "----------------  " + getres2(3300, 1) + " " + verstr + " beta\r\n\r\n");
  try {
    const int rc = run(args);
    usecommandline = false;
    return rc;
  } catch (const SaprelError& e) {
    usecommandline = false;
    toolwrite(std::string("\r\n") + e.what() + "\r\n");
    return 1;
  }
}

}  // namespace dunrik
