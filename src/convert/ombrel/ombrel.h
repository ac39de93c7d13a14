// The converter "Ombrel": ZConnect buffers to and from the files of the
// older point nets MagicNET, ProNET, QuickMail/QuickNET (and its GS-Mailbox
// variant) and MausTausch.
//
// One run: the caller fills OmbrelOptions and calls convert(options); the
// tool (ombrel_main.h) parses its command line into the options first.
// TOmbrel holds what one run shares: its options, the board list of
// MagicNET and ProNET, the input and output file and the small routines
// every conversion uses. The conversions are members, each in a file of its
// own (magicnet.cpp, quickmail.cpp, maus*.cpp). Dates come from the wall
// clock of base/hooks.h.
//
// Where the tool ends (help page, argument errors, aborted conversions),
// the members write their lines and throw ConvertError with the exit code
// (1 help page, argument and file errors; 2 an aborted conversion). The
// object is not copyable; files it opens are closed when it goes.
#pragma once

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/datetime.h"
#include "convert/converterror.h"
#include "dwlib/stream.h"
#include "msgformat/header.h"

namespace dunrik {

// Modes (DIRECTION).
enum : int32_t {
  omMagicToZ = 1,
  omZToMagic = 2,
  omMagicToNetcall = 3,
  omQuickToZ = 4,
  omZToQuick = 5,
  omMausToZ = 6,
  omZToMaus = 7,
  omProToZ = 8,
  omZToPro = 9,
};

inline constexpr int32_t kMaxBretter = 2000;
// Unknown "$" lines kept per MagicNET/ProNET message.
inline constexpr int kMaxMLines = 10;

// The settings of one run (the tool's switches and names).
struct OmbrelOptions {
  int32_t direction = 0;  // a mode above
  std::string infile, outfile, brettfile;
  std::string netzname;  // exactly 8 characters once given
  std::string bretth;    // board hierarchy (MausTausch), upper case
  std::string boxname;   // server name (MausTausch), upper case
  bool msgids = false;
  bool mausinfos = false;
  bool g_und_s = false;
  int64_t maxmaus = 0;
  bool mkoutfile = false;
  bool mausoe = true;
  bool mauspsa = true;
  bool mauson = true;
  bool mauskf = true;
  bool mausit_files = false;
  // Where the console lines go (code page 437 texts, recoded to UTF-8 on
  // the way); nullptr: standard output.
  std::ostream* console = nullptr;
};

struct OmbrelResult {
  bool halferror = false;  // messages were left out (the tool's exit code 2)
};

// One conversion: the board list (MagicNET, ProNET), the file checks and
// the conversion of options.direction. Raises ConvertError (its lines
// written to the console first); the options are only read.
OmbrelResult convert(const OmbrelOptions& options);

class TOmbrel : public OmbrelOptions {
 public:
  // One board of the board list: its code in the foreign net and its name
  // in the program ("/" and the name, blanks as "_").
  struct brett {
    std::string code;  // at most 4 characters
    std::string name;  // at most 40 characters
  };

  // Console lines go to con (code page 437 texts, recoded to UTF-8 on the way).
  explicit TOmbrel(std::ostream& con);
  TOmbrel(const TOmbrel&) = delete;
  TOmbrel& operator=(const TOmbrel&) = delete;
  ~TOmbrel();

  // Console lines go to con; the options are the given ones.
  TOmbrel(std::ostream& con, const OmbrelOptions& options);

  bool halferror = false;      // a message was left out
  std::vector<brett> bretter;  // sorted by name after loadbretter

  // The local date and time now (the wall clock).
  static DateTime now();

  // The tool after its banner: arguments (getpar), then run().
  void tool(const std::vector<std::string>& args);
  // Board list, file checks and the conversion; a file that cannot be read
  // or written aborts the conversion (exit code 2).
  void run();
  // Its steps. getpar sets the options from the command line, starting from
  // the defaults.
  void getpar(const std::vector<std::string>& args);
  void loadbretter(bool pronet);
  void testfiles();
  // The conversion of the mode.
  void convert();
  // The help page, then ConvertError with exit code 1.
  [[noreturn]] void helppage();
  [[noreturn]] void parerr();
  // "Error: " and the text (in the chosen language), then ConvertError(txt) with exit code 1.
  [[noreturn]] void error(std::string_view txt);
  // An empty line, "conversion stopped" in the chosen language, then
  // ConvertError(reason, or that text) with exit code 2.
  [[noreturn]] void cerror(const std::string& reason = std::string());

  // The conversions.
  void mz(bool pronet);
  void zm(bool pronet);
  void zqz(bool zq);
  void zmaus();
  void mausz();

  // The media type of a file name by "mimetyp.cfg" in the current
  // directory; "application/octet-stream" by default.
  static std::string getbintype(const std::string& name);

  // Shared routines.
  // The elements of a "!" path in reverse order (the path trimmed first).
  static std::string reverse(std::string_view pfad);
  // Local date and time "yymmddhhnn".
  std::string zdate() const;
  // An empty date becomes zdate; zdatum follows from datum.
  void setzdate(THeader& hd) const;

  // A line of code page 437 text to the console (a line end is added).
  void conln(std::string_view s = {});
  // Text without line end.
  void con(std::string_view s);

 protected:
  // The files of a conversion: f1 read, f2 created anew.
  void openfiles();
  void closefiles();
  void wrs(std::string_view s);
  // A line made of values from a message: a CR or LF in it would break it
  // into lines of their own, so both become blanks.
  void wrh(std::string_view s);
  // Copies size bytes from f1 to f2 in blocks of 32 KB, stopping early at
  // the end of f1.
  void fmove(int64_t size);
  void fmoveto(TStream& to, int64_t size);
  // Counts a message and shows the running count.
  void countmessage();
  // Reads the header at offset (ZConnect, or the eight lines of the older
  // form); on success bodypos is where its body starts and offset moves
  // behind the body. False for an unreadable header.
  bool nextheader(bool zconnect, int64_t& offset, THeader& hd, int64_t& bodypos);

  // Up to n further bytes of a body; empty at its end.
  using BlockSource = std::function<std::string(size_t n)>;
  void get_infofiles();
  void mimeencode(const THeader& hd, const BlockSource& body);
  void uuencode(const THeader& hd, const BlockSource& body);

  std::unique_ptr<TFileStream> f1, f2;
  int32_t nachrichten = 0;

 private:
  std::ostream& con_;
};

// s with every CR and LF turned into a blank: a value from a message
// stays on its line.
std::string ombreloneline(std::string_view s);

// A file name taken from a message reduced to a plain name: only letters,
// digits, ".", "_" and "-", no leading "."; empty when nothing is left.
std::string ombrelplainname(std::string_view s);

}  // namespace dunrik
