// The variant: storage, coercions, number printing, comparison.
#include "sheet/value.h"

#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace peltrix::sheet {
namespace {

// Copies, assignments and a move of one text value must all keep reading the same text, and
// overwriting one holder with a number must leave the others' text intact.
TEST(Value, TextIsSharedAndSurvivesCopiesAndMoves) {
  Value a(std::string("Sample 12"));
  Value b = a;
  Value c;
  c = b;
  Value d = std::move(b);
  // A moved-from text value must read as empty, so code that reuses a moved-from Value may rely on
  // that state.
  EXPECT_TRUE(b.isEmpty());
  a = Value(3.0);  // releases one reference
  EXPECT_EQ(c.text(), "Sample 12");
  EXPECT_EQ(d.text(), "Sample 12");
  const Value& same = c;
  c = same;  // self-assignment keeps the text
  EXPECT_EQ(c.text(), "Sample 12");
  d = std::move(c);
  EXPECT_EQ(d.text(), "Sample 12");
  // A value built from an empty string is still text, and equality keeps it apart from the default
  // empty value even though compareValues, tested below, ranks the two as equal.
  Value empty("");
  EXPECT_TRUE(empty.isText());
  EXPECT_EQ(empty.text(), "");
  EXPECT_NE(empty, Value());
  EXPECT_EQ(Value("abc"), Value("abc"));
  EXPECT_NE(Value("abc"), Value("ABC"));  // identity is case-sensitive
  // Equality keeps types apart: 1.0 and true differ, although toNumber turns true into 1.
  EXPECT_NE(Value(1.0), Value(true));
}

// A value takes 8 bytes: a number keeps every bit it was given (the formulas read what was
// written), and no number is taken for another type, however its bits look.
TEST(Value, NumbersKeepTheirBitsBesideTheOtherTypes) {
  // Used below to check that a negative infinity reads back unchanged.
  const double inf = std::numeric_limits<double>::infinity();
  const std::uint64_t bitPatterns[] = {
      0x0000000000000000ull,  // 0
      0x8000000000000000ull,  // -0
      0x0000000000000001ull,  // the least denormalized number
      0x000FFFFFFFFFFFFFull,  // the largest denormalized number
      0x0010000000000000ull,  // the least normal number
      0x7FEFFFFFFFFFFFFFull,  // the largest double
      0xFFEFFFFFFFFFFFFFull,  // the most negative double
      0x3FB999999999999Aull,  // 0.1
      0xC0934A456D5CFAADull,  // -1234.5678
      0x7FF0000000000000ull,  // infinity
      0xFFF0000000000000ull,  // -infinity
      0xFFF8000000000000ull,  // the processor's own NaN (0/0), just below the other types' bits
  };
  // Each number is built from exact bits with bit_cast, and the bits read back from the value,
  // from a copy and from a move must match, so a payload that is quieted, canonicalized or flushed
  // to zero on the way fails here.
  for (std::uint64_t bits : bitPatterns) {
    const Value v(std::bit_cast<double>(bits));
    SCOPED_TRACE(::testing::Message() << std::hex << bits);
    ASSERT_TRUE(v.isNumber());
    EXPECT_EQ(v.type(), Value::Type::Number);
    EXPECT_EQ(std::bit_cast<std::uint64_t>(v.number()), bits);
    // moved is built from a temporary, so it goes through the move constructor or an elided
    // construction rather than the copy.
    Value copy = v, moved = Value(v);
    EXPECT_EQ(std::bit_cast<std::uint64_t>(copy.number()), bits);
    EXPECT_EQ(std::bit_cast<std::uint64_t>(moved.number()), bits);
  }
  // NaNs whose bits are the other types' stay numbers (a NaN, the spreadsheet tells none apart).
  for (std::uint64_t bits : {0xFFF9000000000000ull, 0xFFFA000000000001ull, 0xFFFB000000000007ull,
                             0xFFFC123456789ABCull, 0xFFFD000000000003ull, 0xFFFFFFFFFFFFFFFFull}) {
    // Only NaN-ness and the type are checked for these patterns; their exact bits are not
    // compared, so the value may change a NaN's payload as long as it stays a number.
    const Value v(std::bit_cast<double>(bits));
    SCOPED_TRACE(::testing::Message() << std::hex << bits);
    EXPECT_TRUE(v.isNumber());
    EXPECT_TRUE(std::isnan(v.number()));
    EXPECT_FALSE(v.isEmpty() || v.isText() || v.isBoolean() || v.isError());
  }
  EXPECT_EQ(Value(-inf).number(), -inf);
  // An int argument must come back as the number 7.0, so the constructor taken for an int has to
  // store a number.
  EXPECT_EQ(Value(7).number(), 7.0);
  // Each other type is itself, with its payload, and reads as no number.
  struct Case {
    Value v;
    Value::Type type;
  };
  const Case cases[] = {{Value(), Value::Type::Empty},          {Value(true), Value::Type::Boolean},
                        {Value(false), Value::Type::Boolean},   {Value(ErrorCode::Null), Value::Type::Error},
                        {Value(ErrorCode::Circular), Value::Type::Error}, {Value(""), Value::Type::Text},
                        {Value("Zr90"), Value::Type::Text}};
  // Every non-number type answers number() with 0.0 rather than failing, and exactly one of the
  // is... predicates holds for it.
  for (const Case& c : cases) {
    EXPECT_EQ(c.v.type(), c.type);
    EXPECT_FALSE(c.v.isNumber());
    EXPECT_EQ(c.v.number(), 0.0);
    EXPECT_EQ(c.v.isEmpty(), c.type == Value::Type::Empty);
    EXPECT_EQ(c.v.isText(), c.type == Value::Type::Text);
    EXPECT_EQ(c.v.isBoolean(), c.type == Value::Type::Boolean);
    EXPECT_EQ(c.v.isError(), c.type == Value::Type::Error);
  }
  EXPECT_TRUE(Value(true).boolean());
  EXPECT_FALSE(Value(false).boolean());
  EXPECT_EQ(Value(ErrorCode::Circular).error(), ErrorCode::Circular);
  EXPECT_EQ(Value(ErrorCode::Null).error(), ErrorCode::Null);
  EXPECT_EQ(Value("Zr90").text(), "Zr90");
  EXPECT_NE(Value(ErrorCode::Null), Value());
  EXPECT_NE(Value(false), Value(0.0));
  // The size check ties all five types to one 8-byte word, so any added field or wider payload
  // breaks this test together with the bit checks above.
  EXPECT_EQ(sizeof(Value), 8u);
}

// Each code prints its text and parses back to itself; parsing ignores letter case but not a
// trailing space or a missing '#'.
TEST(Value, ErrorTexts) {
  const std::pair<ErrorCode, const char*> cases[] = {
      {ErrorCode::Null, "#NULL!"}, {ErrorCode::Div0, "#DIV/0!"}, {ErrorCode::Value, "#VALUE!"},
      {ErrorCode::Ref, "#REF!"},   {ErrorCode::Name, "#NAME?"},  {ErrorCode::Num, "#NUM!"},
      {ErrorCode::NA, "#N/A"}};
  for (auto [code, text] : cases) {
    EXPECT_EQ(errorText(code), text);
    ErrorCode parsed{};
    ASSERT_TRUE(parseErrorText(text, parsed)) << text;
    EXPECT_EQ(parsed, code);
  }
  ErrorCode e{};
  EXPECT_TRUE(parseErrorText("#div/0!", e));
  EXPECT_EQ(e, ErrorCode::Div0);
  EXPECT_FALSE(parseErrorText("#N/A ", e));
  EXPECT_FALSE(parseErrorText("N/A", e));
  // Circular has a printed text but is left out of the round-trip list above, so parsing it is not
  // required here.
  EXPECT_EQ(errorText(ErrorCode::Circular), "#CIRC!");
}

// Numbers print with at most 15 significant digits, rounded, trailing zeros dropped: 1/3 gives
// fifteen threes and 0.1+0.2 rounds to 0.3. 999999999999999 stays fixed while 1e15 becomes 1E+15,
// and 0.0001 stays fixed while 0.00001 becomes 1E-05, with a signed exponent of at least two
// digits. Negative zero prints as 0.
TEST(Value, FormatGeneralNumber) {
  const std::pair<double, const char*> cases[] = {
      {0.0, "0"},
      {-0.0, "0"},
      {1.0, "1"},
      {-42.0, "-42"},
      {0.1 + 0.2, "0.3"},
      {1.0 / 3.0, "0.333333333333333"},
      {2.0 / 3.0, "0.666666666666667"},
      {-1.5, "-1.5"},
      {1e15, "1E+15"},
      {999999999999999.0, "999999999999999"},
      {123456789012345678.0, "1.23456789012346E+17"},
      {1e20, "1E+20"},
      {0.000001234, "1.234E-06"},
      {0.0001, "0.0001"},
      {0.00001, "1E-05"},
      {1.23456789012346e-05, "1.23456789012346E-05"},
      {1.5e-10, "1.5E-10"},
      {1e100, "1E+100"},
      {1e-300, "1E-300"},
      {12345.678, "12345.678"},
      {100.0 * 1.1, "110"},
  };
  for (auto [d, text] : cases) EXPECT_EQ(formatGeneralNumber(d), text) << d;
}

// Accepted: surrounding blanks and tabs, a leading sign, a point with digits on one side only, an
// exponent, and a trailing percent that may follow a space and divides by 100 ("12 %" gives 0.12).
TEST(Value, ParseNumber) {
  const std::pair<const char*, double> good[] = {
      {"3", 3},       {" 2.5e3 ", 2500}, {"50%", 0.5}, {"-1.5", -1.5}, {"+7", 7},   {".5", 0.5},
      {"5.", 5},      {"1E-3", 0.001},   {"-0", 0},    {"12 %", 0.12}, {"\t4\t", 4}};
  for (auto [text, expected] : good) {
    double d = -1;
    ASSERT_TRUE(parseNumber(text, d)) << text;
    EXPECT_DOUBLE_EQ(d, expected) << text;
  }
  // Rejected: empty or blank text, a bare point or percent, hex, the words inf and nan, an
  // exponent that overflows (1e400), a doubled sign, a comma as decimal point and a space between
  // digits.
  for (const char* bad : {"", " ", "abc", "1e", "e5", "--1", "1.2.3", "0x10", "inf", "nan", "1e400", ".", "3 4",
                          "%", "1,5"}) {
    double d;
    EXPECT_FALSE(parseNumber(bad, d)) << bad;
  }
}

// Every decimal reads as the double it names, bit for bit as the standard library's reader
// reads it: those whose digits and power of ten are exact in a double (read by one
// multiplication or division) and those beyond either limit, on both sides of each.
TEST(Value, ParseNumberGivesTheDoubleTheDecimalNames) {
  // The standard library's from_chars is the reference reading; every text given to it here is
  // well formed.
  const auto oracle = [](const std::string& text) {
    double v = 0;
    std::from_chars(text.data(), text.data() + text.size(), v, std::chars_format::general);
    return v;
  };
  std::vector<std::string> texts = {
      "9007199254740992", "9007199254740993", "900719925474099.3", "900719925474099.2", "1e22", "1e23", "1e-22",
      "1e-23", "4.35e22", "123e-22", "123e-23", "0.0000000000000000000001", "0.00000000000000000000001",
      "17976931348623157e292", "5e-324", "2.2250738585072014e-308", "29.414705882352944", "19.61176470588235",
      "312559666.7", "0.30000000000000004", "1e0022", "1e00022", "000000000000000000000001.5",
      "1.5000000000000000000000"};
  // A fixed seed makes the 20000 generated texts the same on every run, so a failure can be
  // reproduced.
  std::mt19937_64 rng(5);
  for (int k = 0; k < 20000; ++k) {
    char buf[40];
    // rng() >> 11 leaves a 53-bit integer, and rng() % 120 - 100 gives a power of two from -100 to
    // 19, so x is exact in a double and spans tiny fractions up to about 4.7e21.
    const double x = std::ldexp(double(rng() >> 11), int(rng() % 120) - 100);
    std::snprintf(buf, sizeof buf, k % 3 == 0 ? "%.15g" : k % 3 == 1 ? "%.17g" : "%.6f", x);
    texts.push_back(buf);
  }
  for (const std::string& text : texts) {
    double d = -1;
    ASSERT_TRUE(parseNumber(text, d)) << text;
    EXPECT_EQ(std::bit_cast<std::uint64_t>(d), std::bit_cast<std::uint64_t>(oracle(text))) << text;
    ASSERT_TRUE(parseNumber("-" + text, d)) << text;
    // The negated text must give the negated reading, except that a text made only of 0, '.' and
    // 'e' reads as zero; EXPECT_EQ treats 0.0 and -0.0 as equal, so the sign of a negated zero is
    // not checked.
    EXPECT_EQ(d, text.find_first_not_of("0.e") == std::string::npos ? 0.0 : -oracle(text)) << text;
  }
}

// toNumber reads empty as 0 and booleans as 1 or 0, and parses text by parseNumber's rules; empty
// text fails with #VALUE! unlike an empty cell, and an error value fails with its own code.
TEST(Value, Coercions) {
  double d;
  ErrorCode e;
  struct NumCase {
    Value v;
    bool ok;
    double num;
    ErrorCode err;
  };
  const NumCase nums[] = {
      {Value(), true, 0, {}},
      {Value(true), true, 1, {}},
      {Value(false), true, 0, {}},
      {Value("3"), true, 3, {}},
      {Value(" 2.5e3 "), true, 2500, {}},
      {Value("50%"), true, 0.5, {}},
      {Value(""), false, 0, ErrorCode::Value},
      {Value("abc"), false, 0, ErrorCode::Value},
      {Value(ErrorCode::NA), false, 0, ErrorCode::NA},
  };
  for (const auto& c : nums) {
    bool ok = toNumber(c.v, d, e);
    EXPECT_EQ(ok, c.ok) << toText(c.v);
    if (ok) {
      EXPECT_DOUBLE_EQ(d, c.num);
    } else {
      EXPECT_EQ(e, c.err);
    }
  }
  EXPECT_EQ(toText(Value(true)), "TRUE");
  EXPECT_EQ(toText(Value()), "");
  // toText prints numbers by the general format, so this gives the same text as the matching case
  // in FormatGeneralNumber.
  EXPECT_EQ(toText(Value(1e-5 * 1.23456789012346)), "1.23456789012346E-05");
  EXPECT_EQ(toText(Value("x")), "x");

  bool b;
  struct BoolCase {
    Value v;
    bool ok, out;
  };
  const BoolCase bools[] = {{Value(2.0), true, true},    {Value(0.0), true, false}, {Value(), true, false},
                            {Value("true"), true, true}, {Value("False"), true, false},
                            {Value("yes"), false, false}, {Value(""), false, false}};
  for (const auto& c : bools) {
    bool ok = toBoolean(c.v, b, e);
    EXPECT_EQ(ok, c.ok) << toText(c.v);
    if (ok) {
      EXPECT_EQ(b, c.out) << toText(c.v);
    }
  }
  EXPECT_FALSE(toBoolean(Value(ErrorCode::Div0), b, e));
  EXPECT_EQ(e, ErrorCode::Div0);
}

// Types order as numbers, then text, then booleans; text compares without regard to case,
// including accented and full-width letters, and "_x" ranks before "a". Empty takes the type of
// the other side: equal to 0, "" and false, above -1, below "a" and true.
TEST(Value, CompareValues) {
  struct Case {
    Value a, b;
    int expected;
  };
  const Case cases[] = {
      {Value(1.0), Value(2.0), -1},
      {Value(2.0), Value(2.0), 0},
      {Value(1e300), Value("0"), -1},  // numbers before text
      {Value("zzz"), Value(false), -1},  // text before booleans
      {Value(false), Value(true), -1},
      {Value("abc"), Value("ABC"), 0},
      {Value("abc"), Value("abd"), -1},
      {Value("ab"), Value("abc"), -1},
      {Value("a"), Value("B"), -1},       // case-insensitive order
      {Value("_x"), Value("a"), -1},
      {Value(), Value(0.0), 0},
      {Value(), Value(""), 0},
      {Value(), Value(false), 0},
      {Value(), Value(-1.0), 1},
      {Value(), Value("a"), -1},
      {Value(), Value(true), -1},
      {Value(), Value(), 0},
      {Value(0.0), Value(""), -1},  // 0 and "" differ: a number is below any text
      {Value("ÄPFEL"), Value("äpfel"), 0},
      {Value("ＡＢＣ"), Value("ａｂｃ"), 0},
  };
  // Each case is checked in both orders, so the comparison must be antisymmetric.
  for (const auto& c : cases) {
    EXPECT_EQ(compareValues(c.a, c.b), c.expected) << toText(c.a) << " vs " << toText(c.b);
    EXPECT_EQ(compareValues(c.b, c.a), -c.expected) << toText(c.b) << " vs " << toText(c.a);
  }
  EXPECT_TRUE(textEqualsIgnoreCase("Sample", "SAMPLE"));
  EXPECT_FALSE(textEqualsIgnoreCase("Sample", "Sampl"));
  EXPECT_FALSE(textEqualsIgnoreCase("a\xff", "a\xfe"));  // malformed bytes compare exactly
}

}  // namespace
}  // namespace peltrix::sheet
