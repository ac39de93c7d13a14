// The binkp file transfer: a polling loop that switches between a receive
// and a transmit state machine without blocking. The receiver queues the
// peer's M_GOT, M_GET and M_SKIP for the transmitter, which works them off.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <charconv>
#include <memory>

#include "base/debug.h"
#include "base/fileio.h"
#include "transport/binkp.h"
#include "transport/binkpframe.h"
#include "transport/timer.h"
#include "platform/find.h"
#include "platform/fileenv.h"
#include "platform/path.h"

namespace dunrik {

namespace {

constexpr const char* badge = "ncfido";
constexpr int32_t blocksize = 8192;

enum class State { WaitConn, InitTransfer, Switch, Receive, Transmit, Done, ConnLost };
enum RxState { RxWaitF, RxAccF, RxReceD, RxWriteD, RxEOB, RxDone };
enum TxState { TxGNF, TxTryR, TxReads, TxWLA, TxDone };
enum class Result { OK, Continue, Failure };

const char* const srxstate[] = {"RxWaitF", "RxAccF", "RxReceD", "RxWriteD", "RxEOB", "RxDone"};
const char* const stxstate[] = {"TxGNF", "TxTryR", "TxReads", "TxWLA", "TxDone"};

// Removes and returns the first blank-separated word of s (all of s when
// it holds no blank).
std::string getpar(std::string& s)
{
  std::size_t p = s.find(' ');
  std::string w = s.substr(0, p);
  s = p == std::string::npos ? std::string() : s.substr(p + 1);
  return w;
}

// A decimal number of a frame argument; anything invalid counts as 0.
int64_t number(const std::string& s)
{
  int64_t v = 0;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || p != s.data() + s.size() || v < 0) return 0;
  return v;
}

// Gives a file its final name unless that name exists already.
bool movenoreplace(const std::string& from, const std::string& to)
{
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  if (errno != EINVAL && errno != ENOSYS) return false;
  // A file system without that rename: a new link fails just the same when
  // the name is taken.
  if (::link(from.c_str(), to.c_str()) != 0) return false;
  fileenv().remove(from);
  return true;
}

// An open file descriptor, closed when it goes.
class Fd {
 public:
  Fd() = default;
  ~Fd() { close(); }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  bool open(const std::string& path, int flags, mode_t mode = 0)
  {
    close();
    fd_ = fileenv().open(path, flags | O_CLOEXEC, mode);
    return fd_ >= 0;
  }
  void close()
  {
    if (fd_ >= 0) fileenv().close(fd_);
    fd_ = -1;
  }
  bool isopen() const { return fd_ >= 0; }
  int get() const { return fd_; }

 private:
  int fd_ = -1;
};

struct Queued {
  uint8_t type;
  std::string par;
};

class Transfer {
 public:
  explicit Transfer(TBinkpSession& s) : s_(s), inbpf_(s.line), outbpf_(s.line) {}
  uint8_t run();

 private:
  Result bpreceive();
  Result bptransmit();
  void processthequeue();
  uint8_t breaktransfer();
  void takeoffer(std::string par);
  // The frames every receive state treats alike: M_NUL goes to the netcall
  // log, M_GOT, M_GET and M_SKIP to the queue. False for any other frame.
  bool takecommon();
  bool writedata(const uint8_t* p, int32_t n);
  std::string offerwords() const { return rxfilename_ + " " + rxsizetext_ + " " + rxtimetext_; }
  bool completefile();
  bool txbusy() const { return tx_ == TxGNF || tx_ == TxTryR || tx_ == TxReads; }

