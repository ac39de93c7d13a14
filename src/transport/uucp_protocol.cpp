#include "transport/uucp_protocol.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <sstream>

#include "base/debug.h"
#include "base/fileio.h"
#include "base/resource.h"
#include "base/strings.h"
#include "transport/uucp_spoolnames.h"
#include "platform/fileenv.h"
#include "platform/path.h"

namespace dunrik {

namespace {

std::string errtext(const std::string& name)
{
  return name + ": " + std::strerror(errno);
}

// The directory part of a path, with its separator; empty when none.
std::string dirpart(const std::string& path)
{
  std::size_t p = path.find_last_of("\\/");
  return p == std::string::npos ? std::string() : path.substr(0, p + 1);
}

std::string withoutdir(const std::string& path)
{
  std::size_t p = path.find_last_of("\\/");
  return p == std::string::npos ? path : path.substr(p + 1);
}

// A field from the peer written as one line of an execute file: control
// characters (a line break would start a line of its own) become blanks.
std::string oneline(std::string s)
{
  for (char& c : s)
    if (static_cast<unsigned char>(c) < ' ' || c == 0x7f) c = ' ';
  return s;
}

// The record of the files being received, in the receive spool.
std::string receivingrecord(const std::string& downspool) { return adddirsepa(downspool) + "RECEIVE.LST"; }

// Writes text to the record (appended or anew) and syncs it; a record that
// cannot be written leaves a partial file behind at worst, so it is only
// logged.
void writerecord(const std::string& record, const std::string& text, bool append)
{
  const int fd = ::open(dospath(record).c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | (append ? O_APPEND : O_TRUNC), 0600);
  bool ok = fd >= 0 && ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  ok = fd >= 0 && ::fsync(fd) == 0 && ok;
  if (fd >= 0) ::close(fd);
  if (!ok) debuglog("uucp", "cannot write " + record + ": " + std::strerror(errno), 1);
}

}  // namespace

void removepartialreceived(const std::string& downspool, const std::string& filepath)
{
  const std::string record = receivingrecord(downspool);
  std::string text;
  if (!readwholefile(dospath(record), text)) return;
  std::istringstream in(text);
  for (std::string path; std::getline(in, path);) {
    // Only what this program created to receive into: a file of the spool
    // or of the download directory.
    const std::string dir = dirpart(path);
    if (path.empty() || (dir != adddirsepa(downspool) && dir != adddirsepa(filepath))) continue;
    if (::unlink(dospath(path).c_str()) == 0)
      debuglog("uucp", "removed " + path + ", received in part by a call cut off", 2);
  }
  ::unlink(dospath(record).c_str());
}

// ---------------------------------------------------------------- files

TUUCPFile::~TUUCPFile()
{
  // Every path that keeps what it wrote closes the file itself and sees
  // the error; here only an unwinding transfer's file is let go.
  if (fd_ >= 0) fileenv().close(fd_);
}

bool TUUCPFile::openfd(const std::string& name, int flags, mode_t mode)
{
  close();
  name_ = name;
  fd_ = fileenv().open(dospath(name), flags | O_CLOEXEC, mode);
  return fd_ >= 0;
}

bool TUUCPFile::openread(const std::string& name) { return openfd(name, O_RDONLY, 0); }

// A received file gets the permissions the user's umask leaves.
bool TUUCPFile::create(const std::string& name) { return openfd(name, O_RDWR | O_CREAT | O_TRUNC, 0666); }

bool TUUCPFile::createnew(const std::string& name) { return openfd(name, O_RDWR | O_CREAT | O_EXCL, 0600); }

int32_t TUUCPFile::read(void* buf, int32_t n)
{
  if (fd_ < 0 || n <= 0) return 0;
  auto* p = static_cast<char*>(buf);
  int32_t got = 0;
  while (got < n) {
    const ssize_t r = fileenv().read(fd_, p + got, static_cast<std::size_t>(n - got));
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) {
      if (got > 0) break;
      throw EUUCProtFile(errtext(name_));
    }
    if (r == 0) break;
    got += static_cast<int32_t>(r);
  }
  return got;
}

