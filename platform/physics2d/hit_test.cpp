/*
 * Finds the polygon colliders under or near a world point. Enabled colliders hold slots in a
 * table, and each query first runs Sync, which brings the world boxes in an R-tree in line with
 * that table and the placements. FirstAt then tests its candidates exactly against their rings,
 * while Around stops at the boxes. A collider carries its slot number and the slot points back at
 * it, so the two must change together.
 */
#include "platform/physics2d/hit_test.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <vector>

// GCC 12 at -O2 reports a false "may be used uninitialized" inside the R-tree's reinsertion
// (a partial sort over its fixed-capacity array), in code inlined into this file's insertions.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <boost/geometry.hpp>
#include <boost/geometry/geometries/box.hpp>
#include <boost/geometry/geometries/point_xy.hpp>
#include <boost/geometry/index/rtree.hpp>
#include <boost/iterator/function_output_iterator.hpp>

#include "platform/engine/placement.h"
#include "platform/physics2d/hit_polygon.h"

namespace mt {

namespace bg = boost::geometry;
namespace bgi = boost::geometry::index;
using BgPoint = bg::model::d2::point_xy<float>;
using BgBox = bg::model::box<BgPoint>;

// Not changed once a collider holds it: SetRings builds a new one, so copies of a collider can
// share it.
struct HitArea {
  std::vector<Ring> rings;
  FillRule fillRule = FillRule::EvenOdd;
  Vec2 low, high;  // local bounds
  BgBox bounds;    // the same, for the broad phase
};

// --- HitPolygon ------------------------------------------------------------------------------

HitPolygon::HitPolygon(const HitPolygon& other)
    : Component(other), layer(other.layer), order(other.order), area_(other.area_) {}

void HitPolygon::SetRings(const std::vector<std::vector<Vec2>>& rings, FillRule fillRule) {
  auto area = std::make_shared<HitArea>();
  area->fillRule = fillRule;
  // The bounds start inside out so that the first point sets both corners: (0,0), (4,0), (0,3) end
  // as low (0,0) and high (4,3). With no usable ring they stay inside out, so check that rings is
  // not empty before using them.
  area->low = {std::numeric_limits<float>::max(), std::numeric_limits<float>::max()};
  area->high = {std::numeric_limits<float>::lowest(), std::numeric_limits<float>::lowest()};
  for (const auto& ring : rings) {
    if (ring.size() < 3) continue;
    for (Vec2 point : ring) {
      area->low = {std::min(area->low.x, point.x), std::min(area->low.y, point.y)};
      area->high = {std::max(area->high.x, point.x), std::max(area->high.y, point.y)};
    }
    area->rings.push_back(ring);
  }
  area->bounds = BgBox({area->low.x, area->low.y}, {area->high.x, area->high.y});
  area_ = std::move(area);
  // An unregistered collider needs no notice, since Register marks the index dirty anyway.
  if (slot_ >= 0)
    if (HitTest* test = HitTest::Find(engine())) test->Invalidate();
}

bool HitPolygon::ContainsLocal(Vec2 point) const {
  if (!area_ || area_->rings.empty()) return false;
  const HitArea& area = *area_;
  // Spares most far points the walk over the rings; the negated form also turns away NaN
  // coordinates.
  if (!(point.x >= area.low.x && point.x <= area.high.x && point.y >= area.low.y &&
        point.y <= area.high.y))
    return false;
  return InsideRings(area.rings, point, area.fillRule);
}

void HitPolygon::OnEnabled() {
  HitTest::Of(engine()).Register(*this);
}

void HitPolygon::OnDisabled() {
  if (HitTest* test = HitTest::Find(engine())) test->Unregister(*this);
}

// --- HitTest ---------------------------------------------------------------------------------

struct HitTest::Index {
  struct Slot {
    HitPolygon* collider = nullptr;  // unregistered on disable, which always precedes freeing
    // Given anew at each registration, so disabling and enabling a collider puts it above others
    // of equal order.
    uint64_t sequence = 0;
    // While true, the tree holds an entry with exactly this box; removal finds the entry by that
    // value.
    bool indexed = false;
    WorldMap map;
    BgBox box;
  };
  using Entry = std::pair<BgBox, uint32_t>;

