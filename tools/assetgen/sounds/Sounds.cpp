// The app's sound set, synthesised: every clip is mono, 44.1 kHz, 16-bit WAV in
// GENERATED/sounds/NAME.wav. Loops carry a "smpl" loop over the whole clip and join
// seamlessly. Scene files use them as "clip:NAME".
//
//   name               length  loop  what it is
//   button_click       0.07 s   -    UI button click
//   music_loop        21.33 s  loop  calm background music (90 BPM, 8 bars)
//   paint_throw        0.45 s   -    whoosh of a thrown paint ball
//   paint_splat        0.50 s   -    paint ball bursting on the wall
//   paint_splat_2, _3  0.50 s   -    two more splats
//   sponge_squish      0.45 s   -    sponge squeezed
//   sponge_squeak_1..3 0.30 s   -    rubbery squeaks (the sponge balls' "emotion" sounds)
//   slime_squelch      3.00 s  loop  slime pressed (wet squelching)
//   paper_feed         0.60 s   -    sheet picked up / fed (paper rustle)
//   paper_shred        2.50 s  loop  shredder motor and cutting
//   mower_loop         2.00 s  loop  lawn-mower engine
//   grass_cut          1.20 s   -    blades cutting grass
//   kernel_sizzle      3.00 s  loop  oil sizzling in the pan
//   kernel_pop_1..3    0.20 s   -    popcorn pops
//   kernel_drop        0.25 s   -    kernel dropping on the pan (metal tick)
//   dice_rattle        0.80 s   -    dice shaken
//   dice_knock         0.35 s   -    die hitting the table
//   water_ripple       0.80 s   -    finger touching the pond (bloop and splash)
//   ball_roll          3.00 s  loop  wooden ball rolling
//   ball_hit           0.30 s   -    ball hitting a wall or another ball
//   draw_loop          3.00 s  loop  marker drawing on paper (mandala, tile drawing)
//   glitter_sprinkle   1.40 s   -    sparkling glitter shower
//   ambient_rain      24.00 s  loop  steady rain, drips off the eaves   (toys/ambient_sounds)
//   ambient_fire      30.00 s  loop  crackling fire, a knot now and then
//   ambient_stars     40.00 s  loop  a hushed pad through four chords, twinkles
//   ambient_sea       48.00 s  loop  nine waves of different sizes on a shore
//   ambient_drops     36.00 s  loop  three drips in a cave, each at its own pace
//   ambient_key       64.00 s  loop  a slow piano piece, sixteen bars
//
// Groups (assetgen OUT GROUP...): "sounds/ui", "sounds/toys", "sounds/loops",
// "sounds/music". This file holds the one-shots. A toy that has its own
// folder keeps its sounds there (toys/<toy>/assetgen/, group "sounds/<toy>").
#include <algorithm>
#include <cmath>
#include <string>

#include "tools/assetgen/Generator.h"
#include "tools/assetgen/sounds/Synth.h"

