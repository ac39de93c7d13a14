// A new message to a freely typed recipient: the recipient form, the
// start text from the private or the board group's template, then the
// composer.
#include "app/files.h"
#include "app/lastmsg.h"
#include "base/appservices.h"
#include "base/resource.h"
#include "base/settings.h"
#include "base/strings.h"
#include "browser/browserhooks.h"
#include "browser/forms.h"
#include "browser/listtools.h"
#include "browser/writing.h"
#include "database/database.h"
#include "database/dbindex.h"
#include "database/dbtable.h"
#include "msgbase/schema.h"
#include "msgbase/templates.h"
#include "msgbase/boards.h"
#include "msgformat/header.h"
#include "send/copylist.h"
#include "send/dosend.h"

namespace dunrik {

void msgdirect()
{
  std::string empf, betr, box;
  bool brk = false;
  readdirect(getres(2719), empf, betr, box, false, brk);
  if (brk) return;
  const std::string fn = newmsgfile(2000);
  dbgoend(mbase);  // no message: the new one answers none
  const bool pm = empf.find('@') != std::string::npos;
  std::string head = "PRIVHEAD.DWS", sig = "PRIVSIG.DWS";
  if (!pm) {
    empf = "A" + empf;
    head.clear();
    sig.clear();
    KeepIndex keep(bbase);
    if (seekboardname(empf)) {
      const int32_t g = dbreadintn(bbase, bb_gruppe);
      withtable("GRUPPEN", [&](DB d) {
        dbseek(d, 2, dblongstr(g));
        if (!dbfound()) return;
        head = trim(dbreadstr(d, "kopf"));
        sig = trim(dbreadstr(d, "signatur"));
      });
    }
    if (!head.empty()) head += ".DWS";
    if (!sig.empty()) sig += ".DWS";
  }
  if (!head.empty()) briefschablone(pm, head, fn, empf, "");
  SendRequest a;
  a.pgdown = autocpgd;
  a.forcebox = box;
  a.sdata.emplace();
  a.pm = pm;
  a.datei = fn;
  a.is_temp = true;
  a.empfaenger = empf;
  a.betreff = betr;
  a.edit = a.sendbox = true;
  a.signat = sig;
  browserroutines->dosend(a);
  safedeletefile(fn);
}

}  // namespace dunrik
