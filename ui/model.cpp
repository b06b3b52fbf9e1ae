/*
 * Implements the model behind a windowed UI: windows own controls and menu items, and each setter
 * stores its value and reports the change to the front end. That report is made only while the
 * window is loaded, so changes made before load are simply stored. Events run their handlers
 * through the application's dispatch, except while the window runs its design function.
 * Window::load runs that design function, marks the window loaded, tells the front end and
 * dispatches Form Load. Unload reverses this and hands the controls and menus to the application's
 * bury. userClick and userSet act as simulated user input, and they throw ControlError for kinds
 * that take no such input.
 */
#include "ui/model.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <system_error>

#include "ui/frontend.h"

namespace fs = std::filesystem;

namespace peltrix::ui {

namespace {

// Builds the error for a rejected property value, naming the control as Window.Control in the
// message.
ControlError invalidValue(const Control& c) {
  return ControlError("Invalid property value (" + c.window().name() + "." + c.name() + ")");
}

// Strings of different lengths never match. Casting to unsigned char keeps tolower defined for
// bytes above 127, and only single-byte letters are folded.
bool iequal(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

// Gives a lowercased copy, used as the sort key for case-insensitive name ordering below.
std::string lower(std::string_view s) {
  std::string r(s);
  for (char& ch : r) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  return r;
}

// Characters (code points) of a UTF-8 text, and the first n of them.
std::size_t charCount(std::string_view s) {
  // Counts each byte that is not a UTF-8 continuation byte (10xxxxxx). For example, "é" is two
  // bytes and counts as one character.
  std::size_t n = 0;
  for (unsigned char ch : s)
    if ((ch & 0xC0) != 0x80) ++n;
  return n;
}
// Cuts at the byte where character n+1 begins, so a multi-byte character is never split. Example:
// "aéb" with n=2 reaches 'b' at byte 3 with count 2 and returns "aé". Text with n or fewer
// characters comes back whole.
std::string firstChars(std::string_view s, std::size_t n) {
  std::size_t count = 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) {
      if (count == n) return std::string(s.substr(0, i));
      ++count;
    }
  }
  return std::string(s);
}

// Accepts only text that is wholly a number in the signed 16-bit range -32768..32767. "12x" fails
// because not every character is used, and "40000" fails on range. stol's invalid_argument and
// out_of_range both derive from logic_error and become the same error.
int parseInt(const Control& c, std::string_view text) {
  std::string t(text);
  try {
    std::size_t used = 0;
    long v = std::stol(t, &used);
    if (used != t.size() || v < -32768 || v > 32767) throw invalidValue(c);
    return static_cast<int>(v);
  } catch (const std::logic_error&) {
    throw invalidValue(c);
  }
}

// Wildcard match of one pattern (* and ?), letter case ignored.
bool wildcard(std::string_view p, std::string_view s) {
  // Matches greedily with one backtrack point: star is the last '*' seen, and mark is where that
  // star began absorbing text. On a mismatch the star takes one more character and matching
  // resumes after it. Example: "a*c" against "abc" matches 'a', the star is set, 'c' against 'b'
  // fails, the star absorbs 'b', then 'c' matches. '?' matches one byte.
  std::size_t pi = 0, si = 0, star = std::string_view::npos, mark = 0;
  while (si < s.size()) {
    if (pi < p.size() && (p[pi] == '?' || std::tolower(static_cast<unsigned char>(p[pi])) ==
                                              std::tolower(static_cast<unsigned char>(s[si])))) {
      ++pi; ++si;
    } else if (pi < p.size() && p[pi] == '*') {
      star = pi++; mark = si;
    } else if (star != std::string_view::npos) {
      pi = star + 1; si = ++mark;
    } else {
      return false;
    }
  }
  while (pi < p.size() && p[pi] == '*') ++pi;
  // Once the text is used up, only trailing '*' may remain in the pattern.
  return pi == p.size();
}

}  // namespace

// This name forms part of the label given to dispatch. "?" is reached only for a value outside the
// listed enumerators.
std::string_view eventName(Event e) {
  switch (e) {
    case Event::Click: return "Click";
    case Event::DblClick: return "DblClick";
    case Event::Change: return "Change";
    case Event::GotFocus: return "GotFocus";
    case Event::LostFocus: return "LostFocus";
    case Event::PathChange: return "PathChange";
    case Event::PatternChange: return "PatternChange";
  }
  return "?";
}

// Kind names appear in the user-facing error messages below.
std::string_view kindName(ControlKind k) {
  switch (k) {
    case ControlKind::Label: return "label";
    case ControlKind::TextBox: return "text box";
    case ControlKind::CommandButton: return "command button";
    case ControlKind::CheckBox: return "check box";
    case ControlKind::OptionButton: return "option button";
    case ControlKind::Frame: return "frame";
    case ControlKind::ComboBox: return "combo box";
    case ControlKind::ListBox: return "list box";
    case ControlKind::HScrollBar: return "horizontal scroll bar";
    case ControlKind::VScrollBar: return "vertical scroll bar";
    case ControlKind::PictureBox: return "picture box";
    case ControlKind::Image: return "image";
    case ControlKind::Line: return "line";
    case ControlKind::DriveListBox: return "drive list";
    case ControlKind::DirListBox: return "folder list";
    case ControlKind::FileListBox: return "file list";
  }
  return "?";
}

// Copies the recorded entry names in recording order.
std::vector<std::string> EventTrace::names() const {
  std::vector<std::string> r;
  r.reserve(entries_.size());
  for (const auto& e : entries_) r.push_back(e.name);
  return r;
}

// ---------------------------------------------------------------- Surface

