// The sending direction of TZModemObj: offer a file, send its data from
// where the receiver asks, adapt the block length to line errors, end the
// session after the last file.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "base/crc.h"
#include "base/debug.h"
#include "base/fileio.h"
#include "transport/zmodem.h"
#include "platform/find.h"
#include "platform/fileenv.h"

namespace dunrik {

namespace {

// Bounds on a peer that keeps answering without progress.
constexpr int maxoffers = 10;            // ZFILE offers of one file
constexpr int maxreadsperoffer = 20;     // headers read after one offer
constexpr int maxconfused = 20;          // unknown answers while syncing
constexpr int maxstalledrpos = 20;       // ZRPOS in a row without progress
constexpr int maxeofrepeats = 10;        // ZEOF sent again on ZACK
constexpr int maxfinrepeats = 10;        // ZFIN sent again

// Reads up to n bytes; a read error is an I/O failure of the transfer.
int32_t readblock(int fd, uint8_t* buf, int32_t n, const std::string& name)
{
  // Short reads are added up, so a result below n means the end of the file. z_filecrc32 and
  // sz_sendfiledata recognise the last block by it.
  int32_t got = 0;
  while (got < n) {
    ssize_t r = fileenv().read(fd, buf + got, static_cast<std::size_t>(n - got));
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) throw EZModemIO("Read error on " + name + ": " + std::strerror(errno));
    if (r == 0) break;
    got += static_cast<int32_t>(r);
  }
  return got;
}

// The record of begun uploads holds a line per file: its path, size and
// modification time (seconds and nanoseconds), tab-separated. A path that
// cannot stand in such a line is never recorded, so never resumed.
std::string attemptline(const std::string& path, const struct stat& st)
{
  if (path.find_first_of("\t\r\n") != std::string::npos) return {};
  return path + '\t' + std::to_string(st.st_size) + '\t' + std::to_string(st.st_mtim.tv_sec) + '.' +
         std::to_string(st.st_mtim.tv_nsec);
}

std::vector<std::string> recordlines(const std::string& record)
{
  std::vector<std::string> lines;
  std::string text;
  if (!readwholefile(record, text)) return lines;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    if (end > at) lines.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  return lines;
}

bool inrecord(const std::string& record, const std::string& line)
{
  const std::vector<std::string> lines = recordlines(record);
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// Adds or removes a file's line; lines of files that are gone or changed
// go as well. The record is replaced in one step; a record that cannot be
// written only costs a resume (logged).
void updaterecord(const std::string& record, const std::string& line, bool add)
{
  std::string text;
  for (const std::string& l : recordlines(record)) {
    // The file's own line is dropped here and appended once below, so adding it a second time
    // leaves no duplicate.
    if (l == line) continue;
    const std::size_t tab = l.find('\t');
    struct stat st{};
    if (tab == std::string::npos || ::stat(l.substr(0, tab).c_str(), &st) != 0 ||
        attemptline(l.substr(0, tab), st) != l)
      continue;
    text += l + "\n";
  }
  if (add) text += line + "\n";
  if (text.empty()) {
    if (fileenv().remove(record) != 0 && errno != ENOENT)
      debuglog("zmodem", "cannot remove " + record + ": " + std::strerror(errno), 1);
    return;
  }
  FileReplacement f(record, 0600);
  if (!f.write(text) || !f.commit())
    debuglog("zmodem", "cannot write " + record + ": " + std::strerror(f.error()), 1);
}

// Closes the descriptor on leaving the scope, also when readblock throws, and sets the variable to
// -1. It holds a reference, so that variable must outlive the guard.
class FdGuard {
 public:
  explicit FdGuard(int& fd) : fd_(fd) {}
  ~FdGuard()
  {
    if (fd_ >= 0) fileenv().close(fd_);
    fd_ = -1;
  }
  FdGuard(const FdGuard&) = delete;
  FdGuard& operator=(const FdGuard&) = delete;

 private:
  int& fd_;
};

}  // namespace

// Collects name, size and time for the offer without opening the file. attempt_ comes out empty
// when sentrecord is not set or attemptline refuses the path, and that turns off both recording
// and resuming in sz_sendfile.
bool TZModemObj::z_findfile(const std::string& path)
{
  struct stat st{};
  if (::stat(path.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return false;
  if (st.st_size > 0x7FFFFFFF) return false;  // positions on the wire are 32-bit
  std::size_t cut = path.find_last_of('/');
  fname = cut == std::string::npos ? path : path.substr(cut + 1);
  fsize = static_cast<int32_t>(st.st_size);
  ftime = dospacktime(st.st_mtime);
  attempt_ = sentrecord.empty() ? std::string() : attemptline(path, st);
  return true;
}

uint32_t TZModemObj::z_filecrc32()
{
  fileenv().seek(infile_, 0, SEEK_SET);
  uint32_t crc = 0xFFFFFFFFu;
  // A buffer of its own, because txbuf_ still holds the file header that sz_sendfile sends again
  // after answering ZCRC.
  std::vector<uint8_t> buf(zbufsize);
  for (;;) {
    int32_t n = readblock(infile_, buf.data(), static_cast<int32_t>(zbufsize), fname);
    if (n > 0) crc = updcrc32block(buf.data(), static_cast<std::size_t>(n), crc);
    if (n < static_cast<int32_t>(zbufsize)) break;
  }
  fileenv().seek(infile_, 0, SEEK_SET);
  return crc;
}

// Sends one file, or with an empty pathname only opens and ends the session. After a false result,
// skipped tells a file that was passed over from a failure. With lastfile false a successful call
// leaves the session open, and the next call begins again with ZRQINIT.
bool TZModemObj::send(const std::string& pathname, bool lastfile)
{
  debug("ZModem sending: " + pathname, 3);
  transfererror = 0;
  transfertime = 0;
  transfercount = 0;
  transferbytes = 0;
  transfersize = 0;
  transferblocksize = 0;
  transfername.clear();
  transfercheck.clear();
  transfermessage.clear();
  fileaddition = 0;
  gone_ = false;
  z_heard();
  skipped = false;
  sendpath_ = pathname;
  attempt_.clear();
  resuming_ = false;
  if (!carrier()) {
    transfermessage = "Lost carrier";
    debug(transfermessage, 1);
    dispproc();
    return false;
  }
  if (!pathname.empty()) {
    if (!z_findfile(pathname)) {
      transfermessage = "Unable to find/open file";
      debug(transfermessage, 1);
      dispproc();
      return false;
    }
    transfername = fname;
    transfersize = fsize;
    transfertotaltime = static_cast<uint16_t>(fsize / 1440);
    std::size_t at = pathname.find(fname);
    transferpath = at == std::string::npos ? "" : pathname.substr(0, at);
    // The data of the ZFILE offer: the name, a NUL, then size and date separated by a blank. ASCII
    // capitals become lower case, other bytes stay as they are.
    std::string info = fname;
    info.push_back('\0');
    info += std::to_string(fsize) + " " + z_tounixdate(ftime);
    for (char& ch : info)
      if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch + 32);
    std::fill(txbuf_.begin(), txbuf_.end(), 0);
    fheaderlen_ = static_cast<uint16_t>(std::min(info.size(), zbufsize));
    std::memcpy(txbuf_.data(), info.data(), fheaderlen_);
  } else {
    transferpath.clear();
    transfertotaltime = 1;
  }
  rxtimeout = 180;
  attn = "rz\r";
  z_putstring(attn);
  attn.clear();
  txhdr = poshdr(0);
  transfertime = zticks();
  z_sendhexheader(ZRQINIT, txhdr);

  bool result = false;
  if (sz_getreceiverinfo() != ZERROR) {
    int16_t c = 0;
    bool opened = true;
    if (!pathname.empty()) {
      infile_ = fileenv().open(pathname, O_RDONLY | O_CLOEXEC);
      if (infile_ < 0) {
        transfermessage = "Failure to open file";
        z_sendcan();
        opened = false;
      } else {
        // The guard's scope ends before sz_endsend runs, so the file is already closed while the
        // session is being ended.
        FdGuard guard(infile_);
        c = sz_sendfile();
      }
    }
    if (opened) {
      result = c == 0;
      skipped = c == ZSKIP;
      if (c == ZERROR)
        z_sendcan();
      else if (lastfile || pathname.empty())
        sz_endsend();
    }
  }
  debug(transfermessage, 4);
  dispproc();
  endproc();
  return result;
}

// Reads up to ten headers until a ZRINIT tells what the receiver can do. A ZCHALLENGE gets its own
// bytes back, an unexpected header a ZNAK; a timeout is not retried here but gives ZERROR.
int16_t TZModemObj::sz_getreceiverinfo()
{
  for (int i = 0; i < 10; ++i) {
    int16_t c = z_getheader(rxhdr);
    switch (c) {
      case ZRINIT:
        // The buffer length comes low byte first: the bytes 0 and 4 give 1024. With 0,
        // sz_sendfiledata never stops within a frame for an acknowledgement.
        rxbuflen = static_cast<uint16_t>(rxhdr[ZP0] | rxhdr[ZP1] << 8);
        send32crc = makecrc32 && (rxhdr[ZF0] & CANFC32);
        esc_.escapectl = (rxhdr[ZF0] & ESCCTL) != 0;
        transfercheck = send32crc ? "CRC-32" : "CRC-16";
        return 0;
      case ZCHALLENGE:
        z_sendhexheader(ZACK, rxhdr);
        break;
      case ZCOMMAND:
        z_sendhexheader(ZRQINIT, poshdr(0));
        break;
      case ZTIMEOUT:
      case ZCARRIER:
      case ZCAN:
        return ZERROR;
      default:
        if (c == ZRQINIT && rxhdr[ZF0] == ZCOMMAND) break;
        z_sendhexheader(ZNAK, txhdr);
        break;
    }
  }
  return ZERROR;
}

void TZModemObj::sz_confirmed()
{
  if (onsent) onsent(sendpath_);
  if (!attempt_.empty()) updaterecord(sentrecord, attempt_, false);
}

// Returns 0 for a confirmed file, ZSKIP or ZERROR. In the inner loop "continue" reads another
// header for the same offer, while "break" leads to a new offer. After an error in the data phase
// the record line stays, which is what lets a later call resume.
int16_t TZModemObj::sz_sendfile()
{
  // Resuming only continues what this side began: a receiver's file of
  // the same name may be an older one of the same size.
  resuming_ = !attempt_.empty() && inrecord(sentrecord, attempt_);
  for (int offer = 0; offer < maxoffers; ++offer) {
    if (escape()) {
      transfermessage = "Aborted from keyboard";
      return ZERROR;
    }
    if (!carrier()) {
      transfermessage = "Lost carrier";
      return ZERROR;
    }
    txhdr = {0, 0, 0, resuming_ ? ZCRESUM : uint8_t{0}};
    sz_sendbinaryheader(ZFILE, txhdr);
    sz_senddata(txbuf_.data(), fheaderlen_, ZCRCW);
    z_pause(500);
    for (int reads = 0; reads < maxreadsperoffer; ++reads) {
      int16_t c = z_getheader(rxhdr);
      // This may still be an answer to the earlier ZRQINIT, so it is not taken as a reply to the
      // offer; the next header is read without sending another ZFILE.
      if (c == ZRINIT) continue;
      if (c == ZSKIP) {
        // Whatever the receiver holds, the next offer starts afresh.
        if (resuming_) updaterecord(sentrecord, attempt_, false);
        return ZSKIP;
      }
      if (c == ZTIMEOUT || c == ZCARRIER || c == ZABORT || c == ZFIN || c == ZCAN) return ZERROR;
      if (c == ZRPOS) {
        // The bytes before the position must be this file's own.
        if (rxpos != 0 && !resuming_) {
          transfermessage = "Receiver holds another file of this name";
          z_sendhexheader(ZFERR, txhdr);
          return ZERROR;
        }
        // A position equal to fsize is valid: the first block then reads 0 bytes and ZEOF follows
        // at once.
        if (rxpos < 0 || rxpos > fsize || fileenv().seek(infile_, rxpos, SEEK_SET) != rxpos) {
          transfermessage = "File positioning error";
          z_sendhexheader(ZFERR, txhdr);
          return ZERROR;
        }
        // Recorded before any data goes out, so that an upload broken off at any later point is
        // found by inrecord next time.
        if (!attempt_.empty() && !resuming_) updaterecord(sentrecord, attempt_, true);
        fileaddition = rxpos == 0 ? 0 : 1;
        // Keeps what the receiver already had, so transferbytes counts this upload alone: resumed
        // at 4096 and now at 6144, it shows 2048.
        transfercount = rxpos;
        startproc();
        txpos = rxpos;
        const int16_t r = sz_sendfiledata();
        if (r == ZSKIP && !attempt_.empty()) updaterecord(sentrecord, attempt_, false);
        return r;
      }
      if (c == ZCRC) z_sendhexheader(ZCRC, poshdr(static_cast<int32_t>(z_filecrc32())));
      break;  // offer again
    }
  }
  transfermessage = "Receiver does not take the file";
  return ZERROR;
}

// Sends the data from txpos as a state machine. Normally frame opens a ZDATA frame and blockst
// sends one block per pass; sync waits for the receiver's answer, and drain clears leftover input
// before the next frame. The file position and txpos must agree on entry and are moved together
// afterwards.
int16_t TZModemObj::sz_sendfiledata()
{
  // A receiver buffer of 1 to 511 bytes limits the block to its size; 0 and anything larger give
  // 512.
  const int maxblock = rxbuflen >= 1 && rxbuflen <= 511 ? rxbuflen : 512;
  int block = maxblock;
  int goodblocks = 0;
  int goodneeded = 1;
  int countdown = 0;
  int stalled = 0;
  int32_t lastrpos = txpos;
  transferblocksize = static_cast<uint16_t>(block);

  enum { start, frame, blockst, sync, drain } st = start;
  for (;;) {
    switch (st) {
      case start:
        // More than one waiting byte means the receiver has something to say, so it is heard
        // before a frame starts. The max keeps a negative charcount() from turning into a huge
        // unsigned number.
        st = (rxtail_ - rxhead_) + static_cast<std::size_t>(std::max(0, fcommobj_->charcount())) > 1
                 ? sync
                 : frame;
        break;
      case frame:
        // Room left in the receiver's buffer. With rxbuflen 1024 and blocks of 512, the second
        // block brings it to 0 and goes out with ZCRCW, after which sync waits for the ZACK.
        countdown = rxbuflen;
        sz_sendbinaryheader(ZDATA, poshdr(txpos));
        st = blockst;
        break;
      case blockst: {
        if (escape()) {
          transfermessage = "Aborted from keyboard";
          return ZERROR;
        }
        if (!carrier()) {
          transfermessage = "Carrier lost";
          return ZERROR;
        }
        int32_t n = readblock(infile_, txbuf_.data(), block, fname);
        uint8_t end;
        // A file that ends on a block boundary closes with an empty block: 1024 bytes go out as
        // 512, 512 and 0, the last with ZCRCE.
        if (n < block) {
          end = ZCRCE;
        } else {
          countdown -= n;
          end = rxbuflen != 0 && countdown <= 0 ? ZCRCW : ZCRCG;
        }
        sz_senddata(txbuf_.data(), static_cast<std::size_t>(n), end);
        txpos += n;
        ++goodblocks;
        // Growing back takes longer after each error. The first one cuts 512 to 128 and raises
        // goodneeded to 3, so the fourth good block brings 256 and four more bring 512.
        if (block < maxblock && goodblocks > goodneeded) {
          block = std::min(block * 2, maxblock);
          goodblocks = 0;
        }
        transferblocksize = static_cast<uint16_t>(block);
        transferbytes = txpos - transfercount;
        report();
        if (end == ZCRCW) {
          st = sync;
          break;
        }
        // The receiver is talking: stop the frame and listen.
        bool trouble = false;
        while (!trouble && fill()) {
          int16_t b = z_getbyte(2);
          if (b == ZCARRIER) return ZERROR;
          if (b == CAN || b == ZPAD) trouble = true;
        }
        if (trouble) {
          transfermessage = "Trouble";
          // An empty block with ZCRCE ends the open frame, so that the headers sent next are not
          // taken for file data.
          sz_senddata(txbuf_.data(), 0, ZCRCE);
          st = sync;
          break;
        }
        // ZCRCG keeps the frame open: st is still blockst, and the next block follows without a
        // new header.
        if (end == ZCRCG) break;
        // End of file.
        sz_sendbinaryheader(ZEOF, poshdr(txpos));
        // Ten ZACKs are each answered with another ZEOF; the eleventh ends in ZERROR. On ZRPOS the
        // loop is left with txpos and the file already set back by sz_syncwithreceiver, and
        // sending starts again from there.
        for (int repeats = 0;; ++repeats) {
          int16_t c = sz_syncwithreceiver();
          if (c == ZRINIT) {
            sz_confirmed();
            transfermessage = "Transfer complete";
            report();
            return 0;
          }
          if (c == ZACK && repeats < maxeofrepeats) {
            report();
            sz_sendbinaryheader(ZEOF, poshdr(txpos));
            continue;
          }
          if (c == ZSKIP) {
            transfermessage = "Skip file";
            report();
            return ZSKIP;
          }
          if (c == ZRPOS) break;
          report();
          return ZERROR;
        }
        // Progress means a position beyond that of the previous ZRPOS. The counter is shared with
        // the sync state, and the twenty-first request in a row without progress gives up.
        if (rxpos > lastrpos) stalled = 0;
        else if (++stalled > maxstalledrpos) {
          transfermessage = "Too many errors";
          return ZERROR;
        }
        lastrpos = rxpos;
        st = start;
        break;
      }
      case sync: {
        int16_t c = sz_syncwithreceiver();
        if (c == ZSKIP) return ZSKIP;
        if (c == ZRINIT) {
          // The receiver wants no more of the file before its end: the
          // file did not reach it.
          transfermessage = "Receiver ended the file early";
          return ZSKIP;
        }
        if (c == ZACK) {
          st = drain;
          break;
        }
        if (c != ZRPOS) return ZERROR;
        if (rxpos > lastrpos) stalled = 0;
        else if (++stalled > maxstalledrpos) {
          transfermessage = "Too many errors";
          return ZERROR;
        }
        lastrpos = rxpos;
        ++transfererror;
        block = std::max(block / 4, 32);
        goodblocks = 0;
        goodneeded = 2 * goodneeded + 1;
        transferblocksize = static_cast<uint16_t>(block);
        st = drain;
        break;
      }
      case drain: {
        // What is still waiting belongs to the abandoned frame and is thrown away, except that a
        // CAN or ZPAD may begin a new message and leads back to sync.
        st = frame;
        while (fill()) {
          int16_t b = z_getbyte(2);
          if (b == ZCARRIER) return ZERROR;
          if (b == CAN || b == ZPAD) {
            st = sync;
            break;
          }
        }
        break;
      }
    }
  }
}

// Waits for an answer that decides how to go on: ZRINIT, ZACK, ZSKIP or ZRPOS, with ZERROR for an
// abort. Seven timeouts are tolerated and the eighth fails; unknown headers are counted separately
// and answered with ZNAK.
int16_t TZModemObj::sz_syncwithreceiver()
{
  int budget = 7;
  for (int confused = 0; confused < maxconfused;) {
    int16_t c = z_getheader(rxhdr);
    purgein();
    switch (c) {
      case ZCARRIER:
      case ZABORT:
      case ZFIN:
      case ZCAN:
        transfermessage = "Abort";
        return ZERROR;
      case ZTIMEOUT:
        if (--budget < 0) {
          transfermessage = "Timeout";
          return ZERROR;
        }
        break;
      case ZRINIT:
      case ZACK:
      case ZSKIP:
        transfermessage = "Wait for file";
        return c;
      case ZRPOS:
        // The file and txpos must move together, or the next ZDATA header would announce a
        // position other than that of the data read after it.
        if (rxpos < 0 || fileenv().seek(infile_, rxpos, SEEK_SET) != rxpos) {
          transfermessage = "File seek error";
          return ZERROR;
        }
        transfermessage = std::to_string(rxpos) + " : Bad CRC";
        txpos = rxpos;
        return ZRPOS;
      default:
        transfermessage = "I dunno what happened";
        sz_sendbinaryheader(ZNAK, txhdr);
        ++confused;
        break;
    }
  }
  return ZERROR;
}

// Exchanges ZFIN with the receiver. It reports no result, since the outcome of the file is settled
// before; a cancel, timeout or lost carrier just ends it.
void TZModemObj::sz_endsend()
{
  // Any value other than ZRINIT will do here; it makes the first pass send ZFIN.
  int16_t c = ZNAK;
  for (int i = 0; i < maxfinrepeats; ++i) {
    // A ZRINIT still on its way (the receiver answers every ZRQINIT) is
    // no answer to our ZFIN: one more ZFIN would leave the receiver's
    // second ZFIN on the line for whatever comes next.
    if (c != ZRINIT) sz_sendbinaryheader(ZFIN, poshdr(txpos));
    c = z_getheader(rxhdr);
    if (c == ZFIN) {
      txq_ += "OO";
      z_pause(500);
      return;
    }
    if (c == ZFERR || c == ZCAN || c == ZTIMEOUT || c == ZCARRIER) return;
  }
}

}  // namespace dunrik