  TBinkpSession& s_;
  tBinkpFrame inbpf_, outbpf_;
  std::vector<Queued> thequeue_;
  std::vector<std::string> pendingfiles_, pendingfileswithpath_;
  // The file being received: its offer (name, size and time as they came)
  // and its local name.
  std::string rxfilename_, rxsizetext_, rxtimetext_, rxlocal_, rxpartial_;
  int64_t rxsize_ = 0, rxtime_ = 0, rxoffset_ = 0, rxreceived_ = 0;
  Fd rxfile_;
  bool rxresult_ = true;
  // The file being sent.
  std::string txfilename_, txfilenamewithpath_;
  Fd txfile_;
  int64_t txsize_ = 0, txtime_ = 0, txsent_ = 0;
  bool seencommandpacket_ = false;
  // A complete frame of the peer's next batch, read while this batch still
  // waited for our side; it is worked off when the next batch starts.
  bool held_ = false;
  State state_ = State::WaitConn;
  RxState rx_ = RxWaitF;
  TxState tx_ = TxGNF;
};

bool Transfer::takecommon()
{
  switch (inbpf_.sframetype()) {
    case M_NUL:
      s_.log(' ', inbpf_.scommandpar());
      return true;
    case M_GOT:
    case M_GET:
    case M_SKIP:
      thequeue_.push_back({inbpf_.sframetype(), inbpf_.scommandpar()});
      return true;
    default:
      return false;
  }
}

void Transfer::takeoffer(std::string par)
{
  rxfilename_ = getpar(par);
  rxsizetext_ = getpar(par);
  rxtimetext_ = getpar(par);
  std::string offset = getpar(par);
  rxsize_ = number(rxsizetext_);
  rxtime_ = number(rxtimetext_);
  rxoffset_ = number(offset);
}

bool Transfer::writedata(const uint8_t* p, int32_t n)
{
  while (n > 0) {
    ssize_t w = fileenv().write(rxfile_.get(), p, static_cast<std::size_t>(n));
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return false;
    p += w;
    n -= static_cast<int32_t>(w);
    rxreceived_ += w;
  }
  return true;
}

bool Transfer::completefile()
{
  rxfile_.close();
  if (!movenoreplace(dospath(rxpartial_), dospath(rxlocal_))) {
    s_.netcall.output(mcError, binkptext(53), {rxlocal_});
    rx_ = RxDone;
    return false;
  }
  rx_ = RxWaitF;
  // Noted before the peer hears it arrived (and may drop its copy).
  s_.incomingfiles.push_back(rxlocal_);
  if (s_.netlog.logrxfile) s_.netlog.logrxfile(rxlocal_);
  outbpf_.sendcommandframe(M_GOT, offerwords());
  s_.netcall.output(mcInfo, binkptext(54), {rxfilename_});
  return true;
}

Result Transfer::bpreceive()
{
  Result r = Result::OK;
  switch (rx_) {
    case RxWaitF: {
      if (!inbpf_.sisready()) break;
      held_ = false;
      if (!takecommon()) switch (inbpf_.sframetype()) {
        case M_FILE:
          takeoffer(inbpf_.scommandpar());
          rx_ = RxAccF;
          r = Result::Continue;
          break;
        case M_EOB:
          rx_ = RxDone;
          break;
        case M_ERR:
          s_.netcall.output(mcError, binkptext(55));
          rx_ = RxDone;
          return Result::Failure;
        default:
          break;
      }
      if (rx_ != RxDone) seencommandpacket_ = true;
      inbpf_.readfromstream(false);
      break;
    }
    case RxAccF: {
      s_.netcall.output(mcVerbose, binkptext(56), {rxfilename_});
      // Only a plain name, and only inside the incoming directory; an
      // existing file is never overwritten. The data goes into a partial
      // file (a hidden name no offer can map to) that gets the final name
      // once complete, so a broken transfer never leaves a truncated file
      // under the real name, and the next offer of it is taken anew.
      std::string local = binkplocalname(rxfilename_);
      rxlocal_ = adddirsepa(s_.incomingdir) + local;
      rxpartial_ = adddirsepa(s_.incomingdir) + "." + local + ".part";
      struct stat st {};
      if (::lstat(dospath(rxlocal_).c_str(), &st) == 0 ||
          !rxfile_.open(dospath(rxpartial_), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW, 0600)) {
        debuglog(badge, "not taken: " + rxlocal_, 3);
        outbpf_.sendcommandframe(M_SKIP, offerwords());
        rx_ = RxWaitF;
        break;
      }
      rxreceived_ = 0;
      rxresult_ = true;
      rx_ = RxReceD;
      break;
    }
    case RxReceD: {
      const bool ready = inbpf_.sisready();
      // An offer of size 0 (or of no valid size) takes the first data
      // frame whole; an empty one (what binkd sends for an empty file)
      // completes it empty. Peers that send no data frame at all go on
      // with their next offer or the end of their batch: the file is then
      // complete empty, and that frame is worked off in RxWaitF.
      if (rxsize_ == 0 && (inbpf_.emptydata || (ready && (inbpf_.sframetype() == M_FILE ||
                                                          inbpf_.sframetype() == M_EOB)))) {
        inbpf_.emptydata = false;
        return completefile() ? Result::Continue : Result::Failure;
      }
      if (!ready) break;
      if (!takecommon()) switch (inbpf_.sframetype()) {
        case M_FILE:
          rxfile_.close();
          takeoffer(inbpf_.scommandpar());
          rx_ = RxAccF;
          break;
        case M_ERR:
          rx_ = RxDone;
          return Result::Failure;
        case M_DATA:
          rxresult_ = writedata(inbpf_.data(), inbpf_.sdatasize());
          rx_ = RxWriteD;
          r = Result::Continue;
          break;
        default:
          break;
      }
      inbpf_.readfromstream(false);
      break;
    }
    case RxWriteD: {
      if (!rxresult_) {
        s_.netcall.output(mcError, binkptext(53), {rxlocal_});
        rx_ = RxDone;
        return Result::Failure;
      }
      s_.netcall.output(mcVerbose, binkptext(57),
                        {rxfilename_, static_cast<double>(rxreceived_) * 100.0 /
                                          static_cast<double>(rxsize_ == 0 ? 1 : rxsize_)});
      if (rxreceived_ > rxsize_ && rxsize_ != 0) {
        s_.netcall.output(mcError, binkptext(58), {rxfilename_});
        rx_ = RxDone;
        return Result::Failure;
      }
      if (rxreceived_ == rxsize_ || rxsize_ == 0) {
        if (!completefile()) return Result::Failure;
      } else
        rx_ = RxReceD;
      break;
    }
    case RxEOB:
    case RxDone: {
      if (tx_ == TxDone) rx_ = RxDone;
      if (held_ || !inbpf_.sisready()) break;
      if (!takecommon()) switch (inbpf_.sframetype()) {
        case M_ERR:
          return Result::Failure;
        case M_FILE:
        case M_EOB:
          // The peer has begun its next batch: keep the frame for it.
          if (s_.multiplebatchcapability) held_ = true;
          break;
        default:
          break;
      }
      if (!held_) inbpf_.readfromstream(false);
      break;
    }
  }
  return r;
}

Result Transfer::bptransmit()
{
  Result r = Result::OK;
  switch (tx_) {
    case TxGNF: {
      if (s_.outgoingfiles.empty()) {
        outbpf_.sendcommandframe(M_EOB, "");
        tx_ = TxDone;
        return Result::Continue;
      }
      seencommandpacket_ = true;
      txfilenamewithpath_ = s_.outgoingfiles.front();
      std::string dir, name, ext;
      fsplit(txfilenamewithpath_, dir, name, ext);
      txfilename_ = binkpescapename(name + ext);
      s_.netcall.output(mcInfo, binkptext(59), {name + ext});
      bool opened = txfile_.open(dospath(txfilenamewithpath_), O_RDONLY);
      s_.outgoingfiles.pop_front();
      struct stat st {};
      if (!opened || ::fstat(txfile_.get(), &st) != 0) {
        s_.netcall.output(mcError, binkptext(60), {txfilenamewithpath_});
        txfile_.close();
        tx_ = TxDone;
        return Result::Failure;
      }
      debuglog(badge, "BpTransmit: FileAge (Int): " + std::to_string(dospacktime(st.st_mtime)), 4);
      txsize_ = st.st_size;
      txtime_ = st.st_mtime;
      txsent_ = 0;
      outbpf_.sendcommandframe(M_FILE, txfilename_ + " " + std::to_string(txsize_) + " " +
                                           std::to_string(txtime_) + " 0");
      tx_ = TxTryR;
      return Result::Continue;
    }
    case TxTryR:
      r = Result::Continue;
      if (!thequeue_.empty())
        processthequeue();
      else
        tx_ = TxReads;
      break;
    case TxReads: {
      // Never more than was announced, so a file that grows meanwhile
      // cannot overrun the offer.
      int32_t want = static_cast<int32_t>(std::min<int64_t>(blocksize, txsize_ - txsent_));
      int32_t got = 0;
      while (got < want) {
        ssize_t n = fileenv().read(txfile_.get(), outbpf_.data() + got, static_cast<std::size_t>(want - got));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
          s_.netcall.output(mcError, binkptext(61), {txfilenamewithpath_});
          tx_ = TxDone;
          return Result::Failure;
        }
        if (n == 0) break;
        got += static_cast<int32_t>(n);
      }
      txsent_ += got;
      outbpf_.setupdataframe(static_cast<uint16_t>(got));
      outbpf_.send();
      if (got < blocksize) {
        txfile_.close();
        pendingfiles_.push_back(txfilename_);
        pendingfileswithpath_.push_back(txfilenamewithpath_);
        txfilename_.clear();
        txfilenamewithpath_.clear();
        tx_ = TxGNF;
      } else {
        tx_ = TxTryR;
      }
      break;
    }
    case TxWLA:
    case TxDone:
      if (!thequeue_.empty()) {
        processthequeue();
        r = Result::Continue;
      } else if (pendingfiles_.empty()) {
        tx_ = TxDone;
      }
      break;
  }
  return r;
}

