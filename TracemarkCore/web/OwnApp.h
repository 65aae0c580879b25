// Screenshots of the product itself, which may go to the project that
// collects feedback about it: whether a shot shows the product (by the bundle
// identifier or name of the application in it), whether to ask, file it
// without asking or leave it, and the texts of that question.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "TracemarkCore/platform/Date.h"
#include "TracemarkCore/platform/ServiceSettings.h"
#include "TracemarkCore/web/SiteRoute.h"

namespace tracemark::SiteRoute::OwnApp {

enum class Decision { none, ask, draft };

// The product's identifiers, lower case: its bundle identifier (whose "."
// extensions name parts of the app), the prototype build's bundle identifier
// and the Windows executable's file name.
inline constexpr std::array<std::string_view, 3> ownIdentifiers = {
    ServiceSettings::bundleIdentifier, ServiceSettings::prototypeBundleIdentifier,
    ServiceSettings::windowsExecutable};

// The least score at which a shot counts as showing the product.
inline constexpr double threshold = 0.5;

// Where a "Keep here" answer is remembered in Memory::kept: the service's web
// host, a key no site of a routed page collides with in practice.
inline constexpr std::string_view memoryKey = ServiceSettings::webHost;

inline constexpr std::string_view title = "This is a screenshot of Mellowcap\u2122.";
inline constexpr std::string_view question = "Send it to Mellowcap Feedback?";
inline constexpr std::string_view sendLabel = "Send to Feedback";
inline constexpr std::string_view keepLabel = "Keep here";
inline constexpr std::string_view alwaysLabel =
    "Always put Mellowcap\u2122 screenshots in Feedback";
inline constexpr std::string_view dontAskLabel = "Don\u2019t ask me again";
inline constexpr std::string_view stayNote =
    "Screenshots of Mellowcap\u2122 stay where you take them. Settings, General turns the "
    "question back on.";
inline constexpr std::string_view quietNote =
    "Mellowcap\u2122 won\u2019t ask again. Turn it back on in Settings \u203a General.";

// The shot and what the app knows about it.
struct Shot {
  std::optional<std::string> bundle;   // bundle identifier of the application shown
  std::optional<std::string> app;      // that application's name
  std::optional<double> score;         // how surely the shot shows the product
  std::optional<std::string> current;  // the project the shot is in now
};

// The user's and the app's standing choices.
struct Settings {
  std::optional<std::string> feedback;  // the feedback project, if there is one
  bool skip = false;                    // the app has its own reason not to ask
  bool always = false;                  // put such shots into feedback without asking
  bool dontAsk = false;                 // never ask
};

// True when the shot shows the product. A bundle identifier decides alone:
// lower-cased, one of ownIdentifiers or the app's identifier followed by ".".
// Without one, the name trimmed of blanks must be "Mellowcap" or
// "Mellowcap™" or begin with "Mellowcap " (case respected). False when both
// are absent.
bool isOwnApp(const std::optional<std::string>& bundle, const std::optional<std::string>& app);

// none unless the shot shows the product, its score (when given) is at least
// `threshold` (NaN is below), a feedback project exists, `skip` is off and the
// shot is not in that project already; then draft when `always` is set, none
// when `dontAsk` is set or an unexpired "Keep here" lies under memoryKey, else
// ask. Only memory.kept is read.
Decision decide(const Shot& shot, const Settings& settings, const Memory& memory, Date now);

}  // namespace tracemark::SiteRoute::OwnApp
