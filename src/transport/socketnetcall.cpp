/*
 * Implements the line I/O under the mail and news clients and the sinks that store what they
 * fetch. connect() or attachline() installs the stream; sending a command then starts a deadline
 * and resets the bound for its answer, and readline() and readbytes() take that answer from one
 * receive buffer, charging it against both. A failure in the middle of an answer clears finsync_,
 * after which sendline() refuses new commands and endsession() closes without a goodbye. The sinks
 * work separately: lines are appended, and placeholders reserved earlier are filled in once their
 * values are known.
 */
#include "transport/socketnetcall.h"

#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "base/debug.h"
#include "base/settings.h"
#include "base/strings.h"
#include "objcom/tcpstream.h"
#include "platform/dosfile.h"
#include "platform/fileenv.h"
#include "platform/path.h"

namespace dunrik {

namespace {

constexpr const char* badge = "ncsocket";
constexpr int loglevel = 5;
// What a log line shows in place of a secret.
constexpr const char* mask = "********";
// How often the keyboard is looked at while lines stream in.
constexpr auto keypollinterval = std::chrono::milliseconds(100);
// The spool file's write buffer.
constexpr std::size_t bufsize = 64 * 1024;

// Asked before the text is joined in readline() and swritelines(), so long mails are not copied
// for a log that is switched off.
bool logging5() { return badgelevel(badge) >= loglevel; }

}  // namespace

ESNInvalidPort::ESNInvalidPort(int64_t port)
    : ESocketNetcall("Port must be in 0..65535 (" + std::to_string(port) + ")")
{
}

ESocketError::ESocketError(int code, const std::string& detail)
    : ESocketNetcall("SocketError " + std::to_string(code) + (detail.empty() ? "" : " (" + detail + ")")),
      code_(code)
{
}

std::size_t TListSink::placeholder(std::size_t width)
{
  // The returned index stays right only while nobody inserts or removes entries before it in the
  // caller's list.
  list_.emplace_back(width, ' ');
  return list_.size() - 1;
}

void TListSink::fill(std::size_t line, std::string_view text)
{
  if (line < list_.size()) list_[line] = text;
}

TSpoolFile::TSpoolFile(const std::string& path, std::string eol) : path_(path), eol_(std::move(eol))
{
  fd_ = fileenv().open(dospathnew(path), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd_ < 0) fail(errno);
  buf_.reserve(bufsize);
}

TSpoolFile::~TSpoolFile()
{
  if (fd_ < 0) return;
  // A destructor must not throw, so a failed last flush is only logged here. Callers who need to
  // know that the file is complete call close() first.
  try {
    flush();
  } catch (const ESpoolError& e) {
    debuglog(badge, e.what(), 2);
  }
  fileenv().close(fd_);
}

ESpoolError::ESpoolError(const std::string& path, int err)
    : ESocketNetcall(path + ": " + std::strerror(err), doserror(err)), path_(path)
{
}

void TSpoolFile::fail(int code)
{
  throw ESpoolError(path_, code);
}

void TSpoolFile::flush()
{
  std::size_t done = 0;
  while (done < buf_.size()) {
    // A write may take only part of the buffer, so the loop goes on at done. An interrupted call
    // is repeated, and a result of 0 counts as EIO because retrying it could loop forever.
    ssize_t n = fileenv().write(fd_, buf_.data() + done, buf_.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) fail(n < 0 ? errno : EIO);
    done += static_cast<std::size_t>(n);
  }
  // written_ grows just as buf_ is emptied, so size() gives the same offset before and after a
  // flush; fill() relies on this.
  written_ += static_cast<int64_t>(buf_.size());
  buf_.clear();
}

void TSpoolFile::addline(std::string_view line)
{
  if (fd_ < 0) fail(EBADF);
  // Lines are not split between the file and the buffer. With 65000 bytes waiting, a line of 600
  // plus CR LF would make 65602, over 65536, so the 65000 go out first.
  if (buf_.size() + line.size() + eol_.size() > bufsize) flush();
  if (line.size() + eol_.size() > bufsize) {
    // A long line goes out directly rather than growing the buffer.
    buf_.assign(line);
    buf_.append(eol_);
    flush();
    buf_.shrink_to_fit();
    buf_.reserve(bufsize);
    return;
  }
  buf_.append(line).append(eol_);
}

std::size_t TSpoolFile::placeholder(std::size_t width)
{
  // The offset is taken before addline(), which may flush; size() counts written and buffered
  // bytes together, so it is where the blanks will start either way.
  placeholders_.emplace_back(size(), width);
  addline(std::string(width, ' '));
  return placeholders_.size() - 1;
}

void TSpoolFile::fill(std::size_t line, std::string_view text)
{
  if (line >= placeholders_.size()) return;
  auto [offset, width] = placeholders_[line];
  // Text is cut or padded to exactly width, since a different length would overwrite the line end
  // or leave old blanks unaccounted for.
  std::string padded(text.substr(0, width));
  padded.resize(width, ' ');
  // A placeholder lies wholly in the buffer or wholly in the file. With written_ at 65000 and an
  // offset of 65100, it is patched at position 100 of buf_; with an offset below 65000, it is
  // patched in the file by pwrite, which leaves the append position alone.
  if (offset >= written_) {
    padded.copy(buf_.data() + (offset - written_), width);
    return;
  }
  if (fileenv().pwrite(fd_, padded.data(), width, offset) != static_cast<ssize_t>(width)) fail(errno ? errno : EIO);
}

void TSpoolFile::close()
{
  if (fd_ < 0) return;
  flush();
  // fd_ is given up before the close, so the destructor does not close the same descriptor again
  // when this one reports an error.
  const int fd = fd_;
  fd_ = -1;
  if (fileenv().close(fd) != 0) fail(errno);
}

TSocketNetcall::TSocketNetcall(std::unique_ptr<TProgressOutput> sink) : TNetcall(std::move(sink))
{
  initvars();
}

TSocketNetcall::TSocketNetcall(const std::string& hostname, std::unique_ptr<TProgressOutput> sink)
    : TSocketNetcall(std::move(sink))
{
  // Has to follow the delegated constructor, whose initvars() clears host.
  host.setname(hostname);
}

TSocketNetcall::TSocketNetcall(const TIP& ip, std::unique_ptr<TProgressOutput> sink)
    : TSocketNetcall(std::move(sink))
{
  if (!ip.name().empty())
    host.setname(ip.name());
  else
    host.setraw(ip.raw());
}

TSocketNetcall::~TSocketNetcall()
{
  // The derived part is already destroyed here, so no goodbye is possible; a client says it from
  // its own destructor through closeonexit().
  if (fconnected_) TSocketNetcall::disconnect();
  host.clear();
}

void TSocketNetcall::initvars()
{
  host.setautoresolve(false);
  host.clear();
  fport_ = 0;
  fconnected_ = false;
  finpos_ = fincount_ = 0;
  errormsg.clear();
  errorcode = 0;
  ftimeout_ = 59;
  finbytescount_ = foutbytescount_ = 0;
  escapepressed = nullptr;
}

void TSocketNetcall::setport(int64_t v)
{
  // Checked at 64 bits, before narrowing: connect() casts the port to 16 bits, where 65561 would
  // silently become 25.
  if (v < 0 || v > 65535) throw ESNInvalidPort(v);
  fport_ = static_cast<int32_t>(v);
}

void TSocketNetcall::setactive(bool b)
{
  // Without this test, setactive(true) on a live connection would drop it and dial again, because
  // connect() disconnects first.
  if (b == fconnected_) return;
  if (b)
    connect();
  else
    disconnect();
}

void TSocketNetcall::raisesocketerror(int code, const std::string& detail)
{
  errorcode = code;
  throw ESocketError(code, detail);
}

bool TSocketNetcall::connect()
{
  // The virtual call lets a subclass end the old session in its own way before the new one starts.
  if (fconnected_) disconnect();
  auto tcp = std::make_unique<TTcpStream>();
  tcp->setiotimeout(ftimeout_);
  const std::string target = host.name().empty() ? host.asstring() : host.name();
  if (!tcp->connect(target, static_cast<uint16_t>(fport_), false)) {
    fconnected_ = false;
    debuglog(badge, "connect failed: " + tcp->errorstr, 2);
    raisesocketerror(tcp->connecterror(), tcp->errorstr);
  }
  attachline(std::move(tcp));
  return true;
}

void TSocketNetcall::attachline(std::unique_ptr<TCommStream> line)
{
  line_ = std::move(line);
  // The stream asks for deadline_ through this callback, so a value set later by linedeadline() or
  // writebuffer() applies to its waits without another call. The idle callback forces a key check,
  // so Esc also works while nothing arrives.
  line_->setdeadline([this] { return deadline_; });
  line_->setidle([this] { checkbreak(true); });
  fconnected_ = true;
  finsync_ = true;
  fcommandname_.clear();
  startcommand();  // the greeting
}

void TSocketNetcall::startcommand()
{
  // A setting of 0 or less still leaves one second.
  cmddeadline_ = clock().now() + seconds(std::max(netcmdtimeout, 1));
  flinesleft_ = replylines;
  fbytesleft_ = replybytes;
}

void TSocketNetcall::allowanswer(int64_t lines, int64_t bytes)
{
  // The bound can be raised but not lowered below the default, so a small estimate does not cut
  // off an ordinary reply.
  flinesleft_ = std::max(lines, replylines);
  fbytesleft_ = std::max(bytes, replybytes);
}

void TSocketNetcall::consume(int64_t bytes, int64_t lines)
{
  // Using up the bound exactly is allowed: with the default of 1000 lines, the 1000th leaves 0 and
  // passes, and the 1001st gives -1 and raises.
  fbytesleft_ -= bytes;
  flinesleft_ -= lines;
  if (fbytesleft_ >= 0 && flinesleft_ >= 0) return;
  // The server is still in the middle of it: nothing more is said.
  finsync_ = false;
  debuglog(badge, "answer to " + (fcommandname_.empty() ? std::string("the greeting") : fcommandname_) +
                      " past its bound", 2);
  throw EAnswerTooLong(fcommandname_);
}

namespace {

// The name of a command line: its first word of capital letters only
// among its first two (an IMAP tag goes before it); empty when there is
// none.
std::string commandname(std::string_view line)
{
  // "MAIL FROM:<x>" gives MAIL at once; in "A1 FETCH 5" the tag fails on its digit and the second
  // word gives FETCH. A lone "." gives nothing, so sendline() keeps the earlier name.
  for (int i = 0; i < 2 && !line.empty(); ++i) {
    const std::size_t end = std::min(line.find(' '), line.size());
    const std::string_view w = line.substr(0, end);
    if (!w.empty() && std::all_of(w.begin(), w.end(), [](char c) { return c >= 'A' && c <= 'Z'; })) return std::string(w);
    line.remove_prefix(std::min(end + 1, line.size()));
  }
  return {};
}

}  // namespace

MonoTime TSocketNetcall::linedeadline()
{
  // The nearer limit wins. With 59 seconds per line and 120 per command, a line begun 100 seconds
  // after the command must end at 120, not at 159.
  deadline_ = std::min(clock().now() + seconds(ftimeout_), cmddeadline_);
  return deadline_;
}

bool TSocketNetcall::startsession(const std::function<bool()>& greeting, const std::function<bool()>& login,
                                  const std::function<bool(const std::string& format)>& failed)
{
  output(mcVerbose, sockettext::res_connect1, {host.name()});
  // Named with its class so that a subclass's connect() can call startsession() without being
  // called back by it.
  TSocketNetcall::connect();
  if (!greeting()) return failed(sockettext::res_connect2);
  output(mcInfo, sockettext::res_connect4, {host.name()});
  if (!login()) return failed(sockettext::res_connect3);
  return true;
}

void TSocketNetcall::endsession(const char* what, const std::function<void()>& send,
                                const std::function<void()>& reply)
{
  // After a broken answer the goodbye is skipped, since its reply could not be told from the rest
  // of that answer.
  if (connected() && insync()) {
    const int32_t keep = timeout();
    try {
      send();
      if (reply) {
        // Shortens the wait without lengthening it: 59 becomes 10, while 5 stays 5. The old value
        // is put back below, also after a caught failure.
        settimeout(std::min(keep, 10));
        reply();
      }
    } catch (const ESocketNetcall& e) {
      debuglog(badge, std::string(what) + ": " + e.what(), 3);
    }
    settimeout(keep);
  }
  TSocketNetcall::disconnect();
}

void TSocketNetcall::closeonexit(const char* name)
{
  try {
    // Called from the client's destructor, where the virtual call still reaches that client's
    // disconnect(). All standard exceptions are caught because one leaving a destructor would end
    // the program.
    if (connected()) disconnect();
  } catch (const std::exception& e) {
    debuglog(badge, std::string(name) + " disconnect: " + e.what(), 3);
  }
}

void TSocketNetcall::disconnect()
{
  if (!fconnected_) return;
  // Cleared before the stream is closed, so a nested call returns at once.
  fconnected_ = false;
  if (line_) {
    line_->setdtr(false);  // shuts the socket down both ways
    line_->close();
    line_.reset();
  }
}

void TSocketNetcall::checkbreak(bool force)
{
  MonoTime now = clock().now();
  // Reading loops pass false and poll at most once per 100 ms; the stream's idle callback passes
  // true and skips this limit.
  if (!force && now < nextkeypoll_) return;
  nextkeypoll_ = now + keypollinterval;
  // The window's clock goes on while the server keeps us waiting.
  output(mcVerbose, "");
  if (escapepressed && escapepressed()) throw EUserBreakError();
}

int32_t TSocketNetcall::parseresult(const std::string& s)
{
  std::string t = trim(s);
  if (t.empty()) return -1;
  int32_t result = -1;
  if (t[0] == '.') {
    result = 0;
  } else {
    // The code must be the whole first word: "250 OK" gives 250, but "250-SIZE 1000" has the word
    // "250-SIZE" and gives -1, leaving errormsg as it was.
    std::size_t end = t.find(' ');
    if (end == std::string::npos) end = t.find('\t');
    std::string code = t.substr(0, end);
    // A decimal number of at most nine digits; anything else is no code.
    if (!code.empty() && code.size() <= 9 &&
        code.find_first_not_of("0123456789") == std::string::npos)
      result = static_cast<int32_t>(std::stol(code));
  }
  if (result != -1) errormsg = t;
  return result;
}

bool TSocketNetcall::parseerror(const std::string& s)
{
  if (s.compare(0, 3, "+OK") == 0) return false;
  std::size_t blank = s.find(' ');
  errormsg = blank == std::string::npos ? s : s.substr(blank + 1);
  return true;
}

void TSocketNetcall::readbuffer()
{
  if (!line_ || !fconnected_) raisesocketerror(ENOTCONN, "not connected");
  // Unread bytes move to the front so that the whole tail of the buffer is free for new ones.
  if (finpos_ > 0) {
    std::memmove(finbuf_.data(), finbuf_.data() + finpos_, static_cast<std::size_t>(fincount_ - finpos_));
    fincount_ -= finpos_;
    finpos_ = 0;
  }
  int32_t room = buffersize - 1 - fincount_;
  if (room <= 0) return;
  int32_t got = 0;
  try {
    int32_t avail = line_->charcount();
    if (avail <= 0) {
      // Waits (bounded by the deadline) for the first byte; a peer that
      // closed its end ends the wait at once.
      line_->readblock(finbuf_.data() + fincount_, 1, got);
      avail = line_->charcount();
    }
    // Asks for no more than the stream reports as waiting. After one awaited byte with 5000 more
    // behind it, this adds 5000 and got becomes 5001.
    if (avail > 0 && got < room) {
      int32_t more = 0;
      line_->readblock(finbuf_.data() + fincount_ + got, std::min(avail, room - got), more);
      got += more;
    }
  } catch (const ENetcallTimeout&) {
    timedout();
  } catch (const ENetcallHangup&) {
    finsync_ = false;
    throw EConnectionClosed();
  } catch (const ENetcallBreak&) {
    finsync_ = false;
    throw EUserBreakError();
  }
  fincount_ += got;
  finbytescount_ += got;
}

void TSocketNetcall::writebuffer(const void* buf, int32_t count)
{
  if (!line_ || !fconnected_) raisesocketerror(ENOTCONN, "not connected");
  // Each write has its own full time limit; the command's deadline plays no part, as
  // startcommand() runs after the sending.
  deadline_ = clock().now() + seconds(ftimeout_);
  int32_t written = 0;
  try {
    line_->sendblock(buf, count, written);
  } catch (const ENetcallTimeout&) {
    finsync_ = false;
    throw ETimeOutError();
  } catch (const ENetcallHangup&) {
    finsync_ = false;
    throw EConnectionClosed();
  } catch (const ENetcallBreak&) {
    finsync_ = false;
    throw EUserBreakError();
  }
  if (written > 0) foutbytescount_ += written;
  // A short count without an exception also means a lost line; the server may hold half a command,
  // so nothing may follow it.
  if (written < count) {
    finsync_ = false;
    raisesocketerror(EPIPE, "connection lost while sending");
  }
}

void TSocketNetcall::timedout()
{
  // An answer not read to its end leaves the server mid-way.
  finsync_ = false;
  // Tells which limit ran out: if the command still had time, it was the wait for this line or
  // block.
  if (clock().now() < cmddeadline_) throw ETimeOutError();
  throw ECommandTimeOut(std::max(netcmdtimeout, 1));
}

void TSocketNetcall::toolarge(int64_t limit)
{
  finsync_ = false;
  throw ESizeLimit(limit);
}

void TSocketNetcall::outofstep() { finsync_ = false; }

std::size_t TSocketNetcall::cutlength()
{
  // Room for what the conversion adds to a header line.
  const auto program = static_cast<std::size_t>(std::max<int32_t>(::dunrik::maxlinelength, 2048)) - 1024;
  // Here maxlinelength is the class's 4 MiB constant, while the line above reads the setting of
  // the same name. A setting of 8192 gives 7168; anything up to 2048 gives 1024.
  return std::min(maxlinelength, program);
}

void TSocketNetcall::sendline(const std::string& line, const std::string& logged, std::string_view shown)
{
  // Whatever follows a broken answer would be read as its rest.
  if (!finsync_) throw EOutOfStep();
  if (logging5()) debuglog(badge, logged, loglevel);
  std::string out;
  out.reserve(line.size() + 2);
  out.append(line).append("\r\n");
  writebuffer(out.data(), static_cast<int32_t>(out.size()));
  // Started after the write, so a slow upload does not use up the time for the answer.
  startcommand();
  // A line without a name (a login's continuation, the end of a mail's
  // text) is answered for the command before it. A secret never names one.
  if (std::string name = commandname(shown); !name.empty()) fcommandname_ = std::move(name);
}

void TSocketNetcall::swriteln(const std::string& s) { sendline(s, "SWriteln " + s, s); }

void TSocketNetcall::swritelnfmt(const std::string& fmt, const FmtArgs& args)
{
  std::string s = formatline(fmt, args);
  sendline(s, "SWritelnFmt " + s, s);
}

void TSocketNetcall::swritelines(const std::vector<std::string>& lines, std::size_t first,
                                  std::size_t last)
{
  constexpr std::size_t chunk = 64 * 1024;
  const bool log = logging5();
  std::string out;
  out.reserve(chunk + 1024);
  // Lines go out as they stand, so dot-stuffing must be done beforehand. last may lie past the
  // end; the loop stops at the list's size.
  for (std::size_t i = first; i <= last && i < lines.size(); ++i) {
    if (log) debuglog(badge, "SWriteln " + lines[i], loglevel);
    out.append(lines[i]).append("\r\n");
    if (out.size() >= chunk) {
      writebuffer(out.data(), static_cast<int32_t>(out.size()));
      out.clear();
    }
  }
  if (!out.empty()) writebuffer(out.data(), static_cast<int32_t>(out.size()));
  startcommand();
}

void TSocketNetcall::swritelnsecret(const std::string& shown, const std::string& secret)
{
  // Passing shown alone as the third argument keeps the secret out of fcommandname_, which ends up
  // in log lines and exception texts.
  sendline(shown + secret, "SWriteln " + shown + mask, shown);
}

std::string TSocketNetcall::sreadln()
{
  bool cut = false;
  std::string s = readline(false, cut);
  return s;
}

std::string TSocketNetcall::sreadlncut(bool& cut)
{
  cut = false;
  return readline(true, cut);
}

std::string TSocketNetcall::readline(bool cutlong, bool& cut)
{
  std::string s;
  // Set once for the whole line, however many buffer fills it takes.
  const MonoTime deadline = linedeadline();
  checkbreak(false);
  for (;;) {
    if (finpos_ >= fincount_) {
      readbuffer();
      if (finpos_ >= fincount_ && clock().now() >= deadline) timedout();
    }
    const char* start = finbuf_.data() + finpos_;
    const char* end = finbuf_.data() + fincount_;
    const char* lf = static_cast<const char*>(std::memchr(start, '\n', static_cast<std::size_t>(end - start)));
    const char* stop = lf ? lf : end;
    for (const char* p = start; p < stop && !cut;) {
      const char* cr = static_cast<const char*>(std::memchr(p, '\r', static_cast<std::size_t>(stop - p)));
      const char* chunkend = cr ? cr : stop;
      s.append(p, static_cast<std::size_t>(chunkend - p));
      p = cr ? cr + 1 : stop;
      // With a limit of 7168, a line of 9000 keeps its first 7168 characters. cut then stops the
      // copying, in later rounds too, so the line is counted once in fcutlines.
      if (cutlong && s.size() > cutlength()) {
        // The rest of the line up to its LF is read and dropped.
        s.resize(cutlength());
        cut = true;
        ++fcutlines;
      }
    }
    const int32_t newpos = static_cast<int32_t>((lf ? lf + 1 : end) - finbuf_.data());
    // Charges the raw bytes, including dropped CRs and the cut-off rest, so a server cannot stay
    // within the bound by sending text that is thrown away.
    consume(newpos - finpos_, lf ? 1 : 0);
    finpos_ = newpos;
    if (lf) break;
    // Reached only while the LF is still missing. A cut line stays below this limit and is bounded
    // by the byte count and the deadline instead.
    if (s.size() > maxlinelength) {
      finsync_ = false;
      throw ELineTooLong();
    }
    // A trickle of bytes does not stretch the deadline of the line.
    if (clock().now() >= deadline) timedout();
    checkbreak(false);
  }
  if (logging5()) debuglog(badge, "SReadln " + s, loglevel);
  return s;
}

std::string TSocketNetcall::readbytes(std::size_t n)
{
  std::string s;
  s.reserve(n);
  readbytes(n, [&](std::string_view piece) { s.append(piece); });
  return s;
}

void TSocketNetcall::readbytes(std::size_t n, const std::function<void(std::string_view)>& take)
{
  const MonoTime deadline = linedeadline();
  std::size_t got = 0;
  // With n at 0 nothing is read and take is not called.
  while (got < n) {
    if (finpos_ >= fincount_) {
      readbuffer();
      continue;
    }
    std::size_t count = std::min<std::size_t>(n - got, static_cast<std::size_t>(fincount_ - finpos_));
    // Charged before the piece is handed over, so take does not see bytes past the bound.
    consume(static_cast<int64_t>(count), 0);
    // The view points into the receive buffer, which the next readbuffer() overwrites; take must
    // copy what it wants to keep.
    take(std::string_view(finbuf_.data() + finpos_, count));
    finpos_ += static_cast<int32_t>(count);
    got += count;
    if (got < n && clock().now() >= deadline) timedout();
    checkbreak(false);
  }
}

}  // namespace dunrik
