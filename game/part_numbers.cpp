#include "game/part_numbers.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "frame/ui/style.h"
#include "platform/render/render.h"
#include "platform/render/world_label.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"

namespace mt {

float SmallestNumber(const Device& device) {
  return std::max(11.0f, style::Dp(device, kSmallestNumberDp));
}

std::vector<const Sprite*> OutlineSprites(const Sprite* outline) {
  std::vector<const Sprite*> sprites;
  if (!outline) return sprites;
  sprites.push_back(outline);
  for (const SceneObject* child : outline->object().children())
    if (const Sprite* sprite = child->Get<Sprite>()) sprites.push_back(sprite);
  return sprites;
}

namespace {

// The search below measures distances with exactly the arithmetic of a walk around each ring
// (the same operations on the same operands: four edges at once are four walks' steps), so
// that it finds the very points such a walk finds, to the bit.

// An edge of a ring: from the point before to the point.
struct Edge {
  Vec2 from, to;
};

void AddRing(const Ring& ring, std::vector<Edge>* edges) {
  for (size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++)
    edges->push_back({ring[j], ring[i]});
}

// Inside the rings the edges go round, by the shape's fill rule: the winding test of the point
// query (geometry.h), so that a number sits where a tap paints its part.
bool Inside(const std::vector<Edge>& edges, FillRule rule, Vec2 p) {
  int winding = 0;
  for (const Edge& edge : edges) winding += WindingStep(edge.from, edge.to, p);
  return InsideByRule(winding, rule);
}

// Four edges side by side: where each starts, where it goes and its squared length.
using Lanes = float __attribute__((vector_size(16)));
constexpr size_t kLanes = 4;
struct EdgeBlock {
  Lanes fromX, fromY, dx, dy, length;
};

// The edges [begin, end) in blocks; the last block is filled up with copies of the last edge,
// which change no least distance.
void AddBlocks(const std::vector<Edge>& edges, size_t begin, size_t end,
               std::vector<EdgeBlock>* blocks) {
  for (size_t first = begin; first < end; first += kLanes) {
    EdgeBlock& block = blocks->emplace_back();
    for (size_t lane = 0; lane < kLanes; ++lane) {
      const Edge& edge = edges[std::min(first + lane, end - 1)];
      float dx = edge.to.x - edge.from.x, dy = edge.to.y - edge.from.y;
      block.fromX[lane] = edge.from.x;
      block.fromY[lane] = edge.from.y;
      block.dx[lane] = dx;
      block.dy[lane] = dy;
      block.length[lane] = dx * dx + dy * dy;
    }
  }
}

// The least of `best` and the squared distances from p to the edges of the blocks: for each,
// the nearest point of the edge, its parameter clamped to the edge (none on an edge of no
// length, which is its start).
float LeastSquared(const EdgeBlock* first, const EdgeBlock* last, Vec2 p, float best) {
  const Lanes zero = {0, 0, 0, 0}, one = {1, 1, 1, 1};
  const Lanes px = {p.x, p.x, p.x, p.x}, py = {p.y, p.y, p.y, p.y};
  Lanes least = {best, best, best, best};
  for (const EdgeBlock* block = first; block != last; ++block) {
    auto positive = block->length > zero;
    Lanes t = ((px - block->fromX) * block->dx + (py - block->fromY) * block->dy) /
              (positive ? block->length : one);
    t = t < zero ? zero : (one < t ? one : t);
    t = positive ? t : zero;
    Lanes ex = block->fromX + t * block->dx - px, ey = block->fromY + t * block->dy - py;
    Lanes distance = ex * ex + ey * ey;
    least = distance < least ? distance : least;
  }
  for (size_t lane = 0; lane < kLanes; ++lane) best = least[lane] < best ? least[lane] : best;
  return best;
}

struct Bounds {
  float minX = std::numeric_limits<float>::max(), minY = minX;
  float maxX = std::numeric_limits<float>::lowest(), maxY = maxX;
  void Include(Vec2 p) {
    minX = std::min(minX, p.x);
    maxX = std::max(maxX, p.x);
    minY = std::min(minY, p.y);
    maxY = std::max(maxY, p.y);
  }
};

// A part's rings in world units, as edges, with their bounds.
struct WorldShape {
  bool hasRings = false;
  FillRule fillRule = FillRule::EvenOdd;
  std::vector<Edge> edges;
  std::vector<size_t> ringStarts;  // where each ring's edges start in `edges`
  std::vector<EdgeBlock> blocks;
  Bounds bounds;