  std::vector<Slot> slots;
  std::vector<uint32_t> freeSlots;
  bgi::rtree<Entry, bgi::rstar<16>> tree;
  uint64_t nextSequence = 0;
  uint64_t seenGeneration = std::numeric_limits<uint64_t>::max();
  bool dirty = true;
  // Registered colliders; slots.size() would count the freed slots too.
  size_t live = 0;
};

namespace {

bool SameMap(const WorldMap& a, const WorldMap& b) {
  return a.offset == b.offset && a.scale == b.scale;
}

// A negative scale swaps the corners, hence the second min and max: local x from 0 to 2 with scale
// -3 and offset 10 maps to 10 and 4, giving a box from 4 to 10.
BgBox WorldBox(const HitArea& area, const WorldMap& map) {
  const BgPoint& low = area.bounds.min_corner();
  const BgPoint& high = area.bounds.max_corner();
  Vec2 a = map.Apply({low.x(), low.y()});
  Vec2 b = map.Apply({high.x(), high.y()});
  return BgBox({std::min(a.x, b.x), std::min(a.y, b.y)}, {std::max(a.x, b.x), std::max(a.y, b.y)});
}

}  // namespace

HitTest::HitTest(Engine&) : index_(std::make_unique<Index>()) {}
// Colliders may outlive the service; the reset keeps them from pointing into a table that is gone.
HitTest::~HitTest() {
  for (Index::Slot& slot : index_->slots)
    if (slot.collider) slot.collider->slot_ = -1;
}

size_t HitTest::colliderCount() const {
  return index_->live;
}

void HitTest::Invalidate() {
  index_->dirty = true;
}

void HitTest::Register(HitPolygon& collider) {
  if (collider.slot_ >= 0) return;
  uint32_t slot;
  // Freed slots are reused and never erased, because tree entries and slot_ refer to slots by
  // position.
  if (!index_->freeSlots.empty()) {
    slot = index_->freeSlots.back();
    index_->freeSlots.pop_back();
  } else {
    slot = uint32_t(index_->slots.size());
    index_->slots.emplace_back();
  }
  index_->slots[slot] = {&collider, index_->nextSequence++, false, {}, {}};
  collider.slot_ = slot;
  ++index_->live;
  index_->dirty = true;
}

void HitTest::Unregister(HitPolygon& collider) {
  if (collider.slot_ < 0) return;
  auto slot = uint32_t(collider.slot_);
  Index::Slot& entry = index_->slots[slot];
  // Must run before the slot is cleared, which would lose the box the entry was stored under. A
  // stale entry would otherwise name whichever collider takes the slot next.
  if (entry.indexed) index_->tree.remove(Index::Entry{entry.box, slot});
  entry = {};
  index_->freeSlots.push_back(slot);
  collider.slot_ = -1;
  --index_->live;
}

void HitTest::Sync() {
  Index& index = *index_;
  if (!index.dirty && index.seenGeneration == Placement::generation()) return;
  // After colliders came or changed shape, the whole tree is packed afresh (quicker to build
  // and to query than one insertion at a time); after moves, only moved entries are replaced.
  bool rebuild = index.dirty;
  std::vector<Index::Entry> packed;
  for (uint32_t i = 0; i < index.slots.size(); ++i) {
    Index::Slot& slot = index.slots[i];
    if (!slot.collider) continue;
    const auto& area = slot.collider->area();
    bool hasArea = area && !area->rings.empty();
    WorldMap map = WorldMapOf(slot.collider->object());
    // Placement::generation() is not tied to one object, so a change elsewhere leads here too; an
    // entry whose map is unchanged stays.
    if (!rebuild && slot.indexed && hasArea && SameMap(map, slot.map)) continue;
    // Removed under the old box, before it is overwritten below. A rebuild replaces the whole tree
    // and can skip this.
    if (!rebuild && slot.indexed) index.tree.remove(Index::Entry{slot.box, i});
    slot.indexed = false;
    slot.map = map;
    // Without an area the collider keeps its slot but has no entry, until SetRings marks the index
    // dirty.
    if (!hasArea) continue;
    slot.box = WorldBox(*area, map);
    slot.indexed = true;
    if (rebuild)
      packed.push_back({slot.box, i});
    else
      index.tree.insert(Index::Entry{slot.box, i});
  }
  if (rebuild) index.tree = decltype(index.tree)(packed.begin(), packed.end());
  index.dirty = false;
  index.seenGeneration = Placement::generation();
}

HitPolygon* HitTest::FirstAt(Vec2 point, uint32_t layers) {
  Sync();
  Index& index = *index_;
  BgPoint p{point.x, point.y};
  HitPolygon* best = nullptr;
  const Index::Slot* bestSlot = nullptr;
  // A callback output iterator: the R-tree's query iterators are type-erased and allocate.
  auto consider = [&](const Index::Entry& entry) {
    const Index::Slot& slot = index.slots[entry.second];
    HitPolygon* collider = slot.collider;
    // Shifting a 32-bit value by a count outside 0 to 31 is undefined, so such layers match no
    // mask.
    if (!collider || collider->layer < 0 || collider->layer > 31) return;
    if (!(layers & (1u << collider->layer))) return;
    // Candidates come in no useful order, so each is ranked against the best so far, before the
    // costlier ring test. With equal orders, sequence 2 loses to a best of 7.
    if (best && (collider->order < best->order ||
                 (collider->order == best->order && slot.sequence < bestSlot->sequence)))
      return;
    const WorldMap& map = slot.map;
    // A zero scale flattens the area to nothing and would divide by zero below.
    if (map.scale.x == 0 || map.scale.y == 0) return;
    // Undoes the placement: world x 16 with offset 10 and scale 2 is local x 3.
    Vec2 local{(point.x - map.offset.x) / map.scale.x, (point.y - map.offset.y) / map.scale.y};
    if (!collider->ContainsLocal(local)) return;
    best = collider;
    bestSlot = &slot;
  };
  index.tree.query(bgi::covers(p), boost::iterators::make_function_output_iterator(consider));
  return best;
}

std::vector<HitPolygon*> HitTest::Around(Vec2 point, float radius, uint32_t layers) {
  Sync();
  Index& index = *index_;
  std::vector<HitPolygon*> found;
  // A square, not a circle: around (0,0) with radius 5, a box whose nearest corner is (4,4), about
  // 5.7 away, is still found.
  BgBox box({point.x - radius, point.y - radius}, {point.x + radius, point.y + radius});
  auto take = [&](const Index::Entry& entry) {
    HitPolygon* collider = index.slots[entry.second].collider;
    if (!collider || collider->layer < 0 || collider->layer > 31) return;
    if (layers & (1u << collider->layer)) found.push_back(collider);
  };
  index.tree.query(bgi::intersects(box), boost::iterators::make_function_output_iterator(take));
  return found;
}

}  // namespace mt
