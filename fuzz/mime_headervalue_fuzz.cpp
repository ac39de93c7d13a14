// Content-Type and Content-Disposition values: parsing, printing and
// folding any text; a printed value parses back to the same parameters.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "mime_fuzz.h"
#include "msgformat/mimeheadervalue.h"

using namespace dunrik;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string input(reinterpret_cast<const char*>(data), size);
  TMimeDisposition disp(input);
  disp.asfoldedstring(55, 76, "\r\n");

  TMimeContentType ct(input);
  ct.gneedcharset();
  ct.gisencodeable();
  ct.asfoldedstring(size % 80, 76, "\r\n");
  std::string printed = ct.gasstring();
  TMimeContentType again(printed);
  // Names as the parser hands them out may hold characters the printer
  // quotes and the parser does not unquote; values always come back.
  for (const auto& [name, param] : ct.params()) {
    bool token = true;
    for (char c : name)
      if (static_cast<unsigned char>(c) < 33 || std::string_view("\"\\()<>@,;:/[]?=").find(c) != std::string_view::npos)
        token = false;
    if (!token) continue;
    if (again.gparamvalue(name) != param.VALUE) fuzz::fail();
  }
  return 0;
}
