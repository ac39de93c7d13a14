#include "convert/torvik/uucp_spool.h"

#include <fcntl.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <filesystem>
#include <iostream>

#include "base/resource.h"
#include "base/debug.h"
#include "base/fileio.h"
#include "base/numfmt.h"
#include "base/strings.h"
#include "dwlib/console.h"
#include "platform/fileenv.h"
#include "platform/path.h"
#include "convert/torvik/rfc_header_writer.h"
#include "convert/torvik/torvik.h"
#include "msgformat/zconnect_util.h"

namespace dunrik {

namespace zcrfc {

std::string uuhex(uint16_t n) { return hex(n, 4); }

std::string site7(std::string_view site)
{
  return std::string(site.substr(0, 7));
}

std::string localdataname(std::string_view to, uint16_t n)
{
  return "D." + site7(to) + "D" + uuhex(n);
}

std::string remotedataname(std::string_view from, char grade, uint16_t n)
{
  return "D." + site7(from) + grade + uuhex(n);
}

std::string localexecname(std::string_view to, uint16_t n)
{
  return "X." + site7(to) + "X" + uuhex(n);
}

std::string remoteexecname(std::string_view from, char grade, uint16_t n)
{
  return "X." + site7(from) + grade + uuhex(n);
}

std::string sizefield(int64_t size)
{
  return " \"\" " + std::to_string(size);
}

}  // namespace zcrfc

using namespace zcrfc;

namespace {

// Remote commands of SMTP batches by compression.
const char* const kRsmtpCommand[] = {"rsmtp", "rgsmtp", "rbsmtp", "rcsmtp", "rfsmtp"};

// The job number at the end of a data file name ("D-004F", "M004F").
uint16_t numberofname(const std::string& name)
{
  int32_t v = name.size() >= 4 ? hexval(name.substr(name.size() - 4)) : 0;
  return static_cast<uint16_t>(v < 0 ? 0 : v);
}

// A new spool file, its descriptor closed with the stream.
class TSpoolFileStream : public THandleStream {
 public:
  using THandleStream::THandleStream;
  ~TSpoolFileStream() override { fileenv().close(fd_); }
};

// Opens a new spool file by the name given, the directory already looked
// up. A file of that name is never replaced: that is an error of the run.
// -1 when the open fails otherwise (the caller then takes the usual way,
// which looks the directory up again and reports the error).
int createspoolfile(const std::string& destdir, const std::string& name, int flags, mode_t perms)
{
  const int fd = fileenv().open(destdir + name, flags | O_CREAT | O_EXCL, perms);
  if (fd < 0 && errno == EEXIST) throw TORVIKException(getreps2(3700, 22, destdir + name));
  return fd;
}

// The file name of a path, extension included.
std::string plainname(const std::string& path)
{
  size_t p = path.find_last_of("\\/:");
  return p == std::string::npos ? path : path.substr(p + 1);
}

}  // namespace

int32_t zcrfc::spooljobnumber(std::string_view name)
{
  // "D-004F.OUT", "X-004F.OUT", "C-004F.OUT"; client mode "M004F.OUT", "N004F.OUT".
  if (name.size() < 9 || fnupper(std::string(name.substr(name.size() - 4))) != ".OUT") return -1;
  name.remove_suffix(4);
  const char c = static_cast<char>(std::toupper(static_cast<unsigned char>(name[0])));
  if (name.size() == 6 && name[1] == '-' && (c == 'D' || c == 'X' || c == 'C'))
    name.remove_prefix(2);
  else if (name.size() == 5 && (c == 'M' || c == 'N'))
    name.remove_prefix(1);
  else
    return -1;
  return std::all_of(name.begin(), name.end(), [](char h) { return std::isxdigit(static_cast<unsigned char>(h)); })
             ? hexval(name)
             : -1;
}

void TTORVIK::findjobnumbers()
{
  ztou_taken.assign(0x10000, false);
  ztou_numbersleft = 0x10000;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(ztou_destdir, ec)) {
    const int32_t n = spooljobnumber(e.path().filename().string());
    if (n >= 0 && !ztou_taken[static_cast<size_t>(n)]) {
      ztou_taken[static_cast<size_t>(n)] = true;
      --ztou_numbersleft;
    }
  }
}

uint16_t TTORVIK::nextuunumber()
{
  // A number names the files of one job: numbers the spool's files hold
  // are skipped, and one run never comes round to a number it has taken
  // (65535 is followed by 0).
  if (ztou_numbersleft <= 0) throw TORVIKException(getres2(3700, 23));
  if (ztou_taken.empty()) ztou_taken.assign(0x10000, false);
  while (ztou_taken[uunumber]) ++uunumber;
  ztou_taken[uunumber] = true;
  --ztou_numbersleft;
  return uunumber++;
}

void TTORVIK::createcommandfile()
{
  const std::string name = "C-" + uuhex(nextuunumber()) + ".OUT";
  commandfile = dest + name;
  cmdfile = std::make_unique<TextFile>(commandfile);
  ztou_created.push_back(commandfile);
  const int fd = createspoolfile(ztou_destdir, name, O_WRONLY, 0666);
  if (fd >= 0)
    cmdfile->attachwriter(fd, commandfile);
  else if (!cmdfile->rewritenew())
    ioexcept<TORVIKException>();
  debuglog("zcrfc", "Opened command file " + commandfile, 4);
}