void TUUCPFile::write(const void* buf, int32_t n)
{
  if (n <= 0) return;
  if (fd_ < 0) throw EUUCProtFile(errtext(name_));
  const auto* p = static_cast<const char*>(buf);
  while (n > 0) {
    const ssize_t w = fileenv().write(fd_, p, static_cast<std::size_t>(n));
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) throw EUUCProtFile(errtext(name_));
    p += w;
    n -= static_cast<int32_t>(w);
  }
}

void TUUCPFile::seek(int64_t pos)
{
  if (fd_ >= 0 && fileenv().seek(fd_, pos, SEEK_SET) != pos) throw EUUCProtFile(errtext(name_));
}

int64_t TUUCPFile::tell() { return fd_ >= 0 ? fileenv().seek(fd_, 0, SEEK_CUR) : 0; }

void TUUCPFile::truncate()
{
  if (fd_ < 0) return;
  if (fileenv().truncate(fd_, tell()) != 0) throw EUUCProtFile(errtext(name_));
}

int64_t TUUCPFile::size() { return fd_ >= 0 ? fileenv().size(fd_) : 0; }

bool TUUCPFile::eof() { return fd_ < 0 || tell() >= size(); }

void TUUCPFile::close()
{
  if (fd_ < 0) return;
  const bool ok = fileenv().close(fd_) == 0;
  fd_ = -1;
  if (!ok) throw EUUCProtFile(errtext(name_));
}

void TUUCPFile::erase()
{
  if (fd_ >= 0) {
    fileenv().close(fd_);
    fd_ = -1;
  }
  if (!name_.empty()) fileenv().remove(dospath(name_));
}

// ------------------------------------------------------------- engine

double uucpnow() { return getticks() / 100.0; }

TUUCProtocol::TUUCProtocol(TUUCPNetcall& netcall)
    : fnetcall(netcall), fdialog(netcall.display), fcommobj(netcall.fcommobj), ftimerobj(netcall.ftimerobj),
      total_start(uucpnow())
{
}

void TUUCProtocol::assignup(TUUCPFile& f, std::string& name, int32_t& type)
{
  if (!uucplocalpath(name)) {
    const std::string n = uucpsendname(name);
    type = n[0] == 'D' ? 1 : 2;
    name = dirpart(fnetcall.commandfile) + n;
  } else {
    for (char& c : name)
      if (c == '/') c = '\\';
    type = 0;
  }
  if (!f.openread(name)) throw EUUCProtFile(errtext(name));
}

std::string TUUCProtocol::createspool(TUUCPFile& f, const std::string& uucpname, bool execute, std::string& path)
{
  const std::string dir = adddirsepa(fnetcall.downspool);
  std::string used = uucpname;
  for (int n = 0;; ++n) {
    path = dir + uucpreceivename(used, execute);
    if (f.createnew(path)) {
      receiving(path, execute);
      return used;
    }
    if (errno != EEXIST || n >= 9999) throw EUUCProtFile(errtext(path));
    // A stand-in of letters and digits whose mapped name differs in the
    // five characters the mapping keeps.
    char tail[8];
    std::snprintf(tail, sizeof tail, "z%04d", n);
    used = uucpname.substr(0, 2) + tail;
  }
}

void TUUCProtocol::assigndown(TUUCPFile& f, std::string& name, int32_t& type)
{
  if ((name.rfind("D.", 0) == 0 || name.rfind("X.", 0) == 0) && name.find('/') == std::string::npos) {
    type = name[0] == 'D' ? 1 : 2;
    const std::string uucpname = name;
    const std::string used = createspool(f, uucpname, false, name);
    if (used != uucpname) {
      standin_[uucpname] = used;
      fnetcall.log('+', uucpname + " stored as " + withoutdir(name) + " (name taken)");
    }
    return;
  }
  name = uniquedownloadname(name, fnetcall.filepath);
  type = 0;
  if (!f.create(name)) throw EUUCProtFile(errtext(name));
  receiving(name, false);
}

