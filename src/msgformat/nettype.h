// Net types and their capabilities.
//
// Every server ("box") and every message belongs to a net type, a small
// number that selects the network's conventions. This unit answers every
// question the rest of the program asks about a net type, so that nobody
// compares net-type numbers elsewhere. Most answers depend on the number
// alone; a few read the settings below. The net type of a server or of the
// current message is the message base's (msgbase/boxnettype.h).
//
// What the functions return are plain values.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace dunrik {

// Net type numbers with a name; every other number is an unknown net type
// and gets a defined answer from every function here.
inline constexpr uint8_t nt_znetz = 0;        // "Z-Netz alt"
inline constexpr uint8_t nt_zconnect = 2;     // "ZConnect"
inline constexpr uint8_t nt_magicnet = 3;     // "MagicNET"
inline constexpr uint8_t nt_pronet = 4;       // "ProNET"
inline constexpr uint8_t nt_quickmail = 10;   // "QuickMail"
inline constexpr uint8_t nt_gsmailbox = 11;   // "GS-Mailbox"
inline constexpr uint8_t nt_maus = 20;        // "MausTausch"
inline constexpr uint8_t nt_fido = 30;        // "Fido"
inline constexpr uint8_t nt_qwk = 31;         // "QWK"
inline constexpr uint8_t nt_uucp = 40;        // "RFC/UUCP"
inline constexpr uint8_t nt_client = 41;      // "RFC/Client"
inline constexpr uint8_t nt_nntp = 50;        // "NNTP"
inline constexpr uint8_t nt_pop3 = 51;        // "POP3/SMTP"
inline constexpr uint8_t nt_imap = 52;        // "IMAP"

// The capability answers depend on the settings defaultbox, zc_mime,
// smallnames, ombrelverkettung, adrpmonly, pgp_uucp, pgp_fido, fidobin,
// zc_xposts and ntused (base/settings.h), read at every call.

// Predicates on one net type.
bool ntzconnect(uint8_t nt);         // ZConnect header (else Z-Netz 3.8)
bool ntconv(uint8_t nt);             // converted format; the header writer adds the conversion block
bool ntzdatum(uint8_t nt);           // dates in ZConnect form
bool ntzcablage(uint8_t store);      // message store number holds ZConnect headers
bool ntbinary(uint8_t nt);           // binary messages
bool ntmime(uint8_t nt);             // MIME messages
bool ntbinencode(uint8_t nt);        // binary contents are sent encoded
bool ntdomainreply(uint8_t nt);      // message ids carry the sender's domain
bool ntrfccompatibleid(uint8_t nt);  // message ids in RFC form
bool ntmaf(uint8_t nt);              // board-manager dialects ...
bool ntpromaf(uint8_t nt);
bool ntquickmaps(uint8_t nt);
bool ntnude(uint8_t nt);
bool ntareamgr(uint8_t nt);
bool ntnomaps(uint8_t nt);           // no board manager at all
bool ntmapsothers(uint8_t nt);       // the general board-manager command menu
bool ntmapsbrettliste(uint8_t nt);   // a board list can be requested
bool ntautozer(uint8_t nt);          // ".ZER" is appended to bare user names
bool ntgrossuser(uint8_t nt);        // user names in capitals
bool ntgrossbrett(uint8_t nt);       // board names in capitals
bool ntkleinbrett(uint8_t nt);       // board names in small letters
bool ntonline(uint8_t nt);           // tested by the netcall start
bool ntnetcall(uint8_t nt);          // the server has netcall settings
bool ntonepw(uint8_t nt);            // one password only
bool ntkomkette(uint8_t nt);         // reply chains are kept
bool ntorigid(uint8_t nt);           // the sender keeps the id of the message answered
bool ntempfbest(uint8_t nt);         // receipts can be requested
bool ntmsg0(uint8_t nt);             // messages of size 0 allowed
bool ntnamespace(uint8_t nt);        // user names may contain blanks
bool ntbrettempf(uint8_t nt);        // board messages carry a recipient name
bool nteditbrettempf(uint8_t nt);    // ... editable and stored as the message's Name
bool ntrealname(uint8_t nt);         // real names are sent
bool ntrealumlaut(uint8_t nt);       // umlauts in real names
bool ntheaderumlaut(uint8_t nt);     // umlauts in the sender data lines
bool ntcancel(uint8_t nt);           // board messages can be cancelled
bool ntcancelpm(uint8_t nt);         // private mails can be cancelled
bool ntersetzen(uint8_t nt);         // messages can be superseded
bool ntpmreply(uint8_t nt);          // a board message can ask for answers by private mail
bool ntfollowup(uint8_t nt);         // follow-up boards
bool ntcrossam(uint8_t nt);          // board messages may be crossposted
bool ntcrosspm(uint8_t nt);          // one private mail to several recipients
bool ntextprot(uint8_t nt);          // an external transfer protocol can be set
bool ntorigweiter(uint8_t nt);       // forwarding may pass a message on unchanged
bool ntpmteledata(uint8_t nt);       // phone and postal sender data in private mails
bool ntamteledata(uint8_t nt);       // ... in board messages
bool ntrfc(uint8_t nt);              // an RFC net type (its boards are RFC boards)
bool ntfidoform(uint8_t nt);         // Fido or QWK: names and origins in the Fido form
bool ntsec(uint8_t nt);              // tested by the message information window
bool ntoptiso(uint8_t nt);           // ISO charsets optional for attachments
bool ntibm(uint8_t nt);              // the DOS code page is native
bool ntpgp(uint8_t nt);              // PGP can be used
bool ntgrosspw(uint8_t nt);          // server passwords in capitals
bool ntdwctl(uint8_t nt);            // messages may carry "X-DW-CTL"
bool ntbrettebene(uint8_t nt);       // board names carry the server's board level
bool ntbcc(uint8_t nt);              // blind copies
bool ntdownarcpath(uint8_t nt);
bool ntfilename(uint8_t nt);

