// Starts a program and watches it from outside, the same way whatever the
// program is (the game, the bare windows it is measured against, or another
// desktop solitaire), for bench/ProgramFigures.sh:
//
//   - its CPU time, as the sum over every thread it ever had of the
//     scheduler's nanosecond count (/proc/PID/task/TID/schedstat, each
//     thread's last value kept once it has ended, so a thread that exits
//     takes nothing back), sampled every 5 ms into a timeline, beside the
//     X server's;
//   - its window: the first top-level window that appears and is viewable
//     after the start, resized to the size asked for; the first frame is the
//     first time the window shows anything but the black it starts from;
//   - the settled table: the last change of the window's pixels before they
//     stay the same for the quiet time.
//
//   program_watch --out DIR [--xserver PID] [--size WxH] [--quiet S]
//                 [--limit S] -- PROGRAM ARGS...
//
// DIR/timeline holds "wall-clock-seconds cpu-ns xserver-ns" lines; DIR/facts
// "key value" lines (pid, exec, window, x, y, and in seconds after exec map,
// first_frame, settled; then launch_cpu, rss_mb, pss_mb), each written as
// soon as it is known, so a script can wait for "settled". The watcher ends when the program does
// (SIGTERM to the watcher is passed on to the program).
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <dirent.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

double wallClock() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// Every thread a process ever had, each at the last count read from it.
class ThreadClock {
 public:
  explicit ThreadClock(pid_t pid) : pid_(pid) {}
  unsigned long long read() {
    const std::string dir = "/proc/" + std::to_string(pid_) + "/task";
    if (DIR* tasks = opendir(dir.c_str())) {
      while (dirent* entry = readdir(tasks)) {
        if (entry->d_name[0] == '.') continue;
        std::ifstream in(dir + "/" + entry->d_name + "/schedstat");
        unsigned long long run = 0;
        if (in >> run) {
          unsigned long long& last = seen_[std::strtol(entry->d_name, nullptr, 10)];
          if (run > last) last = run;
        }
      }
      closedir(tasks);
    }
    unsigned long long sum = 0;
    for (const auto& [tid, run] : seen_) sum += run;
    return sum;
  }

 private:
  pid_t pid_;
  std::map<long, unsigned long long> seen_;
};

// Kilobytes of one "Rss:" or "Pss:" line of smaps_rollup.
double memoryMb(pid_t pid, const char* key) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/smaps_rollup");
  std::string line;
  const size_t n = std::strlen(key);
  while (std::getline(in, line)) {
    if (line.compare(0, n, key) == 0) return std::strtod(line.c_str() + n, nullptr) / 1024.0;
  }
  return 0;
}

pid_t child = 0;
void passOn(int sig) {
  if (child > 0) kill(child, sig);
}

std::set<Window> topLevels(Display* display) {
  std::set<Window> out;
  Window root = 0, parent = 0, *children = nullptr;
  unsigned int n = 0;
  if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &n) != 0) {
    for (unsigned int i = 0; i < n; ++i) out.insert(children[i]);
    if (children != nullptr) XFree(children);
  }
  return out;
}

int ignoreXErrors(Display*, XErrorEvent*) { return 0; }

}  // namespace

