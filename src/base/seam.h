// One implementation of an interface in force, with a null one behind it.
//
// A lower layer that needs a service of a higher one declares an abstract
// interface grouped by who answers it (its dialogs, its progress lines,
// its lists) and a null implementation that does what the layer can do
// alone. The program implements the interface once, as a final class
// where the behaviour lives, so that a method it forgets is a compile
// error; tests install a fake derived from the null implementation. The
// caller always calls: there is always an implementation in force.
//
//   Seam<MsgbaseDialogs> mbdialogs(nullimpl<NullMsgbaseDialogs>(),
//                                  "msgbase/mbdialogs");   // the lower layer
//   mbdialogs->readjn(text, false);                          // its callers
//   mbdialogs.set(&program);                                 // start-up
//   ScopedSeam scoped(mbdialogs, fake);                      // a test
//
// A seam given a name enrolls its reset (back to the null implementation)
// in the list of base/resets.h under that name, so that resetall() and
// resetunder() of its folder put it back.
#pragma once

#include "base/resets.h"

namespace dunrik {

// The one object of a null implementation for the whole run.
template <class Null>
Null& nullimpl()
{
  static Null null;
  return null;
}

template <class Interface>
class Seam {
 public:
  explicit Seam(Interface& null) : null_(&null), current_(&null) {}
  // Also enrolls the seam's reset under name ("folder/unit").
  Seam(Interface& null, const char* name) : Seam(null) { registerreset(name, [this] { reset(); }); }
  Seam(const Seam&) = delete;
  Seam& operator=(const Seam&) = delete;

  Interface* operator->() const { return current_; }
  Interface& operator*() const { return *current_; }
  // Puts impl in force; nullptr brings the null implementation back. The
  // caller keeps impl alive while it is in force.
  void set(Interface* impl) { current_ = impl ? impl : null_; }
  void reset() { current_ = null_; }
  Interface* current() const { return current_; }

 private:
  Interface* null_;
  Interface* current_;
};

// Puts an implementation in force for its own lifetime (tests, and
// callers that lend a routine to one run), then the previous one back.
template <class Interface>
class ScopedSeam {
 public:
  ScopedSeam(Seam<Interface>& seam, Interface& impl) : seam_(seam), previous_(seam.current()) { seam.set(&impl); }
  ~ScopedSeam() { seam_.set(previous_); }
  ScopedSeam(const ScopedSeam&) = delete;
  ScopedSeam& operator=(const ScopedSeam&) = delete;

 private:
  Seam<Interface>& seam_;
  Interface* previous_;
};

}  // namespace dunrik
