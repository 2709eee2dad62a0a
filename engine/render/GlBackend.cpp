// The GLES 3.0 backend over an SDL2 window (or SDL's offscreen driver with Mesa EGL).
//
// Frame: scene passes into the scene target (colour + depth, logical size); with a
// post-processing profile the scene is bloomed / graded into the final target, else the
// scene target is the final target; the UI overlay is drawn into the final target; the
// final target is scaled into the window (aspect kept) and swapped. Screenshots read the
// final target, so they work while the window shows an older, skipped frame.
// Headless, the window is an offscreen surface of the logical size that keeps its
// pixels: a frame without post-processing is drawn straight into it (no target, no
// copy) and screenshots read it.
#include <SDL.h>
#include <GLES3/gl3.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <tuple>
#include <unordered_map>

#include "engine/core/FileRead.h"
#include "engine/core/Log.h"
#include "engine/render/Backend.h"
#include "engine/render/Camera.h"
#include "engine/render/GpuRelease.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Shaders.h"

namespace engine {
namespace {

// A failed compile is logged and the shader name is still returned, so the failure shows up a
// second time as a link error in Link.
GLuint Compile(GLenum type, const std::string& src) {
  GLuint s = glCreateShader(type);
  const char* p = src.c_str();
  glShaderSource(s, 1, &p, nullptr);
  glCompileShader(s);
  GLint ok = 0;
  glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char log[2048];
    glGetShaderInfoLog(s, sizeof(log), nullptr, log);
    LogError("shader compile failed: ", log);
  }
  return s;
}

// Builds a program from two sources and returns its name even when linking failed; the log line is
// the only sign of that. The retrievable hint takes effect at link time, so it has to be set
// before glLinkProgram. The shaders are deleted while still attached, which only marks them: GL
// frees them together with the program.
GLuint Link(const std::string& vs, const std::string& fs, bool retrievable = false) {
  GLuint p = glCreateProgram();
  GLuint v = Compile(GL_VERTEX_SHADER, vs), f = Compile(GL_FRAGMENT_SHADER, fs);
  glAttachShader(p, v);
  glAttachShader(p, f);
  if (retrievable) glProgramParameteri(p, GL_PROGRAM_BINARY_RETRIEVABLE_HINT, GL_TRUE);
  glLinkProgram(p);
  glDeleteShader(v);
  glDeleteShader(f);
  GLint ok = 0;
  glGetProgramiv(p, GL_LINK_STATUS, &ok);
  if (!ok) {
    char log[2048];
    glGetProgramInfoLog(p, sizeof(log), nullptr, log);
    LogError("shader link failed: ", log);
  }
  return p;
}

// Linked programs kept between runs as driver binaries: DATA/shaders/KEY.bin, KEY a hash
// of the sources, the driver's name and version and the cache's own version. A binary
// the driver refuses (a new driver, a damaged file) is compiled again and replaced.
class ProgramCache {
 public:
  // Needs a current GL context, since it asks the driver for its binary formats. With no data
  // folder, no binary format or no way to create the folder, usable_ stays false and Link compiles
  // from source on each call. The driver strings become part of the file key, so another driver
  // looks for other file names instead of loading binaries made for this one.
  void Open(const std::string& dataDir, const char* renderer, const char* version) {
    GLint formats = 0;
    glGetIntegerv(GL_NUM_PROGRAM_BINARY_FORMATS, &formats);
    if (dataDir.empty() || formats <= 0) return;
    dir_ = dataDir + "/shaders";
    std::error_code ec;
    std::filesystem::create_directories(dir_, ec);
    usable_ = !ec;
    driver_ = std::string(kVersion) + "|" + (renderer ? renderer : "") + "|" + (version ? version : "");
  }

  // Looks for a kept binary under the key of these sources, loads it if the driver accepts it, and
  // otherwise compiles, then stores the result for the next run. Failing to store is not an error:
  // the freshly linked program is returned either way.
  GLuint Link(const std::string& vs, const std::string& fs) {
    if (!usable_) return engine::Link(vs, fs);
    uint64_t h = 1469598103934665603ull;
    for (const std::string* s : std::initializer_list<const std::string*>{&driver_, &vs, &fs}) {
      for (unsigned char c : *s) h = (h ^ c) * 1099511628211ull;
      // The extra step after each string marks its end. Without it, moving text from the end of
      // the vertex source to the start of the fragment source would leave the key unchanged.
      h = (h ^ 0xffu) * 1099511628211ull;
    }
    char name[32];
    std::snprintf(name, sizeof(name), "%016llx.bin", static_cast<unsigned long long>(h));
    const std::string file = dir_ + "/" + name;
    std::vector<uint8_t> bytes;
    // A kept file is the 4-byte binary format followed by the driver's data, so it must be longer
    // than 4 bytes to hold any program. The read is capped at 16 MB.
    if (ReadFileBytes(file, bytes, nullptr, size_t(16) << 20) && bytes.size() > 4) {
      GLenum format = 0;
      std::memcpy(&format, bytes.data(), 4);
      GLuint p = glCreateProgram();
      glProgramBinary(p, format, bytes.data() + 4, GLsizei(bytes.size() - 4));
      GLint ok = 0;
      glGetProgramiv(p, GL_LINK_STATUS, &ok);
      if (ok) return p;
      glDeleteProgram(p);
      LogInfo("renderer: a kept program binary was refused; compiling it again");
    }
    // A refused binary can leave a GL error behind. The queue is emptied here so that the
    // glGetError check after glGetProgramBinary doesn't blame this program for it and skip the
    // save.
    while (glGetError() != GL_NO_ERROR) {}
    GLuint p = engine::Link(vs, fs, true);
    GLint length = 0;
    glGetProgramiv(p, GL_PROGRAM_BINARY_LENGTH, &length);
    // The length is 0 for a program that did not link, so a broken program is not written to disk.
    if (length <= 0) return p;
    bytes.assign(size_t(length) + 4, 0);
    GLenum format = 0;
    GLsizei got = 0;
    glGetProgramBinary(p, length, &got, &format, bytes.data() + 4);
    if (got <= 0 || glGetError() != GL_NO_ERROR) return p;
    std::memcpy(bytes.data(), &format, 4);
    // The driver reports how many bytes it really wrote, which may be fewer than the length it
    // announced; the file is cut to that size plus the format.
    bytes.resize(size_t(got) + 4);
    // Written aside and renamed: a reader never sees half a file.
    const std::string tmp = file + "." + std::to_string(::getpid()) + ".tmp";
    if (std::FILE* out = OpenPrivateForAppend(tmp)) {
      const bool written = std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
      // The rename happens only when every byte was written and the close, which flushes the rest,
      // succeeded. The remove then clears a leftover after a failure and finds nothing after a
      // successful rename. The process id in the temporary name keeps two running copies from
      // writing the same file.
      if (std::fclose(out) == 0 && written) std::rename(tmp.c_str(), file.c_str());
      std::remove(tmp.c_str());
    }
    return p;
  }