void Surface::print(std::string_view text) {
  // Records the text at the current position with the current font and color. It then moves to the
  // start of the next line, going down by the front end's line height for that font.
  printed_.push_back({currentX_, currentY_, std::string(text), surfaceFont(), surfaceForeColor()});
  currentX_ = 0;
  currentY_ += surfaceFrontEnd().lineHeight(surfaceFont());
  surfaceChanged();
}

// Clears everything printed so far and announces the surface change.
void Surface::cls() {
  clearSurface();
  surfaceChanged();
}

// ---------------------------------------------------------------- Control

Control::Control(Window& window, Container* parent, std::string name, ControlKind kind)
    : window_(window), parent_(parent), name_(std::move(name)), kind_(kind) {
  // A control takes the window's font once, at construction.
  font_ = window.font();
}

FrontEnd& Control::frontEnd() const { return window_.application().frontEnd(); }

// Before load, changes are only stored, and the front end later sees the whole state at load.
void Control::notify(Property p) {
  if (window_.loaded()) frontEnd().controlChanged(*this, p);
}

void Control::raise(Event e) {
  // Events are suppressed while the design function runs, so setters called during design run no
  // handlers.
  if (window_.designing()) return;
  auto it = handlers_.find(e);
  if (it == handlers_.end()) return;
  Handler h = it->second;  // the handler may replace itself or unload the window
  // The label passed to dispatch reads "Window.Control Event", for example "Main.Ok Click".
  window_.application().dispatch(window_.name() + "." + name_ + " " + std::string(eventName(e)), h);
}

void Control::on(Event e, Handler h) {
  // An empty handler removes the event's entry instead of storing it.
  if (h) handlers_[e] = std::move(h);
  else handlers_.erase(e);
}

void Control::setGeometry(const Rect& r) {
  // An unchanged rectangle causes no notification; the same equality guard is used by most setters
  // below.
  if (r == geometry_) return;
  geometry_ = r;
  notify(Property::Geometry);
}
// Moves the control and keeps its width and height.
void Control::move(int left, int top) { setGeometry({left, top, geometry_.width, geometry_.height}); }

void Control::setEnabled(bool e, std::string whyNot) {
  // The reason is dropped on enabling, so an enabled control never keeps one.
  if (e) whyNot.clear();
  const bool stateChanged = e != enabled_, reasonChanged = whyNot != disabledReason_;
  enabled_ = e;
  disabledReason_ = std::move(whyNot);
  // Labels whose labelFor is this control are also notified, because they are drawn in this
  // control's enabled state.
  if (stateChanged) {
    notify(Property::Enabled);
    // The captions of this control are drawn as it is.
    for (const auto& c : window_.controls())
      if (c->kind() == ControlKind::Label && static_cast<Label&>(*c).labelFor() == this)
        c->notify(Property::Enabled);
  }
  // A changed reason is reported as a ToolTip change, independently of any change in the enabled
  // state.
  if (reasonChanged) notify(Property::ToolTip);
}
void Control::setVisible(bool v) {
  if (v == visible_) return;
  visible_ = v;
  // Hiding the focused control clears the window's focus without raising LostFocus.
  if (!v && window_.focused_ == this) window_.focused_ = nullptr;
  notify(Property::Visible);
}
// Both checks walk up through the containers; parent_ is dereferenced, so every control needs one.
// Top-level controls have the window as their container.
bool Control::usable() const { return enabled_ && parent_->containerUsable(); }
bool Control::shown() const { return visible_ && parent_->containerShown(); }

void Control::setToolTip(std::string t) {
  if (t == toolTip_) return;
  toolTip_ = std::move(t);
  notify(Property::ToolTip);
}
void Control::setForeColor(Color c) {
  if (c == foreColor_) return;
  foreColor_ = c;
  notify(Property::Colors);
}
void Control::setBackColor(Color c) {
  if (c == backColor_) return;
  backColor_ = c;
  notify(Property::Colors);
}
void Control::setFont(const Font& f) {
  if (f == font_) return;
  font_ = f;
  notify(Property::Font);
}

bool Control::hasFocus() const { return window_.focused_ == this; }

// Labels, frames, lines and images never take focus, whatever their state.
bool Control::canTakeFocus() const {
  return usable() && shown() && kind_ != ControlKind::Label && kind_ != ControlKind::Frame &&
         kind_ != ControlKind::Line && kind_ != ControlKind::Image;
}

void Control::setFocus() {
  // Setting focus on an unloaded window loads it first, which runs its design.
  window_.load();
  if (!canTakeFocus())
    throw ControlError("Invalid procedure call or argument (focus to " + window_.name() + "." + name_ + ")");
  // focused_ is updated before either event, so the LostFocus and GotFocus handlers already see
  // the new focus. The old control's events come first.
  if (window_.focused_ == this) return;
  Control* previous = window_.focused_;
  window_.focused_ = this;
  if (previous) {
    previous->notify(Property::Focus);
    previous->raise(Event::LostFocus);
  }
  notify(Property::Focus);
  raise(Event::GotFocus);
}

// By default a user click raises Click.
void Control::userClick() { raise(Event::Click); }

// By default a control kind accepts no typed value.
void Control::userSet(std::string_view) {
  throw ControlError("the " + std::string(kindName(kind_)) + " " + window_.name() + "." + name_ +
                     " takes no value");
}

void CaptionedControl::setCaption(std::string c) {
  if (c == caption_) return;
  caption_ = std::move(c);
  notify(Property::Caption);
}

// ---------------------------------------------------------------- Label

Label::Label(Window& w, Container* p, std::string name) : CaptionedControl(w, p, std::move(name), ControlKind::Label) {}
// These three setters notify Style only on an actual change.
void Label::setAutoSize(bool a) { if (a != autoSize_) { autoSize_ = a; notify(Property::Style); } }
void Label::setAlignment(Alignment a) { if (a != alignment_) { alignment_ = a; notify(Property::Style); } }
void Label::setTransparent(bool t) { if (t != transparent_) { transparent_ = t; notify(Property::Style); } }
void Label::setLabelFor(Control& c) {
  // A label may only name a control of its own window; a control from another window gets a
  // logic_error.
  if (&c.window() != &window()) throw std::logic_error("a label names a control of its own window: " + c.name());
  if (&c == labelFor_) return;
  labelFor_ = &c;
  // Enabled is notified because the label is drawn in the enabled state of the control it names.
  notify(Property::Enabled);
}

