// ZConnect buffer to one type 2+ packet: netmail, echomail under the board
// level, and file requests into the link's request file.
#include <cstdio>
#include <memory>

#include "base/uihooks.h"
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
#include "dwlib/charsets/charset_wide.h"
#include "platform/path.h"

namespace dunrik::tulvo {

namespace {

// A header block is read 2500 bytes at a time, and further as long as its
// lines need, up to this bound.
constexpr size_t kHeaderChunk = 2500;
constexpr size_t kMaxHeader = 16u << 20;
constexpr size_t kCopyBlock = 16384;

// Upper case of a code page 437 text, for comparisons without case.
bool startsci(std::string_view s, std::string_view prefix)
{
  return s.size() >= prefix.size() && upper437(s.substr(0, prefix.size())) == upper437(prefix);
}

void replaceall(std::string& s, std::string_view from, std::string_view to)
{
  for (size_t p = s.find(from); p != std::string::npos; p = s.find(from, p + to.size()))
    s.replace(p, from.size(), to);
}

// The ZConnect form of parentheses in user names back to parentheses.
void repklammer(std::string& s)
{
  replaceall(s, "[[", "(");
  replaceall(s, "]]", ")");
}

// The packed message date "dd Mon yy  hh:mm:00" of a yymmddhhmm date.
std::string fdate(const std::string& datum)
{
  static const char months[] = "JanFebMarAprMayJunJulAugSepOctNovDec";
  auto two = [&datum](size_t at) {
    std::string p = datum.size() >= at + 2 ? datum.substr(at, 2) : std::string("00");
    return p;
  };
  int month = ival(two(2));
  if (month < 1 || month > 12) month = 1;
  return two(4) + " " + std::string(months + (month - 1) * 3, 3) + " " + two(0) + "  " + two(6) + ":" + two(8) +
         ":00";
}

class ZcToFtn {
 public:
  explicit ZcToFtn(TulvoRun& r) : r_(r) {}
  int32_t run();

 private:
  bool readheader(int64_t pos, zheader& hd, int32_t& hsize);
  bool writemessageheader(const zheader& hd);
  void copymessagetext(int64_t pos, int32_t len);
  void writemessagefooter();
  void writerequest(const std::string& subject);
  void show(int line, const std::string& text);

