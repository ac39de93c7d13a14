// MagicNET and ProNET message files to and from ZConnect buffers.
//
// A message of the file, as both directions see it (lines end in CR; the
// reader drops LF bytes wherever they stand):
//
//   01h                      start of a message
//   address                  "-box:user" (private) or code (4) + addressee
//   box                      the sender's server
//   user                     user name (15 columns) + real name
//   subject
//   02h                      end of the fixed lines
//   "$ KEY     : value" ...  optional header lines, key field 11 wide
//   (one line, mostly empty) closes the header lines
//   body bytes
//   18h                      end of the message
#include <algorithm>
#include <cstdio>

#include "base/resource.h"
#include "base/strings.h"
#include "base/textfill.h"
#include "convert/ombrel/ombrel.h"
#include "msgformat/zconnect_reader.h"
#include "msgformat/zconnect_util.h"

namespace dunrik {

namespace {

constexpr size_t kReadFirst = 2000;
// Longer lines are read to their end but kept only this far: header fields
// are much shorter, and in a body only the 18h line is looked for.
constexpr size_t kMaxLine = 4096;

// Lines of the message file through a block buffer that knows the file
// position of every byte.
class BlockReader {
 public:
  explicit BlockReader(TStream& f) : f_(f) { seek(0); }

  int64_t pos() const { return start_ + static_cast<int64_t>(idx_); }
  bool eof()
  {
    return !fill();
  }
  void seek(int64_t p)
  {
    f_.setposition(p);
    start_ = p;
    idx_ = len_ = 0;
    ateof_ = false;
  }

  // The next line without its CR; LF bytes are dropped. False when the file
  // has ended before the line's first byte. A line starts behind the CR of
  // the previous one and the LF right after that CR.
  bool rdln(std::string& line, int64_t& linestart)
  {
    line.clear();
    linestart = pos();
    if (!fill()) return false;
    while (fill()) {
      const char c = buf_[idx_++];
      if (c == '\r') {
        if (fill() && buf_[idx_] == '\n') ++idx_;
        return true;
      }
      if (c != '\n' && line.size() < kMaxLine) line += c;
    }
    return true;
  }
  bool rdln(std::string& line)
  {
    int64_t ignored;
    return rdln(line, ignored);
  }

 private:
  bool fill()
  {
    if (idx_ < len_) return true;
    if (ateof_) return false;
    start_ += static_cast<int64_t>(len_);
    idx_ = 0;
    const int32_t n = f_.read(buf_, static_cast<int32_t>(kReadFirst));
    len_ = n > 0 ? static_cast<size_t>(n) : 0;
    if (len_ == 0) ateof_ = true;
    return len_ > 0;
  }