// The board-manager dialect of a net type, as the board lists and the
// manager's menu read it alike. nntp: the server's lists are a news
// server's (RFC/Client and NNTP); client: RFC/Client itself.
struct NtDialect {
  bool maf = false, promaf = false, quick = false, maus = false, fido = false, gs = false, uucp = false,
       nntp = false, client = false, qwk = false;
};
NtDialect ntdialect(uint8_t nt);

// Predicates on the Netztyp field of a MSGS record (only bits 0-7 count).
bool ntreplytoall(int32_t netztyp);  // reply to all recipients
bool ntenvelopes(int32_t netztyp);

// Which net a type is, for the behaviours that belong to one net alone.
bool ntisznetz(uint8_t nt);     // "Z-Netz alt"
bool ntiszconnect(uint8_t nt);  // "ZConnect"
bool ntismagicnet(uint8_t nt);  // "MagicNET"
bool ntispronet(uint8_t nt);    // "ProNET"
bool ntisquickmail(uint8_t nt); // "QuickMail"
bool ntisgsmailbox(uint8_t nt); // "GS-Mailbox"
bool ntismaus(uint8_t nt);      // "MausTausch"
bool ntisfido(uint8_t nt);      // "Fido"
bool ntisqwk(uint8_t nt);       // "QWK"
bool ntisuucp(uint8_t nt);      // "RFC/UUCP"
bool ntisclient(uint8_t nt);    // "RFC/Client"
bool ntisnntp(uint8_t nt);      // "NNTP"
bool ntispop3(uint8_t nt);      // "POP3/SMTP"
bool ntisimap(uint8_t nt);      // "IMAP"
// Whether nt can index the per-net-type tables (ntused).
bool ntinrange(int32_t nt);
// 255 stands for no net type in particular: a check that must hold for
// every net.
bool ntisany(uint8_t nt);
// The RFC types whose server the program speaks to itself over the
// internet (RFC/Client, NNTP, POP3/SMTP, IMAP), as against RFC/UUCP.
bool ntdirect(uint8_t nt);

// Whether message ids of one net type can stand for the other's.
bool ntmidcompatible(uint8_t n1, uint8_t n2);
// Whether addresses of one net type are valid in the other.
bool ntadrcompatible(uint8_t n1, uint8_t n2);

uint8_t ntmessageid(uint8_t nt);      // message-id form class
uint8_t ntdomaintype(uint8_t nt);     // address form class
int32_t ntbetrefflen(uint8_t nt);     // maximum subject length
uint8_t ntboxnamelen(uint8_t nt);     // maximum server name length
std::string ntdefaultdomain(uint8_t nt);  // domain of a new server
std::string ntname(uint8_t nt);       // "? " and the number for unknown net types
uint8_t ntrelogin(uint8_t nt);

// Input-mask picture that forces capitals when b.
std::string grosschar(bool b);

// Whether a server of net type 3, 4, 30 or 31 is configured.
bool ntbrettempfused();
// Whether no server of any net type 1 to 99 is configured.
bool ntzonly();

// Address check and normalisation: not provided for any net type. Both log
// that and return false; the address stays as it is.
bool ntvalidaddress(uint8_t nt, const std::string& addr);
bool ntnormalizeaddress(uint8_t nt, std::string& addr);

}  // namespace dunrik
