/*
 * Decides how one item's local record and remote state resolve into a Step, and answers the small
 * equality and ordering questions around that decision. chooseStep settles dirty records first,
 * then clean ones the caller uses, then items left without a usable record. Its test for equal
 * files is the one both equality operators use. No state is kept between calls, and times are
 * compared purely as text, so both sides must write them in one sortable format.
 */
#include "TracemarkCore/sync/SyncPlan.h"

#include "TracemarkCore/platform/OptionalText.h"

namespace tracemark::SyncPlan {

bool sameFiles(const Files& a, const Files& b) {
  // The loop tests only the end of a, so equal sizes also keep y from running past the end of b.
  if (a.size() != b.size()) return false;
  // Both maps are in canonical name order, so equal maps line up entry by entry.
  for (auto x = a.begin(), y = b.begin(); x != a.end(); ++x, ++y) {
    if (!Text::canonicallyEqual(x->first, y->first) ||
        !Text::canonicallyEqual(x->second, y->second)) {
      return false;
    }
  }
  return true;
}

bool Local::equals(const Local& a, const Local& b) {
  return a.rev == b.rev && sameFiles(a.files, b.files) && Text::canonicallyEqual(a.at, b.at) &&
         a.dirty == b.dirty && a.deleted == b.deleted &&
         Text::canonicallyEqualOptional(a.origin, b.origin) && a.absent == b.absent &&
         Text::canonicallyEqualOptional(a.content, b.content);
}

bool Remote::equals(const Remote& a, const Remote& b) {
  return Text::canonicallyEqual(a.id, b.id) && a.rev == b.rev &&
         Text::canonicallyEqual(a.at, b.at) && Text::canonicallyEqual(a.mac, b.mac) &&
         a.deleted == b.deleted && sameFiles(a.files, b.files);
}

Step chooseStep(const std::optional<Local>& local, bool useLocal, const Remote& remote,
                bool fetchNew) {
  // A dirty record is settled here whatever useLocal says.
  if (local && local->dirty) {
    // canonicalCompare is zero for equivalent texts, so "before" implies "differs".
    const bool older = Text::canonicalCompare(local->at, remote.at) < 0;
    // A tie in time pushes, as does a newer local change facing a remote deletion.
    if (!older) return Step::push;
    if (!remote.deleted) return local->deleted ? Step::download : Step::trashLocalThenDownload;
    return local->deleted ? Step::note : Step::trashLocal;
  }
  if (local && useLocal) {
    if (remote.deleted) return Step::trashLocal;
    // A differing rev or at alone transfers nothing.
    return sameFiles(local->files, remote.files) ? Step::note : Step::download;
  }
  if (remote.deleted) return Step::skip;
  return fetchNew ? Step::download : Step::skip;
}

bool isAfter(std::string_view at, const std::optional<std::string>& other) {
  return !other || Text::canonicalCompare(*other, at) < 0;
}

bool originMatches(const std::optional<std::string>& origin, const TextSet& devices,
                   std::string_view thisDevice) {
  // An absent origin counts as this device, so it fails a non-empty devices that omits this
  // device.
  const std::string_view from = origin ? std::string_view(*origin) : thisDevice;
  if (devices.empty()) return Text::canonicallyEqual(from, thisDevice);
  return devices.count(std::string(from)) > 0;
}

bool originOrContentDiffers(const std::optional<std::string>& origin, std::string_view device,
                            const std::optional<std::string>& content,
                            const std::optional<std::string>& otherContent) {
  if (origin && !Text::canonicallyEqual(*origin, device)) return true;
  return content && otherContent && !Text::canonicallyEqual(*content, *otherContent);
}

}  // namespace tracemark::SyncPlan
