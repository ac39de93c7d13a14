#include "convert/rendax/rendax.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <exception>
#include <limits>

#include "base/fileio.h"
#include "base/resource.h"
#include "base/numfmt.h"
#include "base/strings.h"
#include "convert/kelm/kelm.h"
#include "dwlib/console.h"
#include "dwlib/stream.h"
#include "msgformat/header.h"
#include "msgformat/zconnect_reader.h"
#include "platform/dosfile.h"
#include "platform/path.h"

namespace dunrik {

namespace {

constexpr const char* kOutName = "rendax.$$$";
constexpr std::size_t kCopyBuf = 65536;

// The marker of a Z-Netz message: "/", two bytes 0, two bytes 8, "TO:".
const std::string kToId("/\0\0\b\bTO:", 8);
const std::string kZcMarker = "X-DW-ARC:\r\n";

// The buffer as a stream that claims to go on without end. The header
// reader then takes every length as it stands, and the tool itself finds a
// last message that runs past the end of the file.
class OpenEndedStream : public TStream {
 public:
  explicit OpenEndedStream(TStream& s) : s_(s) {}
  int32_t read(void* buffer, int32_t count) override { return s_.read(buffer, count); }
  int32_t write(const void*, int32_t) override { return 0; }
  int64_t seek(int64_t offset, int origin) override { return s_.seek(offset, origin); }
  int64_t size() override { return std::numeric_limits<int64_t>::max() / 4; }

 private:
  TStream& s_;
};

class Rendax {
 public:
  explicit Rendax(const RendaxOutput& out) : out_(out) {}

  int32_t run(const RendaxOptions& o)
  {
    uname_ = o.username;
    upstring(uname_);
    buffer_ = o.buffer;
    zconn_ = zcpuffer(buffer_);
    out_(getreps2(3702, 1, zconn_ ? "ZCONNECT" : "Z-Netcall") + "\n");
    out_(getres2(3702, 2) + "     ");
    checkit();
    replace();
    out_(" ok.\n\n" + getreps2(3702, 3, std::to_string(nn_)) + "\n");
    return nn_;
  }

 private:
  [[noreturn]] void error(const std::string& txt)
  {
    out_("\n" + txt + "\n");
    throw ConvertError(txt, 1);
  }

  // A failed read or write of the files stops with the error's text.
  void checkio()
  {
    if (int code = ioresult()) error(ioerror(code, getreps2(3702, 4, std::to_string(code))));
  }

  // ZConnect when the first header holds a sender, a recipient and a date.
  static bool zcpuffer(const std::string& name)
  {
    TextFile t(name);
    if (!t.reset()) {
      ioresult();
      return false;
    }
    bool abs = false, emp = false, eda = false;
    std::string s;
    do {
      if (!t.readln(s)) break;
      upstring(s);
      abs |= s.starts_with("ABS:");
      emp |= s.starts_with("EMP:");
      eda |= s.starts_with("EDA:");
    } while (s.find(':') != std::string::npos && !t.eof());
    t.close();
    ioresult();
    return abs && emp && eda;
  }

