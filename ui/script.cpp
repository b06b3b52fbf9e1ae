/*
 * Reads a plain-text script of user actions into ScriptStep records, then replays them against an
 * Application through its headless front end. parseScript skips blank and '#' lines, tokenize
 * splits each other line into words and quoted texts, and parseLine turns them into one step; the
 * first LineError becomes a ScriptSyntaxError with source and line number, so a bad line stops the
 * run before any action. ScriptRunner::run installs pump as the modal driver, so while the program
 * shows a modal window the following steps run inside that call until it closes. run and pump
 * share next_, so each step runs once, whichever loop reaches it.
 */
#include "ui/script.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <istream>

#include "ui/headless.h"
#include "ui/program.h"

namespace peltrix::ui {

namespace {

// One word of a line: text has the quotes removed and escapes resolved, and begin is where the
// word starts in the raw line, which valueFrom uses to take the rest of the line as written.
struct Token {
  std::string text;
  bool quoted = false;
  std::size_t begin = 0, end = 0;  // positions in the line
};

std::string lowerText(std::string_view s) {
  std::string r(s);
  for (char& c : r) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return r;
}

// Only blanks and tabs are removed; an all-blank string gives an empty one.
std::string trim(std::string_view s) {
  std::size_t b = s.find_first_not_of(" \t");
  if (b == std::string_view::npos) return {};
  std::size_t e = s.find_last_not_of(" \t");
  return std::string(s.substr(b, e - b + 1));
}

// An error without a place: parseScript wraps it into a ScriptSyntaxError and act into a
// ScriptFailure, and each adds the source and line.
class LineError {
 public:
  explicit LineError(std::string m) : message(std::move(m)) {}
  std::string message;
};

// Blanks and tabs separate words; a word that starts with '"' runs to the next unescaped quote,
// where \n and \t give a line break and a tab and a backslash before any other character keeps
// that character, so "a\"b" x gives the quoted a"b and then x. A quote inside an unquoted word is
// kept as it stands.
std::vector<Token> tokenize(const std::string& line) {
  std::vector<Token> tokens;
  std::size_t i = 0;
  while (i < line.size()) {
    if (line[i] == ' ' || line[i] == '\t') { ++i; continue; }
    Token t;
    t.begin = i;
    if (line[i] == '"') {
      t.quoted = true;
      ++i;
      bool closed = false;
      while (i < line.size()) {
        char c = line[i++];
        if (c == '\\' && i < line.size()) {
          char n = line[i++];
          t.text += n == 'n' ? '\n' : n == 't' ? '\t' : n;
        } else if (c == '"') {
          closed = true;
          break;
        } else {
          t.text += c;
        }
      }
      if (!closed) throw LineError("unterminated quoted text");
      // A closing quote must be followed by a blank or the end of the line, so "a"b is an error
      // rather than two words.
      if (i < line.size() && line[i] != ' ' && line[i] != '\t')
        throw LineError("quoted text must be followed by a blank");
    } else {
      while (i < line.size() && line[i] != ' ' && line[i] != '\t') t.text += line[i++];
    }
    t.end = i;
    tokens.push_back(std::move(t));
  }
  return tokens;
}

// Letters, digits and '_' only, so a dot always separates two parts of a target.
bool isName(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s)
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_')) return false;
  return true;
}

// "Window.Control" or, for check, "Window.Control.Property".
void splitTarget(const Token& t, ScriptStep& s, bool allowProperty) {
  // Split at every dot: "W..C" gives an empty part that isName rejects, and "W.C.P" is refused
  // unless a property is allowed.
  if (t.quoted) throw LineError("expected Window.Control, found quoted text");
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (;;) {
    std::size_t dot = t.text.find('.', start);
    parts.push_back(t.text.substr(start, dot == std::string::npos ? std::string::npos : dot - start));
    if (dot == std::string::npos) break;
    start = dot + 1;
  }
  if (parts.size() < 2 || parts.size() > (allowProperty ? 3u : 2u) ||
      !std::all_of(parts.begin(), parts.end(), [](const std::string& p) { return isName(p); }))
    throw LineError("expected Window.Control" + std::string(allowProperty ? "[.Property]" : "") + ", found '" +
                    t.text + "'");
  s.window = parts[0];
  s.control = parts[1];
  // With two parts the property stays empty, which controlProperty reads as the value.
  if (parts.size() == 3) s.property = parts[2];
}

// "Sheet!A1" (the sheet may be written 'Sheet', with '' for an apostrophe;
// quote the whole target when the sheet name has a blank): the sheet and a
// single cell in A1 form.
// The "!" that ends the sheet: the first one before a column and "@" (the
// analysis' own name may hold "!"), else the last one (a sheet name may hold
// "!", a cell in A1 form holds none).
std::size_t sheetEnd(const std::string& text) {
  // Example: in "Run!1!H@AB2" the first '!' is followed by a digit, the second by "H@", so 5 is
  // returned and the sheet is "Run!1".
  for (std::size_t at = text.find('!'); at != std::string::npos; at = text.find('!', at + 1)) {
    std::size_t letters = 0;
    while (at + 1 + letters < text.size() && std::isalpha(static_cast<unsigned char>(text[at + 1 + letters]))) ++letters;
    if (letters > 0 && letters <= 3 && at + 1 + letters < text.size() && text[at + 1 + letters] == '@') return at;
  }
  // No '!' followed by a column and '@': "A!B!C3" gives the last '!', so the sheet is "A!B" and
  // the cell "C3"; no '!' at all gives npos.
  return text.rfind('!');
}

void splitCell(const Token& t, ScriptStep& s) {
  const std::size_t bang = sheetEnd(t.text);
  // A '!' at position 0 leaves no sheet, one at the end no cell.
  if (bang == std::string::npos || bang == 0 || bang + 1 == t.text.size())
    throw LineError("expected Sheet!A1, found '" + t.text + "'");
  std::string sheet = t.text.substr(0, bang);
  // A sheet in apostrophes loses them, and each doubled apostrophe inside becomes one: 'It''s'
  // gives It's.
  if (sheet.size() >= 2 && sheet.front() == '\'' && sheet.back() == '\'') {
    std::string inner;
    for (std::size_t i = 1; i + 1 < sheet.size(); ++i) {
      inner += sheet[i];
      if (sheet[i] == '\'' && i + 2 < sheet.size() && sheet[i + 1] == '\'') ++i;
    }
    sheet = inner;
  }
  const std::string cell = t.text.substr(bang + 1);
  std::size_t letters = 0;
  while (letters < cell.size() && std::isalpha(static_cast<unsigned char>(cell[letters]))) ++letters;
  // A column and an analysis: "H@AB26007", or "H@*" for every analysis whose cell is empty or 0.
  if (letters > 0 && letters <= 3 && letters + 1 < cell.size() && cell[letters] == '@') {
    if (sheet.empty()) throw LineError("expected Sheet!A1, found '" + t.text + "'");
    s.window = sheet;
    s.control = cell;
    return;
  }
  // digitsOnly is false when nothing follows the letters, so "AB" alone is refused.
  const bool digitsOnly = letters < cell.size() && std::all_of(cell.begin() + static_cast<std::ptrdiff_t>(letters),
                                                                cell.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); });
  // A row may not start with 0, so "A0" and "B05" are refused, as is a column of four or more
  // letters such as "ABCD1".
  if (sheet.empty() || letters == 0 || letters > 3 || !digitsOnly || cell[letters] == '0')
    throw LineError("expected one cell in A1 form after the sheet, found '" + cell + "'");
  s.window = sheet;
  s.control = cell;
}

