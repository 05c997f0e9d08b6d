#pragma once
// Number formats of the displayed values, and safe conversions for values derived from
// user data (a DataSet's times or step may be anything a file held).

#include "support/NumberTexts.h"

#include <string>

namespace kinovo {

// "%.<digits>f", or "%f" above 99 digits; a negative count counts as 0.
std::string NumberFormatFor(int digits);

// `value` printed with a format made by NumberFormatFor.
std::string FormatWith(const std::string& format, double value);

// `value` truncated toward zero; 0 for NaN, clamped to the range of int.
int TruncateToInt(double value);

// A GLSettings text as a number: leading blanks and a '+' skipped, anything else gives
// 0. The settings are written with a decimal point, so they are read with one whatever
// the process locale says.
double SettingAsNumber(const std::string& text);

} // namespace kinovo
