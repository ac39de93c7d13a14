// The editing loop driven by keys as a terminal sends them: a fixture that
// opens an editor over a text, types keys and shows the text afterwards
// with the cursor "|" and a shown block "[...]" written into it (blanks
// where the cursor stands behind a paragraph's end).
#pragma once

#include "editor/ededit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "../ui/screen_fixture.h"
#include "base/uihooks.h"
#include "chain_util.h"
#include "editor/edconfig.h"
#include "editor/eddisplay.h"
#include "editor/edloop.h"
#include "editor/parstore.h"
#include "editor/wrap.h"
#include "ui/keyloop.h"
#include "../base/basefakes.h"

namespace dunrik::editor {
namespace {

using Lines = std::vector<std::string>;

// Keys as the terminal sends them.
const std::string L = "\x1b[D", R = "\x1b[C", U = "\x1b[A", D = "\x1b[B";
const std::string SL = "\x1b[1;2D", SR = "\x1b[1;2C", SU = "\x1b[1;2A", SD = "\x1b[1;2B";
const std::string Home = "\x1b[H", End = "\x1b[F", PgUp = "\x1b[5~", PgDn = "\x1b[6~";
const std::string CPgUp = "\x1b[5;5~", CPgDn = "\x1b[6;5~", CLeft = "\x1b[1;5D", CRight = "\x1b[1;5C";
const std::string Del = "\x1b[3~", BS = "\x7f", CtrlH = "\x08", Enter = "\r", ShiftEnter = "\x1b[13;2u";
const std::string F7 = "\x1b[18~", F8 = "\x1b[19~", ShiftF7 = "\x1b[18;2~", ShiftF8 = "\x1b[19;2~";
const std::string ShiftF9 = "\x1b[20;2~", ShiftF10 = "\x1b[21;2~", ShiftF5 = "\x1b[15;2~", F10 = "\x1b[21~";
const std::string Ins = "\x1b[2~", Tab = "\t", AltZ = "\x1bz";
// Meant for '@' to '_': 'K' is 0x4B and becomes 0x0B, while a small 'k' would become 0x2B, a plain
// plus sign.
std::string ctrl(char c) { return std::string(1, static_cast<char>(c - '@')); }
std::string times(int n, const std::string& k)
{
  std::string s;
  for (int i = 0; i < n; ++i) s += k;
  return s;
}

// A plain aggregate, so a case names just the fields it changes, in the order declared here, such
// as {.w = 40, .textrows = 10, .rand = 20}; the others keep these defaults.
struct Options {
  bool persistent = true;
  bool quotereflow = true;
  bool autoindent = true;
  bool ukonv = false;
  Column w = 80;
  Row textrows = 24;
  Column rand = 74;
};

class EdEdit : public dunrik::test::HeadlessUi {
 protected:
  void SetUp() override
  {
    HeadlessUi::SetUp();
    edinitdefaults(true, "/nonexistent/EDITOR.CFG");
    // The count, like asked and messages, runs on through later calls of open(), so a test that
    // checks it sets it back first.
    fakescreen().errsound_ = [this] { ++beeps; };
  }
  void TearDown() override
  {
    // A test that never calls open() gets here with a null ed.
    if (ed) edexit(ed);
    HeadlessUi::TearDown();
  }

  void open(const Lines& lines, const Options& o = {})
  {
    if (ed) edexit(ed);
    // Row 1 is the status line, so the window has one row more than the text: 24 text rows take
    // rows 1 to 25.
    ed = edinit(1, static_cast<std::uint8_t>(o.w), 1, static_cast<std::uint8_t>(1 + o.textrows), o.rand, false, 0,
                false);
    ed->root = ed->firstpar = test::makechain(lines);
    ed->config.persistentblocks = o.persistent;
    ed->config.quotereflow = o.quotereflow;
    ed->config.autoindent = o.autoindent;
    ed->ukonv = o.ukonv;
    ed->procs.quitfunc = [this](edp) {
      ++asked;
      // asked is already raised, so the first question takes answers[0]; once the answers run out
      // the last one is repeated. With "JN" the third question gives min(3, 2) - 1 = 1, again 'N'.
      return taste(1, answers.empty() ? 'N' : answers[std::min(asked, static_cast<int>(answers.size())) - 1]);
    };
    ed->procs.msgproc = [this](const std::string& text, bool) { messages.push_back(text); };
  }

  // Types keys, then Esc (unless the keys end the editor themselves).
  std::uint8_t type(const std::string& keys, bool esc = true)
  {
    // The keys are queued before the loop starts. Text, cursor and block stay in ed afterwards, so
    // a second type() goes on where the first one ended.
    screen.pushinput(keys + (esc ? "\x1b" : ""));
    return ededit(ed);
  }

  // The text with the cursor and the shown block written into it.
  Lines shown()
  {
    buildrows(*ed);
    position cur;
    getposition(*ed, cur);
    const bool block = !ed->blockinverse && !ed->blockhidden;
    Lines out;
    for (absatzp p = ed->root; p; p = p->next) {
      std::string s(p->text());
      std::vector<std::pair<CharOffset, char>> marks;
      if (block && ed->block[1].pos.absatz == p) marks.push_back({ed->block[1].pos.offset, '['});
      if (cur.absatz == p) marks.push_back({cur.offset, '|'});
      if (block && ed->block[2].pos.absatz == p) marks.push_back({ed->block[2].pos.offset, ']'});
      // Marks go in from the back, so an insertion leaves the smaller offsets valid. At equal
      // offsets the one pushed later ends up in front: a cursor at the block's start reads "|[",
      // at its end "]|". That is why the pushes above run '[', '|', ']'.
      std::stable_sort(marks.begin(), marks.end(), [](auto& a, auto& b) { return a.first > b.first; });
      for (auto& [o, c] : marks) {
        if (static_cast<std::size_t>(o) > s.size()) s.resize(static_cast<std::size_t>(o), ' ');
        s.insert(static_cast<std::size_t>(o), 1, c);
      }
      out.push_back(s);
    }
    return out;
  }

  std::string row(Row y) const
  {
    std::string s;
    for (Column x = 1; x <= ed->w; ++x) s += static_cast<char>(pagecell(x, y).ch);
    return s;
  }

  edp ed = nullptr;
  int beeps = 0;
  int asked = 0;
  std::string answers;
  std::vector<std::string> messages;
};

struct Case {
  const char* what;
  Lines text;
  std::string keys;
  Lines want;
  Options o = {};
};

// A macro, so that a failure is reported at the line of the test that uses it.
#define RUN_CASES(cases)                          \
  for (const Case& c : cases) {                   \
    open(c.text, c.o);                            \
    type(c.keys);                                 \
    EXPECT_EQ(shown(), c.want) << c.what;         \
  }

}  // namespace
}  // namespace dunrik::editor
