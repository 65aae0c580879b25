// Joining pieces of text into one string with a single allocation. Messages
// built as chains of operator+ allocate at every step, and g++ 12 warns
// falsely (-Wrestrict) on `"literal" + std::string` once inlined.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

namespace tracemark::Text {

// The pieces one after another.
inline std::string concat(std::initializer_list<std::string_view> pieces) {
  size_t size = 0;
  for (std::string_view piece : pieces) size += piece.size();
  std::string out;
  out.reserve(size);
  for (std::string_view piece : pieces) out.append(piece);
  return out;
}

}  // namespace tracemark::Text
