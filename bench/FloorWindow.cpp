// The floor the program figures are measured against: the least an SDL2 +
// OpenGL ES 2 window can cost. It asks for the same surface as the game,
// clears and presents once, then sleeps in the event queue until it is closed
// (or gets SIGTERM). With FREECELL_FRAME_LOG set it writes the time of its one
// frame there, like the game does for each of its frames.
//
// With --draw the one frame also draws a blended, textured quad through a
// shader program: what any picture costs a software GL before the picture's
// own pixels (the shader compiler and the code it generates).
//
//   floor_window [--draw] [WIDTH HEIGHT]
#include <SDL.h>
#include <SDL_opengles2.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace {

double wallClock() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

}  // namespace

GLuint compile(GLenum type, const char* source) {
  const GLuint shader = glCreateShader(type);
  glShaderSource(shader, 1, &source, nullptr);
  glCompileShader(shader);
  return shader;
}

// One picture drawn the way the game draws its pictures: premultiplied
// alpha over the frame, a texture sampled linearly, a tint.
bool drawOneQuad() {
  const GLuint program = glCreateProgram();
  glAttachShader(program, compile(GL_VERTEX_SHADER,
                                  "attribute vec2 a_pos; attribute vec2 a_uv; varying vec2 v_uv;\n"
                                  "void main() { v_uv = a_uv; gl_Position = vec4(a_pos, 0.0, 1.0); }\n"));
  glAttachShader(program, compile(GL_FRAGMENT_SHADER,
                                  "precision mediump float; uniform sampler2D u_tex; uniform vec4 u_tint;\n"
                                  "varying vec2 v_uv;\n"
                                  "void main() { gl_FragColor = texture2D(u_tex, v_uv) * u_tint; }\n"));
  glBindAttribLocation(program, 0, "a_pos");
  glBindAttribLocation(program, 1, "a_uv");
  glLinkProgram(program);
  GLint linked = 0;
  glGetProgramiv(program, GL_LINK_STATUS, &linked);
  if (linked == 0) return false;
  glUseProgram(program);
  glUniform1i(glGetUniformLocation(program, "u_tex"), 0);
  glUniform4f(glGetUniformLocation(program, "u_tint"), 1.0f, 1.0f, 1.0f, 0.8f);

  constexpr int kSide = 64;
  static unsigned char texels[kSide * kSide * 4];
  for (int i = 0; i < kSide * kSide; ++i) {
    texels[i * 4 + 0] = static_cast<unsigned char>(i % 251);
    texels[i * 4 + 1] = static_cast<unsigned char>(i / kSide * 4);
    texels[i * 4 + 2] = 128;
    texels[i * 4 + 3] = 255;
  }
  GLuint texture = 0;
  glGenTextures(1, &texture);
  glBindTexture(GL_TEXTURE_2D, texture);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, kSide, kSide, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels);

  static const float quad[] = {-0.5f, -0.5f, 0, 0, 0.5f, -0.5f, 1, 0, -0.5f, 0.5f, 0, 1, 0.5f, 0.5f, 1, 1};
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 4 * sizeof(float), quad);
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 4 * sizeof(float), quad + 2);
  glEnableVertexAttribArray(0);
  glEnableVertexAttribArray(1);
  glEnable(GL_BLEND);
  glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
  return true;
}

int main(int argc, char** argv) {
  int width = 1280, height = 720;
  bool draw = false;
  int arg = 1;
  if (arg < argc && std::strcmp(argv[arg], "--draw") == 0) {
    draw = true;
    ++arg;
  }
  if (argc - arg >= 2) {
    width = std::atoi(argv[arg]);
    height = std::atoi(argv[arg + 1]);
  }
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    std::fprintf(stderr, "floor_window: %s\n", SDL_GetError());
    return 1;
  }
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_Window* window = SDL_CreateWindow("floor", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                                        SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI);
  SDL_GLContext context = window ? SDL_GL_CreateContext(window) : nullptr;
  if (context == nullptr) {
    std::fprintf(stderr, "floor_window: %s\n", SDL_GetError());
    return 1;
  }
  glClearColor(0.1f, 0.3f, 0.2f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
  if (draw && !drawOneQuad()) {
    std::fprintf(stderr, "floor_window: the shader program does not link\n");
    return 1;
  }
  SDL_GL_SwapWindow(window);
  if (const char* path = std::getenv("FREECELL_FRAME_LOG")) {
    if (FILE* f = std::fopen(path, "w")) {
      std::fprintf(f, "%.6f 0\n", wallClock());
      std::fclose(f);
    }
  }
  SDL_Event e;
  while (SDL_WaitEvent(&e) != 0) {
    if (e.type == SDL_QUIT) break;
  }
  SDL_GL_DeleteContext(context);
  SDL_DestroyWindow(window);
  SDL_Quit();
  return 0;
}
