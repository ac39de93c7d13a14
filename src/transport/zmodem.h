// TZModemObj: the ZModem engine. Sends and receives files over an open
// TCommStream and reports progress to a TProgressOutput; the generic mailer
// and the Fido WaZOO session use it.
//
// This header offers the protocol's constants, the pure wire encoders
// (hex and binary headers, escaped data subpackets with CRC-16 or CRC-32),
// the date and name helpers of the file header, and the engine. The engine
// reads the line through a small read-ahead of its own (so the stream is
// asked once per burst, not once per byte) and writes through an output
// queue that is handed to the stream before every wait and every pause.
//
// Time is counted in ticks of 1/18.2 s on the platform clock, so tests run
// the protocol's 10-second time-outs and half-second pauses on a FakeClock.
// The line and the sink are not owned and must outlive the object.
//
// Received files keep to the receive directory: a peer's file name is
// reduced to a plain name (zsafename) before it reaches the file system.
// Waits are bounded by the protocol's time-outs; session restarts, repeated
// offers, ZNAK/ZRPOS storms and the closing ZFIN exchange are bounded by
// counts, so a peer that keeps talking cannot hold the netcall forever. A
// peer that stays silent for the line's time-out (iotimeout()) after it was
// last heard or last sent data to counts as gone: every later read ends as
// a lost carrier, so the retries of the protocol do not add up beyond it.
//
// A file counts as sent only once the receiver confirmed it after its end
// (the ZRINIT that answers ZEOF): onsent hears of it before anything else
// happens. A resume is offered only for a file this side began to send in
// an earlier attempt and noted in its record of begun uploads (same path,
// size and modification time); a new upload is offered plainly, and a
// receiver that answers it with a position past 0 holds bytes that are
// not this file's, so the file is not sent.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "transport/netcall.h"
#include "objcom/commstream.h"
#include "platform/clock.h"