// Names are matched in any case; "try again" arrives as one word only when quoted.
int parseAnswer(const std::string& word) {
  static const std::pair<const char*, int> names[] = {
      {"ok", MsgOK}, {"cancel", MsgCancel}, {"abort", MsgAbort}, {"retry", MsgRetry},
      {"ignore", MsgIgnore}, {"yes", MsgYes}, {"no", MsgNo}, {"tryagain", MsgTryAgain},
      {"try again", MsgTryAgain}, {"continue", MsgContinue}, {"close", HeadlessFrontEnd::kCloseBox}};
  std::string w = lowerText(word);
  for (auto& [n, code] : names)
    if (w == n) return code;
  // Codes are compared as decimal text, so only the listed numbers match and "06" does not.
  for (int code : {1, 2, 3, 4, 5, 6, 7, 10, 11})
    if (w == std::to_string(code)) return code;
  throw LineError("unknown answer '" + word +
                  "' (OK, Cancel, Abort, Retry, Ignore, Yes, No, TryAgain, Continue, Close or a code)");
}

// The value of set/check: one quoted text, or the rest of the line as written.
std::string valueFrom(const std::string& line, const std::vector<Token>& tok, std::size_t first) {
  // The value must start at word first; for save it is optional and checked by the caller.
  if (first >= tok.size()) throw LineError("missing value");
  if (tok[first].quoted) {
    if (tok.size() != first + 1) throw LineError("text after the quoted value");
    return tok[first].text;
  }
  for (std::size_t i = first; i < tok.size(); ++i)
    if (tok[i].quoted) throw LineError("quote the whole value or none of it");
  // An unquoted value is the raw rest of the line from its first word, so inner blanks survive:
  // "set W.C  a  b" gives "a  b".
  return trim(std::string_view(line).substr(tok[first].begin));
}

