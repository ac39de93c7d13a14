/*
 * Keeps paragraphs as single allocations linked into chains, together with the editors that hold
 * those chains. Editors, template and language texts belong to the unique_ptrs here; defaults,
 * akted and language are plain pointers into them and must change along with their owner. edinit
 * remembers the previous akted in lastakted, and edexit steps back along that link. A chain given
 * to adddelentry belongs to the stack until getdelentry hands it out or freedellist frees it.
 */
#include "editor/parstore.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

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

// What the store owns: the open editors, the template and the language
// texts (the pointers above look into these), and the stack of deleted
// chains, the last deleted on top.
std::vector<std::unique_ptr<EdData>> editors;
std::unique_ptr<EdData> defaultsstore;
std::unique_ptr<LangData> languagestore;
std::vector<absatzp> delstack;

// 0 stays 0, 1 and 16 give 16, 17 gives 32.
CharCount capacityfor(CharCount size) { return (size + 15) / 16 * 16; }

// A paragraph's allocation: its header and msize characters behind it, in
// whole headers' room.
std::size_t blocksfor(CharCount msize)
{
  // freeabsatz works this count out again from msize, so msize must stay as allocated. Were the
  // header 64 bytes, 80 characters would take 1 + 143 / 64 = 3 units.
  return 1 + (static_cast<std::size_t>(msize) + sizeof(absatzt) - 1) / sizeof(absatzt);
}

}  // namespace

EdData& newdefaults()
{
  defaultsstore = std::make_unique<EdData>();
  defaults = defaultsstore.get();
  return *defaults;
}

absatzp allocabsatz(CharCount size)
{
  size = std::clamp<CharCount>(size, 0, kParagraphBufferChars);
  const CharCount msize = capacityfor(size);
  absatzp p = std::construct_at(std::allocator<absatzt>().allocate(blocksfor(msize)));
  p->size = size;
  p->msize = msize;
  return p;
}

absatzp allocabsatz(std::string_view text, bool umbruch)
{
  // The limit is applied before the cast, so an overlong text cannot turn into a wrong CharCount.
  absatzp p = allocabsatz(static_cast<CharCount>(std::min<std::size_t>(text.size(), kParagraphBufferChars)));
  // An empty view may hold a null pointer, which memcpy must not be given even for 0 bytes.
  if (p->size > 0) std::memcpy(p->cont(), text.data(), static_cast<std::size_t>(p->size));
  p->umbruch = umbruch;
  return p;
}

absatzp freeabsatz(absatzp p)
{
  if (p) {
    // Read before the header is destroyed; deallocate needs the count that was allocated.
    const std::size_t blocks = blocksfor(p->msize);
    std::destroy_at(p);
    std::allocator<absatzt>().deallocate(p, blocks);
  }
  return nullptr;
}