 private:
  // Part of every key: changing this text makes earlier files unreachable, which is needed when
  // the file layout changes.
  static constexpr const char* kVersion = "calmora-programs-1";
  std::string dir_, driver_;
  bool usable_ = false;
};

// One variant of the scene shader with its uniform locations. An id of 0 means it is not built
// yet, and the locations hold no meaningful value until SceneProgramFor fills them. A uniform that
// the variant doesn't use gets location -1, which the glUniform calls ignore.
struct SceneProgram {
  GLuint id = 0;
  GLint viewProj, st, tex, baseColor, emission, smoothness, glow, lightDir, lightColor, ambient, camPos;
  GLint wavePos, waveTime, waveLimit, waveSpeed, waveScale, caustic, time, bend, sway;
};

// An offscreen surface. The colour is a texture, so later passes can sample it; the depth is a
// renderbuffer that is only drawn against, and stays 0 for targets made without one. An fbo of 0
// means that the target doesn't exist yet.
struct Target {
  GLuint fbo = 0, color = 0, depth = 0;
  int w = 0, h = 0;
};

// A pixel rectangle [x0, x1) x [y0, y1), origin bottom left.
struct Box {
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  bool empty() const { return x1 <= x0 || y1 <= y0; }
  // Grows the box on all sides and cuts it to a w x h surface: {5, 5, 10, 10} grown by 8 in 12 x
  // 100 becomes {0, 0, 12, 18}.
  Box Grown(int by, int w, int h) const {
    return Box{std::max(x0 - by, 0), std::max(y0 - by, 0), std::min(x1 + by, w), std::min(y1 + by, h)};
  }
  // Boxes that don't meet give a reversed result, which empty() reports: {0, 0, 4, 4} within {6,
  // 0, 8, 4} has x0 = 6 and x1 = 4.
  Box Within(const Box& o) const {
    return Box{std::max(x0, o.x0), std::max(y0, o.y0), std::min(x1, o.x1), std::min(y1, o.y1)};
  }
  // Sets the rectangle only; the caller enables the scissor test. Negative sizes are a GL error,
  // so a reversed box becomes a zero-sized one that lets no pixel through.
  void Scissor() const { glScissor(x0, y0, std::max(x1 - x0, 0), std::max(y1 - y0, 0)); }
};

// Which surfaces a frame is drawn through: a frame may redraw only its damaged pixels
// when the one before went the same way and left every surface of that way in place.
enum class FramePath { None, Direct, DirectPost, Target, TargetPost };

// The GPU copy of a mesh. The vertex buffer holds whole arrays one after another: positions, then
// normals, UVs and colours where the mesh has them, with the off fields as byte offsets. A vao of
// 0 marks a slot that is free or not filled yet.
struct GpuMesh {
  GLuint vao = 0, vbo = 0, ibo = 0;
  size_t capacity = 0;  // vertices the buffer holds
  size_t indexCount = 0;
  size_t offNormal = 0, offUV = 0, offColor = 0;
  bool hasNormal = false, hasUV = false, hasColor = false;
};

// The filter and wrap are those last set on the GL texture, so Bind can tell when the texture's
// own settings have changed since.
struct GpuTexture {
  GLuint id = 0;
  TextureFilter filter;
  TextureWrap wrap;
};

// Owns the window, the GL context and every GPU object made through it. Init comes first and must
// succeed; then each frame is a Render, which uploads and draws, and optionally a Present, which
// shows the result. ReadPixels reads what the last Render left. Meshes and textures carry only a
// handle and an owner id, and the GL objects behind them live in the tables here. All of it runs
// with the context current on the calling thread.
class GlBackend final : public RenderBackend {
 public:
  ~GlBackend() override;
  bool Init(const AppConfig& config, int width, int height);
  bool hasGpu() const override { return true; }
  void Render(const FrameData& frame, RenderStats& stats) override;
  void Present() override;
  bool WindowSize(int& w, int& h) const override;
  bool ReadPixels(std::vector<uint8_t>& rgba, int& w, int& h) override;

 private:
  bool EnsureTarget(Target& t, int w, int h, bool depth);  // true when (re)made
  GLuint Bind(const Texture* tex, RenderStats& stats);
  GpuMesh& Upload(Mesh& mesh, RenderStats& stats);
  void DrawPass(const FrameData& f, const CameraPass& pass, const Box& region, RenderStats& stats);
  void ApplyMaterial(const SceneProgram& p, const Material& m, const FrameData& f, const CameraPass& pass,
                     const Texture* streamTex, RenderStats& stats);
  void PostProcess(const FrameData& f, const Box* regions, int count, GLuint into, RenderStats& stats);
  void DrawOverlay(const OverlayBatch& ov, const Box* regions, int count, RenderStats& stats);
  void ReleaseQueued();
  const SceneProgram& SceneProgramFor(int kind);

  SDL_Window* window_ = nullptr;
  SDL_GLContext context_ = nullptr;
  ProgramCache cache_;
  // One entry for each name in kDefines, built when a material first needs it.
  SceneProgram programs_[7];
  GLuint overlayProgram_ = 0, brightProgram_ = 0, blurProgram_ = 0, compositeProgram_ = 0;
  GLuint emptyVao_ = 0, streamVao_ = 0, streamVbo_ = 0, streamIbo_ = 0, instanceVbo_ = 0;
  // The line store's copy (RetainedStream): sized to the store's capacity, then written
  // range by range.
  GLuint retainedVao_ = 0, retainedVbo_ = 0, retainedIbo_ = 0;
  // Byte sizes of the retained GPU buffers as last allocated, which UploadRetained compares with
  // the store to decide between reallocating and patching.
  size_t retainedVBytes_ = 0, retainedIBytes_ = 0;
  void UploadRetained(const RetainedStream& r, RenderStats& stats);
  GLuint overlayVao_ = 0, overlayVbo_ = 0, overlayIbo_ = 0;
  GLuint white_ = 0;
  // Bloom stages (bright pass, then blurred across, down, across, down), each kept in
  // its own target so that a partly redrawn frame finds every stage's last picture.
  static constexpr int kBloomStages = 5;
  Target scene_, post_, bloom_[kBloomStages];
  // Points at scene_ or post_, whichever holds the finished picture; null before the first frame
  // and when the frame went straight into the window.
  const Target* final_ = nullptr;
  // This and the next two lines describe the last frame. Render compares them with the new frame
  // before it trusts the pixels already there.
  FramePath lastPath_ = FramePath::None;
  bool lastBloom_ = false;
  int keptW_ = 0, keptH_ = 0;
  bool directAllowed_ = false;  // the window keeps its pixels and has the logical size
  bool drawnDirect_ = false;    // the last frame went straight into the window
  int directW_ = 0, directH_ = 0;
  // Slot 0 is a placeholder, because a gpuHandle of 0 means that the mesh has no GPU copy. Freed
  // slots are reused through freeMeshes_.
  std::vector<GpuMesh> meshes_{GpuMesh{}};  // index = Mesh::gpuHandle
  std::vector<uint32_t> freeMeshes_;
  std::unordered_map<uint32_t, GpuTexture> textures_;
  uint32_t nextTexture_ = 1;
  std::vector<uint32_t> releaseTextures_, releaseMeshes_;
  // On a window, set after each presented frame; the next frame waits for it, so at most
  // one frame is queued ahead of the rasteriser (and its memory for binned work stays
  // bounded). Headless frames are not shown: nothing flushes them, and the software
  // rasteriser only draws what a screenshot reads back, so they are not waited for.
  GLsync presented_ = nullptr;
  bool boundQueue_ = false;
  // Lets Bind and Upload tell their own handles from those of another backend, whose numbers may
  // be equal but refer to other GL objects.
  uint32_t id_ = NextBackendId();  // stamped on the handles this backend makes
  static uint32_t NextBackendId() {
    static uint32_t next = 1;
    return next++;
  }
};

// GL objects can only be deleted while the context exists, so they go first, then the context,
// then the window it draws to. Programs, targets and shared buffers are not listed because the
// context shares with no other and takes them along. The checks let this run after an Init that
// stopped halfway.
GlBackend::~GlBackend() {
  if (context_) {
    if (presented_) glDeleteSync(presented_);
    ReleaseQueued();
    for (auto& [k, t] : textures_) glDeleteTextures(1, &t.id);
    for (GpuMesh& m : meshes_) {
      if (m.vao) glDeleteVertexArrays(1, &m.vao);
      if (m.vbo) glDeleteBuffers(1, &m.vbo);
      if (m.ibo) glDeleteBuffers(1, &m.ibo);
    }
    SDL_GL_DeleteContext(context_);
  }
  if (window_) SDL_DestroyWindow(window_);
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

bool GlBackend::Init(const AppConfig& config, int width, int height) {
  // SDL picks its video driver while starting the subsystem, so the variable has to be set before
  // SDL_InitSubSystem.
  if (config.headless) setenv("SDL_VIDEODRIVER", "offscreen", 1);
  SDL_SetHint(SDL_HINT_OPENGL_ES_DRIVER, "1");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    LogError("video could not start: ", SDL_GetError());
    return false;
  }
  // Context and surface attributes apply to windows made afterwards, so all of them are set before
  // SDL_CreateWindow.
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  // Headless frames are drawn straight into the window's surface: it needs what the
  // scene target has (8-bit colour and alpha, depth and stencil).
  directAllowed_ = config.headless;
  boundQueue_ = !config.headless;
  SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, directAllowed_ ? 8 : 0);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, directAllowed_ ? 24 : 0);
  SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, directAllowed_ ? 8 : 0);
  int ww = width, wh = height;
  Uint32 flags = SDL_WINDOW_OPENGL;
  if (!config.headless) {
    flags |= SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    SDL_Rect usable;
    if (SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.w > 0 && usable.h > 0) {
      // Shrinks the window to at most 95% of the usable screen, aspect kept, without enlarging it:
      // 1000 x 2000 on a usable 1920 x 1000 gets k = 0.475, about 475 x 950. Only the window
      // shrinks; frames keep their logical size and Present scales them.
      float k = std::min({1.0f, float(usable.w) * 0.95f / float(width), float(usable.h) * 0.95f / float(height)});
      ww = std::max(1, int(float(width) * k));
      wh = std::max(1, int(float(height) * k));
    }
  }
  window_ = SDL_CreateWindow("Calmora", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, ww, wh, flags);
  if (!window_) {
    LogError("window could not be made: ", SDL_GetError());
    return false;
  }
  context_ = SDL_GL_CreateContext(window_);
  if (!context_) {
    LogError("OpenGL ES 3.0 context could not be made: ", SDL_GetError());
    return false;
  }
  SDL_GL_MakeCurrent(window_, context_);
  // A window waits for the display's refresh when swapping; headless frames are not held back.
  SDL_GL_SetSwapInterval(config.headless ? 0 : 1);
  LogInfo("renderer: ", reinterpret_cast<const char*>(glGetString(GL_RENDERER)), " / ",
          reinterpret_cast<const char*>(glGetString(GL_VERSION)));

  // Programs are made when a frame first needs them (the first screen needs one or two);
  // a program made once is kept as a binary in the data folder for the next start.
  cache_.Open(config.dataDir, reinterpret_cast<const char*>(glGetString(GL_RENDERER)),
              reinterpret_cast<const char*>(glGetString(GL_VERSION)));
  overlayProgram_ = cache_.Link(shaders::kOverlayVertex, shaders::kOverlayFragment);

  glGenVertexArrays(1, &emptyVao_);
  glGenBuffers(1, &instanceVbo_);
  // Both stream vertex arrays get the same layout, using the attribute numbers of mesh drawing: 0
  // position, 3 UV, 4 colour. The index buffer binding belongs to the bound vertex array, and each
  // glVertexAttribPointer remembers the array buffer bound at that moment, so the binds must come
  // in this order. Colours are bytes scaled to 0..1.
  for (auto [vao, vbo, ibo] :
       {std::tuple{&streamVao_, &streamVbo_, &streamIbo_}, std::tuple{&retainedVao_, &retainedVbo_, &retainedIbo_}}) {
    glGenVertexArrays(1, vao);
    glGenBuffers(1, vbo);
    glGenBuffers(1, ibo);
    glBindVertexArray(*vao);
    glBindBuffer(GL_ARRAY_BUFFER, *vbo);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, *ibo);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(StreamVertex),
                          reinterpret_cast<void*>(offsetof(StreamVertex, position)));
    glEnableVertexAttribArray(3);
    glVertexAttribPointer(3, 2, GL_FLOAT, GL_FALSE, sizeof(StreamVertex),
                          reinterpret_cast<void*>(offsetof(StreamVertex, uv)));
    glEnableVertexAttribArray(4);
    glVertexAttribPointer(4, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(StreamVertex),
                          reinterpret_cast<void*>(offsetof(StreamVertex, color)));
  }
  glGenVertexArrays(1, &overlayVao_);
  glGenBuffers(1, &overlayVbo_);
  glGenBuffers(1, &overlayIbo_);
  glBindVertexArray(overlayVao_);
  glBindBuffer(GL_ARRAY_BUFFER, overlayVbo_);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, overlayIbo_);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(OverlayVertex),
                        reinterpret_cast<void*>(offsetof(OverlayVertex, position)));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(OverlayVertex),
                        reinterpret_cast<void*>(offsetof(OverlayVertex, uv)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(OverlayVertex),
                        reinterpret_cast<void*>(offsetof(OverlayVertex, color)));
  glBindVertexArray(0);

  // One white pixel, bound where a draw has no texture and in place of the bloom picture when
  // bloom is off.
  glGenTextures(1, &white_);
  glBindTexture(GL_TEXTURE_2D, white_);
  const uint32_t px = 0xffffffffu;
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, &px);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  // Rows are tightly packed. With GL's default alignment of 4, a one-byte-per-pixel texture 5
  // pixels wide would be read as 8 bytes a row and come out skewed.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  GLenum err = glGetError();
  if (err != GL_NO_ERROR) LogWarning("GL error after start-up: ", err);
  return true;
}

