/*
 * Rates a byte stream by looking up its distinct words in SPAMFLT, and shifts the counts of those
 * words on a verdict. make_wordlist turns the stream into a TWordList; a rating passes each word
 * through compute_probability, which also moves the running mean, and multiplies the telling ones
 * into two products that get_spamicity turns into one value. Registration walks the same kind of
 * list but writes counts and dates. Both take the table handle from one static slot and give it
 * back there. A calculator reads the mean on opening and writes it on closing, so the ratings
 * between build on each other.
 */
#include "msgbase/spamfilter.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <ctime>
#include <stdexcept>

#include "base/debug.h"
#include "base/numfmt.h"
#include "base/resets.h"
#include "base/strings.h"
#include "database/dbindex.h"
#include "database/dbtable.h"
#include "dwlib/stream.h"
#include "msgbase/schema.h"
#include "msgformat/zconnect_util.h"

namespace dunrik {

namespace {

// Two counts at this ceiling add up to 2147483646, which still fits a signed 32-bit integer.
constexpr int32_t kMaxCount = 1073741823;
constexpr double kRobxDefault = 0.415;
constexpr int32_t kRobxCntDefault = 500000;
constexpr size_t kMaxBytes = 20001;
// The "!" is a delimiter, so no word cut from a message can ever hit this row.
const std::string kRobxWord = "!ROBX";

// The one parked SPAMFLT handle.
DB cache_d = nullptr;

// Bytes not set here belong to words: the digits, "-" (45) and everything from 126 up, so letters
// of the upper code page do not split a word.
constexpr std::array<bool, 256> kDelimiter = [] {
  std::array<bool, 256> t{};
  auto set = [&](int a, int b) {
    for (int i = a; i <= b; ++i) t[static_cast<size_t>(i)] = true;
  };
  set(0, 14);
  set(18, 18);
  set(20, 20);
  set(23, 34);
  set(39, 41);
  set(44, 44);
  set(46, 47);
  set(58, 64);
  set(91, 93);
  set(96, 96);
  set(123, 125);
  return t;
}();

// The parked handle, or SPAMFLT opened with its index.
DB takehandle()
{
  // The slot is emptied first, so a handle has one owner at a time; the caller must park or close
  // it.
  DB d = cache_d;
  cache_d = nullptr;
  if (!d) dbopen(d, msgbasefile("SPAMFLT"), dbFlagIndexed);
  return d;
}

void parkhandle(DB& d)
{
  if (!d) return;
  if (!cache_d) {
    // If the flush raises, the handle is not parked and d keeps it, so the caller can still close
    // it.
    dbflush(d);
    cache_d = d;
    d = nullptr;
  } else {
    dbclose(d);
  }
}

int fieldnr(DB d, const char* name)
{
  const int nr = dbgetfeldnr(d, name);
  if (nr < 0) throw DbError(std::string("DB Error: SPAMFLT has no field ") + name);
  return nr;
}

int64_t clampcount(int64_t v) { return std::clamp<int64_t>(v, 0, kMaxCount); }

// Whole hours since 30 December 1899 0:00, local time.
int32_t hoursnow()
{
  const std::tm tm = localnow();
  // Days from civil (proleptic Gregorian), relative to 1899-12-30.
  auto days = [](int64_t y, int64_t m, int64_t d) {
    // January and February count to the year before, which puts the leap day at the end of the
    // year.
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    // Months run from March = 0; for April (153 * 1 + 2) / 5 gives the 31 days before it.
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe;
  };
  // The fixed offset of days() cancels out in the difference. 1 January 1900, 5:00, is day 2 and
  // so hour 53.
  const int64_t day = days(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday) - days(1899, 12, 30);
  return static_cast<int32_t>(day * 24 + tm.tm_hour);
}

double distance(double p) { return std::fabs(p - 0.5); }

// Each list is unsorted while it fills: the word replaces the weakest entry if it beats it, and a
// tie keeps the earlier word. In a short message the same word can stand in both lists.
void add_word_stat(TSpamStats& st, const std::string& word, int64_t g, int64_t b, double p)
{
  const double pp = distance(p);
  const TSpamStatsWord entry{word, static_cast<int32_t>(g), static_cast<int32_t>(b), p};
  size_t lo = 0;
  for (size_t i = 1; i < st.mostinteresting.size(); ++i)
    if (distance(st.mostinteresting[i].prob) < distance(st.mostinteresting[lo].prob)) lo = i;
  if (pp > distance(st.mostinteresting[lo].prob)) st.mostinteresting[lo] = entry;
  size_t hi = 0;
  for (size_t i = 1; i < st.leastinteresting.size(); ++i)
    if (distance(st.leastinteresting[i].prob) > distance(st.leastinteresting[hi].prob)) hi = i;
  if (pp < distance(st.leastinteresting[hi].prob)) st.leastinteresting[hi] = entry;
}

// before gets the two distances, the later entry's first, and must be strict so that equal entries
// stay put. Quadratic, which is fine for 12 entries.
template <size_t N, typename Before>
void exchangesort(std::array<TSpamStatsWord, N>& a, Before before)
{
  for (size_t i = 0; i + 1 < N; ++i)
    for (size_t j = i + 1; j < N; ++j)
      if (before(distance(a[j].prob), distance(a[i].prob))) std::swap(a[i], a[j]);
}

void sort_status(TSpamStats& st)
{
  exchangesort(st.mostinteresting, [](double dj, double di) { return dj > di; });
  exchangesort(st.leastinteresting, [](double dj, double di) { return dj < di; });
}

// The probability that a message holding word is wanted; moves the
// running mean on.
double compute_probability(DB d, const std::string& word, int goodfld, int badfld, double& robx,
                           int32_t& robx_cnt, TSpamStats* status)
{
  // Without a row both counts stay 0 and the formula below yields robx itself.
  int64_t g = 0, b = 0;
  dbseek(d, 1, word);
  if (dbfound()) {
    g = clampcount(dbreadintn(d, goodfld));
    b = clampcount(dbreadintn(d, badfld));
  }
  // The mean enters with the weight of a thousandth of a message, so real counts outweigh it at
  // once: g 3, b 1 and robx 0.415 give 3.000415 / 4.001, about 0.75.
  const double p = (0.001 * robx + static_cast<double>(g)) / (static_cast<double>(g) + 0.001 + static_cast<double>(b));
  if (status) add_word_stat(*status, word, g, b, p);
  // The weight grows with the logarithm of the counts: 1 for an unseen word, 3 for four
  // occurrences. An unseen word leaves the mean as it is and only raises robx_cnt.
  const int64_t add = std::min<int64_t>(std::bit_width(static_cast<uint64_t>(std::max<int64_t>(1, g + b))), kMaxCount);
  robx_cnt = static_cast<int32_t>(std::max<int64_t>(1, std::min<int64_t>(kMaxCount, int64_t{robx_cnt} + add)));
  // Once robx_cnt is at its ceiling, add is taken from the weight of the old mean, so the mean
  // keeps following new words.
  robx = (static_cast<double>(robx_cnt - add) * robx + static_cast<double>(add) * p) / static_cast<double>(robx_cnt);
  return p;
}

// Needs n of at least 1. One word of probability 0.9 gives p 0.398 and q 0.959, hence pp 0.602, qq
// 0.041 and a result of about 0.06: wanted. The root is taken of mantissa and power of ten
// separately, since their product could underflow.
double get_spamicity(int32_t n, const XFLOAT& p, const XFLOAT& q)
{
  const double r = 1.0 / n;
  const double pp = 1 - std::pow(10.0, p.exp * r) * std::pow(p.mant, r);
  const double qq = 1 - std::pow(10.0, q.exp * r) * std::pow(q.mant, r);
  const double s = (pp - qq) / (pp + qq);
  return 1 - (1 + s) / 2;
}

void multiply(XFLOAT& x, double factor)
{
  x.mant *= factor;
  // 1e-150 times 1e-60 becomes 1e-10 with exp lowered by 200, long before a double runs out near
  // 1e-308.
  if (x.mant < 1e-200) {
    x.mant *= 1e200;
    x.exp -= 200;
  }
}

// A stored running mean outside what a mean of probabilities can be comes
// from a damaged row: start afresh rather than rate with it.
void readrobx(DB d, int goodfld, int badfld, double& robx, int32_t& robx_cnt)
{
  robx = kRobxDefault;
  robx_cnt = kRobxCntDefault;
  dbseek(d, 1, kRobxWord);
  if (!dbfound()) return;
  // This row uses the count fields differently: goodcnt holds the mean times 100,000,000, badcnt
  // its weight.
  const double x = dbreadintn(d, goodfld) / 100000000.0;
  const int32_t n = dbreadintn(d, badfld);
  if (x < 0 || x > 1 || n < 1) {
    debuglog("dwspam", "damaged !ROBX row ignored", 2);
    return;
  }
  robx = x;
  robx_cnt = n;
}

}  // namespace

// --- word list ---------------------------------------------------------------

bool TWordList::FoldLess::operator()(const std::string& a, const std::string& b) const
{
  const size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    const uint8_t x = cp437lower[static_cast<unsigned char>(a[i])];
    const uint8_t y = cp437lower[static_cast<unsigned char>(b[i])];
    if (x != y) return x < y;
  }
  return a.size() < b.size();
}

