#include "convert/ombrel/ombrel_main.h"

#include <exception>
#include <iostream>

#include "convert/ombrel/ombrel.h"

namespace dunrik {

int startombrel(const std::vector<std::string>& args, std::ostream& con)
{
  TOmbrel o(con);
  try {
    o.conln("Dunrik");
    o.conln("OMBREL - Magic/Quick/Maus/ZConnect - Konvertierer");
    o.conln();
    o.getpar(args);
    OmbrelOptions options = o;
    options.console = &con;
    return convert(options).halferror ? 2 : 0;
  } catch (const ConvertError& e) {
    return e.code();
  } catch (const std::exception& e) {
    o.conln("Fehler: " + std::string(e.what()));
    return 1;
  }
}

int startombrel(const std::vector<std::string>& args)
{
  return startombrel(args, std::cout);
}

}  // namespace dunrik