  void checkit()
  {
    DosFile f(buffer_);
    if (!f.reset(1, fmRead)) {
      ioresult();
      error(getres2(3702, 5) + "\a");
    }
    const int64_t fsize = f.filesize();
    checkio();
    if (fsize <= 8) error(getres2(3702, 6));
    // The new buffer takes the old one's access rights.
    mode_t perms = 0666;
    struct stat st;
    if (::fstat(f.fd(), &st) == 0) perms = st.st_mode & 0777;
    DosFile f2(kOutName);
    f2.rewrite(1, perms);
    checkio();

    THandleStream hs(f.fd());
    OpenEndedStream view(hs);
    int64_t pos = 0;
    int32_t nr = 0;
    std::vector<char> buf(kCopyBuf);
    while (pos < fsize) {
      view.setposition(pos);
      THeader hd;
      int64_t hsize = 0;
      bool ok = false;
      try {
        makeheader(zconn_, view, 1, hsize, hd, ok, false, false);
      } catch (const std::exception&) {
        ok = false;
      }
      // A negative length would lead the walk backwards.
      if (!ok || hd.groesse < 0) error(getres2(3702, 7) + "\a");
      ++nr;
      out_("\b\b\b\b\b" + strsn(nr, 5));

      const std::string first = hd.GetFirstEmpfaenger();
      std::string upfirst = first;
      upstring(upfirst);
      if (!first.starts_with("/") && !first.starts_with(kToId) && !hd.archive &&
          (uname_.empty() || !upfirst.starts_with(uname_))) {
        const std::string& marker = zconn_ ? kZcMarker : kToId;
        f2.blockwrite(marker.data(), marker.size());
        checkio();
        ++nn_;
      }
      int64_t left = hsize + hd.groesse;
      f.seek(pos);
      checkio();
      while (left > 0) {
        const std::size_t piece = static_cast<std::size_t>(std::min<int64_t>(left, kCopyBuf));
        const std::size_t got = f.blockread(buf.data(), piece);
        checkio();
        if (got == 0) break;
        f2.blockwrite(buf.data(), got);
        checkio();
        left -= static_cast<int64_t>(got);
      }
      pos += hsize + hd.groesse;
      if (zconn_ && pos < fsize && cutsheader(f, pos, pos - hd.groesse)) error(getres2(3702, 7) + "\a");
    }
    f.close();
    f2.close();
    checkio();
    if (pos > fsize + 2) {
      out_("\n" + getres2(3702, 8) + "\n" + getres2(3702, 9) + "\n");
      throw ConvertError(getres2(3702, 8), 1);
    }
  }

  // Whether the length that ends at pos cuts into the next header, which
  // would put a mark into the middle of a message.
  static bool cutsheader(DosFile& f, int64_t pos, int64_t bodystart)
  {
    const int64_t from = std::max<int64_t>(bodystart, pos - 16);
    std::string window(static_cast<std::size_t>(pos - from + 112), '\0');
    const ssize_t got = ::pread(f.fd(), window.data(), window.size(), from);
    window.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
    return lengthcutsheader(pos, bodystart, [&](int64_t p) {
      return p >= from && p - from < static_cast<int64_t>(window.size())
                 ? static_cast<unsigned char>(window[static_cast<std::size_t>(p - from)])
                 : -1;
    });
  }

  // The old buffer becomes the backup and the new one takes its name.
  void replace()
  {
    const std::string target = dospath(buffer_);
    std::string d, n, e;
    fsplit(target, d, n, e);
    if (!makebak(target, ".BAK")) error(getres2(3702, 10));
    const std::string bak = dospath(d + n + ".BAK");
    const std::string tmp = dospath(kOutName);
    if (::rename(tmp.c_str(), target.c_str()) == 0) return;
    // Another file system: copied, and the old buffer back where the copy
    // fails.
    if (copyfile(tmp, target)) {
      ::unlink(tmp.c_str());
      return;
    }
    ::rename(bak.c_str(), target.c_str());
    error(getres2(3702, 10));
  }

  const RendaxOutput& out_;
  std::string buffer_, uname_;
  bool zconn_ = false;
  int32_t nn_ = 0;
};

}  // namespace

RendaxResult convert(const RendaxOptions& options)
{
  const RendaxOutput out = options.output ? options.output : RendaxOutput(toolwrite);
  Rendax r(out);
  try {
    return {r.run(options)};
  } catch (const ConvertError&) {
    throw;
  } catch (const std::exception& e) {
    out("\n" + std::string(e.what()) + "\n");
    throw ConvertError(e.what(), 1);
  }
}

int runrendax(const std::vector<std::string>& args, const RendaxOutput& out)
{
  out("Dunrik\n" + getres2(3702, 0) + "\n\n");
  if (args.empty()) {
    out(getres2(3702, 20) + "\n\n" + getres2(3702, 21) + "\n");
    return 1;
  }
  RendaxOptions options;
  options.buffer = args[0];
  options.username = args.size() > 1 ? args[1] : std::string();
  options.output = out;
  try {
    convert(options);
  } catch (const ConvertError& e) {
    return e.code();
  }
  return 0;
}

int startrendax(const std::vector<std::string>& args)
{
  return runrendax(args, toolwrite);
}

}  // namespace dunrik