// Indexed by the number of a material's shader(), so the order here must follow those values.
const char* const kDefines[7] = {"SHADER_UNLIT", "SHADER_LIT",  "SHADER_SPRITE",  "SHADER_NEON",
                                 "SHADER_WATER", "SHADER_LINE", "SHADER_PARTICLE"};

// Returns the program for a shader kind, building it on first use. A kind outside 0..6 is clamped,
// so 9 uses the last entry. A program that failed to link still has a non-zero id, so it is not
// compiled again on each draw.
const SceneProgram& GlBackend::SceneProgramFor(int kind) {
  SceneProgram& p = programs_[std::clamp(kind, 0, 6)];
  if (p.id) return p;
  {
    const int i = std::clamp(kind, 0, 6);
    // The define stands between the shared head and body, so the same body compiles into a
    // different variant for each kind.
    std::string fs =
        std::string(shaders::kSceneFragmentHead) + "#define " + kDefines[i] + "\n" + shaders::kSceneFragmentBody;
    p.id = cache_.Link(shaders::kSceneVertex, fs);
    auto u = [&](const char* n) { return glGetUniformLocation(p.id, n); };
    p.viewProj = u("uViewProj");
    p.st = u("uST");
    p.tex = u("uTex");
    p.baseColor = u("uBaseColor");
    p.emission = u("uEmission");
    p.smoothness = u("uSmoothness");
    p.glow = u("uGlow");
    p.lightDir = u("uLightDir");
    p.lightColor = u("uLightColor");
    p.ambient = u("uAmbient");
    p.camPos = u("uCamPos");
    p.wavePos = u("uWavePos");
    p.waveTime = u("uWaveTime");
    p.waveLimit = u("uWaveLimit");
    p.waveSpeed = u("uWaveSpeed");
    p.waveScale = u("uWaveScale");
    p.caustic = u("uCaustic");
    p.time = u("uTime");
    p.bend = u("uBend");
    p.sway = u("uSway");
  }
  return p;
}

// Keeps a target whose size still fits; otherwise deletes it and makes a new one, leaving it
// bound. New storage has undefined contents, so Render takes a true result as a reason to redraw
// everything. The depth flag is not compared, so a given target must be requested with the same
// flag each time. An incomplete target is logged and still returned.
bool GlBackend::EnsureTarget(Target& t, int w, int h, bool depth) {
  if (t.fbo && t.w == w && t.h == h) return false;
  if (t.fbo) {
    glDeleteFramebuffers(1, &t.fbo);
    glDeleteTextures(1, &t.color);
    if (t.depth) glDeleteRenderbuffers(1, &t.depth);
    t = Target{};
  }
  t.w = w;
  t.h = h;
  glGenTextures(1, &t.color);
  glBindTexture(GL_TEXTURE_2D, t.color);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glGenFramebuffers(1, &t.fbo);
  glBindFramebuffer(GL_FRAMEBUFFER, t.fbo);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, t.color, 0);
  if (depth) {
    glGenRenderbuffers(1, &t.depth);
    glBindRenderbuffer(GL_RENDERBUFFER, t.depth);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, w, h);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, t.depth);
  }
  if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
    LogError("render target ", w, "x", h, " is incomplete");
  return true;
}

// Deletes the GPU copies queued for this backend. Render calls it before drawing, while the
// context is current and before any handle of the new frame is looked up. Handles that are no
// longer in the tables are skipped. An emptied mesh slot goes on the free list, so the next new
// mesh may receive the same number.
void GlBackend::ReleaseQueued() {
  TakeGpuReleases(id_, releaseTextures_, releaseMeshes_);
  for (uint32_t h : releaseTextures_) {
    auto it = textures_.find(h);
    if (it == textures_.end()) continue;
    glDeleteTextures(1, &it->second.id);
    textures_.erase(it);
  }
  for (uint32_t h : releaseMeshes_) {
    if (h == 0 || h >= meshes_.size()) continue;
    GpuMesh& m = meshes_[h];
    if (m.vao) glDeleteVertexArrays(1, &m.vao);
    if (m.vbo) glDeleteBuffers(1, &m.vbo);
    if (m.ibo) glDeleteBuffers(1, &m.ibo);
    m = GpuMesh{};
    freeMeshes_.push_back(h);
  }
}