// ---------------------------------------------------------------- TextBox

TextBox::TextBox(Window& w, Container* p, std::string name) : Control(w, p, std::move(name), ControlKind::TextBox) {
  // Text boxes start with window colors. The window is not loaded yet, so these setters only store
  // the values.
  setBackColor(colors::WindowBackground);
  setForeColor(colors::WindowText);
}

void TextBox::setText(std::string t) {
  if (t == text_) return;
  text_ = std::move(t);
  notify(Property::Text);
  // Change is raised on every actual change of the text, whether it comes from code or from the
  // user.
  raise(Event::Change);
}
void TextBox::setMaxLength(int n) {
  // Zero is allowed and means no limit, because userSet only trims when maxLength_ > 0.
  if (n < 0) throw invalidValue(*this);
  maxLength_ = n;
  notify(Property::Style);
}
// These two setters notify even when the value is unchanged.
void TextBox::setPasswordChar(std::string c) { passwordChar_ = std::move(c); notify(Property::Style); }
void TextBox::setAlignment(Alignment a) { alignment_ = a; notify(Property::Style); }
void TextBox::setMultiLine(bool m) {
  if (m == multiLine_) return;
  // The multi-line setting can only change while loaded is false, which includes the time the
  // design function runs.
  if (window().loaded())
    throw ControlError("the text box " + window().name() + "." + name() +
                       " gets several lines in its window's design, not once the window is loaded");
  multiLine_ = m;
}
void TextBox::setLocked(bool l) { if (l != locked_) { locked_ = l; notify(Property::Style); } }
void TextBox::setHint(std::string h) { if (h != hint_) { hint_ = std::move(h); notify(Property::Style); } }

void TextBox::userClick() { raise(Event::Click); }
void TextBox::userSet(std::string_view value) {
  // A locked box rejects user input but not programmatic setText.
  if (locked_) throw ControlError("the text box " + window().name() + "." + name() + " is locked");
  std::string t(value);
  // The limit counts characters, not bytes. For example, with maxLength 3, "abcdé" becomes "abc".
  // setText then raises Change.
  if (maxLength_ > 0 && charCount(t) > static_cast<std::size_t>(maxLength_)) t = firstChars(t, maxLength_);
  setText(std::move(t));
}

// ---------------------------------------------------------------- CommandButton

CommandButton::CommandButton(Window& w, Container* p, std::string name)
    : CaptionedControl(w, p, std::move(name), ControlKind::CommandButton) {}
// A press raises Click directly, with no check of enabled or visible state.
void CommandButton::press() { raise(Event::Click); }
// Notifies Style even when the value is unchanged.
void CommandButton::setDefault(bool d) { default_ = d; notify(Property::Style); }
void CommandButton::setCancel(bool c) { cancel_ = c; notify(Property::Style); }

// ---------------------------------------------------------------- CheckBox

CheckBox::CheckBox(Window& w, Container* p, std::string name)
    : CaptionedControl(w, p, std::move(name), ControlKind::CheckBox) {}

void CheckBox::setValue(CheckState v) {
  if (v == value_) return;
  value_ = v;
  notify(Property::Value);
  // Click follows every actual value change, including changes made from code.
  raise(Event::Click);
}
// Gives the numeric value of the state as text.
std::string CheckBox::valueText() const { return std::to_string(static_cast<int>(value_)); }
// Checked leads to setChecked(false); any other state, grayed included, leads to setChecked(true).
void CheckBox::userClick() { setChecked(value_ != CheckState::Checked); }
void CheckBox::userSet(std::string_view value) {
  // Accepts only 0, 1 or 2, checked after the 16-bit parse.
  int v = parseInt(*this, value);
  if (v < 0 || v > 2) throw invalidValue(*this);
  setValue(static_cast<CheckState>(v));
}

// ---------------------------------------------------------------- OptionButton

OptionButton::OptionButton(Window& w, Container* p, std::string name)
    : CaptionedControl(w, p, std::move(name), ControlKind::OptionButton) {}

void OptionButton::setValue(bool v) {
  if (v == value_) return;
  // Buttons under the same parent form one group. Selecting this button clears the others, and
  // each of them is notified but raises no event.
  if (v) {
    for (Control* c : parent().children()) {
      auto* o = dynamic_cast<OptionButton*>(c);
      if (o && o != this && o->value_) {
        o->value_ = false;
        o->notify(Property::Value);
      }
    }
  }
  value_ = v;
  notify(Property::Value);
  // Only the newly selected button raises Click; clearing raises nothing.
  if (v) raise(Event::Click);
}
void OptionButton::userClick() { setValue(true); }
void OptionButton::userSet(std::string_view value) {
  // Accepts only "1" or "true" in any letter case; all other text throws.
  if (value == "1" || iequal(value, "true")) return setValue(true);
  throw ControlError("an option button is chosen, never cleared, by the user (" + window().name() + "." + name() + ")");
}

// ---------------------------------------------------------------- Frame

Frame::Frame(Window& w, Container* p, std::string name) : CaptionedControl(w, p, std::move(name), ControlKind::Frame) {}
// Notifies Style only when the border setting changes.
void Frame::setBorder(bool b) { if (b != border_) { border_ = b; notify(Property::Style); } }

// ---------------------------------------------------------------- lists

const std::string& ListControl::list(int i) const {
  // Out-of-range indexes throw rather than reading past the items.
  if (i < 0 || i >= listCount()) throw invalidValue(*this);
  return items_[static_cast<std::size_t>(i)];
}

