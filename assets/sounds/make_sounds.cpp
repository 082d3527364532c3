// Makes the game's sounds at build time: the bubble pop of a painted part, the click of a
// button, the completion jingle and the two music loops (menu and gameplay), as 16-bit mono WAV
// files. Everything is synthesised from sine partials and envelopes, so the repository carries
// no recorded audio and nothing is downloaded.
//
// Usage: make_sounds OUTPUT_FOLDER
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr int kRate = 44100;
constexpr double kPi = 3.14159265358979323846;

using Samples = std::vector<double>;

double NoteFrequency(int midi) { return 440.0 * std::pow(2.0, (midi - 69) / 12.0); }

// Adds `source` into `mix` at `at` seconds, scaled by `gain`.
void MixIn(Samples& mix, const Samples& source, double at, double gain) {
  size_t start = size_t(at * kRate);
  if (mix.size() < start + source.size()) mix.resize(start + source.size(), 0.0);
  for (size_t i = 0; i < source.size(); ++i) mix[start + i] += source[i] * gain;
}

// A struck tone: partials at the given frequency ratios, each fading exponentially.
Samples Struck(double frequency, double seconds, const std::vector<std::pair<double, double>>& partials,
               double decay) {
  Samples out(size_t(seconds * kRate));
  for (size_t i = 0; i < out.size(); ++i) {
    double t = double(i) / kRate;
    double attack = std::min(1.0, t / 0.004);  // no click at the onset
    double value = 0;
    for (auto [ratio, amplitude] : partials)
      value += amplitude * std::sin(2 * kPi * frequency * ratio * t) * std::exp(-t * decay * ratio);
    out[i] = value * attack;
  }
  return out;
}

Samples Bell(double frequency, double seconds) {
  return Struck(frequency, seconds, {{1.0, 0.6}, {2.0, 0.25}, {3.01, 0.1}, {4.2, 0.05}}, 3.0);
}

Samples Marimba(double frequency, double seconds) {
  return Struck(frequency, seconds, {{1.0, 0.7}, {4.0, 0.2}, {9.2, 0.05}}, 6.0);
}

// A soft sustained chord tone with slow attack and release, slightly detuned for warmth.
Samples Pad(double frequency, double seconds) {
  Samples out(size_t(seconds * kRate));
  double attack = 0.4, release = 0.6;
  for (size_t i = 0; i < out.size(); ++i) {
    double t = double(i) / kRate;
    double envelope = std::min({1.0, t / attack, (seconds - t) / release});
    double value = std::sin(2 * kPi * frequency * t) + 0.5 * std::sin(2 * kPi * frequency * 1.003 * t) +
                   0.2 * std::sin(2 * kPi * frequency * 2.0 * t);
    out[i] = value * std::max(0.0, envelope) / 1.7;
  }
  return out;
}

Samples BubblePop() {
  Samples out(size_t(0.12 * kRate));
  double phase = 0;
  for (size_t i = 0; i < out.size(); ++i) {
    double t = double(i) / kRate;
    double frequency = 380 + 900 * (1 - std::exp(-t / 0.02));  // the rising "bloop"
    phase += 2 * kPi * frequency / kRate;
    double envelope = std::min(1.0, t / 0.003) * std::exp(-t / 0.03);
    out[i] = 0.8 * std::sin(phase) * envelope;
  }
  return out;
}

Samples Click() {
  Samples out(size_t(0.05 * kRate));
  uint32_t noise = 22222;
  for (size_t i = 0; i < out.size(); ++i) {
    double t = double(i) / kRate;
    noise = noise * 1664525u + 1013904223u;
    double white = (double(noise >> 8) / double(1 << 24)) * 2 - 1;
    out[i] = 0.5 * std::sin(2 * kPi * 1800 * t) * std::exp(-t / 0.008) +
             0.25 * white * std::exp(-t / 0.002);
  }
  return out;
}

Samples CompletionJingle() {
  Samples mix;
  const int notes[] = {72, 76, 79, 84};  // C E G C, rising
  for (int i = 0; i < 4; ++i) MixIn(mix, Bell(NoteFrequency(notes[i]), 1.2), 0.13 * i, 0.45);
  for (int note : {72, 76, 79}) MixIn(mix, Bell(NoteFrequency(note), 1.4), 0.62, 0.25);
  return mix;
}