// Binds the texture to the active unit, first bringing its GPU copy up to date: created if
// missing, then settings, then pixels. A null texture binds the white pixel.
GLuint GlBackend::Bind(const Texture* ct, RenderStats& stats) {
  if (!ct) {
    glBindTexture(GL_TEXTURE_2D, white_);
    return white_;
  }
  auto* t = const_cast<Texture*>(ct);  // the GPU copy is backend state kept on the texture
  GpuTexture* g = nullptr;
  bool full = false;
  // A handle counts only when this backend made it and its entry still exists; otherwise a new
  // copy is made below and uploaded whole.
  if (t->gpuHandle && t->gpuOwner == id_) {
    auto it = textures_.find(t->gpuHandle);
    if (it != textures_.end()) g = &it->second;
  }
  if (!g) {
    uint32_t h = nextTexture_++;
    GpuTexture nt;
    glGenTextures(1, &nt.id);
    // The opposite of the wanted settings is recorded so that the comparisons below differ and set
    // the real ones. This matters for the filter: GL's default expects mipmaps, and a texture with
    // only level 0 would be incomplete.
    nt.filter = t->filter == TextureFilter::Linear ? TextureFilter::Nearest : TextureFilter::Linear;  // force set
    nt.wrap = t->wrap == TextureWrap::Clamp ? TextureWrap::Repeat : TextureWrap::Clamp;
    g = &textures_.emplace(h, nt).first->second;
    t->gpuHandle = h;
    t->gpuOwner = id_;
    full = true;
  }
  glBindTexture(GL_TEXTURE_2D, g->id);
  if (g->filter != t->filter) {
    GLint f = t->filter == TextureFilter::Linear ? GL_LINEAR : GL_NEAREST;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, f);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, f);
    g->filter = t->filter;
  }
  if (g->wrap != t->wrap) {
    GLint w = t->wrap == TextureWrap::Repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, w);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, w);
    g->wrap = t->wrap;
  }
  // An alpha picture is one red channel on the GPU, read back as white with that alpha.
  const bool alpha = t->format() == TextureFormat::Alpha8;
  const GLenum layout = alpha ? GL_RED : GL_RGBA;
  // The swizzle stays with the GL texture, so it is set once, when the copy is made.
  if (full && alpha) {
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_R, GL_ONE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_G, GL_ONE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_B, GL_ONE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_A, GL_RED);
  }
  // A new or resized texture needs new storage, so all its pixels go up and pending dirty rows are
  // dropped, being included already.
  if (full || t->gpuSizeChanged) {
    glTexImage2D(GL_TEXTURE_2D, 0, alpha ? GL_R8 : GL_RGBA8, t->width(), t->height(), 0, layout, GL_UNSIGNED_BYTE,
                 t->pixels());
    stats.textureBytesUploaded += t->byteSize();
    t->gpuSizeChanged = false;
    t->ClearDirty();
    t->UploadedWhole();
  } else if (t->hasDirtyRows()) {
    // Only the dirty rectangle: rows dirtyMin..dirtyMax, columns dirtyXMin..dirtyXMax.
    int y0 = t->dirtyMin(), rows = t->dirtyMax() - y0 + 1;
    int x0 = std::max(t->dirtyXMin(), 0), cols = std::min(t->dirtyXMax(), t->width() - 1) - x0 + 1;
    const size_t bpp = size_t(t->bytesPerPixel());
    // The source rows are as wide as the whole texture, not the rectangle. In a texture 100 wide,
    // dirty columns 10..19 of rows 4..5 start at pixel 410, and the row length of 100 leads from
    // one row to the next. It is set back to 0 afterwards, or uploads of other widths would step
    // wrongly.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, t->width());
    glTexSubImage2D(GL_TEXTURE_2D, 0, x0, y0, cols, rows, layout, GL_UNSIGNED_BYTE,
                    t->pixels() + (size_t(y0) * size_t(t->width()) + size_t(x0)) * bpp);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    stats.textureBytesUploaded += size_t(rows) * size_t(cols) * bpp;
    t->ClearDirty();
  }
  return g->id;
}

// Brings the mesh's GPU copy up to date and returns its slot, with its vertex array left bound.
// The reference points into meshes_, which can move when a later Upload adds a slot, so it is only
// good until then.
GpuMesh& GlBackend::Upload(Mesh& mesh, RenderStats& stats) {
  if (!mesh.gpuHandle || mesh.gpuOwner != id_ || mesh.gpuHandle >= meshes_.size() || !meshes_[mesh.gpuHandle].vao) {
    uint32_t h;
    if (!freeMeshes_.empty()) {
      h = freeMeshes_.back();
      freeMeshes_.pop_back();
    } else {
      h = uint32_t(meshes_.size());
      meshes_.emplace_back();
    }
    GpuMesh& g = meshes_[h];
    glGenVertexArrays(1, &g.vao);
    glGenBuffers(1, &g.vbo);
    glGenBuffers(1, &g.ibo);
    mesh.gpuHandle = h;
    mesh.gpuOwner = id_;
    // New GPU copy: everything goes up.
    mesh.SetIndices(std::vector<uint32_t>(mesh.indices()));
    // Setting the indices to a copy of themselves and opening the vertices for editing marks both
    // as changed, so the code below fills the new buffers.
    mesh.EditVertices();
  }
  GpuMesh& g = meshes_[mesh.gpuHandle];
  size_t n = mesh.vertexCount();
  // An optional array counts only when it has one entry per vertex: 4 vertices with 3 normals are
  // drawn as having none.
  bool hasN = mesh.normals().size() == n, hasUV = mesh.uv().size() == n, hasC = mesh.colors().size() == n;
  glBindVertexArray(g.vao);
  glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
  // When the vertex count or the set of arrays changes, every offset moves, so the buffer is laid
  // out again and refilled. With 4 vertices, normals and UVs, positions take bytes 0..47, normals
  // start at 48, UVs at 96, and the total is 128. The attribute pointers are set again too, since
  // they hold the old offsets.
  if (mesh.layoutDirty() || n != g.capacity || hasN != g.hasNormal || hasUV != g.hasUV || hasC != g.hasColor) {
    g.capacity = n;
    g.hasNormal = hasN;
    g.hasUV = hasUV;
    g.hasColor = hasC;
    g.offNormal = n * sizeof(Vec3);
    g.offUV = g.offNormal + (hasN ? n * sizeof(Vec3) : 0);
    g.offColor = g.offUV + (hasUV ? n * sizeof(Vec2) : 0);
    size_t total = g.offColor + (hasC ? n * sizeof(Color) : 0);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(total), nullptr, GL_DYNAMIC_DRAW);
    glBufferSubData(GL_ARRAY_BUFFER, 0, GLsizeiptr(n * sizeof(Vec3)), mesh.vertices().data());
    if (hasN)
      glBufferSubData(GL_ARRAY_BUFFER, GLintptr(g.offNormal), GLsizeiptr(n * sizeof(Vec3)), mesh.normals().data());
    if (hasUV) glBufferSubData(GL_ARRAY_BUFFER, GLintptr(g.offUV), GLsizeiptr(n * sizeof(Vec2)), mesh.uv().data());
    if (hasC)
      glBufferSubData(GL_ARRAY_BUFFER, GLintptr(g.offColor), GLsizeiptr(n * sizeof(Color)), mesh.colors().data());
    stats.bufferBytesUploaded += total;
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 0, nullptr);
    if (hasN) {
      glEnableVertexAttribArray(1);
      glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, 0, reinterpret_cast<void*>(g.offNormal));
    } else {
      glDisableVertexAttribArray(1);
    }
    if (hasUV) {
      glEnableVertexAttribArray(3);
      glVertexAttribPointer(3, 2, GL_FLOAT, GL_FALSE, 0, reinterpret_cast<void*>(g.offUV));
    } else {
      glDisableVertexAttribArray(3);
    }
    if (hasC) {
      glEnableVertexAttribArray(4);
      glVertexAttribPointer(4, 4, GL_FLOAT, GL_FALSE, 0, reinterpret_cast<void*>(g.offColor));
    } else {
      glDisableVertexAttribArray(4);
    }
    // Attributes 5..8 are the four columns of the instance matrix. A divisor of 1 advances them
    // once per instance instead of once per vertex; DrawPass points them at the right matrices
    // before each draw.
    for (GLuint a = 5; a <= 8; ++a) {
      glEnableVertexAttribArray(a);
      glVertexAttribDivisor(a, 1);
    }
  } else if (mesh.dirtyEnd() > mesh.dirtyFirst()) {
    // Only the changed vertices go up, each array at its own offset. A dirty range from 10 up to
    // but not including 20 sends 120 bytes of positions at byte 120. The end is cut to the vertex
    // count. UVs are sent only by the full layout branch above.
    size_t a = mesh.dirtyFirst(), c = std::min(mesh.dirtyEnd(), n) - a;
    glBufferSubData(GL_ARRAY_BUFFER, GLintptr(a * sizeof(Vec3)), GLsizeiptr(c * sizeof(Vec3)),
                    mesh.vertices().data() + a);
    size_t bytes = c * sizeof(Vec3);
    if (hasN) {
      glBufferSubData(GL_ARRAY_BUFFER, GLintptr(g.offNormal + a * sizeof(Vec3)), GLsizeiptr(c * sizeof(Vec3)),
                      mesh.normals().data() + a);
      bytes += c * sizeof(Vec3);
    }
    if (hasC) {
      glBufferSubData(GL_ARRAY_BUFFER, GLintptr(g.offColor + a * sizeof(Color)), GLsizeiptr(c * sizeof(Color)),
                      mesh.colors().data() + a);
      bytes += c * sizeof(Color);
    }
    stats.bufferBytesUploaded += bytes;
  }
  if (mesh.indicesDirty()) {
    // The mesh's vertex array is still bound, so it remembers this index buffer for the draw.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(mesh.indices().size() * 4), mesh.indices().data(),
                 GL_DYNAMIC_DRAW);
    stats.bufferBytesUploaded += mesh.indices().size() * 4;
    g.indexCount = mesh.indices().size();
  }
  // Cleared only after everything is sent; otherwise the next draw of the mesh would upload the
  // same data again.
  mesh.ClearDirty();
  return g;
}

