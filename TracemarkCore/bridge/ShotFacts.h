// What an agent is told about one shot: where it was taken, the image it can
// fetch and every mark in that image's pixels. Holds the records with their
// JSON form, the mapping from canvas points to image pixels, and jsonText,
// the one-line JSON writer for handing such records to an agent.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "TracemarkCore/json/Json.h"
#include "TracemarkCore/platform/Date.h"
#include "TracemarkCore/platform/Geometry.h"
#include "TracemarkCore/platform/Outcome.h"

namespace tracemark::Bridge {

// Maps canvas points to the pixels of the image given to an agent: `origin`
// is the canvas point of pixel (0, 0), `ratio` the pixels per canvas point.
// Results round halves away from zero. Coordinates that are NaN give 0 and
// those beyond the 64-bit range stop at its ends.
struct Placement {
  Point origin;
  double ratio = 1;

  // The same origin with `factor` times the ratio.
  Placement scaled(double factor) const { return Placement{origin, ratio * factor}; }

  // [x, y] in image pixels.
  std::vector<int64_t> pixel(Point point) const;

  // [x, y, width, height]: the stored origin converted as a point, and the
  // magnitudes of the width and height scaled and rounded on their own, so
  // a negative width gives a positive pixel width and the width never depends
  // on how the edges round.
  std::vector<int64_t> pixelRect(const Rect& rect) const;

  // Exact: origin.x, origin.y and ratio by plain floating-point equality.
  friend bool operator==(const Placement&, const Placement&) = default;
};

// One mark as the agent sees it. Point lists are [x, y] and rectangles
// [x, y, width, height] in image pixels when the app builds them; reading
// accepts any length.
struct Mark {
  int64_t n = 0;                // counted from 1 in list order
  std::string kind;             // "arrow", "note", "box", "hidden", ...; any text is read
  std::optional<int64_t> shot;  // 1-based shot number, on a canvas of several shots
  std::optional<std::vector<int64_t>> tip;
  std::optional<std::vector<int64_t>> tail;
  std::optional<std::vector<int64_t>> at;
  std::optional<std::vector<int64_t>> rect;
  std::optional<std::string> note;  // the text the user wrote

  Mark() = default;
  Mark(int64_t n, std::string kind, std::optional<int64_t> shot = {},
       std::optional<std::vector<int64_t>> tip = {}, std::optional<std::vector<int64_t>> tail = {},
       std::optional<std::vector<int64_t>> at = {}, std::optional<std::vector<int64_t>> rect = {},
       std::optional<std::string> note = {})
      : n(n),
        kind(std::move(kind)),
        shot(shot),
        tip(std::move(tip)),
        tail(std::move(tail)),
        at(std::move(at)),
        rect(std::move(rect)),
        note(std::move(note)) {}

  // Member-wise; texts by canonical equivalence.
  friend bool operator==(const Mark& a, const Mark& b);
};

// Everything an agent is told about one shot.
struct ShotFacts {
  // Where a shot came from; every field may be absent.
  struct Source {
    std::optional<std::string> app;
    std::optional<std::string> window;
    std::optional<std::string> url;
    std::optional<std::string> page;
    std::optional<std::string> about;

    Source(std::optional<std::string> app = {}, std::optional<std::string> window = {},
           std::optional<std::string> url = {}, std::optional<std::string> page = {},
           std::optional<std::string> about = {})
        : app(std::move(app)),
          window(std::move(window)),
          url(std::move(url)),
          page(std::move(page)),
          about(std::move(about)) {}

    friend bool operator==(const Source& a, const Source& b);
  };

  // The image the agent can fetch. `kind` "none" means no image line in the
  // shot text and "clean" an image without marks (exact, case-sensitive);
  // any other kind is an image that shows the marks.
  struct Image {
    int64_t width = 0;
    int64_t height = 0;
    int64_t shots = 0;
    std::string kind;

    friend bool operator==(const Image& a, const Image& b);
  };

  std::string id;
  Date taken;
  std::optional<Source> source;  // absent for private or empty sources
  std::optional<std::vector<Source>> sources;
  std::optional<Image> image;
  std::vector<Mark> marks;

  ShotFacts() = default;
  ShotFacts(std::string id, Date taken, std::optional<Source> source = {},
            std::optional<std::vector<Source>> sources = {}, std::optional<Image> image = {},
            std::vector<Mark> marks = {})
      : id(std::move(id)),
        taken(taken),
        source(std::move(source)),
        sources(std::move(sources)),
        image(std::move(image)),
        marks(std::move(marks)) {}

  // Member-wise; texts by canonical equivalence, dates by their instant.
  friend bool operator==(const ShotFacts& a, const ShotFacts& b);
};

// The encoder settings of jsonText: one line, keys sorted, "/" unescaped,
// dates as ISO 8601 text.
Json::EncodeOptions jsonTextOptions();

namespace detail {
// The encoded text, or "{}" when encoding failed or gave ill-formed UTF-8.
std::string textOrEmptyObject(Outcome<std::string> encoded);
}  // namespace detail

// The JSON text of any value with a Json::Codec, in jsonTextOptions(). Never
// fails: a value that cannot be encoded gives "{}".
template <class T>
std::string jsonText(const T& value) {
  return detail::textOrEmptyObject(Json::encode(value, jsonTextOptions()));
}

}  // namespace tracemark::Bridge

namespace tracemark::Json {

// Keys are the field names; an absent field leaves no key, and a missing or
// null key reads as absent. Reading fails on a missing required key or a
// value of the wrong type, naming the key.
template <>
struct Codec<Bridge::Mark> : RecordCodec<Bridge::Mark> {
  template <class Io, class Record>
  static void fields(Io& io, Record& mark) {
    io.required("n", mark.n);
    io.required("kind", mark.kind);
    io.optional("shot", mark.shot);
    io.optional("tip", mark.tip);
    io.optional("tail", mark.tail);
    io.optional("at", mark.at);
    io.optional("rect", mark.rect);
    io.optional("note", mark.note);
  }
};

template <>
struct Codec<Bridge::ShotFacts::Source> : RecordCodec<Bridge::ShotFacts::Source> {
  template <class Io, class Record>
  static void fields(Io& io, Record& source) {
    io.optional("app", source.app);
    io.optional("window", source.window);
    io.optional("url", source.url);
    io.optional("page", source.page);
    io.optional("about", source.about);
  }
};

template <>
struct Codec<Bridge::ShotFacts::Image> : RecordCodec<Bridge::ShotFacts::Image> {
  template <class Io, class Record>
  static void fields(Io& io, Record& image) {
    io.required("width", image.width);
    io.required("height", image.height);
    io.required("shots", image.shots);
    io.required("kind", image.kind);
  }
};

// "marks" is always written, an empty list as []; "id", "taken" and "marks"
// are required when read.
template <>
struct Codec<Bridge::ShotFacts> : RecordCodec<Bridge::ShotFacts> {
  template <class Io, class Record>
  static void fields(Io& io, Record& facts) {
    io.required("id", facts.id);
    io.required("taken", facts.taken);
    io.optional("source", facts.source);
    io.optional("sources", facts.sources);
    io.optional("image", facts.image);
    io.required("marks", facts.marks);
  }
};

}  // namespace tracemark::Json
