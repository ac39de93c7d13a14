// The statistical spam filter: rates a message as spam, as wanted mail
// ("ham") or undecided from word counts kept in table SPAMFLT, and moves
// those counts when the user gives a verdict.
//
// Words are runs of bytes between delimiters, longer than two bytes, a-z
// in capitals, cut to seven bytes; at most 20,001 bytes of a message are
// looked at. Each word's probability of being wanted comes from its counts
// in messages registered as wanted and as spam; unseen words get the
// running mean ROBX of all probabilities rated so far (kept in the row
// "!ROBX" between runs). The probabilities are combined by geometric means
// in which each word weighs with its distance from 0.5; words nearer than
// 0.1 are passed over. Above 0.75 is spam, below 0.25 ham.
//
// One SPAMFLT handle is parked between uses (the import rates a whole
// buffer with one calculator, the browser rates and registers single
// messages); closespamfilter() closes it whenever the message base is
// closed or its files are released (schema.h, handles.h), and resetall().
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "database/database.h"

namespace dunrik {

class TStream;

enum TSpamStatus : uint8_t { stHam = 0, stSpam = 1, stUnknown = 2 };

// One rated word: its counts and its probability of being wanted.
struct TSpamStatsWord {
  std::string word;
  int32_t goodcount = 0;
  int32_t badcount = 0;
  double prob = 0;
};

// The result of one rating, with the words that told most and least.
struct TSpamStats {
  double spamicity = 0;
  double robx = 0;
  int32_t robx_cnt = 0;
  std::array<TSpamStatsWord, 12> mostinteresting;  // falling distance from 0.5
  std::array<TSpamStatsWord, 8> leastinteresting;  // rising distance from 0.5
};

// mant x 10^exp: keeps the long products from underflowing.
struct XFLOAT {
  double mant = 1.0;
  int32_t exp = 0;
};

// A block of count cells of a word list.
struct TWordListData {
  std::unique_ptr<TWordListData> next;
  int32_t used = 0;
  std::array<int32_t, 8192> data{};
};

// The words of one message with a count each, iterated in ascending order:
// bytes compared after folding letters to lower case (code page 437 pairs
// included), so "^" and "_" sort before the letters and a word before any
// longer one it begins. Words that differ only in case are one word, kept
// in the form met first.
class TWordList {
 public:
  TWordList();
  ~TWordList();
  TWordList(const TWordList&) = delete;
  TWordList& operator=(const TWordList&) = delete;

  // The word's count; std::out_of_range "key not found" when absent.
  int32_t getwords(const std::string& key) const;
  void setwords(const std::string& key, int32_t value);
  bool exists(const std::string& key) const;
  int32_t count() const { return static_cast<int32_t>(flist_.size()); }

  void restart();
  bool next();
  const std::string& getcurrentkey() const;
  int32_t getcurrentcount() const;

  // One word of a message: a-z to capitals, cut to 7 bytes; a new word
  // counts 1, a known one at most 2.
  void add_word(std::string word);

 private:
  struct FoldLess {
    bool operator()(const std::string& a, const std::string& b) const;
  };
  using List = std::map<std::string, int32_t*, FoldLess>;
  List flist_;
  std::unique_ptr<TWordListData> fvals_;  // newest block first
  List::const_iterator fiter_;
  bool started_ = false;
};

// The words of the content from its current position on (a new list).
std::unique_ptr<TWordList> make_wordlist(TStream& content);

// SPAMICITY 0.5, ROBX 0.415, ROBX_CNT 500,000, the word lists emptied.
void clear_spam_stats(TSpamStats& status);

// Rates the content with the counts of table d (field numbers goodfld and
// badfld), updating the running mean robx/robx_cnt; fills status when
// given. The spamicity.
double calc_spam_stats_dowork(DB d, TStream& content, int goodfld, int badfld, double& robx, int32_t& robx_cnt,
                              TSpamStats* status);

// A rating with a calculator of its own, which stores the running mean.
double calc_spam_stats(TStream& content, TSpamStats* status);
double calc_message_spamicity(TStream& content);
double calc_message_spamicity(TStream& content, TSpamStats& status);

// Moves the counts of the content's words from verdict oldstatus to
// newstatus (stUnknown takes and adds nothing); the same verdict twice
// changes nothing.
void register_message_as_spam(TStream& content, TSpamStatus newstatus, TSpamStatus oldstatus);

// Rates message after message with one table handle and the running mean
// in memory; the mean is stored when the calculator is closed or freed.
class TSpamicityCalculator {
 public:
  TSpamicityCalculator() = default;
  // Stores the running mean (closedatabase); an error there is logged.
  ~TSpamicityCalculator();
  TSpamicityCalculator(const TSpamicityCalculator&) = delete;
  TSpamicityCalculator& operator=(const TSpamicityCalculator&) = delete;

  void opendatabase();
  // Writes the running mean into "!ROBX" and parks or closes the handle.
  void closedatabase();
  double calculatemessagespamicity(TStream& content);
  bool getisspam() const { return fstats_.spamicity > 0.75; }
  bool getisham() const { return fstats_.spamicity < 0.25; }
  bool getisunknown() const { return !getisspam() && !getisham(); }
  TSpamStatus getspamstatus() const;
  const TSpamStats& stats() const { return fstats_; }

 private:
  DB d_ = nullptr;
  int goodfld_ = 0, badfld_ = 0;
  double robx_ = 0;
  int32_t robx_cnt_ = 0;
  TSpamStats fstats_;
};

// Closes the parked SPAMFLT handle (program end, tests).
void closespamfilter();

}  // namespace dunrik
