// The icon of a project's web site: the icon files a page declares in its
// <link> tags and the two conventional icons at the site's root, ranked by the
// pixel size they are likely to have, best first. The app fetches them in that
// order; nothing here fetches. Pages are untrusted HTML: reading one takes time
// linear in its length, and every candidate is an http or https address.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tracemark::SiteIcon {

struct Candidate {
  std::string url;   // absolute, scheme http or https
  int64_t size = 0;  // the largest pixel size declared; 0 for none and for fallbacks
  std::string rel;   // the link's rel, lower-cased; "<rel> fallback" for a fallback

  // Same address text, same size, canonically equal rel.
  friend bool operator==(const Candidate& a, const Candidate& b);
};

// The conventional icons at a site's root, tried when a page declares none
// better, in this order.
struct Fallback {
  std::string_view path;  // resolved against the site's root
  std::string_view rel;   // followed by " fallback" in the candidate
};
inline constexpr std::array<Fallback, 2> fallbacks = {{
    {.path = "apple-touch-icon.png", .rel = "apple-touch-icon"},
    {.path = "favicon.ico", .rel = "icon"},
}};

// What a candidate is likely to measure, in pixels, when it declares no size
// (or "any"), and the most it counts for.
inline constexpr int64_t anySize = 512;        // sizes="any"
inline constexpr int64_t touchIconSize = 180;  // apple-touch-icon without sizes
inline constexpr int64_t svgSize = 512;        // a vector icon without sizes
inline constexpr int64_t icoSize = 32;         // a .ico without sizes
inline constexpr int64_t otherSize = 24;       // any other icon without sizes
inline constexpr int64_t svgCap = 150;         // vector icons draw poorly when small
inline constexpr int64_t sizeCap = 512;
inline constexpr int64_t fallbackPenalty = 8;  // a declared icon wins a tie

// The most icon links of a page that give candidates, the first in page
// order: real pages declare a few dozen at most.
inline constexpr size_t mostDeclared = 256;
// The longest icon address a link gives, in bytes: the shortest URI that RFC
// 9110 asks every sender and recipient to support.
inline constexpr size_t longestAddress = 8000;

// The icons `html` declares and the two fallbacks, ranked by score. A link
// tag counts where HTML reads one: in the page's text, not inside a comment,
// inside another tag (a quoted attribute value holds "<!--" and "<link" as
// text), inside an element whose content is text up to its end tag (script,
// style, title, textarea, xmp, iframe, noembed, noframes, noscript) or after
// a plaintext start tag; it ends at its first ">" outside quoted values, and
// one the page never closes is none. In a script, after "<!--" a "<script"
// start opens a nested part in which "</script>" ends only that part, and
// "-->" ends both (the old guard around document.write calls). Only tab, line
// feed, form feed, carriage return and space separate a tag's name and
// attributes: any other space belongs to the name or value it stands in. A
// link counts when its rel has a space-separated piece ending in "icon" and
// no "mask", and its href (references decoded, trimmed of blanks, not empty)
// resolves against `pageURL` to an http or https address. Addresses resolve
// against `pageURL` even when the page names a <base href>.
// Only the first mostDeclared links that give candidates count; a link whose
// address is longer than longestAddress bytes gives none. A fallback is left
// out when a candidate has its address already, or when the page's root is
// not http or https; neither limit applies to the fallbacks. Empty when
// `pageURL` is not absolute. Takes time linear in the lengths of `html` and
// `pageURL`, and holds at most mostDeclared candidates of longestAddress
// bytes beside the fallbacks.
std::vector<Candidate> candidates(std::string_view html, std::string_view pageURL);

// The value of attribute `name` (ASCII letter case ignored) in the text of one
// tag: the first attribute of that name written with "=" and a value, quoted
// or not, with character references (&amp;, &#38; ...) decoded; untrimmed and
// in its own case. A name counts only where an attribute begins, never inside
// another attribute's name or value; attributes are separated by the five
// ASCII white-space characters only. Absent when there is none.
[[nodiscard]] std::optional<std::string> attribute(std::string_view name, std::string_view tag);

// The largest size declared in a sizes attribute: anySize when it holds "any"
// in any letter case, else the largest width of its space-separated entries
// ("16x16 32x32" gives 32), 0 when it is absent or none can be read.
int64_t largestSize(const std::optional<std::string>& sizes);

// The candidate's effective size: its declared size, or the likely size
// above; at most svgCap for an ".svg" path, sizeCap otherwise; less
// fallbackPenalty for a fallback. Saturates rather than overflowing.
int64_t score(const Candidate& candidate);

// The candidates by score, highest first, equal scores in their given order.
std::vector<Candidate> ranked(std::vector<Candidate> candidates);

}  // namespace tracemark::SiteIcon
