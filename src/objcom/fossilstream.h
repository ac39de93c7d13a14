// TFossilStream: the line through a FOSSIL driver. Every operation is one
// driver call (interrupt 14h with the port in DX) or a short sequence of
// them; the encodings of the calls are this class's, the driver behind the
// FossilDriver interface is exchangeable:
//   SerialFossilDriver  answers the calls with a tSerialStream (this is how
//                       FOSSIL connection strings work on Linux);
//   a recording fake in the tests checks the encodings.
// Block transfers go through the driver's conventional memory, one block
// allocated and freed per call; when none can be had, nothing is moved.
// The owner calls close() before freeing the stream (the destructor does
// not close, so that dontclose can leave the driver initialised).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "objcom/commstream.h"

namespace dunrik {

class tSerialStream;

// The register set of a real-mode interrupt call.
struct FossilRegs {
  uint32_t edi = 0, esi = 0, ebp = 0, reserved = 0, ebx = 0, edx = 0, ecx = 0, eax = 0;
  uint16_t flags = 0, es = 0, ds = 0, fs = 0, gs = 0, ip = 0, cs = 0, sp = 0, ss = 0;

  uint16_t ax() const { return static_cast<uint16_t>(eax); }
  uint8_t ah() const { return static_cast<uint8_t>(eax >> 8); }
  uint8_t al() const { return static_cast<uint8_t>(eax); }
  uint16_t bx() const { return static_cast<uint16_t>(ebx); }
  uint16_t cx() const { return static_cast<uint16_t>(ecx); }
  uint16_t dx() const { return static_cast<uint16_t>(edx); }
  uint16_t di() const { return static_cast<uint16_t>(edi); }
  void setax(uint16_t v) { eax = (eax & 0xFFFF0000u) | v; }
  void setahal(uint8_t h, uint8_t l) { setax(static_cast<uint16_t>(h << 8 | l)); }
};

// A FOSSIL driver: interrupt 14h and the conventional memory its block
// calls read and write. The memory is a model of the first megabyte; a
// driver may limit how much of it can be allocated.
class FossilDriver {
 public:
  FossilDriver();
  virtual ~FossilDriver() = default;
  FossilDriver(const FossilDriver&) = delete;
  FossilDriver& operator=(const FossilDriver&) = delete;

  virtual void intr14(FossilRegs& regs) = 0;

  // Allocates size bytes of conventional memory: the real-mode segment, or
  // nothing when the memory is exhausted.
  std::optional<uint16_t> dosalloc(uint32_t size);
  void dosfree(uint16_t segment);
  void copytodos(uint16_t segment, const void* data, uint32_t size);
  void copyfromdos(uint16_t segment, void* data, uint32_t size) const;
  // The zero-terminated text at a real-mode address (segment * 16 + offset).
  std::string dosstring(uint32_t linear) const;
  uint8_t* dosmemory(uint32_t linear) { return memory_.data() + (linear & 0xFFFFF); }

  // Bytes of conventional memory that may still be allocated.
  void setdosfree(uint32_t bytes) { dosfree_ = bytes; }

 private:
  std::vector<uint8_t> memory_;
  std::vector<std::pair<uint16_t, uint32_t>> blocks_;  // segment, size
  uint32_t dosfree_ = 0x60000;
};

class TFossilStream : public TCommStream {
 public:
  explicit TFossilStream(std::shared_ptr<FossilDriver> driver);
  ~TFossilStream() override = default;

  bool open(uint8_t comport, int32_t baudrate, uint8_t databits, char parity,
            uint8_t stopbits) override;
  bool openkeep(uint8_t comport) override;
  bool openquick(int32_t handle) override;
  bool setline(int32_t bpsrate, char parity, uint8_t databits, uint8_t stopbits) override;
  void close() override;
  // Waits (bounded) until the status call reports a byte, then takes it
  // with the receive call.
  char getchar() override;
  bool charavail() override;
  bool readytosend(int32_t blocklen) override;
  bool carrier() override;
  void getmodemstatus(uint8_t& linestatus, uint8_t& modemstatus) override;
  void setdtr(bool state) override;
  void purgeoutbuffer() override;
  void purgeinbuffer() override;
  void setflow(bool softtx, bool softrx, bool hard) override;
  void readblock(void* block, int32_t blocklen, int32_t& reads) override;
  void sendblock(const void* block, int32_t blocklen, int32_t& written) override;
  void getbufferstatus(int32_t& infree, int32_t& outfree, int32_t& inused,
                       int32_t& outused) override;
  std::string getdriverinfo() override;
  int32_t charcount() override;
  bool sendchar(char c) override;
  // Offers the rest of the block again and again (calling slice between
  // tries) until all is taken, the carrier is gone, or bps / 8 + 1 tries
  // were made.
  void sendwait(const void* block, int32_t blocklen, int32_t& written,
                const SliceProc& slice) override;
  int32_t getbpsrate() override { return 115200; }
  int32_t gethandle() override { return fosport_; }

  // The parameter byte of the set-line call.
  static uint8_t lineparameter(int32_t bpsrate, char parity, uint8_t databits, uint8_t stopbits);

  FossilDriver& driver() { return *driver_; }

 private:
  void call(uint8_t ah, uint8_t al = 0);
  // One block call (read, write, information) through conventional memory;
  // the driver's AX, or 0 when no memory could be had.
  uint16_t blockcall(uint8_t function, void* block, int32_t blocklen, bool copyback);
  bool initialise(uint8_t port);

  std::shared_ptr<FossilDriver> driver_;
  uint8_t fosport_ = 0;
  FossilRegs regs_;
};

// Answers the FOSSIL calls with a serial stream on the port's device
// (driver port n is serial port n + 1).
class SerialFossilDriver : public FossilDriver {
 public:
  SerialFossilDriver();
  ~SerialFossilDriver() override;
  void intr14(FossilRegs& regs) override;
  // The error text of the last failed initialisation.
  const std::string& lasterror() const { return lasterror_; }

 private:
  std::unique_ptr<tSerialStream> line_;
  int port_ = -1;
  std::string lasterror_;
};

// The driver comminit() gives FOSSIL streams; a SerialFossilDriver unless
// a test installs another maker (an empty one restores the default).
void setfossildriverfactory(std::function<std::shared_ptr<FossilDriver>()> make);
std::shared_ptr<FossilDriver> makefossildriver();

}  // namespace dunrik
