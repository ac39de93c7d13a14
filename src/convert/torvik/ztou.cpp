// The ZConnect to RFC driver (TTORVIK::ztou): reads the outgoing buffer
// twice, news first, mail second, and leaves RFC articles and mails in the
// layout the switches choose: UUCP spool files with a command file, one
// output file (PPP), or one file per message (client).
//
// Each message is assembled in memory (header and body through the
// CR LF to LF filter, for SMTP behind the dot-stuffing filter) and then
// written to its file in one piece; the body is copied from the buffer in
// blocks through the charset and transfer encoders it needs.
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <set>
#include <stdexcept>
#include <vector>

#include "base/resource.h"
#include "base/debug.h"
#include "base/strings.h"
#include "base/fileio.h"
#include "base/textfill.h"
#include "dwlib/console.h"
#include "convert/torvik/batch_compress.h"
#include "convert/torvik/bytemap_stream.h"
#include "convert/torvik/torvik.h"
#include "msgformat/zconnect_util.h"
#include "convert/torvik/torvik_filters.h"
#include "convert/torvik/uucp_spool.h"
#include "dwlib/charsets/charset.h"
#include "dwlib/charsets/charset_stream.h"
#include "dwlib/readbufferstream.h"
#include "msgformat/mimeanalyzer.h"
#include "msgformat/mimeheadervalue.h"
#include "msgformat/zconnect_reader.h"
#include "platform/path.h"

