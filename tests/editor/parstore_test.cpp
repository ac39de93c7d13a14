// The paragraph store: capacities, the token queue, nested editors and the
// stack of deleted text they share.
#include "editor/parstore.h"

#include <gtest/gtest.h>

#include "base/resets.h"
#include "chain_util.h"
#include "editor/edconfig.h"
#include "editor/wrap.h"

namespace dunrik::editor {
namespace {

// The store keeps its state in globals (akted, defaults, ecbopen, the stack of deleted text), so
// each test starts from a reset and leaves one behind. One test relies on akted being null before
// edinitdefaults.
class ParStore : public ::testing::Test {
 protected:
  void SetUp() override { resetall(); }
  void TearDown() override { resetall(); }
};

TEST_F(ParStore, CapacityIsTheNextMultipleOfSixteen)
{
  // Capacity is the size rounded up to 16, so 17 takes 32 and an empty paragraph takes 0. A
  // request over kParagraphBufferChars is cut to that limit, not refused.
  const struct {
    CharCount size, capacity;
  } cases[] = {{0, 0}, {1, 16}, {16, 16}, {17, 32}, {32, 32}, {maxabslen, 16368},
               {kParagraphBufferChars, 65504}, {kParagraphBufferChars + 100, 65504}};
  for (const auto& c : cases) {
    absatzp p = allocabsatz(c.size);
    EXPECT_EQ(p->msize, c.capacity) << c.size;
    EXPECT_EQ(p->size, std::min(c.size, kParagraphBufferChars)) << c.size;
    EXPECT_TRUE(p->umbruch);
    EXPECT_EQ(p->next, nullptr);
    EXPECT_EQ(p->prev, nullptr);
    EXPECT_EQ(freeabsatz(p), nullptr);
  }
  // A second, tighter limit: allocabsatz still serves sizes above maxabslen, but fitsparagraph
  // rejects them.
  EXPECT_TRUE(fitsparagraph(maxabslen));
  EXPECT_FALSE(fitsparagraph(maxabslen + 1));
}

TEST_F(ParStore, TheHundredTwentyEighthTokenIsDropped)
{
  edinitdefaults(true, "/nonexistent/EDITOR.CFG");
  edp ed = edinit(1, 80, 1, 25, 0, false, 0, false);
  // Nothing is read in between, so the queue fills up: tokens 0 to 126 are kept in order and the
  // last one, 127, is lost without an error.
  for (int i = 0; i < 128; ++i) edaddtoken(ed, static_cast<std::uint8_t>(i));
  std::uint8_t t;
  for (int i = 0; i < 127; ++i) {
    ASSERT_TRUE(edgettoken(ed, t));
    EXPECT_EQ(t, i);
  }
  EXPECT_FALSE(edgettoken(ed, t));
  // The ring goes on over its end.
  for (int round = 0; round < 3; ++round) {
    // Each round is drained before the next, so the queue never holds more than 100 tokens while
    // its positions move on by 300.
    for (int i = 0; i < 100; ++i) edaddtoken(ed, static_cast<std::uint8_t>(i + round));
    for (int i = 0; i < 100; ++i) {
      ASSERT_TRUE(edgettoken(ed, t));
      EXPECT_EQ(t, i + round);
    }
  }
  edexit(ed);
}

TEST_F(ParStore, WindowAndMargin)
{
  edinitdefaults(true, "/nonexistent/EDITOR.CFG");
  // Height is bottom - top + 1, capped at 61, and gl is one less: rows 5 to 10 give 6 and 5. A
  // margin from 1 to 255 is taken as passed; 0 and values outside a byte fall back to the
  // configured 74.
  const struct {
    std::uint8_t top, bottom;
    std::int32_t rand;
    Row h, gl;
    Column rrand;
  } cases[] = {
      {1, 25, 0, 25, 24, 74},    // the configured margin
      {1, 70, 60, 61, 60, 60},   // a status line and 60 text rows at most
      {5, 10, 255, 6, 5, 255},   //
      {1, 25, 256, 25, 24, 74},  // not a byte: the configured margin
      {1, 25, -3, 25, 24, 74},
  };
  for (const auto& c : cases) {
    edp ed = edinit(3, 42, c.top, c.bottom, c.rand, false, 0, false);
    EXPECT_EQ(ed->x, 3);
    EXPECT_EQ(ed->w, 40);
    EXPECT_EQ(ed->y, c.top);
    EXPECT_EQ(ed->h, c.h);
    EXPECT_EQ(ed->gl, c.gl);
    EXPECT_EQ(ed->rrand, c.rrand) << c.rand;
    edexit(ed);
    // edexit clears the caller's pointer as well.
    EXPECT_EQ(ed, nullptr);
  }
}

TEST_F(ParStore, NestedEditorsShareTheStackOfDeletedText)
{
  edinitdefaults(true, "/nonexistent/EDITOR.CFG");
  edp outer = edinit(1, 80, 1, 25, 0, true, 2, true);
  EXPECT_EQ(akted, outer);
  EXPECT_TRUE(outer->savesoftbreak);
  EXPECT_TRUE(outer->na_umbruch);
  EXPECT_TRUE(otherquotechars);
  edp inner = edinit(1, 80, 1, 25, 0, false, 1, false);
  EXPECT_EQ(akted, inner);
  // Counts open editors only; the defaults are not included.
  EXPECT_EQ(ecbopen, 2);
  // Each call pushes a whole chain as one entry, which then belongs to the stack.
  adddelentry(test::makechain({"eins", "zwei"}));
  adddelentry(test::makechain({"drei"}));
  edexit(inner);
  EXPECT_EQ(akted, outer);
  EXPECT_FALSE(dellistempty());
  // Last in, first out, and still there after the inner editor that was current has closed. The
  // caller now owns the chain and must free it; "eins", "zwei" stays behind for the last edexit to
  // clear.
  absatzp top = getdelentry();
  EXPECT_EQ(test::texts(top), (std::vector<std::string>{"drei"}));
  freeblock(top);
  edexit(outer);
  EXPECT_EQ(akted, defaults);
  EXPECT_EQ(ecbopen, 0);
  EXPECT_TRUE(dellistempty());
  EXPECT_EQ(getdelentry(), nullptr);
}

TEST_F(ParStore, SettersActOnTheCurrentEditorOrTheDefaults)
{
  EdConfig c;
  c.rechter_rand = 65;
  edsetconfig(c);  // before the defaults exist: nothing
  EXPECT_EQ(akted, nullptr);
  edinitdefaults(true, "/nonexistent/EDITOR.CFG");
  // With no editor open akted is the defaults, so the margin set here reaches the editor opened
  // below.
  edsetconfig(c);
  edsetforcecr(false);
  edp ed = edinit(1, 80, 1, 25, 0, false, 0, false);
  EXPECT_EQ(ed->rrand, 65);
  EXPECT_FALSE(ed->forcecr);
  // Now akted is ed, so the defaults keep their value.
  edautosave();
  EXPECT_TRUE(ed->autosave);
  EXPECT_FALSE(defaults->autosave);
  edexit(ed);
}

TEST_F(ParStore, ErrorsGoThroughTheMessageCallback)
{
  edinitdefaults(true, "/nonexistent/EDITOR.CFG");
  std::string seen;
  EdProcs p;
  // Read first, so that replacing msgproc leaves the other callbacks as they were.
  edgetprocs(p);
  p.msgproc = [&](const std::string& text, bool err) { seen = text + (err ? "!" : ""); };
  edsetprocs(p);
  edp ed = edinit(1, 80, 1, 25, 0, false, 0, false);
  error(4);
  EXPECT_EQ(seen, "Fehler beim Speichern!");
  edexit(ed);
}

}  // namespace
}  // namespace dunrik::editor