void ListControl::setListIndex(int i) {
  // -1 clears the selection, and the same index does nothing. selectionChanged runs before the
  // notification and Click, so a combo box's text is already updated when handlers run.
  if (i < -1 || i >= listCount()) throw invalidValue(*this);
  if (i == listIndex_) return;
  listIndex_ = i;
  selectionChanged();
  notify(Property::ListIndex);
  raise(Event::Click);
}

void ListControl::pick(int i) {
  // Unlike setListIndex, picking always raises Click, even when the same entry is picked again.
  if (i < 0 || i >= listCount()) throw invalidValue(*this);
  listIndex_ = i;
  selectionChanged();
  notify(Property::ListIndex);
  raise(Event::Click);
}

void ListControl::addItem(std::string item, int index) {
  // Both -1 and listCount() append the item.
  if (index < -1 || index > listCount()) throw invalidValue(*this);
  if (index == -1) index = listCount();
  items_.insert(items_.begin() + index, std::move(item));
  // An insertion at or before the selection shifts it. For example, with selection 2, inserting at
  // 1 makes it 3. The selected item stays the same, so selectionChanged is not called.
  if (listIndex_ >= index) ++listIndex_;
  notify(Property::List);
}

void ListControl::removeItem(int index) {
  if (index < 0 || index >= listCount()) throw invalidValue(*this);
  items_.erase(items_.begin() + index);
  // Removing the selected entry clears the selection. Removing an earlier entry shifts it down:
  // with selection 3, removing index 1 gives 2.
  if (listIndex_ == index) {
    listIndex_ = -1;
    selectionChanged();
  } else if (listIndex_ > index) {
    --listIndex_;
  }
  notify(Property::List);
}

// Clears the items and the selection, letting a combo box empty its text.
void ListControl::clear() {
  items_.clear();
  listIndex_ = -1;
  selectionChanged();
  notify(Property::List);
}

// Resets the selection to none. Unlike clear, it does not call selectionChanged and raises no
// event.
void ListControl::setItems(std::vector<std::string> items) {
  items_ = std::move(items);
  listIndex_ = -1;
  notify(Property::List);
}

// Finds the first exact, case-sensitive match, or returns -1.
int ListControl::findItem(std::string_view text) const {
  for (int i = 0; i < listCount(); ++i)
    if (items_[static_cast<std::size_t>(i)] == text) return i;
  return -1;
}

ComboBox::ComboBox(Window& w, Container* p, std::string name) : ListControl(w, p, std::move(name), ControlKind::ComboBox) {
  // Combo boxes start with window colors, stored but not reported before load.
  setBackColor(colors::WindowBackground);
  setForeColor(colors::WindowText);
}

void ComboBox::setStyle(ComboStyle s) {
  // Notifies Style even when the style is unchanged.
  style_ = s;
  notify(Property::Style);
}

void ComboBox::setHint(std::string h) {
  if (h != hint_) {
    hint_ = std::move(h);
    notify(Property::Style);
  }
}

void ComboBox::selectionChanged() {
  // Selecting an entry shows it in the edit part; clearing the selection (or
  // the list) empties it. Neither raises Change.
  std::string t = listIndex_ >= 0 ? items_[static_cast<std::size_t>(listIndex_)] : std::string();
  if (t != text_) {
    text_ = std::move(t);
    notify(Property::Text);
  }
}

bool ComboBox::takesText(std::string_view t) const {
  // A non-editable combo box accepts only text equal to one of its entries, ignoring case.
  if (editable()) return true;
  for (int k = 0; k < listCount(); ++k)
    if (iequal(items_[static_cast<std::size_t>(k)], t)) return true;
  return false;
}

void ComboBox::setText(std::string t) {
  // Without an edit part, the text selects the first entry that matches ignoring case. That goes
  // through setListIndex, so it raises Click and not Change; with no match it throws.
  if (!editable()) {
    int i = -1;
    for (int k = 0; k < listCount() && i < 0; ++k)
      if (iequal(items_[static_cast<std::size_t>(k)], t)) i = k;
    if (i < 0) throw ControlError("'Text' property is read-only (" + window().name() + "." + name() + ")");
    setListIndex(i);
    return;
  }
  if (t == text_) return;
  text_ = std::move(t);
  // Typed text that differs from the selected entry clears the selection.
  if (listIndex_ >= 0 && items_[static_cast<std::size_t>(listIndex_)] != text_) {
    listIndex_ = -1;
    notify(Property::ListIndex);
  }
  notify(Property::Text);
  raise(Event::Change);
}

void ComboBox::userClick() {
  // A click alone cannot choose an entry, so the user must set a value instead.
  throw ControlError("pick an entry of the combo box " + window().name() + "." + name());
}

void ComboBox::userSet(std::string_view value) {
  if (editable()) return setText(std::string(value));
  // Entry lookup here is case-sensitive through findItem, unlike setText's case-insensitive match.
  int i = findItem(value);
  if (i < 0) throw ControlError("the combo box " + window().name() + "." + name() + " has no entry \"" +
                                std::string(value) + "\"");
  // pick raises Click even when the entry was already selected.
  pick(i);
}

ListBox::ListBox(Window& w, Container* p, std::string name) : ListControl(w, p, std::move(name), ControlKind::ListBox) {
  setBackColor(colors::WindowBackground);
  setForeColor(colors::WindowText);
}
void ListBox::userClick() {
  throw ControlError("pick an entry of the list box " + window().name() + "." + name());
}
void ListBox::userSet(std::string_view value) {
  // The user must name an entry exactly, letter case included.
  int i = findItem(value);
  if (i < 0) throw ControlError("the list box " + window().name() + "." + name() + " has no entry \"" +
                                std::string(value) + "\"");
  pick(i);
}

