// The Fido converter "Tulvo": ZConnect buffers to FidoNet packets of type
// 2+ (netmail, echomail, file requests) and received packets back into a
// ZConnect buffer.
//
// One run: the caller fills TulvoOptions and calls convert(options) (the
// command-line tool parses its arguments into the options first). The run
// keeps everything it works with in a tulvo::TulvoRun of its own, so two
// runs in one process never see each other's settings or results.
//
// A fatal error (missing input, a bad output name, a bad address, an
// incomplete call) raises TulvoException (a ConvertError, exit code 1): the
// tool writes it and ends with exit code 1, the program's callers get it
// as an exception and report a failed conversion. A damaged packet or a
// buffer the converter cannot read to its end is no exception: it is
// reported, and the run's result says so.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "convert/converterror.h"
#include "base/resource.h"
#include "msgformat/addresstext.h"

namespace dunrik {

class TulvoException : public ConvertError {
 public:
  using ConvertError::ConvertError;
};

// The call lacks files or addresses, or the help page was asked for: the
// tool shows its help page.
class TulvoHelp : public TulvoException {
 public:
  TulvoHelp() : TulvoException(getres2(3703, 12)) {}
};

namespace tulvo {

// The product code the program's packets and Fido mailer name by default,
// and the version word (major in the high byte).
inline constexpr uint8_t kDefaultProdCode = 0xFE;
extern const uint16_t version;
// The program named in the PID line when a message has no "MAILER".
extern const char* const kPidProgram;

// One board-level entry of "TULVO.CFG".
struct BrettH {
  std::string box;    // the server's address "zone:net/node"
  std::string brett;  // the board prefix
};
inline constexpr size_t kMaxBrettH = 20;

// Kept Via lines of the message being converted (at most 100).
inline constexpr size_t kMaxVia = 100;

}  // namespace tulvo

// The settings of one run.
struct TulvoOptions {
  int32_t direction = 0;        // 1 ZConnect to FTN, 2 FTN to ZConnect; anything
                                // else is logged and converts nothing
  std::string infile;           // input file (direction 2: may hold wildcards)
  std::string outfile;          // output file
  std::string fromadr;          // own address zone:net/node.point (direction 1)
  std::string toadr;            // the link's address (direction 1)
  // Board level such as "/FIDO/". Empty: the table bretths, which is read
  // from "TULVO.CFG" of the current directory when it is empty too; without
  // that file "/FIDO/".
  std::string bretter;
  std::vector<tulvo::BrettH> bretths;
  bool adr3d = false;           // 3-D addresses through the fake net
  uint16_t fakenet = 0;
  std::string ppassword;        // packet password of the packets written, at most 8 characters
  uint8_t prodcode = tulvo::kDefaultProdCode;
  bool localintl = true;        // INTL for netmail within a zone above 6
  bool dorequest = false;       // file-request messages to the request file
  bool delempty = false;        // drop empty received messages
  bool keepvia = false;         // keep Via lines
  // true: running as the command-line tool (progress and reports on the
  // console); false: inside the program (error boxes, and the progress in
  // the caller's box through display, whose top-left corner is x, y).
  bool commandline = false;
  int x = 1, y = 1;
  std::function<void(int x, int y, const std::string& text)> display;
};

struct TulvoResult {
  int32_t messages = 0;  // messages converted
  // A received packet was damaged, or a buffer could not be converted to
  // its end.
  bool damaged = false;
};

// One conversion. Raises TulvoException (or another ConvertError) on a
// fatal error; the options are only read.
TulvoResult convert(const TulvoOptions& options);

namespace tulvo {

// What one run works with: its options, the parsed own and link address,
// whether a directory "BAD" exists, and its result (_result 1 after a
// damaged packet or a stopped run).
struct TulvoRun : TulvoOptions {
  TulvoRun() = default;
  explicit TulvoRun(const TulvoOptions& o) : TulvoOptions(o) {}
  FidoAdr _from, _to;
  bool baddir = false;
  int32_t _result = 0;

  // Progress output inside the program; nothing without a display.
  void mwrt(int x, int y, const std::string& text) const
  {
    if (display) display(x, y, text);
  }
};

// --- addresses
// name@zone:net/node.point, where name, zone and point may be missing.
void splitfido(std::string_view adr, FidoAdr& frec);
// "zone:net/node" (zone left out when 0) and ".point" when withpoint and
// the point is not 0.
std::string fidoadrtext(const FidoAdr& a, bool withpoint);

// --- the frame (tulvo_main.cpp)
// The whole "TULVO.CFG" of the current directory appended to table (up to
// kMaxBrettH entries); false when there is no such file.
bool readtulvocfg(std::vector<BrettH>& table);
// The switches and positional arguments (args without the tool name) into
// o; warnings go to the console. Reads "TULVO.CFG" as convert() would when
// no board level is given. "-?" raises TulvoHelp.
void getpar(const std::vector<std::string>& args, TulvoOptions& o);
// Tests input and output names (and the addresses' presence for direction
// 1); sets baddir.
void testfiles(TulvoRun& r);
// Parses fromadr and toadr into _from and _to.
void testadr(TulvoRun& r);
// The help page's lines, LF-ended.
std::string helptext();
// Moves a damaged packet into "BAD" as name.000 ... name.FFF.
void movetobad(const TulvoRun& r, const std::string& fn);
// Converts every packet matching infile; returns the message count.
int32_t fidoz(TulvoRun& r);

// --- the conversions
// ZConnect buffer infile to packet outfile; returns the message count.
int32_t tulvoproc(TulvoRun& r);
// One packet into outfile (appended when append and it exists); returns
// its message count, or 0 when it was damaged (then _result is 1).
int32_t fidozfile(TulvoRun& r, const std::string& fn, bool append);

// The request file of a link: net and node as four hexadecimal digits
// each and ".REQ".
std::string requestfilename(const FidoAdr& link);
// A packed message date ("04 Mar 01  09:07:22", or with a weekday, "Sun  4
// Mar 01 09:07") as yymmddhhmm.
std::string fzdate(const std::string& d);

}  // namespace tulvo
}  // namespace dunrik
