/*
 * Turns script text into a list of commands, or into one message that names the file, the line and
 * what was expected. Each line loses its comment, is split into words and is matched by its first
 * word against a table of shapes; the entry found gives the operation, and the remaining words are
 * then checked and stored according to it. Commands read before a bad line stay in the output, so
 * a caller must look at the result before using them.
 */
#include "engine/app/Script.h"

#include <charconv>
#include <cmath>
#include <sstream>

#include "engine/core/FileRead.h"

namespace engine {
namespace {

// The words are views into the line, so they live only as long as the script text. A carriage
// return counts as a blank, which lets files with Windows line ends parse.
std::vector<std::string_view> Words(std::string_view line) {
  std::vector<std::string_view> w;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) ++i;
    size_t j = i;
    while (j < line.size() && line[j] != ' ' && line[j] != '\t' && line[j] != '\r') ++j;
    if (j > i) w.push_back(line.substr(i, j - i));
    i = j;
  }
  return w;
}

// The whole word must be a finite number: "5x" stops before the end, "1e999" is out of range, and
// "nan" converts but fails the last test.
bool ParseFloat(std::string_view s, float& out) {
  // std::from_chars for float is in libstdc++ 11+; it rejects "nan"/"inf" only if we ask.
  const char* end = s.data() + s.size();
  auto r = std::from_chars(s.data(), end, out);
  return r.ec == std::errc() && r.ptr == end && std::isfinite(out);
}

// "3.5" is refused because reading stops at the dot, and a number too large for an int gives an
// error code.
bool ParseInt(std::string_view s, int& out) {
  const char* end = s.data() + s.size();
  auto r = std::from_chars(s.data(), end, out);
  return r.ec == std::errc() && r.ptr == end;
}

struct Shape {
  const char* name;
  ScriptCommand::Op op;
  const char* expected;  // what the arguments must be, for the error message
};

// TapPath has no entry: "tap" starts as Tap, and Fill changes it when the argument is a path. A
// new command needs an entry here and a case in Fill.
constexpr Shape kShapes[] = {
    {"wait", ScriptCommand::Op::Wait, "wait SECONDS (a number >= 0)"},
    {"frames", ScriptCommand::Op::Frames, "frames N (a whole number >= 0)"},
    {"tap", ScriptCommand::Op::Tap, "tap X Y or tap @Path"},
    {"tapif", ScriptCommand::Op::TapIf, "tapif @Path"},
    {"reveal", ScriptCommand::Op::Reveal, "reveal @Path"},
    {"down", ScriptCommand::Op::Down, "down X Y"},
    {"move", ScriptCommand::Op::Move, "move X Y"},
    {"up", ScriptCommand::Op::Up, "up (no arguments)"},
    {"drag", ScriptCommand::Op::Drag, "drag X1 Y1 X2 Y2 SECONDS"},
    {"touch", ScriptCommand::Op::Touch, "touch ID began|moved|ended X Y"},
    {"tilt", ScriptCommand::Op::Tilt, "tilt AX AY AZ"},
    {"back", ScriptCommand::Op::Back, "back (no arguments)"},
    {"screenshot", ScriptCommand::Op::Screenshot, "screenshot FILE.png"},
    {"dump", ScriptCommand::Op::Dump, "dump FILE.json"},
    {"gallery", ScriptCommand::Op::Gallery, "gallery FILE or gallery cancel"},
};

// Reads exactly n numbers starting at word `first`, and refuses a line with words left over. `out`
// needs room for n floats.
bool Points(const std::vector<std::string_view>& w, size_t first, size_t n, float* out) {
  if (w.size() != first + n) return false;
  for (size_t i = 0; i < n; ++i)
    if (!ParseFloat(w[first + i], out[i])) return false;
  return true;
}