// ---------------------------------------------------------------- ScrollBar

ScrollBar::ScrollBar(Window& w, Container* p, std::string name, bool vertical)
    : Control(w, p, std::move(name), vertical ? ControlKind::VScrollBar : ControlKind::HScrollBar) {}

void ScrollBar::setValue(int v) {
  // The range may be reversed (min above max), and the value must lie between the two ends either
  // way. Example: with min 10 and max 0, 5 is accepted and 11 throws.
  if (v < std::min(min_, max_) || v > std::max(min_, max_)) throw invalidValue(*this);
  if (v == value_) return;
  value_ = v;
  notify(Property::Value);
  raise(Event::Change);
}

void ScrollBar::clampValue() {
  int lo = std::min(min_, max_), hi = std::max(min_, max_);
  // After a range change, the value is pulled into the new range and reported like a set value.
  // Example: a value of 50 with setMax(20) becomes 20 and raises Change.
  int v = std::clamp(value_, lo, hi);
  if (v == value_) return;
  value_ = v;
  notify(Property::Value);
  raise(Event::Change);
}

void ScrollBar::setMax(int v) {
  // Range ends are limited to the signed 16-bit range.
  if (v < -32768 || v > 32767) throw invalidValue(*this);
  if (v == max_) return;
  max_ = v;
  notify(Property::Range);
  clampValue();
}
void ScrollBar::setRange(int lo, int hi) {
  if (lo < -32768 || lo > 32767 || hi < -32768 || hi > 32767) throw invalidValue(*this);
  // Range is notified before the value is clamped, so the Change handler sees the new range.
  if (lo == min_ && hi == max_) return;
  min_ = lo;
  max_ = hi;
  notify(Property::Range);
  clampValue();
}
void ScrollBar::setLargeChange(int v) {
  // The large step must be between 1 and 32767.
  if (v < 1 || v > 32767) throw invalidValue(*this);
  largeChange_ = v;
  notify(Property::Range);
}
void ScrollBar::userClick() {
  throw ControlError("set a value on the scroll bar " + window().name() + "." + name());
}
// The user's text is parsed as a 16-bit number, then range-checked by setValue.
void ScrollBar::userSet(std::string_view value) { setValue(parseInt(*this, value)); }

// ---------------------------------------------------------------- pictures, lines

PictureBox::PictureBox(Window& w, Container* p, std::string name) : Control(w, p, std::move(name), ControlKind::PictureBox) {}
// These setters store and notify without comparing the old value.
void PictureBox::setPicture(std::string path) { picture_ = std::move(path); notify(Property::Picture); }
void PictureBox::setAutoSize(bool a) { autoSize_ = a; notify(Property::Style); }
void PictureBox::setBorder(bool b) { border_ = b; notify(Property::Style); }

Image::Image(Window& w, Container* p, std::string name) : Control(w, p, std::move(name), ControlKind::Image) {}
void Image::setPicture(std::string path) { picture_ = std::move(path); notify(Property::Picture); }
// Notifies Style only when the stretch setting changes.
void Image::setStretch(bool s) { if (s != stretch_) { stretch_ = s; notify(Property::Style); } }

Line::Line(Window& w, Container* p, std::string name) : Control(w, p, std::move(name), ControlKind::Line) {
  // A line takes its color from its fore color, set here to window text.
  setForeColor(colors::WindowText);
}
void Line::setEnds(int x1, int y1, int x2, int y2) {
  x1_ = x1; y1_ = y1; x2_ = x2; y2_ = y2;
  // The geometry is the bounding box of the two ends. Example: (10,5)-(2,20) gives left 2, top 5,
  // width 8, height 15.
  setGeometry({std::min(x1, x2), std::min(y1, y2), std::abs(x2 - x1), std::abs(y2 - y1)});
  // Notified again because setGeometry stays silent when new ends share the same bounding box.
  notify(Property::Geometry);
}
void Line::setBorderWidth(int w) {
  // A width below 1 throws.
  if (w < 1) throw invalidValue(*this);
  borderWidth_ = w;
  notify(Property::Style);
}
void Line::setBorderStyle(LineStyle s) { borderStyle_ = s; notify(Property::Style); }
// A line rejects any user click.
void Line::userClick() { throw ControlError("a line takes no click (" + window().name() + "." + name() + ")"); }

// ---------------------------------------------------------------- drive, folder, file lists

namespace {
std::string currentFolder() {
  std::error_code ec;
  fs::path p = fs::current_path(ec);
  // Falls back to "/" when the current directory cannot be read.
  return ec ? std::string("/") : p.string();
}

// An existing folder as an absolute, normal path without a trailing separator.
std::string existingFolder(const Control& c, std::string_view folder) {
  // An empty path throws at once. Relative paths are resolved against the current directory, and
  // the result must be an existing directory.
  std::error_code ec;
  if (folder.empty()) throw ControlError("Path not found (" + c.window().name() + "." + c.name() + ")");
  fs::path p = fs::absolute(fs::path(folder), ec);
  if (ec || !fs::is_directory(p, ec))
    throw ControlError("Path not found: " + std::string(folder) + " (" + c.window().name() + "." + c.name() + ")");
  // weakly_canonical resolves links and dot parts. If it fails, the lexically normal absolute path
  // is used instead.
  fs::path canon = fs::weakly_canonical(p, ec);
  std::string s = (ec ? p.lexically_normal() : canon).string();
  while (s.size() > 1 && s.back() == '/') s.pop_back();
  return s;
}
}  // namespace

