// Server parameter files: the settings of one server (BoxRec) and the text
// file ".BFG" in the program directory that stores them, one "key=value"
// line each. The unit owns the shared record boxpar of the server in use,
// which lives for the whole run; readboxpar() and boxbrettebene() replace
// its contents, so a caller that needs one server's settings across other
// calls keeps a copy or reads again.
//
// The files hold passwords: they are written 0600 through a temporary file
// and a rename, and no password reaches the debug log.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace dunrik {

struct BoxRec {
  std::string boxname;     // "Boxname"
  std::string pointname;   // "Pointname"
  std::string username;    // "Username"
  std::string _domain;     // "Domain"
  std::string _fqdn;       // "FQDN"
  std::string passwort;    // "Passwort"
  std::string telefon;     // "Telefon"
  uint8_t conn_mode = 0;   // "Netcall-Mode"
  std::string conn_ip;     // "IP-Host"
  int32_t conn_port = 0;   // "IP-Port"
  std::string zerbid;      // "ZerbID"
  std::string uploader;    // "Upload"
  std::string downloader;  // "Download"
  std::string zmoptions;   // "ZMOptions"
  std::string prototyp;    // "Protokolltyp"
  std::string uparcer;     // "UpArc"
  std::string downarcer;   // "DownArc"
  std::string unfreezer;   // "UnFreeze"
  std::string ungzipper;   // "UnGZIP"
  std::string unbzipper;   // "UnBzip2"
  std::string uparcext;    // "UpArcExt"
  std::string downarcext;  // "DownArcExt"
  int32_t connwait = 0;    // "ConnWait"
  int32_t loginwait = 0;   // "LoginWait"
  int32_t redialwait = 0;  // "RedialWait"
  int32_t redialmax = 0;   // "RedialMax"
  int32_t connectmax = 0;  // "ConnectMax"
  int32_t packwait = 0;    // "PackWait"
  int32_t retrylogin = 0;  // "RetryLogin"
  int32_t conn_time = 0;   // "ConnectTime"
  std::string owaehlbef;   // "Waehlbef", read only: moved to the modem settings
  std::string modeminit;   // "ModemInit"
  int32_t mincps = 0;      // "cpsMin"
  uint8_t bport = 0;       // "Port": serial port 1 to 5
  std::string params;      // "Params"
  int32_t baud = 0;        // "Baud"
  std::string gebzone;     // "Tarifzone"
  bool sysopmode = false;  // "SysopMode"
  std::string sysopinp;    // "SysopInfile"
  std::string sysopout;    // "SysopOutfile"
  std::string sysopstart;  // "SysopStartprg"
  std::string sysopend;    // "SysopEndprg"
  std::string o_passwort;  // "OnlinePasswort"
  std::string o_logfile;   // "Logfile"
  std::string o_script;    // "OnlineScript"
  std::string magicnet;    // "MagicNET"
  std::string magicbrett;  // "MagicBrett"
  bool lightlogin = false; // "LightLogin"
  // "Ausschluss1" to "Ausschluss4": netcall exclusion periods, from and to
  // as "hh:mm"; "  :  " marks a free slot.
  std::array<std::array<std::string, 2>, 4> exclude;
  uint16_t fpointnet = 0;  // "FidoFakenet"
  bool f4d = false;        // "Fido4Dadr"
  bool ftosscan = false;   // "TosScan"
  bool areaplus = false;   // "FidoArea+"
  bool areabetreff = false;  // "AreaBetreff"
  std::string areapw;      // "AreaPasswort"
  std::string filescanner; // "FileScanner"
  std::string filescanpw;  // "FilescanPW"
  bool emsienable = false; // "EMSI"
  std::string additionalservers;  // "AdditionalServers"
  bool gettime = false;    // "GetTime"
  bool sendtrx = false;    // "SendTrx"
  bool notsempty = false;  // "NotSEmpty"
  bool packetpw = false;   // "PacketPW"
  bool extpfiles = false;  // "ExtFidoFNames"
  bool localintl = false;  // "LocalINTL"
  bool brettmails = false; // "Brettmails"
  std::string loginname;   // "LoginName"
  std::string uucpname;    // "UUCPname"
  uint8_t maxwinsize = 0;  // "UU-MaxWinSize"
  uint16_t maxpacketsize = 0;  // "UU-MaxPacketSize"
  bool varpacketsize = false;  // "UU-VarPacketSize"
  bool forcepacketsize = false;  // "UU-ForcePacketSize"
  std::string uuprotos;    // "UU-protocols"
  bool sizenego = false;   // "UU-SizeNegotiation"
  bool uusmtp = false;     // "UU-SMTP"
  bool replaceown = false; // "ReplaceOwn"
  bool replacedupes = false;  // "ReplaceDupes", also "DupeKiller"
  std::string efilter;     // "Eingangsfilter"
  std::string afilter;     // "Ausgangsfilter"
  bool sysopnetcall = false;  // "SysopNetcall"
  bool sysoppack = false;  // "SysopPacken"
  std::string script;      // "NetcallScript"
  std::string chsysbetr;   // "Sysfile"
  bool uucp7e1 = false;    // "7e1Login"
  bool janusplus = false;  // "JanusPlus"
  bool delqwk = false;     // "DelQWK"
  uint8_t bmtyp = 0;       // "BrettmanagerTyp"
  bool bmdomain = false;   // "BrettmanagerDomain"
  uint16_t maxfsize = 0;   // "MaxFileSize"
  std::string nntp_ip;     // "NNTP-Host"
  int32_t nntp_port = 0;   // "NNTP-Port"
  std::string nntp_id;     // "NNTP-ID"
  std::string nntp_pwd;    // "NNTP-Password"
  int32_t nntp_initialnewscount = 0;  // "NNTP-InitialNewsCount"
  int32_t nntp_maxnews = 0;  // "NNTP-MaxNews"
  std::string pop3_ip;     // "POP3-IP"
  std::string pop3_id;     // "POP3-ID"
  std::string pop3_pwd;    // "POP3-Password"
  bool pop3_clear = false; // "POP3Clear"
  bool pop3_apop = false;  // "POP3APOP"
  bool pop3_onlynew = false;  // "POP3OnlyNew"
  bool pop3_forceonearea = false;  // "POP3ForceOneArea"
  int32_t pop3_port = 0;   // "POP3-Port"
  int32_t pop3_maxmailsize = 0;  // "POP3-MaxMailSize"
  std::string smtp_ip;     // "SMTP-IP"
  std::string smtp_id;     // "SMTP-ID"
  std::string smtp_pwd;    // "SMTP-Password"
  int32_t smtp_port = 0;   // "SMTP-Port"
  bool smtp_secureloginmandatory = false;  // "SMTP-SecureLoginMandatory"
  bool smtpafterpop = false;  // "SmtpAfterPOP"
  std::string imap_ip;     // "IMAP-IP"
  std::string imap_id;     // "IMAP-ID"
  std::string imap_pwd;    // "IMAP-Password"
  bool imap_clear = false; // "IMAPClear"
  bool imap_onlynew = false;  // "IMAPOnlyNew"
  bool imap_forceonearea = false;  // "IMAPForceOneArea"
  int32_t imap_port = 0;   // "IMAP-Port"
  std::string connection;  // "Connection"
  double lastcall = 0;     // "Letzte Verbindung": day count, time as fraction
  std::string clientpath;  // "Client-Path"
  std::string clientexec;  // "Client-Exec"
  std::string clientaddservers;  // "Client-AddServers"
  std::string clientdialup;  // "Client-DialUp"
  std::string clientphone; // "Client-Phone"
  std::string clientlogin; // "Client-Login"
  std::string clientpass;  // "Client-Password"
  bool clientaskifconnect = false;  // "Client-AskIfConnect"
  bool clientaskifdisconnect = false;  // "Client-AskIfDisconnect"
  bool clientkeepconnectstatus = false;  // "Client-KeepConnectStatus"
  std::string clientspool;  // "Client-Spool" (written as the own spool directory)
  std::string clientexternalconfig;  // not kept in the file
  std::string clientmailinserver;  // "Client-MailInServer"
  std::string clientmailinport;  // "Client-MailInPort"
  std::string clientmailinprotocol;  // "Client-MailInProtocol"
  std::string clientmailinenv;  // "Client-MailInEnvelope"
  std::string clientmailinuser;  // "Client-MailInUser"
  std::string clientmailinpass;  // "Client-MailInPassword"
  bool clientmailinuseenvto = false;  // "Client-MailInUseEnvTo"
  bool clientmailinkeep = false;  // "Client-MailInKeep"
  bool clientmailinapop = false;  // "Client-MailInAPOP"
  std::string clientmailoutserver;  // "Client-MailOutServer"
  std::string clientmailoutport;  // "Client-MailOutPort"
  std::string clientmailfallback;  // "Client-MailFallback"
  std::string clientmailoutenv;  // "Client-MailOutEnvelope"
  std::string clientmailoutuser;  // "Client-MailOutUser"
  std::string clientmailoutpass;  // "Client-MailOutPassword"
  bool clientmailoutsmtpafterpop = false;  // "Client-MailOutSMTPafterPOP"
  bool clientmailoutsmtplogin = false;  // "Client-MailOutSMTPLogin"
  std::string clientnewsserver;  // "Client-NewsServer"
  std::string clientnewsport;  // "Client-NewsPort"
  std::string clientnewsfallback;  // "Client-NewsFallback"
  std::string clientnewsuser;  // "Client-NewsUser"
  std::string clientnewspass;  // "Client-NewsPassword"
  bool clientnewslist = false;  // "Client-NewsList"
  int32_t clientnewsmaxlen = 0;  // "Client-NewsMaxLen"
  int32_t clientnewsmax = 0;  // "Client-NewsMax"
  std::string clientexterncfg;  // "Client-ExternalConfig"
  bool torvikcharsetrecode = false;  // "Torvik-RecodeCharset"