// Sets all the state one draw depends on: program, uniforms, texture, blending and depth writes.
// It assumes nothing about the draw before it, so items can follow each other in any order.
// Properties that a material lacks get the defaults given here. A stream texture takes the place
// of the material's own.
void GlBackend::ApplyMaterial(const SceneProgram& p, const Material& m, const FrameData& f, const CameraPass& pass,
                              const Texture* streamTex, RenderStats& stats) {
  glUseProgram(p.id);
  glUniformMatrix4fv(p.viewProj, 1, GL_FALSE, glm::value_ptr(pass.viewProjection));
  Vec4 st = m.HasProperty("_BaseMap_ST") ? m.GetVector("_BaseMap_ST") : Vec4(1, 1, 0, 0);
  glUniform4fv(p.st, 1, glm::value_ptr(st));
  Color base = m.color();
  glUniform4fv(p.baseColor, 1, glm::value_ptr(base));
  Color em = m.HasProperty("_EmissionColor") ? m.GetColor("_EmissionColor") : Color(0.0f);
  glUniform4fv(p.emission, 1, glm::value_ptr(em));
  glUniform1f(p.smoothness, m.GetFloat("_Smoothness"));
  glUniform1f(p.glow, m.HasProperty("_GlowStrength") ? m.GetFloat("_GlowStrength") : 1.0f);
  glUniform3fv(p.lightDir, 1, glm::value_ptr(f.lightDirection));
  glUniform3fv(p.lightColor, 1, glm::value_ptr(Vec3(f.lightColor)));
  glUniform3fv(p.ambient, 1, glm::value_ptr(Vec3(f.ambient)));
  glUniform3fv(p.camPos, 1, glm::value_ptr(pass.position));
  // The wind's clock wraps every minute (its rates are whole turns a minute).
  glUniform2f(p.sway, m.GetFloat("_Sway"), float(std::fmod(double(f.time), 60.0)));
  // Only variants that use the wave position have a location for it; the others skip the whole
  // group of lookups.
  if (p.wavePos >= 0) {
    glUniform4fv(p.wavePos, 1, glm::value_ptr(m.GetVector("_WavePosition")));
    glUniform1f(p.waveTime, m.GetFloat("_WaveTime"));
    glUniform1f(p.waveLimit, m.GetFloat("_WaveLimit"));
    glUniform1f(p.waveSpeed, m.GetFloat("_WaveSpeed"));
    Vec4 scale = m.HasProperty("_WaveScale") ? m.GetVector("_WaveScale") : Vec4(1.0f);
    glUniform2f(p.waveScale, scale.x, scale.y);
    glUniform1f(p.caustic, m.GetFloat("_CausticStrength"));
    glUniform1f(p.time, float(std::fmod(double(f.time), 60.0)));
  }
  // The sway's phase is taken on the CPU in double, so hours of play keep it smooth.
  const float bendAmp = m.GetFloat("_BendAmplitude");
  const float bendPhase =
      bendAmp != 0.0f ? float(std::fmod(double(f.time) * m.GetFloat("_BendSpeed"), 6.283185307179586)) : 0.0f;
  glUniform4f(p.bend, bendAmp, m.GetFloat("_BendWaves"), bendPhase,
              m.HasProperty("_BendPivot") ? m.GetFloat("_BendPivot") : 0.3f);
  glActiveTexture(GL_TEXTURE0);
  TexturePtr mt = streamTex ? nullptr : m.mainTexture();
  Bind(streamTex ? streamTex : mt.get(), stats);
  glUniform1i(p.tex, 0);
  // Blended surfaces are still tested against depth but don't write it, so they don't hide what is
  // drawn after them. Alpha mode uses separate factors for the alpha channel: a half-transparent
  // pixel over an opaque one gives 0.5 + 1 x 0.5 = 1, where the colour factors would give 0.75 and
  // leave the target partly transparent.
  switch (m.blend) {
    case BlendMode::Opaque:
      glDisable(GL_BLEND);
      glDepthMask(GL_TRUE);
      break;
    case BlendMode::Alpha:
      glEnable(GL_BLEND);
      glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
      glDepthMask(GL_FALSE);
      break;
    case BlendMode::Additive:
      glEnable(GL_BLEND);
      glBlendFunc(GL_SRC_ALPHA, GL_ONE);
      glDepthMask(GL_FALSE);
      break;
  }
}

