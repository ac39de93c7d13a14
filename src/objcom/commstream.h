// TCommStream: the one abstract line the netcall code talks to. A byte
// stream over a modem line, a TCP connection or a test line, with
// non-blocking tests (bytes waiting, room to send, carrier) and blocking
// reads and writes.
//
// Devices: tSerialStream (a termios serial device, serialstream.h),
// TFossilStream (FOSSIL calls behind a driver interface, fossilstream.h),
// TTcpStream (RAWIP and TELNET over TCP, tcpstream.h), all but the FOSSIL
// one built on TFdStream (fdstream.h). comminit() (connstring.h) makes the
// stream a connection string describes; its caller owns it, calls close()
// and frees it.
//
// Bounded waits: every operation that waits for the line (getchar, a
// readblock that waits for its bytes, a send waiting for room,
// flushoutbuffer) waits at most iotimeout() seconds (60 unless set) and
// never past the deadline an owner installs with setdeadline() (a netcall
// passes its timer), polling the idle routine of setidle() meanwhile. When
// the bound passes the wait raises ENetcallTimeout; when the carrier drops
// while a read waits for bytes that did not come, ENetcallHangup. The
// idle routine may raise ENetcallBreak (Esc). All waits run on the
// platform clock, so tests drive them with a FakeClock.
//
// Operations a device does not supply log "Method ... not overloaded"
// under "ObjCOM" and return a neutral value. Not copyable.
#pragma once

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>

#include "base/error.h"
#include "objcom/netcallerror.h"
#include "platform/clock.h"

namespace dunrik {

// The idle call of a long wait; may be empty where the caller allows.
using SliceProc = std::function<void()>;

// An operation the stream cannot do ("Invalid stream operation").
class ECommStreamError : public Error {
 public:
  using Error::Error;
};

enum class TConnType { cunknown, cserial, cfossil, crawip, ctelnet };

class TCommStream {
 public:
  TCommStream() = default;
  virtual ~TCommStream() = default;
  TCommStream(const TCommStream&) = delete;
  TCommStream& operator=(const TCommStream&) = delete;

  bool dontclose = false;  // close() leaves the driver initialised (FOSSIL)
  bool ignorecd = false;   // carrier() does not test the carrier signal
  bool initfailed = false; // the driver did not confirm its initialisation
  std::string errorstr;    // last error text of the device (at most 255)
  bool blockall = false;   // kept for the record layout; unused

  // The generic stream interface: read() takes count bytes through
  // readblock() and returns how many; seek() answers the position and
  // size queries (offset 0 from the current position or the end) with -1
  // and throws ECommStreamError "Invalid stream operation" for anything
  // else; write() sends through sendblock() and returns the count.
  enum SeekOrigin { sobeginning = 0, socurrent = 1, soend = 2 };
  int32_t read(void* buffer, int32_t count);
  int64_t seek(int64_t offset, int origin);
  int32_t write(const void* buffer, int32_t count);

  virtual bool openquick(int32_t handle);
  virtual bool open(uint8_t comport, int32_t baudrate, uint8_t databits, char parity,
                    uint8_t stopbits);
  virtual bool openkeep(uint8_t comport);
  virtual void getmodemstatus(uint8_t& linestatus, uint8_t& modemstatus);
  virtual bool initsucceeded();
  virtual bool setline(int32_t bpsrate, char parity, uint8_t databits, uint8_t stopbits);
  virtual int32_t getbpsrate();
  virtual bool charavail();
  virtual int32_t charcount();
  virtual char getchar();
  virtual void readblock(void* block, int32_t blocklen, int32_t& reads);
  virtual bool sendchar(char c);
  // Sends the text; with expectecho first drops what was received, then
  // waits up to 500 ms for the echo and leaves it in errorstr. True when the
  // echo equals the text.
  virtual bool sendstring(const std::string& temp, bool expectecho);
  virtual bool readytosend(int32_t blocklen);
  virtual void sendblock(const void* block, int32_t blocklen, int32_t& written);
  virtual void sendwait(const void* block, int32_t blocklen, int32_t& written,
                        const SliceProc& slice);
  virtual std::string getdriverinfo();
  virtual int32_t gethandle();
  virtual void close();
  virtual void getbufferstatus(int32_t& infree, int32_t& outfree, int32_t& inused,
                               int32_t& outused);
  virtual void purgeoutbuffer();
  virtual void purgeinbuffer();
  virtual void pausecom(bool closecom);
  virtual void resumecom(bool opencom);
  // Waits until at most one byte is left to send; ends at once when the
  // carrier is gone.
  virtual void flushoutbuffer(const SliceProc& slice);
  virtual bool carrier();
  virtual void setflow(bool softtx, bool softrx, bool hard);
  virtual void setdtr(bool state);

  // Bounds of the blocking waits (see the head of this file).
  void setiotimeout(double seconds) { iotimeout_ = seconds; }
  double iotimeout() const { return iotimeout_; }
  void setdeadline(std::function<MonoTime()> deadline) { deadline_ = std::move(deadline); }
  void setidle(SliceProc idle) { idle_ = std::move(idle); }

 protected:
  // Waits until ready() holds, within the bounds; calls the idle routine
  // between looks. With needcarrier a lost carrier ends the wait with
  // ENetcallHangup (ready() is asked first, so bytes that did arrive are
  // still taken).
  void waituntil(const std::function<bool()>& ready, bool needcarrier, bool forwrite = false);
  // Sleeps until something may have changed on the line, at most max. The
  // base sleeps briefly; descriptor streams poll their descriptor.
  virtual void waitevent(MonoDuration max, bool forwrite);
  // Logs that a device did not supply an operation.
  static void notoverloaded(const char* method);

 private:
  double iotimeout_ = 60;
  std::function<MonoTime()> deadline_;
  SliceProc idle_;
};

}  // namespace dunrik
