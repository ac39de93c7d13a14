// The test seams of the message base that are still hooks (see
// base/hook.h): the message base's own answers (the BOXEN lookup, the
// Netztyp of the current message, the template expansion, the
// control-message test, the user's address at a server, the free bytes of
// a file system) are the fallbacks; nothing in the program installs them,
// a test may put a fake in their place. What the message base asks of the
// layers above goes through the interfaces of msgbase/upcalls.h.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "base/hook.h"
#include "msgbase/upcalls.h"

namespace dunrik {

struct ExtractTemplateData;
struct ControlContext;
struct dbrec;

// What the server functions need of a BOXEN row.
struct BoxenNetRecord {
  uint8_t netztyp = 0;     // field "netztyp"
  std::string domain;      // field "domain"
  std::string boxdomain;   // field "boxdomain"
};

struct MsgbaseHooks {
  MsgbaseHooks();

  // Looks a server up in the first index of the BOXEN table (the name comes
  // in capitals), opening and closing the table; nullopt when there is no
  // such server. Fallback: boxenlookup (msgbase/schema.h).
  Hook<std::optional<BoxenNetRecord>(const std::string& name)> boxenlookup;
  // The field Netztyp of the current record of the open MSGS table (0
  // while MSGS is not open).
  Hook<int32_t()> msgsnetztyp;
  // The expansion of template placeholders (msgbase/templates.h).
  Hook<std::string(const std::string& line, const ExtractTemplateData& data)> expandtemplateline;
  // The control-message test the import calls after every copy it files
  // (testcontrolmessage of control.h).
  Hook<void(ControlContext& c)> testcontrolmessage;
  // The user's own address at the server on whose BOXEN row d stands
  // (computeuseraddress, msgbase/handles.h).
  Hook<std::string(dbrec* d)> computeuseraddress;
  // The free bytes of the file system of a path (the platform's).
  Hook<int64_t(const std::string& path)> diskfree;

  void reset();
};

extern MsgbaseHooks msgbasehooks;

// Every hook of the message base back to its fallback, every interface of
// msgbase/upcalls.h to its null implementation.
void resetmsgbasehooks();

}  // namespace dunrik