// tok is never empty here, since parseScript skips blank lines before calling.
ScriptStep parseLine(const std::string& line, const std::vector<Token>& tok) {
  ScriptStep s;
  std::string verb = lowerText(tok[0].text);
  auto need = [&](std::size_t n, const char* form) {
    if (tok.size() < n) throw LineError(std::string("too few words; the form is: ") + form);
  };
  auto exactly = [&](std::size_t n, const char* form) {
    if (tok.size() != n) throw LineError(std::string("wrong number of words; the form is: ") + form);
  };
  // A quoted first word is refused even when its text spells a verb.
  if (tok[0].quoted) throw LineError("a line begins with an action");
  if (verb == "set") {
    s.verb = ScriptStep::Verb::Set;
    need(3, "set Window.Control value");
    splitTarget(tok[1], s, false);
    s.value = valueFrom(line, tok, 2);
  } else if (verb == "pick") {
    s.verb = ScriptStep::Verb::Pick;
    need(3, "pick Window.Control \"entry\"");
    splitTarget(tok[1], s, false);
    s.value = valueFrom(line, tok, 2);
  } else if (verb == "click") {
    s.verb = ScriptStep::Verb::Click;
    exactly(2, "click Window.Control");
    splitTarget(tok[1], s, false);
  } else if (verb == "check") {
    s.verb = ScriptStep::Verb::Check;
    need(3, "check Window.Control[.Property] value");
    splitTarget(tok[1], s, true);
    s.value = valueFrom(line, tok, 2);
  } else if (verb == "menu") {
    s.verb = ScriptStep::Verb::Menu;
    need(3, "menu Window Item > Item");
    if (tok[1].quoted || !isName(tok[1].text)) throw LineError("expected a window name after 'menu'");
    s.window = tok[1].text;
    // Items and '>' must alternate: "menu W File > "&Open"" gives File and then "&Open" marked as
    // a caption.
    bool expectItem = true;
    for (std::size_t i = 2; i < tok.size(); ++i) {
      bool sep = !tok[i].quoted && tok[i].text == ">";
      if (sep == expectItem) throw LineError("menu path: items are separated by '>'");
      // A quoted item keeps a leading '"' as a marker, so chooseMenu matches it by caption instead
      // of by name.
      if (!sep) s.menuPath.push_back((tok[i].quoted ? "\"" : "") + tok[i].text);
      expectItem = sep;
    }
    if (expectItem) throw LineError("menu path ends with '>'");
  } else if (verb == "answer") {
    s.verb = ScriptStep::Verb::Answer;
    need(2, "answer Yes [\"text of the box\"]");
    // Besides the answer, at most one word is allowed, and it must be quoted.
    if (tok.size() > 3) throw LineError("quote the text of the box");
    s.answer = parseAnswer(tok[1].text);
    if (tok.size() == 3) {
      if (!tok[2].quoted) throw LineError("quote the text of the box");
      s.prompt = tok[2].text;
    }
  } else if (verb == "default") {
    s.verb = ScriptStep::Verb::Default;
    exactly(3, "default Yes \"part of the text of the box\"");
    s.answer = parseAnswer(tok[1].text);
    // Close is refused for a default answer, which parseAnswer would otherwise accept.
    if (s.answer == HeadlessFrontEnd::kCloseBox) throw LineError("a default answer is a button, not Close");
    if (!tok[2].quoted || tok[2].text.empty()) throw LineError("quote a part of the text of the box");
    s.prompt = tok[2].text;
  } else if (verb == "notices") {
    s.verb = ScriptStep::Verb::Notices;
    exactly(2, "notices pass|strict");
    const std::string how = lowerText(tok[1].text);
    if (tok[1].quoted || (how != "pass" && how != "strict")) throw LineError("notices pass or notices strict");
    s.pass = how == "pass";
  } else if (verb == "wait" || verb == "close") {
    s.verb = verb == "wait" ? ScriptStep::Verb::Wait : ScriptStep::Verb::Close;
    exactly(2, verb == "wait" ? "wait Window" : "close Window");
    if (tok[1].quoted || !isName(tok[1].text)) throw LineError("expected a window name");
    s.window = tok[1].text;
  } else if (verb == "cell") {
    s.verb = ScriptStep::Verb::Cell;
    need(3, "cell Sheet!A1 value");
    splitCell(tok[1], s);
    s.value = valueFrom(line, tok, 2);
  } else if (verb == "save") {
    s.verb = ScriptStep::Verb::Save;
    if (tok.size() > 1) s.value = valueFrom(line, tok, 1);
  } else {
    throw LineError("unknown action '" + tok[0].text + "'");
  }
  return s;
}

