/*
 * Walks a buffer header by header: makeheader parses one, then the position moves on by the header
 * size plus the body size (groesse), so the walk itself does not look into bodies. puffer_ok and
 * testpuffer use this to judge a buffer, with different tolerance at its end; cutheaders uses it
 * to copy one while cutheader shrinks large headers. zc_puffer supplies the format flag testpuffer
 * hands to the parser. movetobad and apppuffer treat the file as a whole, and apppuffer first asks
 * isstorefile and samefile whether it may read it.
 */
#include "msgbase/buffercheck.h"

#include <algorithm>
#include <filesystem>
#include <set>
#include <string_view>
#include <vector>
#include <system_error>

#include "base/appservices.h"
#include "base/debug.h"
#include "base/fileio.h"
#include "base/resource.h"
#include "base/settings.h"
#include "base/strings.h"
#include "base/uihooks.h"
#include "dwlib/stream.h"
#include "msgformat/header.h"
#include "msgbase/upcalls.h"
#include "msgbase/references.h"
#include "msgbase/store.h"
#include "msgformat/zconnect_reader.h"
#include "platform/dosfile.h"
#include "platform/fileenv.h"
#include "platform/path.h"

namespace dunrik {

namespace {

void wrt(int x, int y, const std::string& s)
{
  mbprogress->wrt(x, y, s);
}

// The reader lets a line of up to two bytes pass as the empty line; a
// "header" made of such lines alone (slack at the end of a buffer) holds
// no message.
bool parsed(bool ok, const THeader& hd) { return ok && (!hd.empfaenger.empty() || !hd.absender.empty()); }

// Compares the files themselves and not their spelling, so a link or another path to the same file
// counts as equal. A missing file gives false instead of an exception.
bool samefile(const std::string& a, const std::string& b)
{
  std::error_code ec;
  return std::filesystem::equivalent(dospath(a), dospath(b), ec) && !ec;
}

// Copies count bytes from f at its position to out.
void copybytes(TStream& f, TStream& out, int64_t count)
{
  std::string block(65536, '\0');
  while (count > 0) {
    const auto n = f.read(block.data(), static_cast<int32_t>(std::min<int64_t>(count, block.size())));
    // A source that ends early stops the copy; count alone would keep the loop running.
    if (n <= 0) break;
    out.writebuffer(block.data(), n);
    count -= n;
  }
}

// The header raw (its empty line included) cut to at most limit bytes.
std::string cutheader(const std::string& raw, int64_t limit)
{
  // Lines with their line ends; the empty line ends the header.
  std::vector<std::string_view> lines;
  for (std::size_t p = 0; p < raw.size();) {
    std::size_t e = raw.find('\n', p);
    e = e == std::string::npos ? raw.size() : e + 1;
    const std::string_view l(raw.data() + p, e - p);
    p = e;
    // The empty line is not kept, because the closing note brings its own.
    if (l.find_first_not_of("\r\n") == std::string_view::npos) break;
    lines.push_back(l);
  }
  // The lines that tell where the body ends and how it is read come first.
  static const std::set<std::string> first = {"LEN", "KOM", "MID", "ABS", "EMP", "BET", "EDA", "TYP",
                                              "CHARSET", "MIME-TYPE", "MIME-ENCODING", "U-CONTENT-TYPE",
                                              "U-CONTENT-TRANSFER-ENCODING", "CRYPT", "CRYPT-CONTENT-TYP",
                                              "CRYPT-CONTENT-CHARSET", "CRYPT-CONTENT-KOM"};
  constexpr std::size_t shortened = 4096;
  std::vector<std::size_t> keep(lines.size(), 0);  // bytes kept of each line
  std::set<std::string> keys;
  std::string note = "ERR: header over " + std::to_string(limit) + " bytes cut: ";
  // The 80 bytes reserve room for the rest of the note: its fixed words and line ends take 37, two
  // counts of up to 10 digits make it 57.
  int64_t used = static_cast<int64_t>(note.size()) + 80;
  auto take = [&](std::size_t i, std::size_t bytes) {
    if (used + static_cast<int64_t>(bytes) > limit) return false;
    keep[i] = bytes;
    used += static_cast<int64_t>(bytes);
    return true;
  };
  // Pass 0 books the keywords in first, pass 1 the others, one line each. A keyword is remembered
  // only when its line fitted, so a later, shorter line of it still gets a chance.
  for (int pass = 0; pass < 2; ++pass)
    for (std::size_t i = 0; i < lines.size(); ++i) {
      const std::string key = fnupper(std::string(lines[i].substr(0, lines[i].find(':'))));
      if ((pass == 0) != (first.count(key) > 0) || keys.count(key)) continue;
      const bool cut = lines[i].size() > shortened;
      // The 2 extra bytes pay for a new line end: a line of 5000 bytes books 4098 and goes out as
      // its first 4096 bytes plus CRLF.
      if (take(i, cut ? shortened + 2 : lines[i].size())) keys.insert(key);
    }
  for (std::size_t i = 0; i < lines.size(); ++i)
    if (keep[i] == 0) take(i, lines[i].size());
  std::string r;
  int32_t cut = 0, dropped = 0;
  // Lines go out in their original order, whatever order they were booked in.
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (keep[i] == 0) {
      ++dropped;
    } else if (keep[i] < lines[i].size()) {
      ++cut;
      r.append(lines[i].substr(0, keep[i] - 2)).append("\r\n");
    } else {
      r.append(lines[i]);
    }
  }
  return r + note + std::to_string(cut) + " lines shortened, " + std::to_string(dropped) + " lines left out\r\n\r\n";
}

}  // namespace