int main(int argc, char** argv) {
  std::string out;
  pid_t xserver = 0;
  int wantW = 0, wantH = 0;
  double quiet = 2.5, limit = 20.0;
  int i = 1;
  for (; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--") {
      ++i;
      break;
    }
    if (i + 1 >= argc) break;
    if (a == "--out") {
      out = argv[++i];
    } else if (a == "--xserver") {
      xserver = static_cast<pid_t>(std::atoi(argv[++i]));
    } else if (a == "--size") {
      std::sscanf(argv[++i], "%dx%d", &wantW, &wantH);
    } else if (a == "--quiet") {
      quiet = std::atof(argv[++i]);
    } else if (a == "--limit") {
      limit = std::atof(argv[++i]);
    } else {
      std::fprintf(stderr, "program_watch: unknown option %s\n", a.c_str());
      return 2;
    }
  }
  if (out.empty() || i >= argc) {
    std::fprintf(
        stderr,
        "usage: program_watch --out DIR [--xserver PID] [--size WxH] [--quiet S] [--limit S] -- PROGRAM ARGS...\n");
    return 2;
  }
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "program_watch: no X display\n");
    return 2;
  }
  XSetErrorHandler(ignoreXErrors);
  const std::set<Window> before = topLevels(display);
  FILE* facts = std::fopen((out + "/facts").c_str(), "w");
  FILE* timeline = std::fopen((out + "/timeline").c_str(), "w");
  if (facts == nullptr || timeline == nullptr) {
    std::fprintf(stderr, "program_watch: cannot write in %s\n", out.c_str());
    return 2;
  }
  auto fact = [facts](const char* key, const std::string& value) {
    std::fprintf(facts, "%s %s\n", key, value.c_str());
    std::fflush(facts);
  };
  auto num = [](double v, int digits = 4) {
    std::ostringstream s;
    s.setf(std::ios::fixed);
    s.precision(digits);
    s << v;
    return s.str();
  };

  const double t0 = wallClock();
  child = fork();
  if (child == 0) {
    execvp(argv[i], argv + i);
    std::fprintf(stderr, "program_watch: cannot start %s: %s\n", argv[i], std::strerror(errno));
    _exit(127);
  }
  signal(SIGTERM, passOn);
  signal(SIGINT, passOn);
  fact("pid", std::to_string(child));
  fact("exec", num(t0));

  ThreadClock program(child);
  ThreadClock server(xserver);
  Window window = 0;
  bool firstFrame = false, settled = false;
  double lastChange = 0, lastCapture = 0;
  unsigned long long lastHash = 0, cpuAtChange = 0;
  int status = 0;
  for (;;) {
    const pid_t done = waitpid(child, &status, WNOHANG);
    const double now = wallClock();
    const double t = now - t0;
    const unsigned long long cpu = program.read();
    const unsigned long long xcpu = xserver > 0 ? server.read() : 0;
    if (done == child) break;
    std::fprintf(timeline, "%.4f %llu %llu\n", now, cpu, xcpu);
    std::fflush(timeline);

    if (window == 0) {
      for (Window w : topLevels(display)) {
        if (before.count(w) != 0) continue;
        XWindowAttributes a{};
        if (XGetWindowAttributes(display, w, &a) == 0 || a.map_state != IsViewable || a.width < 100) continue;
        window = w;
        if (wantW > 0 && (a.width != wantW || a.height != wantH)) {
          XResizeWindow(display, w, static_cast<unsigned>(wantW), static_cast<unsigned>(wantH));
          XSync(display, False);
        }
        fact("window", std::to_string(w));
        fact("x", std::to_string(a.x));
        fact("y", std::to_string(a.y));
        fact("map", num(t));
        break;
      }
    }
    // The pixels: at once until the first frame, then every 20 ms.
    if (window != 0 && !settled && (!firstFrame || t - lastCapture >= 0.02)) {
      lastCapture = t;
      XWindowAttributes a{};
      XImage* image = nullptr;
      if (XGetWindowAttributes(display, window, &a) != 0 && a.map_state == IsViewable) {
        image = XGetImage(display, window, 0, 0, static_cast<unsigned>(a.width), static_cast<unsigned>(a.height),
                          AllPlanes, ZPixmap);
      }
      if (image != nullptr) {
        const size_t bytes = static_cast<size_t>(image->bytes_per_line) * static_cast<size_t>(image->height);
        unsigned long long hash = 1469598103934665603ull;
        bool black = true;
        const auto* data = reinterpret_cast<const unsigned char*>(image->data);
        for (size_t b = 0; b < bytes; b += 8) {
          uint64_t word = 0;
          std::memcpy(&word, data + b, bytes - b >= 8 ? 8 : bytes - b);
          // The padding byte of each pixel is whatever the server left.
          word &= 0x00ffffff00ffffffull;
          if (word != 0) black = false;
          hash = (hash ^ word) * 1099511628211ull;
        }
        XDestroyImage(image);
        if (!firstFrame && !black) {
          firstFrame = true;
          fact("first_frame", num(t));
        }
        if (firstFrame && hash != lastHash) {
          lastHash = hash;
          lastChange = t;
          cpuAtChange = cpu;
        } else if (firstFrame && t - lastChange >= quiet) {
          settled = true;
          fact("settled", num(lastChange));
          fact("launch_cpu", num(static_cast<double>(cpuAtChange) * 1e-9, 3));
          fact("rss_mb", num(memoryMb(child, "Rss:"), 1));
          fact("pss_mb", num(memoryMb(child, "Pss:"), 1));
        }
      }
    }
    if (!settled && t > limit) {
      settled = true;
      fact("settled", "none");
    }
    usleep(5000);
  }
  std::fclose(timeline);
  fact("status", std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status)));
  std::fclose(facts);
  XCloseDisplay(display);
  return 0;
}
