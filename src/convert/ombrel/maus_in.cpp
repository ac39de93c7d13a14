// MausTausch file to ZConnect buffer: every record of the server's file
// becomes a message, an entry of one of the three logs ("MAUS.LOG",
// "MAUSPM.LOG", "MAUSSTAT.LOG", all in the current directory) or, with
// switch "it", a saved info index file.
#include <algorithm>

#include "base/resource.h"
#include "base/numfmt.h"
#include "base/strings.h"
#include "base/textfill.h"
#include "msgformat/mausinfolist.h"
#include "convert/ombrel/ombrel.h"
#include "msgformat/zconnect_util.h"
#include "platform/dosfile.h"

namespace dunrik {

namespace {

// MIME header lines beyond this number are read but dropped.
constexpr size_t kMaxXLines = 10;

// The lines of the input with one line of look-ahead, so that a line can
// be told to be the last.
class LineSource {
 public:
  // Reads the first line ahead, so atend() is already true for an empty input before the first
  // get().
  explicit LineSource(TextFile& t) : t_(t) { hasnext_ = t_.readln(next_); }
  bool get(std::string& line)
  {
    if (!hasnext_) return false;
    line = std::move(next_);
    hasnext_ = t_.readln(next_);
    return true;
  }
  bool atend() const { return !hasnext_; }

 private:
  TextFile& t_;
  std::string next_;
  bool hasnext_ = false;
};

bool alnum(std::string_view s)
{
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
  });
}

bool tendigits(std::string_view s)
{
  return s.size() == 10 && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// "name @ box" as "name@box", cut to 79 characters; the name keeps a
// section sign or pilcrow at its ends.
std::string mausform(const std::string& adr)
{
  const size_t at = adr.find('@');
  if (at == std::string::npos) return copystr(adr, 1, 79);
  return copystr(trimtext(adr.substr(0, at)) + "@" + trim(adr.substr(at + 1)), 1, 79);
}

// The uuencoded file of a text: the data lines behind the "begin " line up
// to the first line that holds "end", cut to the size the next "size " line
// gives. The buffer grows as the data needs; a data line shorter than its
// count character says gives the bytes it has.
std::string uudecode(const std::vector<std::string>& text, size_t begin)
{
  std::string data;
  size_t i = begin + 1;
  for (; i < text.size() && text[i].find("end") == std::string::npos; ++i) {
    const std::string& l = text[i];
    if (l.empty()) continue;
    // The mask lets both the blank and the grave accent stand for zero: 60h - 20h = 40h, and 40h &
    // 3Fh = 0.
    const size_t count = static_cast<size_t>((static_cast<unsigned char>(l[0]) - 0x20) & 0x3f);
    size_t got = 0;
    // The bound demands at least two characters in a group, so chars - 1 below cannot wrap around;
    // a single leftover character is ignored.
    for (size_t p = 1; p + 1 < l.size() && got < count; p += 4) {
      uint32_t v = 0;
      size_t chars = 0;
      for (size_t k = 0; k < 4; ++k) {
        v <<= 6;
        if (p + k < l.size()) {
          v |= static_cast<uint32_t>((static_cast<unsigned char>(l[p + k]) - 0x20) & 0x3f);
          ++chars;
        }
      }
      // Two characters carry one byte, three two, four three.
      const size_t bytes = std::min<size_t>({chars - 1, 3, count - got});
      // Four characters give 24 bits, taken from the top: "0V%T" has the values 16, 54, 5 and 52,
      // so v is 436174h and the bytes are "Cat".
      for (size_t b = 0; b < bytes; ++b) data += static_cast<char>((v >> (16 - 8 * b)) & 0xff);
      got += bytes;
    }
  }
  // The search goes on from the "end" line, so a "size " line before it has no effect.
  for (; i < text.size(); ++i)
    if (text[i].starts_with("size ")) {
      const int32_t size = ival(trim(mid(text[i], 5)));
      // The size can only shorten the data; a negative or larger value leaves it as decoded.
      if (size >= 0 && static_cast<size_t>(size) < data.size()) data.resize(static_cast<size_t>(size));
      break;
    }
  return data;
}

}  // namespace

