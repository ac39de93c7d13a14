// The Fido converter "Tulvo": ZConnect buffers to FidoNet packets of type
// 2+ (netmail, echomail, file requests) and received packets back into a
// ZConnect buffer.
//
// The converter's settings are unit-wide variables: every entry
// (dotulvo, the command-line tool) restores them first with
// initvariables() and then fills them, so one run never inherits another's
// switches, except the product code, which stays once set.
//
// A fatal error (missing input, a bad output name, a bad address, an
// incomplete call) raises TulvoException: the tool writes it and ends with
// exit code 1, the program's callers get it as an exception and report a
// failed conversion. A damaged packet or a buffer the converter cannot
// read to its end is no exception: it is reported, and the run's result
// says so.
#pragma once

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "msgformat/addresstext.h"

namespace dunrik {

class TulvoException : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// One conversion inside the program (no windows of its own: the progress
// goes into the caller's box through tulvo::display).
//   dir     1 ZConnect to FTN, 2 FTN to ZConnect; anything else is logged
//           and converts nothing
//   ebene   board level such as "/FIDO/"; empty: "TULVO.CFG", else "/FIDO/"
//   in      input file (direction 2: may hold wildcards); out output file
//   from, to  own and link address (direction 1)
//   fnet    -1 no fake net, else the fake net (3-D addresses)
//   pwd     packet password; altpc a product code in hexadecimal, or empty
//   li      INTL for netmail within a zone above 6; via keep Via lines;
//   isreq   file-request messages to the request file; del drop empty
//           received messages
//   x, y    top-left corner of the caller's progress box (direction 2)
// Returns 0 on success, 1 when a received packet was damaged or had the
// wrong password, or when a buffer could not be converted to its end.
// Raises TulvoException on a fatal error.
int32_t dotulvo(int32_t dir, const std::string& ebene, const std::string& in, const std::string& out,
                const std::string& from, const std::string& to, int32_t fnet, const std::string& pwd,
                const std::string& altpc, bool li, bool via, bool isreq, bool del, int32_t x,
                int32_t y);

namespace tulvo {

// --- settings (initvariables restores the values shown)
extern bool commandline;        // false; true: running as the command-line tool
extern std::string infile;      // ""
extern std::string outfile;     // ""
extern std::string fromadr;     // "": own address zone:net/node.point
extern std::string toadr;       // "": the link's address
extern uint8_t direction;       // 0: 1 ZConnect to FTN, 2 FTN to ZConnect
extern std::string bretter;     // "": board level ("/FIDO/")
extern uint16_t fakenet;        // 0
extern bool adr3d;              // false: 3-D addresses through the fake net
extern std::string ppassword;   // "": packet password, at most 8 characters
extern bool localintl;          // true
extern int32_t _result;         // 0; 1 after a damaged packet or a stopped run
extern bool dorequest;          // false
extern bool delempty;           // false
extern bool baddir;             // false: a directory "BAD" exists
extern bool keepvia;            // false

// The product code of the program's Fido mailer, kept across runs once a
// run changed it; and the version word (major in the high byte).
extern uint8_t prodcode;
inline constexpr uint8_t kDefaultProdCode = 0xFE;
extern const uint16_t version;
// The program named in the PID line when a message has no "MAILER".
extern const char* const kPidProgram;

// The parsed own and link address (testadr).
extern FidoAdr _from, _to;

// One board-level entry of "TULVO.CFG".
struct BrettH {
  std::string box;    // the server's address "zone:net/node"
  std::string brett;  // the board prefix
};
inline constexpr size_t kMaxBrettH = 20;
extern std::vector<BrettH> bretths;

// Kept Via lines of the message being converted (at most 100).
inline constexpr size_t kMaxVia = 100;
extern std::vector<std::string> avia;

// Back to the start values; the product code stays.
void initvariables();
// Also the product code, the addresses and the tables (for tests).
void resettulvo();

// Progress output inside the program: text at a screen position, which
// the user interface installs; without it nothing is shown.
struct TulvoDisplay {
  std::function<void(int x, int y, const std::string& text)> mwrt;
};
extern TulvoDisplay display;
void mwrt(int x, int y, const std::string& text);

// --- addresses
// name@zone:net/node.point, where name, zone and point may be missing.
void splitfido(std::string_view adr, FidoAdr& frec);
// "zone:net/node" (zone left out when 0) and ".point" when withpoint and
// the point is not 0.
std::string fidoadrtext(const FidoAdr& a, bool withpoint);

// --- the frame (tulvo_main.cpp)
// The whole "TULVO.CFG" of the current directory into bretths; false when
// there is no such file.
bool readtulvocfg();
// The switches and positional arguments (args without the tool name).
void getpar(const std::vector<std::string>& args);
// Tests input and output names (and the addresses' presence for direction
// 1); sets baddir.
void testfiles();
// Parses fromadr and toadr into _from and _to.
void testadr();
// The help page's lines, LF-ended.
std::string helptext();
// Moves a damaged packet into "BAD" as name.000 ... name.FFF.
void movetobad(const std::string& fn);
// Converts every packet matching infile; returns the message count.
int32_t fidoz(int x, int y);

// --- the conversions
// ZConnect buffer infile to packet outfile; returns the message count.
int32_t tulvoproc();
// One packet into outfile (appended when append and it exists); returns
// its message count, or 0 when it was damaged (then _result is 1).
int32_t fidozfile(const std::string& fn, bool append, int x, int y);

// The request file of a link: net and node as four hexadecimal digits
// each and ".REQ".
std::string requestfilename(const FidoAdr& link);
// A packed message date ("04 Mar 01  09:07:22", or with a weekday, "Sun  4
// Mar 01 09:07") as yymmddhhmm.
std::string fzdate(const std::string& d);

}  // namespace tulvo
}  // namespace dunrik
