// The RFC converter TTORVIK: ZConnect buffers to RFC 822/1036 mail and news
// and back.
//
// This header holds the object's frame: its settings (public fields the
// callers set between construction and the conversion call), the command
// line of the tool (getpar) and the test of the named files (testfiles),
// the custom header files "news.rfc" and "mail.rfc", the buffered writer of
// the output file (wrfs, flushoutbuf), the buffered line reader of the
// input file (openfile, readbuf, readstring; torvik_input.cpp) and the MIME
// preparation of outgoing messages (setmimedata, rfc1522form;
// torvik_mime.cpp). The conversion drivers, header readers and writers and
// the batch compression are further members of the same class.
//
// The state the converter's routines share is grouped by how long it
// lives: TorvikOptions (the switches of the run, set by the callers),
// TorvikRun (files, input and output blocks, what the run has made) and
// TorvikMessage (the message being converted). The object is all three, so
// the routines use the names directly, and two objects never disturb each
// other; one object serves exactly one run: created, given its options,
// run once, freed. convert(options) below does exactly that; the tool's
// front end and the program's callers use it.
//
// Every failure that ends a run is a TORVIKException with a German message
// text; I/O errors of the input, the output and the custom header files
// end the run the same way, with the text of the I/O error code.
//
// The object owns its files (closed when it is freed) and is not copyable.
#pragma once

#include <functional>
#include <array>
#include <memory>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "convert/converterror.h"
#include "dwlib/charsets/charset.h"
#include "dwlib/stream.h"
#include "msgformat/header.h"
#include "platform/dosfile.h"