// Headers within the limit are copied byte for byte; only larger ones are rebuilt in memory. A
// header that does not parse ends the walk, and everything from there on goes out unchanged
// through the tail copy.
int32_t cutheaders(TStream& f, int64_t fs, TStream& out, int64_t limit)
{
  int32_t count = 0;
  int64_t adr = 0;
  THeader hd;
  while (adr < fs - 3) {
    f.setposition(adr);
    int64_t hdsize = 0;
    bool ok = false;
    makeheader(true, f, 0, hdsize, hd, ok, false, false);
    if (!ok || hdsize <= 0) break;
    // Parsing has moved the stream, so it returns to the start of the header before the raw bytes
    // are copied.
    f.setposition(adr);
    if (hdsize > limit) {
      std::string raw(static_cast<std::size_t>(hdsize), '\0');
      f.readbuffer(raw.data(), static_cast<int32_t>(hdsize));
      const std::string h = cutheader(raw, limit);
      out.writebuffer(h.data(), static_cast<int32_t>(h.size()));
      ++count;
    } else {
      copybytes(f, out, hdsize);
    }
    copybytes(f, out, hd.groesse);
    adr += hdsize + hd.groesse;
  }
  // What the walk leaves behind the last message.
  if (adr < fs) {
    f.setposition(adr);
    copybytes(f, out, fs - adr);
  }
  return count;
}

// Reads no further than the first line without a colon, normally the empty line behind the header.
// The three keywords may come in any order and case.
bool zc_puffer(const std::string& fn)
{
  if (!existf(fn)) return false;
  TextFile t(fn);
  if (!t.reset()) return false;
  t.setmaxline(static_cast<std::size_t>(maxlinelength));
  bool abs = false, emp = false, eda = false;
  std::string line;
  while (!t.eof() && t.readln(line)) {
    if (line.find(':') == std::string::npos) break;
    const std::string u = fnupper(line);
    abs = abs || u.starts_with("ABS:");
    emp = emp || u.starts_with("EMP:");
    eda = eda || u.starts_with("EDA:");
  }
  t.close();
  return abs && emp && eda;
}

bool isstorefile(const std::string& fn)
{
  std::string dir, name, ext;
  fsplit(fn, dir, name, ext);
  const std::string bare = fnupper(name + ext);
  // The prefix has 8 characters, so the size test demands at least one digit: MPUFFER.3 matches,
  // MPUFFER. and MPUFFER.3A do not.
  if (bare.starts_with("MPUFFER.") && bare.size() > 8 &&
      bare.find_first_not_of("0123456789", 8) == std::string::npos)
    return true;
  // Catches a store file that is reached under another name, such as a link.
  for (int i = 0; i < ablagen; ++i)
    if (samefile(fn, ownpath + afile(static_cast<uint8_t>(i)))) return true;
  return false;
}

bool puffer_ok(TStream& f, bool zconnect, int64_t fs, int32_t& msgcount, int x, int y, int64_t* maxheader)
{
  if (maxheader) *maxheader = 0;
  const std::string label = getres(331);
  wrt(x + 2, y + 2, label);
  msgcount = 0;
  int64_t adr = 0;
  bool ok = true;
  THeader hd;
  std::string betreff, msgid;
  // The count goes up before parsing, so msgcount includes a message whose header failed.
  do {
    ++msgcount;
    if (msgcount % 10 == 0) wrt(x + 3 + static_cast<int>(label.size()), y + 2, std::to_string(msgcount));
    f.setposition(adr);
    int64_t hdsize = 0;
    makeheader(zconnect, f, 0, hdsize, hd, ok, true, true);
    ok = parsed(ok, hd);
    if (ok) {
      // A header that claims no bytes at all would never move the walk on.
      if (hdsize <= 0) {
        ok = false;
        break;
      }
      adr += hdsize + hd.groesse;
      if (maxheader) *maxheader = std::max(*maxheader, hdsize);
      // Taken only from headers that parsed, so that after a failure the debug line can name the
      // last good message.
      betreff = hd.betreff;
      msgid = hd.msgid;
    }
  } while (ok && adr < fs - 3);
  if (msgcount > 0) wrt(x + 3 + static_cast<int>(label.size()), y + 2, std::to_string(msgcount));
  // With fs 1000, a walk ending at 997 or at 1008 is whole; one ending at 1009 is not.
  const bool whole = ok && adr <= fs + 8;
  if (!whole)
    debuglog("dw3o", "Last correct message: " + betreff + ", " + msgid + ", filepos now " + std::to_string(adr), 1);
  return whole;
}