void TUUCProtocol::receiving(const std::string& path, bool also)
{
  if (fnetcall.downspool.empty()) return;
  writerecord(receivingrecord(fnetcall.downspool), path + "\n", also);
}

void TUUCProtocol::receivedwhole()
{
  if (fnetcall.downspool.empty()) return;
  const std::string record = receivingrecord(fnetcall.downspool);
  if (::unlink(dospath(record).c_str()) != 0 && errno != ENOENT)
    debuglog("uucp", "cannot remove " + record + ": " + std::strerror(errno), 1);
}

void TUUCProtocol::assignexec(TUUCPFile& f, std::string& name)
{
  const std::string uucpname = name;
  createspool(f, uucpname, true, name);
}

std::string TUUCProtocol::stored(const std::string& uucpname) const
{
  auto it = standin_.find(uucpname);
  return it == standin_.end() ? uucpname : it->second;
}

void TUUCProtocol::pointtostored(const std::string& path)
{
  if (standin_.empty()) return;
  std::string text;
  {
    if (!readwholefile(dospath(path), text)) throw EUUCProtFile(errtext(path));
  }
  // "F name [as]" and "I name" lines name data files.
  std::string out;
  bool changed = false;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t end = text.find('\n', pos);
    end = end == std::string::npos ? text.size() : end + 1;
    std::string line = text.substr(pos, end - pos);
    pos = end;
    if (line.size() > 2 && (line[0] == 'F' || line[0] == 'I') && line[1] == ' ') {
      const std::size_t stop = line.find_first_of(" \t\r\n", 2);
      const std::string word = line.substr(2, stop == std::string::npos ? std::string::npos : stop - 2);
      const std::string now = stored(word);
      if (now != word) {
        line = line.substr(0, 2) + now + (stop == std::string::npos ? "" : line.substr(stop));
        changed = true;
      }
    }
    out += line;
  }
  if (!changed) return;
  // Rewritten beside itself and renamed over: old or new, never half. The
  // work file's extension is one the converter passes over.
  struct stat st{};
  if (::stat(dospath(path).c_str(), &st) != 0 ||
      !replacefile(dospath(path), out, st.st_mode & 07777, dospath(path + ".BAK")))
    throw EUUCProtFile(errtext(path));
}

TUUCProtocolSimple::TUUCProtocolSimple(TUUCPNetcall& netcall) : TUUCProtocol(netcall)
{
  if (!fdialog) return;
  fdialog->resizesplit(60, {1, 3, 1, 10});
  fdialog->wrttext(2, 1, getres2(2300, 1) + std::string(1, fnetcall.uuprotocol));
  for (int y : {5, 7}) {
    fdialog->wrttext(26, y, getres2(2300, 2));
    fdialog->wrttext(39, y, getres2(2300, 3));
    fdialog->wrttext(54, y, getres2(2300, 4));
  }
  fdialog->wrttext(2, 3, getres2(2300, 5));
  fdialog->wrttext(2, 4, getres2(2300, 6));
  fdialog->wrttext(2, 5, getres2(2300, 7));
  fdialog->wrttext(2, 7, getres2(2300, 8));
  fdialog->wrttext(18, 7, getres2(2300, 9));
  struct Field {
    int x, y, w;
    bool right;
  };
  for (const Field& fl : {Field{15, 3, 46, false}, Field{15, 4, 46, false}, Field{15, 5, 10, true},
                          Field{28, 5, 10, true}, Field{46, 5, 7, true}, Field{11, 7, 6, true},
                          Field{28, 7, 10, true}, Field{46, 7, 7, true}})
    fdialog->wrtdata(fl.x, fl.y, fl.w, fl.right, "");
}

TUUCProtocolSimple::~TUUCProtocolSimple()
{
  if (fdialog) fdialog->resize(60, 10);
}

void TUUCProtocolSimple::replyquietly(const std::string& reply)
{
  // A failure here comes on top of the one being handled (or the remote
  // has gone already): the first one is what is reported.
  try {
    sendcommand(reply);
  } catch (const std::exception& e) {
    debuglogexception(e);
  }
}

