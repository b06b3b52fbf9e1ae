// Readings written with decimal commas ("0,524;1200,5"), which cannot be read
// by fields split at commas: such a file is named, not read.
#pragma once

#include <string_view>

#include "import/raw_file_messages.h"

namespace peltrix {

// The first of the readings of a raw file's text that are written with decimal
// commas (three lines or more of numbers split at semicolons or tabs, some
// with a decimal comma, among the first 200 lines); line 0 when there are none.
RawLineNote decimalCommaReadings(std::string_view text);

}  // namespace peltrix