namespace dunrik {

// What aborts a Torvik run (exit code 1).
class TORVIKException : public ConvertError {
 public:
  using ConvertError::ConvertError;
};

// A command line the tool cannot take (a wrong direction, too few
// arguments, a bad job number): the tool shows its help page after it.
class TorvikUsageError : public TORVIKException {
 public:
  using TORVIKException::TORVIKException;
};

// A failed write of the converter's output: the whole run stops there (it
// is no fault of the input file being read).
class TorvikWriteError : public TORVIKException {
 public:
  using TORVIKException::TORVIKException;
};

// Compression of outgoing batches; the values are the indexes of the
// command tables.
enum TCompression : uint8_t {
  compress_none = 0,
  compress_gzip = 1,
  compress_bzip2 = 2,
  compress_compress = 3,
  compress_freeze = 4,
};

// One line of a custom header file, with the file it came from.
struct TAddHeaderLine {
  std::string line;  // "Name: value", trimmed
  int tag = 0;       // 0 "news.rfc", 1 "mail.rfc"
};

// Size of one input block, of the output buffer and of the copy blocks.
inline constexpr int32_t kTorvikBlockSize = 256 << 10;
// Largest decoded body held in memory while a message is written.
inline constexpr size_t kTorvikBodyHold = 8 << 20;

// The switches of a run: set by the callers (or getpar) between
// construction and the conversion call, and only read by the conversion.
struct TorvikOptions {
  bool u2z = false;              // direction of a command-line run: true RFC to ZConnect
  std::string source;            // incoming: file name or mask; outgoing: the ZConnect buffer
  std::string dest;              // incoming: the buffer to write; outgoing: the spool directory
  std::string _from;             // outgoing: own site name
  std::string _to;               // outgoing: the server's site name
  std::string ownsite;           // incoming: own site with domain
  uint16_t uunumber = 0;         // outgoing: next UUCP job number (counts on during the run)
  std::string mailuser = "mail"; // UUCP user names of mail, news and file-server jobs
  std::string newsuser = "news";
  std::string fileuser = "root";
  bool rfc1522 = false;          // encode 8-bit header texts as encoded words
  bool makeqp = false;           // 8-bit text bodies as quoted-printable, not "8bit"
  bool ppp = false;              // files for an Internet mail and news client
  bool client = false;           // client mode: one SMTP file per message
  bool smtp = false;             // mail as batched SMTP
  bool nocharsetrecode = true;   // incoming: false recodes single-part text bodies to IBM437
  std::string uparcer_news;      // in-program runs: the server's compression commands
  std::string uparcer_smtp;
  TCompression smtp_compression = compress_none;  // command-line runs
  TCompression news_compression = compress_none;
  // Command templates, indexed by TCompression ([compress_none] stays
  // empty); "$PUFFER" and "$DOWNFILE" stand for the file.
  std::array<std::string, 5> uparcers{"", "gzip.exe -f $PUFFER", "bzip2.exe -f $PUFFER", "compress.exe -f $PUFFER",
                                      "freeze.exe -if $PUFFER"};
  std::array<std::string, 5> downarcers{"", "gzip.exe -df $DOWNFILE", "bzip2.exe -df $DOWNFILE",
                                        "compress.exe -df $DOWNFILE", "freeze.exe -dif $DOWNFILE"};
  bool parsize = false;          // outgoing: UUCP size negotiation ("-s")
  bool parecmd = false;          // outgoing: "E" command lines for rmail/rnews jobs
  bool commandline = false;      // running as the command-line tool
  std::string addpath;           // put in front of the news "Path: "
  bool copyxlines = false;       // copy "X-" lines without RFC counterpart ("-x")
  bool getrecenvemp = false;     // envelope recipient from "Received: ... for" ("-graberec")
  bool nomime = false;           // no MIME headers ("-nomime", "nomime.trv")
  bool shrinkheader = false;     // "-r"; nothing depends on it
  bool nomailer = false;         // no "User-Agent: " ("igate.exe" exists)
  std::vector<TAddHeaderLine> addhd;  // custom header lines ("news.rfc", "mail.rfc")
};

// What one run keeps from its start to its end: the files, the input and
// output blocks, and what the run has made so far.
struct TorvikRun {
  DosFile f1;                    // input file
  DosFile f2;                    // output file
  // Input block: buffer[bufpos] is the next unread byte of bufanz valid
  // ones; fpos is the file offset of buffer[0].
  std::vector<char> buffer = std::vector<char>(kTorvikBlockSize + 1);
  int32_t bufpos = 0;
  int32_t bufanz = 0;
  int64_t fpos = 0;
  // The file offset the next block is read from, and the file's size when
  // it was opened: the input is at its end when the one reaches the other.
  int64_t fnext = 0;
  int64_t fsize = 0;
  // When not negative, the input ends at this file offset: readstring stops
  // there and inputusedup is true (one article of a news batch).
  int64_t inputlimit = -1;
  // A line longer than the setting maxmsgline was read since the readers
  // last cleared this (at the start of each message): only its first
  // maxmsgline bytes were kept, and its message is set aside.
  bool inputlinetoolong = false;
  // Output block of wrfs.
  std::vector<char> outbuf = std::vector<char>(kTorvikBlockSize);
  int32_t outbufpos = 0;
  // The decoded body of the message being written, in its first bytes,
  // while it fits in kTorvikBodyHold bytes (kept between messages for its
  // room).
  std::string bodyhold;
  std::string bodyline;          // one decoded body line when not held
  std::string recodeline;        // one decoded body line before recoding
  std::string crlfline;          // one decoded body line with its line ends made CR LF
  TStringList fdeletefiles;      // incoming: converted source files to delete
  bool smtpfirst = false;        // the next SMTP envelope is the first of the run
  // Outgoing (ztou):
  std::string commandfile;             // the UUCP command file being built
  std::unique_ptr<TStream> ztou_in;    // the ZConnect buffer
  std::unique_ptr<TStream> ztou_out;   // the data file being written
  std::unique_ptr<TextFile> cmdfile;   // the UUCP command file
  std::string ztou_fn;                 // data file name, without directory and extension
  TStringList ztou_created;            // the files this run made (removed when it fails)
  int32_t ztou_files = 0;              // file-server lines written
  std::string ztou_destdir;            // dest as found on disk: new spool files go there
  int64_t ztou_size = -1;              // bytes of the data file just written (-1: ask the file)
  // Job numbers: taken[n] when a file of the spool or of this run holds n
  // (empty: none yet), and how many the run may still take.
  std::vector<bool> ztou_taken;
  int32_t ztou_numbersleft = 0x10000;
  int64_t ztou_left = 0;               // messages left in the buffer for a later run
  int64_t ztou_setaside = 0;           // of them: mails no run can take (too many recipients)
};

// The message being converted: its header, the line last read and what the
// readers and writers found out about it. Renewed for every message.
struct TorvikMessage {
  THeader hd;                        // header of the message being converted
  std::string s;                     // line last read; working line
  int32_t eol = 0;                   // length of the line end last read
  bool qprint = false, b64 = false;  // body of the incoming message is QP / base64
  bool recodebody = false;           // incoming body recoded to IBM437
  // A decoded base64 text body gets the buffer's CR LF line ends; lastcr
  // says the decoded bytes so far ended in CR.
  bool crlfbody = false, lastcr = false;
  TMIMECharsets bodycharset = csUnknown;  // the charset recoded from
  // Set while reading a batched SMTP mail: a line "." also ends the header
  // (and the mail), so a mail without an empty line after its header never
  // runs on into the next mail's commands; s is then ".".
  bool headerendsatdot = false;
  TStringList t;                     // scratch list of the RFC header writer
  std::string dwboundary = "-";      // multipart boundary of the current message
  // Outgoing (ztou):
  std::string ztou_rcpt;             // recipient of the mail copy being written
  int64_t ztou_adr = 0;              // position and header size of the message
  int64_t ztou_hds = 0;
  bool ztou_xcharset = false;        // the message named its charset itself
  bool ztou_eightbit = false;        // its text body holds bytes above 7Fh
};

class TTORVIK : public TorvikOptions, public TorvikMessage, protected TorvikRun {
 public:
  // Sets the defaults, reads "news.rfc" and "mail.rfc" from the working
  // directory (a missing file is skipped) and clears the header. An I/O
  // error reading them raises TORVIKException.
  TTORVIK();
  // Takes the given options as they are (no file is read).
  explicit TTORVIK(const TorvikOptions& options);
  // Frees the buffers and closes the files. Deletes no file and does not
  // flush the output buffer: whoever closes f2 calls flushoutbuf first.
  virtual ~TTORVIK();
  TTORVIK(const TTORVIK&) = delete;
  TTORVIK& operator=(const TTORVIK&) = delete;