namespace dunrik::editor {
namespace {

TEST(ParStoreResize, GrowingBeyondOrShrinkingBelowTheCapacityReplaces)
{
  EdData ed;
  test::Chain text({"eins", std::string(20, 'z'), "drei"});
  absatzp mid = text.p->next;  // 20 characters in 32
  ed.root = ed.firstpar = text.p;
  // A block mark and a list entry point at the paragraph; both must follow when it is replaced.
  ed.block[1].pos = {mid, 5};
  ed.dl[3].absatz = mid;
  const struct {
    CharCount size, capacity;
    // The steps build on each other. A paragraph is replaced just when the rounded size differs
    // from its present capacity: 17 still needs 32 and stays, 16 needs only 16 and moves.
    bool replaced;
  } steps[] = {{32, 32, false}, {17, 32, false}, {16, 16, true}, {1, 16, false}, {0, 0, true}, {40, 48, true}};
  for (const auto& s : steps) {
    absatzp n = resizeabsatz(ed, mid, s.size);
    EXPECT_EQ(n != mid, s.replaced) << s.size;
    EXPECT_EQ(n->size, s.size);
    EXPECT_EQ(n->msize, s.capacity) << s.size;
    EXPECT_EQ(text.p->next, n);
    EXPECT_EQ(n->prev, text.p);
    EXPECT_EQ(n->next->prev, n);
    EXPECT_EQ(ed.block[1].pos.absatz, n);
    EXPECT_EQ(ed.dl[3].absatz, n);
    // The old pointer may have been replaced, so go on with the returned one.
    mid = n;
  }
  // The root follows its paragraph too, and the text is kept.
  absatzp root = resizeabsatz(ed, text.p, 100);
  EXPECT_EQ(ed.root, root);
  EXPECT_EQ(ed.firstpar, root);
  EXPECT_EQ(std::string(root->cont(), 4), "eins");
  // The chain must hold the new head, and ed lets go of paragraphs that belong to the chain.
  text.p = root;
  ed.root = nullptr;
}

TEST(ParStoreResize, TrailingBlanksComeOff)
{
  const struct {
    std::string text, after;
    // Only blanks are cut, not tabs. Exactly "-- ", the signature separator, is kept, while two
    // blanks after the dashes both go. Modified is set only when something was cut.
    bool modified;
  } cases[] = {{"text   ", "text", true}, {"text", "text", false}, {"-- ", "-- ", false},
               {"--  ", "--", true},     {"   ", "", true},        {"tab\t", "tab\t", false}};
  for (const auto& c : cases) {
    EdData ed;
    test::Chain p({c.text});
    ed.root = p.p;
    // The mark sits at the end of the text, so cutting must pull it back: from 7 to 4 for the
    // first case.
    ed.block[2].pos = {p.p, static_cast<CharOffset>(c.text.size())};
    p.p = truncabs(ed, p.p);
    EXPECT_EQ(std::string(p.p->text()), c.after) << c.text;
    EXPECT_EQ(ed.modified, c.modified) << c.text;
    EXPECT_EQ(ed.block[2].pos.absatz, p.p);
    EXPECT_EQ(ed.block[2].pos.offset, static_cast<CharOffset>(c.after.size())) << c.text;
    ed.root = nullptr;
  }
}

}  // namespace
}  // namespace dunrik::editor
