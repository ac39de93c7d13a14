// TNNTP: the news client. Over one TCP connection it greets and logs in to a
// news server (AUTHINFO USER/PASS), lists groups and their descriptions,
// selects a group, fetches articles by number (all ARTICLE or HEAD commands
// sent before the first answer is read) or by message id, and posts
// articles one by one or from a batch.
//
// Fetched articles are appended to the caller's list in rnews batch layout
// with LF line ends: "#! rnews n" (n = the article's bytes, each line
// counted with one LF), then the article's lines, dot-stuffing undone; in
// header-only mode "X-DW-MODE: HdrOnly" and an empty entry follow the
// header (not counted in n). The lines go to the caller's sink (a spool
// file or a list) as they arrive; in a spool file the "#! rnews n" line is
// padded with blanks to a fixed width, as its count is written once the
// article is in. An article above the size limit (the setting
// netmaxmsgsize) ends the fetch with ESizeLimit.
//
// Batches to post have the same layout; their articles are told apart by
// the counts of their "#! rnews" lines, so an article line that looks like
// one stays in its article.
//
// Reply codes of 400 and above are failures. connect() and login() report
// by their result, selectgroup() raises ENNTP, the fetch and post routines
// return 0 or the failing code (-1 when not connected). Socket, time-out and
// break exceptions come from TSocketNetcall. The password never reaches a
// log.
#pragma once

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "transport/socketnetcall.h"

namespace dunrik {

class ENNTP : public ESocketNetcall {
 public:
  using ESocketNetcall::ESocketNetcall;
};

// The client's texts.
namespace nntptext {
using namespace sockettext;
inline constexpr NetcallText res_list1{10};
inline constexpr NetcallText res_list2{11};
inline constexpr NetcallText res_list3{12};
inline constexpr NetcallText res_list4{13};
inline constexpr NetcallText res_list5{14};
inline constexpr NetcallText res_groupnotfound{15};
inline constexpr NetcallText res_error{16};
inline constexpr NetcallText res_msg1{17};
inline constexpr NetcallText res_msg2{18};
inline constexpr NetcallText res_msg3{19};
inline constexpr NetcallText res_msg4{20};
inline constexpr NetcallText res_posterror{21};
inline constexpr NetcallText res_postmsg{22};
inline constexpr NetcallText res_auth{23};
inline constexpr const char* invalidaccount = "Invalid account info";
}  // namespace nntptext

// In a batch to post: whether line s is a "#! rnews" line, and the end (one
// past the last line) of the article whose first line is batch[pos].
bool isrnewsline(const std::string& s);
std::size_t rnewsarticleend(const std::vector<std::string>& batch, std::size_t pos);

class TNNTP : public TSocketNetcall {
 public:
  // The most groups a list may name (a full list of a large server has
  // some hundred thousand); the list ends with EAnswerTooLong beyond.
  static constexpr int64_t maxlistlines = 1000000;

  explicit TNNTP(std::unique_ptr<TProgressOutput> sink = nullptr);
  TNNTP(const std::string& host, std::unique_ptr<TProgressOutput> sink);
  ~TNNTP() override;

  std::string fserver;  // the greeting
  std::string fuser, fpassword;
  std::string fgroupname;  // the group selected last, as the server named it
  int32_t estimatenr = -1, firstnr = -1, lastnr = -1;
  bool freadonly = true;  // false when the greeting announces posting

  // Connects, reads the greeting, logs in; false (with a progress line)
  // when the server is not reached or refuses.
  bool connect() override;
  // AUTHINFO USER/PASS; without user or password nothing is sent (true).
  bool login();
  // QUIT (its answer is not awaited) and close.
  void disconnect() override;

  // Group names into list (sorted, without duplicates), with their
  // descriptions when asked; only new groups since the date (days since
  // 1899-12-30, local time) when asked and the date is a number.
  bool list(std::vector<std::string>& list, bool withdescriptions, bool onlynew = false,
            double since = std::nan(""));
  // The server's description line of group ("group text"); empty when none.
  std::string groupdescription(const std::string& group);
  // GROUP: the group fields; ENNTP for any reply but 211.
  void selectgroup(const std::string& group);
  // Articles first .. first+count-1 appended to list; missing ones are
  // reported and skipped. 0, or -1 when not connected.
  int32_t getmessage(int32_t first, int32_t count, TLineSink& sink, bool headeronly);
  int32_t getmessage(int32_t first, int32_t count, std::vector<std::string>& list, bool headeronly);
  // One article by message id appended to list; 0, the failing code, or -1.
  int32_t getmessagebyid(const std::string& id, TLineSink& sink);
  int32_t getmessagebyid(const std::string& id, std::vector<std::string>& list);
  // The size limit of one article in bytes.
  int64_t sizelimit() const;
  // Posts one article (its lines); 0, the failing code, or -1.
  int32_t postmessage(const std::vector<std::string>& lines);
  // Posts every article of a batch; stops at the first one not accepted.
  // 0, the last code, or -1.
  int32_t postplainrfcmessages(const std::vector<std::string>& batch);

 private:
  // Reads article lines up to "." into sink behind a "#! rnews" line; a
  // progress line once the clock passes next (then one a second).
  void readarticle(TLineSink& sink, const std::string& progressfmt, const FmtArg& what, MonoTime& next);
  // Sends lines first..last dot-stuffed, then ".".
  void sendarticle(const std::vector<std::string>& lines, std::size_t first, std::size_t last);
};

}  // namespace dunrik
