// Feeds arbitrary text to the reader of the browsers' window records and to
// the matcher that consumes them; every record read must describe a real,
// finite window.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "TracemarkCore/capture/ShotWindow.h"
#include "fuzz/FuzzCheck.h"

using tracemark::fuzz::check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tracemark;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::vector<ShotWindow::BrowserWindow> windows = ShotWindow::browserWindows(text);
  for (const ShotWindow::BrowserWindow& w : windows) {
    check(std::isfinite(w.bounds.origin.x) && std::isfinite(w.bounds.origin.y));
    check(w.bounds.size.width > 0 && w.bounds.size.height > 0);
  }
  const std::optional<ShotWindow::BrowserWindow> one = ShotWindow::BrowserWindow::parse(text);
  if (one) check(one->bounds.size.width > 0 && one->bounds.size.height > 0);

  const std::optional<std::string> title =
      windows.empty() ? std::nullopt : std::optional<std::string>(windows.back().title);
  const Rect capture = windows.empty() ? Rect(0, 0, 100, 100) : windows.front().bounds;
  const std::optional<ShotWindow::BrowserWindow> match =
      ShotWindow::matchBrowser(windows, title, capture);
  check(!match || !windows.empty());
  ShotWindow::normalizedTitle(text);
  return 0;
}
