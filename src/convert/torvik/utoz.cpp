// The RFC to ZConnect driver: walks the input files of a netcall's spool
// (or the files named on the tool's command line), tells each file's kind
// by its name and first bytes, and hands it to the reader for mail files,
// batched SMTP or rnews batches. All messages go into one ZConnect buffer.
//
// A file whose conversion fails is set aside in "BAD\" (with the data file
// of an execute file), never deleted; the run goes on with the next file.
// Names that come from the peer (the data file named inside an execute
// file) are used only when they are plain names inside the spool.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <filesystem>
#include <iostream>
#include <string>

#include "base/debug.h"
#include "base/fileio.h"
#include "base/numfmt.h"
#include "base/resource.h"
#include "base/strings.h"
#include "base/uihooks.h"
#include "base/textfill.h"
#include "dwlib/console.h"
#include "convert/torvik/mime_incoming.h"
#include "convert/torvik/batch_compress.h"
#include "convert/torvik/torvik.h"
#include "dwlib/charsets/charset.h"
#include "dwlib/charsets/charset_codec.h"
#include "dwlib/charsets/charset_wide.h"
#include "msgformat/zconnect_util.h"
#include "platform/find.h"
#include "platform/path.h"
#include "transport/uucp_spoolnames.h"

namespace dunrik {

namespace {

using zcutil::locase;

const char* const kBadDir = "BAD";

enum TFileType { ftNews = 0, ftRnews = 1, ftBatch = 2, ftSmtp = 3, ftMail = 4 };

// The kind of an unnamed input file by its first twelve bytes.
TFileType filetype(const std::string& fn)
{
  DosFile f(fn);
  if (!f.reset(1, fmRead)) ioexcept<TORVIKException>();
  char head[12];
  size_t n = f.blockread(head, sizeof head);
  f.close();
  ioresult();
  std::string_view s(head, n);
  if (s.substr(0, 8) == "#! rnews") return ftRnews;
  if (unbatch(s)) return ftBatch;
  if (zcutil::upcase(s.substr(0, 5)) == "HELO ") return ftSmtp;
  std::string lo = locase(s.substr(0, 6));
  if (lo.substr(0, 5) == "from " || lo == ">from ") return ftMail;
  return ftNews;
}

// Whether a file that fits no other kind is one message without envelope
// or batch line: it starts with a header field. news: its header names
// newsgroups (an article), else it is a mail.
bool singlemessage(const std::string& fn, bool& news)
{
  // The header is looked for in the file's first 64 KB; lines end in LF,
  // CR LF or CR alone.
  std::ifstream in(dospath(fn), std::ios::binary);
  std::string head(65536, '\0');
  in.read(head.data(), static_cast<std::streamsize>(head.size()));
  head.resize(static_cast<size_t>(in.gcount()));
  size_t at = 0;
  bool first = true;
  news = false;
  while (at < head.size()) {
    const size_t end = std::min(head.find_first_of("\r\n", at), head.size());
    const std::string line = head.substr(at, end - at);
    at = end + (head.compare(end, 2, "\r\n") == 0 ? 2 : 1);
    if (line.empty()) break;  // the header ends
    const size_t colon = line.find(':');
    const bool field = colon != std::string::npos && colon > 0 &&
                       std::all_of(line.begin(), line.begin() + static_cast<std::ptrdiff_t>(colon),
                                   [](char c) { return c > ' ' && c < 127; });
    if (first && !field) return false;
    first = false;
    if (field && locase(line.substr(0, colon)) == "newsgroups") news = true;
  }
  return !first;
}

// An execute file: the command, its first argument and the data file.
struct XFile {
  std::string command;  // lower case
  std::string argument;
  std::string datafile; // UUCP name as the peer wrote it
};

// Reads an execute file. Lines end at LF (at CR in a file without LF); CR
// and other control characters but tab are dropped; only the first "C" and
// "F" lines count.
XFile readxfile(const std::string& fn)
{
  DosFile f(fn);
  if (!f.reset(1, fmRead)) ioexcept<TORVIKException>();
  std::string data;
  char block[4096];
  // An execute file is a few lines; a huge one is no execute file.
  while (data.size() < 65536) {
    size_t n = f.blockread(block, sizeof block);
    if (n == 0) break;
    data.append(block, n);
  }
  f.close();
  ioexcept<TORVIKException>();
  XFile x;
  bool havec = false, havef = false;
  size_t start = 0;
  while (start < data.size()) {
    // Lines end at LF, or at CR in a file without LF.
    size_t end = data.find(data.find('\n') == std::string::npos ? '\r' : '\n', start);
    if (end == std::string::npos) end = data.size();
    std::string line;
    for (size_t i = start; i < end; ++i) {
      unsigned char c = static_cast<unsigned char>(data[i]);
      if (c >= ' ' || c == '\t') line += static_cast<char>(c);
    }
    start = end + 1;
    if (line.size() < 2) continue;
    char kind = static_cast<char>(std::toupper(static_cast<unsigned char>(line[0])));
    std::string rest = trim(std::string_view(line).substr(1));
    if (kind == 'C' && !havec) {
      havec = true;
      size_t blank = rest.find_first_of(" \t");
      x.command = locase(rest.substr(0, blank));
      if (blank != std::string::npos) {
        std::string args = trim(std::string_view(rest).substr(blank));
        x.argument = args.substr(0, args.find_first_of(" \t"));
      }
    } else if (kind == 'F' && !havef) {
      havef = true;
      x.datafile = rest.substr(0, rest.find_first_of(" \t"));
    }
  }
  return x;
}

bool oneof(const std::string& s, std::initializer_list<const char*> list)
{
  for (const char* l : list)
    if (s == l) return true;
  return false;
}

// Sets a file aside in the bad directory; says so when that fails, and the
// file then stays where it is.
void movetobad(const std::string& file, const std::string& name, bool commandline)
{
  std::error_code ec;
  std::filesystem::create_directories(kBadDir, ec);
  std::filesystem::rename(dospath(file), std::filesystem::path(kBadDir) / name, ec);
  if (ec) {
    std::string text = file + " -> " + kBadDir + "/" + name + ": " + ec.message();
    debuglog("zcrfc", "UtoZ, cannot move " + text, 1);
    if (commandline) toolout() << text << std::endl;
  }
}

std::string boolstr(bool b) { return b ? "True" : "False"; }

}  // namespace

bool unbatch(std::string_view s)
{
  static const char* const kLines[] = {"#! cunbatch", "#! funbatch", "#! gunbatch", "#! zunbatch", "#! bunbatch"};
  for (const char* u : kLines)
    if (s.substr(0, 11) == u) return true;
  return false;
}

std::string u2dosfile(std::string_view uucpname, bool execute) { return uucpreceivename(uucpname, execute); }

bool safespoolname(std::string_view name)
{
  if (name.empty() || name == "." || name.find("..") != std::string_view::npos) return false;
  for (char c : name)
    if (c == '/' || c == '\\' || c == ':' || static_cast<unsigned char>(c) < ' ') return false;
  return true;
}

void TTORVIK::seekinput(int64_t pos)
{
  // Within the block in memory no read is needed.
  if (pos >= fpos && pos < fpos + bufanz) {
    bufpos = static_cast<int32_t>(pos - fpos);
    return;
  }
  if (!f1.seek(pos)) ioexcept<TORVIKException>();
  fnext = pos;
  readbuf();
}

void TTORVIK::setasidemessage(const std::string& fn, int64_t from, int64_t to, const std::string& head,
                              const std::string& tail, int64_t mark, const std::string& why)
{
  rollbackoutput(mark);
  to = std::min(to, fsize);  // a last line without LF ends one beyond
  std::error_code ec;
  std::filesystem::create_directories(kBadDir, ec);
  const std::string base = std::filesystem::path(dospath(fn)).filename().string();
  std::string name;
  int fd = -1;
  for (int n = 1; fd < 0 && n < 100000; ++n) {
    char ext[16];
    std::snprintf(ext, sizeof ext, ".%03d", n);
    name = std::string(kBadDir) + "/" + base + ext;
    fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0 && errno != EEXIST) break;
  }
  // The message's bytes are read where they stand, the input block stays.
  bool good = fd >= 0;
  auto put = [&](const char* p, size_t n) {
    while (good && n > 0) {
      const ssize_t w = ::write(fd, p, n);
      if (w <= 0) good = false;
      p += w > 0 ? w : 0;
      n -= w > 0 ? static_cast<size_t>(w) : 0;
    }
  };
  put(head.data(), head.size());
  std::vector<char> block(static_cast<size_t>(std::clamp<int64_t>(to - from, 1, 1 << 20)));
  for (int64_t at = from; good && at < to;) {
    const ssize_t r = ::pread(f1.fd(), block.data(), static_cast<size_t>(std::min<int64_t>(to - at, block.size())), at);
    if (r <= 0) {
      good = false;
      break;
    }
    put(block.data(), static_cast<size_t>(r));
    at += r;
  }
  put(tail.data(), tail.size());
  if (fd >= 0 && ::close(fd) != 0) good = false;
  if (!good && fd >= 0) ::unlink(name.c_str());
  // Without its copy in "BAD" the message would be lost: the whole input
  // stays then, as a failed file does.
  if (!good) throw TorvikWriteError(reps(getres2(3700, 13), {why, name + ": " + std::strerror(errno)}));
  const std::string text = reps(getres2(3700, 14), {why, name});
  debuglog("zcrfc", "TTorvik, " + text, 2);
  if (commandline)
    toolout() << "\n" << text << std::flush;
  else
    tfehler(text, 30);
}

