#include "convert/torvik/torvik.h"

#include <algorithm>
#include <cstring>

#include "base/resource.h"
#include "base/fileio.h"
#include "base/numfmt.h"
#include "base/strings.h"
#include "platform/find.h"
#include "platform/path.h"

namespace dunrik {

namespace {


// Calls onswitch(name, argument) for every argument from the third on that
// starts with "-" (name: the rest in lower case), onplain(n, argument) for
// the others, counting them from 0.
template <class Switch, class Plain>
void scanargs(const std::vector<std::string>& args, Switch onswitch, Plain onplain)
{
  int n = 0;
  for (size_t i = 2; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (!a.empty() && a[0] == '-')
      onswitch(fnlower(a.substr(1)), a);
    else
      onplain(n++, a);
  }
}

// Raises the pending I/O error of a file operation as the end of the run.
void checkio()
{
  ioexcept<TORVIKException>();
}

}  // namespace

TTORVIK::TTORVIK()
{
  clearheader();
  ioresult();  // nothing left over from before counts against our files
  readheaderfile("news.rfc", 0);
  readheaderfile("mail.rfc", 1);
}

TTORVIK::TTORVIK(const TorvikOptions& options) : TorvikOptions(options)
{
  clearheader();
  ioresult();
}

TTORVIK::~TTORVIK() = default;

void TTORVIK::readheaderfile(const std::string& name, int tag)
{
  std::string fn = fnupper(name);
  if (!existf(fn)) return;
  TextFile f(fn);
  if (!f.reset()) checkio();
  std::string line;
  while (f.readln(line)) {
    line = trim(line);
    // "X: value" (a one-letter name) and lines without a colon are no
    // header lines of ours.
    if (cpos(':', line) > 2) addhd.push_back({line, tag});
  }
  f.close();
  checkio();
}

void TTORVIK::clearheader()
{
  hd.Clear();
}

void TTORVIK::getpar(const std::vector<std::string>& args)
{
  if (args.size() < 2) throw TorvikUsageError(getres2(3700, 4));
  std::string dir = fnlower(args[1]);
  if (dir == "-uz") {
    if (args.size() < 4) throw TorvikUsageError(getres2(3700, 4));
    u2z = true;
    source.clear();
    dest.clear();
    ownsite.clear();
    scanargs(
        args,
        [&](const std::string& sw, const std::string&) {
          if (sw == "graberec") getrecenvemp = true;
          else if (sw == "r") shrinkheader = true;
          else if (sw == "client") ppp = client = true;
          // The default already leaves incoming bodies in their charset;
          // the switch states it explicitly.
          else if (sw == "norecode") nocharsetrecode = true;
        },
        [&](int n, const std::string& a) {
          // Names are taken as typed: the buffer is created as spelled.
          if (n == 0) source = a;
          else if (n == 1) dest = a;
          else if (n == 2) ownsite = a;
        });
  } else if (dir == "-zu") {
    if (args.size() < 6) throw TorvikUsageError(getres2(3700, 4));
    u2z = false;
    source.clear();
    dest.clear();
    _from.clear();
    _to.clear();
    scanargs(
        args,
        [&](const std::string& sw, const std::string& a) {
          if (sw == "s") parsize = true;
          else if (sw == "smtp") smtp = true, smtp_compression = compress_none;
          else if (sw == "bsmtp") smtp = true, smtp_compression = compress_bzip2;
          else if (sw == "csmtp") smtp = true, smtp_compression = compress_compress;
          else if (sw == "fsmtp") smtp = true, smtp_compression = compress_freeze;
          else if (sw == "gsmtp" || sw == "zsmtp") smtp = true, smtp_compression = compress_gzip;
          else if (sw == "bnews") news_compression = compress_bzip2;
          else if (sw == "cnews") news_compression = compress_compress;
          else if (sw == "fnews") news_compression = compress_freeze;
          else if (sw == "gnews" || sw == "znews") news_compression = compress_gzip;
          else if (sw == "nomime") nomime = true;
          else if (sw == "qp") makeqp = true;
          else if (sw == "x") copyxlines = true;
          else if (sw == "1522") rfc1522 = true;
          else if (sw == "ppp") ppp = true;
          else if (sw == "client") ppp = client = true;
          else if (!sw.empty() && sw[0] == 'u') mailuser = newsuser = fileuser = a.substr(2);
        },
        [&](int n, const std::string& a) {
          if (n == 0) source = a;
          else if (n == 1) dest = a;
          else if (n == 2) _from = a;
          else if (n == 3) _to = a;
          else {
            // The job number, hexadecimal; the last one counts.
            int32_t v = hexval(a);
            if (v < 0 || v > 0xFFFF) throw TorvikUsageError(getreps2(3700, 5, a));
            uunumber = static_cast<uint16_t>(v);
          }
        });
  } else {
    throw TorvikUsageError(getres2(3700, 4));
  }
  if (existf("nomime.trv")) nomime = true;
  if (existf("igate.exe")) nomailer = true;
}

void TTORVIK::testfiles()
{
  if (dosfind(source, faReadOnly | faHidden | faSysFile | faArchive).empty())
    throw TORVIKException(getres2(3700, 6));
  if (u2z) {
    if (!validfilename(dest)) throw TORVIKException(getreps2(3700, 7, dospath(dest)));
  } else if (!ppp || client) {
    // A spool directory (also the client's) gets its separator. An empty
    // name would make the root directory the spool directory.
    bool empty = dest.empty();
    if (empty || !isdirsepa(dest.back())) dest += '\\';
    if (empty || !ispath(dest)) throw TORVIKException(getreps2(3700, 8, dospath(dest)));
  }
}

TorvikOptions torvikoptions(const std::vector<std::string>& args)
{
  TTORVIK t;
  t.commandline = true;
  std::vector<std::string> all{"Torvik"};
  all.insert(all.end(), args.begin(), args.end());
  t.getpar(all);
  return t;
}

TorvikResult convert(const TorvikOptions& options)
{
  try {
    TTORVIK t(options);
    t.testfiles();
    if (t.u2z)
      t.utoz();
    else
      t.ztou();
    return {t.messagesleft(), t.messagessetaside()};
  } catch (const ConvertError&) {
    throw;
  } catch (const std::exception& e) {
    throw ConvertError(e.what());
  }
}

void TTORVIK::wrfs(std::string_view s)
{
  const char* p = s.data();
  size_t n = s.size();
  while (n > 0) {
    size_t room = static_cast<size_t>(kTorvikBlockSize - outbufpos);
    size_t k = std::min(room, n);
    std::memcpy(outbuf.data() + outbufpos, p, k);
    outbufpos += static_cast<int32_t>(k);
    p += k;
    n -= k;
    if (outbufpos == kTorvikBlockSize) flushoutbuf();
  }
}

void TTORVIK::flushoutbuf()
{
  const auto n = static_cast<size_t>(outbufpos);
  outbufpos = 0;
  if (n > 0 && f2.blockwrite(outbuf.data(), n) != n) {
    const int code = ioresult();
    throw TorvikWriteError(dospath(f2.name()) + ": " + ioerror(code ? code : 101, getres2(3700, 9)));
  }
}

int64_t TTORVIK::outputmark()
{
  const int64_t written = f2.filepos();
  checkio();
  return written + outbufpos;
}

void TTORVIK::rollbackoutput(int64_t mark)
{
  const int64_t written = f2.filepos();
  checkio();
  if (mark >= written) {
    outbufpos = static_cast<int32_t>(std::min<int64_t>(mark - written, outbufpos));
    return;
  }
  outbufpos = 0;
  if (!f2.seek(mark) || !f2.truncate()) {
    const int code = ioresult();
    throw TorvikWriteError(dospath(f2.name()) + ": " + ioerror(code ? code : 101, getres2(3700, 9)));
  }
}

void TTORVIK::fmove(DosFile& a, DosFile& b)
{
  // A block of its own, so that a copy never disturbs the input block.
  std::vector<char> block(kTorvikBlockSize);
  for (;;) {
    size_t n = a.blockread(block.data(), block.size());
    checkio();
    if (n == 0) break;
    b.blockwrite(block.data(), n);
    checkio();
  }
}

}  // namespace dunrik
