// Mesa's GL driver keeps allocations for the life of the process (shader
// compiler caches, LLVM state) and is unloaded before LeakSanitizer looks, so
// its blocks show up as leaks from an unknown module. Pinning the driver in
// memory keeps its name on those stacks, and the suppressions below name it.
// Our own leaks are still reported.

#include <dlfcn.h>

namespace {

struct PinMesaDriver {
  PinMesaDriver() {
    const char* candidates[] = {
        "/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so", "/usr/lib/aarch64-linux-gnu/dri/swrast_dri.so",
        "/usr/lib64/dri/swrast_dri.so", "/usr/lib/dri/swrast_dri.so"};
    for (const char* path : candidates) {
      if (dlopen(path, RTLD_NOW | RTLD_GLOBAL | RTLD_NODELETE) != nullptr) break;
    }
    // SDL unloads EGL with every backend, and glvnd unloads Mesa's vendor
    // library with it; each reload would hide the previous one's blocks.
    dlopen("libEGL_mesa.so.0", RTLD_NOW | RTLD_GLOBAL | RTLD_NODELETE);
  }
};
const PinMesaDriver pin;

}  // namespace

extern "C" const char* __lsan_default_suppressions() {
  return "leak:swrast_dri.so\n"
         "leak:libLLVM\n"
         "leak:libEGL_mesa.so\n"
         "leak:libglapi.so\n"
         "leak:libgallium\n";
}
