// Printing the current message: its display form (header lines and
// text) through a temporary file to the printer job.
#include "app/boxes.h"
#include "app/files.h"
#include "app/printjob.h"
#include "base/uihooks.h"
#include "base/appservices.h"
#include "base/fileio.h"
#include "base/printer.h"
#include "browser/smallcommands.h"
#include "database/database.h"
#include "msgbase/extract.h"
#include "msgbase/schema.h"
#include "platform/dosfile.h"
#include "ui/boxes.h"
#include "ui/keyloop.h"

namespace dunrik {

void print_msg(bool initpr)
{
  if (static_cast<char>(dbreadintn(mbase, mb_typ)) == 'B') {
    rfehler(436);
    return;
  }
  const std::string fn = temps(dbreadintn(mbase, mb_groesse) + 1000);
  extract_msg(xmHeaderText, "", fn, false, xdPrivate);
  if (!existf(fn)) return;
  if (initpr) {
    rmessage(119);
    initprinter();
  }
  if (lst().isopen()) {
    TextFile t(fn);
    if (t.reset()) {
      for (std::string s; t.readln(s);) printline(s);
      t.close();
    }
  }
  safedeletefile(fn);
  if (initpr) {
    exitprinter();
    mdelay(200);
    closebox();
  }
}

}  // namespace dunrik
