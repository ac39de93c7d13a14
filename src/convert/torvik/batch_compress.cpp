/*
 * Packs outgoing batches and unpacks incoming ones by running external programs, and judges each
 * run by the files found on disk afterwards, not by the exit code. Both directions build their
 * command with torvikcommand, which swaps a DOS program name for a local one and puts the file
 * name in through CommandValues. Packing tries the names a packer may have left and moves the
 * result back to the batch's own name, with a "#!" line in front for news. Unpacking recognises
 * the method from the first bytes and repeats for nested news batches.
 */
#include "convert/torvik/batch_compress.h"

#include <cstdio>
#include <filesystem>
#include <iostream>

#include "base/uihooks.h"
#include "base/debug.h"
#include "base/fileio.h"
#include "base/resource.h"
#include "base/strings.h"
#include "base/textfill.h"
#include "dwlib/console.h"
#include "msgformat/zconnect_util.h"
#include "platform/path.h"
#include "platform/system.h"

namespace dunrik {

namespace {

// The Linux program for the first word of a command written for DOS; a
// program found under another spelling goes into values.
std::string programword(const std::string& word, CommandValues& values)
{
  // A program that exists under the given spelling is kept, extension included.
  if (word.empty() || executableexists(word)) return word;
  std::string w = word;
  for (const char* ext : {".exe", ".com", ".bat"})
    if (endswithnocase(w, ext)) {
      w.resize(w.size() - 4);
      break;
    }
  // The program as it is spelled on disk ("GZIP" finds /usr/bin/gzip).
  const std::string found = findexecutable(w);
  // The size test keeps the subtraction from wrapping below zero. With "GZIP.EXE" and
  // /usr/bin/gzip, w is "GZIP", the tail "gzip" differs in case, and so the found path goes into
  // the command instead of the word.
  if (found.empty() || found.size() < w.size() || found.substr(found.size() - w.size()) == w) return w;
  return values.ref("$PROGRAM", found);
}

long runshell(const std::string& command)
{
  debuglog("zcrfc", "Running: " + command, 4);
  return shell(command, 0, 0);
}

bool exists(const std::string& name)
{
  return existf(name);
}

// Renames and deletes on the program's file names; false on failure.
bool renamefile(const std::string& from, const std::string& to)
{
  std::error_code ec;
  std::filesystem::rename(dospath(from), dospath(to), ec);
  return !ec;
}

// What a command-line run tells its user about the batch.
void report(bool commandline, const std::string& text)
{
  debuglog("zcrfc", text, 2);
  if (commandline) toolout() << "\n" << text << std::endl;
}

}  // namespace

void torvikdelete(const std::string& name)
{
  // The error code is taken and dropped, so a delete that fails goes unnoticed by the caller.
  std::error_code ec;
  std::filesystem::remove(dospath(name), ec);
}

std::string torvikcommand(std::string_view templ, std::string_view placeholder, const std::string& file,
                          CommandValues& values)
{
  std::string cmd(templ);
  // Leading blanks are skipped and the word ends at the next blank, so a program path containing
  // blanks would be split here.
  size_t start = cmd.find_first_not_of(' ');
  if (start != std::string::npos) {
    size_t end = cmd.find(' ', start);
    if (end == std::string::npos) end = cmd.size();
    std::string word = cmd.substr(start, end - start);
    cmd.replace(start, end - start, programword(word, values));
  }
  // This must come before putname, which needs a placeholder to fill: "gzip -9" becomes "gzip -9
  // $PUFFER".
  if (findplaceholder(cmd, placeholder) == std::string::npos) cmd += " " + std::string(placeholder);
  values.putname(cmd, placeholder, dospath(file), false);
  return cmd;
}

TCompression compressionofcommand(std::string_view command)
{
  // The whole command is searched, arguments too, so the order decides: "gzip --compress" counts
  // as gzip because "compress" is tested last.
  std::string c = zcutil::locase(command);
  if (c.find("freeze") != std::string::npos) return compress_freeze;
  if (c.find("gzip") != std::string::npos) return compress_gzip;
  if (c.find("bzip2") != std::string::npos) return compress_bzip2;
  if (c.find("compress") != std::string::npos) return compress_compress;
  return compress_none;
}

TCompression compressionofmagic(const unsigned char* head, size_t n)
{
  if (n < 2) return compress_none;
  // The first byte becomes the high one, whatever the machine's byte order: 1F 8B gives 0x1F8B.
  const unsigned m = head[0] << 8 | head[1];
  if (m == 0x1F8B) return compress_gzip;
  if (m == 0x1F9D) return compress_compress;
  if (m == 0x1F9F) return compress_freeze;
  // "BZ" alone starts text too; bzip2 goes on with "h" and the block size.
  if (m == 0x425A && n >= 4 && head[2] == 'h' && head[3] >= '1' && head[3] <= '9') return compress_bzip2;
  return compress_none;
}

std::string rnewsshebang(TCompression c)
{
  switch (c) {
    case compress_gzip: return "#! gunbatch\n";
    case compress_bzip2: return "#! bunbatch\n";
    case compress_compress: return "#! cunbatch\n";
    case compress_freeze: return "#! funbatch\n";
    default: return {};
  }
}

void TTORVIK::compress(const std::string& fn, bool news, TCompression& ctype)
{
  std::string templ;
  // On a command-line run the configured method selects the template; otherwise the template is
  // the setting and the method is read from its text. In both cases ctype ends as compress_none
  // when the batch stays unpacked.
  if (commandline) {
    ctype = news ? news_compression : smtp_compression;
    if (ctype == compress_none) return;
    templ = uparcers[ctype];
  } else {
    templ = news ? uparcer_news : uparcer_smtp;
    ctype = compressionofcommand(templ);
    if (ctype == compress_none) return;
  }
  const std::string file = dest + fn;
  CommandValues values;
  const long rc = runshell(torvikcommand(templ, "$PUFFER", file, values));

  // A packer that succeeds replaces its input, so a batch still present under its old name means
  // nothing was packed.
  if (exists(file)) {
    // The program failed (or does not exist): the batch goes out as it is.
    report(commandline, reps(getres2(3700, 18), {file, std::to_string(rc)}));
    ctype = compress_none;
    return;
  }

  // The name the program left: DOS programs shorten the extension, Linux
  // ones append theirs.
  auto cut = [&](size_t k) { return file.substr(0, file.size() >= k ? file.size() - k : 0); };
  // For "ab.OUT" and gzip the candidates are "ab.OGZ", "ab.GZ" and "ab.OUT.GZ"; the first that
  // exists is taken.
  std::vector<std::string> tries;
  switch (ctype) {
    case compress_gzip: tries = {cut(2) + "GZ", cut(3) + "GZ", file + ".GZ"}; break;
    case compress_bzip2: tries = {cut(3) + "BZ2", file + ".BZ2"}; break;
    case compress_compress: tries = {cut(1) + "Z", cut(3) + "Z", file + ".Z"}; break;
    default: tries = {cut(2) + "XZ", cut(3) + "F", file + ".F"}; break;
  }
  std::string packed;
  for (const std::string& t : tries)
    if (exists(t)) {
      packed = t;
      break;
    }
  if (packed.empty()) {
    ctype = compress_none;
    trfehler(713, 30);
    // The program took the batch away and left nothing we can send.
    throw TORVIKException(getreps2(3700, 19, file));
  }

  // News needs the batch line ahead of the packed data, so the file is written anew under the
  // batch's name; mail has no such line and a rename is enough.
  if (news) {
    DosFile in(packed), out(file);
    if (!in.reset(1, fmRead) || !out.rewrite(1)) ioexcept<TORVIKException>();
    const std::string shebang = rnewsshebang(ctype);
    out.blockwrite(shebang.data(), shebang.size());
    ioexcept<TORVIKException>();
    fmove(in, out);
    in.close();
    if (!out.close()) ioexcept<TORVIKException>();
    torvikdelete(packed);
  } else if (!renamefile(packed, file)) {
    throw TORVIKException(getreps2(3700, 20, packed));
  }
}

// Each pass takes off one layer of compression. A news batch goes round again, since the unpacked
// data may start with another batch line; without such a line batch turns false, and at most one
// more layer is removed.
void TTORVIK::decompress(const std::string& fn, bool batch)
{
  std::string d, n, e;
  fsplit(fn, d, n, e);
  const std::string name = (d.empty() ? d : adddirsepa(d)) + n + e;
  for (;;) {
    DosFile f(name);
    if (!f.reset(1, fmRead)) ioexcept<TORVIKException>();
    int64_t datastart = 0;
    if (batch) {
      // Eleven bytes hold exactly a marker such as "#! gunbatch" without its line end.
      char head[11];
      size_t got = f.blockread(head, sizeof head);
      if (got < sizeof head || f.eof()) return;
      if (!unbatch(std::string_view(head, got))) {
        batch = false;
        f.seek(0);
      } else {
        // The batch line ends in LF, CR LF or CR alone.
        char c = 0;
        datastart = static_cast<int64_t>(got);
        for (;;) {
          if (f.blockread(&c, 1) != 1) return;
          ++datastart;
          if (c == '\n') break;
          if (c == '\r') {
            // The byte after a lone CR already belongs to the data, so the position goes back to
            // datastart before the magic number is read.
            if (f.blockread(&c, 1) == 1 && c == '\n')
              ++datastart;
            else if (!f.seek(datastart))
              ioexcept<TORVIKException>();
            break;
          }
        }
      }
    }
    unsigned char magic[4];
    const TCompression method = compressionofmagic(magic, f.blockread(magic, sizeof magic));
    // This is the normal way out of the loop: the file is left as it stands.
    if (method == compress_none) return;
    // The programs of this system know their suffixes in lower case only.
    static const char* const kExt[] = {"", ".gz", ".bz2", ".Z", ".F"};
    static const char* const kProgress[] = {"", " - ungzipping", " - unbzip2'ing", " - uncompressing",
                                            " - unfreezing"};
    // The program strips this suffix and so recreates name. The tables here are indexed by the
    // method, so their order must match TCompression.
    const std::string packed = name + kExt[method];
    if (batch) {
      DosFile out(packed);
      // Reading the magic number moved the position, hence the seek back to the first byte behind
      // the batch line.
      if (!f.seek(datastart) || !out.rewrite(1)) ioexcept<TORVIKException>();
      fmove(f, out);
      f.close();
      if (!out.close()) ioexcept<TORVIKException>();
      // The old file has to go before the program runs, or its presence would later pass for a
      // successful unpacking.
      torvikdelete(name);
    } else {
      f.close();
      if (!renamefile(name, packed)) throw TORVIKException(getreps2(3700, 20, name));
    }
    if (commandline) toolout() << kProgress[method] << std::flush;
    {
      // The values must outlive the shell call, because the command refers to them.
      CommandValues values;
      runshell(torvikcommand(downarcers[method], "$DOWNFILE", packed, values));
    }
    // A name shortened when packing comes back incomplete, so the result is also looked for with
    // "X" or "XZ" appended.
    if (method == compress_freeze && !exists(name)) {
      if (exists(name + "X"))
        renamefile(name + "X", name);
      else if (exists(name + "XZ"))
        renamefile(name + "XZ", name);
    }
    if (!exists(name)) {
      // The packed data gets the expected name back before the error is raised, so it is not left
      // under the suffixed one.
      renamefile(packed, name);
      throw TORVIKException(getreps2(10700, 50, name));
    }
    if (!batch) return;
  }
}

}  // namespace dunrik