// Draws one camera's items into one region of the bound framebuffer. Render calls it for each
// changed region, and every item is submitted each time; the scissor drops the pixels outside. The
// viewport stays whole so that the projection doesn't shift, and only the clip shrinks: a viewport
// of 400 x 800 with region {300, 700, 500, 900} draws in {300, 700, 400, 800}.
void GlBackend::DrawPass(const FrameData& f, const CameraPass& pass, const Box& region, RenderStats& stats) {
  GLint vx = GLint(pass.viewport.x), vy = GLint(pass.viewport.y), vw = GLsizei(pass.viewport.z),
        vh = GLsizei(pass.viewport.w);
  const Box clip = Box{vx, vy, vx + vw, vy + vh}.Within(region);
  if (clip.empty()) return;
  glViewport(vx, vy, vw, vh);
  glEnable(GL_SCISSOR_TEST);
  clip.Scissor();
  // glClear skips the depth buffer while depth writes are off, and a transparent item may have
  // switched them off.
  glDepthMask(GL_TRUE);
  // Clears obey the scissor but not the viewport, so the clip set above keeps them inside this
  // camera's part of the region. Any other flag keeps the pixels and depth already there.
  if (pass.clearFlags == int(CameraClear::Color)) {
    glClearColor(pass.background.r, pass.background.g, pass.background.b, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  } else if (pass.clearFlags == int(CameraClear::DepthOnly)) {
    glClear(GL_DEPTH_BUFFER_BIT);
  }
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glDisable(GL_CULL_FACE);
  for (uint32_t i = pass.firstItem; i < pass.firstItem + pass.itemCount; ++i) {
    const DrawItem& d = f.items[i];
    const SceneProgram& p = SceneProgramFor(int(d.material->shader()));
    if (d.mesh) {
      GpuMesh& g = Upload(*d.mesh, stats);
      ApplyMaterial(p, *d.material, f, pass, nullptr, stats);
      glBindVertexArray(g.vao);
      // An attribute whose array is disabled takes a constant: a normal along -z, UV (0, 0) and
      // white. These constants are context state, not part of the vertex array, so they are set
      // before each draw that needs them.
      if (!g.hasNormal) glVertexAttrib3f(1, 0, 0, -1);
      if (!g.hasUV) glVertexAttrib2f(3, 0, 0);
      if (!g.hasColor) glVertexAttrib4f(4, 1, 1, 1, 1);
      // GLES 3.0 has no draw call with a first instance, so the pointers are moved instead. With
      // firstInstance 3, the second column starts at byte 3 x 64 + 16 = 208.
      glBindBuffer(GL_ARRAY_BUFFER, instanceVbo_);
      for (GLuint a = 0; a < 4; ++a)
        glVertexAttribPointer(5 + a, 4, GL_FLOAT, GL_FALSE, sizeof(Mat4),
                              reinterpret_cast<void*>(size_t(d.firstInstance) * sizeof(Mat4) + a * sizeof(Vec4)));
      glDrawElementsInstanced(GL_TRIANGLES, GLsizei(g.indexCount), GL_UNSIGNED_INT, nullptr, GLsizei(d.instanceCount));
      ++stats.drawCalls;
      if (d.instanceCount > 1) ++stats.instancedDraws;
      stats.triangles += int(g.indexCount / 3 * d.instanceCount);
    } else {
      // Stream vertices are already in world space, so the instance matrix is given as the
      // constant columns of an identity. Attributes 5..8 are not enabled in the stream vertex
      // arrays, which is why the constants apply.
      ApplyMaterial(p, *d.material, f, pass, d.texture, stats);
      glBindVertexArray(d.retained ? retainedVao_ : streamVao_);
      glVertexAttrib3f(1, 0, 0, -1);
      glVertexAttrib4f(5, 1, 0, 0, 0);
      glVertexAttrib4f(6, 0, 1, 0, 0);
      glVertexAttrib4f(7, 0, 0, 1, 0);
      glVertexAttrib4f(8, 0, 0, 0, 1);
      glDrawElements(GL_TRIANGLES, GLsizei(d.indexCount), GL_UNSIGNED_INT,
                     reinterpret_cast<void*>(size_t(d.firstIndex) * 4));
      ++stats.drawCalls;
      stats.triangles += int(d.indexCount / 3);
    }
  }
  glBindVertexArray(0);
  // Left on for the next region's clear in Render, which also clears depth.
  glDepthMask(GL_TRUE);
  glDisable(GL_SCISSOR_TEST);
}

// Colour grading is affine in the colour (exposure, filter, white balance, hue turn,
// contrast, saturation): it is folded into one matrix and offset here, so the composite
// pass does a single multiply per pixel.
void GradeTransform(const ColorGradingSettings& g, glm::mat3& m, Vec3& offset) {
  // The settings become -1..1, with 0 meaning no change.
  const float contrast = std::clamp(g.contrast, -100.0f, 100.0f) / 100.0f;
  const float saturation = std::clamp(g.saturation, -100.0f, 100.0f) / 100.0f;
  const float temperature = std::clamp(g.temperature, -100.0f, 100.0f) / 100.0f;
  const float hue = g.hueShift * kDeg2Rad;
  // One stop doubles the brightness. A temperature of 100 multiplies red by 1.2 and blue by 0.8.
  const Vec3 scale = std::exp2(g.postExposure) * Vec3(g.colorFilter) *
                     Vec3(1.0f + temperature * 0.2f, 1.0f, 1.0f - temperature * 0.2f);
  // glm fills matrices column by column, so the first row of toYiq reads 0.299, 0.587, 0.114. In
  // this space brightness is separate from colour, and the turn below rotates only the two colour
  // axes.
  const glm::mat3 toYiq(0.299f, 0.596f, 0.211f, 0.587f, -0.274f, -0.523f, 0.114f, -0.322f, 0.312f);
  const glm::mat3 fromYiq(1.0f, 1.0f, 1.0f, 0.956f, -0.272f, -1.106f, 0.621f, -0.647f, 1.703f);
  const float c = std::cos(hue), s = std::sin(hue);
  const glm::mat3 turn(1.0f, 0.0f, 0.0f, 0.0f, c, s, 0.0f, -s, c);
  const Vec3 luma(0.2126f, 0.7152f, 0.0722f);
  // mix(l, c, 1 + s) = (1 + s) c - s l
  glm::mat3 sat(1.0f + saturation);
  // At saturation -100 the diagonal starts at 0 and each row becomes the luma weights, so all
  // three channels get the same grey.
  for (int col = 0; col < 3; ++col)
    for (int row = 0; row < 3; ++row) sat[col][row] -= saturation * luma[col];
  // The rightmost matrix acts first: exposure, filter and balance, then hue, contrast and
  // saturation. Contrast pivots on 0.5: at 50, 0.5 maps to 0.75 - 0.25 = 0.5 and 0.8 to 0.95. Its
  // offset passes through the saturation matrix as well, because saturation comes after it.
  m = sat * (1.0f + contrast) * fromYiq * turn * toYiq *
      glm::mat3(scale.x, 0.0f, 0.0f, 0.0f, scale.y, 0.0f, 0.0f, 0.0f, scale.z);
  offset = sat * Vec3(-0.5f * contrast);
}

// How far (in full-size pixels) a changed scene pixel can reach through the bloom.
int BloomReach(const FrameData& f) {
  // Must follow the blur in PostProcess: the same spread formula, and a factor of 3 because the
  // two rounds step 1 and 2 times the spread along each axis. A reach that is too short leaves old
  // glow around a changed region. At 1080 x 1920 with scatter 0.7 the spread is 1.55, the reach
  // about 19.02 bloom texels, and the result 77 + 4 = 81 pixels.
  const float spread = 0.5f + std::clamp(f.profile.bloom.scatter, 0.0f, 1.0f) * 1.5f;
  const float texels = 3.23f * spread * 3.0f + 4.0f;  // both blur rounds, filtering, the bright taps
  const float scale = float(f.width) / float(std::max(1, f.width / 4));
  return int(std::ceil(texels * std::max(scale, float(f.height) / float(std::max(1, f.height / 4))))) + 4;
}

// Reads the scene's colour and writes the finished picture into the given framebuffer, touching
// only the regions. It relies on Render having made scene_ and, when bloom is on, all the bloom
// targets at the same quarter size as here.
void GlBackend::PostProcess(const FrameData& f, const Box* regions, int count, GLuint into, RenderStats& stats) {
  // The three programs are made together on the first frame that needs them, so testing one is
  // enough.
  if (!compositeProgram_) {
    brightProgram_ = cache_.Link(shaders::kFullscreenVertex, shaders::kBrightFragment);
    blurProgram_ = cache_.Link(shaders::kFullscreenVertex, shaders::kBlurFragment);
    compositeProgram_ = cache_.Link(shaders::kFullscreenVertex, shaders::kCompositeFragment);
  }
  const PostProcessProfile& pp = f.profile;
  int bw = std::max(1, f.width / 4), bh = std::max(1, f.height / 4);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_BLEND);
  glEnable(GL_SCISSOR_TEST);
  glBindVertexArray(emptyVao_);
  // The same condition as in Render, which makes the bloom targets only when it holds.
  bool bloom = pp.bloom.enabled && pp.bloom.intensity > 0.0f;
  if (bloom) {
    // The bloom texels under each region, with a texel to spare for filtering. Every
    // stage is done in all regions before the next stage reads it.
    Box b[FrameData::kMaxDamage];
    // With a width of 1080 the bloom is 270 wide, so a region from 100 to 200 covers texels 25 to
    // 50 and becomes 23 to 52.
    for (int i = 0; i < count; ++i)
      b[i] = Box{int(std::floor(float(regions[i].x0) * float(bw) / float(f.width))) - 2,
                 int(std::floor(float(regions[i].y0) * float(bh) / float(f.height))) - 2,
                 int(std::ceil(float(regions[i].x1) * float(bw) / float(f.width))) + 2,
                 int(std::ceil(float(regions[i].y1) * float(bh) / float(f.height))) + 2}
                 .Within(Box{0, 0, bw, bh});
    auto drawInRegions = [&] {
      // Each draw is one triangle without vertex arrays, cut down to the region by the scissor.
      for (int i = 0; i < count; ++i) {
        b[i].Scissor();
        glDrawArrays(GL_TRIANGLES, 0, 3);
        ++stats.drawCalls;
      }
    };
    glBindFramebuffer(GL_FRAMEBUFFER, bloom_[0].fbo);
    glViewport(0, 0, bw, bh);
    glUseProgram(brightProgram_);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, scene_.color);
    glUniform1i(glGetUniformLocation(brightProgram_, "uTex"), 0);
    glUniform2f(glGetUniformLocation(brightProgram_, "uTexel"), 1.0f / float(f.width), 1.0f / float(f.height));
    glUniform1f(glGetUniformLocation(brightProgram_, "uThreshold"), pp.bloom.threshold);
    drawInRegions();
    glUseProgram(blurProgram_);
    glUniform1i(glGetUniformLocation(blurProgram_, "uTex"), 0);
    GLint step = glGetUniformLocation(blurProgram_, "uStep");
    float spread = 0.5f + std::clamp(pp.bloom.scatter, 0.0f, 1.0f) * 1.5f;
    for (int stage = 1; stage < kBloomStages; ++stage) {
      // Integer division pairs the stages: 1 and 2 step by the spread, 3 and 4 by twice that. Odd
      // stages step across and even ones down, each reading the picture of the stage before.
      const float reach = spread * float((stage + 1) / 2);
      glBindFramebuffer(GL_FRAMEBUFFER, bloom_[stage].fbo);
      glBindTexture(GL_TEXTURE_2D, bloom_[stage - 1].color);
      if (stage % 2)
        glUniform2f(step, reach / float(bw), 0.0f);
      else
        glUniform2f(step, 0.0f, reach / float(bh));
      drawInRegions();
    }
  }
  glBindFramebuffer(GL_FRAMEBUFFER, into);
  glViewport(0, 0, f.width, f.height);
  GLuint p = compositeProgram_;
  glUseProgram(p);
  auto u = [&](const char* n) { return glGetUniformLocation(p, n); };
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, scene_.color);
  glUniform1i(u("uScene"), 0);
  glActiveTexture(GL_TEXTURE1);
  // The sampler gets a valid texture even without bloom; uBloomOn is then 0.
  glBindTexture(GL_TEXTURE_2D, bloom ? bloom_[kBloomStages - 1].color : white_);
  glUniform1i(u("uBloom"), 1);
  // Back to unit 0, because Bind and the overlay use whichever unit is active.
  glActiveTexture(GL_TEXTURE0);
  glUniform1f(u("uBloomOn"), bloom ? 1.0f : 0.0f);
  glUniform3fv(u("uBloomTint"), 1, glm::value_ptr(Vec3(pp.bloom.tint) * pp.bloom.intensity));
  // With grading off, the identity and a zero offset leave the colour as it is.
  glm::mat3 grade(1.0f);
  Vec3 gradeOffset(0.0f);
  if (pp.colorGrading.enabled) GradeTransform(pp.colorGrading, grade, gradeOffset);
  glUniformMatrix3fv(u("uGrade"), 1, GL_FALSE, glm::value_ptr(grade));
  glUniform3fv(u("uGradeOffset"), 1, glm::value_ptr(gradeOffset));
  const VignetteSettings& v = pp.vignette;
  // The lower limit of 0.01 keeps the two edges apart. A smoothness of 0.2 puts them at 0.5 and
  // 1.1.
  const float smooth = std::clamp(v.smoothness, 0.01f, 1.0f);
  glUniform1f(u("uVignette"), v.enabled ? std::clamp(v.intensity, 0.0f, 1.0f) : 0.0f);
  glUniform2f(u("uVignetteEdges"), 1.0f - smooth - 0.3f, 1.0f + smooth * 0.5f);
  glUniform2fv(u("uVignetteCenter"), 1, glm::value_ptr(v.center));
  glUniform3fv(u("uVignetteColor"), 1, glm::value_ptr(Vec3(v.color)));
  glUniform1f(u("uAspect"), float(f.width) / float(std::max(f.height, 1)));
  for (int i = 0; i < count; ++i) {
    regions[i].Scissor();
    glDrawArrays(GL_TRIANGLES, 0, 3);
    ++stats.drawCalls;
  }
  glBindVertexArray(0);
  glDisable(GL_SCISSOR_TEST);
}

