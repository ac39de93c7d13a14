#include "app/printjob.h"

#include "base/printer.h"
#include "base/settings.h"
#include "platform/dosfile.h"

namespace dunrik {

int32_t printlines = 0;

namespace {

// A write that fails leaves the rest of the job to fail as well; the end
// of the job (closelst) says what went wrong.
void send(const std::string& s)
{
  if (!s.empty()) lst().write(s);
  ioresult();
}

}  // namespace

void initprinter()
{
  printlines = 0;
  openlst(drucklpt);
  send(printstring(druckinit));
}

void printline(const std::string& s)
{
  send(std::string(drucklira, ' ') + s + "\r\n");
  ++printlines;
  if (druckformlen > 0 && printlines >= druckformlen) printpage();
}

void printpage()
{
  send(printstring(druckff));
  printlines = 0;
}

void exitprinter()
{
  send(printstring(druckexit) + '\x1a');
  closelst();
}

}  // namespace dunrik
