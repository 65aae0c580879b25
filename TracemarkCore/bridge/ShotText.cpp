/*
 * Turns the facts of one shot into the text an agent reads, built from top to bottom in factsText.
 * That function takes the first line from header, then adds the about, image and mark lines when
 * there is something to say, putting a line feed before each. The line builders return their text
 * without a final line feed and keep no state. Source names go through outsideLine and mark notes
 * through noteLine, while rectText and pointText write the coordinates.
 */
#include "TracemarkCore/bridge/ShotText.h"

#include "TracemarkCore/platform/Concat.h"
#include "TracemarkCore/platform/DateFormat.h"
#include "TracemarkCore/platform/Lines.h"
#include "TracemarkCore/platform/Text.h"

namespace tracemark::Bridge {

namespace {

constexpr std::string_view kLineJoin = " / ";

// A text chosen by another program or a web page on one line: each line
// break, of whatever kind, written as " / ".
std::string outsideLine(std::string_view text) { return Lines::replacingBreaks(text, kLineJoin); }

std::string inQuotes(std::string_view text) { return Text::concat({"\"", text, "\""}); }

// "Shot", the source parts, the canvas count and the date.
std::string header(const ShotFacts& facts, const TimeZone& zone) {
  std::string line = "Shot";
  if (facts.source) {
    const ShotFacts::Source& source = *facts.source;
    std::vector<std::string> parts;
    if (source.app) parts.push_back(Text::concat({"from ", outsideLine(*source.app)}));
    // The address comes first with the page title in brackets behind it; a title alone is quoted,
    // and the window's name serves only when both are absent.
    if (source.url) {
      std::string part = outsideLine(*source.url);
      if (source.page) part += Text::concat({" (", inQuotes(outsideLine(*source.page)), ")"});
      parts.push_back(std::move(part));
    } else if (source.page) {
      parts.push_back(inQuotes(outsideLine(*source.page)));
    } else if (source.window) {
      parts.push_back(inQuotes(outsideLine(*source.window)));
    }
    // The first part follows a space and later ones a comma: app "Editor" and window "Plan" give:
    // Shot from Editor, "Plan".
    for (size_t k = 0; k < parts.size(); ++k) line += (k == 0 ? " " : ", ") + parts[k];
  }
  if (facts.image && facts.image->shots >= 2) {
    line += Text::concat({" (", std::to_string(facts.image->shots), " shots on one canvas)"});
  }
  line += Text::concat(
      {", ", DateFormat::posixText(facts.taken, takenPattern, zone).value_or("?"), "."});
  return line;
}

std::string imageLine(const ShotFacts::Image& image) {
  // Every kind but "clean" reads as "with marks"; factsText keeps "none" from getting here.
  return Text::concat({"Image: ", std::to_string(image.width), " x ", std::to_string(image.height),
                       " px, ", image.kind == "clean" ? "without marks" : "with marks",
                       ". Coordinates below are pixels in it."});
}

// The kind with its first character upper-cased: "spotlight" -> "Spotlight".
std::string capitalised(std::string_view kind) {
  // The cut falls on a grapheme boundary, so an accent stays with its letter. Fewer than two
  // boundaries means an empty kind, returned before bounds[1] is read.
  const std::vector<size_t> bounds = Text::graphemeBoundaries(kind);
  if (bounds.size() < 2) return std::string(kind);
  return Text::upper(kind.substr(0, bounds[1])) + std::string(kind.substr(bounds[1]));
}

std::string markLine(const Mark& mark) {
  std::string line = std::to_string(mark.n) + ". ";
  // The leading space belongs to this piece, so a mark without a shot leaves no gap: "2. Arrow,
  // tip at (40, 60): no note".
  const std::string shot =
      mark.shot ? Text::concat({" on shot ", std::to_string(*mark.shot)}) : std::string();
  if (mark.kind == "arrow") {
    line += Text::concat({"Arrow", shot, ", tip at ", pointText(mark.tip), ": "});
    // Unquoted, so that a missing note differs from one that says "no note".
    line += mark.note ? inQuotes(noteLine(*mark.note)) : "no note";
  } else if (mark.kind == "note") {
    line += Text::concat({"Note", shot, " at ", pointText(mark.at), ": ",
                          inQuotes(noteLine(mark.note.value_or("")))});
  } else if (mark.kind == "hidden") {
    line += Text::concat(
        {"Hidden area", shot, " at ", rectText(mark.rect), ": covered by the user, not shown"});
  } else if (mark.kind == "box") {
    line += Text::concat({"Box", shot, " at ", rectText(mark.rect)});
  } else {
    line += Text::concat({capitalised(mark.kind), shot, " at ", rectText(mark.rect)});
  }
  return line;
}

}  // namespace

std::string rectText(const std::optional<std::vector<int64_t>>& rect) {
  if (!rect || rect->size() != 4) return "?";
  const std::vector<int64_t>& r = *rect;
  return Text::concat({"(", std::to_string(r[0]), ", ", std::to_string(r[1]), "), ",
                       std::to_string(r[2]), " x ", std::to_string(r[3])});
}

std::string pointText(const std::optional<std::vector<int64_t>>& point) {
  if (!point) return std::string();
  if (point->size() < 2) return "?";
  return Text::concat({"(", std::to_string((*point)[0]), ", ", std::to_string((*point)[1]), ")"});
}

std::string noteLine(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  // Going byte by byte is sound in UTF-8, where a line feed's value never occurs inside a longer
  // character.
  for (char ch : text) {
    if (ch == '\n') {
      out += kLineJoin;
    } else {
      out += ch;
    }
  }
  return out;
}

std::string factsText(const ShotFacts& facts, const TimeZone& zone) {
  std::string text = header(facts, zone);
  if (facts.source && facts.source->about)
    text += Text::concat({"\nAbout: ", *facts.source->about, "."});
  if (facts.image && facts.image->kind != "none")
    text += Text::concat({"\n", imageLine(*facts.image)});
  if (facts.marks.empty()) text += "\nNo marks.";
  // Numbers come from each mark's own n, not its place in the list.
  for (const Mark& mark : facts.marks) text += Text::concat({"\n", markLine(mark)});
  return text;
}

}  // namespace tracemark::Bridge