void TUUCProtocolSimple::failure(const std::string& message)
{
  fnetcall.log('%', message);
  fnetcall.output(mcError, "%s", {message});
}

int32_t TUUCProtocolSimple::runprotocol()
{
  if (!initprotocol()) return 4;
  int32_t result;
  try {
    if (!master())
      result = 2;
    else if (!slave())
      result = 1;
    else
      result = 0;
  } catch (...) {
    try {
      exitprotocol();
    } catch (const std::exception& e) {
      debuglogexception(e);  // the first failure is the one reported
    }
    throw;
  }
  exitprotocol();
  return result;
}

// ------------------------------------------------------------- master

bool TUUCProtocolSimple::master()
{
  const std::string& cf = fnetcall.commandfile;
  if (cf.empty() || _filesize(cf) <= 0) return true;
  fnetcall.output(mcInfo, "UUCICO running as master:");
  fnetcall.output(mcInfo, "Command file: %s", {cf});
  bool ok = true;
  try {
    std::string text;
    if (!readwholefile(dospath(cf), text)) throw EUUCProtFile(errtext(cf));
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      const std::size_t start = line.find_first_not_of(" \t\r\n");
      if (start == std::string::npos) continue;
      line.erase(0, start);
      TUUCPCommand c;
      c.parse(line);
      if (c.cmd == "S")
        do_s(c, line);
      else if (c.cmd == "E")
        do_e(c, line);
      else if (c.cmd == "R")
        do_r(c, line);
      else
        throw EUUCProtFile("Unknown/unsupported UUCP command: " + line);
      fnetcall.testbreak();
    }
  } catch (const std::exception& e) {
    failure(e.what());
    ok = false;
  }
  fileenv().remove(dospath(cf));
  return ok;
}

void TUUCProtocolSimple::master_do_se(TUUCPFile& f, const std::string& line, const std::string& src,
                                      const std::string& dest, int32_t size)
{
  filestart(src, true, size);
  fnetcall.log('+', "sending " + src + " as " + dest);
  fnetcall.output(mcVerbose, "Sending %s as %s (%d bytes)", {src, dest, size});
  sendcommand(line);
  TUUCPResponse r;
  r.parse(repeatgetcommand(line[0]));
  if (!r.ok)
    throw EUUCProtFile("Remote refused to accept " + src + ": " + r.reasonmsg() + " (#" +
                       std::to_string(r.reason) + ")");
  repeatsendfile(f, r.restart);
  r.parse(repeatgetcommand('C'));
  if (!r.ok)
    throw EUUCProtFile("Remote error " + src + ": " + r.reasonmsg() + " (#" + std::to_string(r.reason) + ")");
  fnetcall.log('*', "sent file - " + file_str());
  fnetcall.output(mcInfo, "Sent %s as %s (%s)", {src, dest, file_str()});
}

void TUUCProtocolSimple::do_s(const TUUCPCommand& c, const std::string& line)
{
  TUUCPFile f;
  std::string path = c.src;
  assignup(f, path, file_type);
  master_do_se(f, line, c.src, c.dest, c.size);
  f.close();
  fileenv().remove(dospath(path));
}

