/*
 * Reads and rewrites a text file of "key: value" lines. Both directions take lines apart with
 * splitline(), so a key is recognised alike in each. Reading starts from the defaults and takes
 * over the known keys; writing walks through the existing file, replaces the lines whose key
 * valueof() knows and copies the others. The new text is collected in memory and replaces the file
 * only after the old one was read without error.
 */
#include "app/qwkcfg.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <string_view>

#include "base/numfmt.h"
#include "base/settings.h"
#include "base/strings.h"
#include "platform/dosfile.h"
#include "base/fileio.h"
#include "platform/path.h"

namespace dunrik {

namespace {

std::string qfgname(const std::string& dateiname) { return ownpath + dateiname + ".QFG"; }

// The key of a settings line (upper-cased, at most 10 characters) and its
// value, both trimmed.
void splitline(const std::string& line, std::string& key, std::string& value)
{
  value = line;
  key = gettoken(value, ":");
  key = fnupper(key).substr(0, 10);
}

// A whole number as the value gives it; 0 when it is none.
long intvalue(const std::string& v)
{
  std::string t = trim(v);
  char* end = nullptr;
  // strtol sets errno on overflow but does not clear it, so an earlier ERANGE would turn a good
  // number into 0.
  errno = 0;
  long n = std::strtol(t.c_str(), &end, 10);
  // For "12x" end stops at the x, so the value counts as no number and gives 0.
  if (t.empty() || *end != '\0' || errno == ERANGE) return 0;
  return n;
}

// Anything but "N" or "n" is a yes, an empty value included.
bool yes(const std::string& v) { return fnupper(v) != "N"; }
std::string jn(bool b) { return b ? "J" : "N"; }

// The record's value for one of the twelve keys; false for another key.
bool valueof(const QfgRec& q, const std::string& key, std::string& v)
{
  if (key == "BBS") v = q.repfile;
  else if (key == "ZIP") v = q.packer;
  else if (key == "SYS") v = q.door;
  else if (key == "PMA") v = q.privecho;
  else if (key == "NMA") v = q.netecho;
  else if (key == "EMA") v = q.emailecho;
  else if (key == "BEB") v = q.bretter;
  else if (key == "REQ") v = jn(q.requests);
  else if (key == "REC") v = jn(q.ebs);
  else if (key == "HDR") v = jn(q.hdr);
  else if (key == "NMT") v = std::to_string(q.nmt);
  else if (key == "MID") v = std::to_string(q.midtyp);
  else return false;
  return true;
}

}  // namespace

void readqfg(const std::string& dateiname, QfgRec& q)
{
  // Set before the file is opened, so a missing file or an absent key leaves the defaults, such as
  // 2 for midtyp.
  q = QfgRec{};
  TextFile t(qfgname(dateiname));
  if (!t.reset()) {
    ioresult();
    return;
  }
  std::string line, key, v;
  while (t.readln(line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    splitline(line, key, v);
    // When a key occurs twice, the later line wins. Numbers are clamped before the narrowing
    // casts: "NMT: 300" gives 255 and "MID: 12" gives 9.
    if (key == "BBS") q.repfile = v;
    else if (key == "ZIP") q.packer = v;
    else if (key == "SYS") q.door = v;
    else if (key == "PMA") q.privecho = v;
    else if (key == "NMA") q.netecho = v;
    else if (key == "EMA") q.emailecho = v;
    else if (key == "BEB") q.bretter = v;
    else if (key == "REQ") q.requests = yes(v);
    else if (key == "REC") q.ebs = yes(v);
    else if (key == "HDR") q.hdr = yes(v);
    else if (key == "NMT") q.nmt = static_cast<uint8_t>(std::clamp(intvalue(v), 0L, 255L));
    else if (key == "MID") q.midtyp = static_cast<int8_t>(std::clamp(intvalue(v), 0L, 9L));
  }
  t.close();
  ioresult();
}

bool writeqfg(const std::string& dateiname, const QfgRec& q)
{
  const std::string path = dospath(qfgname(dateiname));
  TextFile in(path);
  if (!in.reset()) {
    ioresult();
    return false;
  }
  std::string out, line, key, v;
  bool middone = false, hdrdone = false;
  while (in.readln(line)) {
    // The line end is added again on output, so a kept carriage return would be doubled.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    splitline(line, key, v);
    std::string value;
    if (valueof(q, key, value)) {
      out += key + ": " + value + "\r\n";
      middone = middone || key == "MID";
      hdrdone = hdrdone || key == "HDR";
      continue;
    }
    if (fnlower(trim(line)) == "[brettstart]") {
      // Settings the file lacks have to go in before the board section starts. MID is always
      // added; HDR only when it is on, as a missing HDR already reads as off.
      if (!middone) out += "MID: " + std::to_string(q.midtyp) + "\r\n";
      if (q.hdr && !hdrdone) out += "HDR: J\r\n";
      // Keeps a second section line from adding them again.
      middone = hdrdone = true;
    }
    out += line + "\r\n";
  }
  in.close();
  if (ioresult() != 0) return false;

  // The new file replaces the old one in one step, keeping its rights.
  struct stat st{};
  // Takes over the old file's permission bits; if they cannot be read, only the owner gets access.
  mode_t mode = ::stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0600;
  return replacefile(path, out, mode);
}

}  // namespace dunrik
