// The masked editor for dates, times and month-and-year values: only digits
// inside a minimum and a maximum template are taken.
#pragma once

#include <cstdint>
#include <string>

namespace dunrik {

extern std::string edm_str;  // prompt of the month editor ("Monat: ")

// Edits dt (in the templates' form) at (cx, cy); f1/f2 are the minimum and
// maximum templates, their third character the separator ("." date, ":"
// time, "/" month: the day and separator are then fixed and not shown).
// art: 0 for a stand-alone field, else the field is part of a form and the
// cursor keys at its edges end it. On return art holds the ending: -1 Esc,
// 1 up, 2 down, 3 left, 4 right, 5 Enter, 6 PgDn (stand-alone: -1 or 0).
void edform(std::int32_t cx, std::int32_t cy, std::string& dt, const std::string& f1, const std::string& f2,
            std::int8_t& art);
// A date dd.mm.yyyy (today when empty), 01.01.1000 to 31.12.2199.
void eddate(std::int32_t x, std::int32_t y, std::string& d, std::int8_t& art);
// A time hh:mm:ss (now when empty); only hours and minutes are edited.
void edtime(std::int32_t x, std::int32_t y, std::string& t, std::int8_t& art);
// A month mm/yyyy after the prompt edm_str, starting from defm/defj.
void edmonth(std::int32_t x, std::int32_t y, std::string& m, std::int32_t& defm, std::int32_t& defj,
             std::int8_t& art);

}  // namespace dunrik
