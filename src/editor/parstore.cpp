#include "editor/parstore.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "base/resets.h"

namespace dunrik::editor {

edp defaults = nullptr;
edp akted = nullptr;
std::int32_t ecbopen = 0;
LangData* language = nullptr;
std::string message;
std::uint8_t screenwidth = 80;
bool otherquotechars = false;
bool edselcursor = false;

namespace {

delnodep delroot = nullptr;

CharCount capacityfor(CharCount size) { return (size + 15) / 16 * 16; }

}  // namespace

absatzp allocabsatz(CharCount size)
{
  size = std::clamp<CharCount>(size, 0, kParagraphBufferChars);
  const CharCount msize = capacityfor(size);
  void* mem = ::operator new(sizeof(absatzt) + static_cast<std::size_t>(msize));
  auto* p = new (mem) absatzt;
  p->size = size;
  p->msize = msize;
  return p;
}

absatzp allocabsatz(std::string_view text, bool umbruch)
{
  absatzp p = allocabsatz(static_cast<CharCount>(std::min<std::size_t>(text.size(), kParagraphBufferChars)));
  if (p->size > 0) std::memcpy(p->cont(), text.data(), static_cast<std::size_t>(p->size));
  p->umbruch = umbruch;
  return p;
}

absatzp freeabsatz(absatzp p)
{
  if (p) {
    p->~absatzt();
    ::operator delete(p);
  }
  return nullptr;
}

void freeblock(absatzp& p)
{
  while (p) {
    absatzp n = p->next;
    freeabsatz(p);
    p = n;
  }
}

void replaceparagraph(EdData& ed, absatzp old, absatzp p)
{
  p->prev = old->prev;
  p->next = old->next;
  if (p->prev) p->prev->next = p;
  if (p->next) p->next->prev = p;
  if (ed.root == old) ed.root = p;
  if (ed.firstpar == old) ed.firstpar = p;
  old->prev = old->next = nullptr;
}

absatzp resizeabsatz(EdData& ed, absatzp p, CharCount size)
{
  size = std::clamp<CharCount>(size, 0, kParagraphBufferChars);
  if (size <= p->msize && size >= p->msize - 15) {
    p->size = size;
    return p;
  }
  absatzp n = allocabsatz(size);
  std::memcpy(n->cont(), p->cont(), static_cast<std::size_t>(std::min(size, p->size)));
  n->umbruch = p->umbruch;
  replaceparagraph(ed, p, n);
  if (ed.lastpos.absatz == p) ed.lastpos.absatz = n;
  for (blockmark& m : ed.block)
    if (m.pos.absatz == p) m.pos.absatz = n;
  for (disprow& r : ed.dl)
    if (r.absatz == p) r.absatz = n;
  freeabsatz(p);
  return n;
}

void adddelentry(absatzp chain)
{
  delroot = new delnode{chain, delroot};
}

absatzp getdelentry()
{
  if (!delroot) return nullptr;
  delnodep top = delroot;
  delroot = top->next;
  absatzp chain = top->absatz;
  delete top;
  return chain;
}

void freedellist()
{
  while (delroot) {
    absatzp chain = getdelentry();
    freeblock(chain);
  }
}

bool dellistempty() { return delroot == nullptr; }

edp edinit(std::uint8_t left, std::uint8_t right, std::uint8_t top, std::uint8_t bottom, std::int32_t rand,
           bool savesoftbreaks, std::uint8_t neuerabsatzumbruch, bool iotherquotechars)
{
  edp ed = new EdData;
  if (defaults) *ed = *defaults;
  ed->root = ed->firstpar = nullptr;
  ed->lastakted = akted;
  akted = ed;
  ed->x = left;
  ed->w = right - left + 1;
  ed->y = top;
  ed->h = std::min(bottom - top + 1, static_cast<int>(kMaxTextRows) + 1);
  ed->gl = ed->h - 1;
  // The margin is a byte of the wrap rule: 0 would never advance, a value
  // above 255 would wrap around; either takes the configured margin.
  ed->rrand = (rand >= 1 && rand <= 255) ? rand : std::clamp<Column>(ed->config.rechter_rand, 1, 255);
  ed->absatzende = ed->config.absatzendezeichen;
  ed->savesoftbreak = savesoftbreaks;
  ed->na_umbruch = neuerabsatzumbruch == 2;
  otherquotechars = iotherquotechars;
  ++ecbopen;
  return ed;
}

void edexit(edp& ed)
{
  if (!ed) return;
  freeblock(ed->root);
  akted = ed->lastakted;
  delete ed;
  ed = nullptr;
  --ecbopen;
  if (ecbopen <= 0) {
    ecbopen = 0;
    freedellist();
  }
}

void edaddtoken(edp ed, std::uint8_t token)
{
  const std::uint8_t next = static_cast<std::uint8_t>((ed->tnextin + 1) % kTokenSlots);
  if (next == ed->tnextout) return;  // full: dropped
  ed->tokenfifo[ed->tnextin] = token;
  ed->tnextin = next;
}

bool edgettoken(edp ed, std::uint8_t& token)
{
  if (ed->tnextout == ed->tnextin) return false;
  token = ed->tokenfifo[ed->tnextout];
  ed->tnextout = static_cast<std::uint8_t>((ed->tnextout + 1) % kTokenSlots);
  return true;
}

void edsettproc(edp ed, EdTProc proc) { ed->tproc = std::move(proc); }

void edsetlanguage(const LangData& data)
{
  if (!language) language = new LangData;
  *language = data;
}

void edsetcolors(const EdColrec& c)
{
  if (akted) akted->col = c;
}

void edgetprocs(EdProcs& p)
{
  if (akted) p = akted->procs;
}

void edsetprocs(const EdProcs& p)
{
  if (akted) akted->procs = p;
}

void edgetconfig(EdConfig& c)
{
  if (akted) c = akted->config;
}

void edsetconfig(const EdConfig& c)
{
  if (akted) akted->config = c;
}

void edsetukonv(bool b)
{
  if (akted) akted->ukonv = b;
}

void edautosave()
{
  if (akted) akted->autosave = true;
}

void edsetforcecr(bool b)
{
  if (akted) akted->forcecr = b;
}

void edsetscreenwidth(std::uint8_t w) { screenwidth = w; }

bool edmodified(edp ed) { return ed->modified; }

std::string edfilename(edp ed) { return ed->edfile; }

void error(int nr)
{
  if (!akted || !akted->procs.msgproc || nr < 1 || nr > 6) return;
  const std::string text = language ? language->errors[static_cast<std::size_t>(nr)] : std::string();
  akted->procs.msgproc(text, true);
}

void reseteditor()
{
  while (akted && akted != defaults) {
    edp ed = akted;
    edexit(ed);
  }
  delete defaults;
  defaults = akted = nullptr;
  ecbopen = 0;
  freedellist();
  delete language;
  language = nullptr;
  message.clear();
  screenwidth = 80;
  otherquotechars = false;
  edselcursor = false;
}

namespace {
const ResetRegistration reset{"editor/parstore", reseteditor};
}

}  // namespace dunrik::editor
