#include "editor/edfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <filesystem>

#include "base/fileio.h"
#include "base/strings.h"
#include "dwlib/charsets/charset_codec.h"
#include "editor/parstore.h"
#include "editor/wrap.h"
#include "msgformat/mimeencoding.h"
#include "platform/fileenv.h"
#include "platform/path.h"

namespace dunrik::editor {

ReadResult readfile(const std::string& fn, std::string& data)
{
  data.clear();
  const std::string path = dospath(fn);
  struct stat st;
  if (path.empty() || ::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return ReadResult::missing;
  const int fd = fileenv().open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return ReadResult::failed;
  data.reserve(static_cast<std::size_t>(st.st_size));
  char buf[65536];
  ReadResult result = ReadResult::ok;
  for (;;) {
    const ssize_t n = fileenv().read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      result = ReadResult::failed;
      break;
    }
    if (n == 0) break;
    data.append(buf, static_cast<std::size_t>(n));
  }
  fileenv().close(fd);
  return result;
}

namespace {

// Appends paragraphs to a chain.
struct ChainBuilder {
  absatzp first = nullptr;
  absatzp last = nullptr;
  void add(absatzp p)
  {
    p->prev = last;
    if (last)
      last->next = p;
    else
      first = p;
    last = p;
  }
  void add(std::string_view text, bool umbruch) { add(allocabsatz(text, umbruch)); }
};

}  // namespace

absatzp loadblock(const std::string& fn, bool sbreaks, std::uint8_t umbruch, Column rrand, TMIMECharsets charset)
{
  std::string bytes;
  const ReadResult rr = readfile(fn, bytes);
  if (rr == ReadResult::missing) return nullptr;
  // Characters from here on: code page 437, one byte each.
  const std::string text = charset == csCP437 ? std::move(bytes) : recodecharset(bytes, charset, csCP437);
  const std::size_t n = text.size();
  const auto wrapflag = [&](CharCount size, bool soft) {
    if (umbruch == 0 || rrand == 0) return false;
    return umbruch == 2 || size > rrand || soft;
  };

  ChainBuilder chain;
  std::size_t pos = 0;
  bool endedwithlineend = false;
  std::string par;
  // Takes the line end at pos (CR LF, LF or CR); true when there was one.
  const auto consumelineend = [&]() {
    if (pos >= n) return false;
    if (text[pos] == '\r') {
      ++pos;
      if (pos < n && text[pos] == '\n') ++pos;
    } else {
      ++pos;  // LF
    }
    return true;
  };
  while (pos < n) {
    par.clear();
    bool soft = false;
    // The paragraph's text: the line itself, or the lines joined at soft
    // breaks (gathered in par).
    std::string_view whole;
    for (;;) {
      std::size_t e = pos;
      while (e < n && text[e] != '\r' && text[e] != '\n') ++e;
      const std::string_view line(text.data() + pos, e - pos);
      pos = e;
      const bool hadend = consumelineend();
      endedwithlineend = hadend && pos >= n;
      if (sbreaks && static_cast<CharCount>(line.size()) > kSoftBreakMinChars && line.back() == ' ' && hadend &&
          pos < n) {
        par.append(line.substr(0, line.size() - 1));
        soft = true;
        continue;
      }
      if (soft) {
        par.append(line);
        whole = par;
      } else {
        whole = line;
      }
      break;
    }
    // A line longer than a paragraph holds goes on in the next one.
    do {
      const std::string_view piece = whole.substr(0, std::min<std::size_t>(whole.size(), kParagraphBufferChars));
      whole.remove_prefix(piece.size());
      chain.add(piece, wrapflag(static_cast<CharCount>(piece.size()), soft));
    } while (!whole.empty());
  }
  if (endedwithlineend) chain.add(std::string_view(), umbruch != 0);
  if (rr == ReadResult::failed) error(3);
  return chain.first;
}

absatzp loaduueblock(const std::string& fn)
{
  std::string data;
  const ReadResult rr = readfile(fn, data);
  if (rr == ReadResult::missing) return nullptr;
  if (rr == ReadResult::failed) error(3);
  if (data.empty()) return nullptr;
  ChainBuilder chain;
  std::string dir, name, ext;
  fsplit(fn, dir, name, ext);
  chain.add("begin 644 " + name + ext, true);
  std::string line;
  for (std::size_t at = 0; at < data.size(); at += kUUBytesPerLine) {
    const std::size_t len = std::min<std::size_t>(kUUBytesPerLine, data.size() - at);
    std::uint8_t block[64];
    std::copy_n(reinterpret_cast<const std::uint8_t*>(data.data() + at), len, block);
    encode_uu(block, static_cast<std::uint16_t>(len), line);
    chain.add(line, true);
  }
  chain.add("`", true);
  chain.add("end", true);
  chain.add(std::to_string(static_cast<ByteCount>(data.size())), true);
  return chain.first;
}

namespace {

void trimtrailingblanks(absatzt& p)
{
  if (p.text() == "-- ") return;
  while (p.size > 0 && p.cont()[p.size - 1] == ' ') --p.size;
}

// The text of the range as written to the file, in code page 437.
std::string rendertext(position pstart, position pende, Column rand, bool softbreak, bool forcecr)
{
  std::string out;
  for (absatzp p = pstart.absatz; p; p = p->next) {
    const bool last = p == pende.absatz;
    const CharOffset endoff = last ? std::clamp<CharOffset>(pende.offset, 0, INT_MAX) : INT_MAX;
    if (!softbreak) {
      const CharOffset from = std::min(p == pstart.absatz ? std::max<CharOffset>(pstart.offset, 0) : 0, p->size);
      const CharOffset to = std::max(from, std::min(endoff, p->size));
      out.append(p->cont() + from, static_cast<std::size_t>(to - from));
    } else {
      trimtrailingblanks(*p);
      CharOffset o = 0;
      for (;;) {
        const CharOffset o2 = advance(*p, o, rand);
        const CharOffset to = std::min(o2, endoff);
        out.append(p->cont() + o, static_cast<std::size_t>(std::max(0, to - o)));
        if (o2 >= p->size || o2 >= endoff) break;
        out += " \r\n";
        o = o2;
      }
    }
    if (last) break;
    if (p->next) out += "\r\n";
  }
  // An empty last paragraph adds no line: text loaded from a file that
  // ends in a line end is written back as it was.
  if (forcecr && !out.empty() && !out.ends_with("\r\n")) out += "\r\n";
  return out;
}

// The file's ".BAK" name: its extension replaced.
std::string bakname(const std::string& fn)
{
  std::string dir, name, ext;
  fsplit(fn, dir, name, ext);
  return dospath(dir + name + ".BAK");
}

// The old contents stay under the backup name while the new file is
// written: a second name for the same file, or a copy where links fail.
void keepbackup(const std::string& path, const std::string& bak)
{
  struct stat st;
  if (::lstat(bak.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return;
    ::unlink(bak.c_str());
  }
  if (::link(path.c_str(), bak.c_str()) != 0) copyfile(path, bak);
}

}  // namespace

bool saveblock(position pstart, position pende, const std::string& fn, Column rand, bool softbreak, bool overwrite,
               bool forcecr, TMIMECharsets charset)
{
  std::string text = rendertext(pstart, pende, rand, softbreak, forcecr);
  if (charset != csCP437) text = recodecharset(text, csCP437, charset);
  // A file reached through a symbolic link is replaced where it lies; the
  // link stays.
  std::string path = dospath(fn);
  std::error_code ec;
  const std::filesystem::path target = std::filesystem::canonical(path, ec);
  if (!ec) path = target.string();
  struct stat st;
  const bool exists = !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
  bool ok = !path.empty();
  if (ok && exists && !overwrite) {
    std::string old;
    ok = readfile(fn, old) == ReadResult::ok;
    text.insert(0, old);
  }
  if (ok) {
    FileReplacement out(path, exists ? (st.st_mode & 07777) : 0600);
    ok = out.write(text);
    if (ok && exists && overwrite) keepbackup(path, bakname(fn));
    ok = ok && out.commit();
  }
  if (!ok) error(4);
  return ok;
}

bool edloadfile(edp ed, const std::string& fn, bool sbreaks, std::uint8_t umbruch, TMIMECharsets charset)
{
  std::error_code ec;
  const std::string path = dospath(fn);
  const std::filesystem::path full = std::filesystem::absolute(path.empty() ? fn : path, ec);
  ed->edfile = ec ? fn : full.lexically_normal().string();
  ed->filecharset = charset;
  ed->showfile = "  " + fitpath(ed->edfile, std::clamp(ed->w - 42, 12, 38));
  freeblock(ed->root);
  ed->root = loadblock(fn, sbreaks, umbruch, ed->rrand, charset);
  if (!ed->root) ed->root = allocabsatz(std::string_view(), umbruch != 0);
  ed->firstpar = ed->root;
  ed->firstline = 1;
  ed->startline = 0;
  ed->scx = 1;
  ed->scy = 1;
  ed->xoffset = 0;
  ed->block[1] = {{nullptr, 0}, kBelowWindow};
  ed->block[2] = {{ed->root, 0}, kAboveWindow};
  ed->blockinverse = true;
  return false;
}

bool edsave(edp ed)
{
  // Written with soft breaks, paragraphs lose their trailing blanks; taken
  // off here first, the block marks and the store's capacities stay right.
  if (ed->savesoftbreak)
    for (absatzp p = ed->root; p; p = p->next) p = truncabs(*ed, p);
  const bool ok = saveblock({ed->root, 0}, {nullptr, INT_MAX}, ed->edfile, ed->rrand, ed->savesoftbreak, true,
                            ed->forcecr, ed->filecharset);
  if (ok) ed->modified = false;
  return ok;
}

}  // namespace dunrik::editor
