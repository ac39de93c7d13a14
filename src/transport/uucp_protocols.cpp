/*
 * Turns a protocol letter into a new engine bound to the caller's netcall, which must outlive it
 * if the engine keeps the reference; an unlisted letter gives null, so the result needs a test
 * before use.
 */
#include "transport/uucp_protocols.h"

#include "transport/uucp_proto_e.h"
#include "transport/uucp_proto_fz.h"
#include "transport/uucp_proto_g.h"
#include "transport/uucp_proto_t.h"

namespace dunrik {

std::unique_ptr<TUUCProtocolSimple> createuucprotocol(char letter, TUUCPNetcall& netcall)
{
  switch (letter) {
    case 't': return std::make_unique<TUUCProtocolT>(netcall);
    case 'e': return std::make_unique<TUUCProtocolE>(netcall);
    case 'g':
    case 'G':
    case 'v': return std::make_unique<TUUCProtocolG>(netcall);
    case 'f': return std::make_unique<TUUCProtocolFZ>(netcall, true);
    case 'z': return std::make_unique<TUUCProtocolFZ>(netcall, false);
    default: return nullptr;
  }
}

}  // namespace dunrik