std::string boolText(bool b) { return b ? "True" : "False"; }

// Exact text matches first; otherwise a True/False in any case also matches 1, yes, 0 or no, so
// actual "True" passes for expected "1". Any other value is compared case-sensitively.
bool sameValue(const std::string& actual, const std::string& expected) {
  if (actual == expected) return true;
  std::string a = lowerText(actual), e = lowerText(expected);
  if (a == "true" || a == "false") {
    bool av = a == "true";
    if (e == "1" || e == "true" || e == "yes") return av;
    if (e == "0" || e == "false" || e == "no") return !av;
  }
  return false;
}

// Property names match in any case; an empty one or "value" gives the value text.
std::string controlProperty(Control& c, const std::string& prop) {
  std::string p = lowerText(prop);
  if (p.empty() || p == "value") return c.valueText();
  if (p == "enabled") return boolText(c.enabled());
  if (p == "visible") return boolText(c.visible());
  // The tip the analyst reads: why the control is disabled, else its own.
  if (p == "tooltip" || p == "tooltiptext") return c.shownToolTip();
  // "caption" on a control without a caption falls through to the checks below and ends in the
  // error at the bottom.
  if (auto* k = dynamic_cast<CaptionedControl*>(&c); k && p == "caption") return k->caption();
  if (p == "text") return c.valueText();
  if (auto* l = dynamic_cast<ListControl*>(&c)) {
    if (p == "listindex") return std::to_string(l->listIndex());
    if (p == "listcount") return std::to_string(l->listCount());
  }
  if (auto* s = dynamic_cast<ScrollBar*>(&c)) {
    if (p == "min") return std::to_string(s->min());
    if (p == "max") return std::to_string(s->max());
  }
  if (auto* f = dynamic_cast<FileListBox*>(&c)) {
    if (p == "path") return f->path();
    if (p == "pattern") return f->pattern();
  }
  // act turns this LineError into a ScriptFailure for the check line.
  throw LineError("the " + std::string(kindName(c.kind())) + " has no property " + prop + " to check");
}

std::string menuProperty(MenuItem& m, const std::string& prop) {
  std::string p = lowerText(prop);
  // A menu item's value is its checked state, so "check W.Item 1" tests the check mark.
  if (p == "checked" || p.empty() || p == "value") return boolText(m.checked());
  if (p == "enabled") return boolText(m.enabled());
  if (p == "visible") return boolText(m.visible());
  if (p == "caption") return m.caption();
  if (p == "shortcut") return m.shortcut();
  throw LineError("a menu item has no property " + prop + " to check");
}