  TulvoRun& r_;
  // A text of two or four bytes a character holds NUL bytes, which a packed
  // message cannot: it goes out as UTF-8 (null: the text is copied as is).
  std::unique_ptr<TWideToUTF8> wide_;
  InFile in_;
  OutFile out_;
  OutFile req_;
  std::string reqname_;
  std::string linktext_;
  int boxx_ = 1, boxy_ = 1;
  bool boxopen_ = false;
  // The message being written.
  bool netmail_ = false;
  FidoAdr snd_, rcv_;
};

void ZcToFtn::show(int line, const std::string& text)
{
  if (!r_.commandline) r_.mwrt(boxx_ + 15, boxy_ + line, text);
}

bool ZcToFtn::readheader(int64_t pos, zheader& hd, int32_t& hsize)
{
  size_t want = kHeaderChunk;
  for (;;) {
    const std::string buf = in_.read(pos, want);
    bool ok = false, incomplete = false;
    makeheader(buf, hsize, hd, ok, &incomplete);
    if (ok || !incomplete) return ok;
    // The block runs on: a longer line than the first chunk holds.
    if (buf.size() < want || want >= kMaxHeader) return false;
    want *= 4;
  }
}

bool ZcToFtn::writemessageheader(const zheader& hd)
{
  splitfido(hd.absender, snd_);
  netmail_ = hd.empfaenger.find('@') != std::string::npos;
  std::string area, gateway, rcvname;
  if (!netmail_) {
    if (!startsci(hd.empfaenger, r_.bretter)) {
      show(5, getreps2(30003, 51, hd.empfaenger));
      return false;
    }
    area = hd.empfaenger.substr(r_.bretter.size());
    rcv_ = r_._to;
    rcv_.username = hd.fido_to.empty() ? std::string("All") : hd.fido_to;
    repklammer(rcv_.username);
    rcvname = copystr(rcv_.username, 1, 36);
  } else {
    std::string emp = hd.empfaenger;
    repklammer(emp);
    const size_t hash = emp.find('#');
    if (hash != std::string::npos && emp.find('.', hash + 1) != std::string::npos) {
      // user # domain@gateway: an Internet address behind a Fido gateway.
      gateway = trim(emp.substr(0, hash)) + "@" + trim(emp.substr(hash + 1));
      const size_t lastat = gateway.rfind('@');
      emp = "UUCP" + gateway.substr(lastat);
      gateway.erase(lastat);
    }
    splitfido(emp, rcv_);
    rcvname = copystr(rcv_.username, 1, 35);
  }
  for (char& c : rcvname)
    if (static_cast<unsigned char>(c) == 0xFE) c = '@';
  show(3, forms(netmail_ ? rcvname : area, 50));
  show(4, forms(hd.betreff, 50));

  // Packed message header.
  out_.putword(2);
  out_.putword(r_.adr3d ? snd_.point : snd_.node);
  out_.putword(rcv_.node);
  out_.putword(r_.adr3d ? r_.fakenet : snd_.net);
  out_.putword(rcv_.net);
  out_.putword(static_cast<uint16_t>((hd.attrib & 0x1012) | (netmail_ ? 0x0001 : 0) | 0x0080));
  out_.putword(0);
  const std::string dt = fdate(hd.datum);
  out_.put(dt.substr(0, 19));
  out_.put(std::string(20 - std::min<size_t>(dt.size(), 19), '\0'));

  std::string subject = hd.betreff;
  if (hd.attrib & 0x0010) {
    const size_t sep = subject.find_last_of("\\/");
    if (sep != std::string::npos) subject.erase(0, sep + 1);
  }
  auto putz = [this](const std::string& s) {
    // A NUL would end the string early in the packet.
    std::string t = s;
    for (char& c : t)
      if (c == '\0') c = ' ';
    out_.put(t);
    out_.putbyte(0);
  };
  putz(rcvname);
  putz(copystr(snd_.username, 1, 35));
  putz(subject);

  auto wrs = [this](const std::string& s) { out_.put(s + "\r\n"); };
  auto adr2d = [](const FidoAdr& a) {
    return std::to_string(a.zone) + ":" + std::to_string(a.net) + "/" + std::to_string(a.node);
  };
  if (!netmail_) wrs("AREA:" + area);
  if (netmail_ && rcv_.point != 0) wrs("\x01TOPT " + std::to_string(rcv_.point));
  if (netmail_ && snd_.point != 0 && !r_.adr3d) wrs("\x01" "FMPT " + std::to_string(snd_.point));
  if (netmail_ && ((rcv_.zone != 0 && snd_.zone != 0 && rcv_.zone != snd_.zone) || (rcv_.zone > 6 && r_.localintl)))
    wrs("\x01INTL " + adr2d(rcv_) + " " + adr2d(snd_));
  wrs("\x01MSGID: " + hd.msgid);
  if (!hd.ref.empty()) wrs("\x01REPLY: " + hd.ref);
  if (!hd.org_msgid.empty()) wrs("\x01ORIGID: " + hd.org_msgid);
  if (!hd.org_xref.empty()) wrs("\x01ORIGREF: " + hd.org_xref);
  wrs("\x01PID: " + (hd.programm.empty() ? std::string(kPidProgram) : hd.programm));
  std::string flags;
  if (hd.attrib & 0x1000) flags += " RRQ";
  if (hd.attrib & 0x0010) flags += " KFS";
  if (hd.pgpencode) flags += " PGPC";
  if (hd.pgpsigned) flags += " PGPS";
  if (!flags.empty()) wrs("\x01" "FLAGS" + flags);
  if (hd.dunrikctl != 0) wrs("\x01" "DWCTL: " + std::to_string(hd.dunrikctl));
  // An encrypted text names the charset of the text inside: the armor
  // itself is ASCII.
  std::string chrs = hd.x_charset;
  if (chrs.empty() && hd.pgpencode && !hd.crypt_charset.empty()) chrs = zccharsettomime(hd.crypt_charset);
  wide_.reset();
  if (widecharset(chrs) || (chrs.empty() && widecharset(zccharsettomime(hd.charset)))) {
    wide_ = std::make_unique<TWideToUTF8>(chrs.empty() ? zccharsettomime(hd.charset) : chrs);
    chrs = "UTF-8";
  }
  if (!chrs.empty()) wrs("\x01" "CHRS: " + mimecharsettofido(chrs));
  if (!gateway.empty()) {
    wrs("To: " + gateway);
    wrs("");
  }
  return true;
}

void ZcToFtn::copymessagetext(int64_t pos, int32_t len)
{
  // The caller has made sure the body lies within the buffer.
  int64_t left = len;
  char last = '\0';
  bool any = false;
  while (left > 0) {
    std::string block = in_.read(pos, static_cast<size_t>(std::min<int64_t>(left, kCopyBlock)));
    if (block.empty()) break;  // the buffer ends early
    pos += static_cast<int64_t>(block.size());
    left -= static_cast<int64_t>(block.size());
    if (wide_) block = wide_->feed(block) + (left > 0 ? "" : wide_->finish());
    if (block.empty()) continue;
    for (char& c : block)
      if (c == '\0') c = ' ';
    out_.put(block);
    last = block.back();
    any = true;
  }
  if (any && last != '\n') out_.put("\r\n");
}

void ZcToFtn::writemessagefooter()
{
  if (!netmail_) {
    std::string seenby = "SEEN-BY: " + std::to_string(r_._to.net) + "/" + std::to_string(r_._to.node) + " ";
    if (r_.adr3d) seenby += std::to_string(r_.fakenet) + "/" + std::to_string(snd_.point) + " ";
    out_.put(seenby + "\r\n");
    if (r_.adr3d) out_.put("\x01PATH: " + std::to_string(r_.fakenet) + "/" + std::to_string(snd_.point) + "\r\n");
  }
  out_.putbyte(0);
}

void ZcToFtn::writerequest(const std::string& subject)
{
  if (!req_.isopen()) req_.open(reqname_, false);
  std::string rest = trim(subject) + " ";
  size_t blank;
  while ((blank = rest.find(' ')) != std::string::npos) {
    std::string entry = trim(rest.substr(0, blank));
    rest = trimleft(rest.substr(blank + 1));
    if (entry.empty()) continue;
    const size_t slash = entry.find('/');
    if (slash == std::string::npos)
      req_.put(fileuppercase(entry) + "\r\n");
    else
      req_.put(fileuppercase(entry.substr(0, slash)) + " !" + entry.substr(slash + 1) + "\r\n");
  }
}

int32_t ZcToFtn::run()
{
  reqname_ = requestfilename(r_._to);
  linktext_ = std::to_string(r_._to.zone) + ":" + std::to_string(r_._to.net) + "/" + std::to_string(r_._to.node);
  if (r_._to.ispoint) linktext_ += "." + std::to_string(r_._to.point);

  // The packet is written under a temporary name and renamed when it is
  // complete, so a failed run leaves no half packet under the real name.
  const std::string tmpname = r_.outfile + ".$$$";
  out_.open(tmpname, false);
  int32_t count = 0;
  bool valid = true;
  try {
    const std::tm tm = localnow();
    PacketHeader ph;
    ph.orgnode = r_.adr3d ? r_._from.point : r_._from.node;
    ph.destnode = r_._to.node;
    ph.year = static_cast<uint16_t>(tm.tm_year + 1900);
    ph.month = static_cast<uint16_t>(tm.tm_mon);
    ph.day = static_cast<uint16_t>(tm.tm_mday);
    ph.pktver = 2;
    ph.orgnet = r_.adr3d ? r_.fakenet : r_._from.net;
    ph.destnet = r_._to.net;
    ph.prdcodl = r_.prodcode & 0x0F;
    ph.hiversion = static_cast<uint8_t>(version >> 8);
    ph.password = copystr(r_.ppassword, 1, 8);
    ph.qorgzone = r_._from.zone;
    ph.qdestzone = r_._to.zone;
    ph.capvalid = 0x0100;
    ph.prdcodh = r_.prodcode >> 4;
    ph.loversion = static_cast<uint8_t>(version & 0xFF);
    ph.capword = 1;
    ph.orgzone = r_._from.zone;
    ph.destzone = r_._to.zone;
    ph.orgpoint = r_.adr3d ? 0 : r_._from.point;
    ph.destpoint = r_._to.point;
    out_.put(packheader(ph));

    if (!in_.open(r_.infile)) {
      ioresult();
      throw TulvoException(getreps2(3703, 3, r_.infile));
    }
    const int64_t size = in_.size();

    if (!r_.commandline) {
      msgbox(70, 7, getres2(30003, 20), boxx_, boxy_);
      boxopen_ = true;
      r_.mwrt(boxx_ + 2, boxy_ + 2, getres2(30003, 12));
      r_.mwrt(boxx_ + 2, boxy_ + 3, getres2(30003, 14));
      r_.mwrt(boxx_ + 2, boxy_ + 4, getres2(30003, 15));
      r_.mwrt(boxx_ + 2, boxy_ + 5, getres2(30003, 16));
    }

    const std::string reqprefix = "FILE REQUEST@";
    int64_t pos = 0;
    while (pos < size) {
      zheader hd;
      int32_t hsize = 0;
      // A damaged header, or a body the buffer cuts short, ends the run
      // before that message.
      if (!readheader(pos, hd, hsize) || pos + hsize + static_cast<int64_t>(hd.groesse) > size) {
        valid = false;
        break;
      }
      const std::string emp = upper437(hd.empfaenger);
      if (r_.dorequest && emp.compare(0, reqprefix.size(), reqprefix) == 0) {
        // A file request goes to the request file when it is meant for
        // the link; one for another node is dropped.
        if (emp.substr(reqprefix.size()) == upper437(linktext_)) writerequest(hd.betreff);
      } else {
        ++count;
        show(2, std::to_string(count));
        show(5, forms("", 50));
        if (writemessageheader(hd)) {
          copymessagetext(pos + hsize, hd.groesse);
          writemessagefooter();
        }
      }
      pos += hsize + static_cast<int64_t>(hd.groesse);
    }
    out_.putword(0);
    out_.close();
    in_.close();
    if (req_.isopen()) req_.close();
  } catch (...) {
    std::remove(dospath(tmpname).c_str());
    if (boxopen_) closebox();
    throw;
  }
  if (std::rename(dospath(tmpname).c_str(), dospath(r_.outfile).c_str()) != 0) {
    std::remove(dospath(tmpname).c_str());
    if (boxopen_) closebox();
    throw TulvoException(getreps2(3703, 4, r_.outfile));
  }
  if (!valid) {
    // The buffer could not be read to its end: what came before is in the
    // packet, and the run counts as failed.
    r_._result = 1;
    if (r_.commandline)
      toolwrite(getres2(12300, 3) + "\n");
    else
      trfehler(2303, 15);
  }
  freeres();
  if (r_.commandline) toolwrite(getreps2(3703, 5, std::to_string(count)) + "\n");
  if (boxopen_) closebox();
  return count;
}

}  // namespace

int32_t tulvoproc(TulvoRun& r)
{
  ZcToFtn z(r);
  return z.run();
}

}  // namespace dunrik::tulvo
