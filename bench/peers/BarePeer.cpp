// The floor of a cold start: SDL2 video, a GLES 3.0 context on a 1080 x 1920 window
// (SDL's offscreen driver when SDL_VIDEODRIVER says so), one clear, one swap, exit.
#include <SDL.h>
#include <GLES3/gl3.h>

#include <cstdio>

int main(int, char**) {
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    std::fprintf(stderr, "bare peer: %s\n", SDL_GetError());
    return 1;
  }
  SDL_SetHint(SDL_HINT_OPENGL_ES_DRIVER, "1");
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
  SDL_Window* w = SDL_CreateWindow("peer", 0, 0, 1080, 1920, SDL_WINDOW_OPENGL);
  SDL_GLContext c = w ? SDL_GL_CreateContext(w) : nullptr;
  if (!c) {
    std::fprintf(stderr, "bare peer: %s\n", SDL_GetError());
    return 1;
  }
  glClearColor(0.2f, 0.4f, 0.6f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  SDL_GL_SwapWindow(w);
  glFinish();
  std::_Exit(0);
}
