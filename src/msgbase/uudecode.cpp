/*
 * Turns uuencoded message text back into files. uudecode and uudecfile find a begin line with
 * openinfile, settle the target name and run uudecit inside decodeinto, which supplies the path to
 * write to and commits only when no error was noted. uudecit pulls lines through readinputline,
 * decode unpacks them into a buffer and flushbuf writes that buffer out. UuInput carries the
 * reading position, while the one Run object holds output state that lasts across the parts of a
 * file. Callers therefore clear bytes and io_error before part 1, and resetuudecode drops the
 * whole state at the end.
 */
#include "msgbase/upcalls.h"
#include "msgbase/uudecode.h"

#include <algorithm>
#include <cstring>

#include "base/appservices.h"
#include "base/settings.h"
#include "base/uihooks.h"
#include "base/debug.h"
#include "base/fileio.h"
#include "base/writebeside.h"
#include "base/numfmt.h"
#include "base/resource.h"
#include "base/strings.h"
#include "database/database.h"
#include "database/dbtable.h"
#include "msgbase/extract.h"
#include "msgbase/marks.h"
#include "msgbase/schema.h"
#include "msgbase/store.h"
#include "base/resets.h"

namespace dunrik {


namespace {

constexpr int32_t kInBuf = 16384;
constexpr int32_t kInRead = 16379;
// With fewer unread bytes than this, readinputline tops the buffer up, so that a line of kMaxLine
// characters and its CR LF lie in it whole unless the text ends first.
constexpr int32_t kRefill = 256;
constexpr size_t kOutBuf = 12288;
// decode adds at most 3 bytes between checks against this mark: a count of 12284 is left alone,
// the next group makes it 12287, still inside kOutBuf, and then it is flushed.
constexpr size_t kMaxBuf = 12284;
// The longest data line, 63 bytes, needs 1 + 4 * 21 = 85 characters and so fits.
constexpr size_t kMaxLine = 100;

// State of the output file being written.
struct Run {
  DosFile out;
  std::vector<uint8_t> outbuf;
  size_t outcount = 0;
  int32_t ln = 0;       // data lines decoded in the current part
  int32_t bytes = 0;    // bytes decoded into the current output file
  // Once set, it stops the decoding loops, further writes and the commit until a caller clears it.
  bool io_error = false;
  int64_t base = 0;     // size of the output file before this run wrote to it
  int32_t part = 0;
  int x = 0, y = 0;     // the progress box
  bool boxopen = false;
};
Run run;

void wrt(int x, int y, const std::string& s)
{
  mbprogress->wrt(x, y, s);
}

void showze()
{
  if (!run.boxopen) return;
  wrt(run.x + 23, run.y + 2, strsn(run.part, 3));
  wrt(run.x + 35, run.y + 2, strsn(run.ln, 5));
  wrt(run.x + 42, run.y + 2, strsn(run.bytes, 8));
}

void closeprogress()
{
  if (run.boxopen) closebox();
  run.boxopen = false;
}

// A short write counts as an error too, and an error is reported once. The count goes back to zero
// even then, so decode cannot run past the buffer while the rest of a line is unpacked.
void flushbuf()
{
  if (!run.io_error && run.outcount > 0 && run.out.blockwrite(run.outbuf.data(), run.outcount) != run.outcount) {
    fehler(ioerror(ioresult(), getres2(10000, 10)));
    run.io_error = true;
  }
  run.outcount = 0;
}

// One data line of n bytes (the line holds at least 1 + 4 * ceil(n / 3)
// characters).
void decode(const std::string& line, int n)
{
  // Subtracts the code's offset and keeps six bits, so the space and the back quote both stand for
  // 0.
  auto v = [&](size_t i) { return static_cast<uint8_t>((static_cast<uint8_t>(line[i]) - 0x20) & 0x3f); };
  int done = 0;
  for (size_t i = 1; done < n; i += 4) {
    const uint8_t a = v(i), b = v(i + 1), c = v(i + 2), d = v(i + 3);
    // Four values of six bits make three bytes: the line "#0V%T" has the count 3 and the values
    // 16, 54, 5 and 52, which give 67, 97 and 116, the text "Cat".
    const uint8_t g[3] = {static_cast<uint8_t>((a << 2) | (b >> 4)), static_cast<uint8_t>(((b & 0x0f) << 4) | (c >> 2)),
                          static_cast<uint8_t>(((c & 3) << 6) | d)};
    // The last group may hold more bytes than the count announces; done stops the copy at n.
    for (int k = 0; k < 3 && done < n; ++k, ++done) run.outbuf[run.outcount++] = g[k];
    if (run.outcount > kMaxBuf) flushbuf();
  }
  ++run.ln;
  run.bytes += n;
}

// Accepts counts from 1 (21h) to 63 (5Fh). A line led by a space or a back quote has the count 0
// and is not data, and neither is a line of a single character.
bool isdataline(const std::string& line)
{
  if (line.size() <= 1 || line.starts_with("end")) return false;
  const uint8_t c = static_cast<uint8_t>(line[0]);
  return c >= 0x21 && c <= 0x5f;
}

int linebytes(const std::string& line) { return (static_cast<uint8_t>(line[0]) - 0x20) & 0x3f; }
// Rounds up to whole groups: 45 bytes need 61 characters, 1 byte needs 5.
size_t linelength(int n) { return 1 + 4 * static_cast<size_t>((n + 2) / 3); }

// Where the data of a continuation part begin: a full line ("M"), or a
// shorter line that is exactly a data line (its length fits its count and
// every character is one of the code's), so that a last part holding only
// the file's final short line is not passed over.
bool continuationstart(const std::string& line)
{
  if (line.starts_with("M")) return true;
  // "#0V%T" has 5 characters, just what its count 3 needs, while "Hello" would claim 40 bytes and
  // need 57 characters.
  if (!isdataline(line) || line.size() != linelength(linebytes(line))) return false;
  return std::all_of(line.begin(), line.end(), [](char c) {
    const uint8_t u = static_cast<uint8_t>(c);
    return u >= 0x20 && u <= 0x60;
  });
}

// Shortens the output to what this run decoded plus len bytes, when that
// is less than it holds.
void cutto(int64_t len)
{
  const int64_t size = run.out.filesize();
  // With base 1000, len 500 and a size of 1502 the cut falls at 1500. A length at or past the end
  // changes nothing, so the file is never extended.
  if (size < 0 || run.base + len >= size) return;
  if (!run.out.seek(run.base + len) || !run.out.truncate()) {
    fehler(ioerror(ioresult(), getres2(10000, 10)));
    run.io_error = true;
  }
}

// The "size" or "sum -r/size" lines behind the end line.
void trailer(UuInput& input)
{
  std::string line = readinputline(input);
  if (line.starts_with("size")) {
    const int32_t n = ival(line.substr(4));
    // Only a positive length cuts, so a zero cannot empty the file.
    if (n > 0) cutto(n);
    return;
  }
  // A sum line that ends the text is still handled, since eofinput is set only by the read after
  // it.
  while (line.starts_with("sum -r/size ") && !input.eofinput) {
    if (line.find("entire") != std::string::npos) {
      const std::string t = trim(line.substr(12));
      const size_t slash = t.find('/');
      if (slash != std::string::npos) {
        std::string rest = t.substr(slash + 1);
        const int32_t len = ival(rest.substr(0, rest.find(' ')));
        const int64_t decoded = run.out.filesize() - run.base;
        // Cuts only a surplus of 1 to 19 bytes: 5003 decoded and 5000 announced are cut to 5000,
        // while 5020 decoded are left as they are.
        if (len < decoded && len > decoded - 20) cutto(len);
      }
    }
    line = readinputline(input);
  }
}

void resetinput(UuInput& input)
{
  // Equal indices make the next readinputline load a fresh block; a seek alone would leave old
  // bytes to be read first.
  input.ibufp = input.ibufend = 0;
  input.eofinput = false;
  if (input.file.isopen()) input.file.seek(0);
}

std::string tempname(int32_t size)
{
  (void)size;  // the private temporary directory has room for a message
  return tempfile(temppath);
}

// The number of the first "section " line of the text file fn; 0 when
// there is none.
int32_t readsection(const std::string& fn)
{
  TextFile t(fn);
  if (!t.reset()) {
    ioresult();
    return 0;
  }
  std::string line;
  // The first section line decides, even if uusection finds no number in it.
  while (t.readln(line))
    if (line.starts_with("section ")) return uusection(line);
  ioresult();
  return 0;
}

void extractbody(int32_t recno, const std::string& tmp)
{
  dbgo(mbase, recno);
  extract_msg(xmText, "", tmp, false, xdNone);
}

// The parts of a marked decoding in the order they are to be joined;
// empty when nothing is to be done.
std::vector<UUMARKREC> markedparts(const std::string& tmp)
{
  std::vector<UUMARKREC> parts;
  moment();
  sortmark();
  for (const markrec& m : marked) {
    dbgo(mbase, m.recno);
    THeader hd;
    int32_t hds = 0;
    readheader(hd, hds, false);
    UUMARKREC r;
    r.recno = m.recno;
    // The keys for both fallback orders are collected here, while the record is current, so a
    // failed sort by section needs no second pass over the headers.
    r.sortfld[flddatum] = uudatekey(hd.datum, hd.zdatum);
    r.sortfld[fldintnr] = dbreadintn(mbase, 0);
    parts.push_back(r);
  }
  unsortmark();
  bool all = true;
  for (UUMARKREC& p : parts) {
    extractbody(p.recno, tmp);
    p.sortfld[fldsection] = readsection(tmp);
    // One part without a section number rules out that order for the whole set.
    if (p.sortfld[fldsection] == 0) {
      all = false;
      break;
    }
  }
  // An order is accepted only if its keys are free of duplicates: two parts both numbered 2 send
  // the choice on to the date, and equal dates end in the order of fldintnr, with a notice.
  bool ok = all && sortfor(parts, fldsection);
  if (!ok) ok = sortfor(parts, flddatum);
  closebox();
  if (!ok) {
    hinweis(getres(2404));
    sortfor(parts, fldintnr);
  }
  return parts;
}

// Asks for the name of output file nr (proposal fn) and how to treat an
// existing file; false when it is to be skipped.
bool asktarget(int nr, const std::string& fn, std::string& name, bool& createnew)
{
  name = fn;
  std::string prompt = getres(2402);
  if (nr > 1) prompt += " " + strs(nr);
  bool useclip = false;
  if (!mbdialogs->readfilename(prompt, name, useclip) || trim(name).empty()) return false;
  name = trim(name);
  // A bare name goes into extractpath; one with a colon or a slash of either kind is used as
  // typed.
  if (name.find_first_of(":\\/") == std::string::npos) name = extractpath + name;
  createnew = true;
  if (!existf(name)) return true;
  bool brk = false;
  const bool replace = mbdialogs->overwrite(name, true, brk);
  if (brk) return false;
  // A refusal to replace means appending; only a break skips the file.
  createnew = replace;
  return true;
}

// Decodes into name through decode(target): a file that is replaced stays
// as it was until the new one is whole, and a failed decode leaves it so.
template <typename F>
void decodeinto(const std::string& name, bool replace, F decode)
{
  WriteBeside out(name, replace);
  if (!out.ok()) {
    fehler(ioerror(ioresult(), getres2(10000, 10)));
    run.io_error = true;
    return;
  }
  decode(out.target());
  if (!run.io_error && !out.commit()) {
    fehler(ioerror(ioresult(), getres2(10000, 10)));
    run.io_error = true;
  }
}

}  // namespace

bool uuopeninput(UuInput& input, const std::string& fn)
{
  input.file.close();
  ioresult();
  input.file.assign(fn);
  input.inbuf.assign(kInBuf, 0);
  // The file is not open yet, so this only empties the buffer and clears eofinput, which a failed
  // open below sets again.
  resetinput(input);
  if (!input.file.reset(1, fmRead)) {
    ioresult();
    input.eofinput = true;
    return false;
  }
  return true;
}

std::string readinputline(UuInput& input)
{
  std::vector<uint8_t>& b = input.inbuf;
  if (b.size() < static_cast<size_t>(kInBuf)) b.assign(kInBuf, 0);
  // In this function eofinput is set only when the buffer is used up and a read brings nothing.
  // The last line of the text is therefore returned with eofinput still false.
  if (input.ibufp >= input.ibufend) {
    input.ibufp = 0;
    input.ibufend = input.file.isopen() ? static_cast<int32_t>(input.file.blockread(b.data(), kInRead)) : 0;
    if (input.ibufend <= 0) {
      input.ibufend = 0;
      input.eofinput = true;
      return {};
    }
  } else if (input.ibufend - input.ibufp < kRefill) {
    // Moves the unread rest to the front and reads on behind it, so that no line is split at a
    // block border.
    const int32_t left = input.ibufend - input.ibufp;
    std::memmove(b.data(), b.data() + input.ibufp, static_cast<size_t>(left));
    input.ibufp = 0;
    input.ibufend = left + static_cast<int32_t>(input.file.blockread(b.data() + left, kInBuf - 5 - left));
  }
  std::string line;
  // A longer line is cut at 100 characters, and its remainder comes back as the next line because
  // no line end has been consumed.
  while (input.ibufp < input.ibufend && b[input.ibufp] >= 0x20 && line.size() < kMaxLine)
    line += static_cast<char>(b[input.ibufp++]);
  // One line end: CR LF, or a single control character (LF, CR, TAB).
  if (input.ibufp < input.ibufend && b[input.ibufp] < 0x20) {
    const uint8_t c = b[input.ibufp++];
    if (c == '\r' && input.ibufp < input.ibufend && b[input.ibufp] == '\n') ++input.ibufp;
  }
  return line;
}

std::string uuplainname(std::string_view name)
{
  // Cutting at the last separator comes first, so directories never reach the result: "../MY
  // FILE.TXT" gives "MY_FILE.TXT".
  const size_t sep = name.find_last_of("/\\:");
  std::string s = fileuppercase(sep == std::string_view::npos ? name : name.substr(sep + 1));
  for (char& c : s) {
    const unsigned char u = static_cast<unsigned char>(c);
    const bool ok = (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '.' ||
                    u == '_' || u == '-';
    if (!ok) c = '_';
  }
  // A name of dots alone, such as "..", ends up empty here, and openinfile then reports no usable
  // name.
  s.erase(0, s.find_first_not_of('.'));
  if (s.find_first_not_of('.') == std::string::npos) s.clear();
  return s;
}

bool openinfile(UuInput& input, std::string& fn, bool goon)
{
  if (!goon) resetinput(input);
  std::string line;
  bool found = false;
  while (!found && !input.eofinput) {
    line = readinputline(input);
    found = line.starts_with("begin");
  }
  fn.clear();
  if (!found) return false;
  // The search starts behind "begin ", so the blank found is the one after the file mode: in
  // "begin 644 A.TXT" it is at index 9 and the name starts at 10.
  const size_t blank = line.size() > 6 ? line.find(' ', 6) : std::string::npos;
  if (blank != std::string::npos) fn = uuplainname(trim(line.substr(blank + 1)));
  return !fn.empty();
}

void opencontfile(UuInput& input) { resetinput(input); }

// Each part opens the output, appends its bytes and closes it again, so parts must come in
// ascending order from 1, which opens the box and sets run.base. For part 1 the input must already
// stand behind the begin line.
void uudecit(UuInput& input, const std::string& outfile, bool wait, int32_t filenr, int32_t filetotal,
             bool overwrite)
{
  run.part = filenr;
  if (filenr == 1) {
    msgbox(59, 5, "uudecode", run.x, run.y);
    run.boxopen = true;
    wrt(run.x + 3, run.y + 2, getres(2400));
  }
  run.outbuf.assign(kOutBuf, 0);
  run.outcount = 0;
  run.out.assign(outfile);
  const bool opened = overwrite ? run.out.rewrite(1, 0644) : run.out.reset(1, fmReadWrite);
  // Writing starts at the end of the file: at 0 after rewrite, behind older content or the earlier
  // parts after reset.
  if (!opened || !run.out.seek(run.out.filesize())) {
    fehler(ioerror(ioresult(), getres2(10000, 10)));
    run.io_error = true;
  }
  // Later parts must keep this value, because trailer and cutto measure the output of the whole
  // run from it.
  if (filenr == 1) run.base = opened ? run.out.filesize() : 0;

  run.ln = 0;
  const bool last = filenr == filetotal;
  bool noted = false;
  std::string line = readinputline(input);
  // Text ahead of the data in a later part, such as a section line, is passed over.
  if (filenr > 1)
    while (!input.eofinput && !continuationstart(line)) line = readinputline(input);
  while (!run.io_error) {
    if (line.starts_with("end")) break;
    if (isdataline(line)) {
      const int n = linebytes(line);
      const size_t need = linelength(n);
      if (line.size() < need) {
        // Pads with blanks, which decode as zero bits, so that decode can read whole groups. The
        // notice appears at most once, and only in the last part.
        line.resize(need, ' ');
        if (last && !noted) hinweis(getres(2405));
        noted = true;
      }
      decode(line, n);
    } else if (!last) {
      // In an earlier part the first line that is not data ends the decoding; in the last part
      // such lines are skipped until "end" or the end of the text.
      break;
    }
    if (run.ln % 10 == 0) showze();
    if (input.eofinput) break;
    line = readinputline(input);
  }
  // Must come before trailer, which judges the length by the size of the file and would miss bytes
  // still in the buffer.
  flushbuf();
  if (!input.eofinput && !run.io_error && run.out.isopen()) trailer(input);
  if (run.out.isopen()) run.out.close();
  ioresult();
  showze();
  if (last) {
    if (wait) mbdialogs->wkey(1);
    closeprogress();
  }
}

bool uudecfile(const std::string& infile, const std::string& outpath, bool wait)
{
  UuInput input;
  std::string fn;
  if (!uuopeninput(input, infile) || !openinfile(input, fn, false)) {
    trfehler(2403, 20);
    return false;
  }
  // No separator is added, so outpath has to end in one if it names a directory.
  const std::string name = outpath + fn;
  bool createnew = true;
  const bool exists = existf(name);
  if (exists) {
    bool brk = false;
    createnew = mbdialogs->overwrite(name, true, brk);
    if (brk) return false;
  }
  run.bytes = 0;
  run.io_error = false;
  decodeinto(name, exists && createnew, [&](const std::string& target) { uudecit(input, target, wait, 1, 1, createnew); });
  resetuudecode();
  return true;
}

void uudecode()
{
  KeepPosition keep(mbase);
  const int32_t rec = dbrecno(mbase);
  bool usemarks = !marked.empty();
  if (usemarks) {
    bool brk = false;
    mbdialogs->pushhp(11202);
    const std::string q = getreps(2403, strs(static_cast<int32_t>(marked.size())));
    usemarks = mbdialogs->readjnesc(q, true, brk);
    mbdialogs->pophp();
    if (brk) return;
    if (usemarks && marked.size() > static_cast<size_t>(maxuumark)) {
      rfehler1(2404, "100");
      return;
    }
  }

  std::string tmp;
  std::vector<UUMARKREC> parts;
  if (usemarks) {
    int32_t size = 0;
    for (const markrec& m : marked) {
      dbgo(mbase, m.recno);
      size = std::max(size, dbreadintn(mbase, mb_groesse));
    }
    tmp = tempname(size);
    if (!tmp.empty()) parts = markedparts(tmp);
  } else {
    tmp = tempname(dbreadintn(mbase, mb_groesse));
    UUMARKREC r;
    r.recno = rec;
    parts.push_back(r);
  }
  if (tmp.empty()) {
    fehler(ioerror(ioresult(), getres2(10000, 10)));
    keep.restore();
    return;
  }

  const int32_t total = static_cast<int32_t>(parts.size());
  UuInput input;
  extractbody(parts[0].recno, tmp);
  uuopeninput(input, tmp);
  std::string fn;
  if (!openinfile(input, fn, false)) {
    rfehler(2402);
  } else {
    // A single message may hold several encoded files, so the search goes on behind the last one;
    // several parts make just one output file. Data of a file the user skips are passed over by
    // the same search for the next begin line.
    for (int nr = 1;; ++nr) {
      mbdialogs->pushhp(75);
      std::string name;
      bool createnew = true;
      if (asktarget(nr, fn, name, createnew)) {
        run.bytes = 0;
        run.io_error = false;
        decodeinto(name, createnew && existf(name), [&](const std::string& target) {
          uudecit(input, target, true, 1, total, createnew);
          for (int32_t i = 2; i <= total && !run.io_error; ++i) {
            // The temporary file is closed before the next part is extracted under the same name.
            input.file.close();
            ioresult();
            extractbody(parts[i - 1].recno, tmp);
            uuopeninput(input, tmp);
            opencontfile(input);
            uudecit(input, target, true, i, total, false);
          }
        });
        // Needed when an error stops the loop before the last part, whose uudecit would have
        // closed the box.
        closeprogress();
      }
      mbdialogs->pophp();
      if (total > 1 || !openinfile(input, fn, true)) break;
    }
  }
  input.file.close();
  ioresult();
  _era(tmp);
  resetuudecode();
}

int32_t uudatekey(const std::string& datum, const std::string& zdatum)
{
  // 24 bits of date shifted by 7 stay below 2^31, and two digits of seconds fit in the 7 bits left
  // free, so seconds never outweigh a later date.
  const uint32_t d = static_cast<uint32_t>(ixdat(datum)) & 0xFFFFFFu;
  const int32_t sec = zdatum.size() >= 14 ? ival(zdatum.substr(12, 2)) : 0;
  return static_cast<int32_t>((d << 7) + static_cast<uint32_t>(sec));
}

int32_t uusection(const std::string& line)
{
  if (!line.starts_with("section ")) return 0;
  const std::string t = trim(line.substr(8));
  const size_t blank = t.find(' ');
  // A blank must follow the number: "section 2 of 5" gives 2, while "section 2" alone gives 0.
  if (blank == std::string::npos) return 0;
  return ival(t.substr(0, blank));
}

bool sortfor(std::vector<UUMARKREC>& parts, int fld)
{
  // Each pass carries the largest remaining key to position i - 1. The strict comparison leaves
  // equal keys in their order, which makes the sort stable.
  for (size_t i = parts.size(); i >= 2; --i)
    for (size_t j = 0; j + 1 < i; ++j)
      if (parts[j].sortfld[fld] > parts[j + 1].sortfld[fld]) std::swap(parts[j], parts[j + 1]);
  // Written as j + 1 < size() because size() - 1 would wrap round for an empty vector.
  for (size_t j = 0; j + 1 < parts.size(); ++j)
    if (parts[j].sortfld[fld] == parts[j + 1].sortfld[fld]) return false;
  return true;
}

void resetuudecode()
{
  // Box and file are closed before the assignment below, since a fresh Run no longer knows that
  // either was open.
  closeprogress();
  if (run.out.isopen()) run.out.close();
  ioresult();
  run = Run{};
}

namespace {

const ResetRegistration registeredreset{"msgbase/uudecode", resetuudecode};

}  // namespace

}  // namespace dunrik
