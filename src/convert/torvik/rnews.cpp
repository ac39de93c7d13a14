// rnews news batches: articles each behind a line "#! rnews " + byte
// count, possibly compressed as a whole ("#! gunbatch" and its kin). The
// header of an article is parsed once for its fields and skipped a second
// time to reach the body, so only the current article's body is held.
// Byte counts are measured with one byte per line end, whatever the file's
// line ends are.
#include <algorithm>
#include <climits>
#include <iostream>
#include <string>

#include "base/debug.h"
#include "base/fileio.h"
#include "base/numfmt.h"
#include "base/resource.h"
#include "base/strings.h"
#include "convert/torvik/torvik.h"

namespace dunrik {

namespace {

// The byte count of a "#! rnews " line; 0 when it is no number.
int64_t articlesize(const std::string& line)
{
  std::string v = trim(std::string_view(line).substr(9));
  if (v.empty()) return 0;
  int64_t n = 0;
  for (char c : v) {
    if (c < '0' || c > '9') return 0;
    n = std::min<int64_t>(n * 10 + (c - '0'), INT32_MAX);
  }
  return n;
}

}  // namespace

void TTORVIK::convertnewsfile(const std::string& fn, int32_t& news)
{
  debuglog("zcrfc", "TTorvik.ConvertNewsfile, Datei:<" + fn + ">, CommandLine:" + (commandline ? "True" : "False"),
           4);
  if (commandline) std::cout << "news: " << fn << std::flush;
  decompress(fn, true);
  if (!existf(fn)) throw TORVIKException(getreps2(10700, 15, fn));
  openfile(fn);
  readstring();
  int32_t count = 0;
  if (s.empty()) {
    debuglog("zcrfc", "TTorvik.ConvertNewsfile, empty file ignored", 3);
    if (commandline) std::cout << " - empty file ignored" << std::endl;
    f1.close();
    return;
  }
  if (s.rfind("#! rnews", 0) != 0) {
    debuglog("zcrfc", "TTorvik.ConvertNewsfile, unbekanntes Batchformat: <" + s + ">", 3);
    if (commandline) std::cout << " - unbekanntes Batchformat" << std::endl;
    f1.close();
    return;
  }
  if (commandline) std::cout << "       " << std::flush;
  for (;;) {
    debuglog("zcrfc", "TTorvik.ConvertNewsfile, bufpos: " + std::to_string(bufpos) + ", bufanz: " +
                          std::to_string(bufanz) + ", s:<" + s + ">", 4);
    // Garbage up to the next article is skipped.
    while (!(s.size() >= 10 && s.find("#! rnews") != std::string::npos) && !inputusedup()) readstring();
    if (inputusedup()) break;
    int64_t size = s.rfind("#! rnews ", 0) == 0 ? articlesize(s) : 0;
    debuglog("zcrfc", "TTorvik.ConvertNewsfile, New Msg, size: " + std::to_string(size), 4);
    ++news;
    ++count;
    if (commandline) std::cout << "\b\b\b\b\b" << strsn(count, 5) << std::flush;
    const int64_t start = inputpos();

    clearheader();
    hd.netztyp = 40;
    debuglog("zcrfc", "TTorvik.ConvertNewsfile, reading header", 4);
    readrfcheader(false, s);
    decidecharset();
    debuglog("zcrfc", "TTorvik.ConvertNewsfile, hd.charset:<" + hd.charset + ">, recode: " +
                          (recodebody ? "True" : "False"), 4);

    seekinput(start);
    debuglog("zcrfc", "TTorvik.ConvertNewsfile, reread header, skipping", 4);
    while (!inputusedup()) {
      readstring();
      size -= static_cast<int64_t>(s.size()) + 1;
      if (s.empty()) break;
    }
    debuglog("zcrfc", "TTorvik.ConvertNewsfile, remaining Size after skipping Header:" + std::to_string(size), 4);

    int64_t left = 0;
    writemessage([&] { left = size; },
                 [&] {
                   if (left <= 0 || inputusedup()) return false;
                   readstring();
                   left -= static_cast<int64_t>(s.size()) + 1;
                   return true;
                 });

    debuglog("zcrfc", "TTorvik.ConvertNewsfile, vor Schleifenende, s:<" + s + ">, bufpos: " +
                          std::to_string(bufpos) + ", bufanz: " + std::to_string(bufanz), 4);
    if (inputusedup()) break;
    readstring();
    if (inputusedup() || s.empty()) break;
  }
  debuglog("zcrfc", "TTorvik.ConvertNewsfile, Exit", 4);
  if (commandline) std::cout << (count > 0 ? " - ok" : "") << std::endl;
  f1.close();
}

}  // namespace dunrik