// The first block exists from the start, as setwords looks into fvals_ unasked. fiter_ must stay
// declared after flist_, whose end it takes.
TWordList::TWordList() : fvals_(std::make_unique<TWordListData>()), fiter_(flist_.end()) {}

TWordList::~TWordList()
{
  // Unlink the chain block by block rather than by recursion.
  while (fvals_) fvals_ = std::move(fvals_->next);
}

int32_t TWordList::getwords(const std::string& key) const
{
  const auto it = flist_.find(key);
  if (it == flist_.end()) throw std::out_of_range("key not found");
  return *it->second;
}

void TWordList::setwords(const std::string& key, int32_t value)
{
  const auto it = flist_.find(key);
  if (it != flist_.end()) {
    *it->second = value;
    return;
  }
  // A full block moves behind a new one but stays where it is in memory, so the cell pointers in
  // the map remain valid.
  if (fvals_->used == static_cast<int32_t>(fvals_->data.size())) {
    auto block = std::make_unique<TWordListData>();
    block->next = std::move(fvals_);
    fvals_ = std::move(block);
  }
  int32_t* cell = &fvals_->data[static_cast<size_t>(fvals_->used++)];
  *cell = value;
  flist_.emplace(key, cell);
}

bool TWordList::exists(const std::string& key) const { return flist_.find(key) != flist_.end(); }