namespace dunrik {

namespace {

const char* onoff(bool b)
{
  return b ? "ON" : "OFF";
}

bool hasat(const std::string& s)
{
  return s.find('@') != std::string::npos;
}

// A recipient named twice (compared without regard to case) gets the
// message once: the repeats leave the list, the first stays where it is.
void onceeach(TStringList& l)
{
  std::set<std::string> seen;
  l.erase(std::remove_if(l.begin(), l.end(), [&](const std::string& r) { return !seen.insert(upper437(r)).second; }),
          l.end());
}

// What the count bytes of in from pos on hold: a byte above 127, a line
// longer than a mail may carry.
struct BodyScan {
  bool eightbit = false;
  bool longline = false;
};

BodyScan scanbody(TStream& in, int64_t pos, int64_t count)
{
  in.seek(pos, soFromBeginning);
  static thread_local std::vector<char> block;
  block.resize(static_cast<size_t>(std::clamp<int64_t>(count, 1, 65536)));
  BodyScan r;
  TLineMeter lines;
  while (count > 0 && !(r.eightbit && r.longline)) {
    const int32_t n = static_cast<int32_t>(std::min<int64_t>(count, static_cast<int64_t>(block.size())));
    in.readbuffer(block.data(), n);
    const char* p = block.data();
    if (!r.eightbit) {
      int32_t i = 0;
      for (; i + 8 <= n && !r.eightbit; i += 8) {
        uint64_t w;
        std::memcpy(&w, p + i, 8);
        r.eightbit = (w & 0x8080808080808080ULL) != 0;
      }
      for (; i < n && !r.eightbit; ++i) r.eightbit = static_cast<unsigned char>(p[i]) >= 0x80;
    }
    if (!r.longline) {
      lines.feed(p, static_cast<size_t>(n));
      r.longline = lines.overlong();
    }
    count -= n;
  }
  return r;
}

void writeall(TStream& out, const std::string& s)
{
  if (!s.empty()) out.writebuffer(s.data(), static_cast<int32_t>(s.size()));
}

}  // namespace

void TTORVIK::copyencodemail(TStream& out, int64_t count)
{
  ztou_in->seek(ztou_adr + ztou_hds, soFromBeginning);
  std::unique_ptr<TStream> chain = std::make_unique<TNullCoDecStream>(&out);
  if (hd.typ != "M") {
    // Added innermost first: the charset is converted before the transfer
    // encoding.
    const TMimeEncoding e = hd.mime.encoding;
    if (e == TMimeEncoding::MimeEncodingQuotedPrintable || e == TMimeEncoding::MimeEncodingBase64)
      connectstream(chain, mimecreateencoder(e, hd.typ != "B"));
    if (mimecontenttypeneedcharset(hd.mime.ctype)) {
      // The charsets of one message are mostly those of the one before.
      struct Recoding {
        std::string zccharset, xcharset;  // as the header names them
        std::string from, to;             // canonical; empty: no recoding
        const TByteMap* map = nullptr;    // for text from an 8-bit charset
        bool known = false;
      };
      static thread_local Recoding last;
      if (!last.known || last.zccharset != hd.charset || last.xcharset != hd.x_charset) {
        Recoding r{hd.charset, hd.x_charset, mimecharsetcanonicalname(zccharsettomime(hd.charset)),
                   mimecharsetcanonicalname(hd.x_charset), nullptr, true};
        if (r.from.empty() || r.to.empty() || zcutil::locase(r.from) == zcutil::locase(r.to))
          r.from.clear(), r.to.clear();
        else
          r.map = bytemapfor(mimegetcharsetfromname(r.from), mimegetcharsetfromname(r.to));
        last = std::move(r);
      }
      if (last.map)
        connectstream(chain, std::make_unique<TByteMapStream>(*last.map));
      else if (!last.from.empty())
        connectstream(chain, std::make_unique<TCharsetEncoderStream>(last.from, last.to));
    }
  }
  // One block for every message of the run.
  static thread_local std::vector<char> block;
  block.resize(static_cast<size_t>(std::clamp<int64_t>(count, 1, 65536)));
  while (count > 0) {
    const int32_t n = static_cast<int32_t>(std::min<int64_t>(count, static_cast<int64_t>(block.size())));
    ztou_in->readbuffer(block.data(), n);
    chain->writebuffer(block.data(), n);
    count -= n;
  }
  // Finish every filter (encoders write what they hold back), out stays.
  while (!dynamic_cast<TNullCoDecStream*>(chain.get())) unconnectstream(chain);
}

void TTORVIK::ztou()
{
  char line[1024];
  std::snprintf(line, sizeof line, "ZtoU: Source:%s Dest:%s _From:%s _To:%s", source.c_str(), dest.c_str(),
                _from.c_str(), _to.c_str());
  debuglog("zcrfc", line, 4);
  debuglog("zcrfc", std::string("- PPP mode is ") + onoff(ppp), 5);
  debuglog("zcrfc", std::string("- Client mode is ") + onoff(client), 5);
  debuglog("zcrfc", std::string("- Batched SMTP mode is ") + onoff(smtp), 5);
  debuglog("zcrfc", "- Source file is " + source, 5);

  // A run that fails takes the files it made with it: no half-written
  // job is left in the spool for the peer to fetch.
  struct Remover {
    TTORVIK& t;
    bool done = false;
    ~Remover()
    {
      if (!done)
        for (const std::string& f : t.ztou_created) torvikdelete(f);
      t.ztou_created.clear();
    }
  } remover{*this};
  ztou_created.clear();

  // Whatever way the run ends, its files are closed.
  struct Closer {
    TTORVIK& t;
    ~Closer()
    {
      t.ztou_out.reset();
      t.ztou_in.reset();
      if (t.cmdfile) t.cmdfile->close();
      t.cmdfile.reset();
    }
  } closer{*this};

  // The spool directory is looked up once; every file made there is new.
  ztou_destdir = ppp && !client ? "" : dospath(dest);
  if (!ztou_destdir.empty() && ztou_destdir.back() != '/') ztou_destdir += '/';
  // The buffer is read header by header and twice over: in large blocks.
  ztou_in = std::make_unique<TReadBufferStream>(std::make_unique<TFileStream>(source, fmOpenRead));
  smtpfirst = true;
  // Job numbers: those the spool's files hold are not free. The files of
  // one job take one number each (data file, and the execute file unless
  // "E" lines run the job); beside the single messages' jobs the run needs
  // the command file and the news and SMTP batches.
  ztou_left = 0;
  ztou_taken.clear();
  ztou_numbersleft = 0x10000;
  if (!(ppp && !client)) findjobnumbers();
  const int32_t perjob = !ppp && !parecmd ? 2 : 1;
  const bool batch = smtp && !client;  // one SMTP file for all mail
  int32_t budget = ztou_numbersleft - (ppp ? 0 : 1) - (client ? 0 : perjob) - (batch ? perjob : 0);
  if (budget < 0) throw TORVIKException(getreps2(3700, 27, dest));
  // What a run on an empty spool has: a message that needs more is never
  // taken, and must not hold up those behind it.
  const int32_t maxbudget = budget + (0x10000 - ztou_numbersleft);
  ztou_setaside = 0;
  if (!ppp) createcommandfile();
  const int64_t fs = ztou_in->size();
  if (fs < 10) {
    debuglog("zcrfc", "Source file " + source + " is empty", 4);
    remover.done = true;
    return;
  }
  const std::string server = fnupper("UUCP-Fileserver@" + _to);
  auto isfileserver = [&](const std::string& r) { return fnupper(r).rfind(server, 0) == 0; };
  ztou_files = 0;

  auto readheader = [&]() {
    // makeheader clears the header first.
    ztou_in->seek(ztou_adr, soFromBeginning);
    int64_t size = 0;
    bool ok = false;
    makeheader(true, *ztou_in, 0, size, hd, ok, false, false);
    ztou_hds = size;
    ztou_eightbit = false;
    // The armor of an inline PGP message is ASCII; its charset parameter
    // names the charset of the text inside, which the receiver's program
    // reads the decrypted text in.
    if (ok && hd.typ == "T" && (hd.pgpflags & fPGP_encoded) && !startswithnocase(hd.mime.ctype, "MULTIPART/")) {
      const std::string inner = zcutil::upcase(hd.crypt.charset);
      if (!inner.empty() && inner != "US-ASCII" && inner != "IBM437") {
        hd.x_charset = mimecharsetcanonicalname(zccharsettomime(hd.crypt.charset));
        hd.mime.encoding = TMimeEncoding::MimeEncoding7Bit;
      }
    }
    onceeach(hd.empfaenger);
    if (ok && hd.typ != "B" && hd.typ != "M") {
      const BodyScan b = scanbody(*ztou_in, ztou_adr + size, hd.groesse);
      ztou_eightbit = b.eightbit;
      // Text that names no charset but holds 8-bit characters goes out in a
      // charset that holds them all, never as US-ASCII with "?" for them.
      if (b.eightbit && hd.x_charset.empty()) hd.x_charset = "UTF-8";
      // A line too long for a mail goes out quoted-printable, which breaks
      // it softly.
      if (b.longline && hd.typ == "T" && !startswithnocase(hd.mime.ctype, "MULTIPART/") &&
          hd.mime.encoding != TMimeEncoding::MimeEncodingBase64)
        hd.mime.encoding = TMimeEncoding::MimeEncodingQuotedPrintable;
    }
    return ok;
  };
  ProgressPace pace;
  auto logmessage = [&](const char* word, int32_t n) {
    if (commandline && pace.due()) toolout() << "\r" << word << n << std::flush;
    if (badgelevel("zcrfc") >= 5) debuglog("zcrfc", "Message #" + std::to_string(n) + " - <" + hd.msgid + ">", 5);
  };
  // The last count, when the pace held it back, and the line end.
  auto endcount = [&](const char* word, int32_t n) {
    if (!commandline || n == 0) return;
    if (pace.final()) toolout() << "\r" << word << n;
    toolout() << "\n";
    pace = ProgressPace();
  };

  // Pass 1: news.
  debuglog("zcrfc", "Pass 1: News", 4);
  if (!client) createnewfile(false);
  // Articles of one batch file go out in large writes.
  std::string pending;
  auto flushnews = [&]() {
    writeall(*ztou_out, pending);
    pending.clear();
  };
  int32_t n = 0;
  // Each article is assembled here, header and body apart.
  TMemoryStream body, head;
  // Where the messages with a mail recipient start: the mail pass reads
  // only their headers again.
  std::vector<int64_t> mailat;
  // Where the messages start that stay in the buffer (-1: none): from the
  // first one whose jobs find no free numbers on.
  int64_t restat = -1;
  // Messages before restat that stay in the buffer all the same (start and
  // length), each with its reason.
  std::vector<std::pair<int64_t, int64_t>> keep;
  std::vector<std::string> keepwhy;
  for (ztou_adr = 0; ztou_adr <= fs - 10; ztou_adr += ztou_hds + hd.groesse) {
    if (!readheader() || ztou_hds <= 0) throw TORVIKException(getres2(3700, 28));
    if (restat >= 0) {
      ++ztou_left;
      continue;
    }
    // A message goes to the news when one of its recipients is a board.
    bool news = false, mail = false;
    int32_t copies = 0;
    for (const std::string& r : hd.empfaenger) {
      (hasat(r) ? mail : news) = true;
      copies += hasat(r) && !isfileserver(r);
    }
    if (smtp) copies = std::min(copies, 1);
    const int32_t need = (news && client ? 1 : 0) + (batch ? 0 : copies * (smtp ? 1 : perjob));
    if (need > maxbudget) {
      keep.emplace_back(ztou_adr, ztou_hds + hd.groesse);
      keepwhy.push_back(reps(getres2(3700, 30), {hd.msgid, std::to_string(copies), std::to_string(need),
                                                   std::to_string(maxbudget)}));
      debuglog("zcrfc", keepwhy.back(), 1);
      ++ztou_left;
      ++ztou_setaside;
      continue;
    }
    if (need > budget) {
      restat = ztou_adr;
      ++ztou_left;
      continue;
    }
    budget -= need;
    if (mail) mailat.push_back(ztou_adr);
    if (!news) continue;
    logmessage("News: ", ++n);
    if (client) createnewfile(false);
    ztou_xcharset = !hd.x_charset.empty();
    setmimedata();
    body.clear();
    head.clear();
    {
      TCRLFtoLFStream b(&body);
      writerfcheader(b, false, true);
      copyencodemail(b, hd.groesse);
      writerfctrailer(b);
      b.finish();
      TCRLFtoLFStream h(&head);
      writerfcheader(h, false, false);
      h.finish();
    }
    // The article's last line is ended, so the next batch line starts a
    // line of its own; the count includes that line end.
    const std::string& text = body.data();
    const bool addnl = text.empty() ? head.data().empty() || head.data().back() != '\n' : text.back() != '\n';
    if (!ppp) {
      char count[40];
      const int len = std::snprintf(count, sizeof count, "#! rnews %lld\n",
                                    static_cast<long long>(head.size() + static_cast<int64_t>(text.size()) + addnl));
      pending.append(count, static_cast<size_t>(len));
    }
    pending += head.data();
    pending += text;
    if (addnl) pending += '\n';
    if (client) {
      flushnews();
      ztou_out.reset();
    } else if (pending.size() >= 256 * 1024) {
      flushnews();
    }
  }
  if (!client) {
    flushnews();
    ztou_out.reset();
    if (n == 0)
      torvikdelete(ppp ? dest : dest + ztou_fn + ".OUT");
    else if (!ppp)
      queuecompressfile(RNEWS);
  }
  endcount("News: ", n);

  // Pass 2: mail.
  debuglog("zcrfc", "Pass 2: Mail", 4);
  n = 0;
  if (batch) createnewfile(true);
  TMemoryStream msg;  // one mail at a time
  for (const int64_t at : mailat) {
    ztou_adr = at;
    if (!readheader() || ztou_hds <= 0) throw TORVIKException(getres2(3700, 28));
    std::vector<std::string> rcpts;
    for (const std::string& r : hd.empfaenger) {
      if (!hasat(r)) continue;
      // File-server requests go into the command file, which only the
      // UUCP layout has.
      if (!isfileserver(r))
        rcpts.push_back(r);
      else if (!ppp)
        wrfileserver();
    }
    if (rcpts.empty()) continue;
    ztou_xcharset = !hd.x_charset.empty();
    setmimedata();
    // With SMTP the message is written once, its envelope names every
    // recipient; otherwise every recipient gets a copy of its own.
    if (smtp) rcpts.resize(1);
    for (const std::string& r : rcpts) {
      ztou_rcpt = r;
      logmessage("Mails: ", ++n);
      if (!batch) createnewfile(true);
      msg.clear();
      {
        TCRLFtoLFStream lf(&msg);
        std::unique_ptr<TDotEscapeStream> dot;
        if (smtp) dot = std::make_unique<TDotEscapeStream>(&lf);
        TStream& o = dot ? static_cast<TStream&>(*dot) : lf;
        writerfcheader(o, true, false);
        writerfcheader(o, true, true);
        copyencodemail(o, hd.groesse);
        writerfctrailer(o);
        if (dot) dot->finish();
        lf.finish();
      }
      writeall(*ztou_out, msg.data());
      ztou_size = msg.size();
      if (smtp) {
        if (client) {
          writeall(*ztou_out, "QUIT\r\n");
          ztou_out.reset();
        }
      } else {
        ztou_out.reset();
        if (!ppp) queuecompressfile(RMAIL);
      }
    }
  }

  // End.
  endcount("Mails: ", n);
  if (batch) {
    if (n > 0) writeall(*ztou_out, "QUIT\n");
    ztou_out.reset();
    if (n == 0)
      torvikdelete(ppp ? dest : dest + ztou_fn + ".OUT");
    else if (!ppp)
      queuecompressfile(RSMTP);
  }
  if (cmdfile && !cmdfile->close()) ioexcept<TORVIKException>();
  cmdfile.reset();  // closed: the closer at the end has nothing left to close
  // The messages that found no job numbers stay in the buffer, the others
  // leave it: no message goes out twice or is lost.
  if (restat >= 0) keep.emplace_back(restat, fs - restat);
  if (!keep.empty()) {
    std::string rest;
    for (const auto& [at, len] : keep) {
      ztou_in->seek(at, soFromBeginning);
      for (int64_t p = 0; p < len;) {
        const int32_t k = static_cast<int32_t>(std::min<int64_t>(len - p, 1 << 20));
        const size_t old = rest.size();
        rest.resize(old + static_cast<size_t>(k));
        ztou_in->readbuffer(rest.data() + old, k);
        p += k;
      }
    }
    ztou_in.reset();
    const std::string path = dospath(source);
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !replacefile(path, rest, st.st_mode & 07777))
      throw TORVIKException(reps(getres2(3700, 29), {source, std::strerror(errno)}));
  }
  remover.done = true;
  if (commandline)
    for (const std::string& why : keepwhy) toolout() << why << "\n";
  // The count only for a run whose files are all written.
  if (commandline && ztou_files > 0) toolout() << "Files: " << ztou_files << "\n";
}

}  // namespace dunrik
