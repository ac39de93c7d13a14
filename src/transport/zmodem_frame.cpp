// ZModem wire forms, the byte readers and writers, the header reader, the
// subpacket reader, the cancel sequence and the progress lines: what the
// receiver and the sender share.
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/crc.h"
#include "base/debug.h"
#include "transport/zmodem.h"
#include "objcom/fdstream.h"
#include "platform/find.h"

namespace dunrik {

namespace {

constexpr const char* badge = "zmodem";
constexpr const char* hexdigits = "0123456789abcdef";

// The index is the frame type number itself, so the order must match the numeric order of the type
// constants, ending at ZSTDERR; an entry out of place mislabels the debug lines of zframename.
const char* const framenames[] = {
    "ZRQINIT", "ZRINIT", "ZSINIT", "ZACK", "ZFILE", "ZSKIP", "ZNAK",
    "ZABORT", "ZFIN", "ZRPOS", "ZDATA", "ZEOF", "ZFERR", "ZCRC",
    "ZCHALLENGE", "ZCOMPL", "ZCAN", "ZFREECNT", "ZCOMMAND", "ZSTDERR",
};

void puthex(std::string& out, uint8_t b)
{
  // High nibble first: 0x1B becomes "1b". Lower case matters, because z_gethex accepts a to f and
  // rejects A to F.
  out.push_back(hexdigits[b >> 4]);
  out.push_back(hexdigits[b & 15]);
}

// The largest read-ahead taken from the line at once.
constexpr std::size_t readahead = 8192;
// Longest single look at the line while waiting for a byte.
constexpr MonoDuration waitslice = std::chrono::milliseconds(20);

}  // namespace

int32_t hdrpos(const hdrtype& h)
{
  // The first byte is the least significant: {0x00, 0x04, 0, 0} gives 1024. The casts to uint32_t
  // come before the shifts, so that a top byte of 0x80 or more does not shift into the sign bit of
  // an int.
  return static_cast<int32_t>(static_cast<uint32_t>(h[0]) | static_cast<uint32_t>(h[1]) << 8 |
                              static_cast<uint32_t>(h[2]) << 16 |
                              static_cast<uint32_t>(h[3]) << 24);
}

hdrtype poshdr(int32_t pos)
{
  auto u = static_cast<uint32_t>(pos);
  return {static_cast<uint8_t>(u), static_cast<uint8_t>(u >> 8), static_cast<uint8_t>(u >> 16),
          static_cast<uint8_t>(u >> 24)};
}

std::string zframename(int type)
{
  // z_getheader logs its result through here, and that may be a time-out or an error instead of a
  // frame type, so the range check must come before the table lookup.
  if (type >= 0 && type <= ZSTDERR) return framenames[type];
  return "unknown type: " + std::to_string(type);
}

// The fixed part is two pads, ZDLE and ZHEX, then fourteen hex digits: five body bytes and a
// CRC-16 with its high byte first. Hex digits need no escaping, so this form takes no ZEscaper.
void zhexheader(std::string& out, int type, const hdrtype& hdr)
{
  out += "**";
  out.push_back(static_cast<char>(ZDLE));
  out.push_back(static_cast<char>(ZHEX));
  uint8_t body[5] = {static_cast<uint8_t>(type), hdr[0], hdr[1], hdr[2], hdr[3]};
  for (uint8_t b : body) puthex(out, b);
  uint16_t crc = crc16block(body, sizeof body);
  puthex(out, static_cast<uint8_t>(crc >> 8));
  puthex(out, static_cast<uint8_t>(crc));
  out += "\r\n";
  // XON restarts a peer that flow control has stopped. ZFIN and ZACK go without it.
  if (type != ZFIN && type != ZACK) out.push_back(static_cast<char>(XON));
}

void ZEscaper::put(std::string& out, uint8_t b)
{
  // Dropping the high bit makes 0x91 count like 0x11, for lines or devices that look at seven
  // bits.
  uint8_t x = b & 0x7F;
  // Escaped are DLE, XON, XOFF and CAN, and a CR straight after '@', a pair that some modem
  // networks take as a command. With escapectl set, (x & 0x60) == 0 adds the whole ranges
  // 0x00-0x1F and 0x80-0x9F.
  bool escape = x == 0x10 || x == 0x11 || x == 0x13 || x == 0x18 ||
                (x == 0x0D && (lastsent & 0x7F) == '@') || (escapectl && (x & 0x60) == 0);
  if (escape) {
    out.push_back(static_cast<char>(ZDLE));
    // XON 0x11 travels as ZDLE 0x51; z_getzdl flips the same bit back.
    b ^= 0x40;
  }
  out.push_back(static_cast<char>(b));
  // Holds the byte as it went out, after the flip, since the '@' CR rule is about what the line
  // sees: an escaped 0x00 leaves as '@', so a CR after it is escaped too.
  lastsent = b;
}

namespace {

// Appends the CRC over data and, when extra is not negative, over that one byte as well. Headers
// pass -1, subpackets their frame end. The CRC bytes go through the escaper like data, because
// they can take any value.
void putcrc(std::string& out, ZEscaper& esc, const uint8_t* data, std::size_t len,
            int extra, bool crc32)
{
  if (crc32) {
    uint32_t crc = 0xFFFFFFFFu;
    crc = updcrc32block(data, len, crc);
    if (extra >= 0) crc = updcrc32(static_cast<uint8_t>(extra), crc);
    // Complemented and sent low byte first. A reader that runs these four bytes through the same
    // update ends at the fixed value 0xDEBB20E3, which z_getheader and rz_receivedata test for.
    crc = ~crc;
    for (int i = 0; i < 4; ++i) esc.put(out, static_cast<uint8_t>(crc >> (8 * i)));
  } else {
    uint16_t crc = 0;
    for (std::size_t i = 0; i < len; ++i) crc = updcrc16(data[i], crc);
    if (extra >= 0) crc = updcrc16(static_cast<uint8_t>(extra), crc);
    // The two zero bytes push the last data bits through the register; a reader that feeds in the
    // real CRC bytes instead ends at 0. This CRC goes high byte first, unlike the 32-bit one.
    crc = updcrc16(0, updcrc16(0, crc));
    esc.put(out, static_cast<uint8_t>(crc >> 8));
    esc.put(out, static_cast<uint8_t>(crc));
  }
}

}  // namespace

void zbinheader(std::string& out, ZEscaper& esc, int type, const hdrtype& hdr, bool crc32)
{
  // The three lead-in bytes must reach the peer unescaped, or it would not recognise a header. The
  // third one tells it which CRC follows, here and in the subpackets after this header.
  esc.putraw(out, ZPAD);
  esc.putraw(out, ZDLE);
  esc.putraw(out, crc32 ? ZBIN32 : ZBIN);
  uint8_t body[5] = {static_cast<uint8_t>(type), hdr[0], hdr[1], hdr[2], hdr[3]};
  for (uint8_t b : body) esc.put(out, b);
  putcrc(out, esc, body, sizeof body, -1, crc32);
}

void zsubpacket(std::string& out, ZEscaper& esc, const uint8_t* data, std::size_t len,
                uint8_t frameend, bool crc32)
{
  for (std::size_t i = 0; i < len; ++i) esc.put(out, data[i]);
  // A bare ZDLE before the frame end separates it from data, where ZDLE itself goes out escaped.
  // The CRC covers the frame end but not this ZDLE.
  esc.putraw(out, ZDLE);
  esc.putraw(out, frameend);
  putcrc(out, esc, data, len, frameend, crc32);
}

// The packed time is local time; the wire carries seconds since 1970 UTC.
std::string z_tounixdate(uint32_t ftime)
{
  std::time_t t = dosunpacktime(ftime);
  // Times before 1970 have no wire form and go out as 0.
  auto secs = static_cast<uint64_t>(t < 0 ? 0 : t);
  std::string digits;
  while (secs != 0 && digits.size() < 255) {
    // Octal digits come out lowest first, so each is put in front: 8 gives '0', then '1', and with
    // the leading zero below "010". A time of 0 gives just "0".
    digits.insert(digits.begin(), static_cast<char>('0' + (secs & 7)));
    secs >>= 3;
  }
  return "0" + digits;
}

uint32_t z_fromunixdate(std::string_view text)
{
  uint64_t v = 0;
  for (char c : text) {
    // Parsing ends at the first character that is not an octal digit, so the fields after the time
    // can stay in text: "010 0" gives 8. Empty text gives time 0.
    if (c < '0' || c > '7') break;
    v = v * 8 + static_cast<uint64_t>(c - '0');
    // Checked per digit, so a long run of digits cannot overflow v; a value beyond 32 bits counts
    // as time 0.
    if (v > 0xFFFFFFFFull) return dospacktime(0);
  }
  return dospacktime(static_cast<std::time_t>(v));
}

// Turns an offered name into a plain file name without a directory part: "../up/.my file" becomes
// "_MY_FILE". Different offers can end up with the same name.
std::string zsafename(std::string_view offered)
{
  std::size_t cut = offered.find_last_of(":\\/");
  std::string_view last = cut == std::string_view::npos ? offered : offered.substr(cut + 1);
  if (last.size() > 255) last = last.substr(0, 255);
  // An offer that ends in a separator leaves nothing after the cut and lands here as well.
  if (last.empty() || last == "." || last == "..") return "NONAME";
  std::string name;
  for (char c : last) {
    auto u = static_cast<unsigned char>(c);
    if (u >= 'a' && u <= 'z') name.push_back(static_cast<char>(u - 32));
    else if ((u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '.' || u == '_' || u == '-')
      name.push_back(c);
    else
      name.push_back('_');
  }
  // Only the leading run of dots and dashes changes, so the result is neither a hidden file nor
  // something that reads like a command option; "a.b-c" keeps its dot and dash.
  for (char& c : name) {
    if (c != '.' && c != '-') break;
    c = '_';
  }
  return name;
}

// --- The engine: set-up, line access.

TZModemObj::TZModemObj(TCommStream* commobj, TProgressOutput* progress)
    : fcommobj_(commobj), fprogressoutput_(progress), rxahead_(readahead)
{
  unitstart_ = monotonicnow();
  elapsedsec_ = unitstart_;
}

// Just releases descriptors that are still open. Bytes left in diskbuffer_ are not written and no
// time is stamped; rz_closeoutfile does both.
TZModemObj::~TZModemObj()
{
  if (outfile_ >= 0) ::close(outfile_);
  if (infile_ >= 0) ::close(infile_);
}

int32_t TZModemObj::zticks()
{
  // Time-outs are counted in ticks of 18.2 per second from construction: an rxtimeout of 180 is
  // about 9.9 seconds, a wait of 2 about 0.11.
  return static_cast<int32_t>(std::lround(18.2 * toseconds(monotonicnow() - unitstart_)));
}

void TZModemObj::debug(const std::string& s, int level) { debuglog(badge, s, level); }

bool TZModemObj::carrier() { return fcommobj_->carrier(); }

bool TZModemObj::escape() { return escapepressed && escapepressed(); }

// Makes sure there is an unread byte, asking the stream for no more than it reports as waiting.
// The old block is replaced only once it is used up, so unread bytes are not lost.
bool TZModemObj::fill()
{
  if (rxhead_ < rxtail_) return true;
  rxhead_ = rxtail_ = 0;
  int32_t n = fcommobj_->charcount();
  if (n <= 0) return false;
  int32_t got = 0;
  fcommobj_->readblock(rxahead_.data(), std::min<int32_t>(n, static_cast<int32_t>(readahead)),
                       got);
  // A negative count would turn into a huge tail index when cast.
  rxtail_ = static_cast<std::size_t>(std::max(got, 0));
  if (rxtail_ > 0) z_heard();
  return rxtail_ > 0;
}

// No bounds check: call it only after fill() has returned true.
int16_t TZModemObj::takebyte() { return rxahead_[rxhead_++]; }

void TZModemObj::z_heard() { heard_ = monotonicnow(); }

void TZModemObj::purgein()
{
  // Input waits in two places, this read-ahead and the stream's own buffer; leaving either would
  // let old bytes pass for the peer's next answer.
  rxhead_ = rxtail_ = 0;
  fcommobj_->purgeinbuffer();
}

void TZModemObj::z_flush()
{
  if (txq_.empty()) return;
  int32_t written = 0;
  fcommobj_->sendblock(txq_.data(), static_cast<int32_t>(txq_.size()), written);
  txq_.clear();
}

void TZModemObj::z_pause(int ms)
{
  // Flushing first puts the silence after the queued bytes on the line instead of before them.
  z_flush();
  sleepfor(std::chrono::milliseconds(ms));
}

int16_t TZModemObj::z_getbyte(int32_t ticks)
{
  if (fill()) return takebyte();
  // The peer may be waiting for what is still queued, so it must go out before this side waits.
  z_flush();
  int32_t deadline = zticks() + ticks;
  // Descriptor lines are waited on with poll(); others are looked at
  // every millisecond.
  auto* fdline = dynamic_cast<TFdStream*>(fcommobj_);
  int handle = fdline ? fdline->fd() : -1;
  for (;;) {
    // Once gone_ is set, waits end here at once until receive() clears it, so the retry loops
    // above run out quickly.
    if (gone_ || !carrier()) return ZCARRIER;
    if (fill()) return takebyte();
    if (zticks() > deadline) {
      debug("getbyte timeout", 2);
      // A time-out becomes a lost line when nothing has been heard for the stream's iotimeout in
      // seconds. Even a 2-tick wait can find this out.
      if (monotonicnow() - heard_ >= seconds(fcommobj_->iotimeout())) {
        debug("peer silent for the line's time-out", 1);
        gone_ = true;
        return ZCARRIER;
      }
      return ZTIMEOUT;
    }
    if (handle >= 0) {
      pollfd p{handle, POLLIN, 0};
      int r = clock().pollfds(&p, 1, waitslice);
      // A hung-up descriptor stays ready without data: do not spin on it.
      if (r > 0 && !fill()) sleepfor(waitslice);
    } else {
      sleepfor(std::chrono::milliseconds(1));
    }
  }
}

int16_t TZModemObj::z_qk_read()
{
  int16_t c = z_getbyte(rxtimeout);
  if (c == ZTIMEOUT) debug("qk_read timeout", 2);
  return c;
}

// Drops flow-control bytes, which z_qk_read passes on. Each dropped byte starts a fresh wait of
// rxtimeout.
int16_t TZModemObj::z_timedread()
{
  for (;;) {
    int16_t c = z_getbyte(rxtimeout);
    if (c == ZTIMEOUT) debug("timedread timeout", 2);
    if (c != XON && c != XOFF) return c;
  }
}

void TZModemObj::z_sendcan()
{
  // Whatever the peer had under way no longer matters once the transfer is cancelled.
  purgein();
  for (int i = 0; i < 8; ++i) {
    txq_.push_back(static_cast<char>(CAN));
    z_pause(100);
  }
  // The backspaces rub out the CANs if they end up at a command prompt instead of in a running
  // transfer.
  txq_.append(10, '\x08');
  z_flush();
}

// Sends the peer's attention string up to its first NUL. The byte 0xDE is not sent but stands for
// a two-second pause.
void TZModemObj::z_putstring(const std::string& s)
{
  std::size_t n = std::min<std::size_t>(s.size(), zbufsize);
  for (std::size_t i = 0; i < n && s[i] != '\0'; ++i) {
    if (static_cast<uint8_t>(s[i]) == 0xDE)
      z_pause(2000);
    else
      txq_.push_back(s[i]);
  }
  z_flush();
}

void TZModemObj::z_sendhexheader(int type, const hdrtype& hdr)
{
  zhexheader(txq_, type, hdr);
  // The hex form bypasses esc_, so lastsent is set by hand; otherwise the '@' CR rule would look
  // at a byte from before this header.
  esc_.lastsent = static_cast<uint8_t>(txq_.back());
  z_flush();
  debug("Sent hexheader " + zframename(type), 4);
}

void TZModemObj::sz_sendbinaryheader(int type, const hdrtype& hdr)
{
  zbinheader(txq_, esc_, type, hdr, send32crc);
  debug("Sent binheader " + zframename(type), 4);
  // A ZDATA header stays queued and leaves together with its first subpacket in sz_senddata.
  if (type != ZDATA) z_pause(500);
}

void TZModemObj::sz_senddata(const uint8_t* buf, std::size_t length, uint8_t frameend)
{
  zsubpacket(txq_, esc_, buf, length, frameend, send32crc);
  // After ZCRCW the sender stops for an answer, so the queue is flushed, with an XON to release a
  // held line, and the peer gets half a second.
  if (frameend == ZCRCW) {
    esc_.putraw(txq_, XON);
    z_pause(500);
  } else {
    z_flush();
  }
  // Sending counts as a sign of life; otherwise a long stream that needs no answers would look
  // like a silent peer in z_getbyte.
  z_heard();
}

// --- Reading escaped bytes, hex digits, headers and subpackets.

int16_t TZModemObj::z_getzdl()
{
  int16_t c = z_qk_read();
  if (c != ZDLE) return c;
  c = z_qk_read();
  // ZDLE and CAN are the same byte, so the ZDLE above and four more make five in a row, which is a
  // cancel. After a shorter run the next byte is taken as the escaped one.
  for (int i = 0; i < 3 && c == CAN; ++i) c = z_qk_read();
  if (c == CAN) return GOTCAN;
  switch (c) {
    case ZCRCE:
    case ZCRCG:
    case ZCRCQ:
    case ZCRCW:
      // GOTOR lifts the frame end above 0xFF, so callers can tell it from a data byte; the low
      // eight bits still hold the character for the CRC.
      return static_cast<int16_t>(GOTOR | c);
    case ZRUB0:
      return 0x7F;
    case ZRUB1:
      return 0xFF;
    default:
      break;
  }
  // Negative codes must leave before the mask below, which could take one for an escaped
  // character.
  if (c < 0) return c;
  if ((c & 0x60) == 0x40) return static_cast<int16_t>(c ^ 0x40);
  return ZERROR;
}

int16_t TZModemObj::z_gethex()
{
  int v = 0;
  for (int i = 0; i < 2; ++i) {
    int16_t c = z_timedread();
    if (c < 0) return c;
    int d;
    if (c >= '0' && c <= '9')
      d = c - '0';
    else if (c >= 'a' && c <= 'f')
      d = c - 'a' + 10;
    else
      return ZERROR;
    // First digit high: "1b" gives 1 * 16 + 11 = 27.
    v = v * 16 + d;
  }
  return static_cast<int16_t>(v);
}

// The sender's CRC choice (send32crc) is what the receiver's ZRINIT
// allowed; reading a header does not change it.
int16_t TZModemObj::z_getheader(hdrtype& hdr)
{
  // Bytes that belong to no header are skipped, but not without end: this budget makes a peer that
  // sends nothing but noise fail.
  int garbage = 28800;
  int cancount = 5;
  enum { again, gotcan, garbagestate, splat, afterzdle } state = again;
  int16_t c = 0;
  int16_t result = 0;
  for (;;) {
    switch (state) {
      case again:
        if (escape()) {
          z_sendcan();
          transfermessage = "Cancelled from keyboard";
          return ZCAN;
        }
        rxframeind = 0;
        rxtype = 0;
        c = z_timedread();
        if (c == ZTIMEOUT || c == ZCARRIER) {
          result = c;
          goto done;
        }
        state = c == CAN ? gotcan : c == ZPAD ? splat : garbagestate;
        break;
      case gotcan:
        // Each CAN costs one of cancount, so the sixth in a row returns ZCAN. A pause between CANs
        // does not reset the count, which lets a slowly sent cancel through.
        if (--cancount < 0) {
          result = ZCAN;
          goto done;
        }
        c = z_getbyte(2);
        if (c == ZCARRIER) {
          result = c;
          goto done;
        }
        if (c == ZTIMEOUT) {
          state = again;
        } else if (c == CAN) {
          if (--cancount < 0) {
            result = ZCAN;
            goto done;
          }
          state = again;
        } else if (c == ZCRCW) {
          result = ZERROR;
          goto done;
        } else {
          state = splat;
        }
        break;
      case garbagestate:
        if (--garbage < 0) {
          ++transfererror;
          transfermessage = "Header is FUBAR";
          return ZERROR;
        }
        if (c != CAN) cancount = 5;
        state = again;
        break;
      case splat:
        cancount = 5;
        do c = z_timedread();
        while (c == ZPAD);
        if (c == ZTIMEOUT || c == ZCARRIER) {
          result = c;
          goto done;
        }
        state = c == ZDLE ? afterzdle : garbagestate;
        break;
      case afterzdle: {
        c = z_timedread();
        if (c == ZTIMEOUT || c == ZCARRIER) {
          result = c;
          goto done;
        }
        if (c == CAN) {
          state = gotcan;
          break;
        }
        if (c != ZBIN && c != ZHEX && c != ZBIN32) {
          state = garbagestate;
          break;
        }
        rxframeind = static_cast<uint8_t>(c);
        uint8_t body[5];
        int16_t crcbytes[4];
        const bool hex = c == ZHEX, crc32 = c == ZBIN32;
        const int ncrc = crc32 ? 4 : 2;
        result = 0;
        for (int i = 0; i < 5 + ncrc && result == 0; ++i) {
          int16_t v = hex ? z_gethex() : z_getzdl();
          // In binary form a value above 0xFF is a frame end or a cancel inside the header; it
          // ends the reading and becomes the result.
          if (v < 0 || (!hex && (v & ~0xFF))) result = v;
          else if (i < 5) body[i] = static_cast<uint8_t>(v);
          else crcbytes[i - 5] = v;
        }
        if (result == 0) {
          bool good;
          if (crc32) {
            uint32_t crc = 0xFFFFFFFFu;
            for (uint8_t b : body) crc = updcrc32(b, crc);
            for (int i = 0; i < 4; ++i) crc = updcrc32(static_cast<uint8_t>(crcbytes[i]), crc);
            good = crc == 0xDEBB20E3u;
          } else {
            uint16_t crc = 0;
            for (uint8_t b : body) crc = updcrc16(b, crc);
            for (int i = 0; i < 2; ++i) crc = updcrc16(static_cast<uint8_t>(crcbytes[i]), crc);
            good = crc == 0;
          }
          if (!good) {
            ++transfererror;
            result = ZERROR;
          } else {
            rxtype = body[0];
            // hdr changes only after a good CRC. After a failure it keeps its earlier contents,
            // and rxpos below is taken from those, so look at the result before using rxpos.
            std::copy(body + 1, body + 5, hdr.begin());
            result = body[0];
            if (hex) {
              // The CR LF (and XON) after a hex header.
              if (z_getbyte(2) == '\r') z_getbyte(2);
            }
          }
        }
        rxpos = hdrpos(hdr);
        goto done;
      }
    }
  }
done:
  debug("Received header " + zframename(result), 4);
  return result;
}

// Reads one subpacket and returns its frame end (GOTCRCE, GOTCRCG, GOTCRCQ or GOTCRCW) or an
// error. Bytes are stored before the CRC is known, so buffer and rxcount count as received only
// when a frame end comes back.
int16_t TZModemObj::rz_receivedata(uint8_t* buffer, std::size_t maximum)
{
  // The last header's form decides the CRC of the subpackets after it, so z_getheader must have
  // run first.
  const bool crc32 = rxframeind == ZBIN32;
  transfercheck = crc32 ? "CRC-32" : "CRC-16";
  rxcount = 0;
  uint32_t crc32v = 0xFFFFFFFFu;
  uint16_t crc16v = 0;
  int16_t c = z_getzdl();
  for (;;) {
    if (c >= 0 && c <= 0xFF) {
      // Tested before storing, so a subpacket of exactly maximum bytes still passes.
      if (rxcount >= maximum) {
        transfermessage = "Long packet";
        return ZERROR;
      }
      buffer[rxcount++] = static_cast<uint8_t>(c);
      if (crc32) crc32v = updcrc32(static_cast<uint8_t>(c), crc32v);
      else crc16v = updcrc16(static_cast<uint8_t>(c), crc16v);
      c = z_getzdl();
      continue;
    }
    if (escape()) {
      z_sendcan();
      transfermessage = "Cancelled from keyboard";
      return ZCAN;
    }
    switch (c) {
      case ZCARRIER:
        transfermessage = "Lost carrier";
        return c;
      case ZTIMEOUT:
        transfermessage = "Timeout";
        return c;
      case GOTCAN:
        transfermessage = "Got CANned";
        return ZCAN;
      case GOTCRCE:
      case GOTCRCG:
      case GOTCRCQ:
      case GOTCRCW: {
        auto end = static_cast<uint8_t>(c & 0xFF);
        if (crc32) crc32v = updcrc32(end, crc32v);
        else crc16v = updcrc16(end, crc16v);
        int16_t next = 0;
        for (int i = 0; i < (crc32 ? 4 : 2); ++i) {
          next = z_getzdl();
          if (next < 0 || next > 0xFF) break;
          if (crc32) crc32v = updcrc32(static_cast<uint8_t>(next), crc32v);
          else crc16v = updcrc16(static_cast<uint8_t>(next), crc16v);
        }
        if (next < 0 || next > 0xFF) {
          // Not a CRC byte: handled like any other non-data value.
          c = next;
          continue;
        }
        if (crc32 ? crc32v == 0xDEBB20E3u : crc16v == 0) return c;
        ++transfererror;
        transfermessage = "Bad CRC";
        return ZERROR;
      }
      default:
        transfermessage = "Debris";
        purgein();
        return c;
    }
  }
}

// --- Progress.

void TZModemObj::startproc()
{
  elapsedsec_ = monotonicnow();
  if (fprogressoutput_) fprogressoutput_->writefmt(mcInfo, "%s", {transfername});
}

void TZModemObj::dispproc()
{
  if (!fprogressoutput_) return;
  double e = toseconds(monotonicnow() - elapsedsec_);
  int64_t left = 1;
  if (e > 0 && transferbytes > 0) {
    // Time for the whole remainder at the rate so far, minus the time already spent. With size
    // 10000, start 2000 and 4000 bytes in 4 seconds: 8000 * 4 / 4000 - 4 = 4 seconds left.
    left = std::llround(static_cast<double>(transfersize - transfercount) * e / transferbytes - e);
    if (left < 0) left = 0;
  }
  fprogressoutput_->writefmt(mcVerbose, "", {});
  fprogressoutput_->writefmt(mcVerbose, "%db %d sec", {transferbytes, static_cast<long long>(left)});
  // The message is shown when the error count has moved, so repeated reports do not repeat it.
  if (transfererror != lasterrorcount_) {
    fprogressoutput_->writefmt(mcError, "%s", {transfermessage});
    lasterrorcount_ = transfererror;
  }
}

void TZModemObj::endproc()
{
  if (!fprogressoutput_ || transfername.empty()) return;
  double e = toseconds(monotonicnow() - elapsedsec_);
  // Keeps the rate below from dividing by zero.
  if (e <= 0) e = 1;
  fprogressoutput_->writefmt(mcInfo, "%db %d cps",
                             {transferbytes, static_cast<long long>(std::llround(transferbytes / e))});
}

void TZModemObj::report()
{
  debug(transfermessage, 4);
  dispproc();
}

}  // namespace dunrik
