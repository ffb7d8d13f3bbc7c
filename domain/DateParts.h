#pragma once
// Month/day/year text ("3/7/2011", "03/07/11") read into its three parts.
#include <QString>
#include <cstdint>

namespace hv {

// Reads "m/d/y" text. All three parts are 0 for a text shorter than 6 characters or when the
// part before the first "/" is not one or two digits; the day and year are 0 when the part between
// the first and the second "/" is not one or two digits (the month stays). The year is the whole
// rest: below 100 it becomes 1900 + year above 50, else 2000 + year; a rest that is not a whole
// number of at most 65535 (empty, blanks, signs, letters, a further "/") gives the year 0. Month
// and day are not checked against the calendar.
void ParseDateText(const QString& text, std::uint16_t& year, std::uint16_t& month, std::uint16_t& day);

} // namespace hv