void TTORVIK::createnewfile(bool mail)
{
  const std::string hex = uuhex(nextuunumber());
  ztou_fn = client ? (mail ? "M" : "N") + hex : "D-" + hex;
  const std::string path = ppp && !client ? dest : dest + ztou_fn + ".OUT";
  ztou_out.reset();
  // In PPP mode (not client) every data file is DEST itself: a second one
  // with content would replace the first. Such a run is refused (its files
  // are removed, the buffer stays as it is) rather than losing output.
  if (ppp && !client && std::find(ztou_created.begin(), ztou_created.end(), path) != ztou_created.end() &&
      existf(path) && _filesize(path) > 0)
    throw TORVIKException(getreps2(3700, 24, path));
  ztou_created.push_back(path);
  ztou_size = -1;
  // A job number names a new file: no need to look for it in another case.
  if (!(ppp && !client)) {
    const int fd = createspoolfile(ztou_destdir, ztou_fn + ".OUT", O_RDWR, 0600);
    if (fd >= 0) {
      ztou_out = std::make_unique<TSpoolFileStream>(fd);
      return;
    }
  }
  ztou_out = std::make_unique<TFileStream>(path, ppp && !client ? fmCreate : fmCreateNew);
}

void TTORVIK::writecmdline(const std::string& line)
{
  debuglog("zcrfc", "Adding to command file: " + line, 4);
  if (!cmdfile->writeln(line)) ioexcept<TORVIKException>();
}

void TTORVIK::queuecompressfile(RCOMMAND command)
{
  const uint16_t n = numberofname(ztou_fn);
  std::string rcmd, user;
  char grade = 'C';
  TCompression ct = compress_none;
  switch (command) {
    case RMAIL:
      rcmd = "rmail " + ztou_rcpt;
      user = mailuser;
      break;
    case RSMTP:
      compress(ztou_fn + ".OUT", false, ct);
      rcmd = kRsmtpCommand[ct];
      user = mailuser;
      break;
    case RNEWS:
      compress(ztou_fn + ".OUT", true, ct);
      rcmd = "rnews";
      user = newsuser;
      grade = 'd';
      break;
  }
  const int64_t size = command == RMAIL && ztou_size >= 0 ? ztou_size : _filesize(dest + ztou_fn + ".OUT");
  const std::string local = localdataname(_to, n);
  std::string line = std::string(parecmd ? "E " : "S ") + local + " " + remotedataname(_from, grade, n) + " " +
                     user + " - " + local + " 0666";
  if (parecmd)
    line += sizefield(size) + " " + rcmd;
  else if (parsize)
    line += sizefield(size);
  writecmdline(line);
  if (parecmd) return;

  const uint16_t x = nextuunumber();
  const std::string xfn = "X-" + uuhex(x) + ".OUT";
  const std::string xname = dest + xfn;
  debuglog("zcrfc", "Creating execution file: " + xname, 4);
  {
    TextFile xf(xname);
    ztou_created.push_back(xname);
    const int fd = createspoolfile(ztou_destdir, xfn, O_WRONLY, 0666);
    if (fd >= 0) xf.attachwriter(fd, xname);
    bool ok = (fd >= 0 || xf.rewritenew()) && xf.writeln("U " + user + " " + _from) &&
              xf.writeln("F " + remotedataname(_from, grade, n)) &&
              xf.writeln("I " + remotedataname(_from, grade, n)) && xf.writeln("C " + rcmd);
    ok = xf.close() && ok;
    if (!ok) ioexcept<TORVIKException>();
  }
  const std::string xlocal = localexecname(_to, x);
  line = "S " + xlocal + " " + remoteexecname(_from, grade, x) + " " + user + " - " + xlocal + " 0666";
  if (parsize) line += sizefield(_filesize(xname));
  writecmdline(line);
}

void TTORVIK::wrfileserver()
{
  const bool request = fnupper(hd.betreff) == "REQUEST";
  const bool transfer = !request && (hd.attrib & attrFile);
  if (!request && !transfer) {
    // Neither a request nor a file: nothing the file server could do.
    if (commandline) toolout() << getres2(3700, 25) << "\n";
    debuglog("zcrfc", "File-server mail without request or file skipped: <" + hd.msgid + ">", 2);
    return;
  }
  const std::string localfile = hd.betreff;
  if (transfer && !existf(localfile)) {
    if (commandline) toolout() << getreps2(3700, 26, dospath(localfile)) << "\n";
    return;
  }
  // The body lines, straight from the buffer.
  std::string body(static_cast<size_t>(hd.groesse), '\0');
  ztou_in->seek(ztou_adr + ztou_hds, soFromBeginning);
  if (hd.groesse > 0) ztou_in->readbuffer(body.data(), hd.groesse);
  std::vector<std::string> lines;
  size_t p = 0;
  while (p < body.size()) {
    size_t e = body.find('\n', p);
    if (e == std::string::npos) e = body.size();
    std::string l = trim(body.substr(p, e - p));
    p = e + 1;
    // Comments and empty lines name nothing.
    if (l.empty() || l[0] == '#') continue;
    lines.push_back(l);
  }

  std::string unixname = localfile;
  for (char& c : unixname)
    if (c == '\\') c = '/';
  auto sendline = [&](const std::string& target) {
    std::string line = "S " + unixname + " " + target + " " + fileuser + " - " + plainname(localfile) + " 0666";
    if (parsize) line += sizefield(_filesize(localfile));
    writecmdline(line);
    ++ztou_files;
  };
  if (request) {
    for (const std::string& l : lines) {
      size_t blank = l.find(' ');
      std::string remote = blank == std::string::npos ? l : l.substr(0, blank);
      std::string local = blank == std::string::npos ? l : trim(l.substr(blank + 1));
      writecmdline("R " + remote + " " + local + " " + fileuser + " -");
      ++ztou_files;
    }
  } else if (lines.empty()) {
    sendline(zcutil::locase(plainname(localfile)));
  } else {
    for (const std::string& l : lines) sendline(l);
  }
}

}  // namespace dunrik
