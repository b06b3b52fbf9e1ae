// Telling the user, without asking anything: where a save went (notify), and
// what to do next when a program ends before its work starts (reportNotice).
// Headless both go to the standard streams; a desktop front end shows them in
// a box as well (it sets noticeShower while it runs).
#pragma once

#include <functional>
#include <iostream>
#include <string_view>

#include "ui/frontend.h"

namespace peltrix::ui {

// The desktop's box: `ending` (reportNotice) waits for the user's OK in front
// of every window; otherwise (notify) the box needs no answer.
using NoticeShower = std::function<void(std::string_view text, std::string_view title, bool ending)>;
inline NoticeShower& noticeShower() {
  static NoticeShower shower;
  return shower;
}

// On standard output, and on a desktop in a box that needs no answer.
inline void notify(std::string_view text, std::string_view title) {
  std::cout << text << '\n' << std::flush;
  if (noticeShower()) noticeShower()(text, app().boxTitle(title), false);
}

// The program ends before its work starts and says what to do next: on a
// desktop in one box in front of every window, titled `title`; headless as a
// failure (standard error).
inline void reportNotice(std::string_view text, std::string_view title) {
  if (noticeShower()) {
    std::cerr << text << '\n' << std::flush;
    noticeShower()(text, app().boxTitle(title), true);
  } else {
    app().frontEnd().reportFailure(text);
  }
}

}  // namespace peltrix::ui
