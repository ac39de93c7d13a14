// The front end of NNTP servers: the outgoing buffer is converted into
// news batches and posted article by article; new articles of the groups
// in the server's subscription file (".RC": "group [last number]
// [HdrOnly]" per line, lines beginning with "!", "#" or "$" skipped) and
// the articles asked for by message id in its ".MID" file are fetched,
// stored in the server's spool (netcall/mailspool.h) and imported. Only
// after the import are the subscription numbers moved on and the fetched
// ids taken out of the ".MID" file.
#pragma once

#include <string>

#include "app/boxpar.h"
#include "netcall/mailnetcall.h"

namespace dunrik {

namespace nntpnctext {
inline constexpr NetcallText res_postnewsinit{70};
inline constexpr NetcallText res_getnewsinit{71};
inline constexpr NetcallText res_setnewsgroup{72};
inline constexpr NetcallText res_getposting{73};
using mailnctext::res_noconnect;
using mailnctext::res_userbreak;
}  // namespace nntpnctext

// Posts the news of the outgoing buffer ppfile. An article the server
// refuses as a duplicate counts as delivered; the unsent flags of every
// delivered article are cleared, the others stay in the buffer. True when
// everything was delivered or there was nothing to post.
bool sendnntpmails(const std::string& box, const std::string& bfile, BoxRec* bp, const std::string& ppfile);

// Whether a refusal (code, the server's text) of a posted article says
// the server has it already.
bool duplicatepost(int32_t code, const std::string& text);

// Fetches and imports the new articles and the requested message ids.
// False after a user break or a failed import; a server that cannot be
// reached is shown and still true.
bool getnntpmails(const std::string& box, const std::string& bfile, BoxRec* bp);

// One subscription line: group, the number of the last article fetched
// (-initialcount for a line without a number) and header-only mode.
struct NewsSubscription {
  std::string group;
  int32_t last = 0;
  bool hdronly = false;
};
NewsSubscription parsesubscription(const std::string& line, int32_t initialcount);
// Whether parsesubscription reads all of a line: a group, then at most a
// number (with or without "-") and "HdrOnly". Any other line of the ".RC"
// file is named in the netcall window and left as it stands.
bool subscriptionline(const std::string& line);
// The window line that names such a line (file, its number from 1).
std::string unreadsubscription(const std::string& rcfile, int32_t nr);

// The number before the first article to fetch of a group whose articles
// run from firstnr to lastnr, for a subscription whose last fetched
// article is last (negative: that many of the newest), at most maxnews
// (0: no limit) articles.
int32_t newsstart(int32_t last, int32_t firstnr, int32_t lastnr, int32_t maxnews);

// Registers the front end of net type NNTP with the netcall driver.
void installnntpfrontend();

}  // namespace dunrik