DriveListBox::DriveListBox(Window& w, Container* p, std::string name)
    : Control(w, p, std::move(name), ControlKind::DriveListBox) {
  // Keeps the default fore color and sets only the background.
  setBackColor(colors::WindowBackground);
}
void DriveListBox::setDrive(std::string_view pathOrDrive) {
  // Any absolute path is accepted, and only its root is kept: "/home/x" becomes "/". A relative or
  // empty path throws.
  fs::path p(pathOrDrive);
  if (pathOrDrive.empty() || !p.is_absolute())
    throw ControlError("Device unavailable: \"" + std::string(pathOrDrive) + "\" (" + window().name() + "." + name() + ")");
  std::string root = p.root_path().string();
  if (root == drive_) return;
  drive_ = root;
  notify(Property::Path);
  // Change is raised only when the root differs from the current drive.
  raise(Event::Change);
}
void DriveListBox::userSet(std::string_view value) { setDrive(value); }

DirListBox::DirListBox(Window& w, Container* p, std::string name)
    : Control(w, p, std::move(name), ControlKind::DirListBox), path_(currentFolder()) {
  // The folder list starts in the process's current folder.
  setBackColor(colors::WindowBackground);
}
void DirListBox::setPath(std::string_view folder) {
  // Paths are compared after normalization, so "a/" and "a" are the same folder and raise nothing.
  std::string p = existingFolder(*this, folder);
  if (p == path_) return;
  path_ = std::move(p);
  notify(Property::Path);
  raise(Event::Change);
}
std::vector<std::string> DirListBox::subfolders() const {
  std::vector<std::string> r;
  std::error_code ec;
  // An iteration error ends the listing quietly, giving the folders found so far.
  for (fs::directory_iterator it(path_, ec), end; !ec && it != end; it.increment(ec)) {
    std::string n = it->path().filename().string();
    std::error_code ec2;
    // Dot names and entries whose type cannot be read are skipped.
    if (!n.empty() && n[0] != '.' && it->is_directory(ec2)) r.push_back(n);
  }
  // Sorts ignoring case by comparing lowercased copies.
  std::sort(r.begin(), r.end(), [](const std::string& a, const std::string& b) { return lower(a) < lower(b); });
  return r;
}
void DirListBox::userSet(std::string_view value) { setPath(value); }

FileListBox::FileListBox(Window& w, Container* p, std::string name)
    : ListControl(w, p, std::move(name), ControlKind::FileListBox), path_(currentFolder()) {
  setBackColor(colors::WindowBackground);
  // The list is filled at construction from the starting folder.
  refresh();
}

bool FileListBox::patternMatches(std::string_view pattern, std::string_view fileName) {
  // The pattern is split at ';', each piece is trimmed of spaces, and empty pieces are skipped.
  // Example: "*.txt; *.md" is tried as "*.txt", then "*.md".
  std::size_t start = 0;
  while (start <= pattern.size()) {
    std::size_t end = pattern.find(';', start);
    if (end == std::string_view::npos) end = pattern.size();
    std::string_view one = pattern.substr(start, end - start);
    while (!one.empty() && one.front() == ' ') one.remove_prefix(1);
    while (!one.empty() && one.back() == ' ') one.remove_suffix(1);
    if (!one.empty()) {
      // "*.*" matches every name, including names without a dot.
      if (one == "*.*" || wildcard(one, fileName)) return true;
      // "*.xls" also lists "book.xlsx": the short name of a long extension
      // keeps its first three letters.
      std::size_t dot = one.rfind('.');
      // The extension counts only when the piece has a dot.
      std::string_view ext = dot == std::string_view::npos ? std::string_view() : one.substr(dot + 1);
      std::size_t fdot = fileName.rfind('.');
      if (ext.size() == 3 && ext.find_first_of("*?") == std::string_view::npos && fdot != std::string_view::npos &&
          fileName.size() - fdot - 1 > 3) {
        // Example: "*.xls" against "book.xlsx" gives fdot 4, and 9-4-1 = 4 > 3, so "book.xls" is
        // tried and matches.
        std::string shortName = std::string(fileName.substr(0, fdot + 4));
        if (wildcard(one, shortName)) return true;
      }
    }
    // A trailing ';' leaves an empty final piece, which is skipped. start then passes size() and
    // the loop ends.
    start = end + 1;
  }
  return false;
}

void FileListBox::refresh() {
  std::vector<std::string> files;
  std::error_code ec;
  // Lists only non-directory entries without a leading dot whose names match the pattern. When a
  // filter is set, it must accept the path too.
  for (fs::directory_iterator it(path_, ec), end; !ec && it != end; it.increment(ec)) {
    std::string n = it->path().filename().string();
    std::error_code ec2;
    if (n.empty() || n[0] == '.' || it->is_directory(ec2)) continue;
    if (patternMatches(pattern_, n) && (!filter_ || filter_(it->path()))) files.push_back(n);
  }
  std::sort(files.begin(), files.end(), [](const std::string& a, const std::string& b) { return lower(a) < lower(b); });
  // setItems clears the selection and raises no Click.
  setItems(std::move(files));
}

void FileListBox::setPath(std::string_view folder) {
  std::string p = existingFolder(*this, folder);
  if (p == path_) return;
  path_ = std::move(p);
  // The list is refreshed before the notification and event, so PathChange handlers see the new
  // files.
  refresh();
  notify(Property::Path);
  raise(Event::PathChange);
}

void FileListBox::setPattern(std::string p) {
  if (p == pattern_) return;
  pattern_ = std::move(p);
  // Refreshed before PatternChange for the same reason.
  refresh();
  notify(Property::Pattern);
  raise(Event::PatternChange);
}

void FileListBox::setFilter(Filter f, Refusal why) {
  // The filter takes effect at once through refresh. The refusal callback is kept only for
  // whyNotListed.
  filter_ = std::move(f);
  why_ = std::move(why);
  refresh();
}

