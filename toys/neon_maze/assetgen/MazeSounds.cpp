// Neon maze's sounds: maze_roll_loop (4 s loop, the glowing ball rolling on the glossy
// floor), wall_knock (0.35 s, the ball knocking a wall) and victory (2 s, a rising chime
// arpeggio).
#include <cmath>
#include <string>

#include "tools/assetgen/Generator.h"
#include "tools/assetgen/sounds/Synth.h"

namespace {

using namespace synth;

Buf MazeRoll() {
  // One generator with a fixed seed feeds all the noise in turn, so adding or reordering a draw
  // changes every later layer.
  Rng rng(2001);
  // The buffer runs 0.3 s past the loop length L to give CrossfadeLoop material for blending the
  // seam.
  const int L = Frames(4.0), N = L + Frames(0.3);
  Buf b = BrownNoise(N, rng);
  Buf pink = PinkNoise(N, rng);
  Mix(b, pink, 0, 0.3);
  LowPass(b, 450);
  HighPass(b, 50);
  Buf texture = SlowRandom(N, 8.0, rng);
  for (int i = 0; i < N; ++i)
    b[static_cast<size_t>(i)] *=
        static_cast<float>((1.0 + 0.35 * texture[static_cast<size_t>(i)]) * (1.0 + 0.25 * Wave(i, L, 20)));
  Buf glass = WhiteNoise(N, rng);  // the glossy maze floor
  BandPass(glass, 2500, 1.0);
  Mix(b, glass, 0, 0.05);
  return CrossfadeLoop(b, L);
}

Buf WallKnock() {
  Rng rng(401);
  Buf b = Silence(0.35);
  Buf click = Tick(rng, 0.005, 100);
  LowPass(click, 3000);
  Mix(b, click, 0, 0.8);
  AddModes(b, 0, {{170, 0.12, 0.4}, {410, 0.07, 0.6}, {980, 0.04, 0.45}, {2300, 0.02, 0.15}});
  // The pitch drops from 216 Hz (120 x 1.8) towards 120 Hz, reaching about 155 Hz after 17 ms. By
  // the end of the 0.2 s the level has decayed from 0.3 to about 0.002, so the cut is not heard.
  AddSweptSine(
      b, 0, 0.2, [](double t) { return 120.0 * (1.0 + 0.8 * std::exp(-t * 60.0)); },
      [](double t) { return 0.3 * std::exp(-t * 25.0); });
  return b;
}

Buf Victory() {
  Rng rng(402);
  Buf b = Silence(2.0);
  const double arp[] = {523.25, 659.26, 783.99, 1046.5};
  // The notes start at 0, 0.11, 0.22 and 0.33 s, all before the chord at 0.5 s.
  for (int i = 0; i < 4; ++i) Chime(b, Frames(0.11 * i), arp[i], 0.8, 0.5);
  for (double hz : {783.99, 1046.5, 1318.5}) Chime(b, Frames(0.5), hz, 1.4, 0.4);
  for (int i = 0; i < 14; ++i) {  // sparkle over the final chord
    const int at = Frames(0.5 + rng.Range(0.0, 0.8));
    AddModes(b, at, {{rng.Range(2500, 6000), rng.Range(0.08, 0.25), rng.Range(0.03, 0.08)}});
  }
  // Reverb goes before the fade so that its tail is faded out too.
  Reverb(b, 1.2, 0.2, false, 17);
  FadeOut(b, 0.3);
  return b;
}

}  // namespace

ASSETGEN_REGISTER("sounds/neon_maze", [](const assetgen::Context& ctx) {
  FinishClip(ctx.soundsDir(), "maze_roll_loop", MazeRoll(), true, -3.0);
  FinishClip(ctx.soundsDir(), "wall_knock", WallKnock(), false, -2.0);
  FinishClip(ctx.soundsDir(), "victory", Victory(), false, -2.0);
});
