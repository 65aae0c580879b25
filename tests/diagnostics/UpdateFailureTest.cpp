/*
 * Fixes which failures are reported, one table row for each mix of error domain, code and optional
 * underlying error. A row is dropped either for its own domain and code or for a URL error beneath
 * it, and what matches neither is reported.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "TracemarkCore/diagnostics/UpdateFailure.h"

namespace tracemark {
namespace {

// The spelling must match exactly: 1001 is dropped under this domain but reported under the same
// letters in capitals.
constexpr const char* kUpdate = "SUSparkleErrorDomain";
constexpr const char* kUrl = "NSURLErrorDomain";

TEST(UpdateFailureTest, DropsNothingToInstallAndOfflineFailures) {
  struct Case {
    const char* name;
    const char* domain;
    int64_t code;
    // Domain and code are optional separately, so a row can give a domain alone; without a code
    // nothing underneath matches and the failure is reported.
    std::optional<std::string_view> underlyingDomain;
    std::optional<int64_t> underlyingCode;
    bool report;
  } cases[] = {
      {"no update available", kUpdate, 1001, std::nullopt, std::nullopt, false},
      {"installation cancelled", kUpdate, 4007, std::nullopt, std::nullopt, false},
      {"authorised later", kUpdate, 4008, std::nullopt, std::nullopt, false},
      {"another update failure", kUpdate, 4005, std::nullopt, std::nullopt, true},
      {"offline underneath an update failure", kUpdate, 2001, kUrl, -1009, false},
      {"roaming off underneath", kUpdate, 2001, kUrl, -1018, false},
      {"another URL error underneath", kUpdate, 2001, kUrl, -1100, true},
      {"not connected", kUrl, -1009, std::nullopt, std::nullopt, false},
      {"timed out", kUrl, -1001, std::nullopt, std::nullopt, false},
      {"data use not allowed", kUrl, -1020, std::nullopt, std::nullopt, false},
      {"another URL error", kUrl, -1002, std::nullopt, std::nullopt, true},
      // Only URL errors are looked for underneath.
      {"an ignored update code underneath", kUpdate, 2001, kUpdate, 1001, true},
      {"a URL domain underneath without a code", kUpdate, 2001, kUrl, std::nullopt, true},
      // Each set counts only in its own domain.
      {"1001 in the URL domain", kUrl, 1001, std::nullopt, std::nullopt, true},
      {"-1001 in the update domain", kUpdate, -1001, std::nullopt, std::nullopt, true},
      {"the domain in other letter case", "SUSPARKLEERRORDOMAIN", 1001, std::nullopt, std::nullopt,
       true},
      // An offline URL error underneath drops even a failure of another domain.
      {"offline under another domain", "NSCocoaErrorDomain", 4, kUrl, -1009, false},
  };
  // With kUrl, -1009 is dropped both as the failure itself and underneath one, while 1001 with
  // kUpdate is dropped only as the failure itself.
  for (const Case& c : cases) {
    EXPECT_EQ(UpdateFailure::shouldReport(c.domain, c.code, c.underlyingDomain, c.underlyingCode),
              c.report)
        << c.name;
  }
}

}  // namespace
}  // namespace tracemark