void TUUCProtocolSimple::do_e(const TUUCPCommand& c, const std::string& line)
{
  if (fnetcall.ecommand) {
    do_s(c, line);
    return;
  }
  // Without the E command: the data file and an execute file, as two S
  // transfers.
  const std::string xtext = "C " + c.exec + "\nU " + c.user + " " + fnetcall.uuname + "\nI " + c.dest +
                            "\nF " + c.dest + "\n";
  const std::string tmpname = tempfile(basetemppath());
  if (tmpname.empty()) throw EUUCProtFile("no temporary file");
  TUUCPFile tmp;
  try {
    if (!tmp.create(tmpname)) throw EUUCProtFile(errtext(tmpname));
    tmp.write(xtext.data(), static_cast<int32_t>(xtext.size()));
    tmp.close();

    std::string first = "S " + c.src + " " + c.dest + " " + c.user + " -" + c.opts + " " + c.temp + " " +
                        modestr(c.mode);
    if (!c.ntfy.empty()) {
      first += " " + c.ntfy;
      if (c.size > 0) first += " " + std::to_string(c.size);
    }
    TUUCPFile f;
    std::string path = c.src;
    assignup(f, path, file_type);
    master_do_se(f, first, c.src, c.dest, c.size);
    f.close();

    if (!tmp.openread(tmpname)) throw EUUCProtFile(errtext(tmpname));
    const int64_t tmpsize = tmp.size();
    const std::string xs = "X." + c.src.substr(std::min<std::size_t>(2, c.src.size()));
    const std::string xd = "X." + c.dest.substr(std::min<std::size_t>(2, c.dest.size()));
    std::string second = "S " + xs + " " + xd + " " + c.user + " - " + xs + " 0666";
    if (!c.ntfy.empty()) {
      second += " " + c.ntfy;
      if (tmpsize > 0) second += " " + std::to_string(tmpsize);
    }
    file_type = 2;
    master_do_se(tmp, second, tmpname, xd, static_cast<int32_t>(tmpsize));
    tmp.erase();
    fileenv().remove(dospath(path));
  } catch (...) {
    tmp.erase();
    throw;
  }
}

void TUUCProtocolSimple::do_r(const TUUCPCommand& c, const std::string& line)
{
  TUUCPFile f;
  std::string path = c.dest;
  assigndown(f, path, file_type);
  filestart(c.dest, false, 0);
  fnetcall.log('+', "requesting " + c.src + " as " + c.dest);
  fnetcall.output(mcVerbose, "Requesting %s as %s", {c.src, c.dest});
  try {
    sendcommand(line);
    TUUCPResponse r;
    r.parse(repeatgetcommand('R'));
    if (!r.ok)
      throw EUUCProtFile("Remote refused to send " + c.src + ": " + r.reasonmsg() + " (#" +
                         std::to_string(r.reason) + ")");
    try {
      repeatrecfile(f);
      fnetcall.log('*', "received file - " + file_str());
      fnetcall.output(mcInfo, "Requested %s as %s (%s)", {c.src, c.dest, file_str()});
    } catch (...) {
      replyquietly("CN");
      throw;
    }
    receivedwhole();
    sendcommand("CY");
  } catch (...) {
    f.erase();
    throw;
  }
  f.close();
}

// -------------------------------------------------------------- slave

bool TUUCProtocolSimple::slave()
{
  try {
    sendcommand("H");
    TUUCPResponse r;
    if (r.parse(repeatgetcommand('H'))) {
      fnetcall.log('+', "no files to receive");
      replyquietly("HY");
      fnetcall.output(mcInfo, "Remote has no files to receive");
      return true;
    }
    fnetcall.log('+', "remote has data for you");
    fnetcall.output(mcInfo, "UUCICO running as slave.");
    for (;;) {
      const std::string s = getcommand();
      TUUCPCommand c;
      c.parse(s);
      if (c.cmd.empty()) throw EUUCProtFile("no command received");
      try {
        switch (s[0]) {
          case 'S': slave_do_se(c, false); break;
          case 'E': slave_do_se(c, true); break;
          case 'R': sendcommand("RN2"); break;
          case 'X': sendcommand("XN"); break;
          case 'H': do_h(); return true;
          default: sendcommand(std::string(1, s[0]) + "N"); break;
        }
      } catch (const EUUCProtFile& e) {
        failure(e.what());
      }
    }
  } catch (const std::exception& e) {
    failure(e.what());
    return false;
  }
}

void TUUCProtocolSimple::do_h()
{
  try {
    sendcommand("HY");
    getcommand();
  } catch (const std::exception& e) {
    debuglogexception(e);  // the remote may hang up at once
  }
}

