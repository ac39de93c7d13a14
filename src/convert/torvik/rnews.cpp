// rnews news batches: articles each behind a line "#! rnews " + byte
// count, possibly compressed as a whole ("#! gunbatch" and its kin). The
// count gives the article's bytes as they stand in the file, header
// included, and bounds the reading of the article: a header without an
// empty line never runs on into the next article. Where the count and the
// next "#! rnews" line disagree (a count too large, too small, or none),
// the article ends at the next batch line; every article that can be read
// is converted, and the run says that the counts were wrong. A count that
// ends at a line end behind its article's header ends the article even when
// no batch line follows: what stands there is an article of its own when it
// begins with a header (it runs to the next batch line), and anything else
// is kept in "BAD" — never part of the article before. Only what was not
// converted is kept in "BAD", so that feeding "BAD" again converts no
// article twice; the run names the articles and the pieces set aside.
// The header of an article is parsed once for its fields; the body is read
// from where the header ends.
#include <algorithm>
#include <climits>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include <unistd.h>

#include "base/debug.h"
#include "base/fileio.h"
#include "base/numfmt.h"
#include "base/resource.h"
#include "base/settings.h"
#include "base/strings.h"
#include "base/textfill.h"
#include "dwlib/console.h"
#include "convert/torvik/torvik.h"
#include "platform/path.h"