  float Distance(Vec2 p) const {
    return std::sqrt(LeastSquared(blocks.data(), blocks.data() + blocks.size(), p,
                                  std::numeric_limits<float>::max()));
  }
};

WorldShape ToWorld(const ImagePart& part) {
  WorldShape shape;
  const Sprite* sprite = part.object().Get<Sprite>();
  if (!sprite || !sprite->shape) return shape;
  WorldMap map = WorldMapOf(part.object());
  shape.fillRule = sprite->shape->fillRule;
  Ring world;
  for (const Ring& ring : sprite->shape->rings) {
    shape.hasRings = true;
    world.clear();
    for (Vec2 p : ring) {
      world.push_back(map.Apply(p));
      shape.bounds.Include(world.back());
    }
    shape.ringStarts.push_back(shape.edges.size());
    AddRing(world, &shape.edges);
  }
  AddBlocks(shape.edges, 0, shape.edges.size(), &shape.blocks);
  return shape;
}

// The most rings a part may have for its separate regions to be told apart (each ring is
// tested against every other).
constexpr size_t kMostRegionRings = 64;

// A part's separate regions: each ring that lies inside no other ring of the part, with the
// rings inside it (its holes, and islands in them). Empty when the part is one region.
std::vector<WorldShape> Regions(const WorldShape& own) {
  size_t rings = own.ringStarts.size();
  if (rings < 2 || rings > kMostRegionRings) return {};
  auto range = [&](size_t ring) {
    size_t end = ring + 1 < rings ? own.ringStarts[ring + 1] : own.edges.size();
    return std::pair{own.ringStarts[ring], end};
  };
  // Whether ring a's first point lies inside ring b.
  auto inside = [&](size_t a, size_t b) {
    auto [from, to] = range(b);
    if (range(a).first == range(a).second) return false;
    Vec2 p = own.edges[range(a).first].to;
    int winding = 0;
    for (size_t k = from; k < to; ++k)
      winding += WindingStep(own.edges[k].from, own.edges[k].to, p);
    return winding != 0;
  };
  std::vector<size_t> outer;
  std::vector<size_t> regionOf(rings, 0);
  for (size_t a = 0; a < rings; ++a) {
    bool enclosed = false;
    for (size_t b = 0; b < rings && !enclosed; ++b) enclosed = a != b && inside(a, b);
    if (!enclosed) outer.push_back(a);
  }
  if (outer.size() < 2) return {};
  std::vector<WorldShape> regions(outer.size());
  for (size_t a = 0; a < rings; ++a) {
    size_t region = 0;
    for (size_t k = 0; k < outer.size(); ++k)
      if (outer[k] == a || inside(a, outer[k])) {
        region = k;
        break;
      }
    WorldShape& shape = regions[region];
    shape.hasRings = true;
    shape.fillRule = own.fillRule;
    shape.ringStarts.push_back(shape.edges.size());
    auto [from, to] = range(a);
    for (size_t k = from; k < to; ++k) {
      shape.edges.push_back(own.edges[k]);
      shape.bounds.Include(own.edges[k].to);
    }
  }
  for (WorldShape& shape : regions) AddBlocks(shape.edges, 0, shape.edges.size(), &shape.blocks);
  return regions;
}

bool Overlaps(const Bounds& a, const Bounds& b) {
  return a.minX <= b.maxX && b.minX <= a.maxX && a.minY <= b.maxY && b.minY <= a.maxY;
}

// The outline's strokes as world-unit segments, converted once.
struct Segment {
  Vec2 a, b;
};

std::vector<Segment> OutlineSegments(const Sprite* outline) {
  std::vector<Segment> segments;
  for (const Sprite* sprite : OutlineSprites(outline)) {
    if (!sprite->shape) continue;
    WorldMap map = WorldMapOf(sprite->object());
    Ring world;
    for (const Ring& ring : sprite->shape->rings) {
      world.clear();
      for (Vec2 p : ring) world.push_back(map.Apply(p));
      for (size_t i = 0, j = world.size() - 1; i < world.size(); j = i++)
        segments.push_back({world[j], world[i]});
    }
  }
  return segments;
}

// Whether the segment comes within `reach` of the bounds.
bool Near(const Segment& segment, const Bounds& own, float reach) {
  Vec2 a = segment.a, b = segment.b;
  return !(std::max(a.x, b.x) < own.minX - reach || std::min(a.x, b.x) > own.maxX + reach ||
           std::max(a.y, b.y) < own.minY - reach || std::min(a.y, b.y) > own.maxY + reach);
}

// The outline's strokes near a part: each stroke measured as the two-point ring it is, both
// ways round, as a walk around the ring measures it. The strokes come in runs of a few with
// their bounds, so that a run far from a point is passed over whole.
struct Strokes {
  static constexpr size_t kRunStrokes = 4;
  struct Run {
    Bounds bounds;
    size_t begin = 0, end = 0;  // blocks
  };
  std::vector<EdgeBlock> blocks;
  std::vector<Run> runs;

