// One headless frame of a busy scene: 1,000 objects, each with a component that has a per-frame
// step, and 1,000 tasks waiting on game time. Reported per frame and per component.
#include <benchmark/benchmark.h>

#include "platform/engine/engine.h"

namespace {

class Spinner : public mt::Component {
 public:
  double angle = 0;

 protected:
  void OnSceneStart() override { StartTask(Wait()); }
  void OnFrame() override { angle += engine().time().gameDelta * 90.0; }

 private:
  mt::Task Wait() {
    while (true) co_await mt::WaitGameSeconds(1e9);  // waits for the whole benchmark
  }
};

void HeadlessFrame(benchmark::State& state) {
  const int objects = int(state.range(0));
  mt::Engine engine;
  engine.RegisterScene("Bench", 0, [objects](mt::Engine& e) {
    for (int i = 0; i < objects; ++i) e.CreateObject("Spinner " + std::to_string(i)).Add<Spinner>();
  });
  engine.LoadScene("Bench");
  engine.Frame();  // builds the scene
  engine.Frame();  // runs the scene-start steps, which start the tasks
  for (auto _ : state) engine.Frame();
  state.counters["time_per_frame"] = benchmark::Counter(
      double(state.iterations()), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["time_per_component"] =
      benchmark::Counter(double(state.iterations()) * objects,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["tasks"] = double(engine.tasks().RunningCount());
}
BENCHMARK(HeadlessFrame)->Arg(1000)->Unit(benchmark::kMicrosecond);

}  // namespace