// Uploads the whole batch once, then draws its commands in order inside each region. Commands
// blend over what is already there, so two overlapping regions would blend the shared pixels
// twice; Render joins overlapping regions before it calls this.
void GlBackend::DrawOverlay(const OverlayBatch& ov, const Box* regions, int count, RenderStats& stats) {
  if (ov.commands().empty()) return;
  glBindVertexArray(overlayVao_);
  glBindBuffer(GL_ARRAY_BUFFER, overlayVbo_);
  size_t vb = ov.vertices().size() * sizeof(OverlayVertex), ib = ov.indices().size() * 4;
  glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(vb), ov.vertices().data(), GL_STREAM_DRAW);
  // The index buffer belongs to overlayVao_, which must be bound at this point, or the indices
  // would go into another vertex array's buffer.
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(ib), ov.indices().data(), GL_STREAM_DRAW);
  stats.bufferBytesUploaded += vb + ib;
  glUseProgram(overlayProgram_);
  glUniform2f(glGetUniformLocation(overlayProgram_, "uScreen"), float(std::max(ov.screenWidth(), 1)),
              float(std::max(ov.screenHeight(), 1)));
  glUniform1i(glGetUniformLocation(overlayProgram_, "uTex"), 0);
  glDisable(GL_DEPTH_TEST);
  glEnable(GL_BLEND);
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  glActiveTexture(GL_TEXTURE0);
  glEnable(GL_SCISSOR_TEST);
  for (int i = 0; i < count; ++i)
    for (const OverlayBatch::Command& c : ov.commands()) {
      Box clip = regions[i];
      // A negative clip width means that the command is limited only by the region. Otherwise the
      // origin is rounded down and the size up: x 10.4 with width 20.2 gives [10, 31).
      if (c.clip.z >= 0.0f) {
        const int x = int(std::floor(c.clip.x)), y = int(std::floor(c.clip.y));
        clip = Box{x, y, x + int(std::ceil(c.clip.z)), y + int(std::ceil(c.clip.w))}.Within(regions[i]);
      }
      if (clip.empty()) continue;
      clip.Scissor();
      Bind(c.texture, stats);
      glBindVertexArray(overlayVao_);
      glDrawElements(GL_TRIANGLES, GLsizei(c.indexCount), GL_UNSIGNED_INT,
                     reinterpret_cast<void*>(size_t(c.firstIndex) * 4));
      ++stats.drawCalls;
      stats.triangles += int(c.indexCount / 3);
    }
  glDisable(GL_SCISSOR_TEST);
  glBindVertexArray(0);
}

// Draws one frame in a fixed order: wait for the last presented one, free released objects, choose
// the path and make its targets, work out the changed regions, upload the buffers, then draw the
// scene, post-processing and overlay. Nothing is shown until Present. When the damage list is
// empty and the last picture can be kept, the uploads still happen but no pixel is drawn.
void GlBackend::Render(const FrameData& f, RenderStats& stats) {
  if (presented_) {
    // The wait is bounded, so a stalled driver delays a frame instead of hanging the program. The
    // flush bit sends pending commands first; otherwise the fence might not be reached.
    glClientWaitSync(presented_, GL_SYNC_FLUSH_COMMANDS_BIT, GLuint64(250) * 1000 * 1000);  // 250 ms at most
    glDeleteSync(presented_);
    presented_ = nullptr;
  }
  ReleaseQueued();
  int w = std::max(f.width, 1), h = std::max(f.height, 1);
  bool direct = false;
  if (directAllowed_) {
    int dw = 0, dh = 0;
    SDL_GL_GetDrawableSize(window_, &dw, &dh);
    // Drawing straight into the window needs one window pixel for each logical pixel; any other
    // size goes through a target and is scaled.
    direct = dw == w && dh == h;
  }
  const bool bloom = f.post && f.profile.bloom.enabled && f.profile.bloom.intensity > 0.0f;
  const FramePath path = direct ? (f.post ? FramePath::DirectPost : FramePath::Direct)
                                : (f.post ? FramePath::TargetPost : FramePath::Target);
  // A surface made this frame holds nothing of the last one.
  bool fresh = false;
  // EnsureTarget stands on the left of || so that it runs even when fresh is already true; the
  // other way round, later targets would not be made.
  if (!direct || f.post) fresh = EnsureTarget(scene_, w, h, true) || fresh;
  if (f.post && !direct) fresh = EnsureTarget(post_, w, h, false) || fresh;
  if (bloom)
    for (Target& t : bloom_) fresh = EnsureTarget(t, std::max(1, w / 4), std::max(1, h / 4), false) || fresh;
  const Box whole{0, 0, w, h};
  // The old pixels can be kept only if the same surfaces exist, have the same size and were filled
  // by the last frame in the same way. Otherwise the whole picture is one region.
  const bool partial =
      !f.fullRedraw && !fresh && path == lastPath_ && bloom == lastBloom_ && w == keptW_ && h == keptH_;
  // Scene pixels that change, and the picture's pixels that change with them (the bloom
  // spreads a change; spread regions that meet become one).
  Box scene[FrameData::kMaxDamage], picture[FrameData::kMaxDamage];
  int sceneCount = 0;
  if (partial) {
    // Damage is two corners, rounded outwards so that partly touched pixels are redrawn: (10.3,
    // 20.7) to (30.2, 40) becomes [10, 31) x [20, 40). Boxes outside the picture are dropped.
    for (int i = 0; i < std::min(f.damageCount, FrameData::kMaxDamage); ++i) {
      const Vec4& d = f.damage[i];
      const Box b =
          Box{int(std::floor(d.x)), int(std::floor(d.y)), int(std::ceil(d.z)), int(std::ceil(d.w))}.Within(whole);
      if (!b.empty()) scene[sceneCount++] = b;
    }
  } else {
    scene[sceneCount++] = whole;
  }
  int pictureCount = sceneCount;
  for (int i = 0; i < sceneCount; ++i) picture[i] = partial && bloom ? scene[i].Grown(BloomReach(f), w, h) : scene[i];
  // Joins overlapping boxes into their bounding box. The last box fills the gap, and the search
  // starts again because the larger box may now meet one already checked. It ends because each
  // join leaves one box fewer. Boxes that only touch, such as [0, 10) and [10, 20), stay separate,
  // as they share no pixel.
  for (bool merged = true; merged;) {
    merged = false;
    for (int i = 0; i < pictureCount && !merged; ++i)
      for (int j = i + 1; j < pictureCount && !merged; ++j) {
        const Box& a = picture[i];
        const Box& b = picture[j];
        if (a.x0 < b.x1 && b.x0 < a.x1 && a.y0 < b.y1 && b.y0 < a.y1) {
          picture[i] = Box{std::min(a.x0, b.x0), std::min(a.y0, b.y0), std::max(a.x1, b.x1), std::max(a.y1, b.y1)};
          picture[j] = picture[--pictureCount];
          merged = true;
        }
      }
  }

  // Per-frame streams: instance matrices and world-space vertices. Buffers are orphaned
  // at a minimum size and filled with exactly the bytes the frame has.
  auto stream = [](GLenum target, size_t bytes, const void* data) {
    // Asking for new storage lets the driver keep the old one for draws still in flight instead of
    // waiting for them. The minimum of 64 bytes gives the buffer storage even when the frame has
    // no data for it.
    glBufferData(target, GLsizeiptr(std::max<size_t>(bytes, 64)), nullptr, GL_STREAM_DRAW);
    if (bytes) glBufferSubData(target, 0, GLsizeiptr(bytes), data);
  };
  glBindBuffer(GL_ARRAY_BUFFER, instanceVbo_);
  size_t ib = f.instances.size() * sizeof(Mat4);
  stream(GL_ARRAY_BUFFER, ib, f.instances.data());
  // The index upload goes to the buffer of the bound vertex array, so streamVao_ is bound first.
  glBindVertexArray(streamVao_);
  glBindBuffer(GL_ARRAY_BUFFER, streamVbo_);
  size_t sb = f.stream.size() * sizeof(StreamVertex), si = f.streamIndices.size() * 4;
  stream(GL_ARRAY_BUFFER, sb, f.stream.data());
  stream(GL_ELEMENT_ARRAY_BUFFER, si, f.streamIndices.data());
  glBindVertexArray(0);
  stats.bufferBytesUploaded += ib + sb + si;
  if (f.retained) {
    UploadRetained(*f.retained, stats);
  } else if (retainedVBytes_ || retainedIBytes_) {
    // The line store is empty: its copy goes too.
    glBindVertexArray(retainedVao_);
    glBindBuffer(GL_ARRAY_BUFFER, retainedVbo_);
    glBufferData(GL_ARRAY_BUFFER, 0, nullptr, GL_DYNAMIC_DRAW);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, 0, nullptr, GL_DYNAMIC_DRAW);
    glBindVertexArray(0);
    // Zero sizes make the next non-empty store count as too big for the buffer, so it is uploaded
    // whole.
    retainedVBytes_ = retainedIBytes_ = 0;
  }

  const bool sceneInWindow = direct && !f.post;
  glBindFramebuffer(GL_FRAMEBUFFER, sceneInWindow ? 0 : scene_.fbo);
  glViewport(0, 0, w, h);
  glDepthMask(GL_TRUE);
  glClearColor(0, 0, 0, 1);
  // Each region starts with its own clear, so areas no camera covers turn black and depth from the
  // last frame can't hide new items. The cameras then draw in list order, later ones over earlier
  // ones.
  for (int i = 0; i < sceneCount; ++i) {
    glEnable(GL_SCISSOR_TEST);
    scene[i].Scissor();
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);
    for (const CameraPass& pass : f.passes) DrawPass(f, pass, scene[i], stats);
  }
  drawnDirect_ = direct;
  directW_ = w;
  directH_ = h;
  if (f.post) {
    PostProcess(f, picture, pictureCount, direct ? 0 : post_.fbo, stats);
    // Null tells ReadPixels and Present that the picture is in the window itself.
    final_ = direct ? nullptr : &post_;
  } else {
    final_ = direct ? nullptr : &scene_;
  }
  glBindFramebuffer(GL_FRAMEBUFFER, direct ? 0 : final_->fbo);
  glViewport(0, 0, w, h);
  // Drawn after post-processing, so bloom, grading and vignette don't change the interface.
  if (f.overlay) DrawOverlay(*f.overlay, picture, pictureCount, stats);
  stats.pixelsRedrawn = 0;
  for (int i = 0; i < pictureCount; ++i)
    stats.pixelsRedrawn += uint64_t(picture[i].x1 - picture[i].x0) * uint64_t(picture[i].y1 - picture[i].y0);
  // Recorded once everything is drawn; the next frame compares against these.
  lastPath_ = path;
  lastBloom_ = bloom;
  keptW_ = w;
  keptH_ = h;
}

