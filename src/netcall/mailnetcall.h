// The front ends of POP3/SMTP servers and of IMAP servers: the outgoing
// buffer goes out by SMTP (converted into an SMTP batch, one transaction
// per mail), new mail comes in by POP3 or IMAP, is stored in the server's
// spool (netcall/mailspool.h), converted and imported before the server
// is told to delete or flag anything.
//
// Each routine shows its progress in a window of its own and returns true
// when its part succeeded or had nothing to do, false after a failure it
// has shown. Passwords never reach a log.
#pragma once

#include <string>

#include "app/boxpar.h"
#include "transport/netcall.h"

namespace dunrik {

// The texts of the two front ends (the language resource's netcall page).
namespace mailnctext {
inline constexpr NetcallText res_smtpinit{60};
inline constexpr NetcallText res_pop3init{61};
inline constexpr NetcallText res_imapinit{62};
inline constexpr NetcallText res_mailstat{63};
inline constexpr NetcallText res_imapmailstat{64};
inline constexpr NetcallText res_getmail{65};
inline constexpr NetcallText res_mailtolarge{66};
inline constexpr NetcallText res_noconnect{67};
inline constexpr NetcallText res_userbreak{68};
inline constexpr NetcallText res_strange{69};
}  // namespace mailnctext

// Sends the outgoing buffer ppfile of server box (settings bp) by SMTP
// with envelope sender email. The unsent flags of the mails the server
// accepted are cleared and only the others stay in the buffer.
bool sendsmtpmails(const std::string& box, BoxRec* bp, const std::string& email, const std::string& ppfile);

// Fetches the new mail of server box (server file bfile) by POP3 and
// imports it; the known unique ids live in the server's ".UDL" file.
bool getpop3mails(const std::string& box, const std::string& bfile, BoxRec* bp);

// Fetches the new mail of server box by IMAP and imports it; afterwards the
// fetched messages are flagged seen (and deleted, then expunged, when the
// server is set to clear).
bool getimapmails(const std::string& box, const std::string& bfile, BoxRec* bp);

// Registers the front ends of net types POP3 and IMAP with the netcall
// driver.
void installmailfrontends();

}  // namespace dunrik
