// One received type 2+ packet into ZConnect messages: echomail below a
// board prefix, netmail to name@address; kludges become header lines, the
// origin, PATH and Via lines give sender and routing path. A damaged
// message header is skipped to the next echomail where possible; a packet
// that cannot be read to its end is reported and moved to "BAD".
#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "base/uihooks.h"
#include "base/debug.h"
#include "base/fileio.h"
#include "base/numfmt.h"
#include "base/resource.h"
#include "base/strings.h"
#include "dwlib/console.h"
#include "convert/tulvo/tulvo.h"
#include "convert/tulvo/tulvo_header.h"
#include "convert/tulvo/tulvo_io.h"
#include "convert/tulvo/tulvo_packet.h"
#include "dwlib/charsets/charset.h"
#include "platform/path.h"

namespace dunrik::tulvo {

namespace {

// The size of a message stands in its header block, which is written before the text, so writetext
// holds this first part in memory and counts its inserted line feeds first. Text beyond it keeps
// its length and can be streamed.
constexpr size_t kTextPart = 49152;    // text converted with line-feed insertion
constexpr size_t kMaxInsert = 16384;   // line feeds inserted at most
constexpr size_t kRestBlock = 8192;    // the text beyond kTextPart
constexpr size_t kSearchBlock = 4096;  // searches for terminators and marks
constexpr size_t kLineMax = 255;       // one line of the kludge and tail scans

enum class Charset { none, iso, mac };

int32_t clampi(int32_t v, int32_t lo, int32_t hi) { return v < lo ? lo : v > hi ? hi : v; }

// Works in place on a fixed length, so a text has as many bytes afterwards as before. writetext
// relies on this when it adds the still unread rest to the message size. With Charset::none the
// string stays as it is.
void convertcharset(std::string& s, Charset cs)
{
  if (cs == Charset::iso)
    iso1toibm(s.data(), s.size());
  else if (cs == Charset::mac)
    mac2ibm(s.data(), s.size());
}

// Turns the byte 8Dh into a plain CR. It has to run before convertcharset, while the byte still
// has its value from the packet, and before the line-feed insertion, so that these CRs get a line
// feed too.
void exch8d(std::string& s)
{
  for (char& c : s)
    if (static_cast<unsigned char>(c) == 0x8D) c = '\r';
}

// Two characters, filled with "0" in front when shorter.
std::string two(std::string s)
{
  // Trimming first makes a blank-padded day such as " 4" come out as "04"; an empty field becomes
  // "00".
  s = trim(s);
  if (s.size() > 2) s.resize(2);
  while (s.size() < 2) s.insert(s.begin(), '0');
  return s;
}

// The month number of an English month name, "00" for none.
std::string monster(std::string_view name)
{
  static const std::string months = "jan feb mar apr may jun jul aug sep oct nov dec";
  const std::string n = fnlower(name);
  if (n.size() != 3) return "00";
  const size_t p = months.find(n);
  // Names start at multiples of 4 in the list, so a hit elsewhere, such as "an " at position 1, is
  // refused. "mar" lies at 8, and 8 / 4 + 1 gives "03".
  if (p == std::string::npos || p % 4 != 0) return "00";
  return two(std::to_string(p / 4 + 1));
}

}  // namespace

// The packed message date to yymmddhhmm: "04 Mar 01  09:07:22" or the form
// with a weekday, "Sun  4 Mar 01 09:07".
std::string fzdate(const std::string& d)
{
  // A leading number means the form without a weekday, with fixed columns: in "04 Mar 01
  // 09:07:22" the year is at 8, the month at 4, the hour at 12 and the minute at 15, which gives
  // "0103040907".
  if (isnum(copystr(d, 1, 2)))
    return two(copystr(d, 8, 2)) + monster(copystr(d, 4, 3)) + two(copystr(d, 1, 2)) + two(copystr(d, 12, 2)) +
           two(copystr(d, 15, 2));
  // With a weekday, the day stands at column 5 and the time is taken from the last five
  // characters. "Sun  4 Mar 01 09:07" has 19 characters, so the hour is read at 15 and the minute
  // at 18, giving "0103040907".
  std::string mon = monster(copystr(d, 8, 3));
  if (mon == "00") mon = monster(copystr(d, 1, 3));
  const int n = static_cast<int>(d.size());
  return two(copystr(d, 12, 2)) + mon + two(copystr(d, 5, 2)) + two(copystr(d, n - 4, 2)) +
         two(copystr(d, n - 1, 2));
}

namespace {

// Converts one packet per object. run() reads the packet header, picks the board prefix and calls
// message() until the packet ends or damaged_ is set. message() moves pos_ through the file, lets
// kludge() fill in hd_ and the per-message fields, works out addresses and text limits, and hands
// the text to writetext(), which needs a finished hd_ because the header goes out first.
class FtnToZc {
 public:
  FtnToZc(TulvoRun& r, const std::string& fn, bool append) : r_(r), fn_(fn), append_(append), x_(r.x), y_(r.y) {}
  int32_t run();

