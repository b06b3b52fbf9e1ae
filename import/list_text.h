// Tables written as text: an analysis list (or a solution export) saved as a
// text file, its fields separated by tabs, semicolons or commas, in the
// encoding the program or the editor that saved it wrote (UTF-8, GBK,
// Latin-1, UTF-16). The main setting window offers a text file where it holds
// such a table, and the list is read by the separator its lines use; a text
// of prose beside the data (a licence, notes) holds none.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "common/thresholds.h"
#include "sheet/workbook.h"

namespace peltrix {

// The lines of a text file looked at for its table: a list's or an export's
// table begins below a few title lines at most.
inline constexpr int kTableLinesRead = static_cast<int>(thresholds::kTableLinesRead.value);

// The separator of the table the text holds among its first kTableLinesRead
// lines: a tab where a line holds one (as a spreadsheet saves a text table);
// else the semicolon or the comma that splits kListLines of those lines or
// more (outside double quotes) into two fields or more, one of them a single
// word holding a digit (a data-file name "LA25001", a row's number); where
// both do, the one that splits more such lines, then more lines into fields,
// then the semicolon (its fields may hold decimal commas). 0 where the text
// holds no table.
// (`tabs` false: a tab separates nothing, as in a .csv.)
char tableSeparator(std::string_view text, bool tabs = true);

// The text of a file as UTF-8, decoded as a raw file's text is (UTF-16 with
// or without its mark, UTF-8, GBK, Latin-1): the first `maxBytes` bytes.
std::string textOfFile(const std::filesystem::path& file, std::uint64_t maxBytes);

// Whether a file the main setting window lists is offered: a workbook, or a
// text (.txt) that holds a table (tableSeparator).
bool offeredAsTable(const std::filesystem::path& file);

// Why a file the main setting window lists is not offered, in words that
// follow "it " ("" where it is offered): the text holds no table
// (notAListReason), or cannot be read.
std::string whyNotOffered(const std::filesystem::path& file);

// Why a text is no analysis list, in words that follow "it " ("" where it is
// one): it holds no line of fields.
std::string notAListReason(std::string_view text);

// Opens a workbook file: .xlsx, .xlsm and .xls as workbooks; a text by the
// separator its lines use (a text of tab-separated lines, or a .csv of
// comma-separated ones, as the spreadsheet opens it; a .csv by semicolons
// only where its lines split at them, never at tabs). A text (not a .csv) that
// holds no table throws sheet::FileError naming the file and why
// (notAListReason) where `tableOnly`, else opens as the spreadsheet opens it.
sheet::Workbook& openTableFile(sheet::Application& app, const std::filesystem::path& file, bool tableOnly);

}  // namespace peltrix
