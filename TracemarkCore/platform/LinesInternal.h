// The step under the line splitting of Lines that its tests reach directly.
// Not part of the library's interface.
#pragma once

#include <cstddef>
#include <string_view>

namespace tracemark::LinesInternal {

// The length in bytes of the line break that begins at byte `i` of `text`
// (2 for CR LF, which is one break), or 0 when none does or `i` is past the end.
size_t breakLength(std::string_view text, size_t i);

}  // namespace tracemark::LinesInternal
