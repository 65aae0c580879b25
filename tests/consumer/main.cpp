// What an agent is told about a marked shot, from its markup document alone:
// reads the document named on the command line and prints the shot text with
// its numbered marks, in the pixels of the canvas drawn at twice its size.
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

#include "TracemarkCore/bridge/Marks.h"
#include "TracemarkCore/bridge/ShotText.h"
#include "TracemarkCore/document/Markup.h"
#include "TracemarkCore/document/MarkupQueries.h"

using namespace tracemark;

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: shot-text DOCUMENT.json\n";
    return 2;
  }
  std::ifstream file(argv[1], std::ios::binary);
  const std::string json{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  const Outcome<Markup> markup = Markup::decodeDocument(json, Json::DecodeOptions{});
  if (!markup) {
    std::cerr << argv[1] << ": " << markup.error().describe() << '\n';
    return 1;
  }

  const Rect canvas = MarkupQueries::bounds(*markup);  // null without shots
  const double scale = 2;
  const Bridge::Placement placement{canvas.isNull() ? Point{} : canvas.origin, scale};
  const Bridge::ShotFacts::Image image{
      .width = static_cast<int64_t>(canvas.isNull() ? 0 : canvas.width() * scale),
      .height = static_cast<int64_t>(canvas.isNull() ? 0 : canvas.height() * scale),
      .shots = static_cast<int64_t>(markup->shots.size()),
      .kind = "marked"};
  const Bridge::ShotFacts facts("example", Date{}, std::nullopt, std::nullopt, image,
                                Bridge::marks(*markup, placement));
  std::cout << Bridge::factsText(facts, TimeZone::utc()) << '\n';
  return 0;
}
