// The test seams of the message base that are still hooks (see
// base/hook.h): the message base's own answers (the template expansion,
// the control-message test) are the fallbacks; nothing in the program
// installs them, a test may put a fake in their place. What the message base asks of the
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

struct MsgbaseHooks {
  MsgbaseHooks();

  // The expansion of template placeholders (msgbase/templates.h).
  Hook<std::string(const std::string& line, const ExtractTemplateData& data)> expandtemplateline;
  // The control-message test the import calls after every copy it files
  // (testcontrolmessage of control.h).
  Hook<void(ControlContext& c)> testcontrolmessage;

  void reset();
};

extern MsgbaseHooks msgbasehooks;

// Every hook of the message base back to its fallback, every interface of
// msgbase/upcalls.h to its null implementation.
void resetmsgbasehooks();

}  // namespace dunrik