void freeblock(absatzp& p)
{
  while (p) {
    // Fetched first, since the link goes away with the paragraph.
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
  // Without this, freeblock on old would run on into the live chain. Rows, block marks and lastpos
  // are not touched here; resizeabsatz moves those itself.
  old->prev = old->next = nullptr;
}

absatzp resizeabsatz(EdData& ed, absatzp p, CharCount size)
{
  size = std::clamp<CharCount>(size, 0, kParagraphBufferChars);
  // These are the sizes whose rounded capacity is msize: with 32, sizes 17 to 32 stay in place and
  // 16 moves to a smaller paragraph.
  if (size <= p->msize && size >= p->msize - 15) {
    p->size = size;
    return p;
  }
  absatzp n = allocabsatz(size);
  std::memcpy(n->cont(), p->cont(), static_cast<std::size_t>(std::min(size, p->size)));
  n->umbruch = p->umbruch;
  // The editor's references are moved to n before p is freed. A pointer the caller still holds to
  // p is dead afterwards, so the returned one must be used.
  replaceparagraph(ed, p, n);
  if (ed.lastpos.absatz == p) ed.lastpos.absatz = n;
  for (blockmark& m : ed.block)
    if (m.pos.absatz == p) m.pos.absatz = n;
  for (disprow& r : ed.dl)
    if (r.absatz == p) r.absatz = n;
  freeabsatz(p);
  return n;
}

void adddelentry(absatzp chain) { delstack.push_back(chain); }

absatzp getdelentry()
{
  if (delstack.empty()) return nullptr;
  absatzp chain = delstack.back();
  delstack.pop_back();
  return chain;
}

void freedellist()
{
  while (!delstack.empty()) {
    absatzp chain = getdelentry();
    freeblock(chain);
  }
}

bool dellistempty() { return delstack.empty(); }

edp edinit(std::uint8_t left, std::uint8_t right, std::uint8_t top, std::uint8_t bottom, std::int32_t rand,
           bool savesoftbreaks, std::uint8_t neuerabsatzumbruch, bool iotherquotechars)
{
  editors.push_back(defaults ? std::make_unique<EdData>(*defaults) : std::make_unique<EdData>());
  edp ed = editors.back().get();
  // The copied template may bring its own chain pointers; the new editor must not share that text.
  ed->root = ed->firstpar = nullptr;
  ed->lastakted = akted;
  akted = ed;
  ed->x = left;
  ed->w = right - left + 1;
  ed->y = top;
  // h includes the status line and gl does not: rows 1 to 25 give h 25 and gl 24.
  ed->h = std::min(bottom - top + 1, static_cast<int>(kMaxTextRows) + 1);
  ed->gl = ed->h - 1;
  // The margin is a byte of the wrap rule: 0 would never advance, a value
  // above 255 would wrap around; either takes the configured margin.
  ed->rrand = (rand >= 1 && rand <= 255) ? rand : std::clamp<Column>(ed->config.rechter_rand, 1, 255);
  ed->absatzende = ed->config.absatzendezeichen;
  ed->savesoftbreak = savesoftbreaks;
  ed->na_umbruch = neuerabsatzumbruch == 2;
  // Shared by the whole unit, so opening an editor changes it for those already open too.
  otherquotechars = iotherquotechars;
  ++ecbopen;
  return ed;
}

void edexit(edp& ed)
{
  if (!ed) return;
  freeblock(ed->root);
  // Read before the erase destroys the editor. Closing out of turn would leave a later editor's
  // lastakted pointing at freed memory.
  akted = ed->lastakted;
  std::erase_if(editors, [ed](const std::unique_ptr<EdData>& e) { return e.get() == ed; });
  ed = nullptr;
  --ecbopen;
  if (ecbopen <= 0) {
    ecbopen = 0;
    freedellist();
  }
}

void edaddtoken(edp ed, std::uint8_t token)
{
  // Equal indices mean empty, so one slot stays unused to tell a full queue apart. With 128 slots,
  // tnextin 127 and tnextout 0, next is 0 and the token is dropped.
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
  // Made once and then assigned over, so the address in language stays the same when the texts
  // change.
  if (!languagestore) languagestore = std::make_unique<LangData>();
  *languagestore = data;
  language = languagestore.get();
}

void edsetcolors(const EdColrec& c)
{
  // While akted is the template, the colours land there and are copied into editors opened later.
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
  // errors is indexed by nr itself, from 1. Without language texts the message is still sent, but
  // empty.
  if (!akted || !akted->procs.msgproc || nr < 1 || nr > 6) return;
  const std::string text = language ? language->errors[static_cast<std::size_t>(nr)] : std::string();
  akted->procs.msgproc(text, true);
}

void reseteditor()
{
  while (akted && akted != defaults) {
    // A copy is needed: edexit takes its argument by reference and changes akted before the erase,
    // so passing akted itself would switch editors midway.
    edp ed = akted;
    edexit(ed);
  }
  editors.clear();
  defaultsstore.reset();
  defaults = akted = nullptr;
  ecbopen = 0;
  freedellist();
  languagestore.reset();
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
