// The small routines the forms of the server editor, of the group, system
// and pseudonym dialogs and of the first-server dialog attach to their
// fields, and the two naming functions those dialogs share.
//
// Validity checks (msetvfunc) return false to keep the cursor in the
// field and may rewrite the text; after-leaving procedures (mset3proc) may
// rewrite it or change other fields; change functions (mset1func) enable
// and disable dependent fields and always return true. A routine reaches
// other fields through the numbers the installing dialog stored in the
// variables below right after adding those fields (0: none).
#pragma once

#include <cstdint>
#include <string>

#include "database/database.h"
#include "msgformat/addresstext.h"
#include "send/sendfields.h"  // testreplyto, shared with the send forms
#include "ui/maske.h"

namespace dunrik {

// --- field numbers and state of the form being run ---------------------------
struct FormFieldState {
  std::int32_t uparcnr = 0, downarcnr = 0;  // extension fields of the upload and download packer
  std::int32_t userfield = 0;               // user-name field of the first-server form
  std::int32_t loginfld = 0;                // UUCP login name
  std::int32_t conn_modefld = 0, conn_telfld = 0, conn_ipfld = 0, conn_portfld = 0;
  std::int32_t uup1 = 0, uupl = 0;          // first and last UUCP protocol switch
  std::int32_t uucp_pefld = 0, uucp_ptfld = 0, uucp_p_gfld = 0, uucp_pgfld = 0;  // protocols e, t, G, g
  std::int32_t uucp_gwinfld = 0, uucp_gpktfld = 0, uucp_gvarfld = 0, uucp_gforfld = 0;
  std::int32_t uucp_maxsizefld = 0;
  std::int32_t emsifield = 0;
  std::int32_t fidopwfld = 4;               // password of the Fido point form
  std::int32_t amvfield = 0;                // substitute server for board messages
  std::int32_t mailinserverfld = 0;         // mail-in server of the client transport form
  bool gf_fido = false;                     // the first-server form has Fido chosen
  std::uint8_t domainnt = 0;                // net type whose naming rules apply; 255: field 1's name
  bool bdomainnt = false;                   // setdomain copies into an empty next field
  std::uint8_t editpnt = 0;                 // net type of the point-data form
  bool pp_da = false;                       // the server's outgoing buffer exists
  std::uint8_t own_nt = 0;                  // net type of the server being edited
  std::string own_name;                     // the server being edited; the last name dw9_testbox took
  // The mail domain (from "@" on) of the dial-up provider whose host names
  // get ".dialin"; empty: none.
  std::string dialinmaildomain;
};
extern FormFieldState formfields;

// The four net types a first server can have, in the order offered.
inline constexpr std::uint8_t supportednettypes[4] = {41, 40, 30, 2};

// --- naming ------------------------------------------------------------------
// The base name of a server's files (parameter file, buffers): Fido (and
// QWK named like an address) net and node as eight digits; else the
// letters, digits, "-" and "_" of the name, upper case, at most 8
// ("BOX-0001" when none is left); made unique in d (the open BOXEN table)
// when d is given.
std::string createserverfilename(DB d, std::uint8_t nt, const std::string& boxname);
// The characters of a server name: "!" to "?" and "A" to "~" (no blank,
// no "@"), and the capital umlauts, as a form's character list.
std::string boxnamechars();
// The default name of the board manager of net type nt.
std::string defaultmaps(std::uint8_t nt);
// s as a Fido address, the zone defzone when none is given.
void splitfidoadr(const std::string& s, FidoAdr& fa, std::uint16_t defzone);

// --- validity checks ---------------------------------------------------------
bool zidtest(std::string& s);
bool validfile(std::string& s);
bool testfidodir(std::string& s);
bool testqwkinfiles(std::string& s);
bool testmbretter(std::string& s);
bool testbaud(std::string& s);
bool testbossnode(std::string& s);
bool testscript(std::string& s);
bool testvertreterbox(std::string& s);
bool testsysname(std::string& s);
bool testlogfile(std::string& s);
bool testakaservers(std::string& s);
bool testzcpointname(std::string& s);
bool dw9_testbox(std::string& s);
bool notempty2(std::string& s);
bool dw9_setclientfqdn(std::string& s);
bool dw9_fqdntest(std::string& s);
bool pppclientpathtest(std::string& s);
bool pppclienttest(std::string& s);

// --- after leaving -----------------------------------------------------------
void set_uparcext(std::string& s);
void set_downarcext(std::string& s);
void testarcext(std::string& s);
void setfidoadr(std::string& s);
void ps_setempf(std::string& s);
void uucp_getloginname(std::string& s);
void setdomain(std::string& s);
void setdomain2(std::string& s);
void setpasswdfield(std::string& s);
void fidotestpasslen(std::string& s);
void scripterrors(std::string& s);
void gf_getntyp(std::string& s);

// --- after each change -------------------------------------------------------
bool togglesysop(std::string& s);
bool conn_setmode(std::string& s);
bool uucp_setprot(std::string& s);
bool uucp_setsznego(std::string& s);

// --- quitting and selection ---------------------------------------------------
bool testuucp(bool brk, bool modified);
void selschab(customrec& cr);

// The variables above at their start (tests).
void resetfieldchecks();

}  // namespace dunrik