void TTORVIK::decidecharset()
{
  // An inline PGP message names the charset of its encrypted text: it goes
  // with the message, for the text once it is decrypted.
  if ((hd.pgpflags & fPGP_encoded) && hd.typ == "T" && !hd.x_charset.empty() &&
      zcutil::upcase(hd.x_charset) != "US-ASCII")
    hd.crypt.charset = mimecharsettozc(hd.x_charset);
  recodebody = !nocharsetrecode && hd.typ != "B" && hd.typ != "M" && isknowncharset(hd.x_charset);
  hd.charset = recodebody ? "IBM437" : mimecharsettozc(hd.x_charset);
  bodycharset = recodebody ? mimegetcharsetfromname(hd.x_charset) : csUnknown;
  // Text of two or four bytes a character has no line ends to adapt: its
  // bytes reach the buffer as they came (decoded, when base64).
  const bool wide = hd.typ == "T" && widecharset(hd.x_charset);
  crlfbody = b64 && hd.typ == "T" && !wide;
  rawbody = wide && !b64 && !qprint;
  // Quoted-printable line breaks would put ASCII line ends between its
  // characters: such a message is set aside rather than changed.
  if (wide && qprint) throw TORVIKException(reps(getres2(1800, 2), {dospath(f1.name()), hd.x_charset}));
}

