// The frame the settings dialogs share: open the box, run the form, and
// after an accepted change hand it to globalmodified(); close, and let the
// menu open again after Esc. For the dialogs of this folder only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace dunrik::settings {

enum class FormEnd { cancelled, unchanged, changed };

// Opens the dialog box (width × height, title) for the fields to come.
void opendialog(std::int32_t width, std::int32_t height, const std::string& title);
// The width a dialog takes from line 0 of its text page.
std::int32_t pagewidth(int page);
// Runs the form of the open dialog: cancelled (Esc), accepted unchanged,
// or accepted with a change. The bound settings are written on accept.
FormEnd runform();
// After the dialog's follow-ups: globalmodified() for a change; closes the
// dialog; menurestart := cancelled.
void closedialog(FormEnd end);

// A forced choice list of the texts, in order.
void choices(const std::vector<std::string>& texts);
// At least n, and room for the longest of the texts (a chosen text must
// fit its field).
std::int32_t fits(const std::vector<std::string>& texts, std::int32_t n);
// The position (0 = first) of the text in texts, ignoring case; -1 none.
int choiceindex(const std::vector<std::string>& texts, const std::string& text);
// Lines first..last of a text page.
std::vector<std::string> pagelines(int page, int first, int last);
// A label after a number field, in the dialog text colour.
void unitlabel(std::int32_t x, std::int32_t y, const std::string& text);

}  // namespace dunrik::settings
