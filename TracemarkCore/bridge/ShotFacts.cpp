#include "TracemarkCore/bridge/ShotFacts.h"

#include <cmath>
#include <limits>
#include <utility>

#include "TracemarkCore/platform/Numbers.h"
#include "TracemarkCore/platform/OptionalText.h"
#include "TracemarkCore/platform/Text.h"

namespace tracemark::Bridge {
namespace {

// Half away from zero; NaN gives 0 and values past the 64-bit range stop at
// its ends, so no input reaches an undefined conversion.
int64_t pixelOf(double value) {
  if (std::isnan(value)) return 0;
  return Numbers::clampToInt64(Numbers::roundHalfAway(value), std::numeric_limits<int64_t>::min(),
                               std::numeric_limits<int64_t>::max());
}

}  // namespace

std::vector<int64_t> Placement::pixel(Point point) const {
  return {pixelOf((point.x - origin.x) * ratio), pixelOf((point.y - origin.y) * ratio)};
}

std::vector<int64_t> Placement::pixelRect(const Rect& rect) const {
  std::vector<int64_t> out = pixel(rect.origin);
  out.push_back(pixelOf(ratio * rect.width()));
  out.push_back(pixelOf(ratio * rect.height()));
  return out;
}

bool operator==(const Mark& a, const Mark& b) {
  return a.n == b.n && Text::canonicallyEqual(a.kind, b.kind) && a.shot == b.shot &&
         a.tip == b.tip && a.tail == b.tail && a.at == b.at && a.rect == b.rect &&
         Text::canonicallyEqualOptional(a.note, b.note);
}

bool operator==(const ShotFacts::Source& a, const ShotFacts::Source& b) {
  return Text::canonicallyEqualOptional(a.app, b.app) &&
         Text::canonicallyEqualOptional(a.window, b.window) &&
         Text::canonicallyEqualOptional(a.url, b.url) &&
         Text::canonicallyEqualOptional(a.page, b.page) &&
         Text::canonicallyEqualOptional(a.about, b.about);
}

bool operator==(const ShotFacts::Image& a, const ShotFacts::Image& b) {
  return a.width == b.width && a.height == b.height && a.shots == b.shots &&
         Text::canonicallyEqual(a.kind, b.kind);
}

bool operator==(const ShotFacts& a, const ShotFacts& b) {
  return Text::canonicallyEqual(a.id, b.id) && a.taken == b.taken && a.source == b.source &&
         a.sources == b.sources && a.image == b.image && a.marks == b.marks;
}

Json::EncodeOptions jsonTextOptions() {
  Json::EncodeOptions options;
  options.sortedKeys = true;
  options.escapeSlashes = false;
  options.dates = Json::DateStrategy::iso8601;
  return options;
}

std::string detail::textOrEmptyObject(Outcome<std::string> encoded) {
  if (!encoded.ok() || !Text::isValidUtf8(*encoded)) return "{}";
  return std::move(encoded).value();
}

}  // namespace tracemark::Bridge

namespace tracemark::Json {

Tree Codec<Bridge::Mark>::encode(const Bridge::Mark& mark, const EncodeOptions& options) {
  ObjectWriter out(options);
  out.required("n", mark.n);
  out.required("kind", mark.kind);
  out.optional("shot", mark.shot);
  out.optional("tip", mark.tip);
  out.optional("tail", mark.tail);
  out.optional("at", mark.at);
  out.optional("rect", mark.rect);
  out.optional("note", mark.note);
  return out.take();
}

Outcome<Bridge::Mark> Codec<Bridge::Mark>::decode(const Tree& value, const DecodeOptions& options) {
  ObjectReader in(value, options);
  Bridge::Mark mark;
  in.required("n", mark.n);
  in.required("kind", mark.kind);
  in.optional("shot", mark.shot);
  in.optional("tip", mark.tip);
  in.optional("tail", mark.tail);
  in.optional("at", mark.at);
  in.optional("rect", mark.rect);
  in.optional("note", mark.note);
  return in.finish(std::move(mark));
}

Tree Codec<Bridge::ShotFacts::Source>::encode(const Bridge::ShotFacts::Source& source,
                                              const EncodeOptions& options) {
  ObjectWriter out(options);
  out.optional("app", source.app);
  out.optional("window", source.window);
  out.optional("url", source.url);
  out.optional("page", source.page);
  out.optional("about", source.about);
  return out.take();
}

Outcome<Bridge::ShotFacts::Source> Codec<Bridge::ShotFacts::Source>::decode(
    const Tree& value, const DecodeOptions& options) {
  ObjectReader in(value, options);
  Bridge::ShotFacts::Source source;
  in.optional("app", source.app);
  in.optional("window", source.window);
  in.optional("url", source.url);
  in.optional("page", source.page);
  in.optional("about", source.about);
  return in.finish(std::move(source));
}

Tree Codec<Bridge::ShotFacts::Image>::encode(const Bridge::ShotFacts::Image& image,
                                             const EncodeOptions& options) {
  ObjectWriter out(options);
  out.required("width", image.width);
  out.required("height", image.height);
  out.required("shots", image.shots);
  out.required("kind", image.kind);
  return out.take();
}

Outcome<Bridge::ShotFacts::Image> Codec<Bridge::ShotFacts::Image>::decode(
    const Tree& value, const DecodeOptions& options) {
  ObjectReader in(value, options);
  Bridge::ShotFacts::Image image;
  in.required("width", image.width);
  in.required("height", image.height);
  in.required("shots", image.shots);
  in.required("kind", image.kind);
  return in.finish(std::move(image));
}

Tree Codec<Bridge::ShotFacts>::encode(const Bridge::ShotFacts& facts,
                                      const EncodeOptions& options) {
  ObjectWriter out(options);
  out.required("id", facts.id);
  out.required("taken", facts.taken);
  out.optional("source", facts.source);
  out.optional("sources", facts.sources);
  out.optional("image", facts.image);
  out.required("marks", facts.marks);
  return out.take();
}

Outcome<Bridge::ShotFacts> Codec<Bridge::ShotFacts>::decode(const Tree& value,
                                                           const DecodeOptions& options) {
  ObjectReader in(value, options);
  Bridge::ShotFacts facts;
  in.required("id", facts.id);
  in.required("taken", facts.taken);
  in.optional("source", facts.source);
  in.optional("sources", facts.sources);
  in.optional("image", facts.image);
  in.required("marks", facts.marks);
  return in.finish(std::move(facts));
}

}  // namespace tracemark::Json
