// The picture under the marks, as the contrast and arrow rules need it: the
// shots as layers (each with its downscaled image, when the app has one) over
// a plain canvas colour. Reads colours at points, along strokes, on grids and
// round points, and turns them into halo and outline colours, into how busy
// the picture is round a point, and into arrow bends and directions.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "TracemarkCore/canvas/Contrast.h"
#include "TracemarkCore/canvas/PixelSampler.h"
#include "TracemarkCore/platform/Geometry.h"

namespace tracemark {

struct CanvasGeometry {
  // One shot on the canvas.
  struct Layer {
    Rect rect;        // the visible (cropped) part, in canvas coordinates
    Rect imageFrame;  // the whole image on the canvas
    std::shared_ptr<const PixelSampler> sampler;  // null when the app has no image

    Layer() = default;
    Layer(Rect rect, Rect imageFrame, std::shared_ptr<const PixelSampler> sampler = nullptr)
        : rect(rect), imageFrame(imageFrame), sampler(std::move(sampler)) {}
  };

  // An arrow's ends in drawing order and whether the drawn order was kept.
  struct Orientation {
    Point tail;
    Point head;
    bool headAtSecond = true;
  };

  std::vector<Layer> layers;  // bottom first: a later layer lies above an earlier one
  RGB canvasColor;            // the colour where no layer lies

  // Samples along a stroke for its halo.
  static constexpr size_t haloSamples = 28;
  // Outline grids: one column per 12 points, 4...16 columns and 2...6 rows.
  static constexpr double outlineCell = 12;
  // Tuning of the automatic bend over the picture.
  static constexpr double bendRatio = 0.6;
  static constexpr double bendThreshold = 0.03;
  // How near a shot's edge an arrow's end keeps its direction.
  static constexpr double directionMargin = 4;

  CanvasGeometry() = default;
  CanvasGeometry(std::vector<Layer> layers, RGB canvasColor)
      : layers(std::move(layers)), canvasColor(canvasColor) {}
  // One layer.
  CanvasGeometry(Rect rect, Rect imageFrame, std::shared_ptr<const PixelSampler> sampler,
                 RGB canvasColor)
      : layers{Layer(rect, imageFrame, std::move(sampler))}, canvasColor(canvasColor) {}

  // True when the rect of some layer contains `p` (minimum edges inside,
  // maximum edges outside).
  bool covers(Point p) const;

  // The rect of every layer, in layer order.
  std::vector<Rect> layerRects() const;

  // The colour at `p`: the sampler's average round the matching spot of the
  // topmost layer whose rect contains p. The canvas colour when no layer
  // contains p, or when that layer has no sampler or an image frame without
  // area (a lower layer is not consulted).
  RGB color(Point p) const;

  // `count` colours evenly spaced from `from` to `to`, both ends included;
  // none for 0, the colour at `from` for 1.
  std::vector<RGB> colors(size_t count, Point from, Point to) const;

  // Contrast::halo of 28 colours along the segment.
  std::optional<RGB> haloColor(const RGB& stroke, Point from, Point to) const;

  // Contrast::halo of about 28 colours along the polyline: 28 / segments per
  // segment (at least 1), starting at each segment's first point, then the
  // last point. Absent for fewer than 2 points.
  std::optional<RGB> haloColorAlong(std::span<const Point> points, const RGB& stroke) const;

  // Contrast::outline of the colours on a grid over `rect`, edges included,
  // leaving out grid points off every layer. Absent when rect has no positive
  // width and height or overlaps no layer. An infinite size samples only the
  // grid points that stay finite.
  std::optional<RGB> outlineColor(const RGB& stroke, const Rect& rect) const;

  // Contrast::spread of 25 colours on a 5 x 5 grid from p - radius to
  // p + radius on each axis, row by row from the top.
  double spreadAround(Point p, double radius) const;

  // spreadAround, or 0 when `hasSampler` is false or no layer covers p.
  double spread(bool hasSampler, Point p, double radius) const;

  // The across component of an automatic bend of the arrow from tail to head
  // that avoids busy parts of the picture (with no sampler on any layer every
  // point costs 0, giving the default bend); absent when the arrow is too
  // short to bend. `side` picks the sign as in ArrowCurve::autoBend.
  std::optional<double> autoBend(std::optional<double> side, Point tail, Point head, double radius,
                                 double minChord) const;

  // The arrow's tail and head for a line drawn from `first` to `second`: the
  // head goes where ArrowDirection::choose puts it over the layers' rects,
  // scoring ends by the busyness round them when some layer has a sampler.
  Orientation orientArrow(std::optional<bool> preference, Point first, Point second,
                          double radius) const;

 private:
  bool hasSampler() const;
};

}  // namespace tracemark
