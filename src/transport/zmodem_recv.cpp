// The receiving direction of TZModemObj: announce, accept offers, continue
// interrupted files, write through the disk buffer, stamp the sender's
// time, close the session.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cstring>

#include "transport/zmodem.h"
#include "platform/find.h"
#include "platform/fileenv.h"

namespace dunrik {

namespace {

// Headers answered within one announcement before it counts as failed: a
// peer repeating ZSINIT, ZFREECNT or broken offers cannot hold the line.
constexpr int maxreadsperattempt = 20;
// Frames at another position that may still come after a ZRPOS: what the
// sender had under way before it saw the request. Beyond this many the
// request counts as lost.
constexpr int maxstaleframes = 20;

// A write may take fewer bytes than asked, so the loop goes on from where it stopped, and an
// interrupted call is tried again. Zero counts as failure, since retrying it could loop forever.
void writeall(int fd, const uint8_t* data, std::size_t n, const std::string& name)
{
  while (n > 0) {
    ssize_t w = fileenv().write(fd, data, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) throw EZModemIO("Write error on " + name + ": " + std::strerror(errno));
    data += w;
    n -= static_cast<std::size_t>(w);
  }
}

}  // namespace

bool TZModemObj::receive(const std::string& path, std::vector<std::string>& filelist)
{
  debug("ZModem receiving: " + path, 3);
  transfercount = 0;
  transfererror = 0;
  transferblocksize = 0;
  transfercheck.clear();
  transfermessage.clear();
  // File names are appended directly, so "in" becomes "in/"; an empty path stays empty and means
  // the current directory.
  zrxpath_ = path.empty() || path.back() == '/' ? path : path + "/";
  rxtimeout = 180;
  esc_.escapectl = false;
  gone_ = false;
  // Starts the silence clock now; an old heard_ could make the first time-out count as a lost
  // line.
  z_heard();
  tryzhdrtype_ = ZRINIT;
  skippedoffer_.clear();
  diskbuffer_.resize(zdiskbuf);
  bool ok = false;
  try {
    int16_t c = rz_initreceiver();
    transfertime = zticks();
    transferpath = zrxpath_;
    // A sender that ends the session without offering a file is a success too. Any other outcome
    // is answered with the cancel sequence below.
    ok = c == ZCOMPL || (c == ZFILE && rz_receivebatch(filelist) == 0);
  } catch (...) {
    // A partial file stays for a later resume, with the sender's time.
    rz_closeoutfile();
    throw;
  }
  if (!ok) z_sendcan();
  report();
  return ok;
}

// Announces up to ten times and answers the small requests in between. On ZFILE the offer lies
// unparsed in secbuf with its length in rxcount, and rz_getheader must read it before the next
// subpacket overwrites it.
int16_t TZModemObj::rz_initreceiver()
{
  attn.clear();
  for (int attempt = 0; attempt < 10; ++attempt) {
    if (!carrier()) {
      transfermessage = "Lost carrier";
      return ZERROR;
    }
    txhdr = poshdr(0);
    // Built anew for each attempt, because a ZSINIT in between may have switched escapectl on.
    txhdr[ZF0] = CANFDX | CANOVIO | CANBRK | (makecrc32 ? CANFC32 : 0) |
                 (esc_.escapectl ? ESCCTL : 0);
    z_sendhexheader(tryzhdrtype_, txhdr);
    // ZSKIP answers the previous offer once; later attempts announce normally.
    if (tryzhdrtype_ == ZSKIP) tryzhdrtype_ = ZRINIT;
    for (int reads = 0; reads < maxreadsperattempt; ++reads) {
      int16_t c = z_getheader(rxhdr);
      bool next = true;
      switch (c) {
        case ZCARRIER:
          return ZCARRIER;
        case ZSINIT: {
          // The sender's line passes no bare control characters either.
          if (rxhdr[ZF0] & TESCCTL) esc_.escapectl = true;
          int16_t r = rz_receivedata(secbuf.data(), zbufsize);
          if (r == GOTCRCW) {
            attn.assign(reinterpret_cast<const char*>(secbuf.data()), rxcount);
            // The attention string ends at its first NUL; without one the whole subpacket is
            // taken.
            attn = attn.substr(0, attn.find('\0'));
          }
          z_sendhexheader(r == GOTCRCW ? ZACK : ZNAK, poshdr(0));
          break;
        }
        case ZFILE: {
          // Kept for rz_getheader, which skips a complete file only when this says ZCRESUM.
          zconv_ = rxhdr[ZF0];
          tryzhdrtype_ = ZRINIT;
          if (rz_receivedata(secbuf.data(), zbufsize) != GOTCRCW) {
            z_sendhexheader(ZNAK, txhdr);
            break;
          }
          std::string_view offer(reinterpret_cast<const char*>(secbuf.data()), rxcount);
          if (skippedoffer_.empty() || offer != skippedoffer_) {
            skippedoffer_.clear();
            return ZFILE;
          }
          // The skipped offer again: once it passes unanswered, for the
          // ZSKIP already sent; after that the ZSKIP counts as lost.
          if (repeatpassed_) z_sendhexheader(ZSKIP, txhdr);
          repeatpassed_ = true;
          break;
        }
        case ZFIN:
        case ZCOMPL:
          return ZCOMPL;
        case ZCAN:
          return ZCAN;
        case ZFREECNT: {
          struct statvfs vfs{};
          uint64_t free = 0;
          if (::statvfs(zrxpath_.empty() ? "." : zrxpath_.c_str(), &vfs) == 0)
            free = static_cast<uint64_t>(vfs.f_bavail) * vfs.f_frsize;
          // The answer travels in the 32-bit position field, so larger amounts are capped at
          // 0xFFFFFFFF. If statvfs fails, the answer is 0.
          z_sendhexheader(ZACK, poshdr(static_cast<int32_t>(
                                    static_cast<uint32_t>(std::min<uint64_t>(free, 0xFFFFFFFFu)))));
          break;
        }
        case ZCOMMAND:
          // Acknowledged as done, never carried out.
          if (rz_receivedata(secbuf.data(), zbufsize) == GOTCRCW) {
            for (int i = 0; i < 11; ++i) {
              z_sendhexheader(ZCOMPL, poshdr(0));
              if (z_getheader(rxhdr) == ZFIN) break;
            }
            rz_ackbibi();
            return ZCOMPL;
          }
          z_sendhexheader(ZNAK, txhdr);
          break;
        default:
          // Time-outs, bad headers and types not handled above end this attempt, and the next one
          // announces again.
          next = false;
          break;
      }
      if (!next) break;
    }
  }
  transfermessage = "Timeout";
  return ZERROR;
}

// Parses the offer in secbuf, the name up to a NUL, then decimal size and octal time, and opens
// the file. "a.txt", NUL, "1024 010" gives A.TXT, 1024 bytes, time 8. Returns 0 when data should
// follow, otherwise ZSKIP or ZERROR.
int16_t TZModemObj::rz_getheader()
{
  std::string_view data(reinterpret_cast<const char*>(secbuf.data()), rxcount);
  std::size_t nul = data.find('\0');
  std::string_view offered = data.substr(0, std::min<std::size_t>(nul, 255));
  std::string_view rest = nul == std::string_view::npos ? std::string_view() : data.substr(nul + 1);
  int64_t size = 0;
  std::size_t i = 0;
  while (i < rest.size() && rest[i] != ' ' && rest[i] != '\0') {
    // Growth stops once size passes 0x7FFFFFFF, so many digits cannot overflow it; the clamp below
    // then brings it into int32_t range.
    if (rest[i] >= '0' && rest[i] <= '9' && size <= 0x7FFFFFFF)
      size = size * 10 + (rest[i] - '0');
    ++i;
  }
  if (size > 0x7FFFFFFF) size = 0x7FFFFFFF;
  std::string_view timetext = i < rest.size() && rest[i] == ' ' ? rest.substr(i + 1) : "";

  fname = zsafename(offered);
  transfername = fname;
  fsize = static_cast<int32_t>(size);
  transfersize = fsize;
  ftime = z_fromunixdate(timetext);
  transfermessage = "receive data";
  transferpath = zrxpath_;
  outname_ = zrxpath_ + fname;
  if (!std::string_view(offered).empty() && offered != fname)
    debug("Offered name " + std::string(offered) + " stored as " + fname, 3);

  struct stat st{};
  // lstat looks at the name itself, so a symbolic link is neither compared nor continued, and
  // O_NOFOLLOW makes the opens below fail on one.
  if (recoverallow && ::lstat(outname_.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
    uint32_t t = dospacktime(st.st_mtime);
    int64_t s = st.st_size;
    if (t == ftime && zconv_ == ZCRESUM && fsize == s) {
      transfercount = fsize;
      transfermessage = "File is already complete";
      return ZSKIP;
    }
    // The same time and a shorter file mean an interrupted transfer: with 3000 bytes on disk and
    // 10000 offered, the first ZRPOS asks for 3000. This works because rz_closeoutfile stamps the
    // sender's time on partial files too.
    if (t == ftime && fsize > s) {
      filestart_ = static_cast<int32_t>(s);
      transfercount = filestart_;
      startproc();
      outfile_ = fileenv().open(outname_, O_WRONLY | O_NOFOLLOW | O_CLOEXEC);
      if (outfile_ < 0) {
        transfermessage = "Error opening " + fname;
        return ZERROR;
      }
      outwritten_ = true;
      bufferpos_ = 0;
      if (fileenv().seek(outfile_, s, SEEK_SET) != s) {
        transfermessage = "Error positioning file";
        return ZERROR;
      }
      fileaddition = 1;
      return 0;
    }
    // The existing file does not match the offer as a part of it, so it is truncated and received
    // from the start.
    fileaddition = 2;
  } else {
    fileaddition = 0;
  }
  filestart_ = 0;
  transfercount = 0;
  startproc();
  outfile_ = fileenv().open(outname_, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (outfile_ < 0) {
    transfermessage = "Unable to create " + fname;
    return ZERROR;
  }
  outwritten_ = true;
  bufferpos_ = 0;
  // i > 0 means that a size field was present; an offer without one also has size 0 but is not
  // taken as empty.
  if (i > 0 && size == 0) {
    // An empty file is complete once created; it is skipped on the line,
    // because some senders end their batch after sending an empty file.
    rz_closeoutfile();
    transfermessage = "Empty file";
    return ZSKIP;
  }
  return 0;
}

// Adds the subpacket in secbuf to the disk buffer, writing the buffer out first when the new bytes
// would not fit. n counts received bytes, so it can be ahead of the file on disk.
void TZModemObj::rz_savetodisk(int32_t& n)
{
  if (bufferpos_ + rxcount > zdiskbuf - 1) {
    writeall(outfile_, diskbuffer_.data(), bufferpos_, fname);
    bufferpos_ = 0;
  }
  std::memcpy(diskbuffer_.data() + bufferpos_, secbuf.data(), rxcount);
  bufferpos_ += rxcount;
  n += rxcount;
}

// Writes out what is buffered and closes. False when the last write failed
// (the file on disk is then shorter than what was received).
bool TZModemObj::rz_closeoutfile()
{
  if (outfile_ < 0) return true;
  bool ok = true;
  try {
    writeall(outfile_, diskbuffer_.data(), bufferpos_, fname);
  } catch (const EZModemIO&) {
    ok = false;
  }
  // Clearing the buffer and outfile_ makes a second call do nothing, which matters because several
  // paths end here.
  bufferpos_ = 0;
  if (fileenv().close(outfile_) != 0) ok = false;
  outfile_ = -1;
  if (outwritten_) {
    // Stamped after the last write, since a later write would replace the time with the current
    // one.
    std::time_t t = dosunpacktime(ftime);
    timespec times[2] = {{t, 0}, {t, 0}};
    ::utimensat(AT_FDCWD, outname_.c_str(), times, AT_SYMLINK_NOFOLLOW);
    outwritten_ = false;
  }
  return ok;
}

// Receives one offered file and returns ZEOF when it is complete. ask requests position n, next
// reads a header, data reads subpackets until one ends the frame. The file is left open for
// rz_receivebatch to close.
int16_t TZModemObj::rz_receivefile()
{
  int16_t c = rz_getheader();
  if (c != 0) {
    if (c == ZSKIP) {
      tryzhdrtype_ = ZSKIP;
      // The raw offer is kept, so that rz_initreceiver can recognise the same one if the sender
      // repeats it before seeing the ZSKIP.
      skippedoffer_.assign(reinterpret_cast<const char*>(secbuf.data()), rxcount);
      repeatpassed_ = false;
    }
    return c;
  }
  int budget = 10;
  // A ZRPOS for n is out: frames elsewhere are the sender's older ones and
  // neither cost the budget nor bring another ZRPOS.
  bool asked = false;
  int stale = 0;
  int32_t n = filestart_;
  rxpos = n;
  transfercount = n;
  transferbytes = 0;
  transfertotaltime = static_cast<uint16_t>((transfersize - filestart_) / 1440);
  transfermessage = "receive data";

  auto save = [&] {
    // Good data restores the budget, so it limits errors in a row, not errors in the whole file.
    budget = 10;
    rz_savetodisk(n);
    // transfercount stays at the starting offset, so a resumed file counts just the bytes of this
    // session.
    transferbytes = n - transfercount;
  };
  auto fail = [&] {
    report();
    return ZERROR;
  };
  enum { ask, next, data } st = ask;
  for (;;) {
    switch (st) {
      case ask:
        z_sendhexheader(ZRPOS, poshdr(n));
        asked = true;
        stale = 0;
        st = next;
        break;
      case next:
        c = z_getheader(rxhdr);
        switch (c) {
          case ZTIMEOUT:
          case ZNAK:
          case ZERROR:
            if (--budget < 0) return fail();
            transferbytes = n - transfercount;
            report();
            if (c == ZERROR) z_putstring(attn);
            st = ask;
            break;
          case ZFILE:
            // The sender missed our ZRPOS; a peer repeating this forever
            // spends the budget.
            rz_receivedata(secbuf.data(), zbufsize);
            if (--budget < 0) return fail();
            report();
            st = ask;
            break;
          case ZDATA:
            // Leaving st at next lets z_getheader skip the old frame's data as garbage while it
            // looks for the next header.
            if (rxpos != n && asked && ++stale <= maxstaleframes) break;
            if (rxpos != n) {
              --budget;
              ++transfererror;
              if (budget < 0) return fail();
              transfermessage = "Bad position";
              z_putstring(attn);
              report();
              st = ask;
            } else {
              asked = false;
              st = data;
            }
            break;
          case ZEOF:
            // The end counts only at exactly n; at another position, bytes are missing or the
            // header is an old one.
            if (rxpos == n) return ZEOF;
            if (asked && ++stale <= maxstaleframes) break;
            if (--budget < 0) return fail();
            break;
          default:
            return fail();
        }
        break;
      case data:
        report();
        c = rz_receivedata(secbuf.data(), zbufsize);
        transferblocksize = rxcount;
        switch (c) {
          case ZCARRIER:
          case ZCAN:
            return fail();
          case ZTIMEOUT:
          case ZERROR:
            --budget;
            ++transfererror;
            transfermessage = std::to_string(transfercount + transferbytes) +
                              (c == ZTIMEOUT ? " : Timeout" : " : Bad CRC");
            if (budget < 0) return fail();
            report();
            st = ask;
            break;
          case GOTCRCW:
            // Saved before the ZACK, so that the position sent back includes this subpacket. ZCRCW
            // ends the frame, so a header comes next.
            save();
            z_sendhexheader(ZACK, poshdr(n));
            st = next;
            break;
          // Wants an answer but leaves the frame open, so st stays at data.
          case GOTCRCQ:
            save();
            z_sendhexheader(ZACK, poshdr(n));
            break;
          case GOTCRCG:
            save();
            break;
          case GOTCRCE:
            save();
            st = next;
            break;
          default:
            report();
            st = ask;
            break;
        }
        break;
    }
  }
}

int16_t TZModemObj::rz_receivebatch(std::vector<std::string>& filelist)
{
  for (;;) {
    if (!carrier()) return ZERROR;
    int16_t c = rz_receivefile();
    endproc();
    // The close must come before rz_initreceiver: the next ZRINIT tells the sender that this file
    // is done, and a failed last write could not be reported after it.
    if (!rz_closeoutfile() && c == ZEOF) {
      transfermessage = "Write error on " + fname;
      c = ZERROR;
    }
    if (c != ZSKIP && c != ZEOF) return c;
    // Skipped files are listed as well: those already complete and the empty ones.
    filelist.push_back(transferpath + transfername);
    if (onreceived) onreceived(filelist.back());
    c = rz_initreceiver();
    if (c == ZFILE) {
      transfercount = 0;
      transferbytes = 0;
      transfererror = 0;
      transfercheck.clear();
      transfertime = zticks();
      transfermessage = "Wait for File";
      fileaddition = 0;
      report();
      continue;
    }
    if (c == ZCOMPL) {
      rz_ackbibi();
      transfermessage = "Transfer complete";
      return 0;
    }
    return ZERROR;
  }
}

// Answers the sender's ZFIN and waits briefly for the 'O' of its closing "OO". Silence ends the
// session too, since the sender may already have left; other bytes bring another ZFIN, four at
// most.
void TZModemObj::rz_ackbibi()
{
  txhdr = poshdr(rxpos);
  purgein();
  for (int i = 0; i < 4; ++i) {
    z_sendhexheader(ZFIN, txhdr);
    int16_t c = z_getbyte(2);
    if (c == 'O') {
      purgein();
      return;
    }
    if (c == ZTIMEOUT || c == ZCARRIER) return;
    purgein();
  }
}

}  // namespace dunrik