 private:
  void choosebrettebene();
  bool message();  // false: the packet ends (end mark, damage)
  std::string getstr(size_t limit);
  std::string getrestofline(int64_t& pos, int64_t limit, int64_t* linestart = nullptr);
  void kludge(const std::string& line);
  void internetadresse(const std::string& value);
  void seekeom(int64_t start, int64_t& eom, int64_t& tear);
  bool seeknextmsg();
  int64_t find(std::string_view what, int64_t from, int64_t limit);
  void show(int line, const std::string& text);
  void writetext(int64_t start, int64_t len, const std::string& fromline);

  TulvoRun& r_;
  std::string fn_;
  bool append_;
  int x_, y_;
  InFile in_;
  OutFile out_;
  // The read position in the packet. Between two messages it stands on the type word of the next
  // one.
  int64_t pos_ = 0;
  PacketHeader ph_;
  std::string prefix_;   // board prefix of the packet's echomail
  std::string defbox_;   // default server address
  int32_t count_ = 0;
  // Once set it stays set: run() stops reading, sets the run's _result to 1 and returns 0, even if
  // earlier messages have already been written.
  bool damaged_ = false;

  // The message being read.
  zheader hd_;
  Charset cs_ = Charset::none;
  std::string fromname_, toname_, sendername_;
  bool fmpt_ = false, topt_ = false;
  uint16_t fmptval_ = 0, toptval_ = 0;
  // The zones from the INTL line. 0 means none was given, and the packet header's zone takes over.
  uint16_t intlto_ = 0, intlfrom_ = 0;
  // Set once a sender address came from a REPLYADDR kludge or a "From:" line. A later "From:" line
  // then no longer counts as a header line and starts the text.
  bool internet_ = false;
  bool rrq_ = false;
  std::vector<std::string> avia_;  // its kept Via lines
};

void FtnToZc::show(int line, const std::string& text)
{
  if (!r_.commandline) r_.mwrt(x_ + 15, y_ + line, text);
}

// Reads on to the NUL even when the limit is reached, so that the next field starts at the right
// byte: of a 40-character name with limit 36 the last four are dropped, and pos_ still ends behind
// the NUL. The end of the file ends the string too.
std::string FtnToZc::getstr(size_t limit)
{
  std::string s;
  for (;;) {
    const int c = in_.byte(pos_);
    if (c < 0) break;
    ++pos_;
    if (c == 0) break;
    if (s.size() < limit) s += static_cast<char>(c);
  }
  return s;
}

// The rest of a line from pos (up to 255 bytes, never beyond limit or a
// NUL); pos moves behind the line end. linestart gets the position of the
// first byte kept (leading control characters 02h-1Fh are dropped).
std::string FtnToZc::getrestofline(int64_t& pos, int64_t limit, int64_t* linestart)
{
  const int64_t avail = std::max<int64_t>(0, limit - pos);
  // A line longer than this window comes back in pieces, one per call, with pos moving on by the
  // bytes used.
  const std::string b = in_.read(pos, static_cast<size_t>(std::min<int64_t>(avail, kLineMax)));
  // A line never runs on past the terminator of its message.
  const size_t nul = b.find('\0');
  const std::string_view v = std::string_view(b).substr(0, nul);
  size_t end, adv;
  // A CR in the window takes precedence; an LF ends the line only where no CR is found.
  if (const size_t cr = v.find('\r'); cr != std::string_view::npos) {
    end = cr;
    adv = cr + 1;
  } else if (const size_t lf = v.find('\n'); lf != std::string_view::npos) {
    end = lf;
    adv = lf + 1;
  } else {
    end = adv = v.size();
  }
  // One further CR and a run of LFs behind the line end are passed over, so CR LF counts as one
  // end. For "ab\r\ncd", end is 2 and adv goes from 3 to 4, which leaves pos on the "c".
  if (adv > end) {
    if (adv < v.size() && v[adv] == '\r') ++adv;
    while (adv < v.size() && v[adv] == '\n') ++adv;
  }
  // The byte 01h is kept, because message() recognises PATH and Via lines by it.
  size_t first = 0;
  while (first < end && v[first] >= 0x02 && v[first] <= 0x1F) ++first;
  if (linestart) *linestart = pos + static_cast<int64_t>(first);
  pos += static_cast<int64_t>(adv);
  return std::string(v.substr(first, end - first));
}

// Returns the absolute position of the first match that lies completely before limit, or -1.
int64_t FtnToZc::find(std::string_view what, int64_t from, int64_t limit)
{
  while (from < limit) {
    const size_t n = static_cast<size_t>(std::min<int64_t>(limit - from, kSearchBlock + what.size()));
    const std::string b = in_.read(from, n);
    if (b.empty()) break;
    const size_t p = b.find(what);
    if (p != std::string::npos) return from + static_cast<int64_t>(p);
    if (b.size() < n || b.size() <= what.size()) break;
    // Successive blocks overlap by one byte less than the pattern, so a match across a block
    // border is not lost. For a pattern of 5, a block has 4101 bytes and the search moves on by
    // 4097, reading the last 4 again.
    from += static_cast<int64_t>(b.size() - what.size() + 1);
  }
  return -1;
}

void FtnToZc::seekeom(int64_t start, int64_t& eom, int64_t& tear)
{
  const int64_t size = in_.size();
  // The length has to be given, since a string_view made from the bare literal would end before
  // the NUL. Without a terminator eom becomes the file size, which message() later takes as
  // damage.
  eom = find(std::string_view("\0", 1), start, size);
  if (eom < 0) eom = size;
  // The tear line: the first line starting "--- " behind CR or behind LF;
  // when both kinds lie in the same stretch, the later of the two.
  tear = -1;
  // Starting one byte early includes the line end in front of the text, so a tear line that is the
  // very first text line is found as well.
  const int64_t cr = find("\r--- ", start > 0 ? start - 1 : start, eom);
  const int64_t lf = find("\n--- ", start > 0 ? start - 1 : start, eom);
  // With the CR match at 100 and the LF match at 900 the result is 900; with the LF match at 9000
  // it is 100, as the two are then 4096 bytes or more apart.
  if (cr >= 0 && lf >= 0)
    tear = std::abs(cr - lf) < static_cast<int64_t>(kSearchBlock) ? std::max(cr, lf) : std::min(cr, lf);
  else
    tear = std::max(cr, lf);
  if (tear >= 0) ++tear;  // the "-"
}

bool FtnToZc::seeknextmsg()
{
  const int64_t size = in_.size();
  const int64_t area = find("AREA:", pos_, size);
  if (area < 0) return false;
  // A message start is recognised by the NUL that ends the previous text, followed by type word 2.
  // As the search begins at the area line, reading resumes with the message after the one holding
  // that line. On failure pos_ is unchanged; on success it has moved forward, so repeated skipping
  // comes to an end.
  const int64_t next = find(std::string_view("\0\x02\0", 3), area, size);
  if (next < 0) return false;
  pos_ = next + 1;
  if (r_.commandline)
    toolwrite("\r  " + getres2(3703, 1) + std::string(fn_.size() + r_.outfile.size() + 9, ' ') + "\n");
  debuglog("zftools", "damaged message in " + fn_ + " skipped", 2);
  return true;
}

void FtnToZc::internetadresse(const std::string& value)
{
  std::string v = value;
  // For "Name <user@host>" everything up to "<" goes and the last character is taken to be the
  // ">", leaving "user@host". In the form "user@host (Name)" the part from " (" is cut instead.
  if (const size_t lt = v.find('<'); lt != std::string::npos) {
    v.erase(0, lt + 1);
    if (!v.empty()) v.pop_back();
  }
  if (const size_t p = v.find(" ("); p != std::string::npos) v.erase(p);
  const size_t at = v.find('@');
  if (at != std::string::npos && v.size() < 60) {
    // The "@" is replaced by " # " because message() appends the FTN address behind an "@" of its
    // own.
    sendername_ = trim(v.substr(0, at)) + " # " + trim(v.substr(at + 1));
  } else {
    // Without an "@", or with 60 characters or more, the packet's sender name is used. The real
    // name, which callers set to that same name beforehand, is then cleared.
    sendername_ = fromname_;
    hd_.realname.clear();
  }
  internet_ = true;
}

// Takes the line without its 01h byte. The first four characters select the kludge and the value
// holds what follows, including the rest of a longer name: "MSGID: x" gives "MSGI" and "D: x".
// Lines that match no branch are dropped, and they don't reach the text either.
void FtnToZc::kludge(const std::string& line)
{
  const std::string sel = line.substr(0, std::min<size_t>(4, line.size()));
  const std::string value = line.size() > 4 ? line.substr(4) : std::string();
  auto startswith = [&value](std::string_view p) { return value.compare(0, p.size(), p) == 0; };
  if (sel == "FMPT") {
    fmpt_ = true;
    // Limited before the cast, so an overlarge or negative number can't wrap around to a different
    // point.
    fmptval_ = static_cast<uint16_t>(clampi(ival(trim(value)), 0, 32767));
  } else if (sel == "TOPT") {
    topt_ = true;
    toptval_ = static_cast<uint16_t>(clampi(ival(trim(value)), 0, 32767));
  } else if (sel == "INTL") {
    // The destination comes first: "2:240/1 1:105/6" sets intlto_ to 2 and intlfrom_ to 1. Just
    // the zones are used; net and node come from the message header.
    const std::string v = trim(value);
    const size_t colon = v.find(':');
    if (colon != std::string::npos) intlto_ = static_cast<uint16_t>(clampi(ival(trim(v.substr(0, colon))), 0, 65535));
    const size_t blank = v.find(' ', colon == std::string::npos ? 0 : colon);
    if (blank != std::string::npos) {
      const std::string second = trim(v.substr(blank + 1));
      const size_t c2 = second.find(':');
      if (c2 != std::string::npos) intlfrom_ = static_cast<uint16_t>(clampi(ival(trim(second.substr(0, c2))), 0, 65535));
    }
  } else if (sel == "MSGI" && startswith("D:")) {
    hd_.msgid = trim(value.substr(2));
  } else if (sel == "ORIG" && startswith("ID:")) {
    hd_.org_msgid = trim(value.substr(3));
  } else if (sel == "ORIG" && startswith("REF:")) {
    hd_.org_xref = trim(value.substr(4));
  } else if (sel == "REPL" && startswith("Y:")) {
    hd_.ref = trim(value.substr(2));
  } else if (sel == "REPL" && startswith("YADDR ")) {
    hd_.realname = fromname_;
    internetadresse(trim(value.substr(6)));
  } else if (sel == "PID:") {
    hd_.programm = trim(value);
  } else if (sel == "FLAG" && (startswith("S:") || startswith("S "))) {
    const std::string flags = trim(value.substr(2));
    const std::string up = fnupper(flags);
    if (up.find("RRQ") != std::string::npos || up.find("CFM") != std::string::npos) rrq_ = true;
    if (up.find("PGPC") != std::string::npos) hd_.pgpencode = true;
    if (up.find("PGPS") != std::string::npos) hd_.pgpsigned = true;
    // A flag line that consists of one PGP flag is fully covered by the booleans above and isn't
    // kept as text. With other flags beside it the whole list is kept.
    hd_.fido_flags = up == "PGPC" || up == "PGPS" ? std::string() : flags;
  } else if (sel == "CHRS" && startswith(":")) {
    hd_.x_charset = fidocharsettomime(trim(value.substr(1)));
  } else if (sel == "DWCT" && startswith("L:")) {
    hd_.dunrikctl = ival(trim(value.substr(2)));
  }
}

// Path entry of a Via line: the address behind the blank before its ":".
std::string getvia(const std::string& value)
{
  const size_t colon = value.find(':');
  // The placeholder keeps the hop's place in the routing path when its address can't be found.
  if (colon == std::string::npos) return "?";
  std::string s = value;
  // In "mailer 2:240/1@fidonet, Mon" the blank before the first colon marks the start, the next
  // blank the end; comma and domain are then removed, leaving "2:240/1".
  const size_t blank = s.rfind(' ', colon);
  if (blank != std::string::npos) s.erase(0, blank + 1);
  if (const size_t b = s.find(' '); b != std::string::npos) s.erase(b);
  if (!s.empty() && s.back() == ',') s.pop_back();
  const std::string up = fnupper(s);
  if (const size_t d = up.find("@FIDONET"); d != std::string::npos) s.erase(d);
  return s;
}

// The address in parentheses at the end of an origin line; false when the
// line has none.
bool getorigin(const std::string& line, FidoAdr& adr)
{
  const size_t paren = line.rfind('(');
  // " * Origin:" takes ten characters, so a parenthesis before position 10 can't belong to the
  // origin text.
  if (paren == std::string::npos || paren < 10) return false;
  std::string s = line.substr(paren + 1);
  auto digit = [](char c) { return c >= '0' && c <= '9'; };
  while (!s.empty() && !digit(s.front())) s.erase(s.begin());
  while (!s.empty() && !digit(s.back())) s.pop_back();
  splitfido(s, adr);
  return adr.net != 0 || adr.node != 0;
}

// Returns true also when it has merely skipped to a later message, so the caller must look at
// damaged_ as well as the result. On true pos_ stands behind the message just read, or on the one
// found by seeknextmsg().
bool FtnToZc::message()
{
  const int64_t size = in_.size();
  // run() stops by itself when fewer than 30 bytes are left, so this is reached just for a packet
  // that ends with its header. It is reported, but damaged_ stays unset and the file isn't moved.
  if (pos_ >= size) {
    if (r_.commandline)
      toolwrite(getreps2(12300, 1, fn_) + "\n");
    else
      trfehler1(2301, fn_, 15);
    return false;
  }
  std::string mh = in_.read(pos_, 14);
  const int type = mh.size() >= 2 ? (static_cast<unsigned char>(mh[0]) | static_cast<unsigned char>(mh[1]) << 8)
                                  : static_cast<unsigned char>(mh[0]);
  // Type 0 is the regular end mark of the packet.
  if (type == 0) return false;
  if (type != 2 || mh.size() < 14) {
    // Type 2 here means the file ends within the fixed 14 bytes, so there is nothing left to
    // search. With another type the search for a later message decides between going on and
    // damage.
    if (type == 2 || !seeknextmsg()) {
      damaged_ = true;
      return false;
    }
    return true;
  }
  pos_ += 14;
  // Words are stored low byte first: the bytes F0h 00h give 240.
  auto w = [&mh](size_t at) {
    return static_cast<uint16_t>(static_cast<unsigned char>(mh[at]) | static_cast<unsigned char>(mh[at + 1]) << 8);
  };
  const uint16_t orignode = w(2), destnode = w(4), orignet = w(6), destnet = w(8), mattrib = w(10);

  // Counted as soon as the fixed header is accepted, so an empty message dropped through delempty
  // is included.
  ++count_;
  // These fields carry over between calls unless reset here; a point or an Internet sender of the
  // previous message would otherwise end up in this one.
  clearheader(hd_);
  hd_.netztyp = 30;
  cs_ = Charset::none;
  fmpt_ = topt_ = internet_ = rrq_ = false;
  fmptval_ = toptval_ = intlto_ = intlfrom_ = 0;
  avia_.clear();
  // The four strings follow each other in the packet in this order, and each call leaves pos_ at
  // the start of the next.
  const std::string date = getstr(19);
  toname_ = getstr(36);
  fromname_ = getstr(36);
  std::string subject = getstr(72);
  show(4, std::to_string(count_));
  show(5, forms(fromname_, 50));
  show(6, forms(toname_, 50));
  show(7, forms(subject, 50));

  // Kludge lines, the area line and a gateway's "From:" line in front of
  // the text.
  bool areaknown = false;
  std::string area, fromline;
  // The first byte of 20h or above that starts neither the first area line nor a usable "From:"
  // line ends this block and begins the text. Other control bytes, such as line feeds, are skipped
  // singly.
  while (size - pos_ >= 3) {
    const std::string peek = in_.read(pos_, 5);
    const unsigned char b = static_cast<unsigned char>(peek[0]);
    if (b == 0) break;
    if (b == 1) {
      int64_t p = pos_ + 1;
      kludge(getrestofline(p, size));
      pos_ = p;
    } else if (peek == "AREA:" && !areaknown) {
      int64_t p = pos_;
      area = trim(getrestofline(p, size).substr(5));
      pos_ = p;
      areaknown = true;
      show(5, forms(area, 50));
    } else if (peek == "From:" && !internet_) {
      int64_t p = pos_;
      fromline = getrestofline(p, size);
      pos_ = p;
      hd_.realname = fromname_;
      internetadresse(trim(fromline.substr(5)));
    } else if (b < 0x20) {
      ++pos_;
    } else {
      break;
    }
  }
  if (!internet_) sendername_ = fromname_;
  const int64_t textstart = pos_;

  // Names and subject from the packet's character set to code page 437.
  const std::string csup = fnupper(hd_.x_charset);
  // The names can be converted only now, because the charset kludge comes behind them in the
  // packet. Just the start of the charset name is compared; other charsets leave the bytes
  // unchanged.
  if (csup.compare(0, 10, "ISO-8859-1") == 0)
    cs_ = Charset::iso;
  else if (csup.compare(0, 9, "MACINTOSH") == 0)
    cs_ = Charset::mac;
  convertcharset(toname_, cs_);
  convertcharset(subject, cs_);
  convertcharset(area, cs_);
  convertcharset(sendername_, cs_);
  convertcharset(hd_.realname, cs_);

  // Recipient.
  if (!areaknown) {
    // The INTL zone goes before the zones of the packet header. With zone 2, net 240, node 1 and
    // TOPT 5 the recipient becomes toname_ + "@2:240/1.5"; if no zone is known, that part is left
    // out.
    const uint16_t zone = intlto_ ? intlto_ : ph_.orgzone ? ph_.orgzone : ph_.qorgzone;
    hd_.empfaenger = toname_ + "@" + (zone ? std::to_string(zone) + ":" : "") + std::to_string(destnet) + "/" +
                     std::to_string(destnode) + (topt_ && toptval_ ? "." + std::to_string(toptval_) : "");
  } else {
    hd_.empfaenger = prefix_ + area;
    hd_.fido_to = toname_;
  }
  hd_.betreff = subject;
  hd_.datum = fzdate(date);
  hd_.typ = "T";
  // Just the four bits of the mask are taken over from the packet. 1000h can also come from an RRQ
  // or CFM flag in the FLAGS line.
  hd_.attrib = static_cast<uint16_t>((mattrib & 0x3012) | (rrq_ ? 0x1000 : 0));
  if (hd_.attrib & 0x0002) hd_.prio = 10;
  // A file attach keeps the plain name of its file, without any path.
  if (hd_.attrib & 0x0010) {
    const size_t sep = hd_.betreff.find_last_of("\\/");
    if (sep != std::string::npos) hd_.betreff.erase(0, sep + 1);
  }

  int64_t eom = 0, tear = -1;
  seekeom(textstart, eom, tear);
  int64_t textend = eom;

  // Routing path: the packet's origin (or the server it is filed under).
  std::string origin = (ph_.orgzone ? std::to_string(ph_.orgzone) + ":" : "") + std::to_string(ph_.orgnet) + "/" +
                       std::to_string(ph_.orgnode);
  // With a board table, the path has to begin with an address from that table, so an unlisted
  // origin is replaced by the server chosen in choosebrettebene(). Without a table the packet's
  // own address stays.
  if (!r_.bretths.empty() &&
      std::none_of(r_.bretths.begin(), r_.bretths.end(), [&origin](const BrettH& b) { return b.box == origin; }))
    origin = defbox_;
  std::string pfad = origin + "!";

  int64_t scan = textstart;
  if (tear >= 0) {
    // A copy of the position is moved here, so the scan below starts at the tear line itself. If
    // there is a tear line, text above it isn't searched for origin, PATH or Via lines; otherwise
    // the whole text is.
    int64_t p = tear;
    const std::string line = getrestofline(p, eom);
    if (trim(copystr(line, 1, 4)) == "---") {
      const std::string prog = trim(line.size() > 4 ? line.substr(4) : std::string());
      if (!prog.empty()) hd_.programm = hd_.programm.empty() ? prog : hd_.programm + " / " + prog;
    }
    scan = tear;
  }
  FidoAdr originadr;
  bool hasorigin = false, via = false;
  while (scan < eom) {
    int64_t linestart = scan;
    const int64_t before = scan;
    const std::string line = getrestofline(scan, eom, &linestart);
    if (scan == before) ++scan;  // a NUL-free stretch without progress
    if (line.compare(0, 10, " * Origin:") == 0) {
      FidoAdr a;
      if (getorigin(line, a)) {
        originadr = a;
        hasorigin = true;
      }
      // The text is cut behind the origin line, which drops the control lines below it from the
      // message. This happens even if the line holds no readable address.
      textend = scan;
    } else if (line.compare(0, 6, "\x01PATH:") == 0) {
      pfad += trim(line.substr(6)) + " ";
    } else if (line.compare(0, 5, "\x01Via ") == 0) {
      const std::string value = trim(line.substr(5));
      // The kept list stops at kMaxVia, while the routing path still gets an entry for each Via
      // line.
      if (r_.keepvia && avia_.size() < kMaxVia) avia_.push_back(value);
      pfad += getvia(value) + " ";
      // The text ends in front of the first Via line; later ones must not move that limit down
      // again.
      if (!via) textend = linestart;
      via = true;
    }
  }
  pfad = trim(pfad);
  // Without a PATH or Via entry the path is just the origin, and its separator is removed.
  if (!pfad.empty() && pfad.back() == '!') pfad.pop_back();
  hd_.pfad = pfad;

  // Sender address.
  FidoAdr snd;
  if (!areaknown) {
    snd.zone = intlfrom_ ? intlfrom_ : ph_.orgzone ? ph_.orgzone : ph_.qorgzone;
    snd.net = orignet;
    snd.node = orignode;
    if (fmpt_) snd.point = fmptval_;
  } else {
    // An echomail sender comes from the origin line, else from the first path entry, else from the
    // packet header. For the path "2:240/1!240/5 240/7" the entry used is "240/5"; its missing
    // zone is filled in below.
    if (hasorigin) {
      snd = originadr;
    } else {
      const size_t bang = pfad.find('!');
      std::string first = bang == std::string::npos ? std::string() : trim(pfad.substr(bang + 1));
      if (const size_t b = first.find(' '); b != std::string::npos) first.erase(b);
      splitfido(first, snd);
      if (snd.net == 0 && snd.node == 0) {
        // No path either: the packet's origin.
        snd.net = ph_.orgnet;
        snd.node = ph_.orgnode;
      }
      // Without a usable origin line the tear line is the last line kept.
      if (tear >= 0) {
        int64_t p = tear;
        getrestofline(p, eom);
        textend = p;
      }
    }
    if (snd.zone == 0) snd.zone = ph_.orgzone ? ph_.orgzone : ph_.qorgzone;
  }
  std::string name;
  // The name must not contain an "@", as the one appended below separates it from the address.
  for (char c : sendername_) {
    if (c == '@')
      name += static_cast<char>(0xFE);
    else if (c == '(')
      name += "[[";
    else if (c == ')')
      name += "]]";
    else
      name += c;
  }
  hd_.absender = name + "@" + (snd.zone ? std::to_string(snd.zone) + ":" : "") + std::to_string(snd.net) + "/" +
                 std::to_string(snd.node) + (snd.point ? "." + std::to_string(snd.point) : "");

  const int64_t textlen = textend - textstart;
  // writetext() also writes the header block, so skipping it drops the message completely.
  if (!(r_.delempty && textlen <= 0)) writetext(textstart, std::max<int64_t>(textlen, 0), fromline);
  pos_ = eom + 1;
  // The message has been written by now, but the packet counts as damaged and run() reads no
  // further.
  if (eom >= size) damaged_ = true;  // the text ran to the end of the file
  return true;
}

void FtnToZc::writetext(int64_t start, int64_t len, const std::string& fromline)
{
  const size_t first = static_cast<size_t>(std::min<int64_t>(len, kTextPart));
  std::string part = in_.read(start, first);
  exch8d(part);
  convertcharset(part, cs_);
  // Line feeds behind bare CRs (the byte after the part decides for its
  // last CR).
  std::string text;
  text.reserve(part.size() + 1024);
  size_t inserted = 0;
  for (size_t i = 0; i < part.size(); ++i) {
    text += part[i];
    if (part[i] != '\r' || inserted >= kMaxInsert) continue;
    // -1 stands for the end of the text, where a closing CR gets its line feed too. "ab\rcd\r\n"
    // becomes "ab\r\ncd\r\n" with one insertion, since the second CR already has one.
    int next = i + 1 < part.size() ? static_cast<unsigned char>(part[i + 1]) : -1;
    if (next < 0 && static_cast<int64_t>(first) < len) next = in_.byte(start + static_cast<int64_t>(first));
    if (next != '\n') {
      text += '\n';
      ++inserted;
    }
  }
  const int64_t rest = len - static_cast<int64_t>(first);
  // The 4 stands for the two CR LF pairs written behind the "From:" line. A text of 1000 bytes
  // with such a line of 30 gives 1034. The value has to match the bytes put out below, and must be
  // set before headerblock() is called.
  hd_.groesse = static_cast<int32_t>(static_cast<int64_t>(text.size()) + rest +
                                     (fromline.empty() ? 0 : static_cast<int64_t>(fromline.size()) + 4));
  // The charset of an encrypted text goes with it, for the text once it is
  // decrypted.
  if (hd_.pgpencode && !hd_.x_charset.empty() && fnupper(hd_.x_charset) != "US-ASCII")
    hd_.crypt_charset = mimecharsettozc(hd_.x_charset);
  out_.put(headerblock(hd_, avia_));
  if (!fromline.empty()) out_.put(fromline + "\r\n\r\n");
  out_.put(text);
  int64_t p = start + static_cast<int64_t>(first);
  int64_t left = rest;
  // No line feeds are inserted here, because the size already written counts these bytes one to
  // one.
  while (left > 0) {
    std::string block = in_.read(p, static_cast<size_t>(std::min<int64_t>(left, kRestBlock)));
    if (block.empty()) break;
    exch8d(block);
    convertcharset(block, cs_);
    out_.put(block);
    p += static_cast<int64_t>(block.size());
    left -= static_cast<int64_t>(block.size());
  }
}

// Needs the unpacked packet header and has to run before the first message, which uses both
// prefix_ and defbox_. A fixed board level in the options overrides the table.
void FtnToZc::choosebrettebene()
{
  defbox_ = r_.fromadr;
  if (!r_.bretter.empty()) {
    prefix_ = r_.bretter;
    return;
  }
  const uint16_t zone = ph_.orgzone ? ph_.orgzone : ph_.qorgzone ? ph_.qorgzone : r_._from.zone;
  const std::string origin = std::to_string(zone) + ":" + std::to_string(ph_.orgnet) + "/" + std::to_string(ph_.orgnode);
  if (r_.bretths.empty()) {
    prefix_.clear();
    defbox_.clear();
    return;
  }
  size_t best = 0;
  auto exact =
      std::find_if(r_.bretths.begin(), r_.bretths.end(), [&origin](const BrettH& b) { return b.box == origin; });
  if (exact != r_.bretths.end()) {
    best = static_cast<size_t>(exact - r_.bretths.begin());
  } else {
    const int zonedigits = static_cast<int>(std::to_string(zone).size());
    // A match has to be longer than the zone's digits, so agreement on the zone number alone isn't
    // enough: for zone 2 at least 2 is needed. With equal lengths the earlier entry stays, and
    // without a sufficient match the first entry of the table is used.
    int bestlen = zonedigits;
    for (size_t i = 0; i < r_.bretths.size(); ++i) {
      const int m = smatch(r_.bretths[i].box, origin);
      if (m > bestlen) {
        bestlen = m;
        best = i;
      }
    }
  }
  prefix_ = r_.bretths[best].brett;
  defbox_ = r_.bretths[best].box;
}

int32_t FtnToZc::run()
{
  // Tested before the output is opened, so an unreadable packet leaves the output file untouched.
  if (!in_.open(fn_)) {
    const int code = ioresult();
    throw TulvoException(ioerror(code, getres2(3703, 2)) + ": " + fn_);
  }
  out_.open(r_.outfile, append_);
  if (r_.commandline) toolwrite(fn_ + " \xAF " + r_.outfile + "      ");
  show(4, "0");

  const int64_t size = in_.size();
  if (size >= static_cast<int64_t>(kPacketHeaderSize)) {
    // Of the packet header only the origin counts. Its password is set by
    // the uplink as it likes: it is neither compared nor kept.
    ph_ = unpackheader(in_.read(0, kPacketHeaderSize));
    choosebrettebene();
    pos_ = static_cast<int64_t>(kPacketHeaderSize);
    bool more = true;
    while (more && !damaged_) {
      more = message();
      if (!more || damaged_) break;
      // A short remainder isn't given to message(). Two bytes there that are not both NUL mean
      // damage.
      if (size - pos_ < 30) {
        // What is left must be the end mark (or nothing).
        const std::string tail = in_.read(pos_, 2);
        if (tail.size() == 2 && (tail[0] != '\0' || tail[1] != '\0')) damaged_ = true;
        break;
      }
    }
  }
  out_.close();
  // The packet has to be closed before movetobad() moves it below.
  in_.close();
  if (r_.commandline) toolwrite("\n");

  if (damaged_) {
    // The caller learns of the damage from _result, as a return value of 0 can also come from a
    // packet without messages.
    r_._result = 1;
    if (r_.commandline)
      toolwrite(getreps2(12300, 2, fn_) + "\n");
    else
      trfehler1(2302, fn_, 15);
    if (r_.baddir) {
      show(7, forms(getreps2(30003, 50, fn_), 50));
      movetobad(r_, fn_);
    }
    return 0;
  }
  return count_;
}

}  // namespace

int32_t fidozfile(TulvoRun& r, const std::string& fn, bool append)
{
  FtnToZc f(r, fn, append);
  return f.run();
}

}  // namespace dunrik::tulvo
