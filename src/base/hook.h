// Hooks: how a lower layer calls up.
//
// A lower layer that needs a service of a higher one (a box of the user
// interface, a lookup in a table of the message base, a progress line)
// declares a Hook<Signature> in one header of its own, with a fallback
// that does what the layer can do alone (log the text, answer "no", run
// the command directly) or none. The higher layer installs its function at
// start-up; tests install fakes. Every subsystem keeps its hooks in one
// place and has one reset that puts all of them back to their fallbacks:
//
//   database  database/dberror.h  resetdatabasehooks()
//   msgformat msgformat/hooks.h   resetmsgformathooks()
//   msgbase   msgbase/hooks.h     resetmsgbasehooks()
//
// A hook without a function (no fallback, nothing installed) throws
// std::bad_function_call when called: an unwired hook is never skipped.
#pragma once

#include <functional>
#include <utility>

namespace dunrik {

template <class Signature>
class Hook;

template <class R, class... Args>
class Hook<R(Args...)> {
 public:
  using Function = std::function<R(Args...)>;

  Hook() = default;
  explicit Hook(Function fallback) : fallback_(fallback), current_(std::move(fallback)) {}
  Hook(const Hook&) = delete;
  Hook& operator=(const Hook&) = delete;

  // Installs f; an empty f brings the fallback back.
  void install(Function f) { current_ = f ? std::move(f) : fallback_; }
  // Back to the fallback.
  void reset() { current_ = fallback_; }
  // The function in force, e.g. to wrap it or to put it back later.
  const Function& get() const { return current_; }

  R operator()(Args... args) const { return current_(std::forward<Args>(args)...); }

 private:
  Function fallback_;
  Function current_;
};

}  // namespace dunrik