namespace {

using namespace synth;

Buf ButtonClick() {
  Rng rng(101);
  Buf b = Silence(0.07);
  Mix(b, Tick(rng, 0.004, 2500), 0, 0.7);
  AddModes(b, 0, {{2300, 0.025, 0.5}, {3900, 0.015, 0.3}, {1150, 0.03, 0.25}});
  return b;
}

Buf PaintThrow() {
  Rng rng(501);
  const double len = 0.45;
  Buf b = PinkNoise(Frames(len), rng);
  SweepBandPass(b, 1.2, [len](int i) {
    const double t = i / static_cast<double>(kRate) / len;
    return 450.0 + 1700.0 * std::sin(kPi * std::min(1.0, t * 1.15));
  });
  for (size_t i = 0; i < b.size(); ++i) {
    const double t = static_cast<double>(i) / static_cast<double>(b.size());
    const double env = t < 0.55 ? std::pow(t / 0.55, 1.6) : std::pow((1.0 - t) / 0.45, 1.3);
    b[i] *= static_cast<float>(env);
  }
  return b;
}

Buf PaintSplat(int variant) {
  Rng rng(510 + static_cast<uint64_t>(variant));
  Buf b = Silence(0.5);
  const double thump = rng.Range(110, 160);
  AddSweptSine(
      b, 0, 0.25, [thump](double t) { return thump * (1.0 + std::exp(-t * 50.0)); },
      [](double t) { return 0.7 * std::exp(-t * 30.0); });
  Buf wet = WhiteNoise(Frames(0.3), rng);
  AttackDecay(wet, 0.001, rng.Range(0.1, 0.14));
  LowPass(wet, rng.Range(2000, 3000));
  Mix(b, wet, 0, 0.9);
  Buf squelch = WhiteNoise(Frames(0.02), rng);
  RingModes(b, 0, squelch, {{rng.Range(280, 360), 0.05, 0.5}, {rng.Range(600, 720), 0.04, 0.35}});
  const int drops = 6 + static_cast<int>(rng.Range(0, 5));
  for (int i = 0; i < drops; ++i) {  // droplets landing around the splat
    const int at = Frames(rng.Range(0.03, 0.35));
    const double f0 = rng.Range(900, 2600);
    const double a = rng.Range(0.05, 0.2);
    AddSweptSine(
        b, at, 0.03, [f0](double t) { return f0 * (1.0 + 0.5 * std::min(1.0, t / 0.008)); },
        [a](double t) { return a * std::exp(-t * 180.0); });
  }
  return b;
}

Buf SpongeSquish() {
  Rng rng(601);
  const double len = 0.45;
  Buf b = WhiteNoise(Frames(len), rng);
  LowPass(b, 2200);
  Scale(b, 0.35);
  Buf push = BrownNoise(Frames(len), rng);
  LowPass(push, 300);
  Mix(b, push, 0, 0.25);
  for (int i = 0; i < 70; ++i) {  // air bubbles escaping the foam
    const double t = len * std::pow(rng.Uniform(), 0.8);
    AddModes(b, Frames(t), {{rng.Range(1500, 4200), rng.Range(0.003, 0.008), rng.Range(0.1, 0.35)}});
  }
  for (size_t i = 0; i < b.size(); ++i) {
    const double t = static_cast<double>(i) / kRate;
    const double env = t < 0.08 ? t / 0.08 : std::exp(-(t - 0.08) * 7.0);
    b[i] *= static_cast<float>(env);
  }
  return b;
}

Buf SpongeSqueak(int variant) {
  Rng rng(610 + static_cast<uint64_t>(variant));
  const double len = 0.3;
  const double base[] = {880, 1040, 760};
  const double f0 = base[variant];
  const double shape = variant == 1 ? -0.25 : 0.35;  // up-down or down-up contour
  Buf b = Silence(len);
  auto hz = [f0, shape, len](double t) {
    const double x = t / len;
    return f0 * (1.0 + shape * std::sin(kPi * x)) * (1.0 + 0.03 * std::sin(2 * kPi * 18.0 * t));
  };
  auto env = [len](double t) {
    const double x = t / len;
    return x < 0.1 ? x / 0.1 : std::pow(1.0 - (x - 0.1) / 0.9, 1.5);
  };
  for (int h = 1; h <= 4; ++h) {
    const double amp = 0.6 / (h * h);
    AddSweptSine(
        b, 0, len, [hz, h](double t) { return hz(t) * h; }, [env, amp](double t) { return amp * env(t); });
  }
  Buf air = WhiteNoise(Frames(len), rng);
  BandPass(air, f0 * 2.0, 2.0);
  for (size_t i = 0; i < air.size(); ++i) air[i] *= static_cast<float>(0.3 * env(static_cast<double>(i) / kRate));
  Mix(b, air, 0, 1.0);
  return b;
}

Buf PaperFeed() {
  Rng rng(701);
  const double len = 0.6;
  Buf rustle = WhiteNoise(Frames(len), rng);
  BandPass(rustle, 3500, 0.6);
  HighPass(rustle, 1000);
  Buf crackle = Silence(len);
  for (int i = 0; i < 180; ++i) {
    const double gain = rng.Range(0.1, 0.5);
    const int at = Frames(rng.Range(0, len));
    const double tick = rng.Range(0.001, 0.004);
    Mix(crackle, Tick(rng, tick, 1500), at, gain);
  }
  Buf swish = WhiteNoise(Frames(len), rng);
  BandPass(swish, 1200, 0.8);
  Buf b = rustle;
  Mix(b, crackle, 0, 1.0);
  Mix(b, swish, 0, 0.6);
  for (size_t i = 0; i < b.size(); ++i) {
    const double t = static_cast<double>(i) / kRate;
    b[i] *= static_cast<float>(t < 0.05 ? t / 0.05 : std::pow(1.0 - (t - 0.05) / (len - 0.05), 1.2));
  }
  return b;
}

Buf GrassCut() {
  Rng rng(801);
  const double len = 1.2;
  Buf snips = Silence(len);
  for (double t = 0; t < len; t += rng.Range(0.012, 0.032)) {  // blades hitting stems
    Buf s = WhiteNoise(Frames(0.012), rng);
    ExpDecay(s, 0.008);
    Mix(snips, s, Frames(t), rng.Range(0.3, 1.0));
  }
  HighPass(snips, 2500);
  LowPass(snips, 9000);
  Buf swish = WhiteNoise(Frames(len), rng);
  LowPass(swish, 1500);
  HighPass(swish, 200);
  Buf b = snips;
  Mix(b, swish, 0, 0.35);
  FadeIn(b, 0.05);
  FadeOut(b, 0.3);
  return b;
}

Buf KernelPop(int variant) {
  Rng rng(901 + static_cast<uint64_t>(variant));
  Buf b = Silence(0.2);
  Mix(b, Tick(rng, 0.003, 200), 0, 1.0);
  const double f = rng.Range(600, 900);
  AddModes(b, 0, {{f, 0.035, 0.6}, {f * 2.3, 0.02, 0.3}});
  Buf puff = WhiteNoise(Frames(0.08), rng);
  AttackDecay(puff, 0.001, 0.03);
  LowPass(puff, 1500);
  Mix(b, puff, 0, 0.8);
  return b;
}

Buf KernelDrop() {
  Rng rng(910);
  Buf b = Silence(0.25);
  Mix(b, Tick(rng, 0.001, 3000), 0, 0.6);
  AddModes(b, 0, {{2350, 0.08, 0.25}, {3720, 0.06, 0.2}, {5890, 0.04, 0.15}, {8100, 0.02, 0.1}});
  return b;
}

Buf DiceRattle() {
  Rng rng(1001);
  Buf b = Silence(0.8);
  for (double shake : {0.0, 0.27, 0.54}) {
    const int clicks = 5 + static_cast<int>(rng.Range(0, 3));
    for (int i = 0; i < clicks; ++i) {
      const int at = Frames(shake + rng.Range(0.0, 0.12));
      const double a = rng.Range(0.3, 1.0);
      Mix(b, Tick(rng, 0.0015, 1500), at, a * 0.5);
      AddModes(b, at,
               {{rng.Range(2000, 3500), rng.Range(0.008, 0.02), a * 0.4},
                {rng.Range(3500, 5500), rng.Range(0.006, 0.012), a * 0.25}});
    }
  }
  return b;
}

Buf DiceKnock() {
  Rng rng(1002);
  Buf b = Silence(0.35);
  for (auto [at, amp] : {std::pair{0.0, 1.0}, std::pair{0.07, 0.35}}) {
    Buf click = Tick(rng, 0.002, 100);
    LowPass(click, 5000);
    Mix(b, click, Frames(at), 0.7 * amp);
    AddModes(b, Frames(at),
             {{210, 0.09, 0.7 * amp}, {540, 0.06, 0.45 * amp}, {1320, 0.035, 0.3 * amp}, {2900, 0.015, 0.15 * amp}});
  }
  return b;
}

// A water drop: a sine whose pitch rises quickly as the cavity closes.
void Bloop(Buf& b, int at, double f0, double rise, double decayRate, double amp) {
  AddSweptSine(
      b, at, 0.12, [f0, rise](double t) { return f0 * std::exp(rise * std::min(t, 0.03)); },
      [amp, decayRate](double t) { return amp * std::min(1.0, t / 0.0015) * std::exp(-t * decayRate); });
}

Buf WaterRipple() {
  Rng rng(1101);
  Buf b = Silence(0.8);
  Bloop(b, 0, 650, 20.0, 40.0, 0.8);
  Bloop(b, Frames(0.09), 900, 18.0, 55.0, 0.35);
  Buf splash = WhiteNoise(Frames(0.3), rng);
  AttackDecay(splash, 0.003, 0.12);
  LowPass(splash, 1800);
  Mix(b, splash, 0, 0.5);
  Buf wash = PinkNoise(Frames(0.7), rng);
  LowPass(wash, 900);
  HighPass(wash, 200);
  for (size_t i = 0; i < wash.size(); ++i)
    wash[i] *= static_cast<float>(std::sin(kPi * static_cast<double>(i) / static_cast<double>(wash.size())));
  Mix(b, wash, Frames(0.05), 0.12);
  Reverb(b, 0.6, 0.15, false, 23);
  return b;
}

Buf BallHit() {
  Rng rng(1201);
  Buf b = Silence(0.3);
  Mix(b, Tick(rng, 0.002, 500), 0, 0.7);
  AddModes(b, 0, {{620, 0.04, 0.6}, {1580, 0.025, 0.4}, {3100, 0.012, 0.25}, {140, 0.05, 0.4}});
  return b;
}

Buf GlitterSprinkle() {
  Rng rng(1301);
  const double len = 1.4;
  Buf b = Silence(len);
  for (int i = 0; i < 60; ++i) {
    const double t = std::min(len - 0.3, -0.35 * std::log(std::max(1e-6, 1.0 - rng.Uniform())));
    AddModes(b, Frames(t), {{rng.Range(3500, 9000), rng.Range(0.05, 0.25), rng.Range(0.05, 0.25)}});
  }
  Buf hiss = WhiteNoise(Frames(len), rng);
  HighPass(hiss, 5000);
  ExpDecay(hiss, 0.9);
  Mix(b, hiss, 0, 0.08);
  FadeOut(b, 0.2);
  return b;
}

void Write(const assetgen::Context& ctx, const std::string& name, Buf b, double peakDb) {
  FinishClip(ctx.soundsDir(), name, std::move(b), false, peakDb);
}

}  // namespace