std::string FileListBox::whyNotListed(std::string_view fileName) const {
  const fs::path file = fs::path(path_) / std::string(fileName);
  std::error_code ec;
  // Explains only a refusal by the filter. It returns empty when there is no filter, the pattern
  // does not match, the file is not a regular file, or the filter accepts it.
  if (!filter_ || !patternMatches(pattern_, fileName) || !fs::is_regular_file(file, ec) || filter_(file)) return {};
  const std::string why = why_ ? why_(file) : std::string();
  // The callback's text follows "it "; an empty reason gives the generic sentence.
  return why.empty() ? "the list does not offer it" : "it " + why;
}

void FileListBox::userClick() {
  // A click alone cannot choose a file, so the user must set a value instead.
  throw ControlError("pick a file of the file list " + window().name() + "." + name());
}
void FileListBox::userSet(std::string_view value) {
  // The file name must match an entry exactly, letter case included.
  int i = findItem(value);
  if (i < 0) throw ControlError("the file list " + window().name() + "." + name() + " shows no file \"" +
                                std::string(value) + "\"");
  pick(i);
}

// ---------------------------------------------------------------- menus

MenuItem::MenuItem(Window& w, MenuItem* parent, std::string name, std::string caption)
    : window_(w), parent_(parent), name_(std::move(name)), caption_(std::move(caption)) {}

MenuItem& MenuItem::add(std::string name, std::string caption) {
  // The new item is registered in the window's name table, which controls and menus share.
  items_.push_back(std::make_unique<MenuItem>(window_, this, std::move(name), std::move(caption)));
  window_.registerMenu(*items_.back());
  notify(Property::Children);
  return *items_.back();
}

void MenuItem::notify(Property p) {
  // Mirrors Control::notify: before load, menu changes are only stored.
  if (window_.loaded()) window_.application().frontEnd().menuChanged(*this, p);
}
void MenuItem::setCaption(std::string c) { if (c != caption_) { caption_ = std::move(c); notify(Property::Caption); } }
void MenuItem::setChecked(bool c) { if (c != checked_) { checked_ = c; notify(Property::Checked); } }
void MenuItem::setEnabled(bool e) { if (e != enabled_) { enabled_ = e; notify(Property::Enabled); } }
void MenuItem::setVisible(bool v) { if (v != visible_) { visible_ = v; notify(Property::Visible); } }
void MenuItem::setShortcut(std::string s) { if (s != shortcut_) { shortcut_ = std::move(s); notify(Property::Shortcut); } }

// Does nothing without a handler or during design. The handler is copied before dispatch, as in
// Control::raise.
void MenuItem::click() {
  if (!handler_ || window_.designing()) return;
  Handler h = handler_;
  window_.application().dispatch(window_.name() + "." + name_ + " Click", h);
}

bool MenuItem::reachable() const {
  // Reachable only if the item and every ancestor up to the menu bar are visible and enabled.
  for (const MenuItem* m = this; m; m = m->parent_)
    if (!m->visible_ || !m->enabled_) return false;
  return true;
}

void MenuItem::choose() {
  // The chain is checked from this item outward, with hidden checked before disabled for each
  // item. The first failure throws, naming that item.
  for (const MenuItem* m = this; m; m = m->parent_) {
    if (!m->visible_) throw ControlError("the menu " + window_.name() + "." + m->name_ + " is hidden");
    if (!m->enabled_) throw ControlError("the menu " + window_.name() + "." + m->name_ + " is disabled");
  }
  click();
}

// ---------------------------------------------------------------- Window

Window::Window(std::string name, Application& app) : app_(app), name_(std::move(name)) {
  // The caption defaults to the window's name, and the window registers itself with its
  // application.
  caption_ = name_;
  app_.registerWindow(this);
}
// Uses the application returned by ui::app().
Window::Window(std::string name) : Window(std::move(name), ui::app()) {}

Window::~Window() {
  // Destruction removes the window from the modal stack and from the application's registry.
  app_.popModal(this);
  app_.unregisterWindow(this);
}

FrontEnd& Window::surfaceFrontEnd() const { return app_.frontEnd(); }
// print and cls on the window report a Surface change.
void Window::surfaceChanged() { notify(Property::Surface); }
void Window::notify(Property p) {
  if (loaded_) app_.frontEnd().windowChanged(*this, p);
}

void Window::adopt(std::unique_ptr<Control> c, Rect geometry) {
  // Control and menu names share one namespace per window, and a duplicate of either throws.
  if (byName_.count(c->name()) || menusByName_.count(c->name()))
    throw NoSuchControl("window " + name_ + " has a control named " + c->name() + " already");
  // The geometry is set before registration. The parent's child list gets a raw pointer, while
  // controls_ keeps ownership.
  c->setGeometry(geometry);
  byName_.emplace(c->name(), c.get());
  c->parent().children_.push_back(c.get());
  controls_.push_back(std::move(c));
  // While loaded, the front end is told of the new control through a Children notification.
  if (loaded_) app_.frontEnd().controlChanged(*controls_.back(), Property::Children);
}

Line& Window::addLine(std::string name, int x1, int y1, int x2, int y2, Container* parent) {
  Line& l = add<Line>(std::move(name), parent);
  // The ends are set after adding, and the line's geometry comes from them.
  l.setEnds(x1, y1, x2, y2);
  return l;
}

ScrollBar& Window::addScrollBar(std::string name, bool vertical, Container* parent, Rect geometry) {
  // A null parent places the scroll bar directly in the window.
  auto c = std::make_unique<ScrollBar>(*this, parent ? parent : this, std::move(name), vertical);
  ScrollBar& ref = *c;
  adopt(std::move(c), geometry);
  return ref;
}

void Window::registerMenu(MenuItem& m) {
  // Uses the same duplicate check as adopt.
  if (byName_.count(m.name()) || menusByName_.count(m.name()))
    throw NoSuchControl("window " + name_ + " has a control named " + m.name() + " already");
  menusByName_.emplace(m.name(), &m);
}

