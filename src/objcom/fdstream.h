// TFdStream: a TCommStream over a file descriptor (a tty, a pty, a socket).
// Received bytes are moved from the descriptor into a receive ring of
// 8192 bytes whenever the stream is asked about them; sends go straight to
// the descriptor, whose kernel queue is the transmit buffer.
//
// Two receive rules: a full ring either drops its oldest unread bytes
// (overwriteoldest, for a source that cannot be held back) or leaves what
// does not fit in the kernel's queue (the default). Serial devices use the
// default too: the tty driver already buffers the line, so draining it into
// a full ring would only throw away bytes the kernel still holds for us.
//
// Carrier: the installed LineSignals when there is one (a test line's
// emulated modem), else the device's own (serialstream.h), else "the peer
// has not closed its end"; with the signal ignored (ignorecd), only the
// line's end once its last bytes are read. After the first failed write
// nothing more is written and the carrier counts as lost. A send that finds its descriptor
// hung up (or in error) with no room left ends with ENetcallHangup; one
// that makes no progress for the time-out ends with ENetcallTimeout.
//
// The stream owns its descriptor unless told otherwise and closes it in
// close() and on destruction.
#pragma once

#include <memory>
#include <optional>

#include "objcom/commstream.h"
#include "objcom/ringbuff.h"

namespace dunrik {

// The modem control lines of a line, where the device has none of its own
// (a pty, a socket pair): the emulated modem of a test line.
class LineSignals {
 public:
  virtual ~LineSignals() = default;
  virtual bool dcd() = 0;             // carrier detect, as the modem reports it
  virtual void setdtr(bool state) = 0;  // the program raises or drops DTR
};

class TFdStream : public TCommStream {
 public:
  static constexpr int32_t ringsize = 8192;

  TFdStream() { rx_.init(ringsize); }
  // Attaches to an open descriptor (made non-blocking); owned unless said.
  explicit TFdStream(int fd, bool owned = true);
  ~TFdStream() override;

  // Attaches to an open descriptor without programming it.
  bool openquick(int32_t handle) override;
  bool charavail() override;
  char getchar() override;
  // Takes blocklen bytes, waiting (bounded) until they are there.
  void readblock(void* block, int32_t blocklen, int32_t& reads) override;
  bool sendchar(char c) override;
  void sendblock(const void* block, int32_t blocklen, int32_t& written) override;
  void sendwait(const void* block, int32_t blocklen, int32_t& written,
                const SliceProc& slice) override;
  void getbufferstatus(int32_t& infree, int32_t& outfree, int32_t& inused,
                       int32_t& outused) override;
  void purgeinbuffer() override;
  void purgeoutbuffer() override;
  void pausecom(bool closecom) override;
  void resumecom(bool opencom) override;
  bool carrier() override;
  void setdtr(bool state) override;
  int32_t gethandle() override { return fd_; }
  std::string getdriverinfo() override { return "descriptor line"; }
  void close() override;

  void setsignals(std::shared_ptr<LineSignals> s) { signals_ = std::move(s); }
  bool isopen() const { return fd_ >= 0; }
  // Bytes taken from the descriptor since it was attached (before any
  // protocol filter, dropped ones included).
  int64_t totalreceived() const { return rxtotal_; }
  int fd() const { return fd_; }

 protected:
  void attach(int fd, bool owned);
  // Moves what the descriptor has into the ring.
  void pump();
  // Hands received bytes to the ring; protocol layers (telnet) filter here.
  virtual void received(const uint8_t* data, int32_t n);
  // Writes raw bytes, waiting (bounded) for room; returns the count
  // written, short only after a write error.
  int32_t writeraw(const uint8_t* data, int32_t n, const SliceProc& slice = {});
  // The device's own carrier when it has one; nullopt when it has none.
  virtual std::optional<bool> devicecarrier() { return std::nullopt; }
  virtual void devicedtr(bool) {}
  void waitevent(MonoDuration max, bool forwrite) override;
  // The peer closed its end (end of file, hang-up, write error).
  void setpeerclosed() { peerclosed_ = true; }
  bool peerclosed() const { return peerclosed_; }

  TRingBuffer rx_;
  bool overwriteoldest = false;

 private:
  int fd_ = -1;
  bool owned_ = true;
  bool issocket_ = false;
  bool istty_ = false;
  bool peerclosed_ = false;
  bool writefailed_ = false;
  bool paused_ = false;
  int64_t rxtotal_ = 0;
  std::shared_ptr<LineSignals> signals_;
};

}  // namespace dunrik