  // --- command line and files
  // Reads the tool's command line: args[0] is the tool's name, args[1] the
  // direction "-uz" or "-zu", the rest switches ("-" first) and positional
  // arguments. Raises TorvikUsageError "Falsche Parameterzahl" for a wrong
  // direction or too few arguments, "ung\x81ltige Jobnummer: " + argument
  // for a job number beyond FFFF hexadecimal. Afterwards the flag files
  // "nomime.trv" and "igate.exe" in the working directory are looked for.
  void getpar(const std::vector<std::string>& args);
  // Before a command-line run: source must match a file ("Quelldatei
  // fehlt"); incoming, dest must be a usable file name ("ung\x81ltige
  // Zieldatei: " + dest); outgoing without ppp, dest gets a trailing
  // backslash and must be an existing directory ("ung\x81ltiges
  // Zielverzeichnis: " + dest). Raises TORVIKException.
  void testfiles();

  // --- output (f2)
  // Appends the bytes of s to f2 through the output buffer; the buffer is
  // written whenever it is full.
  void wrfs(std::string_view s);
  // Writes what waits in the output buffer to f2 and empties it; a failed
  // write raises TorvikWriteError.
  void flushoutbuf();
  // The number of bytes written to f2 so far (the output buffer's
  // included), and the output cut back to such a count.
  int64_t outputmark();
  void rollbackoutput(int64_t mark);

  // --- input (f1), torvik_input.cpp
  // Opens fn for reading and loads the first block; a missing or unreadable
  // file raises TORVIKException with the I/O error's text.
  void openfile(const std::string& fn);
  // Loads the next block of f1 (up to kTorvikBlockSize bytes).
  void readbuf();
  // The next line into s, without its line end (LF or CR LF); Ctrl-Z
  // arrives as "?". eol becomes 1 plus the number of CRs dropped. A last
  // line without LF ends at the end of the input.
  void readstring();
  // The same line as a view: into the input block when the line lies whole
  // in it and needs no cleaning (valid until the next read), else into s,
  // which is then set as by readstring.
  std::string_view readline();
  // The input is used up: no byte left in the block and f1 at its end.
  bool inputusedup();
  // File offset of the next unread byte.
  int64_t inputpos() const { return fpos + bufpos; }
  // The last block of the file is loaded.
  bool inputateof() const { return fnext >= fsize; }

