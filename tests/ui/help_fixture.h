// Help files for the help tests: written from sources by the help compiler
// (tools/helpcomp), or byte by byte for the cases the compiler never
// produces (damaged files, raw page texts), in a scratch directory that
// goes with the fixture.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <unistd.h>

#include "base/upcalls.h"
#include "inout_fixture.h"
#include "ui/helpformat.h"
#include "ui/helpview.h"
#include "../base/basefakes.h"

namespace dunrik::test {

class HelpUi : public InoutUi {
 protected:
  void SetUp() override
  {
    InoutUi::SetUp();
    dir = std::filesystem::temp_directory_path() /
          ("help-" + std::to_string(::getpid()) + "-" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    fakescreen().fehler_ = [this](const std::string& t) { boxes.push_back(t); };
  }
  void TearDown() override
  {
    std::filesystem::remove_all(dir);
    InoutUi::TearDown();
  }

  // Runs the help compiler on the source text; its messages go to errors.
  bool compile(const std::string& source, const std::string& out, std::string* errors = nullptr)
  {
    const auto src = dir / "source.txt";
    std::ofstream(src, std::ios::binary) << source;
    const auto log = dir / "helpcomp.log";
    const std::string cmd = std::string(std::string(DUNRIK_BINARY_DIR) + "/tools/helpcomp/helpcomp -o '") + path(out) + "' '" +
                            src.string() + "' 2>'" + log.string() + "'";
    const int rc = std::system(cmd.c_str());
    if (errors) {
      std::ifstream in(log);
      errors->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    return rc == 0;
  }


  std::string path(const std::string& name) const { return (dir / name).string(); }

 public:
  // A raw page: its chain, references (line, column, length, target) and
  // stored text bytes.
  struct RawRef {
    int line, col, len, target;
  };
  struct RawPage {
    int prev = 0, next = 0;
    std::vector<RawRef> refs;
    std::string text;
  };
  // Writes a help file byte by byte; width, height and flags as given.
  static std::string rawfile(const std::map<int, RawPage>& pages, int defpage, int contents = 0,
                             bool noheader = true, int width = 40, int height = 10)
  {
    namespace hf = helpformat;
    auto w16 = [](std::string& s, unsigned v) {
      s += static_cast<char>(v & 0xff);
      s += static_cast<char>(v >> 8 & 0xff);
    };
    auto w32 = [&](std::string& s, unsigned long v) {
      w16(s, static_cast<unsigned>(v & 0xffff));
      w16(s, static_cast<unsigned>(v >> 16 & 0xffff));
    };
    std::string out(hf::kWidthAt, '\0');
    out += static_cast<char>(width);
    out += static_cast<char>(height);
    w16(out, static_cast<unsigned>(pages.size()));
    w16(out, static_cast<unsigned>(contents));
    w16(out, static_cast<unsigned>(defpage));
    const std::size_t ipos = out.size();
    w32(out, 0);
    out += static_cast<char>(noheader ? 1 : 0);
    out += '\0';
    out += '\1';
    std::string index;
    for (const auto& [nr, p] : pages) {
      w16(index, static_cast<unsigned>(nr));
      w32(index, out.size());
      w16(out, 0);
      w16(out, static_cast<unsigned>(p.prev));
      w16(out, static_cast<unsigned>(p.next));
      w16(out, static_cast<unsigned>(p.text.size()));
      out += static_cast<char>(p.refs.size());
      for (const auto& r : p.refs) {
        w16(out, static_cast<unsigned>(r.line));
        out += static_cast<char>(r.col);
        out += static_cast<char>(r.len);
        w16(out, static_cast<unsigned>(r.target));
      }
      out += p.text;
    }
    const unsigned long at = out.size();
    for (int k = 0; k < 4; ++k) out[ipos + k] = static_cast<char>(at >> (8 * k) & 0xff);
    return out + index;
  }
 protected:
  void writefile(const std::string& name, const std::string& bytes)
  {
    std::ofstream(dir / name, std::ios::binary) << bytes;
  }

  std::string cells(std::int32_t x, std::int32_t y, int n)
  {
    std::string s;
    for (int i = 0; i < n; ++i) s += copychr(x + i, y);
    return s;
  }
  std::uint16_t attrat(std::int32_t x, std::int32_t y)
  {
    char c;
    std::uint16_t a;
    getscreenchar(x, y, c, a);
    return a;
  }
  // Pushes the keys and Esc and shows page nr.
  void view(std::uint16_t nr, const std::vector<taste>& keys = {})
  {
    for (const taste& k : keys) pushkey(k);
    pushkey(keyesc);
    ihs(nr);
  }

  std::filesystem::path dir;
  std::vector<std::string> boxes;  // texts of the error boxes shown
};

}  // namespace dunrik::test