void Transfer::processthequeue()
{
  Queued q = std::move(thequeue_.back());
  thequeue_.pop_back();
  seencommandpacket_ = true;
  std::string par = q.par;
  std::string name = getpar(par);
  bool current = txfile_.isopen() && name == txfilename_;
  auto pending = std::find(pendingfiles_.begin(), pendingfiles_.end(), name);
  auto unpend = [&] {
    auto i = pending - pendingfiles_.begin();
    pendingfiles_.erase(pending);
    pendingfileswithpath_.erase(pendingfileswithpath_.begin() + i);
  };
  if (q.type == M_GOT) {
    if (current && txsent_ >= txsize_) {
      // Every byte went out and the peer confirmed before the closing
      // empty frame: the file is sent, not refused (else the next call
      // would send it once more).
      txfile_.close();
      if (s_.netlog.logtxfile) s_.netlog.logtxfile(txfilenamewithpath_);
      s_.netcall.output(mcInfo, binkptext(62), {name});
      txfilename_.clear();
      txfilenamewithpath_.clear();
      tx_ = TxGNF;
    } else if (current) {
      txfile_.close();
      s_.netcall.output(mcError, binkptext(63), {name});
      tx_ = TxGNF;
    } else if (pending != pendingfiles_.end()) {
      std::string full = pendingfileswithpath_[static_cast<std::size_t>(pending - pendingfiles_.begin())];
      if (s_.netlog.logtxfile) s_.netlog.logtxfile(full);
      unpend();
      s_.netcall.output(mcInfo, binkptext(62), {name});
    }
  } else if (q.type == M_SKIP) {
    if (current) {
      txfile_.close();
      s_.netcall.output(mcInfo, binkptext(64), {name});
      tx_ = TxGNF;
    } else if (pending != pendingfiles_.end()) {
      // Skipped after it was sent completely: it is not waited for.
      unpend();
      s_.netcall.output(mcInfo, binkptext(64), {name});
    }
  }
}

