// The menu entries the main window's dispatcher carries out: menu number
// and item (the entry number is menu × 16 + item) with the command each
// one runs. The menu texts of the language files (resource page 10) carry
// these numbers; a test checks the two against each other, so that neither
// can drift. The dispatcher (browser/menuopt.cpp) runs what this table
// says and nothing else; entries of other menus open
// sub-menus, are carried out inside the menu (templates, extract formats)
// or are read by their own caller (the screen-lines menu).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace dunrik {

// Menu numbers the program names.
enum MenuNumber : std::uint8_t {
  menu_main = 0,
  menu_programm = 1,
  menu_zusatz = 2,
  menu_nachricht = 3,
  menu_unvers = 4,
  menu_suchen = 5,
  menu_config = 6,
  menu_wartung = 7,
  menu_vorlagen = 8,   // template files (entries kept open, carried out by the menu)
  menu_anzeige = 9,
  menu_import = 10,
  menu_zeilen = 11,    // screen lines (read by the screen-size dialog)
  menu_extrakt = 12,
  menu_format = 13,    // extract formats (entries kept open, carried out by the menu)
  menu_alle = 14,
  menu_netcall = 15,
  menu_edit = 16,
  menu_statistik = 17,
  menu_ports = 18,
  menu_maps = 19,
  menu_fileserver = 20,
  menu_weiter = 21,
  menu_aendern = 22,
  menu_tasten = 23,
  menu_extern = 24,
  menu_fido = 25,
  menu_gebuehren = 26,
  menu_fileliste = 27,
  menu_optionen = 28,
  menu_brettordnung = 29,
  menu_nodeliste = 30,
  menu_request = 31,
  menu_fidolisten = 32,
  menu_sonstiges = 33,
  menu_export = 36,
  menu_netze = 37,
  menu_filescan = 38,
  menu_tarife = 39,
  menu_pgp = 40,
  menu_hilfe = 41,
  menu_spezial = 42,
  menu_zusatz2 = 43,  // second page of the extra menu
};

// Items from..to of a menu and what the dispatcher runs for them: a
// command of the browser's command table with its arguments, or one the
// dispatcher carries out itself (names starting "own:"). In the arguments
// "%i" stands for the item ("%i-4" for the item less four), "%dm" and "%rd"
// for the display and read mode of the view, "%long" for 4 in the long
// extra menu and 0 otherwise. Items 5..19 of the extra menu are the
// configured programs, built at run time rather than read from the
// language file.
struct MenuCommand {
  static constexpr std::size_t kMaxArgs = 5;
  std::uint8_t menu;
  std::uint8_t from, to;
  const char* command;
  std::array<const char*, kMaxArgs> args{};  // null past the last
  std::uint8_t flags = 0;
};

// MenuCommand::flags
inline constexpr std::uint8_t kMenuRestart = 1;      // the menu opens again at the same place afterwards
inline constexpr std::uint8_t kMenuBuilt = 2;        // not in the language file's menu text
inline constexpr std::uint8_t kMenuMessageView = 4;  // only in a message view (error 442 elsewhere)

