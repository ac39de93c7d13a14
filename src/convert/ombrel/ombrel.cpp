/*
 * Parses the arguments, checks the files and drives one conversion from the options to the
 * finished output. getpar fills the options, run() loads the board list where the mode needs one,
 * tests the file names and then calls the member convert(), which picks the conversion by
 * direction. The conversions share the streams f1 and f2: openfiles must come before nextheader,
 * wrs or fmove, and closefiles ends their use. Failures travel as ConvertError with an exit code,
 * after their text has gone to the console through con.
 */
#include "convert/ombrel/ombrel.h"

#include <sys/stat.h>
#include <sys/statvfs.h>

#include <algorithm>
#include <cstdio>
#include <exception>
#include <iostream>

#include "base/resource.h"
#include "base/fileio.h"
#include "base/numfmt.h"
#include "base/strings.h"
#include "dwlib/charsets/charset.h"
#include "dwlib/charsets/charset_codec.h"
#include "msgformat/zconnect_reader.h"
#include "platform/dosfile.h"
#include "platform/path.h"

namespace dunrik {

namespace {

// A third of the free space of the file system that holds the current
// directory.
int64_t thirdoffreespace()
{
  // A failure gives 0, and with that zmaus writes no ":M" line.
  struct statvfs st {};
  if (::statvfs(".", &st) != 0) return 0;
  return static_cast<int64_t>(st.f_bavail) * static_cast<int64_t>(st.f_frsize) / 3;
}

// Whether two names lead to one existing file.
bool samefile(const std::string& a, const std::string& b)
{
  // Device and inode also match for links and for different spellings of a path. A name that does
  // not exist yet gives false, so a new output file passes testfiles.
  struct stat sa {}, sb {};
  if (::stat(dospath(a).c_str(), &sa) != 0 || ::stat(dospath(b).c_str(), &sb) != 0) return false;
  return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

// On Linux an absolute file name begins with "/" like a switch: it is a
// file name when the text up to its last "/" is an existing directory.
bool isabsolutefilename(const std::string& a)
{
  // "/tmp/a.pz" has the directory "/tmp" before its last slash and is a file name; "/mz" has only
  // the leading slash and stays a switch.
  const size_t last = a.rfind('/');
  if (!a.starts_with("/") || last == 0) return false;
  struct stat st {};
  return ::stat(dospath(a.substr(0, last)).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

TOmbrel::TOmbrel(std::ostream& con) : con_(con) {}

TOmbrel::TOmbrel(std::ostream& con, const OmbrelOptions& options) : OmbrelOptions(options), con_(con) {}

DateTime TOmbrel::now()
{
  const std::tm tm = localnow();
  return DateTime{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

TOmbrel::~TOmbrel() = default;

void TOmbrel::con(std::string_view s)
{
  // Flushed at once because texts without a line end, such as the running count, must show while
  // the work goes on.
  con_ << recodecharset(s, csCP437, csUTF8) << std::flush;
}

void TOmbrel::conln(std::string_view s)
{
  con(std::string(s) + "\n");
}

// ---------------------------------------------------------------------------
// Command line.

void TOmbrel::getpar(const std::vector<std::string>& args)
{
  // Resetting the options would lose the console pointer, which no switch sets, so it is carried
  // over.
  std::ostream* const console = this->console;
  static_cast<OmbrelOptions&>(*this) = OmbrelOptions();
  this->console = console;
  halferror = false;

  // The order must follow the direction values in ombrel.h, since index plus 1 becomes the mode:
  // "zs" at index 6 gives 7, omZToMaus.
  static const char* const kModes[] = {"mz", "zm", "mn", "qz", "zq", "sz", "zs", "pz", "zp"};
  int files = 0;
  for (const std::string& arg : args) {
    const std::string a = fnlower(arg);
    if (a.starts_with("-") || (a.starts_with("/") && !isabsolutefilename(arg))) {
      const std::string sw = a.substr(1);
      const auto mode = std::find(std::begin(kModes), std::end(kModes), sw);
      // Whole switches are compared before the prefixes n, h and b, so "-h" shows the help page
      // while "-hxyz" sets bretth. A new switch starting with one of these letters has to be
      // tested ahead of them.
      if (mode != std::end(kModes))
        direction = static_cast<int32_t>(mode - std::begin(kModes)) + 1;
      else if (sw == "h" || sw == "?")
        helppage();
      else if (sw == "m")
        msgids = true;
      else if (sw == "i")
        mausinfos = true;
      else if (sw == "o")
        mkoutfile = true;
      else if (sw == "g")
        g_und_s = true;
      else if (sw == "mm")
        maxmaus = thirdoffreespace();
      else if (sw == "oe")
        mausoe = false;
      else if (sw == "psa")
        mauspsa = false;
      else if (sw == "on")
        mauson = false;
      else if (sw == "kf")
        mauskf = false;
      else if (sw == "it")
        mausit_files = true;
      else if (sw.starts_with("n"))
        netzname = forms(std::string_view(arg).substr(2), 8);
      else if (sw.starts_with("h"))
        bretth = upper437(std::string_view(arg).substr(2, 25));
      else if (sw.starts_with("b"))
        boxname = upper437(std::string_view(arg).substr(2, 8));
      else
        parerr();
    } else {
      switch (files++) {
        case 0: infile = a; break;
        case 1: outfile = a; break;
        case 2: brettfile = a; break;
        default: parerr();
      }
    }
  }

  const bool magicpro = direction == omMagicToZ || direction == omZToMagic ||
                        direction == omMagicToNetcall || direction == omProToZ || direction == omZToPro;
  const bool maus = direction == omMausToZ || direction == omZToMaus;
  // The second file name can only be set after the first, so testing outfile covers a missing
  // infile too. The trim makes a netzname of nothing but blanks count as missing. The board list
  // file is checked later, by loadbretter.
  if (direction == 0 || outfile.empty() || (magicpro && trim(netzname).empty()) ||
      (maus && (bretth.empty() || boxname.empty())))
    helppage();
  conln(infile + "  \xaf\xaf  " + outfile);
  conln();
}

void TOmbrel::helppage()
{
  // Lines 50 to 62 of the tool's page, the empty ones included.
  for (int line = 50; line <= 62; ++line) conln(getres2(3704, line));
  throw ConvertError(getres2(3704, 1), 1);
}

// helppage throws its own ConvertError; it is replaced here so that the caller gets the text for a
// wrong argument, with the same exit code 1.
void TOmbrel::parerr()
{
  conln(getres2(3704, 2));
  conln();
  try {
    helppage();
  } catch (const ConvertError&) {
    throw ConvertError(getres2(3704, 2), 1);
  }
}

void TOmbrel::error(std::string_view txt)
{
  conln(getreps2(3704, 3, txt));
  throw ConvertError(std::string(txt), 1);
}

void TOmbrel::cerror(const std::string& reason)
{
  conln();
  conln(getres2(3704, 4));
  throw ConvertError(reason.empty() ? getres2(3704, 5) : reason, 2);
}

// ---------------------------------------------------------------------------
// Board list.

void TOmbrel::loadbretter(bool pronet)
{
  con(getres2(3704, 6));
  TextFile t(brettfile);
  if (brettfile.empty() || !t.reset()) {
    ioresult();
    conln();
    error(getres2(3704, 7));
  }
  bretter.clear();
  std::string line;
  while (t.readln(line)) {
    const std::string s = trim(line);
    if (s.empty() || s.starts_with("#")) continue;
    if (pronet && (s.starts_with(";") || s.starts_with("-") || s.starts_with("CODE"))) continue;
    std::string fault;
    if (s.find(' ') == std::string::npos)
      fault = getres2(3704, 8);
    else if (static_cast<int32_t>(bretter.size()) >= kMaxBretter)
      fault = getres2(3704, 9);
    if (!fault.empty()) {
      conln();
      conln();
      t.close();
      error(fault);
    }
    brett b;
    if (pronet) {
      // Columns count from the first character of the trimmed line: the code in 1 to 4, the name
      // from 32 on.
      b.code = trimright(copystr(s, 1, 4));
      b.name = trim(mid(s, 32));
    } else {
      std::string name;
      if (s.size() < 41) {
        name = s;
      } else {
        name = copystr(s, 1, 40);
        // s[40] is column 41. If it is blank, the code may be indented and is looked for in
        // columns 41 to 46; otherwise it is columns 41 to 44. A line of fewer than 41 characters
        // leaves the code empty.
        b.code = s[40] == ' ' ? copystr(trim(copystr(s, 41, 6)), 1, 4) : copystr(s, 41, 4);
      }
      // Trailing blanks go first, or the padding up to column 40 would turn into underscores. An
      // added slash counts towards the 40 characters, so a name of full length loses its last one.
      name = trimright(name);
      if (!name.starts_with("/")) name = copystr("/" + name, 1, 40);
      std::replace(name.begin(), name.end(), ' ', '_');
      b.name = name;
    }
    bretter.push_back(std::move(b));
  }
  ioresult();
  t.close();
  // Boards of the same name keep their order from the file.
  std::stable_sort(bretter.begin(), bretter.end(),
                   [](const brett& a, const brett& b) { return a.name < b.name; });
  conln(" ok.");
  conln();
}

void TOmbrel::testfiles()
{
  if (!existf(infile)) error(getres2(3704, 10));
  // Creating the output anew must never empty the input.
  if (!validfilename(outfile) || samefile(infile, outfile)) error(getres2(3704, 11));
}

void TOmbrel::tool(const std::vector<std::string>& args)
{
  getpar(args);
  run();
}

void TOmbrel::run()
{
  switch (direction) {
    case omMagicToZ:
    case omZToMagic:
    case omMagicToNetcall: loadbretter(false); break;
    case omProToZ:
    case omZToPro: loadbretter(true); break;
    default: break;
  }
  // Has to come before convert(), where openfiles creates the output anew.
  testfiles();
  try {
    convert();
  } catch (const ConvertError&) {
    throw;  // the end of the run, its lines written
  } catch (const std::exception& e) {
    // What was written before stays.
    conln();
    conln(getreps2(3704, 3, e.what()));
    cerror(e.what());
  }
}

OmbrelResult convert(const OmbrelOptions& options)
{
  TOmbrel o(options.console ? *options.console : std::cout, options);
  try {
    o.run();
  } catch (const ConvertError&) {
    throw;
  } catch (const std::exception& e) {
    // run() turns other exceptions of the conversion itself into exit code 2, so what arrives here
    // comes from the steps before it and gets code 1.
    o.conln(getreps2(3704, 3, e.what()));
    throw ConvertError(e.what(), 1);
  }
  return {o.halferror};
}

void TOmbrel::convert()
{
  switch (direction) {
    case omMagicToZ:
    case omMagicToNetcall: mz(false); break;
    case omProToZ: mz(true); break;
    case omZToMagic: zm(false); break;
    case omZToPro: zm(true); break;
    case omQuickToZ: zqz(false); break;
    case omZToQuick: zqz(true); break;
    case omMausToZ: mausz(); break;
    case omZToMaus: zmaus(); break;
    // Reached when a caller of convert(options) leaves direction unset; for the tool, getpar
    // rejects that earlier.
    default: helppage();
  }
}

// ---------------------------------------------------------------------------
// Shared routines.

std::string TOmbrel::reverse(std::string_view pfad)
{
  // The parts are views into p, so p must outlive them. "a!b!c" becomes "c!b!a"; empty elements
  // are kept, so "a!!b" gives "b!!a".
  const std::string p = trim(pfad);
  std::vector<std::string_view> parts;
  std::string_view rest(p);
  while (true) {
    const size_t bang = rest.find('!');
    parts.push_back(rest.substr(0, bang));
    if (bang == std::string_view::npos) break;
    rest.remove_prefix(bang + 1);
  }
  std::string r;
  for (auto it = parts.rbegin(); it != parts.rend(); ++it) {
    if (it != parts.rbegin()) r += '!';
    r += *it;
  }
  return r;
}

std::string TOmbrel::zdate() const
{
  const DateTime d = now();
  char buf[32];
  std::snprintf(buf, sizeof buf, "%02d%02d%02d%02d%02d", d.year % 100, d.month, d.day, d.hour,
                d.minute);
  return buf;
}

void TOmbrel::setzdate(THeader& hd) const
{
  if (hd.datum.empty()) hd.datum = zdate();
  hd.zdatum = ztozcdatumntz(hd.datum);
}

void TOmbrel::openfiles()
{
  // The input comes first, so that an exception while opening it leaves an existing output file
  // untouched.
  f1 = std::make_unique<TFileStream>(infile, fmOpenRead);
  f2 = std::make_unique<TFileStream>(outfile, fmCreate);
  nachrichten = 0;
}

void TOmbrel::closefiles()
{
  f1.reset();
  f2.reset();
}

void TOmbrel::wrs(std::string_view s)
{
  writeln_s(*f2, s);
}

void TOmbrel::wrh(std::string_view s)
{
  wrs(ombreloneline(s));
}

void TOmbrel::fmove(int64_t size)
{
  fmoveto(*f2, size);
}

// Copies from the current position of f1, so the caller has to set it to the body first, as
// nextheader gives only the offset.
void TOmbrel::fmoveto(TStream& to, int64_t size)
{
  std::vector<char> buf(32768);
  while (size > 0) {
    const int32_t want = static_cast<int32_t>(std::min<int64_t>(size, 32768));
    const int32_t n = f1->read(buf.data(), want);
    if (n <= 0) break;
    to.writebuffer(buf.data(), n);
    size -= n;
  }
}

bool TOmbrel::nextheader(bool zconnect, int64_t& offset, THeader& hd, int64_t& bodypos)
{
  f1->setposition(offset);
  int64_t hdsize = 0;
  bool ok = false;
  makeheader(zconnect, *f1, 0, hdsize, hd, ok, false, false);
  if (!ok) return false;
  // With offset 0, a header of 200 bytes and groesse 50, the body starts at 200 and the next
  // header is expected at 250. An unreadable header has returned above, with offset and bodypos
  // unchanged.
  bodypos = offset + hdsize;
  offset = bodypos + hd.groesse;
  return true;
}

void TOmbrel::countmessage()
{
  ++nachrichten;
  // The carriage return lets each count overwrite the one before, so a conversion calls conln() at
  // its end to leave that line.
  con("\r" + getreps2(3704, 12, std::to_string(nachrichten)));
}

std::string ombreloneline(std::string_view s)
{
  std::string l(s);
  std::replace_if(l.begin(), l.end(), [](char c) { return c == '\r' || c == '\n'; }, ' ');
  return l;
}

// Leading dots are removed after the filter, because dropping a slash can bring one to the front:
// "../a b.txt" becomes "..ab.txt" and then "ab.txt".
std::string ombrelplainname(std::string_view s)
{
  std::string r;
  for (char c : s)
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
        c == '_' || c == '-')
      r += c;
  while (r.starts_with(".")) r.erase(0, 1);
  return r;
}

}  // namespace dunrik