// An '&' is dropped and the character after it kept, so "Save &As" gives "Save As" and "&&" gives
// one "&"; a final '&' stays.
std::string stripAccelerator(std::string_view caption) {
  std::string r;
  for (std::size_t i = 0; i < caption.size(); ++i) {
    if (caption[i] == '&' && i + 1 < caption.size()) {
      r += caption[++i];
    } else {
      r += caption[i];
    }
  }
  return r;
}

}  // namespace

// The whole stream is parsed before anything runs; the first bad line throws.
Script parseScript(std::istream& in, std::string source) {
  Script script;
  script.source = std::move(source);
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    // A carriage return left by CRLF line ends is dropped.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // A UTF-8 byte order mark is removed only from the first line.
    if (number == 1 && line.rfind("\xEF\xBB\xBF", 0) == 0) line.erase(0, 3);
    std::string t = trim(line);
    // '#' starts a comment only as the first non-blank character; later it is part of a word.
    if (t.empty() || t[0] == '#') continue;
    try {
      auto tok = tokenize(line);
      ScriptStep s = parseLine(line, tok);
      s.line = number;
      s.text = t;
      script.steps.push_back(std::move(s));
    } catch (const LineError& e) {
      // Message form: source:line: reason: the trimmed line.
      throw ScriptSyntaxError(script.source + ":" + std::to_string(number) + ": " + e.message + ": " + t);
    }
  }
  return script;
}

Script parseScriptFile(const std::filesystem::path& file) {
  std::ifstream in(file);
  if (!in) {
    // errno is read at once, before building the message could change it.
    const int reason = errno;
    throw ScriptSyntaxError(file.string() + ": cannot read the script: " + std::strerror(reason));
  }
  return parseScript(in, file.string());
}

// ---------------------------------------------------------------- running

void ScriptRunner::fail(const ScriptStep& s, const std::string& why) const {
  // Always throws; the message names source, line number and the line as written.
  throw ScriptFailure(script_->source + ":" + std::to_string(s.line) + ": " + s.text + ": " + why);
}

Window& ScriptRunner::targetWindow(const ScriptStep& s) const {
  Window* w = app_.findWindow(s.window);
  if (!w) fail(s, "the program has no window " + s.window);
  return *w;
}

// Steps come from next_, which pump also advances while a modal window is open.
void ScriptRunner::run(const Script& script) {
  script_ = &script;
  next_ = 0;
  nesting_ = 0;
  HeadlessFrontEnd& h = app_.headless();
  auto previousDriver = h.modalDriver();
  h.setModalDriver([this](Window& w) { pump(w); });
  // Restore puts the previous modal driver back on every exit, exceptions included.
  struct Restore {
    HeadlessFrontEnd& h;
    std::function<void(Window&)> d;
    ~Restore() { h.setModalDriver(std::move(d)); }
  } restore{h, previousDriver};
  try {
    while (next_ < script.steps.size()) runStep(script.steps[next_++]);
  } catch (const ProgramEnd& e) {
    // An end with code 0 before the last step fails on the step that ended it; other codes, or an
    // end on the last step, are rethrown.
    if (e.code() == 0 && next_ < script.steps.size())
      fail(script.steps[next_ - 1], "the program ended here; line " + std::to_string(script.steps[next_].line) +
                                        " and the rest were not run");
    throw;
  }
  // Answers still queued after the last step are a failure naming the line that queued them.
  if (h.pendingAnswers() > 0)
    throw ScriptFailure(h.queue().front().origin + ": no message box was shown for this answer");
}

// Called through the modal driver when the program shows a modal window; it runs the following
// steps and returns once the window is unloaded or hidden. A modal opened from within recurses.
void ScriptRunner::pump(Window& modal) {
  ++nesting_;
  // Down lowers nesting_ again on every exit, so checkAnswersUsed sees the right depth after an
  // exception.
  struct Down { int& n; ~Down() { --n; } } down{nesting_};
  while (modal.loaded() && modal.visible()) {
    if (next_ >= script_->steps.size())
      throw ScriptFailure(script_->source + ": the script ended while the modal window " + modal.name() +
                          " was open");
    runStep(script_->steps[next_++]);
  }
}

