// The criteria of COUNTIF, SUMIF, AVERAGEIF and of the database functions.
//
// A criterion is parsed once from the criteria argument and then tested
// against many cells. Its forms, as the spreadsheet reads them:
//   3, "3", "=3"      cells holding the number 3 or a text that reads as 3
//   ">0", "<=2.5"     number cells compared with the number (text never matches)
//   "abc", "=Sam*"    text cells equal to it, ignoring case; * ? are wildcards,
//                     ~ escapes the next character
//   "<>abc", "<>3"    every cell the equality form would not match (empty cells too)
//   ">abc"            text cells ordered after "abc", ignoring case
//   ">=2024-07-01"    an operand VALUE reads as a number (a date, "1,000") compares as that number
//   TRUE, "FALSE"     boolean cells; "#N/A" error cells with that error
//   ""                empty cells and cells holding empty text
//   "="               empty cells only;   "<>"   every non-empty cell
// An empty criteria cell stands for the number 0.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "sheet/value.h"

namespace peltrix::sheet {

// A text pattern with the wildcards * (any run), ? (one character) and ~
// (escapes the next character), matched against whole texts ignoring case.
class TextPattern {
 public:
  TextPattern() = default;
  explicit TextPattern(std::string_view pattern);
  // The pattern followed by "*": it matches every text that begins with a match.
  static TextPattern startingWith(std::string_view pattern);
  bool matches(std::string_view text) const;
  // True when the text holds a wildcard or escape character.
  static bool hasWildcards(std::string_view text);

 private:
  std::vector<char32_t> tokens_;
};

class Criterion {
 public:
  enum class Op : std::uint8_t { Eq, Ne, Lt, Le, Gt, Ge };
  enum class Kind : std::uint8_t { Number, Text, Boolean, Error, Blank, BlankOrEmptyText };

  // How a text without an operator matches: the whole cell (COUNTIF, SUMIF,
  // AVERAGEIF), or the cells that begin with it (the criteria ranges of the database
  // functions, as the advanced filter reads them: "Berlin" also picks "Berlino";
  // "=Berlin" is the whole cell).
  enum class Style : std::uint8_t { WholeCell, Database };

  Criterion() = default;
  // The criterion a criteria argument (a number, text, boolean, error or empty value) stands for.
  static Criterion fromValue(const Value& v, Style style = Style::WholeCell);
  // Parses a criteria string ("<>Ref", ">0", "Sam*", "").
  static Criterion parse(std::string_view text, Style style = Style::WholeCell);

  bool matches(const Value& cell) const {
    // The common criterion (a number, equal) against a number cell.
    if (numberEq_ && cell.isNumber()) return cell.number() == number_;
    return matchesSlow(cell);
  }
  // True when an empty cell matches (callers use it to account for the empty
  // cells beyond the used part of a range without visiting them).
  bool matchesEmpty() const { return matchesEmpty_; }

  Op op() const { return op_; }
  Kind kind() const { return kind_; }
  double number() const { return number_; }        // Number kind
  const std::string& text() const { return text_; }  // Text kind

 private:
  bool matchesText(std::string_view s) const;
  bool matchesPositive(const Value& cell) const;  // the Eq/ordering test, before Ne negation
  bool matchesSlow(const Value& cell) const;
  void settle();  // sets the derived fields below once the criterion is complete

  Op op_ = Op::Eq;
  Kind kind_ = Kind::Number;
  bool wildcard_ = false;
  bool matchesEmpty_ = false;
  bool numberEq_ = false;  // Number kind with Eq
  bool boolean_ = false;
  ErrorCode error_ = ErrorCode::NA;
  double number_ = 0;
  std::string text_;     // the operand as written (Text kind)
  TextPattern pattern_;  // used when wildcard_
};

// Wildcard match of UTF-8 text against a criteria pattern (* ? ~), ignoring case.
bool wildcardMatch(std::string_view pattern, std::string_view text);

// A criteria string that matches exactly the given text and nothing else
// (wildcards and leading operators escaped), for names used as criteria.
std::string literalCriterion(std::string_view text);

}  // namespace peltrix::sheet
