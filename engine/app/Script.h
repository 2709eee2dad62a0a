// Automation scripts: one command a line, '#' starts a comment.
//
//   wait SECONDS | frames N | tap X Y | tap @Path | tapif @Path | reveal @Path | down X Y
//   move X Y | up | drag X1 Y1 X2 Y2 SECONDS | touch ID began|moved|ended X Y
//   tilt AX AY AZ | back | screenshot FILE.png | dump FILE.json | gallery FILE|cancel
//
// `reveal` scrolls what lies under the middle of the screen with slow finger drags until
// the object's centre sits in the middle half of the screen's height (at most 8 drags),
// as a user scrolls a list to find a button; it fails when the object will not come.
//
// `gallery` answers the next gallery pick with FILE (or as a cancelled choice); FILE may be
// "sprite:NAME", a picture the asset generator made.
//
// Coordinates are screen pixels, origin bottom left. Parsing stops at the first bad line
// with "FILE:LINE: expected ..." so a broken script never runs half-way.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "engine/math/Math.h"

namespace engine {

struct ScriptCommand {
  enum class Op {
    Wait,
    Frames,
    Tap,
    TapPath,
    TapIf,
    Reveal,
    Down,
    Move,
    Up,
    Drag,
    Touch,
    Tilt,
    Back,
    Screenshot,
    Dump,
    Gallery
  };
  Op op = Op::Wait;
  int line = 0;
  float seconds = 0.0f;   // wait, drag
  int count = 0;          // frames; touch finger id
  Vec2 a{0.0f}, b{0.0f};  // tap/down/move/touch point; drag start and end
  Vec3 tilt{0.0f};
  int phase = 0;     // touch: 0 began, 1 moved, 2 ended
  std::string text;  // @Path or file name ("" for gallery cancel)
};

struct Script {
  std::string file;
  std::vector<ScriptCommand> commands;
};

// Returns false and sets `error` to "FILE:LINE: expected ..." on the first bad line.
bool ParseScript(std::string_view text, const std::string& fileLabel, Script& out, std::string& error);
bool ReadScriptFile(const std::string& path, Script& out, std::string& error);

}  // namespace engine
