/*
 * Judges the recipient held in sendstate before private mail goes out. empferror picks its rule by
 * net type and shows an error box or a question, fileserver compares the name before the @ with
 * the one stored for that system, and fidoadrok looks the node up in the nodelist. The functions
 * answer with a bool and leave sendstate as it is.
 */
#include "send/addresscheck.h"

#include <algorithm>

#include "base/resource.h"
#include "base/strings.h"
#include "base/uihooks.h"
#include "database/database.h"
#include "database/dbindex.h"
#include "msgbase/addresses.h"
#include "msgbase/headerview.h"
#include "msgbase/upcalls.h"
#include "msgbase/schema.h"
#include "msgformat/addresstext.h"
#include "msgformat/nettype.h"
#include "send/copylist.h"
#include "nodelist/nodelistcfg.h"
#include "nodelist/nodelookup.h"
#include "send/upcalls.h"
#include "ui/buttons.h"

namespace dunrik::send {

bool steuerzeichen(const std::string& s)
{
  return std::any_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 32; });
}

bool empferror(bool automatic)
{
  const std::string& adr = sendstate.empfaenger;
  const std::uint8_t nt = sendstate.netztyp;
  const std::size_t at = adr.find('@');
  std::string err;
  // err ends up empty for an accepted address, as a text for the error box, or as * when the user
  // declined a question; the * brings no further box but still counts as an error.
  if (at == std::string::npos) {
    err = getres2(609, 1);
  } else if (adr.substr(0, at).find(' ') != std::string::npos && !ntnamespace(nt)) {
    if (!readjn(getres2(609, 2), true)) err = "*";
  } else if (steuerzeichen(adr)) {
    err = getres2(609, 7);
  } else {
    switch (ntdomaintype(nt)) {
      case 0:
        // The length test keeps size() - 4 from wrapping round on a short address.
        if (adr.size() < 4 || adr.compare(adr.size() - 4, 4, ".ZER") != 0) {
          errsound();
          if (!readjn(getres2(609, 3), false)) err = "*";
        }
        break;
      case 4: {
        FidoAdr fa;
        splitfido(adr, fa, defaultzone);
        if (fa.net == 0) err = getres2(609, 4);
        break;
      }
      case 5:
        if (adr.find('.', at + 1) == std::string::npos) err = getres2(609, 5);
        break;
      default: break;
    }
  }
  if (err.size() > 40) err.resize(40);
  if (!err.empty() && err != "*") {
    std::string text = getres2(609, 6);
    const std::size_t p = text.find("%s");
    if (p != std::string::npos) text.replace(p, 2, err);
    if (automatic)
      tfehler(text, 20);
    else
      fehler(text);
  }
  return !err.empty();
}

bool fileserver(const std::string& adresse)
{
  const std::size_t at = adresse.find('@');
  if (at == std::string::npos) return false;
  const std::size_t dot = adresse.find('.', at + 1);
  if (dot == std::string::npos) return false;
  const std::string sys = adresse.substr(at + 1, dot - at - 1);
  std::string fsname;
  withtable("SYSTEME", [&](DB d) {
    dbseek(d, 1, upper437(sys));
    if (dbfound()) fsname = dbreadstr(d, "fs-name");
  });
  return adresse.substr(0, at) == fsname;
}

bool fidoadrok(bool testbox)
{
  const std::string& adr = sendstate.empfaenger;
  nodeinfo ni;
  mbservices->getnodeinfo(adr, ni, 2);
  if (!ni.found) {
    if (testbox) rfehler(2116);
    return false;
  }
  FidoAdr fa;
  splitfido(adr, fa, defaultzone);
  // When the nodelist answered with a node, the point is dropped from fa, so that the node is what
  // gets compared with the user's servers.
  if (testbox) {
    if (fa.ispoint && ni.ispoint)
      shrinkpointtonode(fa, ni);
    else if (!ni.ispoint)
      fa.ispoint = false;
    if (isbox(makefidoadr(fa, true))) {
      rfehler(604);
      return false;
    }
  }
  return true;
}

}  // namespace dunrik::send
