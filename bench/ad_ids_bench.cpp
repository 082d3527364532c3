// Applying a remote ad-id file: a typical one-element document beside hostile but valid ones
// that fill the 4 MiB body cap, "Android" arrays of about 1.4 million empty objects, 2.1 million
// numbers or 700,000 numbers out of a double's range. Each run applies the whole body, as the
// download task does, with an Adds instance present and the trace on.
//
// Counters: peak_heap_MB is the most heap memory live above the start of one application (the
// parsed tree included), log_lines the warnings and errors written per application, reloads the
// AppLovin reload calls per application.
#include <benchmark/benchmark.h>

#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <new>
#include <string>

#include "ads/config/adds.h"
#include "ads/config/ads_provider.h"
#include "platform/engine/engine.h"
#include "platform/log/log.h"
#include "platform/trace/trace.h"

// Heap accounting for the whole program: every allocation through operator new is counted by
// its usable size, and the highest live total since the last reset is kept.
namespace {
std::atomic<size_t> liveBytes{0};
std::atomic<size_t> peakBytes{0};

void* Allocate(size_t size) {
  void* memory = std::malloc(size ? size : 1);
  if (!memory) throw std::bad_alloc();
  size_t live = liveBytes.fetch_add(malloc_usable_size(memory)) + malloc_usable_size(memory);
  size_t peak = peakBytes.load();
  while (live > peak && !peakBytes.compare_exchange_weak(peak, live)) {
  }
  return memory;
}
void Release(void* memory) {
  if (!memory) return;
  liveBytes.fetch_sub(malloc_usable_size(memory));
  std::free(memory);
}
}  // namespace

void* operator new(size_t size) {
  return Allocate(size);
}
void* operator new[](size_t size) {
  return Allocate(size);
}
void operator delete(void* memory) noexcept {
  Release(memory);
}
void operator delete[](void* memory) noexcept {
  Release(memory);
}
void operator delete(void* memory, size_t) noexcept {
  Release(memory);
}
void operator delete[](void* memory, size_t) noexcept {
  Release(memory);
}

namespace {

// Counts log lines and reload calls from the trace without keeping the events.
class Counter : public mt::TraceSink {
 public:
  Counter() { mt::Trace::AddSink(this); }
  ~Counter() override { mt::Trace::RemoveSink(this); }
  void Record(const nlohmann::ordered_json& event) override {
    const std::string kind = event.value("kind", "");
    if (kind == "log") ++logLines;
    if (kind == "ad" && event.value("call", "") == "AppLovinAdsManager.LoadAds") ++reloads;
  }
  size_t logLines = 0;
  size_t reloads = 0;
};

constexpr size_t kBodyCap = 4u * 1024u * 1024u;

// {"Android":[E,E,...]} with as many copies of `element` as fit in the body cap.
std::string Filled(const std::string& element) {
  std::string head = R"({"Android":[)";
  std::string body = head;
  size_t count = (kBodyCap - head.size() - 2) / (element.size() + 1);
  body.reserve(kBodyCap);
  for (size_t i = 0; i < count; ++i) {
    if (i) body += ',';
    body += element;
  }
  return body + "]}";
}

std::string Document(int kind) {
  switch (kind) {
    case 0:
      return R"({"Android":[{"AdmobBannerId":"ca-app-pub-1111111111111111/1000000002",
                             "AppLovinInterstitialId":"0123456789abcdef","ad_provider":"max",
                             "ad_miss_count":1,"Ads_Percentage":"50"}]})";
    case 1:
      return Filled("{}");
    case 2:
      return Filled("1");
    default:
      return Filled("1e400");  // out of a double's range: the reader takes a second pass
  }
}

void ApplyAdIdsDocument(benchmark::State& state) {
  const std::string body = Document(int(state.range(0)));
  mt::Engine engine;
  engine.CreateObject("Adds").Add<mt::Adds>();
  mt::Log::SetEnabled(false);  // the lines still reach the trace, marked suppressed
  Counter counter;
  size_t peak = 0;
  for (auto _ : state) {
    size_t start = liveBytes.load();
    peakBytes.store(start);
    mt::AdsProvider::ApplyDocument(body);
    peak = std::max(peak, peakBytes.load() - start);
  }
  mt::Log::SetEnabled(true);
  const double runs = double(state.iterations());
  state.counters["body_MB"] = double(body.size()) / (1024 * 1024);
  state.counters["peak_heap_MB"] = double(peak) / (1024 * 1024);
  state.counters["log_lines"] = double(counter.logLines) / runs;
  state.counters["reloads"] = double(counter.reloads) / runs;
}
BENCHMARK(ApplyAdIdsDocument)
    ->ArgName("typical0_objects1_scalars2_outofrange3")
    ->DenseRange(0, 3)
    ->Unit(benchmark::kMillisecond);

}  // namespace