  // --- outgoing MIME, torvik_mime.cpp
  // Completes the MIME fields of hd (version, content type, transfer
  // encoding, charsets) and draws a new boundary into dwboundary; a
  // multipart message keeps its own boundary.
  void setmimedata();
  // With rfc1522 set: s (ISO-8859-1) in RFC 2047 form when it holds 8-bit
  // characters or looks encoded already; otherwise s stays as it is.
  void rfc1522form();

  // Clears hd and empties mail; called before each message.
  void clearheader();
  // Copies the rest of a to b (both open, record size 1) in blocks.
  void fmove(DosFile& a, DosFile& b);


  // --- ZConnect to RFC
 public:
  // Job commands of the UUCP spool files (uucp_spool.cpp).
  enum RCOMMAND { RMAIL, RSMTP, RNEWS };
  // ztou.cpp: converts the ZConnect buffer source into RFC mail and news in
  // the layout the switches choose (UUCP spool files in dest, one file dest
  // in PPP mode, one file per message in client mode). A damaged buffer
  // raises TORVIKException "fehlerhafter Eingabepuffer!"; file errors
  // propagate as exceptions.
  void ztou();
  // The RFC to ZConnect direction.
  void utoz();
  // rfc_header_writer.cpp: envelope and header of the message in hd (mpart
  // false), or the multipart preamble of a binary message (mpart true).
  // Lines end in CR LF.
  void writerfcheader(TStream& f, bool mail, bool mpart);
  // The closing boundary of a binary message sent as multipart.
  void writerfctrailer(TStream& f);
  // batch_compress.cpp: compresses dest + fn with the configured program;
  // ctype receives the method applied (compress_none: sent uncompressed).
  void compress(const std::string& fn, bool news, TCompression& ctype);
  // Decompresses the incoming file fn in place while it is a compressed
  // batch; raises TORVIKException when the program left no output.
  void decompress(const std::string& fn, bool batch);
  // The number of messages ztou() left in the buffer: 0 when it took all.
  // When the free job numbers of the spool directory do not suffice for
  // the whole buffer, the run converts the messages from the start of the
  // buffer that fit, and the buffer is rewritten to hold the others.
  int64_t messagesleft() const { return ztou_left; }
  // Of those, the mails that need more job numbers than a run on an empty
  // spool has (more recipients than numbers): they stay in the buffer on
  // their own, each reported, and the messages behind them go.
  int64_t messagessetaside() const { return ztou_setaside; }
  // uucp_spool.cpp
  // Marks the job numbers the files in the spool directory hold as taken.
  void findjobnumbers();
  // The next free job number; TORVIKException when the run has taken all.
  uint16_t nextuunumber();
  void createcommandfile();
  void createnewfile(bool mail);
  void queuecompressfile(RCOMMAND command);
  void wrfileserver();

 protected:
  void writecmdline(const std::string& line);
  void copyencodemail(TStream& out, int64_t count);
  void writemime(TStream& f, bool ismain);
  // Whether the message in hd cannot be read without its MIME fields (a
  // binary or multipart body, a transfer encoding, 8-bit text in a charset
  // other than US-ASCII, text in a charset that is no ASCII superset): they
  // are written even where MIME is switched off.
  bool mimerequired() const;
  void wrlongline(TStream& f, const std::string& label, const std::string& value);
  std::string enc1522(const std::string& iso) const;

 private:
  void readheaderfile(const std::string& name, int tag);

  // --- RFC to ZConnect
 public:
  // Reads the header of an incoming RFC message into hd (cleared by the
  // caller, wab and netztyp set): s0 is its first line, already read; the
  // rest is read up to the empty line that ends the header, or to the end
  // of the input. Afterwards the input stands at the first body line and
  // qprint, b64 and hd.typ are set. Never fails on its input
  // (rfc_header_reader.cpp).
  void readrfcheader(bool mail, const std::string& s0);
  // The MIME evaluation of hd after the last header line, and the decoding
  // (and recoding) of one body line, appended to out (mime_incoming.cpp).
  void mimeauswerten();
  void decodeappend(std::string_view line, std::string& out);
  // Writes hd as a ZConnect header through wrfs; hd.groesse is the body
  // length (zc_header_writer.cpp).
  void writeheader();

