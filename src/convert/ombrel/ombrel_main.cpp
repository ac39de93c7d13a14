/*
 * Prints the tool's banner, parses the arguments and turns the outcome of the conversion, result
 * or exception, into an exit code.
 */
#include "convert/ombrel/ombrel_main.h"

#include <exception>
#include <iostream>

#include "base/resource.h"
#include "convert/ombrel/ombrel.h"

namespace dunrik {

int startombrel(const std::vector<std::string>& args, std::ostream& con)
{
  TOmbrel o(con);
  try {
    o.conln("Dunrik");
    o.conln(getres2(3704, 0));
    o.conln();
    o.getpar(args);
    // Takes only the settings out of o; convert builds a TOmbrel of its own from them.
    OmbrelOptions options = o;
    options.console = &con;
    return convert(options).halferror ? 2 : 0;
  } catch (const ConvertError& e) {
    return e.code();
  } catch (const std::exception& e) {
    o.conln(getreps2(3704, 3, e.what()));
    return 1;
  }
}

int startombrel(const std::vector<std::string>& args)
{
  return startombrel(args, std::cout);
}

}  // namespace dunrik
