/*
 * Answers questions about a push-to-talk key from two constant tables. kRawValues pairs each case
 * with its stored name and serves both directions as well as JSON decoding, while kFacts is
 * indexed by the case's position. A new case therefore needs a row in both.
 */
#include "TracemarkCore/input/TalkKey.h"

#include "TracemarkCore/input/Keys.h"
#include "TracemarkCore/json/JsonEnum.h"

namespace tracemark {
namespace {

constexpr Json::EnumCase<TalkKey> kRawValues[] = {{TalkKey::control, "control"},
                                                  {TalkKey::rightOption, "rightOption"},
                                                  {TalkKey::rightCommand, "rightCommand"}};

// What the app shows and watches for one key, in the order of the cases.
struct Facts {
  std::string_view title;
  std::string_view symbol;
  // A view, not a copy: the arrays it points to need static storage, as the constants below have.
  std::span<const uint16_t> keyCodes;
  uint64_t deviceMask;
};

constexpr uint16_t kControlCodes[] = {Keys::control, Keys::rightControl};
constexpr uint16_t kRightOptionCodes[] = {Keys::rightOption};
constexpr uint16_t kRightCommandCodes[] = {Keys::rightCommand};

// Rows must follow the enum's order, since nothing in a row names its key.
constexpr Facts kFacts[] = {
    {"Control", "\u2303", kControlCodes,
     Keys::DeviceMask::leftControl | Keys::DeviceMask::rightControl},
    {"Right Option", "right \u2325", kRightOptionCodes, Keys::DeviceMask::rightOption},
    {"Right Command", "right \u2318", kRightCommandCodes, Keys::DeviceMask::rightCommand},
};

// The cases count from 0, so rightCommand, 2, picks the third row.
const Facts& factsOf(TalkKey key) { return kFacts[static_cast<size_t>(key)]; }

}  // namespace

std::string_view TalkKeys::rawValue(TalkKey key) { return Json::enumName(key, kRawValues); }

std::optional<TalkKey> TalkKeys::fromRawValue(std::string_view text) {
  return Json::enumValue(text, kRawValues);
}

std::string_view TalkKeys::title(TalkKey key) { return factsOf(key).title; }

std::string_view TalkKeys::symbol(TalkKey key) { return factsOf(key).symbol; }

std::span<const uint16_t> TalkKeys::keyCodes(TalkKey key) { return factsOf(key).keyCodes; }

uint64_t TalkKeys::deviceMask(TalkKey key) { return factsOf(key).deviceMask; }

// Shares its table with rawValue, so the names written are the names accepted.
Outcome<TalkKey> Json::Codec<TalkKey>::decode(View value, const DecodeOptions&) {
  return decodeEnum(value, kRawValues);
}

}  // namespace tracemark