namespace dunrik {

// Wire characters.
constexpr uint8_t ZPAD = '*';
constexpr uint8_t ZDLE = 0x18;
constexpr uint8_t CAN = 0x18;
constexpr uint8_t ZBIN = 'A';
constexpr uint8_t ZHEX = 'B';
constexpr uint8_t ZBIN32 = 'C';
constexpr uint8_t ZCRCE = 'h';
constexpr uint8_t ZCRCG = 'i';
constexpr uint8_t ZCRCQ = 'j';
constexpr uint8_t ZCRCW = 'k';
constexpr uint8_t ZRUB0 = 'l';
constexpr uint8_t ZRUB1 = 'm';
constexpr uint8_t XON = 0x11;
constexpr uint8_t XOFF = 0x13;
// Receiver capabilities (ZF0 of ZRINIT).
constexpr uint8_t CANFDX = 0x01;
constexpr uint8_t CANOVIO = 0x02;
constexpr uint8_t CANBRK = 0x04;
constexpr uint8_t CANFC32 = 0x20;
constexpr uint8_t ESCCTL = 0x40;   // the receiver wants every control character escaped
// ZF0 of ZSINIT: the sender wants every control character escaped.
constexpr uint8_t TESCCTL = 0x40;
// ZF0 of ZFILE: resume an interrupted file.
constexpr uint8_t ZCRESUM = 3;

// Frame types.
enum : int16_t {
  ZRQINIT = 0, ZRINIT, ZSINIT, ZACK, ZFILE, ZSKIP, ZNAK, ZABORT, ZFIN, ZRPOS,
  ZDATA, ZEOF, ZFERR, ZCRC, ZCHALLENGE, ZCOMPL, ZCAN, ZFREECNT, ZCOMMAND, ZSTDERR,
};

// Results of the reading routines that are not data bytes or frame types.
constexpr int16_t ZERROR = -1;
constexpr int16_t ZTIMEOUT = -2;
constexpr int16_t ZCARRIER = -3;
constexpr int16_t GOTCAN = 0x110;
constexpr int16_t GOTOR = 0x100;
constexpr int16_t GOTCRCE = GOTOR | ZCRCE;
constexpr int16_t GOTCRCG = GOTOR | ZCRCG;
constexpr int16_t GOTCRCQ = GOTOR | ZCRCQ;
constexpr int16_t GOTCRCW = GOTOR | ZCRCW;

// The four bytes of a header: as a position least significant first; as
// flags ZF0 is byte 3, ZF1 byte 2, ZF2 byte 1, ZF3 byte 0.
using hdrtype = std::array<uint8_t, 4>;
constexpr int ZF0 = 3, ZF1 = 2, ZF2 = 1, ZF3 = 0;
constexpr int ZP0 = 0, ZP1 = 1, ZP2 = 2, ZP3 = 3;

int32_t hdrpos(const hdrtype& h);
hdrtype poshdr(int32_t pos);

// The debug name of a header type or reader result ("ZRINIT", or
// "unknown type: 42").
std::string zframename(int type);

constexpr std::size_t zbufsize = 8192;   // data of one subpacket at most
constexpr std::size_t zdiskbuf = 32768;  // write-behind buffer of a received file

// Wire encoders: each appends to out.
// A hex header: "**" ZDLE "B", type, the four bytes and the CRC-16 in
// lower-case hex, CR LF, and XON unless the type is ZFIN or ZACK.
void zhexheader(std::string& out, int type, const hdrtype& hdr);

// The escaping writer; remembers the last byte put on the line, because a
// CR is escaped only after "@". With escapectl (the peer asked for it)
// every control character, with or without the high bit, is escaped.
class ZEscaper {
 public:
  void put(std::string& out, uint8_t b);
  void putraw(std::string& out, uint8_t b)
  {
    out.push_back(static_cast<char>(b));
    lastsent = b;
  }
  uint8_t lastsent = 0;
  bool escapectl = false;
};
// A binary header ("*" ZDLE "A" with CRC-16, or "C" with CRC-32).
void zbinheader(std::string& out, ZEscaper& esc, int type, const hdrtype& hdr, bool crc32);
// A data subpacket: the bytes escaped, ZDLE and the frame end, the CRC.
void zsubpacket(std::string& out, ZEscaper& esc, const uint8_t* data, std::size_t len,
                uint8_t frameend, bool crc32);

// The date field of the file header: the packed DOS date-time (local time)
// as octal seconds since 1970 with a leading "0", and back.
std::string z_tounixdate(uint32_t ftime);
uint32_t z_fromunixdate(std::string_view text);

// A file name offered by a peer, made a plain name for the receive
// directory: its last component (after the last ":", "\" or "/"), upper
// case, every character but letters, digits, ".", "_" and "-" turned into
// "_", no leading "." or "-"; empty, "." and ".." give "NONAME".
std::string zsafename(std::string_view offered);

// A write to a received file or a read of a sent one failed.
class EZModemIO : public ENetcall {
 public:
  using ENetcall::ENetcall;
};

class TZModemObj {
 public:
  TZModemObj(TCommStream* commobj, TProgressOutput* progress);
  ~TZModemObj();
  TZModemObj(const TZModemObj&) = delete;
  TZModemObj& operator=(const TZModemObj&) = delete;

  // Sends one file (an empty name only ends the batch); with lastfile the
  // session is closed afterwards. True when the file went through or the
  // session ended in order.
  bool send(const std::string& pathname, bool lastfile);
  // The last send failed because the receiver skipped the file.
  bool skipped = false;
  // Called with the path given to send() the moment the receiver confirms
  // the file whole, before the session goes on (empty: nobody).
  std::function<void(const std::string&)> onsent;
  // The record of uploads begun and not yet confirmed (a Linux path; a
  // line per file: path, size, modification time). Empty: none is kept,
  // and no file is offered for resuming.
  std::string sentrecord;
  // Receives a batch into the directory path; appends the full name of
  // every file received or found complete. True when the session ended in
  // order.
  bool receive(const std::string& path, std::vector<std::string>& filelist);
  // Called with the full name of each file received or found complete,
  // before the sender is told so (empty: nobody).
  std::function<void(const std::string&)> onreceived;

  // The console keyboard as the transfer polls it: consumes waiting keys
  // and answers true when one of them was Escape. Empty: no keyboard.
  std::function<bool()> escapepressed;

  bool makecrc32 = true;     // offer and accept CRC-32
  bool recoverallow = true;  // the receiver resumes or skips existing files