inline constexpr MenuCommand kMenuCommands[] = {
    {1, 1, 1, "tamrixinfo"},
    {1, 5, 5, "terminal", {"true"}},
    {1, 6, 6, "dosshell"},
    {1, 7, 7, "telnet"},
    {1, 8, 8, "own:quit"},  // asksave, then quit
    {2, 1, 1, "kalender"},
    {2, 2, 2, "filearcviewer", {""}},
    {2, 5, 19, "own:prog_call", {"%long", "%i-4"}, kMenuBuilt},
    {3, 11, 11, "msgdirect"},
    {4, 1, 1, "unversandt", {"true", "true"}},
    {4, 2, 2, "unversandt", {"true", "false"}},
    {4, 3, 3, "unversandt", {"false", "false"}},
    {4, 4, 4, "uv_stat"},
    {4, 5, 5, "zeige_unversandt"},
    {5, 1, 1, "own:search", {"414", ""}},
    {5, 2, 2, "own:search", {"415", "Betreff"}},
    {5, 3, 3, "own:search", {"416", "Absender"}},
    {5, 4, 4, "own:search", {"417", "*"}},
    {5, 5, 5, "suchewiedervorlage"},
    {5, 6, 6, "own:marklist"},
    {5, 7, 7, "own:unmark"},
    {5, 8, 8, "own:search", {"437", "MsgID"}},
    {6, 3, 3, "path_config"},
    {6, 5, 5, "modemconfig"},
    {6, 6, 6, "druckconfig"},
    {6, 8, 8, "editfkeys", {"0"}, kMenuRestart},
    {6, 9, 9, "cfgsave"},
    {7, 1, 1, "reorg_stat", {"false", "false"}},
    {7, 2, 2, "packall", {"false"}},
    {7, 3, 3, "breorg", {"false", "false"}},
    {7, 4, 4, "breorg", {"true", "false"}},
    {7, 5, 5, "breorg", {"true", "true"}},
    {7, 6, 6, "dupekill", {"false"}},
    {7, 8, 8, "changepollbox"},
    {9, 1, 1, "cfgcolors"},
    {9, 2, 2, "brett_config"},
    {9, 3, 3, "nachrichtenanzeigecfg"},
    {9, 4, 4, "uniedit", {"4"}, kMenuRestart},
    {9, 5, 5, "menuconfiganzeigezeilen", {}, kMenuRestart},
    {9, 6, 6, "miscanzeigecfg"},
    {9, 7, 7, "shell", {"zconfig.exe", "200", "1"}, kMenuRestart},
    {9, 8, 8, "accessibilityoptions"},
    {10, 1, 1, "readpuffer"},
    {10, 2, 2, "readfremdpuffer"},
    {10, 3, 3, "importuserliste"},
    {10, 4, 4, "importbrettliste"},
    {10, 6, 6, "importyuppiebase"},
    {12, 1, 1, "extrakt", {"1", "%dm", "%rd"}},
    {12, 2, 2, "uudecode"},
    {12, 3, 3, "extrakt", {"2", "%dm", "%rd"}},
    {12, 4, 4, "extrakt", {"4", "%dm", "%rd"}},
    {12, 5, 5, "extrakt", {"3", "%dm", "%rd"}},
    {12, 7, 7, "mimedecode"},
    {14, 1, 7, "msgall", {"%i", "%dm", "%rd"}},
    {14, 9, 9, "msgall", {"%i", "%dm", "%rd"}},
    {15, 1, 1, "einzelnetcall", {""}},
    {15, 2, 2, "autotiming", {"0", "true", "false", "false", "1"}},  // all servers
    {15, 3, 3, "anrufstat"},
    {15, 4, 4, "netcall_at", {"", ""}},
    {15, 5, 5, "netcall", {"true", "", "false", "true", "false"}},  // with relogin
    {15, 6, 6, "netcall", {"false", "", "false", "false", "false"}},  // without dialling
    {15, 8, 8, "autotiming", {"0", "true", "false", "true", "1"}},  // netcall special
    {15, 9, 9, "editnetcalldat"},
    {15, 11, 11, "autotiming", {"0", "false", "false", "false", "1"}},  // the timed list
    {15, 12, 12, "uniedit", {"1"}},
    {16, 2, 5, "unisel", {"%i-1", "true", ""}},
    {16, 6, 6, "own:automsgs"},
    {16, 7, 7, "edittext"},
    {16, 8, 8, "unisel", {"5", "true", ""}},
    {17, 1, 1, "memstat"},
    {17, 2, 2, "reorg_stat", {"true", "false"}},
    {17, 3, 3, "databasestat"},
    {17, 5, 5, "gruppenstat"},
    {17, 6, 6, "multistat", {"0"}},
    {17, 7, 7, "multistat", {"1"}},
    {17, 10, 10, "fragstat"},
    {18, 1, 4, "modemconfig"},
    {19, 1, 1, "mapsbrettliste", {"0"}},
    {19, 2, 2, "own:unsubscribe"},  // mapsdelbrett for the board(s) in view
    {19, 3, 3, "mapscommands", {"1"}},
    {19, 4, 4, "mapscommands", {"0"}},
    {19, 6, 6, "mapsreadlist"},
    {19, 7, 7, "mapsreadfile"},
    {20, 1, 1, "fs_command", {"", "1"}},
    {20, 2, 2, "fs_command", {"SENDEN", "0"}},
    {20, 4, 4, "fs_command", {"HILFE", "0"}},
    {20, 5, 5, "fs_command", {"", "2"}},
    {20, 6, 6, "fs_command", {"SERVICE", "0"}},
    {21, 1, 1, "weiterleit", {"1", "true"}},
    {21, 2, 2, "weiterleit", {"7", "true"}},
    {21, 3, 3, "weiterleit", {"2", "true"}},
    {21, 4, 4, "weiterleit", {"3", "true"}},
    {21, 6, 6, "empfang_bestaetigen", {""}, kMenuMessageView},
    {21, 7, 7, "cancelmessage"},
    {21, 8, 8, "ersetzemessage"},
    {21, 9, 9, "weiterleit", {"4", "true"}},
    {21, 10, 10, "weiterleit", {"5", "true"}},
    {21, 11, 11, "pm_archiv", {"false"}},
    {22, 1, 1, "modibetreff", {}, kMenuMessageView},
    {22, 2, 2, "modiempfdatum", {}, kMenuMessageView},
    {22, 3, 3, "modirot13", {}, kMenuMessageView},
    {22, 4, 4, "moditext", {}, kMenuMessageView},
    {22, 5, 5, "modityp", {}, kMenuMessageView},
    {22, 6, 6, "modigelesen", {}, kMenuMessageView},
    {22, 7, 7, "modihighlite", {}, kMenuMessageView},
    {23, 1, 3, "editfkeys", {"%i"}, kMenuRestart},
    {23, 4, 4, "uniedit", {"2"}, kMenuRestart},
    {24, 1, 1, "xlistoptions"},
    {24, 2, 2, "editoptions"},
    {24, 3, 3, "shelloptions"},
    {24, 4, 4, "arcoptions"},
    {24, 5, 5, "pmcoptions"},
    {24, 6, 6, "pgp_options"},
    {26, 1, 1, "gebuehrenzaehler", {"true"}},
    {26, 2, 2, "gebuehrenzaehler", {"false"}},
    {27, 1, 1, "fs_command", {"FILES", "0"}},
    {27, 2, 2, "fs_readlist", {"true"}},
    {27, 3, 3, "fs_readlist", {"false"}},
    {28, 1, 1, "options"},
    {28, 2, 2, "ui_options"},
    {28, 3, 3, "listoptions"},
    {28, 4, 4, "msgoptions"},
    {28, 6, 6, "netcalloptions"},
    {28, 9, 9, "editpassword"},
    {28, 10, 10, "_setlanguage"},
    {28, 11, 11, "terminaloptions"},
    {28, 12, 12, "adroptions"},
    {28, 13, 13, "editor_options"},
    {28, 14, 14, "vieweroptions"},
    {29, 1, 1, "reorgbrettindex"},
    {29, 2, 2, "_alphabrettindex"},
    {30, 1, 1, "uniedit", {"5"}},
    {30, 2, 2, "manualdiff"},
    {30, 3, 3, "setshrinknodelist"},
    {30, 4, 4, "nodelistindex"},
    {30, 6, 6, "nodestatistik"},
    {30, 7, 7, "nodelistbrowser"},
    {30, 8, 8, "nodelistseek"},
    {31, 1, 1, "own:fidorequest"},  // fidorequest; its answer may ask for a crash call
    {31, 4, 4, "own:crashcall"},    // netcall, then the crash calls asked for
    {31, 6, 6, "fidooptions"},
    {32, 1, 1, "readfidolist"},
    {32, 2, 2, "delfidolist"},
    {32, 3, 3, "own:fidoseekfile"},  // fidoseekfile, then a netcall to the node it names
    {33, 1, 1, "bezugneuaufbau"},
    {33, 2, 2, "bezugreadmids"},
    {33, 3, 3, "reorg_stat", {"true", "true"}},
    {33, 4, 4, "bd_setzen", {"true"}},
    {36, 1, 1, "exportub", {"true"}},
    {36, 2, 2, "exportub", {"false"}},
    {36, 3, 3, "msgall", {"8", "%dm", "%rd"}},
    {36, 4, 4, "screenshot"},
    {37, 1, 1, "netoptions"},
    {37, 2, 2, "sizeoptions"},
    {37, 3, 3, "netenable"},
    {38, 1, 1, "addfileechos"},
    {38, 2, 2, "removefileechos"},
    {38, 3, 3, "filescancommands", {"true"}},
    {38, 4, 4, "filescanreadlist"},
    {38, 5, 5, "filescanreadfile"},
    {38, 6, 6, "filescancommands", {"false"}},
    {39, 1, 1, "uniedit", {"3"}, kMenuRestart},
    {39, 2, 2, "uniedit", {"6"}, kMenuRestart},
    {39, 3, 3, "editfile", {"FEIERTAG.DAT", "979"}, kMenuRestart},
    {39, 4, 4, "gebuehroptions", {}, kMenuRestart},
    {40, 1, 1, "pgp_requestkey"},
    {40, 2, 2, "pgp_importkey", {"false"}},
    {40, 3, 3, "pgp_decodemsg", {"false"}},
    {40, 4, 4, "pgp_decodemsg", {"true"}},
    {40, 6, 6, "pgp_editkey"},
    {40, 7, 7, "pgp_removeid"},
    {41, 1, 1, "own:viewkey", {"F1"}, kMenuRestart},  // the view's help
    {41, 2, 2, "hilfealt", {}, kMenuRestart},
    {41, 3, 3, "do_help", {"2"}, kMenuRestart},
    {41, 4, 4, "do_help", {"3"}, kMenuRestart},
    {41, 5, 5, "do_help", {"13"}, kMenuRestart},
    {41, 6, 6, "own:viewkey", {"F6"}, kMenuRestart},  // the view's macro list
    {41, 8, 8, "showaboutdialog", {}, kMenuRestart},
    {42, 1, 1, "do_help", {"1010"}, kMenuRestart},
    {42, 2, 2, "do_help", {"12"}, kMenuRestart},
    {42, 3, 3, "do_help", {"30100"}, kMenuRestart},
    {42, 4, 4, "do_help", {"11"}, kMenuRestart},
};

// The entry for item of menu, or null.
constexpr const MenuCommand* findmenucommand(int menu, int item)
{
  for (const MenuCommand& c : kMenuCommands)
    if (c.menu == menu && item >= c.from && item <= c.to) return &c;
  return nullptr;
}

}  // namespace dunrik
