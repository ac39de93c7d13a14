// Parameter values of MIME header fields in extended form: charset,
// language and percent-encoded bytes ("filename*=UTF-8''Gr%C3%BC%C3%9Fe"),
// the form in which a file name that is not US-ASCII travels.
#pragma once

#include <string>
#include <string_view>

#include "msgformat/mimeheadervalue.h"

namespace dunrik::zcrfc {

// Whether s holds a byte outside US-ASCII.
bool has8bitbytes(std::string_view s);

// The parameter name of h in extended form (name*), or continued in
// sections (name*0*, name*1 ...), decoded and recoded to code page 437;
// empty when h has neither. An unknown charset is read as windows-1252.
std::string rfc2231param(const TMimeContentHeader& h, std::string_view name);

}  // namespace dunrik::zcrfc