void TWordList::restart()
{
  started_ = false;
  fiter_ = flist_.end();
}

// The first call after restart stands on the first word, so a loop calls next before it reads a
// key. Past the end it keeps returning false until restart.
bool TWordList::next()
{
  if (!started_) {
    started_ = true;
    fiter_ = flist_.begin();
  } else if (fiter_ != flist_.end()) {
    ++fiter_;
  }
  return fiter_ != flist_.end();
}

const std::string& TWordList::getcurrentkey() const
{
  if (fiter_ == flist_.end()) throw std::out_of_range("no current word");
  return fiter_->first;
}

int32_t TWordList::getcurrentcount() const
{
  if (fiter_ == flist_.end()) throw std::out_of_range("no current word");
  return *fiter_->second;
}

void TWordList::add_word(std::string word)
{
  // Cutting merges words: "discount" and "Discounts" both become DISCOUN, with count 2.
  word = zcutil::upcase(word.substr(0, 7));
  const auto it = flist_.find(word);
  if (it == flist_.end())
    setwords(word, 1);
  else
    *it->second = std::min(*it->second + 1, 2);
}

// word outlives the single read, so a word split between two blocks is put together again. A
// full-length message is read as 8192, 8192 and 3617 bytes.
std::unique_ptr<TWordList> make_wordlist(TStream& content)
{
  auto list = std::make_unique<TWordList>();
  std::string word;
  size_t examined = 0;
  char buf[8192];
  for (;;) {
    const int32_t got = content.read(buf, static_cast<int32_t>(std::min(sizeof buf, kMaxBytes - examined)));
    if (got <= 0) break;
    for (int32_t i = 0; i < got; ++i) {
      const auto c = static_cast<unsigned char>(buf[i]);
      if (kDelimiter[c]) {
        if (word.size() > 2) list->add_word(word);
        word.clear();
      } else {
        word += static_cast<char>(c);
      }
    }
    examined += static_cast<size_t>(got);
    // At the limit an unfinished word is dropped.
    if (examined >= kMaxBytes) return list;
  }
  // Content that ends without a delimiter still has its last word to add.
  if (word.size() > 2) list->add_word(word);
  return list;
}