  // utoz() turns every input file matching source (UUCP execute files with
  // their data files, ".mail" and ".news" files, rnews batches, batched SMTP,
  // "From " mail files) into the ZConnect buffer dest; converted files are
  // added to fdeletefiles, files that fail go to "BAD\" (utoz.cpp).
  // The three readers append what they read to the output buffer and count
  // it; a missing file after decompression raises TORVIKException.
  void convertmailfile(const std::string& fn, std::string mailuser, int32_t& mails);  // mailfile.cpp
  void convertsmtpfile(const std::string& fn, int32_t& mails);                        // bsmtp.cpp
  // single: the file is one article without a batch line.
  void convertnewsfile(const std::string& fn, int32_t& news, bool single = false);    // rnews.cpp
  // The envelope recipient made an address of the own site (mailfile.cpp).
  std::string setmailuser(const std::string& user) const;
  // The recipients of a mail after its header: the envelope recipient
  // mailuser (when set) replaces the header's, which become the original
  // recipients. A recipient without "@" is an error of the input
  // (TORVIKException), so the mail goes to "BAD\" (mailfile.cpp).
  void settlerecipients(const std::string& mailuser);

 protected:
  // Moves the input to offset pos and loads the block there.
  void seekinput(int64_t pos);
  // One message of the batch fn that could not be converted (why says
  // why): the bytes from..to of the input, between head and tail, become
  // a file of their own in "BAD" (fn's name with a free number), which can
  // be fed again; the output is cut back to mark, and it is reported.
  void setasidemessage(const std::string& fn, int64_t from, int64_t to, const std::string& head,
                       const std::string& tail, int64_t mark, const std::string& why);
  // Decides whether the body of the message in hd is recoded to IBM437 and
  // sets hd.charset.
  void decidecharset();
  // Writes the message in hd with its body: the body lines (decoded and
  // recoded) are read once and held while they fit in kTorvikBodyHold
  // bytes, then written behind the header with the body's size. A larger
  // body is read a second time behind the header, so that memory stays
  // bounded. begin() is called before each pass; nextline() reads the next
  // body line into s and says whether there was one. A body beyond the
  // 32-bit size of the header is an error of the input (TORVIKException).
  void writemessage(const std::function<void()>& begin, const std::function<bool()>& nextline);
  // The same for a body that runs to the end of the input (or inputlimit):
  // its lines are taken straight from the input block.
  void writemessagetoend();

 private:
  // Hands each line up to the end of the input (or inputlimit) to fn, as
  // readstring would read it.
  template <class F>
  void eachinputline(F&& fn);
  // writemessage's work; lines(take) hands every body line to take.
  template <class Lines>
  void writebody(const std::function<void()>& begin, Lines&& lines);
};

// What a run leaves for its caller.
struct TorvikResult {
  // Messages ztou() left in the buffer for a later run (see messagesleft).
  int64_t messagesleft = 0;
  // Of them, the mails no run can take (see messagessetaside).
  int64_t messagessetaside = 0;
};

// The options of the tool's command line (args behind the tool's name):
// the defaults, the custom header files of the working directory (an I/O
// error raises TORVIKException) and the switches and names by getpar's
// rules (TorvikUsageError).
TorvikOptions torvikoptions(const std::vector<std::string>& args);

// One conversion: checks the named files (testfiles) and converts in the
// direction options.u2z gives. Every failure is a ConvertError (exit code
// 1), whatever raised it; the options are only read.
TorvikResult convert(const TorvikOptions& options);

// A first line that announces a compressed rnews batch: "#! cunbatch",
// "#! funbatch", "#! gunbatch", "#! zunbatch" or "#! bunbatch".
bool unbatch(std::string_view s);

// The local (spool) name of a received UUCP file: "D.serverC12aB" becomes
// "D-C12AB8" (first character, "-", the last five characters, a hex digit
// whose bits 0 to 3 mark the upper-case letters among the last four, all
// upper-cased). The UUCP receiver names the files it stores by this rule.
// Only the letters and digits of the name count. An execute file made by
// the receiver for an E command ("execute") starts with "X" and ends with
// "Z" minus those bits, so it never collides with a received one.
std::string u2dosfile(std::string_view name, bool execute = false);

// A file name a peer gave that may be used inside a spool directory: not
// empty, no "/", "\", ":" or "..", no control characters.
bool safespoolname(std::string_view name);

}  // namespace dunrik
