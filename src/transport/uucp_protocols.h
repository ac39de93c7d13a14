// The table of UUCP protocols: the object for a negotiated protocol
// letter. A protocol added later gets one line in uucp_protocols.cpp.
#pragma once

#include <memory>

#include "transport/uucp_protocol.h"

namespace dunrik {

// The protocol object for the letter, made with the netcall; null when
// the letter has no engine.
std::unique_ptr<TUUCProtocolSimple> createuucprotocol(char letter, TUUCPNetcall& netcall);

}  // namespace dunrik