// Only at the outer level: inside a modal the check waits for the step that opened the outermost
// modal, so answers may be used by boxes shown later in that modal.
void ScriptRunner::checkAnswersUsed(const ScriptStep& after) {
  HeadlessFrontEnd& h = app_.headless();
  if (nesting_ == 0 && h.pendingAnswers() > 0)
    fail(after, "no message box was shown for the answer at " + h.queue().front().origin);
}

void ScriptRunner::runStep(const ScriptStep& s) {
  using V = ScriptStep::Verb;
  // Answer, default and notices only set up the front end, so no unused-answer check follows them,
  // and several answers may precede one action.
  if (s.verb == V::Answer) {
    app_.headless().queueAnswer(s.answer, s.prompt, script_->source + ":" + std::to_string(s.line));
    return;
  }
  if (s.verb == V::Default) {
    // The prompt is present here, since parseLine requires it for default.
    app_.headless().addStandingAnswer({s.answer, *s.prompt});
    return;
  }
  if (s.verb == V::Notices) {
    app_.headless().setPassNotices(s.pass);
    return;
  }
  // The line after a run that was given up over its input: what fails on it
  // fails because of that input, which the program named.
  const bool afterWithdrawnRun = app_.takeRunWithdrawn();
  try {
    act(s);
  } catch (const ScriptFailure&) {
    if (!afterWithdrawnRun) throw;
    // endWithdrawnRun throws ProgramEnd(1), so the answer check below is skipped.
    endWithdrawnRun(app_, script_->source + ":" + std::to_string(s.line) + ": " + s.text);
  }
  checkAnswersUsed(s);
}

// A line on a control: a click (of a menu item of that name too), a value set
// or an entry picked.
void ScriptRunner::actOnControl(const ScriptStep& s) {
  using V = ScriptStep::Verb;
  Window& w = targetWindow(s);
  // The message says whether the window is hidden or behind the active modal window.
  if (!app_.acceptsInput(w))
    fail(s, w.visible() ? "the window " + w.name() + " is behind the modal window " + app_.activeModal()->name()
                        : "the window " + w.name() + " is not shown");
  if (s.verb == V::Click) {
    // A click tries a menu item of that name before the controls.
    if (MenuItem* m = w.findMenu(s.control)) {
      m->choose();
      return;
    }
  }
  Control* c = w.findControl(s.control);
  if (!c) fail(s, "the window " + w.name() + " has no control " + s.control);
  // Hidden is tested before disabled, so a hidden and disabled control reports that it is hidden.
  if (!c->shown()) fail(s, "the control is hidden");
  if (!c->usable()) fail(s, "the control is disabled");
  if (s.verb == V::Click) {
    c->userClick();
  } else if (s.verb == V::Pick) {
    auto* l = dynamic_cast<ListControl*>(c);
    if (!l) fail(s, "the " + std::string(kindName(c->kind())) + " has no entries to pick");
    int i = l->findItem(s.value);
    if (i < 0) {
      // The entries it offers, that the line may name one of them.
      std::string entries;
      // At most 80 entries are listed, followed by an ellipsis when there are more.
      const std::size_t shown = std::min<std::size_t>(l->items().size(), 80);
      for (std::size_t k = 0; k < shown; ++k) entries += (k ? ", " : "") + l->items()[k];
      if (shown < l->items().size()) entries += ", …";
      // A file of the folder that the list does not offer: why.
      const auto* files = dynamic_cast<FileListBox*>(c);
      const std::string why = files ? files->whyNotListed(s.value) : std::string();
      fail(s, "no entry \"" + s.value + "\"" + (why.empty() ? "" : " (" + why + ")") +
                  (entries.empty() ? " (the list is empty)" : "; the entries: " + entries));
    }
    l->pick(i);
  } else {
    // Any control takes set through userSet; what that does per kind is left to the control.
    c->userSet(s.value);
  }
}

