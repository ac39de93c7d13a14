// The converter "Ombrel": ZConnect buffers to and from the files of the
// older point nets MagicNET, ProNET, QuickMail/QuickNET (and its GS-Mailbox
// variant) and MausTausch.
//
// TOmbrel holds what one run of the tool shares: the settings read from the
// command line, the board list of MagicNET and ProNET, the input and output
// file and the small routines every conversion uses. The conversions are
// members, each in a file of its own (magicnet.cpp, quickmail.cpp, maus*.cpp).
//
// Where the tool ends the process (help page, argument errors, aborted
// conversions), the members write their lines and throw OmbrelExit with the
// exit code; startombrel (ombrel_main.h) turns it into the tool's result.
// The object is not copyable; files it opens are closed when it goes.
#pragma once

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/datetime.h"
#include "dwlib/stream.h"
#include "msgformat/header.h"

namespace dunrik {

// Thrown to end the tool with an exit code, after its lines are written.
struct OmbrelExit {
  int code;
};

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

class TOmbrel {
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

  // Settings, reset by getpar.
  int32_t direction = 0;
  std::string infile, outfile, brettfile;
  std::string netzname;  // exactly 8 characters once given
  std::string bretth;    // board hierarchy (MausTausch), upper case
  std::string boxname;   // server name (MausTausch), upper case
  bool halferror = false;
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
  std::vector<brett> bretter;  // sorted by name after loadbretter

  // The clock of zdate and of dates made for messages without one.
  std::function<DateTime()> now;

  // The tool after its banner: arguments, board list, file checks and the
  // conversion; a file that cannot be read or written aborts the
  // conversion (exit code 2). Ends normally or by OmbrelExit.
  void tool(const std::vector<std::string>& args);
  // Its steps.
  void getpar(const std::vector<std::string>& args);
  void loadbretter(bool pronet);
  void testfiles();
  // The conversion of the mode.
  void convert();
  // The help page, then OmbrelExit 1.
  [[noreturn]] void helppage();
  [[noreturn]] void parerr();
  // "Fehler: " and the text, then OmbrelExit 1.
  [[noreturn]] void error(std::string_view txt);
  // An empty line, "Fehler - Konvertierung abgebrochen", OmbrelExit 2.
  [[noreturn]] void cerror();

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