// Brings the GPU copy of the retained lines up to date. The store is const here, so its dirty
// lists are read but not cleared.
void GlBackend::UploadRetained(const RetainedStream& r, RenderStats& stats) {
  glBindVertexArray(retainedVao_);
  glBindBuffer(GL_ARRAY_BUFFER, retainedVbo_);
  // A buffer too small for the store (or four times too big) is made again at the
  // store's capacity and filled whole; otherwise only the written ranges go up.
  auto upload = [&stats](GLenum target, size_t& capBytes, size_t elem, size_t size, size_t capacity, const void* data,
                         const std::vector<RetainedStream::Range>& dirty) {
    const auto* bytes = static_cast<const uint8_t*>(data);
    // Both limits are in bytes. A store with room for 100 indices needs 400 bytes, so a buffer
    // above 1600 is made again smaller. Allocating the full capacity rather than the current size
    // leaves room to grow, so most additions only patch ranges.
    if (size * elem > capBytes || capacity * elem * 4 < capBytes) {
      capBytes = capacity * elem;
      glBufferData(target, GLsizeiptr(capBytes), nullptr, GL_DYNAMIC_DRAW);
      glBufferSubData(target, 0, GLsizeiptr(size * elem), bytes);
      stats.bufferBytesUploaded += size * elem;
      return;
    }
    for (const RetainedStream::Range& d : dirty) {
      // A range may reach past a store that has shrunk since. With 50 elements, a range of 10 from
      // 45 sends 5, and one starting at 60 is skipped.
      if (d.first >= size) continue;
      const size_t count = std::min<size_t>(d.count, size - d.first);
      glBufferSubData(target, GLintptr(d.first * elem), GLsizeiptr(count * elem), bytes + d.first * elem);
      stats.bufferBytesUploaded += count * elem;
    }
  };
  upload(GL_ARRAY_BUFFER, retainedVBytes_, sizeof(StreamVertex), r.vertices.size(), r.vertices.capacity(),
         r.vertices.data(), r.dirtyVertices);
  upload(GL_ELEMENT_ARRAY_BUFFER, retainedIBytes_, 4, r.indices.size(), r.indices.capacity(), r.indices.data(),
         r.dirtyIndices);
  glBindVertexArray(0);
}

// Gives the size in window units, which on a high-density display can be smaller than the pixel
// size Present works with.
bool GlBackend::WindowSize(int& w, int& h) const {
  if (!window_) return false;
  SDL_GetWindowSize(window_, &w, &h);
  return w > 0 && h > 0;
}

// Shows the last rendered picture. After a direct frame the window already holds it and only the
// swap is left; otherwise the final target is copied in, scaled. Before the first frame there is
// nothing to show and it returns without swapping.
void GlBackend::Present() {
  if (drawnDirect_) {
    SDL_GL_SwapWindow(window_);
    if (boundQueue_) presented_ = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
    return;
  }
  if (!final_) return;
  int dw = 0, dh = 0;
  // Asked on each call, so a resized window is followed without any other notice.
  SDL_GL_GetDrawableSize(window_, &dw, &dh);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, final_->fbo);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
  glViewport(0, 0, dw, dh);
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  // The smaller ratio makes the whole picture fit, and the cleared black shows as bars. A 1080 x
  // 1920 picture in a 1920 x 1080 window gets k = 0.5625, is drawn 607 x 1080 and starts at x =
  // 656.
  float k = std::min(float(dw) / float(final_->w), float(dh) / float(final_->h));
  int ow = int(float(final_->w) * k), oh = int(float(final_->h) * k);
  int ox = (dw - ow) / 2, oy = (dh - oh) / 2;
  glBlitFramebuffer(0, 0, final_->w, final_->h, ox, oy, ox + ow, oy + oh, GL_COLOR_BUFFER_BIT, GL_LINEAR);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  SDL_GL_SwapWindow(window_);
  if (boundQueue_) presented_ = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
}

// Reads the last rendered picture as RGBA, bottom row first as GL stores it, and waits until its
// drawing is done. It returns false before the first frame. The final error check also reports an
// earlier GL error that nobody has collected, so false doesn't prove that this read failed.
bool GlBackend::ReadPixels(std::vector<uint8_t>& rgba, int& w, int& h) {
  if (!final_ && !drawnDirect_) return false;
  w = drawnDirect_ ? directW_ : final_->w;
  h = drawnDirect_ ? directH_ : final_->h;
  rgba.resize(size_t(w) * size_t(h) * 4);
  glBindFramebuffer(GL_FRAMEBUFFER, drawnDirect_ ? 0 : final_->fbo);
  glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  return glGetError() == GL_NO_ERROR;
}

}  // namespace

// Returns null when start-up fails; the half-made backend is destroyed on the way out and releases
// what it had already opened.
std::unique_ptr<RenderBackend> CreateGlBackend(const AppConfig& config, int width, int height) {
  auto b = std::make_unique<GlBackend>();
  if (!b->Init(config, width, height)) return nullptr;
  return b;
}

}  // namespace engine