// A menu line: each item of the path by name or by "caption"; opening a
// submenu on the way is its Click.
void ScriptRunner::chooseMenu(const ScriptStep& s) {
  Window& w = targetWindow(s);
  if (!app_.acceptsInput(w)) fail(s, "the window " + w.name() + " does not take input now");
  // The search starts at the menu bar and goes one level down per segment.
  const std::vector<std::unique_ptr<MenuItem>>* level = &w.menuBar();
  MenuItem* item = nullptr;
  for (const std::string& seg : s.menuPath) {
    bool byCaption = !seg.empty() && seg[0] == '"';
    std::string key = byCaption ? seg.substr(1) : seg;
    item = nullptr;
    for (const auto& m : *level)
      if (byCaption ? stripAccelerator(m->caption()) == stripAccelerator(key) : m->name() == key) item = m.get();
    if (!item) fail(s, "no menu item " + (byCaption ? "\"" + key + "\"" : key) + " there");
    // Items before the last are chosen only when they have a handler, and the last is always
    // chosen; the address compare finds the last segment exactly.
    if (&seg != &s.menuPath.back() && item->hasHandler()) item->choose();
    level = &item->items();
  }
  // item is set here, because a menu path holds at least one item and a missing one has thrown.
  item->choose();
}

// A check line: the property of a menu item or control against the value.
void ScriptRunner::checkProperty(const ScriptStep& s) {
  // No acceptsInput test, so properties can be checked on hidden windows or windows behind a modal
  // one.
  Window& w = targetWindow(s);
  std::string actual;
  // A menu item of that name takes precedence over a control.
  if (MenuItem* m = w.findMenu(s.control)) {
    actual = menuProperty(*m, s.property);
  } else {
    Control* c = w.findControl(s.control);
    if (!c) fail(s, w.loaded() ? "the window has no control " + s.control : "the window is not loaded");
    actual = controlProperty(*c, s.property);
  }
  if (!sameValue(actual, s.value)) fail(s, "found \"" + actual + "\"");
}

void ScriptRunner::act(const ScriptStep& s) {
  using V = ScriptStep::Verb;
  // LineError, UnexpectedMessageBox and other std::exception errors all become a ScriptFailure on
  // this step.
  try {
    switch (s.verb) {
      case V::Set:
      case V::Pick:
      case V::Click: actOnControl(s); break;
      case V::Menu: chooseMenu(s); break;
      case V::Check: checkProperty(s); break;
      case V::Wait: {
        Window& w = targetWindow(s);
        if (!w.loaded() || !w.visible()) fail(s, "the window " + w.name() + " is not shown");
        break;
      }
      case V::Close: {
        Window& w = targetWindow(s);
        if (!app_.acceptsInput(w)) fail(s, "the window " + w.name() + " is not shown or is behind a modal window");
        w.unload();
        break;
      }
      case V::Cell: {
        // Cell lines are refused while any modal window is open.
        if (Window* modal = app_.activeModal()) fail(s, "the modal window " + modal->name() + " is open");
        if (!app_.cellAction()) fail(s, "this program has no workbook window");
        // The action receives the sheet, the A1 address or column@analysis, and the value text.
        app_.cellAction()(s.window, s.control, s.value);
        break;
      }
      case V::Save: {
        if (!app_.saveAction()) fail(s, "this program has no save action");
        app_.saveAction()(s.value);
        break;
      }
      // runStep handles these three first, so they never get here.
      case V::Answer:
      case V::Default:
      case V::Notices: break;
    }
  } catch (const LineError& e) {
    fail(s, e.message);
  } catch (const UnexpectedMessageBox& e) {
    fail(s, e.message());
  } catch (const std::exception& e) {
    fail(s, e.what());
  }
}

// A runner for a single run: its script pointer and position are reset by run.
void runScript(Application& app, const Script& script) {
  ScriptRunner r(app);
  r.run(script);
}

void endWithdrawnRun(Application& app, const std::string& where) {
  // The failure quotes the last message box shown, or refers to its message when none was
  // recorded.
  const auto& shown = app.headless().shown();
  app.frontEnd().reportFailure(app.title() + ": " + where +
                               ": the run was given up before anything was calculated: " +
                               (shown.empty() ? std::string("see its message") : shown.back().request.prompt));
  throw ProgramEnd(1);
}

}  // namespace peltrix::ui