namespace dunrik {

namespace {

// The byte count of a "#! rnews " line; 0 when it is no number.
int64_t articlesize(const std::string& line)
{
  if (line.size() <= 9) return 0;
  std::string v = trim(std::string_view(line).substr(9));
  if (v.empty()) return 0;
  int64_t n = 0;
  for (char c : v) {
    if (c < '0' || c > '9') return 0;
    n = std::min<int64_t>(n * 10 + (c - '0'), INT32_MAX);
  }
  return n;
}

// Whether a line is a header field ("Name: value"): an article starts so.
bool headerfield(std::string_view line)
{
  const size_t colon = line.find(':');
  return colon != std::string_view::npos && colon > 0 &&
         std::all_of(line.begin(), line.begin() + static_cast<std::ptrdiff_t>(colon),
                     [](char c) { return c > ' ' && c < 127; });
}

}  // namespace

void TTORVIK::convertnewsfile(const std::string& fn, int32_t& news, bool single)
{
  debuglog("zcrfc", "TTorvik.ConvertNewsfile, Datei:<" + fn + ">, CommandLine:" + (commandline ? "True" : "False"),
           4);
  if (commandline) toolout() << "news: " << dospath(fn) << std::flush;
  decompress(fn, true);
  if (!existf(fn)) throw TORVIKException(getreps2(10700, 15, fn));
  openfile(fn);
  readstring();
  int32_t count = 0;
  if (s.empty()) {
    debuglog("zcrfc", "TTorvik.ConvertNewsfile, empty file ignored", 3);
    if (commandline) toolout() << getres2(3700, 16) << std::endl;
    f1.close();
    return;
  }
  if (s.rfind("#! rnews", 0) != 0 && !single) {
    // Neither deleted nor passed over: the caller sets the file aside.
    debuglog("zcrfc", "TTorvik.ConvertNewsfile, unbekanntes Batchformat: <" + s + ">", 3);
    f1.close();
    throw TORVIKException(getreps2(3700, 17, fn));
  }
  if (commandline) toolout() << "       " << std::flush;
  ProgressPace pace;
  std::error_code ec;
  const int64_t fsize = static_cast<int64_t>(std::filesystem::file_size(dospath(fn), ec));
  if (ec) throw TORVIKException(fn + ": " + ec.message());
  // A batch line without a count ("#! rnews" alone) starts an article
  // too: the next batch line ends it.
  auto isbatchline = [&] { return s.rfind("#! rnews", 0) == 0 && (s.size() == 8 || s[8] == ' '); };
  // Whether a batch line starts at pos.
  const size_t maxline = static_cast<size_t>(std::max<int32_t>(maxmsgline, 1));
  auto batchlineat = [&](int64_t pos) {
    // A short plain line outside the block is looked at where it stands in
    // the file, without moving the block there and back.
    if (pos < fpos || pos >= fpos + bufanz) {
      char head[80];
      const ssize_t n = ::pread(f1.fd(), head, sizeof head, pos);
      const char* lf = n > 0 ? static_cast<const char*>(std::memchr(head, '\n', static_cast<size_t>(n))) : nullptr;
      const std::string_view line(head, lf ? static_cast<size_t>(lf - head) : 0);
      if (lf && line.size() <= maxline && line.find_first_of("\r\x1a") == std::string_view::npos) {
        s.assign(line);
        eol = 1;
        return isbatchline();
      }
    }
    seekinput(pos);
    readstring();
    return isbatchline();
  };
  // The offset of the next batch line after pos, or the end of the file.
  auto nextbatchline = [&](int64_t pos) {
    seekinput(pos);
    while (!inputusedup()) {
      const int64_t at = inputpos();
      readstring();
      if (isbatchline()) return at;
    }
    return fsize;
  };
  // Whether a count that is not followed by a batch line still ends its
  // article: it ends at a line end, behind the header's empty line, and no
  // batch line stands within. What follows then stands where a batch line
  // belongs, and is never part of the article.
  auto countends = [&](int64_t from, int64_t to) {
    char last = 0;
    if (::pread(f1.fd(), &last, 1, to - 1) != 1 || (last != '\n' && !(crlines && last == '\r'))) return false;
    seekinput(from);
    bool body = false;
    while (!inputusedup() && inputpos() < to) {
      readstring();
      if (isbatchline()) return false;
      body = body || s.empty();
    }
    return body;
  };
  bool damaged = false;
  // Lines that stand where a batch line belongs: from, to, and whether
  // any of them holds more than blanks.
  struct Junk {
    int64_t from, to;
    bool text;
  };
  std::vector<Junk> junk;
  int32_t strays = 0;   // articles that stood without their batch line
  int64_t linepos = 0;  // where the line in s starts
  if (single) {
    // One article, the whole file: a batch line of its own makes it.
    s = "#! rnews " + std::to_string(fsize);
    seekinput(0);
  }
  for (;;) {
    int64_t start = 0, end = 0;
    if (!isbatchline()) {
      // Where a batch line belongs stands an article of its own (a header
      // after nothing but blank lines), which runs to the next batch line,
      // or text that is no article: that is kept in "BAD" (blank lines are
      // skipped quietly).
      const bool stretch = junk.empty() || junk.back().to != linepos;
      if (headerfield(s) && (stretch || !junk.back().text)) {
        start = linepos;
        end = nextbatchline(linepos);
        damaged = true;
        ++strays;
        debuglog("zcrfc", "TTorvik.ConvertNewsfile, article without batch line at " + std::to_string(start), 3);
      } else {
        if (stretch) junk.push_back({linepos, linepos, false});
        junk.back().to = std::min(inputpos(), fsize);
        if (!trim(s).empty()) junk.back().text = damaged = true;
        if (inputusedup()) break;
        linepos = inputpos();
        readstring();
        continue;
      }
    } else {
      start = std::min(inputpos(), fsize);
      const int64_t declared = articlesize(s);
      end = start + declared;
      if (declared <= 0 || end > fsize || (end < fsize && !batchlineat(end))) {
        damaged = true;
        if (declared <= 0 || end >= fsize || !countends(start, end)) {
          end = nextbatchline(start);
          debuglog("zcrfc", "TTorvik.ConvertNewsfile, count " + std::to_string(declared) +
                                " does not fit, article ends at " + std::to_string(end), 3);
        }
      }
    }
    if (end > start) {
      // An article that cannot be converted is set aside on its own, as a
      // batch of one article; the others go on.
      const int64_t mark = outputmark();
      try {
        seekinput(start);
        inputlimit = end;
        inputlinetoolong = false;
        clearheader();
        hd.netztyp = 40;
        // The header reader stops behind the empty line that ends the header
        // (or at the article's end): the body follows.
        readrfcheader(false, s);
        decidecharset();
        writemessagetoend();
        ++news;
        ++count;
        if (commandline && pace.due()) toolout() << "\b\b\b\b\b" << strsn(count, 5) << std::flush;
      } catch (const TorvikWriteError&) {
        throw;
      } catch (const TORVIKException& e) {
        inputlimit = -1;
        setasidemessage(fn, start, end, single ? "" : "#! rnews " + std::to_string(end - start) + "\n", "", mark,
                        e.what());
      }
      inputlimit = -1;
    }
    seekinput(end);
    if (end >= fsize || inputusedup()) break;
    linepos = end;
    readstring();
  }
  inputlimit = -1;
  if (commandline && pace.final()) toolout() << "\b\b\b\b\b" << strsn(count, 5) << std::flush;
  if (damaged) {
    // The articles are in the buffer; what was read as no article is kept
    // in "BAD" by itself.
    std::string text = getreps2(3700, 1, fn);
    // What stood where a batch line belongs is counted: articles and the
    // pieces of other text.
    const auto pieces = std::count_if(junk.begin(), junk.end(), [](const Junk& j) { return j.text; });
    if (strays > 0 || pieces > 0)
      text += "\n" + reps(getres2(1800, 1), {fn, std::to_string(count), std::to_string(strays),
                                              std::to_string(pieces)});
    debuglog("zcrfc", "TTorvik.ConvertNewsfile, " + text, 2);
    if (commandline) toolout() << "\n" << text << std::flush;
    for (const Junk& j : junk)
      if (j.text) setasidemessage(fn, j.from, j.to, "", "", outputmark(), getreps2(3700, 2, fn));
  }
  debuglog("zcrfc", "TTorvik.ConvertNewsfile, Exit", 4);
  if (commandline) toolout() << (count > 0 ? " - ok" : "") << std::endl;
  f1.close();
}

}  // namespace dunrik
