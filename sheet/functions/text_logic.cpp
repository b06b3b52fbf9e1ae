// Text functions, logical functions and the IS... information functions.
#include <string>

#include "sheet/functions/criteria.h"
#include "sheet/functions/fn_impl.h"
#include "sheet/functions/text_util.h"

namespace peltrix::sheet::fn {

namespace {

// Text of an argument as the text functions read it; false with e for errors.
bool textArg(const Arg& a, std::string& out, ErrorCode& e) {
  const Value v = scalarOf(a);
  if (v.isError()) {
    e = v.error();
    return false;
  }
  out = toText(v);
  return true;
}

// Byte offset of the code point with index n (or the end).
std::size_t byteOffset(std::string_view s, double n) {
  std::size_t i = 0;
  for (double k = 0; k < n && i < s.size(); ++k) textutil::nextCodePoint(s, i);
  return i;
}

std::size_t codePoints(std::string_view s) {
  std::size_t i = 0, n = 0;
  while (i < s.size()) textutil::nextCodePoint(s, i), ++n;
  return n;
}

// Character count argument: absent -> dflt, omitted in place -> 0, negative -> #VALUE!.
bool countArg(Args args, std::size_t i, double dflt, double& out, ErrorCode& e) {
  if (i >= args.size()) {
    out = dflt;
    return true;
  }
  if (args[i].kind == Arg::Kind::Missing) {
    out = 0;
    return true;
  }
  if (!intArg(args[i], out, e)) return false;
  if (out < 0) {
    e = ErrorCode::Value;
    return false;
  }
  return true;
}

template <class Fold>
FnResult mapCase(Args args, Fold fold) {
  std::string s;
  ErrorCode e;
  if (!textArg(args[0], s, e)) return err(e);
  std::string out;
  out.reserve(s.size());
  std::size_t i = 0;
  while (i < s.size()) textutil::appendUtf8(out, fold(textutil::nextCodePoint(s, i)));
  return FnResult(Value(out));
}

}  // namespace

FnResult fnLeft(const CallContext&, Args args) {
  std::string s;
  double n;
  ErrorCode e;
  if (!textArg(args[0], s, e) || !countArg(args, 1, 1, n, e)) return err(e);
  return FnResult(Value(std::string_view(s).substr(0, byteOffset(s, n))));
}

FnResult fnRight(const CallContext&, Args args) {
  std::string s;
  double n;
  ErrorCode e;
  if (!textArg(args[0], s, e) || !countArg(args, 1, 1, n, e)) return err(e);
  const double len = double(codePoints(s));
  if (n >= len) return FnResult(Value(s));
  return FnResult(Value(std::string_view(s).substr(byteOffset(s, len - n))));
}

FnResult fnMid(const CallContext&, Args args) {
  std::string s;
  double start, n;
  ErrorCode e;
  if (!textArg(args[0], s, e) || !intArg(args[1], start, e) || !countArg(args, 2, 0, n, e)) return err(e);
  if (start < 1) return err(ErrorCode::Value);
  const std::size_t b = byteOffset(s, start - 1);
  const std::size_t end = b + byteOffset(std::string_view(s).substr(b), n);
  return FnResult(Value(std::string_view(s).substr(b, end - b)));
}

FnResult fnLen(const CallContext&, Args args) {
  std::string s;
  ErrorCode e;
  if (!textArg(args[0], s, e)) return err(e);
  return num(double(codePoints(s)));
}

FnResult fnTrim(const CallContext&, Args args) {
  std::string s;
  ErrorCode e;
  if (!textArg(args[0], s, e)) return err(e);
  std::string out;
  out.reserve(s.size());
  bool pendingSpace = false;
  for (char c : s) {
    if (c == ' ') {
      pendingSpace = !out.empty();
      continue;
    }
    if (pendingSpace) out += ' ';
    pendingSpace = false;
    out += c;
  }
  return FnResult(Value(out));
}

// SEARCH(find_text, within_text, [start_num]): the position, in characters, of the
// first match of find_text that begins at start_num (1 when absent) or after it,
// ignoring case; * and ? are wildcards and ~ escapes the next character, as in
// criteria. #VALUE! when nothing matches or start_num lies outside within_text.
FnResult fnSearch(const CallContext&, Args args) {
  std::string find, within;
  double start = 1;
  ErrorCode e;
  if (!textArg(args[0], find, e) || !textArg(args[1], within, e)) return err(e);
  if (args.size() > 2 && !intArg(args[2], start, e)) return err(e);
  const double length = double(codePoints(within));
  if (start < 1 || start > length) return err(ErrorCode::Value);
  const TextPattern pattern = TextPattern::startingWith(find);
  std::size_t at = byteOffset(within, start - 1);
  for (double position = start; position <= length; ++position) {
    if (pattern.matches(std::string_view(within).substr(at))) return num(position);
    textutil::nextCodePoint(within, at);
  }
  return err(ErrorCode::Value);
}

FnResult fnUpper(const CallContext&, Args args) { return mapCase(args, textutil::foldUpper); }
FnResult fnLower(const CallContext&, Args args) { return mapCase(args, textutil::foldLower); }

FnResult fnValue(const CallContext&, Args args) {
  const Value v = scalarOf(args[0]);
  switch (v.type()) {
    case Value::Type::Number: return FnResult(v);
    case Value::Type::Empty: return num(0);
    case Value::Type::Error: return err(v.error());
    case Value::Type::Boolean: return err(ErrorCode::Value);
    case Value::Type::Text: {
      double d;
      if (parseValueText(v.text(), d)) return num(d);
      return err(ErrorCode::Value);
    }
  }
  return err(ErrorCode::Value);
}

FnResult fnConcatenate(const CallContext&, Args args) {
  std::string out, part;
  ErrorCode e;
  for (const Arg& a : args) {
    if (!textArg(a, part, e)) return err(e);
    out += part;
  }
  return FnResult(Value(out));
}

// ---------------------------------------------------------------------------
// Logic

namespace {

// AND/OR: booleans and numbers of blocks count (text and empty cells are
// skipped); scalars are coerced; no logical value at all is #VALUE!.
FnResult logical(Args args, bool isAnd) {
  bool any = false, result = isAnd;
  ErrorCode e = ErrorCode::Value;
  auto take = [&](bool b) {
    any = true;
    result = isAnd ? (result && b) : (result || b);
  };
  for (const Arg& a : args) {
    if (a.kind == Arg::Kind::Block) {
      if (!a.block) continue;
      bool ok = forEachUsed(*a.block, [&](const Value& v) {
        if (v.isBoolean()) take(v.boolean());
        else if (v.isNumber()) take(v.number() != 0);
        else if (v.isError()) {
          e = v.error();
          return false;
        }
        return true;
      });
      if (!ok) return err(e);
    } else if (a.kind == Arg::Kind::Missing) {
      take(false);
    } else if (a.scalar.isText() && a.scalar.text().empty()) {
      continue;  // an empty text is no logical value: skipped (OR("",TRUE) is TRUE)
    } else {
      bool b;
      if (!toBoolean(a.scalar, b, e)) return err(e);
      take(b);
    }
  }
  if (!any) return err(ErrorCode::Value);
  return FnResult(Value(result));
}

}  // namespace

FnResult fnAnd(const CallContext&, Args args) { return logical(args, true); }
FnResult fnOr(const CallContext&, Args args) { return logical(args, false); }

FnResult fnNot(const CallContext&, Args args) {
  bool b;
  ErrorCode e;
  if (!boolArg(args[0], b, e)) return err(e);
  return FnResult(Value(!b));
}

FnResult fnTrue(const CallContext&, Args) { return FnResult(Value(true)); }
FnResult fnFalse(const CallContext&, Args) { return FnResult(Value(false)); }

// ---------------------------------------------------------------------------
// Information

FnResult fnIsError(const CallContext&, Args args) { return FnResult(Value(scalarOf(args[0]).isError())); }
FnResult fnIsNumber(const CallContext&, Args args) { return FnResult(Value(scalarOf(args[0]).isNumber())); }
FnResult fnIsText(const CallContext&, Args args) { return FnResult(Value(scalarOf(args[0]).isText())); }
FnResult fnIsBlank(const CallContext&, Args args) {
  return FnResult(Value(args[0].kind != Arg::Kind::Missing && scalarOf(args[0]).isEmpty()));
}
FnResult fnIsNA(const CallContext&, Args args) {
  const Value v = scalarOf(args[0]);
  return FnResult(Value(v.isError() && v.error() == ErrorCode::NA));
}
FnResult fnNA(const CallContext&, Args) { return err(ErrorCode::NA); }

FnResult fnIfError(const CallContext&, Args args) {
  const Value v = scalarOf(args[0]);
  if (!v.isError()) return FnResult(v);
  return FnResult(scalarOf(args[1]));
}

}  // namespace peltrix::sheet::fn