void TUUCProtocolSimple::slave_do_se(const TUUCPCommand& c, bool exec)
{
  std::string local = c.dest;
  if (local.empty() || local.back() == '/') local = c.src;
  const std::string kept = local;
  if (c.size > 0 && fnetcall.maxfsize > 0 && int64_t{fnetcall.maxfsize} * 1024 < c.size) {
    fnetcall.log('%', "file too large (" + std::to_string(c.size / 1000) + " kB)");
    sendcommand(exec ? "EN7" : "SN7");
    return;
  }
  TUUCPFile f;
  try {
    assigndown(f, local, file_type);
    filestart(local, false, c.size);
    fnetcall.log('+', "receiving " + c.src + " as " + local);
    fnetcall.output(mcVerbose, "Receiving %s as %s (%d bytes)", {c.src, local, c.size});
    sendcommand(exec ? "EY 0x0" : "SY 0x0");
  } catch (...) {
    replyquietly(exec ? "EN4" : "SN4");
    throw;
  }
  try {
    repeatrecfile(f);
    fnetcall.log('*', "received file - " + file_str());
    fnetcall.output(mcInfo, "Received %s as %s (%s)", {c.src, local, file_str()});
    if (file_type == 2) pointtostored(local);
    if (exec) {
      TUUCPFile x;
      std::string xname = kept;
      assignexec(x, xname);
      const std::string data = oneline(stored(c.dest));
      const std::string text = "C " + oneline(c.exec) + "\nF " + data + "\nI " + data + "\n";
      x.write(text.data(), static_cast<int32_t>(text.size()));
      x.close();
      fnetcall.log('*', "created execution file " + xname);
    }
  } catch (const EUUCProtFile&) {
    replyquietly("CN");
    throw;
  }
  // Whole before the peer learns it: a call cut off from here on keeps
  // the file (the peer may send it once more); one cut off before leaves
  // the part to be removed.
  receivedwhole();
  sendcommand("CY");
}

// ------------------------------------------------------- common steps

std::string TUUCProtocolSimple::repeatgetcommand(char c)
{
  for (int i = 0; i < 10; ++i) {
    fnetcall.testbreak();
    std::string s = getcommand();
    if (!s.empty() && s[0] == c) return s;
    fnetcall.log('%', "unexpected command: " + s);
  }
  throw EUUCProtocol("unexpected command - retry count reached");
}

void TUUCProtocolSimple::repeatsendfile(TUUCPFile& f, int32_t pos)
{
  if (pos < 0) pos = 0;
  try {
    f.seek(pos);
    sendfile(f, pos);
  } catch (...) {
    try {
      f.close();
    } catch (const std::exception& e) {
      debuglogexception(e);
    }
    throw;
  }
  f.close();
  filedone();
}

void TUUCProtocolSimple::repeatrecfile(TUUCPFile& f)
{
  try {
    f.seek(0);
    f.truncate();
    recfile(f);
    f.close();
  } catch (...) {
    // The part goes at once, and with it the record.
    f.erase();
    receivedwhole();
    throw;
  }
  filedone();
}

// ------------------------------------------------------------ figures

void TUUCProtocolSimple::filestart(const std::string& name, bool send, int64_t size)
{
  file_errors = 0;
  filerestart();
  if (!fdialog) return;
  fdialog->wrttext(2, 3, send ? getres2(2300, 11) : getres2(2300, 12));
  fdialog->wrtdata(15, 3, 46, false, withoutdir(name));
  std::string kind;
  switch (file_type) {
    case 0: kind = getres2(2300, 77); break;
    case 1: kind = getres2(2300, 78); break;
    default: kind = getres2(2300, 79); break;
  }
  fdialog->wrtdata(15, 4, 46, false, kind);
  fdialog->wrtdata(28, 5, 10, true, size > 0 ? std::to_string(size) : getres2(2300, 10));
  fdialog->wrtdata(11, 7, 6, true, std::to_string(total_files + 1));
}

void TUUCProtocolSimple::filerestart()
{
  file_start = uucpnow();
  file_pos = 0;
  if (fdialog) fdialog->wrtdata(15, 5, 10, true, "0");
}

namespace {

std::string rate(int64_t bytes, double elapsed)
{
  const double r = std::round(static_cast<double>(bytes) / elapsed);
  return std::to_string(static_cast<int64_t>(std::min(r, 9999999.0)));
}

}  // namespace

