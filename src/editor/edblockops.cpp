// Operations on the marked block: copy and move, the exchange with the
// program's clipboard, writing the block to a file and reading a file (or
// its UU block) into the text, printing, flipping case and ROT13.
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <string>

#include "base/clip.h"
#include "base/fileio.h"
#include "base/printer.h"
#include "base/strings.h"
#include "base/uihooks.h"
#include "editor/edfile.h"
#include "editor/edloop.h"
#include "editor/parstore.h"
#include "editor/wrap.h"
#include "platform/dosfile.h"
#include "ui/mouse.h"
#include "ui/screenoutput.h"

namespace dunrik::editor {

namespace {

// The file the clipboard is exchanged through. It lies in the program's
// private temporary directory (what was copied may be a secret) and is
// removed once the exchange is done.
std::string clipexchangefile() { return basetemppath() + "TED.TMP"; }

// Lower case for what the run-time's upper-casing leaves alone (capitals,
// code page 437 capitals included), upper case for a to z; accented small
// letters stay.
void flipcase(char* data, std::size_t n)
{
  for (std::size_t i = 0; i < n; ++i) {
    const unsigned char u = static_cast<unsigned char>(data[i]);
    if (u >= 'a' && u <= 'z')
      data[i] = static_cast<char>(u - 32);
    else
      data[i] = locase(data[i]);
  }
}

}  // namespace

// Returns a separate chain of new paragraphs, which the caller must insert or free, or null when
// the block is inverse or its end does not follow its begin.
absatzp EdLoop::copyblock()
{
  if (ed.blockinverse) return nullptr;
  const position b = ed.block[1].pos;
  const position e = ed.block[2].pos;
  if (b.absatz == e.absatz)
    return allocabsatz(std::string_view(b.absatz->cont() + b.offset, static_cast<std::size_t>(e.offset - b.offset)),
                       b.absatz->umbruch);
  // The end is looked for before anything is allocated, so a failure leaves nothing to free and
  // the copying loop below is sure to stop.
  const absatzt* q = b.absatz->next;
  while (q && q != e.absatz) q = q->next;
  if (!q) return nullptr;
  absatzp head = allocabsatz(b.absatz->text().substr(static_cast<std::size_t>(b.offset)), b.absatz->umbruch);
  absatzp last = head;
  const auto append = [&](absatzp p) {
    p->prev = last;
    last->next = p;
    last = p;
  };
  for (absatzp p = b.absatz->next; p != e.absatz; p = p->next) append(allocabsatz(p->text(), p->umbruch));
  // An end at offset 0 still adds an empty last paragraph, which carries the paragraph break into
  // the copy.
  append(allocabsatz(e.absatz->text().substr(0, static_cast<std::size_t>(e.offset)), e.absatz->umbruch));
  return head;
}

void EdLoop::blockkopieren()
{
  if (ed.blockinverse) return;
  absatzp chain = copyblock();
  insertwithmark(chain);
}

void EdLoop::blockverschieben()
{
  // inblock also answers true when no block is shown, so this one test covers both cases. A target
  // inside the block would vanish with the cut; one exactly at its end is allowed.
  if (inblock()) {
    errsound();
    return;
  }
  absatzp chain = cutblock();
  insertwithmark(chain);
}

void EdLoop::blockclpkopie(bool cut)
{
  if (!blockshown()) {
    errsound();
    return;
  }
  const std::string tmp = clipexchangefile();
  ::unlink(tmp.c_str());
  // When saving fails the function leaves before the cut, so the block stays in the text.
  if (!saveblock(ed.block[1].pos, ed.block[2].pos, tmp, ed.rrand, false, true, false)) return;
  filetoclip(tmp);
  ::unlink(tmp.c_str());
  if (cut) {
    absatzp chain = cutblock();
    freeblock(chain);
  }
}

void EdLoop::blockclpeinfuegen()
{
  const std::string tmp = clipexchangefile();
  if (!cliptofile(tmp)) return;
  absatzp chain = loadblock(tmp, false, 0, ed.rrand);
  ::unlink(tmp.c_str());
  insertwithmark(chain);
}

void EdLoop::blockspeichern()
{
  if (!blockshown()) {
    errsound();
    return;
  }
  std::string name;
  if (ed.procs.fileproc) ed.procs.fileproc(&ed, name, true, false);
  if (name.empty()) return;
  const char ja = language ? language->ja : 'J';
  const char nein = language ? language->nein : 'N';
  taste answer(1, ja);
  // An existing file is put to the overwrite hook; a new one keeps the preset ja.
  if (existf(name)) answer = ed.procs.overwrite ? ed.procs.overwrite(&ed, name) : taste();
  // Both ja and nein write the block and differ only in the flag handed to saveblock; any other
  // answer writes nothing.
  if (answer == taste(1, ja) || answer == taste(1, nein))
    saveblock(ed.block[1].pos, ed.block[2].pos, name, ed.rrand, false, answer == taste(1, ja), false);
}

void EdLoop::blockeinlesen(bool uu)
{
  std::string name;
  if (ed.procs.fileproc) ed.procs.fileproc(&ed, name, false, uu);
  // The name stays empty when there is no file hook or the hook fills in none, and then nothing
  // happens.
  if (name.empty()) return;
  if (!existf(name)) {
    error(5);
    return;
  }
  absatzp chain = uu ? loaduueblock(name) : loadblock(name, false, 0, ed.rrand);
  insertwithmark(chain);
}

void EdLoop::blockdrucken()
{
  std::string note = language ? language->drucken : std::string();
  // Padded or cut to the window's width, so the note covers exactly one row; the redisplay
  // requested at the end replaces it.
  note.resize(static_cast<std::size_t>(std::max<Column>(ed.w, 0)), ' ');
  moff();
  textattr = ed.col.colstatus;
  fwrt(ed.x, ed.y, note);
  mon();
  // Without a shown block the whole text is printed: the null end matches no paragraph, so the
  // loop runs to the last one.
  position b{ed.root, 0}, e{nullptr, 0};
  if (blockshown()) {
    b = ed.block[1].pos;
    e = ed.block[2].pos;
  }
  TextFile& out = lst();
  // A printer that was already open stays open afterwards; only one opened here is closed.
  const bool opened = !out.isopen();
  if (opened) openlst(1);
  for (absatzp p = b.absatz; p; p = p->next) {
    // A block that ends at a paragraph's start prints nothing of it.
    if (p == e.absatz && e.offset == 0 && p != b.absatz) break;
    const CharOffset end = p == e.absatz ? e.offset : p->size;
    CharOffset o = p == b.absatz ? b.offset : 0;
    // The body runs at least once, so an empty paragraph still prints as a blank line.
    do {
      // Lines break where the editor wraps them, except that the block's end cuts the last one
      // short: a row reaching to 70 with the end at 50 prints up to 50.
      const CharOffset next = std::min(advance(*p, o, ed.rrand), end);
      out.writeln(p->text().substr(static_cast<std::size_t>(o), static_cast<std::size_t>(next - o)));
      o = next;
    } while (o < end);
    if (p == e.absatz) break;
  }
  out.writeln();
  if (opened) closelst();
  ioresult();
  ed.redisplay = true;
}

// Hands fn each paragraph's share of the block to change in place. fn cannot change the length, so
// marks and offsets stay valid. The callers check blockshown first, since the ends are used here
// without a test of their order.
void EdLoop::modiblock(void (*fn)(char*, std::size_t))
{
  const position b = ed.block[1].pos;
  const position e = ed.block[2].pos;
  for (absatzp p = b.absatz; p; p = p->next) {
    const CharOffset from = p == b.absatz ? b.offset : 0;
    const CharOffset to = p == e.absatz ? e.offset : p->size;
    if (to > from) fn(p->cont() + from, static_cast<std::size_t>(to - from));
    if (p == e.absatz) break;
  }
  ed.modified = true;
  ed.redisplay = true;
}

void EdLoop::casewechseln()
{
  if (blockshown()) {
    modiblock(flipcase);
    return;
  }
  rows();
  const absatzp ap = actabs(ed);
  const CharOffset wp = workpos(ed);
  // Behind the last character there is nothing to flip, and the write below would land outside the
  // paragraph's text.
  if (wp >= ap->size) {
    errsound();
    return;
  }
  flipcase(ap->cont() + wp, 1);
  ed.modified = true;
  ed.redisplay = true;
}

void EdLoop::blockrot13()
{
  if (!blockshown()) {
    errsound();
    return;
  }
  // Neither the text's length nor the marks change, so a second call on the same block turns it
  // back.
  modiblock(rot13);
}

}  // namespace dunrik::editor
