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
    switch (o.direction) {
      case omMagicToZ:
      case omZToMagic:
      case omMagicToNetcall: o.loadbretter(false); break;
      case omProToZ:
      case omZToPro: o.loadbretter(true); break;
      default: break;
    }
    o.testfiles();
    try {
      o.convert();
    } catch (const std::exception& e) {
      // A file that cannot be read or written aborts the conversion; what
      // was written before stays.
      o.conln();
      o.conln("Fehler: " + std::string(e.what()));
      o.cerror();
    }
  } catch (const OmbrelExit& e) {
    return e.code;
  } catch (const std::exception& e) {
    o.conln("Fehler: " + std::string(e.what()));
    return 1;
  }
  return o.halferror ? 2 : 0;
}

int startombrel(const std::vector<std::string>& args)
{
  return startombrel(args, std::cout);
}

}  // namespace dunrik
