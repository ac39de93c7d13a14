/*
 * Carries line operations through register-style driver calls. The stream half loads function,
 * parameter and port into one register set, hands it to intr14() and decodes the answer from the
 * same registers. Block data crosses in the driver's memory model, in a segment allocated for that
 * one call. The serial driver half does the reverse: it turns each call into an operation on a
 * serial stream that function 04h opens and 05h drops. Other functions on a port without such a
 * line answer AX = 0, so initialisation has to come first.
 */
#include "objcom/fossilstream.h"

#include <algorithm>
#include <cstring>

#include "objcom/serialstream.h"

namespace dunrik {

namespace {

constexpr uint16_t fossilsignature = 0x1954;
constexpr uint16_t initmagic = 0x4F50;
constexpr uint16_t firstsegment = 0x2000;  // where the allocator starts
constexpr int32_t inforecordsize = 24;

// The static inside the function is built on first use, so a maker can be installed even while
// other units are still initialising.
std::function<std::shared_ptr<FossilDriver>()>& factory()
{
  static std::function<std::shared_ptr<FossilDriver>()> f;
  return f;
}

uint16_t get16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
void put16(uint8_t* p, uint16_t v)
{
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}

}  // namespace

// ---------------------------------------------------------------------------
// The driver's conventional memory.

FossilDriver::FossilDriver() : memory_(0x100000, 0) {}

// A new block goes behind the highest end among the live blocks, so a gap below a live block is
// not reused. With one 24-byte block at 2000h, which takes two paragraphs, the next one starts at
// 2002h.
std::optional<uint16_t> FossilDriver::dosalloc(uint32_t size)
{
  uint32_t paragraphs = (size + 15) / 16;
  if (size == 0 || size > dosfree_) return std::nullopt;
  uint32_t seg = firstsegment;
  for (auto& [s, sz] : blocks_) seg = std::max<uint32_t>(seg, s + (sz + 15) / 16);
  // A block may not reach past A0000h; counted from 2000h that leaves 80000h bytes, however large
  // the free count was set.
  if ((seg + paragraphs) * 16 > 0xA0000) return std::nullopt;
  blocks_.emplace_back(static_cast<uint16_t>(seg), size);
  // The free count is kept in bytes asked for, not in whole paragraphs, and dosfree() gives back
  // the same figure.
  dosfree_ -= size;
  return static_cast<uint16_t>(seg);
}

void FossilDriver::dosfree(uint16_t segment)
{
  auto it = std::find_if(blocks_.begin(), blocks_.end(),
                         [&](auto& b) { return b.first == segment; });
  if (it == blocks_.end()) return;
  dosfree_ += it->second;
  blocks_.erase(it);
}

void FossilDriver::copytodos(uint16_t segment, const void* data, uint32_t size)
{
  uint32_t base = static_cast<uint32_t>(segment) * 16;
  // A range running past the end of the memory is dropped whole, and the caller gets no sign of
  // it.
  if (base + size <= memory_.size()) std::memcpy(memory_.data() + base, data, size);
}

void FossilDriver::copyfromdos(uint16_t segment, void* data, uint32_t size) const
{
  uint32_t base = static_cast<uint32_t>(segment) * 16;
  if (base + size <= memory_.size()) std::memcpy(data, memory_.data() + base, size);
}

std::string FossilDriver::dosstring(uint32_t linear) const
{
  std::string s;
  // The limit of 255 characters ends the text even where no zero byte follows.
  for (uint32_t a = linear; a < memory_.size() && memory_[a] != 0 && s.size() < 255; ++a)
    s += static_cast<char>(memory_[a]);
  return s;
}

// ---------------------------------------------------------------------------
// The stream.

TFossilStream::TFossilStream(std::shared_ptr<FossilDriver> driver) : driver_(std::move(driver)) {}

// Sets only AX and EDX. The other registers keep their values from earlier calls, so whoever needs
// BX, CX, ES or DI loads them first and reads the results from regs_ afterwards.
void TFossilStream::call(uint8_t ah, uint8_t al)
{
  regs_.setahal(ah, al);
  regs_.edx = fosport_;
  driver_->intr14(regs_);
}

// Packs the rate into bits 5 to 7, parity into 3 and 4, stop bits into 2 and data bits less five
// into 0 and 1. 9600 8N1 gives E0h + 3 = E3h; the serial driver takes E3h >> 5 = 7 and finds 9600
// at that index.
uint8_t TFossilStream::lineparameter(int32_t bpsrate, char parity, uint8_t databits,
                                     uint8_t stopbits)
{
  uint8_t b;
  switch (bpsrate) {
    case 1200: b = 0x80; break;
    case 2400: b = 0xA0; break;
    case 4800: b = 0xC0; break;
    case 9600: b = 0xE0; break;
    case 19200: b = 0x00; break;
    default: b = 0x20; break;  // the driver reads it as 38400
  }
  if (databits == 6) b += 1;
  else if (databits == 7) b += 2;
  else if (databits == 8) b += 3;
  if (parity == 'O') b += 0x08;
  else if (parity == 'E') b += 0x18;
  if (stopbits == 2) b += 0x04;
  return b;
}

bool TFossilStream::initialise(uint8_t port)
{
  fosport_ = port;
  regs_.ebx = initmagic;
  call(0x04);
  // Only the signature in AX counts as an answer: a driver that left the registers alone would
  // return 0400h, the call itself, and be taken as absent.
  initfailed = regs_.ax() != fossilsignature;
  return !initfailed;
}

bool TFossilStream::open(uint8_t comport, int32_t baudrate, uint8_t databits, char parity,
                         uint8_t stopbits)
{
  // Ports count from 1 here and from 0 in the driver, so comport 1 travels as DX = 0.
  initialise(static_cast<uint8_t>(comport - 1));
  return setline(baudrate, parity, databits, stopbits);
}

bool TFossilStream::openkeep(uint8_t comport) { return initialise(static_cast<uint8_t>(comport - 1)); }

bool TFossilStream::openquick(int32_t handle)
{
  initialise(static_cast<uint8_t>(handle - 1));
  return true;
}

bool TFossilStream::setline(int32_t bpsrate, char parity, uint8_t databits, uint8_t stopbits)
{
  call(0x00, lineparameter(bpsrate, parity, databits, stopbits));
  return true;
}

void TFossilStream::close()
{
  if (!dontclose) call(0x05);
}

char TFossilStream::getchar()
{
  // The driver's receive call waits without limit: it is made only once a
  // byte is there, and the wait for that is bounded like every other.
  waituntil([&] { return charavail(); }, true);
  call(0x02);
  return static_cast<char>(regs_.al());
}

bool TFossilStream::charavail()
{
  call(0x03);
  return regs_.ah() & 0x01;
}

bool TFossilStream::readytosend(int32_t)
{
  call(0x03);
  // The length plays no part: the status bit reports some room, not room for a whole block.
  return regs_.ah() & 0x20;
}

bool TFossilStream::carrier()
{
  if (ignorecd) return true;
  call(0x03);
  return regs_.al() & 0x80;
}

void TFossilStream::getmodemstatus(uint8_t& linestatus, uint8_t& modemstatus)
{
  call(0x03);
  linestatus = regs_.ah();
  modemstatus = regs_.al();
}

void TFossilStream::setdtr(bool state) { call(0x06, state ? 1 : 0); }
void TFossilStream::purgeoutbuffer() { call(0x09); }
void TFossilStream::purgeinbuffer() { call(0x0A); }

void TFossilStream::setflow(bool softtx, bool softrx, bool hard)
{
  // Bit 0 is softtx, bit 1 hard and bit 3 softrx, so all three together give 0Bh.
  call(0x0F, static_cast<uint8_t>((softtx ? 1 : 0) + (softrx ? 8 : 0) + (hard ? 2 : 0)));
}

// The block is copied in even for a read, so bytes the driver does not fill come back as the
// caller had them. The segment is freed before returning, which leaves AX untouched.
uint16_t TFossilStream::blockcall(uint8_t function, void* block, int32_t blocklen, bool copyback)
{
  if (blocklen <= 0) return 0;
  auto seg = driver_->dosalloc(static_cast<uint32_t>(blocklen));
  if (!seg) return 0;
  driver_->copytodos(*seg, block, static_cast<uint32_t>(blocklen));
  // The count travels in CX, 16 bits wide, so one call can name at most 65535 bytes.
  regs_.ecx = static_cast<uint32_t>(blocklen);
  regs_.es = *seg;
  regs_.edi = 0;
  call(function);
  if (copyback) driver_->copyfromdos(*seg, block, static_cast<uint32_t>(blocklen));
  driver_->dosfree(*seg);
  return regs_.ax();
}

void TFossilStream::readblock(void* block, int32_t blocklen, int32_t& reads)
{
  // The cap keeps a driver's larger AX from claiming bytes that were never copied into the block.
  reads = std::min<int32_t>(blockcall(0x18, block, blocklen, true), std::max(blocklen, 0));
}

void TFossilStream::sendblock(const void* block, int32_t blocklen, int32_t& written)
{
  // blockcall() takes a writable block because it can copy back, so the caller's const data is
  // duplicated first.
  std::vector<uint8_t> copy(static_cast<const uint8_t*>(block),
                            static_cast<const uint8_t*>(block) + std::max(blocklen, 0));
  written = std::min<int32_t>(blockcall(0x19, copy.data(), blocklen, false), std::max(blocklen, 0));
}

void TFossilStream::getbufferstatus(int32_t& infree, int32_t& outfree, int32_t& inused,
                                    int32_t& outused)
{
  // Starts as zeros, so when no memory can be had all four counts come out as 0.
  uint8_t rec[inforecordsize] = {};
  blockcall(0x1B, rec, inforecordsize, true);
  uint16_t isize = get16(rec + 8), ifree = get16(rec + 10);
  uint16_t osize = get16(rec + 12), ofree = get16(rec + 14);
  infree = ifree;
  // The driver reports size and free space; a size of 8192 with 8000 free means 192 bytes waiting.
  inused = isize - ifree;
  outfree = ofree;
  outused = osize - ofree;
}

std::string TFossilStream::getdriverinfo()
{
  uint8_t rec[inforecordsize] = {};
  blockcall(0x1B, rec, inforecordsize, true);
  // Offset at 4, segment at 6: F000h * 16 + 0 gives F0000h, where the serial driver keeps its
  // text.
  uint32_t linear = static_cast<uint32_t>(get16(rec + 6)) * 16 + get16(rec + 4);
  return driver_->dosstring(linear);
}

int32_t TFossilStream::charcount()
{
  int32_t infree, outfree, inused, outused;
  getbufferstatus(infree, outfree, inused, outused);
  return inused;
}

bool TFossilStream::sendchar(char c)
{
  int32_t written = 0;
  sendwait(&c, 1, written, {});
  return written == 1;
}

void TFossilStream::sendwait(const void* block, int32_t blocklen, int32_t& written,
                             const SliceProc& slice)
{
  const auto* p = static_cast<const uint8_t*>(block);
  int32_t rest = blocklen;
  // The bound counts tries, not time: 115200 / 8 = 14400, and the test after the decrement allows
  // one more round. The loop has no pause of its own; any pacing comes from slice.
  int32_t tries = getbpsrate() / 8;
  // The test stands at the end, so the block is offered once even without a carrier.
  do {
    int32_t w = 0;
    sendblock(p + (blocklen - rest), rest, w);
    rest -= w;
    --tries;
    if (rest != 0 && slice) slice();
  } while (rest > 0 && carrier() && tries >= 0);
  written = blocklen - rest;
}

// ---------------------------------------------------------------------------
// The driver on a serial stream.

SerialFossilDriver::SerialFossilDriver()
{
  // The identification text the information call points to.
  static const char ident[] = "Dunrik FOSSIL on termios";
  // sizeof includes the closing zero that dosstring() stops at. The address lies above the A0000h
  // limit of dosalloc(), so no allocated block overlaps the text.
  std::memcpy(dosmemory(0xF0000), ident, sizeof ident);
}

SerialFossilDriver::~SerialFossilDriver() = default;

void SerialFossilDriver::intr14(FossilRegs& regs)
{
  const uint8_t fn = regs.ah();
  const int port = regs.dx();
  if (fn == 0x04) {
    // Initialising the same port again keeps the open line and its settings. For another port the
    // new line is opened first and replaces the old one only on success; after a failure the old
    // line stays in place.
    if (!line_ || port_ != port) {
      auto s = std::make_unique<tSerialStream>();
      if (!s->open(static_cast<uint8_t>(port + 1), 57600, 8, 'N', 1)) {
        lasterror_ = s->errorstr;
        regs.setax(0);
        return;
      }
      line_ = std::move(s);
      port_ = port;
    }
    regs.setax(0x1954);
    regs.ebx = (regs.ebx & 0xFFFF0000u) | 0x051B;  // revision 5, highest function 1Bh
    return;
  }
  if (!line_ || port != port_) {
    regs.setax(0);
    return;
  }
  tSerialStream& s = *line_;
  switch (fn) {
    case 0x00: {  // set line
      static const int32_t speeds[8] = {19200, 38400, 300, 600, 1200, 2400, 4800, 9600};
      uint8_t p = regs.al();
      // Even parity needs both bits, odd only the lower one; 10h alone is read as no parity.
      char parity = (p & 0x18) == 0x18 ? 'E' : (p & 0x18) == 0x08 ? 'O' : 'N';
      s.setline(speeds[p >> 5], parity, static_cast<uint8_t>(5 + (p & 3)), (p & 4) ? 2 : 1);
      // Setting the line answers with the same status word as function 03h.
      [[fallthrough]];
    }
    case 0x03: {  // status
      uint8_t ah = (s.charavail() ? 0x01 : 0) | (s.readytosend(1) ? 0x60 : 0);
      uint8_t al = 0x08 | (s.carrier() ? 0x80 : 0);
      regs.setahal(ah, al);
      break;
    }
    case 0x02:  // receive with wait
      regs.setahal(0, static_cast<uint8_t>(s.getchar()));
      break;
    case 0x05:  // deinitialise
      line_.reset();
      port_ = -1;
      break;
    case 0x06: s.setdtr(regs.al() != 0); break;
    case 0x09: s.purgeoutbuffer(); break;
    case 0x0A: s.purgeinbuffer(); break;
    case 0x0F: break;  // the serial line has no flow control to choose
    case 0x18: {  // read block, no wait
      uint8_t* dst = dosmemory(static_cast<uint32_t>(regs.es) * 16 + regs.di());
      // The stream's readblock() waits for the full length, so the request is cut to what has
      // arrived: CX = 100 with 30 bytes waiting reads 30.
      int32_t n = std::min<int32_t>(regs.cx(), s.charcount());
      int32_t got = 0;
      if (n > 0) s.readblock(dst, n, got);
      regs.setax(static_cast<uint16_t>(got));
      break;
    }
    case 0x19: {  // write block, no wait
      const uint8_t* src = dosmemory(static_cast<uint32_t>(regs.es) * 16 + regs.di());
      int32_t infree, outfree, inused, outused;
      s.getbufferstatus(infree, outfree, inused, outused);
      // Offering no more than the free room avoids a wait. The shortfall shows in AX, and
      // sendwait() offers the rest again.
      int32_t n = std::min<int32_t>(regs.cx(), outfree), w = 0;
      if (n > 0) s.sendblock(src, n, w);
      regs.setax(static_cast<uint16_t>(w));
      break;
    }
    case 0x1B: {  // driver information
      int32_t infree, outfree, inused, outused;
      s.getbufferstatus(infree, outfree, inused, outused);
      uint8_t rec[24] = {};
      put16(rec, 24);
      rec[2] = 5;
      rec[3] = 1;
      put16(rec + 4, 0);       // identification: F000:0000
      put16(rec + 6, 0xF000);
      put16(rec + 8, static_cast<uint16_t>(infree + inused));
      put16(rec + 10, static_cast<uint16_t>(infree));
      // Size and free count are both capped to fit 16 bits, so their difference cannot go
      // negative: 70000 free and 10 used are reported as FFFFh twice, which reads as 0 used.
      put16(rec + 12, static_cast<uint16_t>(std::min(outfree + outused, 0xFFFF)));
      put16(rec + 14, static_cast<uint16_t>(std::min(outfree, 0xFFFF)));
      rec[16] = 80;
      rec[17] = 25;
      // A caller with a shorter buffer gets only the first CX bytes of the record, and AX tells
      // how many.
      int32_t n = std::min<int32_t>(regs.cx(), 24);
      std::memcpy(dosmemory(static_cast<uint32_t>(regs.es) * 16 + regs.di()), rec,
                  static_cast<std::size_t>(n));
      regs.setax(static_cast<uint16_t>(n));
      break;
    }
    default: break;
  }
}

void setfossildriverfactory(std::function<std::shared_ptr<FossilDriver>()> make)
{
  factory() = std::move(make);
}

std::shared_ptr<FossilDriver> makefossildriver()
{
  if (factory()) return factory()();
  return std::make_shared<SerialFossilDriver>();
}

}  // namespace dunrik