// The name must be longer than the suffix, so a bare ".png" is refused.
bool EndsWith(std::string_view s, std::string_view suffix) {
  return s.size() > suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

// Fills `c` from the words of one line; false when the arguments do not fit the shape.
bool Fill(ScriptCommand& c, const std::vector<std::string_view>& w) {
  // Five is the most a command needs: drag takes two points and a time.
  float f[5];
  using Op = ScriptCommand::Op;
  switch (c.op) {
    case Op::Wait:
      // The upper limit of 3600 seconds is 216000 frames at the script clock of 1/60 s.
      if (!Points(w, 1, 1, f) || f[0] < 0.0f || f[0] > 3600.0f) return false;
      c.seconds = f[0];
      return true;
    case Op::Frames:
      return w.size() == 2 && ParseInt(w[1], c.count) && c.count >= 0 && c.count <= 1000000;
    case Op::Tap:
      if (w.size() == 2 && w[1].size() > 1 && w[1][0] == '@') {
        std::string_view path = w[1].substr(1);
        // The size check keeps a lone quote from counting as both the opening and the closing one.
        // An empty path, or one with a quote left in it, is refused next.
        if (path.size() >= 2 && path.front() == '"' && path.back() == '"') path = path.substr(1, path.size() - 2);
        if (path.empty() || path.find('"') != std::string_view::npos) return false;
        c.op = Op::TapPath;
        c.text = std::string(path);
        return true;
      }
      // Without a path, tap takes the same two numbers as down and move, so "tap @" fails there
      // for want of a second one.
      [[fallthrough]];
    case Op::Down:
    case Op::Move:
      if (!Points(w, 1, 2, f)) return false;
      c.a = Vec2(f[0], f[1]);
      return true;
    case Op::TapIf:
    case Op::Reveal:
      if (w.size() != 2 || w[1].size() < 2 || w[1][0] != '@') return false;
      c.text = std::string(w[1].substr(1));
      return true;
    case Op::Up:
    case Op::Back:
      return w.size() == 1;
    case Op::Drag:
      if (!Points(w, 1, 5, f) || f[4] < 0.0f || f[4] > 3600.0f) return false;
      c.a = Vec2(f[0], f[1]);
      c.b = Vec2(f[2], f[3]);
      c.seconds = f[4];
      return true;
    case Op::Touch: {
      if (w.size() != 5 || !ParseInt(w[1], c.count) || c.count < 0) return false;
      if (w[2] == "began")
        c.phase = 0;
      else if (w[2] == "moved")
        c.phase = 1;
      else if (w[2] == "ended")
        c.phase = 2;
      else
        return false;
      if (!ParseFloat(w[3], f[0]) || !ParseFloat(w[4], f[1])) return false;
      c.a = Vec2(f[0], f[1]);
      return true;
    }
    case Op::Tilt:
      if (!Points(w, 1, 3, f)) return false;
      c.tilt = Vec3(f[0], f[1], f[2]);
      return true;
    case Op::Screenshot:
      if (w.size() != 2 || !EndsWith(w[1], ".png")) return false;
      c.text = std::string(w[1]);
      return true;
    case Op::Dump:
      if (w.size() != 2 || !EndsWith(w[1], ".json")) return false;
      c.text = std::string(w[1]);
      return true;
    case Op::Gallery:
      if (w.size() != 2) return false;
      // An empty text stands for the cancelled choice, so a file named just "cancel" cannot be
      // given.
      c.text = w[1] == "cancel" ? std::string() : std::string(w[1]);
      return true;
    case Op::TapPath:
      return false;
  }
  return false;
}

}  // namespace

bool ParseScript(std::string_view text, const std::string& fileLabel, Script& out, std::string& error) {
  out.file = fileLabel;
  out.commands.clear();
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);  // a UTF-8 byte-order mark
  int lineNo = 0;
  size_t pos = 0;
  // The `<=` lets a last line without a newline be read. After that line pos is set to size + 1,
  // which ends the loop.
  while (pos <= text.size()) {
    size_t nl = text.find('\n', pos);
    std::string_view line = text.substr(pos, nl == std::string_view::npos ? std::string_view::npos : nl - pos);
    pos = nl == std::string_view::npos ? text.size() + 1 : nl + 1;
    // Blank and comment lines count too, so the number matches what an editor shows.
    ++lineNo;
    // This cut comes before quotes are looked at, so a '#' inside a quoted path also starts a
    // comment.
    if (size_t hash = line.find('#'); hash != std::string_view::npos) line = line.substr(0, hash);
    auto w = Words(line);
    if (w.empty()) continue;
    // tap @"Path/With Spaces": the quoted path is one word.
    if (w.size() > 2 && w[0] == "tap" && w[1].substr(0, 2) == "@\"") {
      // `tap @"Canvas/Play Button"` arrives as three words and is put back together as two from
      // the line itself, which keeps the blanks as written. If there is no closing quote, or text
      // follows it, the words stay split and Fill refuses them.
      size_t open = line.find("@\"");
      size_t close = line.find('"', open + 2);
      if (close != std::string_view::npos &&
          line.substr(close + 1).find_first_not_of(" \t\r") == std::string_view::npos)
        w = {w[0], line.substr(open, close + 1 - open)};
    }
    const Shape* shape = nullptr;
    for (const Shape& s : kShapes)
      if (w[0] == s.name) shape = &s;
    std::ostringstream msg;
    if (!shape) {
      // Only the first 40 characters of an unknown word are shown, which keeps the message short.
      msg << fileLabel << ":" << lineNo
          << ": expected a command (wait, frames, tap, down, move, up, drag, touch, tilt, back, screenshot, dump, "
             "gallery), got "
             "'"
          << std::string(w[0].substr(0, 40)) << "'";
      error = msg.str();
      return false;
    }
    ScriptCommand c;
    c.op = shape->op;
    c.line = lineNo;
    if (!Fill(c, w)) {
      msg << fileLabel << ":" << lineNo << ": expected " << shape->expected;
      error = msg.str();
      return false;
    }
    out.commands.push_back(std::move(c));
  }
  return true;
}

// The path serves as the label too, so an error in a line names the file it came from.
bool ReadScriptFile(const std::string& path, Script& out, std::string& error) {
  std::string text, why;
  if (!ReadFileText(path, text, &why, size_t(16) << 20)) {
    error = Abbreviate(path) + ": the script file " + why;
    return false;
  }
  return ParseScript(text, path, out, error);
}

}  // namespace engine
