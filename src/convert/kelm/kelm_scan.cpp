// The buffer checker's walk through the source: headers are read one after
// the other, each message's end is confirmed by the header behind it (or
// found again by searching when its length leads nowhere), and every
// message is copied, rewritten, moved to the error file or dropped.
//
// Bodies are never held in memory; they are copied in pieces. The source
// is read through one buffer, which also serves repeated reads of the same
// stretch while a damaged part is searched for the next header.
#include <algorithm>
#include <utility>

#include "base/resource.h"
#include "base/settings.h"
#include "base/strings.h"
#include "convert/kelm/kelm_internal.h"
#include "msgformat/zconnect_util.h"

namespace dunrik::kelm {

namespace {

// Position behind the colon at index colon and the blanks and tabs after
// it, 1-based.
int contentpos(const std::string& line, std::size_t colon)
{
  std::size_t p = colon + 1;
  while (p < line.size() && (line[p] == ' ' || line[p] == '\t')) ++p;
  return static_cast<int>(p) + 1;
}

}  // namespace

int Checker::byteat(int64_t pos)
{
  if (pos < bufadr_ || pos >= bufadr_ + buflen_) {
    if (pos >= fsize_ || pos < 0) return -1;
    f1_.seek(pos);
    ior();
    buflen_ = static_cast<int64_t>(f1_.blockread(buf_.data(), buf_.size()));
    ior();
    bufadr_ = pos;
    if (buflen_ == 0) return -1;
  }
  return static_cast<unsigned char>(buf_[static_cast<std::size_t>(pos - bufadr_)]);
}

bool Checker::readheader(int64_t adr, Header& hdp, int minstdh)
{
  hdp = Header{};
  hdp.adr = adr;
  bool ok = true;
  int64_t pos = adr;
  bool midseen = false;
  std::string line;
  while (true) {
    // One line: every byte up to CR or LF. CR LF ends it; a bare LF or a CR
    // followed by anything else ends it too, but is a damaged line end.
    line.clear();
    const int64_t start = pos;
    bool ended = false;
    int c;
    while ((c = byteat(pos)) >= 0) {
      ++pos;
      if (c == '\r') {
        const int next = byteat(pos);
        if (next < 0) break;  // the source ends directly behind a CR
        if (next == '\n')
          ++pos;
        else
          hdp.lferror = true;
        ended = true;
        break;
      }
      if (c == '\n') {
        hdp.lferror = true;
        ended = true;
        break;
      }
      // A line longer than the message base's header reader takes is
      // damage here too (and is not taken into memory beyond that).
      if (line.size() >= static_cast<std::size_t>(std::max<int32_t>(maxmsgline, 1))) break;
      line += static_cast<char>(c);
    }
    if (!ended) {
      if (pos > start) ok = false;  // a line without its end, or too long
      break;
    }
    if (line.empty()) break;  // the empty line ends the header
    const std::size_t colon = line.find(':');
    if (colon == std::string::npos || colon == 0) {
      ok = false;
      break;
    }
    std::string name = line.substr(0, std::min<std::size_t>(colon, 100));
    upstring(name);
    Line l{line, contentpos(line, colon), headertype(name), pos - start};
    if (static_cast<int>(hdp.lines.size()) < kMaxLines) {
      hdp.lines.push_back(std::move(l));
    } else if (name == "LEN") {
      // The length must not get lost: it takes the last place, and the line
      // there is kept with the others beyond it. A further LEN line is a
      // duplicate; it is counted, so that the repair reports it, and not
      // kept.
      Line& last = hdp.lines.back();
      if (last.type == hLEN) {
        ++hdp.hdfound[hLEN];
        continue;
      }
      if (last.type) --hdp.hdfound[last.type];
      hdp.overflow.push_back(std::move(last.text));
      last = std::move(l);
    } else {
      hdp.overflow.push_back(std::move(line));
      continue;
    }
    const int n = static_cast<int>(hdp.lines.size()) - 1;
    Line& stored = hdp.lines[n];
    const std::string cont = stored.text.substr(stored.contpos - 1);
    if (name == "LEN" && hdp.lenpos < 0) {
      int32_t v = 0;
      hdp.groesse = zcutil::ival(cont, v) ? v : 0;
      hdp.lenpos = n;
    } else if (stored.type == hMID && !midseen) {
      hdp.msgid = cont;
      midseen = true;
    } else if (name == "X-DW-NTP") {
      int32_t v = 0;
      if (!zcutil::ival(cont, v)) v = 0;
      hdp.dwnt = static_cast<uint8_t>(std::clamp<int32_t>(v, 0, 255));
    }
    if (hdp.dwnt == 40) hdp.dwnt = 0;
    if (stored.type) ++hdp.hdfound[stored.type];
  }
  hdp.hds = pos - adr;
  int std = 0;
  for (int t : kStdHeaders)
    if (hdp.hdfound[t] > 0) ++std;
  if (hdp.lenpos < 0 || std < minstdh) ok = false;
  return ok;
}

void Checker::writeheader(DosFile& f, const Header& hdp)
{
  std::string out;
  for (const Line& l : hdp.lines)
    if (!l.text.empty()) out += l.text + "\r\n";
  for (const std::string& l : hdp.overflow) out += l + "\r\n";
  out += "\r\n";
  f.blockwrite(out.data(), out.size());
  iow();
}

void Checker::setlen(int64_t newlen)
{
  if (hd0_.groesse == newlen) return;
  wr(newlen < hd0_.groesse ? getreps2(3701, 61, ww_) : getreps2(3701, 62, ww_), true);
  hd0_.groesse = newlen;
  setcontent(hd0_.lenpos, std::to_string(newlen));
  // A comment length must still fit into the new body.
  for (int n = 0; n < static_cast<int>(hd0_.lines.size()); ++n)
    if (hd0_.lines[n].type == hKOM) komcheck(n);
}

void Checker::copy(DosFile& to, int64_t adr, int64_t size)
{
  while (size > 0) {
    f1_.seek(adr);
    ior();
    const std::size_t piece = static_cast<std::size_t>(std::min<int64_t>(size, kBufSize));
    const std::size_t got = f1_.blockread(copybuf_.data(), piece);
    ior();
    if (got == 0) return;  // the source has ended
    to.blockwrite(copybuf_.data(), got);
    iow();
    adr += static_cast<int64_t>(got);
    size -= static_cast<int64_t>(got);
    if (size > 0) wrproz(adr);
  }
}

void Checker::fmove(int64_t adr, int64_t size)
{
  if (parrep_) copy(f2_, adr, size);
}

void Checker::fmove2(int64_t adr, int64_t size)
{
  copy(f3_, adr, size);
}

int64_t Checker::seekheader(int64_t adr)
{
  while (true) {
    wrproz(adr);
    if (readheader(adr, hd1_, 6)) break;
    if (hd1_.hds == 0) return fsize_;
    adr += hd1_.hds;
  }
  // Garbage in front of the header: the first line is searched for the
  // earliest known header name with its colon.
  Line& first = hd1_.lines.front();
  std::string up = first.text;
  upstring(up);
  std::size_t best = std::string::npos;
  int besttype = 0;
  for (int t = 1; t <= kHeaders; ++t) {
    if (t == hLEN) continue;
    const std::size_t p = up.find(std::string(kHeaderIndex[t].name) + ":");
    if (p < best) {
      best = p;
      besttype = t;
    }
  }
  if (best == std::string::npos) {
    // A first line that names no header is dropped; the header's own LEN
    // line never is.
    if (hd1_.lenpos != 0) {
      if (first.type) --hd1_.hdfound[first.type];
      adr += first.size;
      hd1_.adr = adr;
      hd1_.hds -= first.size;
      first.text.clear();
      first.type = 0;
    }
  } else if (best > 0 && hd1_.lenpos != 0) {
    const int cut = static_cast<int>(best);
    if (first.type) --hd1_.hdfound[first.type];
    first.text.erase(0, best);
    first.type = besttype;
    // The name found may stand behind the colon the line had.
    first.contpos = contentpos(first.text, first.text.find(':'));
    first.size -= cut;
    ++hd1_.hdfound[besttype];
    if (besttype == hMID) hd1_.msgid = first.text.substr(first.contpos - 1);
    adr += cut;
    hd1_.adr = adr;
    hd1_.hds -= cut;
  }
  return adr;
}

void Checker::checkrepair()
{
  adr0_ = -1;
  hd0_ = Header{};
  hd0_.hds = 1;
  adr1_ = 0;
  newcheckmsg_ = true;
  while (adr0_ < fsize_) {
    wrproz(adr0_);
    if (adr0_ >= 0) ++msgs_;
    if (adr1_ > fsize_) {
      // The current message claims more than the file holds.
      setlen(fsize_ - adr0_ - hd0_.hds);
      write0msg();
      adr0_ = fsize_;
      break;
    }
    bool ok = adr1_ == fsize_;
    if (ok) {
      hd1_ = Header{};
    } else {
      ok = readheader(adr1_, hd1_, 7);
      // A header the length leads into the middle of is no header: the
      // length is wrong, however many lines after the cut still read.
      if (ok && adr0_ >= 0 &&
          lengthcutsheader(adr1_, adr0_ + hd0_.hds, [this](int64_t pos) { return byteat(pos); }))
        ok = false;
    }
    if (!ok) {
      adr1_ = seekheader(adr0_ + hd0_.hds);
      if (adr0_ >= 0) {
        setlen(adr1_ - adr0_ - hd0_.hds);
      } else {
        hd0_.msgid.clear();
        if (adr1_ > 0) wr(getreps2(3701, 63, ww_), false);
      }
    }
    write0msg();
    std::swap(hd0_, hd1_);
    adr0_ = adr1_;
    adr1_ = adr1_ + hd0_.hds + hd0_.bodysize();
    newcheckmsg_ = true;
    if (adr0_ < fsize_) checkcontents();
  }
  if (prozent_) say("\r      \r");
}

void Checker::write0msg()
{
  if (adr0_ < 0) return;
  if (hd0_.modified) {
    // The rewritten header states the length of the body written behind it
    // (the line may have been cleaned of control characters in between).
    int32_t len = 0;
    if (!zcutil::ival(content(hd0_.lenpos), len) || len != hd0_.bodysize())
      setcontent(hd0_.lenpos, std::to_string(hd0_.bodysize()));
    if (errfile_) {
      writeheader(f3_, hd0_);
      fmove2(adr0_ + hd0_.hds, hd0_.bodysize());
    } else if (parrep_ && !parkillmsg_) {
      writeheader(f2_, hd0_);
      fmove(adr0_ + hd0_.hds, hd0_.bodysize());
    }
    ++errmsgs_;
  } else {
    fmove(adr0_, hd0_.hds + hd0_.bodysize());
  }
}

}  // namespace dunrik::kelm