  void Set(const std::vector<Segment>& segments, const std::vector<uint32_t>& chosen) {
    blocks.clear();
    runs.clear();
    for (size_t first = 0; first < chosen.size(); first += kRunStrokes) {
      edges_.clear();
      Run& run = runs.emplace_back();
      for (size_t k = first; k < std::min(first + kRunStrokes, chosen.size()); ++k) {
        const Segment& segment = segments[chosen[k]];
        edges_.push_back({segment.b, segment.a});
        edges_.push_back({segment.a, segment.b});
        run.bounds.Include(segment.a);
        run.bounds.Include(segment.b);
      }
      run.begin = blocks.size();
      AddBlocks(edges_, 0, edges_.size(), &blocks);
      run.end = blocks.size();
    }
  }
  bool empty() const { return runs.empty(); }

 private:
  std::vector<Edge> edges_;
};

// The distance from p to the box, which nothing inside the box is nearer than; worked out in
// double. Where the box is not a number it comes out smaller, so that nothing is passed over
// for it.
double BoxDistance(const Bounds& box, Vec2 p) {
  double dx =
      std::max(std::max(double(box.minX) - double(p.x), double(p.x) - double(box.maxX)), 0.0);
  double dy =
      std::max(std::max(double(box.minY) - double(p.y), double(p.y) - double(box.maxY)), 0.0);
  return std::sqrt(dx * dx + dy * dy);
}

double Magnitude(const Bounds& box) {
  return std::max({std::abs(double(box.minX)), std::abs(double(box.maxX)),
                   std::abs(double(box.minY)), std::abs(double(box.maxY))});
}

// Boxes filed by the cells of a grid they overlap, so that the boxes that may overlap a given
// box are found without looking at all of them. A query gives every box that overlaps it (and
// some that do not, which the caller's own test leaves out), each once; the cell of a point is
// a monotonic function of it, so that no box overlapping the query is missed.
class BoxGrid {
 public:
  explicit BoxGrid(const std::vector<Bounds>& boxes) : seen_(boxes.size(), 0) {
    Bounds all;
    size_t finite = 0;
    for (const Bounds& box : boxes)
      if (Finite(box)) {
        all.Include({box.minX, box.minY});
        all.Include({box.maxX, box.maxY});
        ++finite;
      }
    left_ = all.minX;
    bottom_ = all.minY;
    if (finite > 0 && all.maxX > all.minX && all.maxY > all.minY) {
      // About one box a cell.
      columns_ = rows_ = std::clamp(int(std::sqrt(double(finite))), 1, 1024);
      cellWidth_ = (all.maxX - all.minX) / float(columns_);
      cellHeight_ = (all.maxY - all.minY) / float(rows_);
    }
    std::vector<uint32_t> counts(size_t(columns_) * size_t(rows_) + 1, 0);
    auto each = [&](const Bounds& box, auto&& visit) {
      for (int y = Row(box.minY); y <= Row(box.maxY); ++y)
        for (int x = Column(box.minX); x <= Column(box.maxX); ++x)
          visit(size_t(y) * size_t(columns_) + size_t(x));
    };
    for (const Bounds& box : boxes)
      if (Finite(box)) each(box, [&](size_t cell) { ++counts[cell + 1]; });
    for (size_t cell = 1; cell < counts.size(); ++cell) counts[cell] += counts[cell - 1];
    starts_ = counts;
    entries_.resize(counts.back());
    for (uint32_t id = 0; id < boxes.size(); ++id) {
      if (Finite(boxes[id]))
        each(boxes[id], [&](size_t cell) { entries_[counts[cell]++] = id; });
      else
        everywhere_.push_back(id);  // not finite: offered to every query
    }
  }

  // Calls `visit` with the id of every box that may overlap `box`.
  template <class Visit>
  void Query(const Bounds& box, Visit&& visit) {
    if (!Finite(box)) {
      for (uint32_t id = 0; id < seen_.size(); ++id) visit(id);
      return;
    }
    ++query_;
    for (uint32_t id : everywhere_) visit(id);
    for (int y = Row(box.minY); y <= Row(box.maxY); ++y)
      for (int x = Column(box.minX); x <= Column(box.maxX); ++x) {
        size_t cell = size_t(y) * size_t(columns_) + size_t(x);
        for (uint32_t k = starts_[cell]; k < starts_[cell + 1]; ++k)
          if (uint32_t id = entries_[k]; seen_[id] != query_) {
            seen_[id] = query_;
            visit(id);
          }
      }
  }

