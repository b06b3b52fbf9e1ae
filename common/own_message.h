// The program's own messages with the names they mention filled in.
#pragma once

#include <string>
#include <string_view>
#include <utility>

namespace peltrix {

// One of the program's own messages (RunState::Messages) with "%1" and "%2"
// replaced by the names given.
inline std::string ownMessage(std::string text, std::string_view first, std::string_view second = {}) {
  for (const auto& [mark, value] : {std::pair<std::string_view, std::string_view>{"%1", first}, {"%2", second}})
    if (const std::size_t at = text.find(mark); at != std::string::npos) text.replace(at, mark.size(), value);
  return text;
}

}  // namespace peltrix