// --- rating ------------------------------------------------------------------

void clear_spam_stats(TSpamStats& status)
{
  status.spamicity = 0.5;
  status.robx = kRobxDefault;
  status.robx_cnt = kRobxCntDefault;
  // The fillers have distance 0 here and 0.5 in the other list, the weakest values possible, so
  // real words displace them and sorting leaves the remaining ones last.
  for (TSpamStatsWord& w : status.mostinteresting) w = TSpamStatsWord{"", 0, 0, 0.5};
  for (TSpamStatsWord& w : status.leastinteresting) w = TSpamStatsWord{"", 0, 0, 1.0};
}

double calc_spam_stats_dowork(DB d, TStream& content, int goodfld, int badfld, double& robx, int32_t& robx_cnt,
                              TSpamStats* status)
{
  const std::unique_ptr<TWordList> words = make_wordlist(content);
  XFLOAT p, q;
  int32_t n = 0;
  words->restart();
  while (words->next()) {
    // Runs before the threshold test: words passed over below still move the mean and enter the
    // statistics. How often the message holds the word plays no part.
    const double prob = compute_probability(d, words->getcurrentkey(), goodfld, badfld, robx, robx_cnt, status);
    const double dev = distance(prob);
    if (dev < 0.1) continue;
    // p shrinks with words that speak for wanted mail, q with words that speak for spam. The
    // exponent is the word's weight, at most 0.5.
    multiply(p, std::pow(1 - prob, dev));
    multiply(q, std::pow(prob, dev));
    ++n;
  }
  // n is 0 for an empty message or one with only indifferent words; the default mean 0.415 then
  // counts as undecided.
  const double spamicity = n > 0 ? get_spamicity(n, p, q) : robx;
  if (status) {
    status->spamicity = spamicity;
    status->robx = robx;
    status->robx_cnt = robx_cnt;
    sort_status(*status);
  }
  return spamicity;
}

// Nothing may be raised from a destructor. If storing the mean fails with the handle still held,
// the handle is closed without it.
TSpamicityCalculator::~TSpamicityCalculator()
{
  try {
    closedatabase();
  } catch (const std::exception& e) {
    debuglog("dwspam", std::string("running mean not stored: ") + e.what(), 1);
    if (d_) {
      try {
        dbclose(d_);
      } catch (const std::exception& e2) {
        debuglog("dwspam", std::string("SPAMFLT not closed: ") + e2.what(), 1);
      }
    }
  }
}

// Does nothing when already open. d_ is set last, so an error on the way leaves the calculator
// closed and the next call starts over.
void TSpamicityCalculator::opendatabase()
{
  if (d_) return;
  DbTable t(takehandle());
  goodfld_ = fieldnr(t, "goodcnt");
  badfld_ = fieldnr(t, "badcnt");
  readrobx(t, goodfld_, badfld_, robx_, robx_cnt_);
  d_ = t.release();
}

// Writes the mean as a whole value, not as a change: of two calculators open at once, the one
// closed last decides the row.
void TSpamicityCalculator::closedatabase()
{
  if (!d_) return;
  dbseek(d_, 1, kRobxWord);
  if (!dbfound()) {
    dbappend(d_);
    dbwritestr(d_, "word", kRobxWord);
  }
  // A mean of at most 1 gives at most 100,000,000, which fits the integer.
  dbwritenint(d_, goodfld_, static_cast<int32_t>(std::trunc(robx_ * 100000000.0)));
  dbwritenint(d_, badfld_, robx_cnt_);
  parkhandle(d_);
}

