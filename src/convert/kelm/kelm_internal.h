// Shared state of the buffer checker's three parts: the frame (switches,
// files, report lines, statistics: kelm.cpp), the scan of the buffer
// (kelm_scan.cpp) and the checks and repairs of one header
// (kelm_checks.cpp). One Checker object is one run of the tool.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "convert/kelm/kelm.h"
#include "platform/dosfile.h"

namespace dunrik::kelm {

inline constexpr int kMaxLines = 256;    // header lines kept per message
inline constexpr int kHeaders = 24;      // names in the header index
inline constexpr int kBufSize = 16384;   // source read buffer and copy pieces

// The headers the checker knows. ampm: the kinds of message a header may
// appear in, bit 1 personal mail, bit 2 board message.
struct HeaderName {
  const char* name;
  bool multi;
  uint8_t ampm;
};
// Index 1 to kHeaders; entry 0 is unused (type 0 means "not known").
extern const std::array<HeaderName, kHeaders + 1> kHeaderIndex;
enum : int {
  hABS = 1, hANTWORTAN, hBET, hBEZ, hCRYPT, hDDA, hDISKUSSIONIN, hEB, hEDA, hEMP, hFILE, hLEN,
  hMID, hOEDA, hOAB, hPRIO, hROT, hTELEFON, hTRACE, hWAB, hOEM, hKOM, hKOP, hVER,
};
// The seven headers every message needs, in the order they are added.
inline constexpr std::array<int, 7> kStdHeaders = {hLEN, hABS, hBET, hEDA, hEMP, hMID, hROT};

// The number of a header name (upper case) in the index, 0 when unknown.
int headertype(const std::string& uppername);

struct Line {
  std::string text;  // without its line end; empty: removed
  int contpos = 1;   // 1-based start of the content (behind colon and blanks)
  int type = 0;      // header index number, 0 unknown or removed
  int64_t size = 0;  // bytes in the source, line end included
};

// One message header as read from the source.
struct Header {
  int64_t adr = 0;           // source position of its first byte
  int64_t hds = 0;           // bytes up to the end of its empty line
  std::vector<Line> lines;   // at most kMaxLines
  // Lines beyond the kept ones: not checked, but written again when the
  // header is rewritten, so that a repair loses none of them.
  std::vector<std::string> overflow;
  std::array<int, kHeaders + 1> hdfound{};  // lines of each known header
  bool lferror = false;      // a line ended in a bare LF or CR
  int64_t groesse = 0;       // body length from the first LEN line
  int lenpos = -1;           // index of the first LEN line
  std::string msgid;         // content of the first MID line
  bool modified = false;     // a report marked the message modified
  uint8_t dwnt = 0;          // net type of "X-DW-NTP" (40 counts as 0)

  // The body length as far as the message's extent goes (never negative).
  int64_t bodysize() const { return groesse < 0 ? 0 : groesse; }
};

// The tool's command line into options; the help page, a parameter error
// or a fatal error is written to out and raises ConvertError (exit code 2).
KelmOptions kelmoptions(const std::vector<std::string>& args, const KelmOutput& out, bool progress);

class Checker {
 public:
  // One run with the given options; its console text goes to out.
  Checker(const KelmOptions& options, const KelmOutput& out);
  Checker(const Checker&) = delete;
  Checker& operator=(const Checker&) = delete;

  KelmResult run();

 private:
  // ---- frame (kelm.cpp)
  // Writes the text, ends the run (ConvertError, exit code 2).
  [[noreturn]] void error(const std::string& txt);
  void ior();
  void iow();
  void checkpar();
  void initvar();
  void openfiles();
  void closefiles();
  void statistik();
  void wrproz(int64_t adr);
  void wr(const std::string& txt, bool modi);
  void warnung(const std::string& txt);
  void say(const std::string& s);  // to the console as it is
  void closeall();                  // every file, errors ignored

  // ---- scan (kelm_scan.cpp)
  bool readheader(int64_t adr, Header& hdp, int minstdh);
  void writeheader(DosFile& f, const Header& hdp);
  void setlen(int64_t newlen);
  void fmove(int64_t adr, int64_t size);
  void fmove2(int64_t adr, int64_t size);
  void copy(DosFile& to, int64_t adr, int64_t size);
  int64_t seekheader(int64_t adr);
  void checkrepair();
  void write0msg();
  int byteat(int64_t pos);  // -1 behind the end

  // ---- checks (kelm_checks.cpp)
  void checkcontents();
  void wrehd(int n);
  void removeline(int n);
  void setcontent(int n, const std::string& cont);
  void setzero(int n);
  void fldbezcheck(int n);
  void lencheck(int n);
  void komcheck(int n);
  void priocheck(int n);
  void telecheck(int n);
  void filecheck(int n);
  void midcheck(int n);
  void brettcheck(int n, bool relaxed);
  void checkempfempty(int n);
  void adrcheck(int n, bool relaxed);
  void datecheck(int n);
  void addline(int type, const std::string& txt);
  std::string content(int n) const;
  std::string hname(int n) const;

  // switches
  bool parlogfile_ = false, parkillmsg_ = false, parrep_ = false, parexact_ = false;
  bool parnowarn_ = false, parshowhd_ = false;
  // names: as shown (upper case) and as the files are reached
  std::string fi_, fo_, ferr_;
  std::string finame_, foname_, ferrname_;
  bool errfile_ = false;
  bool tempout_ = false;     // the destination is the temporary file
  bool createdfo_ = false;   // this run created the destination
  const KelmOutput& out_;
  bool prozent_ = false;
  bool logopen_ = false;
  DosFile f1_, f2_, f3_;
  TextFile logfile_;
  int64_t fsize_ = 0;
  int32_t msgs_ = 0, errmsgs_ = 0, warnungen_ = 0;
  std::string ww_, wwn_, wwnn_;
  bool newcheckmsg_ = true;
  int lastproz_ = 101;

  // scan state
  std::vector<char> buf_ = std::vector<char>(kBufSize);
  int64_t bufadr_ = -1;
  int64_t buflen_ = 0;
  std::vector<char> copybuf_ = std::vector<char>(kBufSize);
  Header hd0_, hd1_;
  int64_t adr0_ = 0, adr1_ = 0;
  uint8_t ampm_ = 0;  // kind of the message being checked
};

}  // namespace dunrik::kelm