uint8_t Transfer::breaktransfer()
{
  state_ = State::Done;
  rxfile_.close();
  txfile_.close();
  debuglog(badge,
           "BreakTransfer: " + std::to_string(s_.outgoingfiles.size()) + "!" +
               std::to_string(pendingfiles_.size()),
           4);
  return s_.outgoingfiles.empty() && pendingfiles_.empty() ? 1 : 2;
}

uint8_t Transfer::run()
{
  uint8_t result = 2;
  inbpf_.readfromstream(false);
  state_ = State::WaitConn;
  TTimer idle;
  idle.settimeout(s_.idletimeout);
  try {
    while (state_ != State::Done) {
      const TxState oldtx = tx_;
      const RxState oldrx = rx_;
      switch (state_) {
        case State::WaitConn:
          seencommandpacket_ = false;
          rx_ = RxWaitF;
          tx_ = TxGNF;
          ++s_.batches;
          state_ = State::Switch;
          break;
        case State::InitTransfer:
          state_ = State::Switch;
          break;
        case State::Switch:
          if (rx_ == RxDone && tx_ == TxDone && pendingfiles_.empty()) {
            if (s_.multiplebatchcapability && seencommandpacket_) {
              state_ = State::WaitConn;
            } else {
              s_.netcall.output(mcInfo, binkptext(65));
              result = 0;
              state_ = State::Done;
            }
          } else if (held_ ? rx_ != RxDone : s_.line.charavail()) {
            state_ = State::Receive;
          } else if ((txbusy() || !thequeue_.empty() || (tx_ == TxWLA && pendingfiles_.empty())) &&
                     (s_.line.readytosend(1024) || !txbusy())) {
            // Only a transmitter with something to do gets the turn, so a
            // wait for the peer's confirmations never spins.
            state_ = State::Transmit;
          } else if (!s_.line.carrier()) {
            state_ = State::ConnLost;
          } else if (idle.timeout()) {
            s_.netcall.output(mcError, binkptext(50));
            s_.log('%', "timeout");
            result = breaktransfer();
          } else if (held_) {
            // Unread bytes wait behind the held frame: polling the line
            // would return at once.
            sleepfor(std::chrono::milliseconds(10));
          } else {
            s_.idlewait(std::chrono::milliseconds(50), txbusy());
          }
          if (state_ == State::Receive || state_ == State::Transmit) idle.settimeout(s_.idletimeout);
          break;
        case State::Receive:
        case State::Transmit: {
          Result r = state_ == State::Receive ? bpreceive() : bptransmit();
          if (r == Result::OK)
            state_ = State::Switch;
          else if (r == Result::Failure)
            result = breaktransfer();
          break;
        }
        case State::ConnLost:
          s_.netcall.output(mcError, binkptext(52));
          s_.log('%', "Connection lost");
          result = breaktransfer();
          break;
        case State::Done:
          break;
      }
      if (tx_ != oldtx)
        debuglog(badge, std::string("binkp txstate ") + stxstate[oldtx] + " => " + stxstate[tx_], 4);
      if (rx_ != oldrx)
        debuglog(badge, std::string("binkp rxstate ") + srxstate[oldrx] + " => " + srxstate[rx_], 4);
      if (state_ != State::Done && s_.escapepressed && s_.escapepressed()) {
        s_.netcall.output(mcError, binkptext(51));
        s_.log('%', "User break");
        result = breaktransfer();
      }
    }
  } catch (const std::exception& e) {
    debuglogexception(e);
    s_.netcall.output(mcError, "%s", {std::string(e.what())});
    s_.log('%', e.what());
    breaktransfer();
    result = 2;
  }
  return result;
}

}  // namespace

uint8_t TBinkpSession::binkpfiletransfer()
{
  Transfer t(*this);
  return t.run();
}

}  // namespace dunrik