  // Progress and the current state, as the display shows them.
  int32_t transfersize = 0;
  int32_t transfercount = 0;
  int32_t transferbytes = 0;
  std::string transfername;
  std::string transferpath;
  std::string transfercheck;
  std::string transfermessage;
  uint16_t transfertotaltime = 0;
  uint16_t transferblocksize = 0;
  uint16_t transfererror = 0;
  int32_t transfertime = 0;
  // 0 new file, 1 continued or resumed, 2 existing file replaced.
  uint8_t fileaddition = 1;

  // --- Byte level, headers and subpackets (used by both directions; open
  // for the tests that drive them on a scripted line).
  int32_t zticks();
  int16_t z_getbyte(int32_t ticks);
  int16_t z_qk_read();
  int16_t z_timedread();
  int16_t z_getzdl();
  int16_t z_gethex();
  int16_t z_getheader(hdrtype& hdr);
  int16_t rz_receivedata(uint8_t* buffer, std::size_t maximum);
  void z_sendhexheader(int type, const hdrtype& hdr);
  void sz_sendbinaryheader(int type, const hdrtype& hdr);
  void sz_senddata(const uint8_t* buf, std::size_t length, uint8_t frameend);
  void z_sendcan();
  void z_putstring(const std::string& s);
  // Hands the output queue to the line.
  void z_flush();
  // Flushes, then waits ms milliseconds.
  void z_pause(int ms);
  void purgein();
  bool carrier();
  // The peer was heard from (or had data to take): its silence counts anew.
  void z_heard();
  bool escape();

  int16_t rxtimeout = 180;
  int16_t rxtype = 0;
  uint8_t rxframeind = 0;
  int32_t rxpos = 0;
  hdrtype rxhdr{};
  hdrtype txhdr{};
  bool send32crc = false;
  uint16_t rxcount = 0;
  std::string attn;
  std::vector<uint8_t> secbuf = std::vector<uint8_t>(zbufsize + 1);
  uint16_t rxbuflen = 0;
  int32_t txpos = 0;
  std::string fname;
  uint32_t ftime = 0;
  int32_t fsize = 0;

 private:
  // Receiver.
  int16_t rz_initreceiver();
  int16_t rz_getheader();
  int16_t rz_receivefile();
  int16_t rz_receivebatch(std::vector<std::string>& filelist);
  void rz_ackbibi();
  void rz_savetodisk(int32_t& n);
  bool rz_closeoutfile();
  // Sender.
  int16_t sz_getreceiverinfo();
  int16_t sz_sendfile();
  int16_t sz_sendfiledata();
  int16_t sz_syncwithreceiver();
  void sz_endsend();
  bool z_findfile(const std::string& path);
  uint32_t z_filecrc32();
  // The receiver confirmed the file whole.
  void sz_confirmed();

  // Progress.
  void startproc();
  void dispproc();
  void endproc();
  void report();
  void debug(const std::string& s, int level);

  // Line.
  bool fill();
  int16_t takebyte();

  TCommStream* fcommobj_;
  TProgressOutput* fprogressoutput_;
  MonoTime unitstart_;
  MonoTime elapsedsec_;
  std::string txq_;
  ZEscaper esc_;
  std::vector<uint8_t> rxahead_;
  std::size_t rxhead_ = 0, rxtail_ = 0;
  int32_t lasterrorcount_ = 0;
  MonoTime heard_{};
  bool gone_ = false;  // silent for the line's time-out

  // Receiver state.
  int16_t tryzhdrtype_ = ZRINIT;
  // The offer last answered with ZSKIP, and whether a repeat of it has
  // been let pass: the sender may repeat an offer (after a stale answer)
  // while our ZSKIP is on its way, and a second ZSKIP would skip its next
  // file.
  std::string skippedoffer_;
  bool repeatpassed_ = false;
  int32_t filestart_ = 0;
  uint8_t zconv_ = 0;
  std::string zrxpath_;
  int outfile_ = -1;
  bool outwritten_ = false;  // the current step opened a file
  std::string outname_;
  std::vector<uint8_t> diskbuffer_;
  std::size_t bufferpos_ = 0;

  // Sender state.
  int infile_ = -1;
  std::vector<uint8_t> txbuf_ = std::vector<uint8_t>(zbufsize + 1);
  uint16_t fheaderlen_ = 0;
  std::string sendpath_;  // the path given to send()
  std::string attempt_;   // the file's line in the record (empty: none fits)
  bool resuming_ = false; // offered for resuming an attempt of the record
};

}  // namespace dunrik
