// Small file and input services the dialogs share: asking for a file name
// (with the clipboard as pseudo files), asking whether an existing file may
// be overwritten, copying a file with its date, completing a server name,
// file times as ZConnect dates and expanding tabs. None keeps state.
// Unpacking archives is in app/unpack.h, the phone-number check
// testtelefon() in base/appservices.h.
#pragma once

#include <string>

#include "database/database.h"

namespace dunrik {

// The line the user points at in the last lister: its first marked line,
// else the line under its selection bar, else empty.
std::string getline();
// Asks for a file name in a dialog titled txt. With useclip set (and the
// clipboard on), the entries "Clipboard", "Clipboard (URL)" and "Clipboard
// (MAIL)" are offered; "Clipboard" gives a new temporary file holding the
// clipboard (useclip stays set: the caller deletes it), the other two put
// the URL or mail address of getline() into the clipboard and give false.
// Masks, drives and directories open the file selector (subs: the user
// may change directories there). False on Escape or for an invalid name
// (error 3).
bool readfilename(const std::string& txt, std::string& s, bool subs, bool& useclip);
// Asks whether the existing file may be replaced. True: replace (the file
// is still there: the caller writes the new one beside it and renames it
// into place, see WriteBeside); false with brk clear: append; false with
// brk set: cancelled, or the file is read-only (error 9).
bool overwrite(const std::string& fname, bool replace, bool& brk);
// The same with Cancel as the default button.
bool overwriteorcancel(const std::string& fname, bool& brk);
// Copies the file with its date and time; true when copied or when both
// names lead to the same file. A missing outgoing buffer (".PP") gives
// false silently; an I/O error shows a timed box and gives false.
bool filecopy(const std::string& fn1, const std::string& fn2);
// Completes a typed server name in the open BOXEN table d: a short name
// starting like the default Fido server becomes that server, else the
// first server in name order that begins with it; the table stands on it.
void seekleftbox(DB d, std::string& box);
// A typed server name completed as seekleftbox does, with the BOXEN table
// opened for it: s becomes the server's full name and nt its net type;
// false (s unchanged) when no server begins with it.
bool completeboxname(std::string& s, std::uint8_t& nt);
// The file's time as a ZConnect date ("YYYYMMDDhhmmss"); empty when the
// file is missing.
std::string zcfiletime(const std::string& fn);
// Sets the file's time to the ZConnect date; nothing for a missing file or
// an invalid date.
void setzcftime(const std::string& fn, const std::string& ddatum);
// Copies text file fn1 to fn2 with trailing blanks removed and tabs
// expanded to stops every 8 columns; a missing fn1 creates nothing.
// False when fn2 could not be written.
bool expandtabs(const std::string& fn1, const std::string& fn2);

}  // namespace dunrik
