// The point query of the colouring picture (an R-tree broad phase, then an exact polygon test)
// against Box2D's AABB query plus fixture point test, on the same shapes: a grid of hexagons
// that touch and slightly overlap, like the parts of a large picture, where the top hit is the
// one with the highest order. Both answer the same 1,024 random points in turn.
//
// Each size runs both queries; after the run a table gives ours / Box2D per query (below 1
// means ours is faster), each the median of its repetitions (--benchmark_repetitions=N; one
// run without it), so that one disturbed repetition does not set the figure. The "agree" counter is
// the share of points where both found the same part, which should be 1.
#include <benchmark/benchmark.h>

#include <box2d/box2d.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "platform/engine/engine.h"
#include "platform/engine/placement.h"
#include "platform/physics2d/physics2d.h"

namespace {

struct Part {
  mt::Vec2 centre;
  std::vector<mt::Vec2> hexagon;  // around the centre
  int order;
};

// n hexagons on a square grid of unit cells, each slightly larger than its cell.
std::vector<Part> MakeParts(int n) {
  int side = int(std::ceil(std::sqrt(double(n))));
  std::mt19937 random(11);
  std::uniform_real_distribution<float> jitter(-0.1f, 0.1f);
  std::vector<Part> parts;
  for (int i = 0; i < n; ++i) {
    Part part{{float(i % side) + jitter(random), float(i / side) + jitter(random)}, {}, i};
    for (int k = 0; k < 6; ++k) {
      double angle = std::numbers::pi / 3 * k;
      part.hexagon.push_back({float(0.6 * std::cos(angle)), float(0.6 * std::sin(angle))});
    }
    parts.push_back(std::move(part));
  }
  return parts;
}

std::vector<mt::Vec2> MakePoints(int n) {
  float side = float(std::ceil(std::sqrt(double(n))));
  std::mt19937 random(5);
  std::uniform_real_distribution<float> coordinate(-0.5f, side - 0.5f);
  std::vector<mt::Vec2> points(1024);
  for (mt::Vec2& point : points) point = {coordinate(random), coordinate(random)};
  return points;
}

// --- Ours ------------------------------------------------------------------------------------

struct OurScene {
  explicit OurScene(const std::vector<Part>& parts) {
    for (const Part& part : parts) {
      mt::SceneObject& object = engine.CreateObject("part");
      object.Add<mt::Placement>().SetPosition({part.centre.x, part.centre.y, 0});
      mt::HitPolygon& collider = object.Add<mt::HitPolygon>();
      collider.SetRings({part.hexagon});
      collider.order = part.order;
    }
  }
  int Query(mt::Vec2 point) {
    mt::HitPolygon* hit = mt::HitTest::Of(engine).FirstAt(point);
    return hit ? hit->order : -1;
  }
  mt::Engine engine;
};

// --- Box2D -----------------------------------------------------------------------------------

struct Box2DScene {
  explicit Box2DScene(const std::vector<Part>& parts) : world(b2Vec2(0, 0)) {
    for (const Part& part : parts) {
      b2BodyDef body;
      body.position.Set(part.centre.x, part.centre.y);
      b2Body* created = world.CreateBody(&body);
      b2Vec2 vertices[6];
      for (int k = 0; k < 6; ++k)
        vertices[k].Set(part.hexagon[size_t(k)].x, part.hexagon[size_t(k)].y);
      b2PolygonShape shape;
      shape.Set(vertices, 6);
      b2FixtureDef fixture;
      fixture.shape = &shape;
      fixture.userData.pointer = uintptr_t(part.order);
      created->CreateFixture(&fixture);
    }
  }
  struct TopHit : b2QueryCallback {
    b2Vec2 point;
    int best = -1;
    bool ReportFixture(b2Fixture* fixture) override {
      if (fixture->TestPoint(point)) best = std::max(best, int(fixture->GetUserData().pointer));
      return true;
    }
  };
  int Query(mt::Vec2 at) {
    TopHit hit;
    hit.point.Set(at.x, at.y);
    b2AABB box;
    box.lowerBound = hit.point;
    box.upperBound = hit.point;
    world.QueryAABB(&hit, box);
    return hit.best;
  }
  b2World world;
};

template <class Scene>
void PointQuery(benchmark::State& state) {
  int n = int(state.range(0));
  std::vector<Part> parts = MakeParts(n);
  std::vector<mt::Vec2> points = MakePoints(n);
  Scene scene(parts);
  Box2DScene reference(parts);
  int agree = 0;
  for (mt::Vec2 point : points) agree += scene.Query(point) == reference.Query(point);
  size_t next = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(scene.Query(points[next]));
    next = (next + 1) % points.size();
  }
  state.counters["agree"] = double(agree) / double(points.size());
}

void Ours(benchmark::State& state) {
  PointQuery<OurScene>(state);
}
void Box2D(benchmark::State& state) {
  PointQuery<Box2DScene>(state);
}
BENCHMARK(Ours)->Arg(100)->Arg(1000)->Arg(10000);
BENCHMARK(Box2D)->Arg(100)->Arg(1000)->Arg(10000);

// Keeps every repetition's time per query so that the two kinds can be compared at the end.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.run_type != Run::RT_Iteration || run.iterations == 0) continue;
      std::string name = run.benchmark_name();
      size_t slash = name.find('/');
      if (slash == std::string::npos) continue;
      nanos[std::stoi(name.substr(slash + 1))][name.substr(0, slash)].push_back(
          run.GetAdjustedRealTime());  // in the default unit, nanoseconds
    }
    ConsoleReporter::ReportRuns(runs);
  }
  void PrintRatios() const {
    std::printf("\n%8s %14s %14s %12s\n", "parts", "ours ns", "Box2D ns", "ours/Box2D");
    for (const auto& [parts, times] : nanos) {
      auto ours = times.find("Ours"), box2d = times.find("Box2D");
      if (ours == times.end() || box2d == times.end()) continue;
      double ourMedian = Median(ours->second), box2dMedian = Median(box2d->second);
      std::printf("%8d %14.1f %14.1f %12.2f\n", parts, ourMedian, box2dMedian,
                  ourMedian / box2dMedian);
    }
  }

 private:
  static double Median(std::vector<double> times) {
    std::sort(times.begin(), times.end());
    size_t half = times.size() / 2;
    return times.size() % 2 ? times[half] : (times[half - 1] + times[half]) / 2;
  }
  std::map<int, std::map<std::string, std::vector<double>>> nanos;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintRatios();
  benchmark::Shutdown();
  return 0;
}
