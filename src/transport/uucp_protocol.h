// The UUCP file-exchange engine that runs after the handshake: as master it
// works through the command file of queued jobs (S, E, R), hands the master
// role over ("H"), and as slave answers the remote's commands and receives
// its files until the remote hangs up. It keeps the transfer figures and
// drives the transfer display.
//
// A packet protocol derives from TUUCProtocolSimple and supplies the four
// transfer operations and, where it needs them, start and end:
//
//   initprotocol()        start on the line right after the handshake;
//                         false: no exchange is possible
//   exitprotocol()        shut down; called once after a successful start,
//                         also when a phase raised an exception
//   sendcommand(s)        send one command string with the protocol's own
//                         framing; failure raises
//   getcommand()          wait (bounded by the netcall timer) for the next
//                         command and return it without framing
//   sendfile(f, pos)      send the open file from its current position
//                         (already pos) to its end and the end mark;
//                         fileadvance() per block, fileerror() per error
//                         overcome; failure raises
//   recfile(f)            receive one file into the open, empty file up to
//                         the end mark; fileadvance() per block written,
//                         fileerror() per error overcome; failure raises
//
// Protocols may also call filerestart() (a file starts over) and
// showpacketsize(). The engine never touches the line itself. Protocols
// are made by createuucprotocol() (uucp_protocols.h).
#pragma once

#include <cstdint>
#include <sys/types.h>

#include <cstdio>
#include <map>
#include <string>

#include "transport/uucp_cmd.h"
#include "transport/uucp_netcall.h"

namespace dunrik {

// A local file of a transfer (binary, unbuffered by us). Not copyable.
class TUUCPFile {
 public:
  TUUCPFile() = default;
  ~TUUCPFile();
  TUUCPFile(const TUUCPFile&) = delete;
  TUUCPFile& operator=(const TUUCPFile&) = delete;

  // The file name in the program's spelling (mapped through dospath()).
  bool openread(const std::string& name);
  // Creates the file empty (truncating an existing one).
  bool create(const std::string& name);
  // Creates a new file that must not exist yet (0600).
  bool createnew(const std::string& name);
  bool isopen() const { return fd_ >= 0; }
  const std::string& name() const { return name_; }
  // Bytes read (0 at the end); throws EUUCProtFile on a read error.
  int32_t read(void* buf, int32_t n);
  // Writes all n bytes; throws EUUCProtFile on failure.
  void write(const void* buf, int32_t n);
  void seek(int64_t pos);
  int64_t tell();
  // Cuts the file at the current position.
  void truncate();
  int64_t size();
  bool eof();
  void close();
  // Closes and deletes the file.
  void erase();

 private:
  // Opens through the file interface; false when it cannot.
  bool openfd(const std::string& name, int flags, mode_t mode);
  int fd_ = -1;
  std::string name_;
};

class TUUCProtocol {
 public:
  explicit TUUCProtocol(TUUCPNetcall& netcall);
  virtual ~TUUCProtocol() = default;
  TUUCProtocol(const TUUCProtocol&) = delete;
  TUUCProtocol& operator=(const TUUCProtocol&) = delete;

  virtual int32_t runprotocol() = 0;

  // Opens a file to send: a spool name of a queued job (found beside the
  // command file), or a local path. name becomes the local path; type is
  // 0 (local file), 1 (data spool file) or 2 (other spool file).
  void assignup(TUUCPFile& f, std::string& name, int32_t& type);
  // Creates a file to receive: "D." and "X." names in the receive spool
  // under their mapped names, any other name under a free plain name in
  // the download directory. name becomes the local path. A spool file
  // never replaces another: when the mapped name is taken (two UUCP names
  // can map to one), the file is stored under the mapped name of a stand-in
  // UUCP name (stored()).
  void assigndown(TUUCPFile& f, std::string& name, int32_t& type);
  // Creates the execute file for the UUCP name in the receive spool, under
  // a free name.
  void assignexec(TUUCPFile& f, std::string& name);
  // The UUCP name a received file is known by in execute files: its
  // stand-in when it was stored under another name, else the name itself.
  std::string stored(const std::string& uucpname) const;
  // Makes a received execute file name its data files as stored.
  void pointtostored(const std::string& path);
  // The files being received are recorded in the receive spool, each
  // before its first byte, until they are whole (or removed): path starts
  // the record anew, or with also joins the files of the same transfer.
  // receivedwhole() closes the record.
  void receiving(const std::string& path, bool also);
  void receivedwhole();

 protected:
  TUUCPNetcall& fnetcall;
  TUUCPDisplay* fdialog;
  TCommStream& fcommobj;
  TTimer& ftimerobj;
  double total_start;
  int64_t total_size = 0;
  int32_t total_files = 0;
  int32_t total_errors = 0;

 private:
  // Creates a new spool file for the UUCP name: its mapped name, or that of
  // a stand-in when taken. Returns the UUCP name used.
  std::string createspool(TUUCPFile& f, const std::string& uucpname, bool execute, std::string& path);

  std::map<std::string, std::string> standin_;  // UUCP name -> stand-in, this call
};

class TUUCProtocolSimple : public TUUCProtocol {
 public:
  explicit TUUCProtocolSimple(TUUCPNetcall& netcall);
  ~TUUCProtocolSimple() override;

  // 0 master and slave phase ended well, 1 the slave phase failed, 2 the
  // master phase failed (no slave phase), 4 the protocol start failed.
  int32_t runprotocol() override;
  virtual bool initprotocol() { return true; }
  virtual void exitprotocol() {}
  virtual void sendcommand(const std::string& command) = 0;
  virtual std::string getcommand() = 0;
  virtual void sendfile(TUUCPFile& f, int32_t startpos) = 0;
  virtual void recfile(TUUCPFile& f) = 0;

  bool master();
  bool slave();
  // Reads up to ten commands; the first that begins with c.
  std::string repeatgetcommand(char c);
  void repeatsendfile(TUUCPFile& f, int32_t pos);
  void repeatrecfile(TUUCPFile& f);

  // Transfer figures and display.
  void filestart(const std::string& name, bool send, int64_t size);
  void filerestart();
  void fileadvance(const void* data, int32_t n);
  void fileerror() { ++file_errors; }
  void filedone();
  std::string file_str();
  void showpacketsize(int32_t psin, int32_t psout, bool forced);

  double file_start = 0;  // seconds since midnight
  int64_t file_pos = 0;
  int32_t file_type = 0;
  int32_t file_errors = 0;
  int32_t totalfiles() const { return total_files; }
  int64_t totalsize() const { return total_size; }

 private:
  void do_s(const TUUCPCommand& c, const std::string& line);
  void do_e(const TUUCPCommand& c, const std::string& line);
  void do_r(const TUUCPCommand& c, const std::string& line);
  void master_do_se(TUUCPFile& f, const std::string& line, const std::string& src,
                    const std::string& dest, int32_t size);
  void slave_do_se(const TUUCPCommand& c, bool exec);
  void do_h();
  // Sends a reply whose own failure is only logged.
  void replyquietly(const std::string& reply);
  // Reports a failure: netcall log "%" and an error line.
  void failure(const std::string& message);
};

// Removes the files a call cut off (killed) left received in part, as the
// record in the receive spool downspool names them (only files of
// downspool and of the download directory filepath), and the record.
void removepartialreceived(const std::string& downspool, const std::string& filepath);

// The kind of a data spool file from its first block, as shown.
std::string packettype(const void* data, int32_t n);

// Seconds since midnight, from the tick counter.
double uucpnow();

}  // namespace dunrik