double TSpamicityCalculator::calculatemessagespamicity(TStream& content)
{
  opendatabase();
  clear_spam_stats(fstats_);
  return calc_spam_stats_dowork(d_, content, goodfld_, badfld_, robx_, robx_cnt_, &fstats_);
}

// Exactly 0.25 and exactly 0.75 are still undecided.
TSpamStatus TSpamicityCalculator::getspamstatus() const
{
  if (getisham()) return stHam;
  if (getisspam()) return stSpam;
  return stUnknown;
}

double calc_spam_stats(TStream& content, TSpamStats* status)
{
  TSpamicityCalculator calc;
  const double spamicity = calc.calculatemessagespamicity(content);
  if (status) *status = calc.stats();
  // Closed here rather than left to the destructor, so that an error in storing the mean reaches
  // the caller.
  calc.closedatabase();
  return spamicity;
}

double calc_message_spamicity(TStream& content) { return calc_spam_stats(content, nullptr); }

double calc_message_spamicity(TStream& content, TSpamStats& status) { return calc_spam_stats(content, &status); }

// --- registration -------------------------------------------------------------

void register_message_as_spam(TStream& content, TSpamStatus newstatus, TSpamStatus oldstatus)
{
  if (newstatus == oldstatus) return;
  DB d = takehandle();
  try {
    const int goodfld = fieldnr(d, "goodcnt");
    const int badfld = fieldnr(d, "badcnt");
    const int wordfld = fieldnr(d, "word");
    const int datumfld = fieldnr(d, "datum");
    const std::unique_ptr<TWordList> words = make_wordlist(content);
    const int32_t h = hoursnow();
    words->restart();
    while (words->next()) {
      const std::string& word = words->getcurrentkey();
      const int32_t c = words->getcurrentcount();
      // The old counts of -1 match no clamped value, so a new row gets both counts written, even a
      // 0.
      int64_t g = 0, b = 0, oldg = -1, oldb = -1, d0 = 0;
      dbseek(d, 1, word);
      if (dbfound()) {
        g = oldg = dbreadintn(d, goodfld);
        b = oldb = dbreadintn(d, badfld);
        d0 = dbreadintn(d, datumfld);
      } else {
        dbappend(d);
        dbwritenstr(d, wordfld, word);
      }
      // From spam to wanted with c = 2, a row with g 1 and b 5 ends at 3 and 3.
      if (oldstatus == stSpam) b -= c;
      if (oldstatus == stHam) g -= c;
      if (newstatus == stSpam) b += c;
      if (newstatus == stHam) g += c;
      // Clamped only after both moves, so taking back more than the row holds ends at 0.
      g = clampcount(g);
      b = clampcount(b);
      // The stamp moves halfway to now: 1000 becomes 1051 at hour 1101. The added 1 lets a stamp
      // one hour old reach h instead of sticking. New rows and stamps not in the past get h.
      const int64_t datum = d0 != 0 && d0 < h ? (d0 + h + 1) / 2 : h;
      if (g != oldg) dbwritenint(d, goodfld, static_cast<int32_t>(g));
      if (b != oldb) dbwritenint(d, badfld, static_cast<int32_t>(b));
      if (datum != d0) dbwritenint(d, datumfld, static_cast<int32_t>(datum));
    }
  } catch (...) {
    // The handle goes back to the slot on an error too; words handled before it keep their new
    // counts.
    parkhandle(d);
    throw;
  }
  parkhandle(d);
}

void closespamfilter()
{
  // The slot is empty before the close, which may raise.
  DB d = cache_d;
  cache_d = nullptr;
  if (d) dbclose(d);
}

namespace {

// A handle parked by one message base must not serve the next.
const ResetRegistration registeredreset{"msgbase/spamfilter", closespamfilter};

}  // namespace

}  // namespace dunrik