// A loop of chords (one per bar) with a bass on every beat and a plucked melody drawn from the
// chord's notes. The loop ends exactly where it starts, so it repeats without a seam.
Samples MusicLoop(const std::vector<std::vector<int>>& chords, double beatSeconds,
                  const std::vector<int>& melodyPattern, bool marimba) {
  const double bar = 4 * beatSeconds;
  Samples mix(size_t(chords.size() * bar * kRate), 0.0);
  for (size_t c = 0; c < chords.size(); ++c) {
    double start = c * bar;
    for (int note : chords[c]) MixIn(mix, Pad(NoteFrequency(note), bar), start, 0.10);
    for (int beat = 0; beat < 4; ++beat)
      MixIn(mix, Marimba(NoteFrequency(chords[c][0] - 12), beatSeconds * 0.95),
            start + beat * beatSeconds, beat == 0 ? 0.30 : 0.18);
    for (int step = 0; step < 8; ++step) {
      int pick = melodyPattern[(c * 8 + step) % melodyPattern.size()];
      if (pick < 0) continue;  // a rest
      int note = chords[c][pick % chords[c].size()] + 12 * (1 + pick / 3);
      Samples tone = marimba ? Marimba(NoteFrequency(note), beatSeconds)
                             : Bell(NoteFrequency(note), beatSeconds * 1.5);
      MixIn(mix, tone, start + step * beatSeconds / 2, 0.16);
    }
  }
  // Fold what rang past the end back onto the start, then trim to the loop.
  size_t loop = size_t(chords.size() * bar * kRate);
  for (size_t i = loop; i < mix.size(); ++i) mix[i - loop] += mix[i];
  mix.resize(loop);
  return mix;
}

bool WriteWav(const std::filesystem::path& path, Samples samples) {
  double peak = 1e-9;
  for (double s : samples) peak = std::max(peak, std::fabs(s));
  double scale = 0.89 / peak;  // normalise with headroom
  std::vector<int16_t> pcm(samples.size());
  for (size_t i = 0; i < samples.size(); ++i) pcm[i] = int16_t(std::lround(samples[i] * scale * 32767));

  std::ofstream out(path, std::ios::binary);
  auto u32 = [&](uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
  auto u16 = [&](uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
  uint32_t bytes = uint32_t(pcm.size() * 2);
  out.write("RIFF", 4);
  u32(36 + bytes);
  out.write("WAVEfmt ", 8);
  u32(16);
  u16(1);  // PCM
  u16(1);  // mono
  u32(kRate);
  u32(kRate * 2);
  u16(2);
  u16(16);
  out.write("data", 4);
  u32(bytes);
  out.write(reinterpret_cast<const char*>(pcm.data()), std::streamsize(bytes));
  return bool(out);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_sounds OUTPUT_FOLDER\n");
    return 2;
  }
  std::filesystem::path folder = argv[1];
  std::filesystem::create_directories(folder);
  // Menu: C major, I-vi-IV-V twice, bright bells at 100 beats a minute.
  Samples menu = MusicLoop({{60, 64, 67}, {57, 60, 64}, {53, 57, 60}, {55, 59, 62},
                            {60, 64, 67}, {57, 60, 64}, {53, 57, 60}, {55, 59, 62}},
                           0.6, {0, 2, 1, -1, 3, 2, 1, 0, 2, -1, 4, 3, 1, 2, -1, 0}, false);
  // Gameplay: F major, calmer marimba at 84 beats a minute, so it stays out of the way.
  Samples gameplay = MusicLoop({{53, 57, 60}, {50, 53, 57}, {58, 62, 65}, {48, 52, 55},
                                {53, 57, 60}, {50, 53, 57}, {58, 62, 65}, {48, 52, 55}},
                               60.0 / 84, {0, -1, 1, 2, -1, 1, 0, -1, 2, 3, -1, 1, 0, -1, 2, -1},
                               true);
  bool ok = WriteWav(folder / "pop.wav", BubblePop()) && WriteWav(folder / "click.wav", Click()) &&
            WriteWav(folder / "complete.wav", CompletionJingle()) &&
            WriteWav(folder / "music_menu.wav", menu) &&
            WriteWav(folder / "music_gameplay.wav", gameplay);
  if (!ok) {
    std::fprintf(stderr, "make_sounds: cannot write into %s\n", folder.c_str());
    return 1;
  }
  return 0;
}
