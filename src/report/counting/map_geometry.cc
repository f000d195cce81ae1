#include "report/counting/map_geometry.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numeric>

namespace report {
namespace {

constexpr int kRounds = 3;
constexpr int kSweeps = 40;
constexpr int kFinalSweeps = 1000;

// One sweep over the pairs closer than their radii and the gap, found
// through a grid of cells as wide as the largest such distance. Returns
// whether any pair was moved.
bool PushApart(std::span<const double> radii, double gap,
               std::vector<Point>* points) {
  const std::size_t n = points->size();
  std::vector<Point>& p = *points;
  const double cell =
      std::max(1.0, 2 * *std::max_element(radii.begin(), radii.end()) + gap);
  auto key = [cell](const Point& q) {
    return std::make_pair(static_cast<std::int64_t>(std::floor(q.x / cell)),
                          static_cast<std::int64_t>(std::floor(q.y / cell)));
  };
  std::vector<std::uint32_t> order(n);
  std::iota(order.begin(), order.end(), 0u);
  std::vector<std::pair<std::int64_t, std::int64_t>> keys(n);
  for (std::size_t i = 0; i < n; ++i) keys[i] = key(p[i]);
  std::sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
    return keys[a] != keys[b] ? keys[a] < keys[b] : a < b;
  });
  // The points of cell (cx, cy), a range of `order`.
  auto cell_range = [&](std::int64_t cx, std::int64_t cy) {
    const auto target = std::make_pair(cx, cy);
    auto first = std::lower_bound(
        order.begin(), order.end(), target,
        [&](std::uint32_t a, const auto& t) { return keys[a] < t; });
    auto last = std::upper_bound(
        first, order.end(), target,
        [&](const auto& t, std::uint32_t a) { return t < keys[a]; });
    return std::make_pair(first, last);
  };
  bool moved = false;
  for (std::uint32_t i = 0; i < n; ++i) {
    const auto [cx, cy] = keys[i];
    for (std::int64_t dx = -1; dx <= 1; ++dx) {
      for (std::int64_t dy = -1; dy <= 1; ++dy) {
        const auto [first, last] = cell_range(cx + dx, cy + dy);
        for (auto it = first; it != last; ++it) {
          const std::uint32_t j = *it;
          if (j <= i) continue;
          const double need = radii[i] + radii[j] + gap;
          double ux = p[j].x - p[i].x, uy = p[j].y - p[i].y;
          const double squared = ux * ux + uy * uy;
          if (squared >= need * need) continue;
          const double d = std::sqrt(squared);
          if (d > 1e-9) {
            ux /= d;
            uy /= d;
          } else {
            // Two nodes on one spot part along a direction of their own.
            const double angle = static_cast<double>(i * 7919u + j) * 2.399963;
            ux = std::cos(angle);
            uy = std::sin(angle);
          }
          const double half = (need - d) / 2;
          p[i].x -= ux * half;
          p[i].y -= uy * half;
          p[j].x += ux * half;
          p[j].y += uy * half;
          moved = true;
        }
      }
    }
  }
  return moved;
}

}  // namespace

double FitInto(const Frame& frame, std::vector<Point>* points) {
  if (points->empty()) return 1;
  double min_x = points->front().x, max_x = min_x;
  double min_y = points->front().y, max_y = min_y;
  for (const Point& q : *points) {
    min_x = std::min(min_x, q.x);
    max_x = std::max(max_x, q.x);
    min_y = std::min(min_y, q.y);
    max_y = std::max(max_y, q.y);
  }
  const double width = frame.width - 2 * frame.margin;
  const double height = frame.height - 2 * frame.margin;
  const double span_x = max_x - min_x, span_y = max_y - min_y;
  double scale = 0;
  if (span_x > 0 || span_y > 0) {
    scale = std::min(span_x > 0 ? width / span_x : INFINITY,
                     span_y > 0 ? height / span_y : INFINITY);
  }
  const double used_x = span_x * scale, used_y = span_y * scale;
  for (Point& q : *points) {
    q.x = frame.margin + (width - used_x) / 2 + (q.x - min_x) * scale;
    q.y = frame.margin + (height - used_y) / 2 + (q.y - min_y) * scale;
  }
  return scale;
}

void FitApart(const Frame& frame, std::span<const double> radii, double gap,
              std::vector<Point>* points) {
  FitInto(frame, points);
  if (points->size() < 2) return;
  // First the whole map makes room: nodes are pushed apart and the map is
  // fitted again, which keeps its shape.
  for (int round = 0; round < kRounds; ++round) {
    bool moved = false;
    for (int sweep = 0; sweep < kSweeps && PushApart(radii, gap, points);
         ++sweep) {
      moved = true;
    }
    // Fitting again shrinks the gaps a little when the nodes were pushed
    // past the frame; the next round opens them again.
    const double scale = FitInto(frame, points);
    if (!moved) return;
    if (scale >= 0.999) break;
  }
  // Then the frame stays as it is: a node pushed past it is put back on
  // its edge, and the sweeps go on until no pair is too close.
  for (int sweep = 0; sweep < kFinalSweeps; ++sweep) {
    const bool moved = PushApart(radii, gap, points);
    for (Point& q : *points) {
      q.x = std::clamp(q.x, frame.margin, frame.width - frame.margin);
      q.y = std::clamp(q.y, frame.margin, frame.height - frame.margin);
    }
    if (!moved) return;
  }
}

}  // namespace report
