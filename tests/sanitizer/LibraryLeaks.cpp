// What other libraries hold until the process ends, kept out of the leak
// check so that ours stand out: Mesa's GL driver (shader compiler caches,
// LLVM state), SDL's session-bus connection and Xlib's display buffers.
// SDL unloads the driver and X before LeakSanitizer looks, so their blocks
// would show up as leaks from an unknown module, named by nothing; pinning
// them in memory keeps their names on those stacks for the suppressions
// below. Our own leaks are still reported. Linked into the tests and, in a
// sanitizer build, into the program they start.

#include <dlfcn.h>

namespace {

struct PinLibraries {
  PinLibraries() {
    const char* drivers[] = {"/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so",
                             "/usr/lib/aarch64-linux-gnu/dri/swrast_dri.so", "/usr/lib64/dri/swrast_dri.so",
                             "/usr/lib/dri/swrast_dri.so"};
    for (const char* path : drivers) {
      if (dlopen(path, RTLD_NOW | RTLD_GLOBAL | RTLD_NODELETE) != nullptr) break;
    }
    // SDL unloads EGL (or GLX) and X with every backend, and glvnd unloads
    // Mesa's vendor library with them; each reload would hide the previous
    // one's blocks.
    const char* libraries[] = {"libEGL_mesa.so.0", "libGLX_mesa.so.0", "libX11.so.6"};
    for (const char* name : libraries) dlopen(name, RTLD_NOW | RTLD_GLOBAL | RTLD_NODELETE);
  }
};
const PinLibraries pin;

}  // namespace

// LeakSanitizer records the dynamic thread-local blocks __tls_get_addr hands
// out and walks that record at exit. With this glibc and GCC 12's runtime the
// record can hold a block that is no block ("DTLS 11 at 0x141c-0x18000251e"),
// and the walk then dies with "Tracer caught signal 11", failing a program
// that leaked nothing; whether it does shifts with the heap's layout (a larger
// language table was enough). Without the record, LeakSanitizer still scans
// every thread's stack and static thread-local storage.
extern "C" const char* __asan_default_options() { return "intercept_tls_get_addr=0"; }

extern "C" const char* __lsan_default_suppressions() {
  return "leak:swrast_dri.so\n"
         "leak:libLLVM\n"
         "leak:libEGL_mesa.so\n"
         "leak:libGLX_mesa.so\n"
         "leak:libglapi.so\n"
         "leak:libgallium\n"
         "leak:libdbus-1.so\n"
         "leak:libX11.so\n";
}