// Stricter than puffer_ok: the walk goes on to the last byte, so even small slack behind the last
// message gives -1. fattaches keeps what was added up before damage was met.
int32_t testpuffer(const std::string& fn, bool show, int64_t& fattaches)
{
  fattaches = 0;
  if (!existf(fn)) return 0;
  if (show) basescreen->message(getres(338));
  const bool zconnect = zc_puffer(fn);
  int32_t count = 0;
  bool ok = true;
  int64_t adr = 0, fs = 0;
  {
    TFileStream f(fn, fmOpenRead);
    fs = f.size();
    if (fs > 2) {
      THeader hd;
      do {
        ++count;
        if (show) wrt(-1, -1, std::string(6 - std::min<size_t>(6, std::to_string(count).size()), ' ') +
                                  std::to_string(count) + std::string(6, '\b'));
        f.setposition(adr);
        int64_t hdsize = 0;
        makeheader(zconnect, f, 0, hdsize, hd, ok, true, true);
        ok = parsed(ok, hd) && hdsize > 0;
        if (ok) {
          // With this attribute bit the subject is the path of the attached file; a file whose
          // size cannot be read adds nothing.
          if ((hd.attrib & 0x10) != 0) {
            std::error_code ec;
            const auto sz = std::filesystem::file_size(dospath(hd.betreff), ec);
            if (!ec) fattaches += static_cast<int64_t>(sz);
          }
          adr += hdsize + hd.groesse;
        }
      } while (ok && adr < fs);
    }
  }
  if (show) basescreen->closebox();
  if (fs == 0) return 0;
  if (fs <= 2) return -1;
  return ok && adr == fs ? count : -1;
}

std::string movetobad(const std::string& fn)
{
  std::string dir, name, ext;
  fsplit(fn, dir, name, ext);
  if (fnupper(ext) == ".OUT") return {};
  const std::string baddir = ownpath + "BAD/";
  std::error_code ec;
  std::filesystem::create_directories(dospath(baddir), ec);
  auto extof = [](int n) {
    std::string s = std::to_string(std::min(n, 999));
    return "." + std::string(3 - std::min<size_t>(3, s.size()), '0') + s;
  };
  std::string newext;
  if (ext.empty()) {
    newext = ".001";
  } else {
    int n = 0;
    const std::string digits = ext.substr(1);
    // Six digits at most keep stoi in range. Any other extension counts as 0, so .PP leads to
    // .001.
    if (!digits.empty() && digits.size() <= 6 && digits.find_first_not_of("0123456789") == std::string::npos)
      n = std::stoi(digits);
    // From .007 the search tries .008, .009 and so on; it ends at .999 even when that is taken,
    // and the file there is then replaced.
    newext = extof(n + 1);
    while (existf(baddir + name + newext) && newext != ".999") newext = extof(++n + 1);
  }
  const std::string target = baddir + name + newext;
  if (existf(target)) fileenv().remove(dospath(target));
  if (existf(target)) return {};
  if (fileenv().rename(dospath(fn), dospath(target)) != 0) return {};
  return target;
}

bool apppuffer(const std::string& box, const std::string& fn)
{
  const std::string ppname = getserverfilename(box, ".PP");
  if (ppname.empty() || isstorefile(fn)) return false;
  const std::string pp = ownpath + ppname;
  // Appending a file to itself would feed the read loop its own output, and it would not come to
  // an end.
  if (samefile(fn, pp)) return false;
  DosFile in(fn);
  if (!in.reset(1, fmRead)) return false;
  DosFile out(pp);
  const bool exists = existf(pp);
  if (!(exists ? out.reset(1) : out.rewrite(1))) return false;
  // The old end of the outgoing buffer, to which a failed append is cut back.
  const int64_t start = out.filesize();
  bool good = start >= 0 && out.seek(start);
  std::string block(262144, '\0');
  while (good) {
    const std::size_t n = in.blockread(block.data(), block.size());
    if (ioresult() != 0) good = false;
    if (!good || n == 0) break;
    if (out.blockwrite(block.data(), n) != n || ioresult() != 0) good = false;
  }
  // A failed append leaves the outgoing buffer as it was.
  if (!good && start >= 0 && out.seek(start)) out.truncate();
  ioresult();
  out.close();
  in.close();
  return good;
}

}  // namespace dunrik
