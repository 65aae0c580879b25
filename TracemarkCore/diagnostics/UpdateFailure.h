// Which failed update attempts are worth a problem report: failures that
// only mean there is nothing to install, that the user stopped or postponed
// the installation, or that the Mac is offline are dropped; everything else
// is reported. Also holds the hang threshold published for the app.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace tracemark {

namespace UpdateFailure {

// The update framework's error domain and the system's URL error domain.
inline constexpr std::string_view updateErrorDomain = "SUSparkleErrorDomain";
inline constexpr std::string_view urlErrorDomain = "NSURLErrorDomain";

// Codes of the update framework's domain that are no failure of ours: no
// update available, installation cancelled, installation postponed by the
// user.
inline constexpr std::array<int64_t, 3> ignoredUpdateCodes = {1001, 4007, 4008};

// Codes of the URL error domain that mean the Mac is offline or may not use
// the network: timed out, host not found, cannot connect, connection lost,
// DNS lookup failed, not connected, roaming off, data use not allowed.
inline constexpr std::array<int64_t, 8> offlineCodes = {-1001, -1003, -1004, -1005,
                                                        -1006, -1009, -1018, -1020};

// True when a failed update (error `domain` and `code`, wrapping the error
// `underlyingDomain`/`underlyingCode` when there is one) should be reported.
// False for an ignored update code in the update framework's domain, for an
// offline code in the URL domain, and for any failure whose underlying error
// is an offline URL error; true otherwise, an absent underlying error or
// code included. Domains compare as exact, case-sensitive texts, and each
// code set counts only in its own domain. Only one level of wrapping is
// looked at.
bool shouldReport(std::string_view domain, int64_t code,
                  std::optional<std::string_view> underlyingDomain,
                  std::optional<int64_t> underlyingCode);

}  // namespace UpdateFailure

namespace HangRule {

// Seconds without a response after which the app counts itself hung. The
// library reads it nowhere; it is the app's.
inline constexpr double threshold = 5.0;

}  // namespace HangRule

}  // namespace tracemark