  bool operator==(const BoxRec&) const = default;
};
using BoxPtr = BoxRec*;

// The record of the server in use (never null).
extern BoxPtr boxpar;

// The text of a free exclusion slot.
inline constexpr const char* kFreeSlot = "  :  ";

// Fills bp with the built-in defaults for net type nt.
void defaultboxpar(uint8_t nt, BoxPtr bp);
// Applies only the defaults that depend on the net type.
void nt_bpar(uint8_t nt, BoxRec& bpar);
// The parameter file of file name dateiname (".BFG" is added; the file is
// in the program directory) into bp, starting from the defaults of nt. A
// missing file leaves the defaults. Lines that no key accepts are logged
// (badge "dw9bp", level 2) without their value.
void readbox(uint8_t nt, const std::string& dateiname, BoxPtr bp);
// Writes bp to the parameter file of file name dateiname, replacing it
// whole; error 902 when it cannot be written (the old file stays).
// Returns whether the file was written.
bool writebox(const std::string& dateiname, BoxPtr bp);
// readbox() of server box into boxpar.
void readboxpar(uint8_t nt, const std::string& box);
// Reads server box into boxpar as a Fido server and gives its board prefix.
std::string boxbrettebene(const std::string& box);

// The path of a parameter file in the program directory.
std::string boxparfilename(const std::string& dateiname);

// The program's own name (the file name of its executable) and the
// command line that starts its built-in client for a server: that name,
// "Client" and "$CONFIG". A new RFC/Client server gets it as its client.
std::string ownprogramname();
std::string ownclientcommand();

}  // namespace dunrik