  TStream& f_;
  char buf_[kReadFirst];
  int64_t start_ = 0;
  size_t idx_ = 0, len_ = 0;
  bool ateof_ = false;
};

// A message id of a "$" line: trimmed, without a leading "<" and a
// trailing ">".
std::string ff(std::string_view msgid)
{
  std::string s = trim(msgid);
  trimfirstchar(s, '<');
  trimlastchar(s, '>');
  return s;
}

bool alldigits(std::string_view s)
{
  return std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Writes one kept "$" line (from its third column on) as "Ombrel-" and the
// line when it has the form "KEY: value" or "KEY    : value"; drops it
// otherwise.
void wrml(std::string_view line, const std::function<void(std::string_view)>& write)
{
  std::string s = trim(line);
  const int p = blankpos(s);
  if (p == 0) return;
  if (!(p >= 10 && s[p - 2] == ':')) {
    size_t e = static_cast<size_t>(p - 1);
    while (e < s.size() && (s[e] == ' ' || s[e] == '\t')) ++e;
    s.erase(static_cast<size_t>(p - 1), e - static_cast<size_t>(p - 1));
    if (static_cast<size_t>(p - 1) >= s.size() || s[p - 1] != ':') return;
  }
  write("Ombrel-" + s);
}

std::string localzdatum(const DateTime& d)
{
  char buf[40];
  std::snprintf(buf, sizeof buf, "%04d%02d%02d%02d%02d%02dW+0", d.year, d.month, d.day, d.hour,
                d.minute, d.second);
  return buf;
}

}  // namespace

// ---------------------------------------------------------------------------
// MagicNET / ProNET to ZConnect (or to the eight-line form).

void TOmbrel::mz(bool pronet)
{
  openfiles();
  BlockReader rd(*f1);
  std::string line;
  bool failed = false;

  while (!rd.eof()) {
    bool start = false;
    while (rd.rdln(line))
      if (line == "\x01") {
        start = true;
        break;
      }
    if (!start) break;

    THeader hd;
    std::vector<std::string> mlines;

    // Address line.
    rd.rdln(line);
    if (line.starts_with("-")) {
      const std::string rest = line.substr(1);
      const size_t colon = rest.find(':');
      if (colon == std::string::npos) {
        failed = true;
        break;
      }
      hd.SetFistEmpfaenger(trimtext(rest.substr(colon + 1)) + "@" + trim(rest.substr(0, colon)));
    } else {
      hd.fido_to = trimtext(mid(line, 5));
      const std::string code = zcutil::upcase(trim(copystr(line, 1, 4)));
      std::string emp;
      if (code.empty()) {
        emp = "/UNZUSTELLBAR";
      } else {
        const auto b = std::find_if(bretter.begin(), bretter.end(),
                                    [&](const brett& e) { return trim(e.code) == code; });
        emp = b != bretter.end() ? b->name : "/" + code;
      }
      hd.SetFistEmpfaenger(emp);
    }

    // Box and user lines.
    rd.rdln(line);
    const std::string box = trim(line);
    rd.rdln(line);
    std::string user = copystr(line, 1, 15);
    std::replace(user.begin(), user.end(), '@', '#');
    const std::string username = trimtext(user);
    hd.absender = username + "@" + box;
    hd.realname = trimtext(mid(line, 16));
    if (pronet) {
      // A short real name, or one ending in a digit, is the end of a user
      // name that filled all 15 columns.
      const std::string& r = hd.realname;
      const bool tail = r.size() < 3 || (r.size() < 10 && r.back() >= '0' && r.back() <= '9');
      if (tail && username.size() == 15) {
        hd.absender.insert(15, r);
        hd.realname.clear();
      }
    }

    rd.rdln(line);
    hd.betreff = trim(line);
    rd.rdln(line);
    if (line != "\x02") {
      failed = true;
      break;
    }

    // "$" header lines; the first other line closes them.
    bool dated = false;
    while (rd.rdln(line) && line.starts_with("$")) {
      std::string key = copystr(line, 1, 11);
      upstring(key);
      const std::string value = mid(line, 12);
      if (key.starts_with("$ ") && copystr(key, 3, 8).find("NET") != std::string::npos) {
        hd.programm = trim(value);
        size_t br;
        while ((br = hd.programm.find('[')) != std::string::npos) {
          std::string p = hd.programm.substr(br + 1);
          if (!p.empty()) p.pop_back();
          hd.programm = trim(p);
        }
      } else if (key == "$ ROUTE   :") {
        hd.pfad = trim(value);
        std::replace(hd.pfad.begin(), hd.pfad.end(), ' ', '!');
      } else if (key == "$ ORIGIN  :") {
        const std::string d = copystr(line, 21, 2) + copystr(line, 16, 2) + copystr(line, 13, 2) +
                              copystr(line, 24, 2) + copystr(line, 27, 2);
        // A date of anything but digits would make the header unreadable:
        // such a line counts as missing.
        if (d.size() == 10 && alldigits(d)) {
          hd.datum = d;
          hd.zdatum = ztozcdatumntz(d);
          dated = true;
        }
      } else if (key == "$ REALNAME:") {
        hd.realname = trimtext(value);
      } else if (key == "$ MSG-ID  :" || key == "$ MSGID   :") {
        hd.msgid = ff(copystr(line, 12, 120));
      } else if (key == "$ REPLY-ID:" || key == "$ X-REF   :") {
        hd.references.push_back(ff(copystr(line, 12, 120)));
      } else if (key == "$ ABSENDER:") {
        const std::string a = trim(copystr(line, 12, 79));
        if (a.find('@') != std::string::npos) {
          hd.absender = a;
        } else if (const size_t c = a.find(':'); c != std::string::npos) {
          hd.absender = a.substr(c + 1) + "@" + a.substr(0, c);
        }
      } else if (key == "$ BETREFF :") {
        hd.betreff = trim(value);
      } else if (key == "$ FLAGS   :") {
        if (value.find_first_of("sl") != std::string::npos) hd.attrib |= attrReqEB;
      } else if (static_cast<int>(mlines.size()) < kMaxMLines) {
        mlines.push_back(mid(line, 3));
      }
    }

    // Body: up to the 18h line. A closing line that already is the 18h line
    // ends a message without body, so that the next message is not taken
    // into this one.
    const int64_t bodystart = rd.pos();
    int64_t bodyend = bodystart;
    if (line != "\x18") {
      bool ended = false;
      int64_t ls = 0;
      while (rd.rdln(line, ls))
        if (line == "\x18") {
          ended = true;
          bodyend = ls;
          break;
        }
      if (!ended) {
        failed = true;
        break;
      }
    }
    const int64_t next = rd.pos();
    hd.groesse = static_cast<int32_t>(std::min<int64_t>(bodyend - bodystart, INT32_MAX));
    countmessage();

    if (direction == omMagicToNetcall) {
      wrs(hd.GetFirstEmpfaenger());
      wrs(hd.betreff);
      wrs(hd.absender);
      wrs(hd.datum);
      wrs(hd.pfad);
      wrs("!!");
      wrs("T");
      wrs(std::to_string(hd.groesse));
    } else {
      wrs("ABS: " + hd.absender + (hd.realname.empty() ? "" : " (" + hd.realname + ")"));
      wrs("EMP: " + hd.GetFirstEmpfaenger());
      wrs("BET: " + hd.betreff);
      wrs("ROT: " + reverse(hd.pfad));
      wrs("MID: " + hd.msgid);
      if (!hd.references.empty()) wrs("BEZ: " + hd.references.front());
      wrs("EDA: " + (dated ? hd.zdatum : localzdatum(now())));
      wrs("LEN: " + std::to_string(hd.groesse));
      if (!hd.programm.empty()) wrs("MAILER: " + hd.programm);
      if (hd.attrib & attrReqEB) wrs("EB:");
      for (const std::string& m : mlines) wrml(m, [this](std::string_view s) { wrs(s); });
      wrs(pronet ? "X-DW-NTP: 4" : "X-DW-NTP: 3");
      if (!hd.fido_to.empty()) wrs("F-TO: " + hd.fido_to);
      wrs("");
    }
    f1->setposition(bodystart);
    fmove(hd.groesse);
    rd.seek(next);
  }

  if (nachrichten > 0) conln();
  closefiles();
  if (failed) cerror();
}

// ---------------------------------------------------------------------------
// ZConnect to MagicNET / ProNET.

void TOmbrel::zm(bool pronet)
{
  const bool magicnet = zcutil::locase(netzname) == "magicnet";
  openfiles();
  const int64_t total = f1->size();
  if (total < 16) {
    closefiles();
    return;
  }

  std::unique_ptr<TFileStream> req;
  THeader hd;
  int64_t offset = 0;
  bool ok = true;
  int64_t bodypos = 0;
  while (offset < total && (ok = nextheader(true, offset, hd, bodypos))) {

    std::string emp = zcutil::upcase(hd.GetFirstEmpfaenger());
    hd.SetFistEmpfaenger(emp);
    upstring(hd.absender);

    if (emp == "SYSTEM@" + hd.real_box && hd.betreff == "REQUEST") {
      if (!req) {
        // The box name comes from the message: it may only name a plain
        // file in the current directory.
        std::string name = ombrelplainname(hd.real_box);
        if (name.empty()) name = "REQUEST";
        req = std::make_unique<TFileStream>(name + ".REQ", fmCreate);
      }
      f1->setposition(bodypos);
      fmoveto(*req, hd.groesse);
      continue;
    }

    std::string address;
    if (const size_t at = emp.find('@'); at != std::string::npos) {
      std::string user = emp.substr(0, at);
      std::replace(user.begin(), user.end(), '#', '@');
      std::string box = copystr(emp, static_cast<int>(at) + 2, 15);
      box = box.substr(0, box.find('.'));
      if (user.size() < 15) user.resize(15, ' ');
      address = "-" + box + ":" + user;
    } else {
      const auto b = std::find_if(bretter.begin(), bretter.end(),
                                  [&](const brett& e) { return stricmp(e.name, emp); });
      if (b == bretter.end()) {
        conln();
        conln(getreps2(3704, 13, emp));
        halferror = true;
        continue;
      }
      address = b->code + hd.fido_to;
    }

    countmessage();
    const bool realboxempty = hd.real_box.empty();
    wrs("\x01");
    wrs(address);
    const size_t at = hd.absender.find('@');
    const size_t i = at == std::string::npos ? 0 : at + 1;  // 1-based position of "@"
    std::string box = copystr(hd.absender, static_cast<int>(i) + 1, 15);
    box = box.substr(0, box.find('.'));
    if (realboxempty) hd.real_box = box;
    if (!hd.hd_point.empty()) box = copystr(hd.hd_point, 1, 15);
    wrs(box);
    std::string user = copystr(hd.absender, 1, static_cast<int>(i) - 1);
    user.resize(15, ' ');
    wrs(user + hd.realname);
    const bool longsubject = magicnet && hd.betreff.size() > 25;
    wrs(longsubject ? hd.betreff.substr(0, 24) + ">" : hd.betreff);
    wrs("\x02");
    if (const size_t br = hd.programm.find('['); br != std::string::npos)
      hd.programm = trim(hd.programm.substr(0, br));

    const std::string& d = hd.datum;
    const std::string origin = copystr(d, 5, 2) + "-" + copystr(d, 3, 2) + "-" +
                               copystr(hd.zdatum, 1, 2) + copystr(d, 1, 2) + " " + copystr(d, 7, 2) +
                               ":" + copystr(d, 9, 2);
    if (pronet) {
      wrs("$ " + netzname + ": " + box + " [" + hd.programm + "]");
      wrs("$ Route   : " + hd.pfad);
      wrs("$ Origin  : " + origin + ":" + copystr(hd.zdatum, 13, 2));
      wrs("$ MsgID   : " + hd.msgid);
      if (!hd.references.empty()) wrs("$ Reply-ID: " + hd.references.front());
    } else {
      wrs("$ " + netzname + ": " + (realboxempty ? hd.hd_point : box) + " [" + hd.programm + "]");
      wrs("$ Route   : " + hd.pfad);
      wrs("$ Origin  : " + origin);
      if (!hd.realname.empty()) wrs("$ Realname: " + hd.realname);
      if (msgids && !hd.msgid.empty()) wrs("$ Msg-ID  : <" + hd.msgid + ">");
      if (!hd.references.empty()) wrs("$ Reply-ID: <" + hd.references.front() + ">");
      if (longsubject) wrs("$ Betreff : " + hd.betreff);
      if (hd.attrib & attrReqEB) wrs("$ Flags   : s");
    }
    wrs("");

    f1->setposition(bodypos);
    fmove(hd.groesse);
    // No 1Ah at the end, and the body's last line ends in CR LF, so that
    // the 18h line stands on a line of its own: the reader ends lines at CR
    // only, and behind a bare LF it would take the next message into this
    // one. A body's bare LF at its end becomes CR LF, a lone CR gets its
    // LF, anything else a line end. (The empty line before the body ends
    // in CR LF, so an empty body gets nothing.)
    char last[2] = {0, 0};
    auto readlast = [&] {
      f2->seek(-2, soFromEnd);
      f2->readbuffer(last, 2);
    };
    readlast();
    if (last[1] == '\x1a') {
      f2->setsize(f2->size() - 1);
      readlast();
    }
    if (last[1] == '\n' && last[0] != '\r') {
      f2->seek(-1, soFromEnd);
      f2->writebuffer("\r\n", 2);
    } else {
      f2->seek(0, soFromEnd);
      if (last[1] == '\r')
        f2->writebuffer("\n", 1);
      else if (last[1] != '\n')
        wrs("");
    }
    wrs("\x18");
  }

  conln();
  closefiles();
  req.reset();
  if (!ok) cerror();
}

}  // namespace dunrik
