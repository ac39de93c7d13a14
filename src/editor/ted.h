// The internal editor inside the application: ted() edits one file in a
// full-screen editor with the application's dialogs, texts, colours and
// key macros; the subject line a message edit offers (Alt-B), the
// signature with its size warning, any text file, the notepad and the
// editor settings of the options menu.
//
// The settings carried from one edit to the next (tedconfig) live here for
// the run; settings changed inside an edit carry over to the next one.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "base/seam.h"
#include "editor/eddef.h"

namespace dunrik::editor {

// Edits fn. keeplines screen rows at the top stay as they are (the message
// header) with the clock on them; reedit joins the soft breaks of a text
// edited before; ukonv converts umlauts typed; nachricht marks a message
// text (its own quit question); senden has no effect. ted() may run
// nested (an edit started from inside an edit).
void ted(const std::string& fn, bool reedit, std::uint8_t keeplines, bool ukonv, bool nachricht, bool senden);

// What a caller draws around an edit (a window with the message header in
// its top rows): while one lives, the edit ted() runs inside it follows a
// change of the screen's size by taking the frame away (close) and drawing
// it again at the size in use (open), then lays itself out below it. An
// edit nested inside that edit has no frame of its own.
class EditFrame {
 public:
  EditFrame(std::function<void()> close, std::function<void()> open);
  ~EditFrame();
  EditFrame(const EditFrame&) = delete;
  EditFrame& operator=(const EditFrame&) = delete;

  std::function<void()> close, open;

 private:
  EditFrame* outer_;
};

// What carries from one edit to the next.
struct TedState {
  EdConfig tedconfig;        // the settings the next edit starts with
  bool doautosave = false;   // the next edit saves without asking when it is left (one shot)
  bool inited = false;       // texts and settings read
  bool editnachricht = false;  // the edit in front is a message text
  // The subject a message edit offers for Alt-B (see below).
  std::string edbetreff;
  std::int32_t edbmaxlen = 0;
};
extern TedState tedstate;

// The subject a message edit offers for Alt-B (empty: none), with its
// maximum length. The composer sets it before the edit and takes it back
// (emptied) afterwards.
void editsetbetreff(const std::string& betr, std::int32_t maxlen);
std::string editgetbetreff();
// Alt-B: the subject dialog; confirmed, the header row shows the new one.
void editbetreff();

// The size above which a signature gets the warning, in bytes.
inline constexpr std::int64_t kMaxSignatureBytes = 300;
// Edits a signature file; a long one is offered for editing again.
void sigedit(const std::string& datei);
// Asks for a text file and edits it (menu, Alt-E).
void edittext();
// The notepad, "NOTEPAD" in the current directory, saved without asking.
void notepad();
// The editor settings dialog of the options menu; written to EDITOR.CFG
// when confirmed. Returns whether it was cancelled.
bool editor_options();

// What the glue asks of the floors above the editor: the composer's
// subject check and the configuration's key-macro list. The program puts
// its answers in force at start-up (see base/seam.h); without them every
// subject passes and F6 shows no list.
class EditorAnswers {
 public:
  virtual ~EditorAnswers() = default;
  // The subject field's check (it may rewrite the subject); false keeps
  // the field open.
  virtual bool subjecttest(std::string& subject) = 0;
  // F6 in the editor: the key macros of context nr.
  virtual void makroliste(int nr) = 0;
};

class NullEditorAnswers : public EditorAnswers {
 public:
  bool subjecttest(std::string&) override { return true; }
  void makroliste(int) override {}
};

extern Seam<EditorAnswers> edanswers;

// The settings dialog (^O R in the editor and the options menu): cfg
// changed when confirmed, brk when cancelled.
void editcfgfunc(EdConfig& cfg, bool& brk);

// The glue's dialogs as the editor's callbacks (quit, overwrite, message,
// file, find, replace, settings).
EdProcs tedprocs();

// The glue at its start (for tests).
void resetted();

}  // namespace dunrik::editor