MenuItem& Window::addMenu(std::string name, std::string caption) {
  menuBar_.push_back(std::make_unique<MenuItem>(*this, nullptr, std::move(name), std::move(caption)));
  registerMenu(*menuBar_.back());
  // A new top-level menu is reported as a Children change of the window.
  notify(Property::Children);
  return *menuBar_.back();
}

Control* Window::findControl(std::string_view name) {
  auto it = byName_.find(name);
  return it == byName_.end() ? nullptr : it->second;
}
Control& Window::control(std::string_view name) {
  // A lookup on an unloaded window loads it first, so the design function has created its
  // controls.
  load();
  if (Control* c = findControl(name)) return *c;
  throw NoSuchControl("window " + name_ + " has no control " + std::string(name));
}
MenuItem* Window::findMenu(std::string_view name) {
  auto it = menusByName_.find(name);
  return it == menusByName_.end() ? nullptr : it->second;
}
MenuItem& Window::menu(std::string_view name) {
  // Menus are looked up the same way, loading the window first.
  load();
  if (MenuItem* m = findMenu(name)) return *m;
  throw NoSuchControl("window " + name_ + " has no menu " + std::string(name));
}

void Window::discardContent() {
  // Clears every container's child list before ownership moves, so no list keeps pointers into
  // controls_.
  for (auto& c : controls_) {
    if (auto* k = dynamic_cast<Container*>(c.get())) k->children_.clear();
  }
  children_.clear();
  byName_.clear();
  menusByName_.clear();
  focused_ = nullptr;
  clearSurface();
  // Ownership of the controls and menus goes to the application's bury instead of destroying them
  // here.
  app_.bury(std::move(controls_), std::move(menuBar_));
  // A moved-from vector is valid but unspecified, and clear makes it empty.
  controls_.clear();
  menuBar_.clear();
}

void Window::load() {
  // A call made from inside the design function returns at once, because designing_ is set.
  if (loaded_ || designing_) return;
  discardContent();
  designing_ = true;
  try {
    if (design_) design_(*this);
  } catch (...) {
    designing_ = false;
    // If design throws, whatever it built is discarded and the window stays unloaded.
    discardContent();
    throw;
  }
  designing_ = false;
  loaded_ = true;
  // The front end learns of the window before Form Load runs, and the handler is copied before
  // dispatch.
  app_.frontEnd().windowLoaded(*this);
  if (onLoad_) {
    Handler h = onLoad_;
    app_.dispatch(name_ + ".Form Load", h);
  }
}

void Window::show(Modality m) {
  load();
  // The Form Load handler may have unloaded the window, in which case nothing is shown.
  if (!loaded_) return;  // Form Load unloaded it again
  if (m == Modality::Modal) {
    // A window already shown without modality cannot become modal, and a modal window shown again
    // returns at once.
    if (visible_ && !modal_)
      throw ControlError("Form already displayed; can't show modally (" + name_ + ")");
    if (visible_ && modal_) return;
    modal_ = true;
    visible_ = true;
    notify(Property::Visible);
    app_.pushModal(this);
    try {
      // runModal is called while the window is on the application's modal stack. The window is
      // taken off the stack on both normal return and exception.
      app_.frontEnd().runModal(*this);
    } catch (...) {
      app_.popModal(this);
      modal_ = false;
      throw;
    }
    app_.popModal(this);
    modal_ = false;
    return;
  }
  // Showing without modality only sets the window visible.
  if (visible_) return;
  visible_ = true;
  notify(Property::Visible);
}

void Window::hide() {
  // Hiding an unloaded window loads it first.
  load();
  if (!visible_) return;
  visible_ = false;
  notify(Property::Visible);
  // A hidden window is removed from the modal stack.
  app_.popModal(this);
}

bool Window::unload() {
  if (!loaded_) return true;
  // The handler may set cancel to keep the window loaded, or may unload the window itself.
  if (onUnload_) {
    bool cancel = false;
    std::function<void(bool&)> h = onUnload_;
    app_.dispatch(name_ + ".Form Unload", [&] { h(cancel); });
    if (cancel) return false;
    if (!loaded_) return true;  // the handler unloaded the window itself
  }
  if (visible_) {
    visible_ = false;
    notify(Property::Visible);
  }
  app_.popModal(this);
  // loaded_ is cleared before windowUnloaded, and the content is discarded last.
  loaded_ = false;
  app_.frontEnd().windowUnloaded(*this);
  discardContent();
  return true;
}

const std::string& Window::caption() {
  // Reading the caption does not load the window.
  return caption_;
}
void Window::setCaption(std::string c) {
  // Setting the caption loads the window first.
  load();
  if (c == caption_) return;
  caption_ = std::move(c);
  notify(Property::Caption);
}
void Window::setGeometry(const Rect& r) { if (r != geometry_) { geometry_ = r; notify(Property::Geometry); } }
// These setters notify even when the value is unchanged.
void Window::setBorderStyle(BorderStyle b) { borderStyle_ = b; notify(Property::Style); }
void Window::setButtons(bool min, bool max) { minButton_ = min; maxButton_ = max; notify(Property::Style); }
void Window::setStartPosition(StartPosition p) { startPosition_ = p; notify(Property::Style); }
void Window::setFont(const Font& f) { if (f != font_) { font_ = f; notify(Property::Font); } }
void Window::setBackColor(Color c) { if (c != backColor_) { backColor_ = c; notify(Property::Colors); } }
void Window::setForeColor(Color c) { if (c != foreColor_) { foreColor_ = c; notify(Property::Colors); } }
// Icon and picture paths are stored and notified without comparison.
void Window::setIcon(std::string path) { icon_ = std::move(path); notify(Property::Picture); }
void Window::setPicture(std::string path) { picture_ = std::move(path); notify(Property::Picture); }

}  // namespace peltrix::ui