void TUUCProtocolSimple::fileadvance(const void* data, int32_t n)
{
  const bool first = file_pos == 0;
  file_pos += n;
  if (!fdialog) return;
  fnetcall.output(mcInfo, "");
  fdialog->wrtdata(15, 5, 10, true, std::to_string(file_pos));
  fdialog->wrtdata(28, 7, 10, true, std::to_string(file_pos + total_size));
  const double now = uucpnow();
  if (now - file_start >= 0.001) fdialog->wrtdata(46, 5, 7, true, rate(file_pos, now - file_start));
  if (now - total_start >= 0.001) fdialog->wrtdata(46, 7, 7, true, rate(file_pos + total_size, now - total_start));
  if (file_type == 1 && first) fdialog->wrtdata(15, 4, 46, false, packettype(data, n));
}

void TUUCProtocolSimple::filedone()
{
  total_size += file_pos;
  ++total_files;
  total_errors += file_errors;
}

std::string TUUCProtocolSimple::file_str()
{
  std::string s = std::to_string(file_pos) + " bytes";
  const double elapsed = uucpnow() - file_start;
  if (elapsed >= 0.001)
    s += ", " + std::to_string(static_cast<int64_t>(std::round(file_pos / elapsed))) + " bytes/s";
  if (file_errors > 0) s += ", " + std::to_string(file_errors) + " errors";
  return s;
}

void TUUCProtocolSimple::showpacketsize(int32_t psin, int32_t psout, bool forced)
{
  if (!fdialog) return;
  int col = 61;
  if (forced) {
    const std::string t = getres2(2300, 21);
    const int x = col - static_cast<int>(t.size());
    fdialog->wrttext(x, 1, t);
    col = x - 2;
  }
  fdialog->wrtdata(col - 5, 1, 6, true, std::to_string(psin));
  const std::string sep = getres2(2300, 2);
  const int xsep = col - 6 - static_cast<int>(sep.size());
  fdialog->wrttext(xsep, 1, sep);
  const int xout = xsep - 7;
  fdialog->wrtdata(xout, 1, 6, true, std::to_string(psout));
  const std::string label = getres2(2300, 20);
  fdialog->wrttext(xout - 1 - static_cast<int>(label.size()), 1, label);
}

std::string packettype(const void* data, int32_t n)
{
  std::string line(static_cast<const char*>(data), static_cast<std::size_t>(std::clamp(n, 0, 512)));
  if (std::size_t lf = line.find('\n'); lf != std::string::npos) line.resize(lf);
  auto starts = [&](std::string_view p) { return line.compare(0, p.size(), p) == 0; };
  if (starts("#! rnews")) return getres2(2300, 60);
  if (starts("#! cunbatch")) return getres2(2300, 61);
  if (starts("#! funbatch")) return getres2(2300, 62);
  if (starts("#! gunbatch")) return getres2(2300, 63);
  if (starts("#! zunbatch")) return getres2(2300, 63);
  if (starts("#! bunbatch")) return getres2(2300, 64);
  if (starts("HELO ")) return getres2(2300, 71);
  if (starts("\x1f\x9d")) return getres2(2300, 80);
  if (starts("\x1f\x9f")) return getres2(2300, 81);
  if (starts("\x1f\x8b")) return getres2(2300, 82);
  if (starts("BZ")) return getres2(2300, 83);
  const std::string up = fnupper(line);
  if (up.rfind(">FROM", 0) == 0 || up.rfind("FROM", 0) == 0) {
    std::string rest = line;
    const std::size_t b = rest.find(' ');
    rest = b == std::string::npos ? std::string() : rest.substr(b + 1);
    std::string sender = rest.substr(0, rest.find(' '));
    if (sender.find('@') == std::string::npos) {
      const std::size_t rf = up.find(" REMOTE FROM ");
      if (rf != std::string::npos) sender += "@" + line.substr(rf + 13);
    }
    return getres2(2300, 70) + "<" + sender + ">";
  }
  if (up.rfind("RETURN-PATH: ", 0) == 0) return getres2(2300, 70) + line.substr(13);
  return getres2(2300, 78);
}

}  // namespace dunrik