ASSETGEN_REGISTER("sounds/ui", [](const assetgen::Context& ctx) { Write(ctx, "button_click", ButtonClick(), -4.0); });

ASSETGEN_REGISTER("sounds/toys", [](const assetgen::Context& ctx) {
  Write(ctx, "paint_throw", PaintThrow(), -4.0);
  Write(ctx, "paint_splat", PaintSplat(0), -1.5);
  Write(ctx, "paint_splat_2", PaintSplat(1), -1.5);
  Write(ctx, "paint_splat_3", PaintSplat(2), -1.5);
  Write(ctx, "sponge_squish", SpongeSquish(), -2.0);
  for (int i = 0; i < 3; ++i) Write(ctx, "sponge_squeak_" + std::to_string(i + 1), SpongeSqueak(i), -3.0);
  Write(ctx, "paper_feed", PaperFeed(), -3.0);
  Write(ctx, "grass_cut", GrassCut(), -3.0);
  for (int i = 0; i < 3; ++i) Write(ctx, "kernel_pop_" + std::to_string(i + 1), KernelPop(i), -1.5);
  Write(ctx, "kernel_drop", KernelDrop(), -6.0);
  Write(ctx, "dice_rattle", DiceRattle(), -2.0);
  Write(ctx, "dice_knock", DiceKnock(), -1.5);
  Write(ctx, "water_ripple", WaterRipple(), -2.0);
  Write(ctx, "ball_hit", BallHit(), -1.5);
  Write(ctx, "glitter_sprinkle", GlitterSprinkle(), -4.0);
});