 private:
  static bool Finite(const Bounds& box) {
    return std::isfinite(box.minX) && std::isfinite(box.maxX) && std::isfinite(box.minY) &&
           std::isfinite(box.maxY) && box.minX <= box.maxX && box.minY <= box.maxY;
  }
  int Column(float x) const { return Cell(x, left_, cellWidth_, columns_); }
  int Row(float y) const { return Cell(y, bottom_, cellHeight_, rows_); }
  static int Cell(float value, float start, float size, int count) {
    if (!(size > 0)) return 0;
    float at = (value - start) / size;
    if (!(at > 0)) return 0;  // before the grid (or not a number)
    if (at >= float(count - 1)) return count - 1;
    return int(at);
  }

  float left_ = 0, bottom_ = 0, cellWidth_ = 0, cellHeight_ = 0;
  int columns_ = 1, rows_ = 1;
  std::vector<uint32_t> starts_, entries_, everywhere_;
  std::vector<uint32_t> seen_;
  uint32_t query_ = 0;
};

// The point of `own` that is not covered by `over` and farthest from every edge (its own, the
// covering parts' and the outline's strokes, `lineHalf` wide on each side), by a coarse grid
// over its bounds refined once around the best point; its clearance comes back through
// `room`. Of equally roomy points the first in the grid's order wins.
//
// That is the plain grid search's answer, point for point, found with less work. Points are
// weighed in any order, a point beating the best so far when it has more room, or as much and
// comes first in the grid; one that cannot beat the best is dropped as soon as that shows, and
// nothing it would have measured can change the answer. The points inside the part are taken
// in falling order of their distance to the part's bounds, which their room never exceeds, so
// the roomiest come first and the weighing stops at the first point that cannot beat the best.
// A covering part or a run of strokes whose bounds lie farther from a point than what the
// point has left is passed over: it can neither cover the point nor bring an edge nearer.
// These bounds hold with `slack` to spare, far more than the rounding of a distance can take
// away at these coordinates.
struct Candidate {
  double most;  // the most room the point can have: its distance to the part's bounds
  int order;    // in the grid
  Vec2 point;
};

// What the search works in, kept from one part to the next.
struct SearchSpace {
  std::vector<Candidate> candidates;
  std::vector<float> xs, ys;
  std::vector<size_t> crossings;  // the edges crossing each row, by index
  std::vector<size_t> rowStarts;
  std::vector<const WorldShape*> covers;
  std::vector<std::pair<double, const Strokes::Run*>> runs;
  std::vector<double> upper;  // the most room each point of an unordered grid can have
};

// The distance between two boxes, worked out in double.
double BoxDistance(const Bounds& a, const Bounds& b) {
  double dx =
      std::max(std::max(double(a.minX) - double(b.maxX), double(b.minX) - double(a.maxX)), 0.0);
  double dy =
      std::max(std::max(double(a.minY) - double(b.maxY), double(b.minY) - double(a.maxY)), 0.0);
  return std::sqrt(dx * dx + dy * dy);
}

Vec2 RoomiestPoint(const WorldShape& own, const std::vector<const WorldShape*>& over,
                   const Strokes& outline, float lineHalf, SearchSpace& space, float* room) {
  *room = 0;
  const Bounds& box = own.bounds;
  Vec2 best{(box.minX + box.maxX) / 2, (box.minY + box.maxY) / 2};
  if (!(box.minX < box.maxX && box.minY < box.maxY)) return best;
  double magnitude = Magnitude(box);
  for (const WorldShape* cover : over) magnitude = std::max(magnitude, Magnitude(cover->bounds));
  for (const Strokes::Run& run : outline.runs)
    magnitude = std::max(magnitude, Magnitude(run.bounds));
  const double slack = 1e-5 * (1 + magnitude);

  std::vector<Candidate>& candidates = space.candidates;
  std::vector<float>&xs = space.xs, &ys = space.ys;
  std::vector<size_t>& crossings = space.crossings;
  std::vector<size_t>& rowStarts = space.rowStarts;
  // The covering parts and the runs of strokes that may come near enough to some point of the
  // grid to matter; the runs nearest the grid's middle first, so that the first runs measured
  // bring a point's distance down far enough to pass most of the others over.
  std::vector<const WorldShape*>& covers = space.covers;
  std::vector<std::pair<double, const Strokes::Run*>>& runs = space.runs;
  // `ordered`: the points are weighed roomiest first, and the weighing stops at the first that
  // cannot beat the best; else in the grid's order, for a grid whose points are all about as
  // roomy.
  auto search = [&](float left, float bottom, float width, float height, int steps, bool ordered) {
    // The grid's columns and rows, and the part's edges that cross each row: only they count
    // in the winding test of the row's points.
    xs.clear();
    ys.clear();
    for (int i = 0; i <= steps; ++i) xs.push_back(left + width * float(i) / float(steps));
    for (int j = 0; j <= steps; ++j) ys.push_back(bottom + height * float(j) / float(steps));
    crossings.clear();
    rowStarts.clear();
    for (float y : ys) {
      rowStarts.push_back(crossings.size());
      for (size_t k = 0; k < own.edges.size(); ++k) {
        const Edge& edge = own.edges[k];
        if ((edge.from.y <= y) != (edge.to.y <= y)) crossings.push_back(k);
      }
    }
    rowStarts.push_back(crossings.size());
    // Ordered, the points that may have at least half the most room a point of the grid may
    // have are weighed first, and the others only if the best of those has less room than
    // that: a point short of the best so far is passed over either way, and for most parts
    // the first band's best leaves every point of the other short.
    double half = 0;
    if (ordered) {
      double across = 0, up = 0;
      for (float x : xs)
        across =
            std::max(across, std::min(double(x) - double(box.minX), double(box.maxX) - double(x)));
      for (float y : ys)
        up = std::max(up, std::min(double(y) - double(box.minY), double(box.maxY) - double(y)));
      half = (std::min(across, up) + slack) / 2;
    }
    int bestOrder = -1;  // the best point found before this grid wins its ties
    auto pass = [&](bool upperBand) {
      candidates.clear();
      Bounds region;  // of the points inside the part
      double most = 0;
      int order = 0;
      for (int i = 0; i <= steps; ++i)
        for (int j = 0; j <= steps; ++j, ++order) {
          Vec2 p{xs[size_t(i)], ys[size_t(j)]};
          Candidate candidate{
              std::min({double(p.x) - double(box.minX), double(box.maxX) - double(p.x),
                        double(p.y) - double(box.minY), double(box.maxY) - double(p.y)}) +
                  slack,
              order, p};
          if (std::isnan(candidate.most)) candidate.most = std::numeric_limits<double>::infinity();
          if (ordered && (candidate.most >= half) != upperBand) continue;  // the other band's
          int winding = 0;
          for (size_t k = rowStarts[size_t(j)]; k < rowStarts[size_t(j) + 1]; ++k) {
            const Edge& edge = own.edges[crossings[k]];
            winding += WindingStep(edge.from, edge.to, p);
          }
          if (!InsideByRule(winding, own.fillRule)) continue;  // no room at all
          most = std::max(most, candidate.most);
          region.Include(p);
          candidates.push_back(candidate);
        }
      if (candidates.empty()) return;
      Vec2 middle{left + width / 2, bottom + height / 2};
      covers.clear();
      for (const WorldShape* cover : over)
        if (!(BoxDistance(cover->bounds, region) >= most + slack)) covers.push_back(cover);
      runs.clear();
      for (const Strokes::Run& run : outline.runs)
        if (!(BoxDistance(run.bounds, region) >= most + double(lineHalf) + slack))
          runs.push_back({BoxDistance(run.bounds, middle), &run});
      std::sort(runs.begin(), runs.end(), [](const auto& a, const auto& b) {
        return a.first < b.first || (a.first == b.first && a.second < b.second);
      });
      // Ordered, they are taken roomiest first from a heap: the weighing mostly stops after a few.
      auto lessRoom = [](const Candidate& a, const Candidate& b) {
        return a.most < b.most || (a.most == b.most && a.order > b.order);
      };
      // The roomiest first; it sets the room to beat, and only the points that may beat it go
      // into the heap.
      if (ordered)
        std::iter_swap(std::max_element(candidates.begin(), candidates.end(), lessRoom),
                       candidates.end() - 1);
      int taken = 0;
      // Unordered, the points are weighed in the grid's order, and what a point's neighbours
      // earlier in the grid showed bounds its room. The room is the least of distances, each of
      // which changes by no more than the point moves, so a point has at most the room a
      // neighbour was found to have at most plus the distance between them (the grid's widest
      // step, across or diagonally); a point that bound leaves short of the best so far is not
      // measured, and its bound in turn bounds the points after it.
      const size_t column = size_t(steps) + 1;
      std::vector<double>& upper = space.upper;
      double stepX = 0, stepY = 0;
      if (!ordered) {
        upper.assign(column * column, std::numeric_limits<double>::infinity());
        for (size_t k = 0; k + 1 < column; ++k) {
          stepX = std::max(stepX, double(xs[k + 1]) - double(xs[k]));
          stepY = std::max(stepY, double(ys[k + 1]) - double(ys[k]));
        }
      }
      const double stepDiagonal = std::sqrt(stepX * stepX + stepY * stepY);
      auto neighbourBound = [&](size_t at) {
        size_t row = at % column;
        double bound = upper[at];
        if (row > 0) bound = std::min(bound, upper[at - 1] + stepY);
        if (at >= column) {
          bound = std::min(bound, upper[at - column] + stepX);
          if (row > 0) bound = std::min(bound, upper[at - column - 1] + stepDiagonal);
          if (row + 1 < column) bound = std::min(bound, upper[at - column + 1] + stepDiagonal);
        }
        return bound;
      };
      for (size_t next = 0; next < candidates.size();) {
        if (ordered) {
          if (taken == 1) {
            std::erase_if(candidates, [&](const Candidate& c) { return c.most < double(*room); });
            if (candidates.empty()) break;
            std::make_heap(candidates.begin(), candidates.end(), lessRoom);
          }
          if (taken++ > 0) std::pop_heap(candidates.begin(), candidates.end(), lessRoom);
        }
        const Candidate candidate = ordered ? candidates.back() : candidates[next++];
        if (ordered) candidates.pop_back();
        double bound = candidate.most;
        if (!ordered) {
          size_t at = size_t(candidate.order);
          bound = std::min(bound, neighbourBound(at));
          upper[at] = bound;
        }
        if (bound < double(*room)) {
          if (ordered) break;  // nor can any after it
          continue;
        }
        auto beats = [&](float clearance) {
          return clearance > *room || (clearance == *room && candidate.order < bestOrder);
        };
        const Vec2 p = candidate.point;
        // The clearance is the least of the distances to the part's own edges and to the
        // covering parts' (none inside one of them), and of the outline's strokes' distance less
        // the line's half width: each measured lowers it, and the point is dropped as soon as it
        // can no longer beat the best. The outline's strokes come first, the runs nearest the
        // grid's middle first: they most often hold a point back, and a point they hold back is
        // dropped before its own edges and the covering parts are measured.
        float clearance = std::numeric_limits<float>::max();
        float least = std::numeric_limits<float>::max();  // squared, to the strokes measured
        bool beaten = !beats(clearance);
        // The runs lie no nearer the point than their distance from the grid's middle less the
        // point's own: past the first too far by that, so are all after it.
        const double offsetX = double(p.x) - double(middle.x),
                     offsetY = double(p.y) - double(middle.y);
        const double offset = std::sqrt(offsetX * offsetX + offsetY * offsetY);
        for (size_t run = 0; run < runs.size() && !beaten; ++run) {
          // A run can change the clearance only where it comes nearer than the clearance so
          // far and the line's half width, and only by bringing the nearest stroke nearer.
          double limit = std::min(double(clearance) + double(lineHalf) + slack,
                                  double(std::sqrt(least)) + slack);
          if (runs[run].first - offset >= limit + slack) break;
          const Strokes::Run& at = *runs[run].second;
          if (BoxDistance(at.bounds, p) >= limit) continue;
          least = LeastSquared(outline.blocks.data() + at.begin, outline.blocks.data() + at.end, p,
                               least);
          clearance = std::min(clearance, std::max(0.0f, std::sqrt(least) - lineHalf));
          beaten = !beats(clearance);
        }
        if (!beaten) {
          clearance = std::min(clearance, own.Distance(p));
          beaten = !beats(clearance);
        }
        for (size_t k = 0; k < covers.size() && !beaten; ++k) {
          if (BoxDistance(covers[k]->bounds, p) >= double(clearance) + slack) continue;
          if (Inside(covers[k]->edges, covers[k]->fillRule, p)) {
            beaten = true;
          } else {
            clearance = std::min(clearance, covers[k]->Distance(p));
            beaten = !beats(clearance);
          }
        }
        float distance = clearance;
        if (!ordered) upper[size_t(candidate.order)] = std::min(bound, double(clearance) + slack);
        if (beaten) continue;
        *room = distance;
        best = candidate.point;
        bestOrder = candidate.order;
      }
    };
    pass(true);
    if (ordered && !(half <= double(*room))) pass(false);
  };
  constexpr int kSteps = 16;
  float cellX = (box.maxX - box.minX) / kSteps, cellY = (box.maxY - box.minY) / kSteps;
  search(box.minX, box.minY, box.maxX - box.minX, box.maxY - box.minY, kSteps, true);
  search(best.x - cellX, best.y - cellY, 2 * cellX, 2 * cellY, 8, false);
  return best;
}

}  // namespace

float PartNumber::ReadableZoom() const {
  if (fitSize <= 0) return 1;
  return std::max(1.0f, SmallestNumber(engine().device()) / fitSize);
}

void PartNumber::OnFrame() {
  const ImagePart* painted = part.get();
  WorldLabel* label = object().Get<WorldLabel>();
  if (!painted || !label) return;
  const Sprite* sprite = painted->object().Get<Sprite>();
  bool white = !sprite || sprite->color == Color::White();
  bool readable = true;
  if (fitSize > 0) {
    label->fontSize = std::min(std::max(largest, fitSize), fitSize * zoom);
    readable = label->fontSize >= SmallestNumber(engine().device());
  }
  label->SetEnabled(white && !painted->isFilled && readable);
}

namespace {

// Numbers one region of a part whose shape, covering parts and nearby outline are already in
// world units.
void NumberRegion(Engine& engine, ImagePart& part, int number, float fontSize, float pixelsPerUnit,
                  const WorldShape& own, const std::vector<const WorldShape*>& covers,
                  const Strokes& outline, float lineHalf, float mostZoom, SearchSpace& space) {
  float room = 0;
  Vec2 point = RoomiestPoint(own, covers, outline, lineHalf, space, &room);
  float roomPixels = room * pixelsPerUnit;
  // A number's glyphs are about 0.6 of the size wide each and 0.75 high: fit them in the room.
  std::string text = std::to_string(number);
  float fit = 2 * roomPixels * 0.85f / std::max(0.75f, 0.6f * float(text.size()));
  float size = std::min(fontSize, fit);
  float smallest = SmallestNumber(engine.device());
  if (size * std::max(mostZoom, 1.0f) < smallest) return;
  // The label sits in the part's own space, so it moves and scales with the part.
  WorldMap map = WorldMapOf(part.object());
  if (map.scale.x == 0 || map.scale.y == 0) return;
  Vec2 local{(point.x - map.offset.x) / map.scale.x, (point.y - map.offset.y) / map.scale.y};
  SceneObject& label = engine.CreateObject("Number", &part.object());
  label.Add<Placement>().SetPosition({local.x, local.y, 0});
  WorldLabel& world = label.Add<WorldLabel>();
  world.text = std::move(text);
  world.fontSize = size;
  world.SetEnabled(size >= smallest);  // smaller ones wait for the zoom
  PartNumber& keeper = label.Add<PartNumber>();
  keeper.part = part.handle<ImagePart>();
  keeper.fitSize = size;
  keeper.largest = fontSize;
}

// Numbers a part: each of its separate regions (the eyes of an animal drawn as one part) that
// has the room gets its own number.
void NumberOne(Engine& engine, ImagePart& part, int number, float fontSize, float pixelsPerUnit,
               const WorldShape& own, const std::vector<const WorldShape*>& covers,
               const Strokes& outline, float lineHalf, float mostZoom, SearchSpace& space) {
  std::vector<WorldShape> regions = Regions(own);
  if (regions.empty()) {
    NumberRegion(engine, part, number, fontSize, pixelsPerUnit, own, covers, outline, lineHalf,
                 mostZoom, space);
    return;
  }
  for (const WorldShape& region : regions)
    NumberRegion(engine, part, number, fontSize, pixelsPerUnit, region, covers, outline, lineHalf,
                 mostZoom, space);
}

float PixelsPerUnit(Engine& engine) {
  const Camera* camera = Camera::Primary(engine);
  if (!camera || camera->halfHeight <= 0) return 0;
  return float(engine.device().screenHeight) / (2 * camera->halfHeight);
}

// Half the widest line of the outline layer: numbers keep at least that far from every stroke.
float LineHalf(const Sprite* outline) {
  float half = 0;
  for (const Sprite* sprite : OutlineSprites(outline))
    if (sprite->shape) half = std::max(half, sprite->shape->lineWidth / 2);
  return half;
}

}  // namespace

void NumberPart(Engine& engine, ImagePart& part, int number, float fontSize,
                const std::vector<const ImagePart*>& over, const Sprite* outline, float mostZoom) {
  float pixelsPerUnit = PixelsPerUnit(engine);
  WorldShape own = ToWorld(part);
  if (pixelsPerUnit <= 0 || !own.hasRings) return;
  std::vector<WorldShape> shapes;
  for (const ImagePart* cover : over)
    if (cover && cover != &part)
      if (WorldShape shape = ToWorld(*cover); Overlaps(own.bounds, shape.bounds))
        shapes.push_back(std::move(shape));
  std::vector<const WorldShape*> covers;
  for (const WorldShape& shape : shapes) covers.push_back(&shape);
  float lineHalf = LineHalf(outline);
  std::vector<Segment> segments = OutlineSegments(outline);
  std::vector<uint32_t> chosen;
  for (uint32_t k = 0; k < segments.size(); ++k)
    if (Near(segments[k], own.bounds, lineHalf)) chosen.push_back(k);
  Strokes near;
  near.Set(segments, chosen);
  SearchSpace space;
  NumberOne(engine, part, number, fontSize, pixelsPerUnit, own, covers, near, lineHalf, mostZoom,
            space);
}

void NumberParts(Engine& engine, const std::vector<Handle<ImagePart>>& parts, float fontSize,
                 const Sprite* outline, float mostZoom, const std::vector<int>& numbers) {
  float pixelsPerUnit = PixelsPerUnit(engine);
  if (pixelsPerUnit <= 0) return;
  std::vector<WorldShape> shapes;  // each part's, converted once
  std::vector<Bounds> partBounds;
  for (const Handle<ImagePart>& part : parts) {
    shapes.push_back(part ? ToWorld(*part) : WorldShape{});
    partBounds.push_back(shapes.back().hasRings ? shapes.back().bounds : Bounds{});
  }
  std::vector<Segment> segments = OutlineSegments(outline);
  std::vector<Bounds> segmentBounds;
  for (const Segment& segment : segments) {
    Bounds bounds;
    bounds.Include(segment.a);
    bounds.Include(segment.b);
    segmentBounds.push_back(bounds);
  }
  BoxGrid partGrid(partBounds), segmentGrid(segmentBounds);
  float lineHalf = LineHalf(outline);
  std::vector<const WorldShape*> covers;
  std::vector<uint32_t> found;
  Strokes near;
  SearchSpace space;
  for (size_t i = 0; i < parts.size(); ++i) {
    const WorldShape& own = shapes[i];
    if (!parts[i] || !own.hasRings) continue;
    // The later parts, drawn over this one, in their order.
    found.clear();
    partGrid.Query(own.bounds, [&](uint32_t j) {
      if (j > i && shapes[j].hasRings && Overlaps(own.bounds, shapes[j].bounds)) found.push_back(j);
    });
    std::sort(found.begin(), found.end());
    covers.clear();
    for (uint32_t j : found) covers.push_back(&shapes[j]);
    // The outline's strokes near it.
    Bounds reach = own.bounds;
    reach.minX -= lineHalf;
    reach.maxX += lineHalf;
    reach.minY -= lineHalf;
    reach.maxY += lineHalf;
    found.clear();
    segmentGrid.Query(reach, [&](uint32_t k) {
      if (Near(segments[k], own.bounds, lineHalf)) found.push_back(k);
    });
    std::sort(found.begin(), found.end());
    near.Set(segments, found);
    int number = i < numbers.size() ? numbers[i] : int(i) + 1;
    NumberOne(engine, *parts[i], number, fontSize, pixelsPerUnit, own, covers, near, lineHalf,
              mostZoom, space);
  }
}

void ZoomNumbers(const std::vector<Handle<ImagePart>>& parts, float zoom) {
  for (const Handle<ImagePart>& part : parts)
    if (const ImagePart* numbered = part.get())
      for (SceneObject* child : numbered->object().children())
        if (child->name() == "Number")
          if (PartNumber* number = child->Get<PartNumber>()) number->zoom = zoom;
}

Color InkOn(Color background) {
  float luminance = 0.2126f * background.r + 0.7152f * background.g + 0.0722f * background.b;
  return luminance > 0.6f ? Color{0.13f, 0.14f, 0.18f, 0.85f} : Color{1, 1, 1, 0.95f};
}

void NumberSwatch(SceneObject& swatch, int number) {
  const Image* image = swatch.Get<Image>();
  for (SceneObject* child : swatch.children())
    if (child->name() == "Number")
      if (Text* text = child->Get<Text>()) {
        text->text = std::to_string(number);
        if (image) text->color = InkOn(image->color);
      }
}

}  // namespace mt