// Each pass of the main loop gathers one record, from its "#" line up to the next, in hd, tbuf and
// xlines. Only then is it decided where the record goes, since that depends on which lines it
// held.
void TOmbrel::mausz()
{
  const std::vector<MausInfRec> infos = mausreaditi(boxname);
  TextFile in(infile);
  if (!in.reset()) error(getres2(3704, 10));
  f2 = std::make_unique<TFileStream>(outfile, fmCreate);
  nachrichten = 0;
  TextFile mauslog("MAUS.LOG"), pmlog("MAUSPM.LOG"), statlog("MAUSSTAT.LOG");
  if (!mauslog.rewrite() || !pmlog.rewrite() || !statlog.rewrite()) {
    ioresult();
    error(getres2(3704, 14));
  }
  auto logline = [](TextFile& t, std::string_view s) {
    if (!t.writeln(s)) throw EWriteError("Schreibfehler in " + t.name());
  };

  LineSource src(in);
  std::string line;
  bool have = src.get(line);
  // have says that line holds a line not yet handled. The field loop below stops with the next "#"
  // line still in line, so a continue behind it goes straight to the next record.
  while (have) {
    THeader hd;
    hd.typ = "T";
    std::vector<std::string> tbuf;
    std::vector<std::string> xlines;
    bool keinbetreff = true;
    int pm = 0;

    while (have && !line.starts_with("#")) have = src.get(line);
    // A "#" line with nothing behind it is no record, so a closing "#" ends the loop.
    if (!have || src.atend()) break;
    hd.msgid = zcutil::upcase(line) == "#LOG" ? "#LOG" : copystr(line, 2, 120);
    const std::string id = hd.msgid;

    bool firstline = true, usemime = false;
    // The size counts two more bytes per line for its CR LF, so tbuf and hd.groesse must change
    // together. Lines pass through isotoibm() only after an "M" line has set the MIME version.
    auto appline = [&](const std::string& v) {
      tbuf.push_back(hd.mime.mversion.empty() ? v : isotoibm(v));
      hd.groesse += static_cast<int32_t>(v.size()) + 2;
    };
    // A reference with a blank is stored twice, whole and then up to the blank: "12@K in X" adds
    // "12@K in X" and "12@K".
    auto addref = [&](const std::string& ref) {
      hd.references.push_back(ref);
      if (const size_t b = ref.find(' '); b != std::string::npos) hd.references.push_back(ref.substr(0, b));
    };
    while ((have = src.get(line)) && !line.starts_with("#")) {
      // This loses no blank line of the text, as that comes as a lone ":".
      if (line.empty()) continue;
      const char kind = line[0];
      const std::string value = line.substr(1);
      switch (kind) {
        case ':':
          // After an "M" line, ":" lines are MIME header lines until one is "-" or has no colon.
          // That closing line is dropped, and the text starts behind it.
          if (usemime) {
            if (value == "-" || value.find(':') == std::string::npos)
              usemime = false;
            else if (xlines.size() < kMaxXLines)
              xlines.push_back(value);
            break;
          }
          appline(value);
          // Control lines at the start of the text are evaluated here but have already been added
          // to it, so they count in its size. The first line that matches none of them ends this
          // phase.
          if (firstline) {
            const std::string lv = zcutil::locase(value);
            if (lv.starts_with("kommentar zu "))
              addref(trim(mid(value, 14)));
            else if (lv.starts_with("-") && lv.find('@') != std::string::npos && hd.references.empty())
              addref(trim(mid(value, 2)));
            else if (lv.starts_with("followup-to: "))
              hd.followup.push_back(bretth + trim(mid(value, 14)));
            else if (lv.starts_with("reply-to: "))
              hd.replyto = trim(mid(value, 11));
            else if (lv == "content-type: uu1")
              hd.typ = "B";
            else if (lv.starts_with("file-date: "))
              hd.ddatum = trim(mid(value, 12));
            else
              firstline = false;
          }
          break;
        case 'A':
          // Takes the recipient only if none is set yet, while a "G" line sets it without this
          // check.
          if (hd.empfaenger.empty()) hd.SetFistEmpfaenger(mausform(value));
          break;
        case 'G': hd.SetFistEmpfaenger(bretth + value); break;
        case 'V': hd.absender = mausform(value); break;
        case 'N': hd.realname = copystr(value, 1, 40); break;
        case 'O': hd.organisation = value; break;
        case 'E': {
          // A date of anything but digits would make the header unreadable:
          // such a line counts as missing.
          const std::string d = copystr(value, 3, 10);
          // Starting at the third character drops the century: "199503121430" becomes
          // "9503121430".
          if (tendigits(d)) {
            hd.datum = d;
            hd.zdatum = ztozcdatumntz(d);
          }
          break;
        }
        case 'W':
          hd.betreff = value;
          // pm counts "W" and "B" lines; a record with one of each reaches 2, and its id goes to
          // MAUSPM.LOG.
          ++pm;
          keinbetreff = false;
          break;
        case 'B':
          hd.pm_bstat = copystr(value, 1, 15);
          ++pm;
          break;
        case 'I': hd.org_msgid = copystr(value, 1, 120); break;
        case 'R': hd.org_xref = copystr(value, 1, 120); break;
        case '-': hd.references.push_back(copystr(value, 1, 120)); break;
        case 'Y': hd.gate = copystr(value, 1, 80); break;
        case 'D':
          if (value.starts_with("L"))
            hd.distribution = "lokal";
          else if (value.starts_with("M"))
            hd.distribution = "MausNet";
          break;
        case 'M': {
          std::string rest = value;
          hd.mime.mversion = gettoken(rest, ";");
          usemime = true;
          const size_t colon = rest.find(':');
          if (colon != std::string::npos && zcutil::locase(rest.substr(0, colon)) == "content-type")
            hd.mime.ctype = trim(rest.substr(colon + 1));
          break;
        }
        case '>': {
          if (mauskf || value.starts_with("boundary=")) break;
          const size_t colon = value.find(':');
          const std::string name = copystr(zcutil::locase(trim(value.substr(0, colon))), 1, 20);
          // A "gate" line both stays in the text and sets hd.gate; "mid", "rid" and "mime" lines
          // are left out of the text.
          if (name != "mid" && name != "rid" && name != "mime") appline(value);
          if (name == "gate" && colon != std::string::npos) hd.gate = trim(value.substr(colon + 1));
          break;
        }
        default: break;
      }
    }

    if (pm == 2) logline(pmlog, hd.msgid);
    if (hd.zdatum.empty()) setzdate(hd);
    if (hd.msgid == "#LOG") {
      for (const std::string& l : tbuf) logline(mauslog, l);
      continue;
    }
    countmessage();

    // An id without "@" marks an info text, so recipient and sender are replaced by fixed ones
    // whatever the record said.
    if (!id.empty() && id.find('@') == std::string::npos) {
      hd.SetFistEmpfaenger("/\xafMausinfo");
      hd.absender = "MausInfo@" + boxname;
      if (id == "HEAD") continue;
      // Only an id of letters and digits becomes part of a file name;
      // any other arrives as a message.
      if (mausit_files && id.size() == 3 && id.starts_with("IT") && alnum(id)) {
        // Box "K2" and id "ITG" give the file "K2.ITG"; the text is saved there and not written to
        // the buffer.
        TextFile save(boxname + "." + id);
        if (!save.rewrite()) throw EFCreateError(getreps2(3704, 16, save.name()));
        for (const std::string& l : tbuf) logline(save, l);
        if (!save.close()) throw EWriteError("Schreibfehler in " + save.name());
        continue;
      }
      std::string uid = id;
      upstring(uid);
      // Searching from the end makes the last of several entries with the same id win.
      const auto e = std::find_if(infos.rbegin(), infos.rend(), [&](const MausInfRec& r) { return r.id == uid; });
      hd.betreff = e != infos.rend() ? e->text : "Info-File: " + uid;
      hd.msgid.clear();
    } else if (!hd.pm_bstat.empty() && keinbetreff) {
      // A status without a "W" line makes no message, only two log lines: the id and the status.
      logline(statlog, "#" + hd.msgid);
      logline(statlog, "=" + hd.pm_bstat);
      continue;
    }

    hd.pfad = boxname;
    // From here on the sender has a box: with boxname "K2", "Name" becomes "Name@K2".
    if (hd.absender.empty())
      hd.absender = "Absender fehlt?!@" + boxname;
    else if (hd.absender.find('@') == std::string::npos)
      hd.absender += "@" + boxname;

    wrh("EMP: " + hd.GetFirstEmpfaenger());
    wrh("ABS: " + hd.absender + (hd.realname.empty() ? "" : " (" + hd.realname + ")"));
    wrh("BET: " + hd.betreff);
    wrh("EDA: " + hd.zdatum);
    wrh("ROT: " + boxname);
    wrh("MID: " + hd.msgid);
    if (!hd.organisation.empty()) wrh("ORG: " + hd.organisation);
    if (!hd.references.empty()) wrh("BEZ: " + hd.GetLastReference());
    if (!hd.replyto.empty()) wrh("ANTWORT-AN: " + hd.replyto);
    for (const std::string& f : hd.followup) wrh("DISKUSSION-IN: " + f);
    if (!hd.gate.empty()) wrh("Gate: " + hd.gate);
    if (!hd.distribution.empty()) wrh("U-Distribution: " + hd.distribution);
    if (!hd.mime.mversion.empty()) wrh("U-MIME-Version: " + hd.mime.mversion);
    if (!hd.mime.ctype.empty()) wrh("U-Content-Type: " + hd.mime.ctype);
    for (const std::string& x : xlines) wrh("U-" + x);
    wrh("X_C:");
    wrh("X-DW-NTP: 20");
    if (!hd.pm_bstat.empty()) wrh("X-DW-BST: " + hd.pm_bstat);
    if (!hd.org_msgid.empty()) wrh("X-DW-ORGMID: " + hd.org_msgid);
    if (!hd.org_xref.empty()) wrh("X-DW-ORGREF: " + hd.org_xref);

    // A body marked as uuencoded is a file only with "begin ", "end" and
    // "size " lines in this order.
    size_t begin = tbuf.size();
    if (hd.typ == "B") {
      size_t step = 0;
      for (size_t i = 0; i < tbuf.size() && step < 3; ++i) {
        if (step == 0 && tbuf[i].starts_with("begin ")) {
          begin = i;
          step = 1;
        } else if (step == 1 && tbuf[i].starts_with("end")) {
          step = 2;
        } else if (step == 2 && tbuf[i].starts_with("size ")) {
          step = 3;
        }
      }
      // Text that fails the test is written as it stands. A "B" left here also means that begin
      // was set, so tbuf[begin] exists.
      if (step < 3) hd.typ = "T";
    }
    if (hd.typ == "B") {
      std::string name = trim(mid(tbuf[begin], 7));
      // "begin 644 a.zip" leaves "644 a.zip", then "a.zip". min() turns npos into the length, so a
      // line without a name gives an empty one instead of an exception.
      name = trim(name.substr(std::min(name.find(' '), name.size())));
      name = name.substr(0, name.find(' '));
      const std::string data = uudecode(tbuf, begin);
      wrh("TYP: BIN");
      wrh("FILE: " + name);
      if (!hd.ddatum.empty()) wrh("DDA: " + hd.ddatum + "W+0");
      // The length is that of the decoded bytes, as hd.groesse counts the encoded text.
      wrs("LEN: " + std::to_string(data.size()));
      wrs("");
      write_s(*f2, data);
    } else {
      wrs("LEN: " + std::to_string(hd.groesse));
      wrs("");
      for (const std::string& l : tbuf) wrs(l);
    }
  }

  if (nachrichten > 0) conln();
  // A failed close counts as a write error too, so an incomplete log does not go unnoticed.
  for (TextFile* t : {&mauslog, &pmlog, &statlog})
    if (!t->close()) throw EWriteError("Schreibfehler in " + t->name());
  f2.reset();
  in.close();
}

}  // namespace dunrik