void TTORVIK::utoz()
{
  debuglog("zcrfc", "UtoZ: Source:" + source + " Dest:" + dest + " _From:" + _from + " _To:" + _to, 4);
  std::string dir, n, e;
  fsplit(source, dir, n, e);
  if (!dir.empty()) dir = adddirsepa(dir);
  // The file list is taken before the buffer exists, and the buffer is
  // never read as input even when the mask matches it.
  const auto entries = dosfind(source, faReadOnly | faHidden | faSysFile | faArchive);
  // The buffer is written beside its place and renamed there when it is
  // complete: a failed run leaves a buffer of an earlier run as it was.
  const std::string work = dest + ".$$$";
  f2.assign(work);
  if (!f2.rewrite(1)) ioexcept<TORVIKException>();
  outbufpos = 0;
  int32_t mails = 0, news = 0, files = 0;
  std::error_code ec;
  const auto destpath = std::filesystem::weakly_canonical(dospath(dest), ec);
  const auto workpath = std::filesystem::weakly_canonical(dospath(work), ec);
  // The input directory is resolved once: an input file is the buffer
  // only by its name there, or as a link to it.
  const auto dirpath = std::filesystem::weakly_canonical(dospath(dir.empty() ? "." : dir), ec);
  struct Cleanup {
    DosFile& f;
    std::string work;
    bool done = false;
    ~Cleanup()
    {
      if (done) return;
      if (f.isopen()) f.close();
      ioresult();
      torvikdelete(work);
    }
  } cleanup{f2, work};

  // Data files of execute files are read through their execute file only,
  // never a second time on their own.
  std::vector<std::string> datafiles;
  for (const DosSearchRec& entry : entries)
    if (entry.name.rfind("X-", 0) == 0 && !(entry.attr & faDirectory)) {
      try {
        datafiles.push_back(u2dosfile(readxfile(dir + entry.name).datafile));
      } catch (const TORVIKException&) {
        // reported when the execute file itself is handled
      }
    }

  for (const DosSearchRec& entry : entries) {
    if (entry.attr & faDirectory) continue;
    const std::string& name = entry.name;
    if (std::find(datafiles.begin(), datafiles.end(), zcutil::upcase(name)) != datafiles.end()) continue;
    const std::string file = dir + name;
    std::string fn, ext;
    fsplit(name, n, fn, ext);
    if (ext == ".BAK" || ext == ".bak" || (name.size() >= 4 && locase(name.substr(name.size() - 4)) == ".out"))
      continue;
    auto filepath = dirpath / name;
    if (std::filesystem::is_symlink(filepath, ec)) filepath = std::filesystem::weakly_canonical(filepath, ec);
    if (filepath == destpath || filepath == workpath) continue;
    std::string datafile;  // the data file of an execute file, once named
    try {
      if (ext == ".mail") {
        convertmailfile(file, "", mails);
        fdeletefiles.push_back(file);
      } else if (ext == ".news") {
        convertnewsfile(file, news);
        fdeletefiles.push_back(file);
      } else if (name.rfind("X-", 0) == 0) {
        XFile x = readxfile(file);
        // The data file's name comes from the peer: it must stay a plain
        // name inside the spool.
        const std::string local = u2dosfile(x.datafile);
        if (!safespoolname(x.datafile) || !safespoolname(local))
          throw TORVIKException(reps(getres2(3700, 15), {file, x.datafile}));
        datafile = dir + local;
        if (!existf(datafile)) throw TORVIKException(getreps2(10700, 15, datafile));
        ++files;
        const std::string& c = x.command;
        if (oneof(c, {"rnews", "crnews", "frnews", "grnews"}))
          convertnewsfile(datafile, news);
        else if (c == "rmail")
          convertmailfile(datafile, setmailuser(x.argument), mails);
        else if (oneof(c, {"rsmtp", "crsmtp", "rcsmtp", "frsmtp", "rfsmtp", "rzsmtp", "zrsmtp", "rgsmtp", "grsmtp",
                           "rbsmtp", "brsmtp"}))
          convertsmtpfile(datafile, mails);
        else
          throw TORVIKException(reps(getres2(10700, 10), {c, file}));
        fdeletefiles.push_back(file);
        fdeletefiles.push_back(datafile);
      } else {
        // Compressed input is told by its magic number before anything
        // else: packed bytes can look like any kind of file.
        decompress(file, false);
        switch (filetype(file)) {
          case ftSmtp: convertsmtpfile(file, mails); break;
          case ftMail: convertmailfile(file, "", mails); break;
          case ftNews:
            // One message without envelope: its header tells mail from news.
            if (bool article = false; singlemessage(file, article)) {
              if (article)
                convertnewsfile(file, news, true);
              else
                convertmailfile(file, "", mails);
              break;
            }
            [[fallthrough]];
          default: convertnewsfile(file, news); break;
        }
        ++files;
        fdeletefiles.push_back(file);
      }
    } catch (const TorvikWriteError&) {
      f1.close();
      ioresult();
      throw;
    } catch (const TORVIKException& err) {
      if (commandline)
        toolout() << "\n" << err.what() << std::endl;
      else
        tfehler(err.what(), 30);
      debuglog("zcrfc", std::string("UtoZ, error: ") + err.what(), 2);
      // A reader may have left a half-read file open.
      f1.close();
      ioresult();
      movetobad(file, name, commandline);
      if (!datafile.empty() && existf(datafile)) movetobad(datafile, getbarefilename(datafile), commandline);
    }
  }

  flushoutbuf();
  if (!f2.close()) ioexcept<TorvikWriteError>();
  std::filesystem::rename(dospath(work), dospath(dest), ec);
  if (ec) throw TorvikWriteError(dest + ": " + ec.message());
  cleanup.done = true;
  // The counts only for a buffer that is complete.
  if (commandline) {
    if (files > 0) toolout() << "\n";
    toolout() << "Mails:" << strsn(mails, 6) << "\n"
              << "News :" << strsn(news, 6) << std::endl;
  }
  debuglog("zcrfc", "UtoZ: " + std::to_string(mails) + " mails, " + std::to_string(news) + " news, " +
                        boolstr(commandline), 4);
}

}  // namespace dunrik
