/*
 * Turns stored requests into outbound request files and keeps REQUEST.DAT up to date. The file is
 * read whole as a list of lines, with blocks split at empty lines. Both setters go through one
 * rewrite that copies the other blocks, hands the old crash mark and file lines to a callback and
 * appends what it returns, so each setter changes its own half and passes the other on.
 */
#include "nodelist/fidorequest.h"

#include <algorithm>
#include <fstream>
#include <functional>
#include <utility>
#include <iterator>
#include <vector>

#include "base/debug.h"
#include "base/fileio.h"
#include "base/numfmt.h"
#include "base/strings.h"
#include "nodelist/nodelistcfg.h"
#include "nodelist/nodelookup.h"
#include "platform/path.h"

namespace dunrik {

namespace {

// The lines of REQUEST.DAT (ends CR LF, LF or CR); false when it is missing.
bool readlines(std::vector<std::string>& lines)
{
  std::ifstream f(dospath(kRequestDat), std::ios::binary);
  if (!f) return false;
  std::string all((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  size_t p = 0;
  while (p < all.size()) {
    size_t e = all.find_first_of("\r\n", p);
    if (e == std::string::npos) e = all.size();
    lines.push_back(all.substr(p, e - p));
    p = e + 1;
    // CR LF has to count as one end: taken as two it would give an empty line after the address,
    // and an empty line ends the block.
    if (e < all.size() && all[e] == '\r' && p < all.size() && all[p] == '\n') ++p;
  }
  return true;
}

// Copies every block but those of adr (compared trimmed) into out, each
// line trimmed; the dropped blocks' crash mark and file lines are handed
// back.
void dropblock(const std::string& adr, std::string& out, bool& crash, std::vector<std::string>& filelines)
{
  std::vector<std::string> lines;
  readlines(lines);
  size_t i = 0;
  while (i < lines.size()) {
    const bool mine = trim(lines[i]) == adr;
    // first keeps the address line itself out of filelines. Should adr have two blocks, the lines
    // of both are gathered and handed over together.
    for (bool first = true; i < lines.size(); first = false) {
      const std::string l = trim(lines[i++]);
      if (!mine) out += l + "\r\n";
      else if (!first && l == kCrashMarker) crash = true;
      else if (!first && !l.empty()) filelines.push_back(l);
      if (l.empty()) break;
    }
  }
}

// Rewrites REQUEST.DAT with the block of adr moved to its end; block gets
// the old block's crash mark and file lines and gives the new ones (no
// mark and no lines: the block goes).
using BlockChange =
    std::function<std::pair<bool, std::vector<std::string>>(bool crash, const std::vector<std::string>& filelines)>;
bool rewriteblock(const std::string& adr, const BlockChange& block)
{
  std::string out;
  bool crash = false;
  std::vector<std::string> filelines;
  dropblock(adr, out, crash, filelines);
  const auto [mark, lines] = block(crash, filelines);
  if (mark || !lines.empty()) {
    out += adr + "\r\n";
    if (mark) out += std::string(kCrashMarker) + "\r\n";
    for (const std::string& l : lines) out += l + "\r\n";
    out += "\r\n";
  }
  if (replacefile(dospathnew(kRequestDat), out, 0644)) return true;
  debuglog("fido", std::string(kRequestDat) + " could not be rewritten; the old file stays", 1);
  return false;
}

}  // namespace

// Zone and point do not enter the name: 2:1000/5 and 2:1000/5.7 both give 03E80005.
std::string fidofilename(const FidoAdr& fa) { return fileuppercase(hex(fa.net, 4) + hex(fa.node, 4)); }

std::string crashfile(const std::string& adr)
{
  FidoAdr fa;
  splitfido(adr, fa, defaultzone);
  return fileuppercase(fidofilename(fa) + ".cp");
}

void getreqfiles(const std::string& adr, std::string& files)
{
  std::vector<std::string> lines;
  if (!readlines(lines)) return;
  size_t i = 0;
  while (i < lines.size()) {
    const bool mine = lines[i++] == adr;
    while (i < lines.size()) {
      std::string l = lines[i++];
      if (mine) {
        if (!l.empty() && l[0] == '>') l.erase(0, 1);
        if (l != kCrashMarker && !l.empty()) files += " " + l;
      }
      // Tests the stored line, not l: a line holding just ">" is empty in l by now but does not
      // end the block.
      if (lines[i - 1].empty()) break;
    }
  }
  files = trim(files);
}

bool setrequest(const std::string& adr, const std::string& files)
{
  // With no files the new block has no file lines; unless a crash mark is kept, rewriteblock then
  // drops it whole.
  return rewriteblock(adr, [&](bool crash, const std::vector<std::string>&) {
    return std::make_pair(crash, files.empty() ? std::vector<std::string>{} : std::vector<std::string>{files});
  });
}

bool setcrash(const std::string& adrtext, bool insert)
{
  std::string adr = adrtext;
  FidoAdr fa;
  splitfido(adr, fa, defaultzone);
  // A point's mark goes to its node when shrinkpointtonode clears ispoint; adr is then built anew,
  // since blocks are found by their address text. Otherwise the text is used as given.
  if (fa.ispoint) {
    nodeinfo ni;
    getnodeinfo(adr, ni, 1);
    shrinkpointtonode(fa, ni);
    if (!fa.ispoint) adr = makefidoadr(fa, false);
  }
  // Every file line of the block stays, not only its last one.
  return rewriteblock(adr, [&](bool, const std::vector<std::string>& filelines) {
    return std::make_pair(insert, filelines);
  });
}

std::string fidoappendrequestfile(const FidoAdr& fa)
{
  std::string files;
  getreqfiles(makefidoadr(fa, true), files);
  if (!files.empty() && files[0] == '>') files.erase(0, 1);
  const std::string fn = fidofilename(fa) + ".REQ";
  if (!files.empty()) {
    std::string text;
    std::string rest = files;
    // Each blank-separated name becomes a line: "NODELIST/PW" is written as "NODELIST !PW". The
    // cut to 30 characters comes before the split, so the password counts into it.
    while (!trim(rest).empty()) {
      std::string e = trim(gettoken(rest, " "));
      if (e.empty()) continue;
      e.resize(std::min<size_t>(e.size(), 30));
      const size_t slash = e.find('/');
      text += (slash == std::string::npos ? e : e.substr(0, slash) + " !" + e.substr(slash + 1)) + "\r\n";
    }
    std::ofstream f(dospathnew(fn), std::ios::binary | std::ios::app);
    f << text;
  }
  // A file left from before counts as well, so the name can come back although nothing was stored
  // this time.
  return existf(fn) ? fn : "";
}

std::string fidophone(const FidoAdr& fa, std::string& nlphone)
{
  nodeinfo ni;
  getnodeinfo(makefidoadr(fa, true), ni, 2);
  if (!ni.found) {
    nlphone = "0-0";
    return "???";
  }
  nlphone = ni.telefon;
  return formfidophone(ni.telefon);
}

}  // namespace dunrik
