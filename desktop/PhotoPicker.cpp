/*
 * Asks the player for a picture through the desktop portal, zenity or kdialog, or takes a dropped
 * file, and has it imported into a photo slot. The chooser and the import each run on their own
 * thread, and those threads report back only by putting a Result in the mutex-guarded inbox. A
 * scheduled pump drains the inbox and moves the state on: a chosen file starts an import, and a
 * finished import calls the hooks. The request number ties an answer to the request that opened
 * the chooser, so late answers can be told apart. Shutdown stops the chooser and joins both
 * threads before the inbox is cleared.
 */
#include "desktop/PhotoPicker.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "desktop/PhotoImport.h"
#include "engine/base/Log.h"
#include "engine/resources/Image.h"
#include "engine/scheduler/Scheduler.h"

extern char** environ;

namespace desktop {
namespace {

// Each extension is listed in both cases, for choosers that match patterns case-sensitively. Both
// programs get this list, but zenity wants the label before it and kdialog after it.
constexpr const char* kPictureGlobs =
    "*.png *.PNG *.jpg *.JPG *.jpeg *.JPEG *.webp *.WEBP *.bmp *.BMP *.gif *.GIF *.tif *.TIF *.tiff *.TIFF";

const char* chooserName(PhotoPicker::Chooser c) {
  switch (c) {
    case PhotoPicker::Chooser::Portal:
      return "the desktop portal";
    case PhotoPicker::Chooser::Zenity:
      return "zenity";
    case PhotoPicker::Chooser::Kdialog:
      return "kdialog";
    case PhotoPicker::Chooser::None:
      break;
  }
  return "none";
}

}  // namespace

// Construct the picker on the main thread: the decoders are initialised here, before an import
// thread can need them.
PhotoPicker::PhotoPicker(Hooks hooks, bool usePortal, bool allowChooser)
    : hooks_(std::move(hooks)), usePortal_(usePortal), allowChooser_(allowChooser) {
  initPhotoDecoders();
}

PhotoPicker::~PhotoPicker() { shutdown(); }

// Later calls, including the destructor's, return at once. The chooser is signalled before the
// join because its thread may be blocked reading the program's output. Results still in the inbox
// are dropped, so no hook runs for them.
void PhotoPicker::shutdown() {
  if (stopped_) return;
  stopped_ = true;
  killChooser();
  if (chooserThread_.joinable()) chooserThread_.join();
  if (importThread_.joinable()) importThread_.join();
  unschedulePump();
  std::lock_guard lock(mutex_);
  inbox_.clear();
}

// Returns the first executable regular file called `name`, or "" if there is none. Empty entries
// are skipped: "/usr/bin::/bin" tries only /usr/bin and /bin.
std::string PhotoPicker::findOnPath(const std::string& name) {
  const char* path = std::getenv("PATH");
  if (path == nullptr || name.empty()) return "";
  std::string dirs = path;
  size_t start = 0;
  while (start <= dirs.size()) {
    size_t end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    const std::string dir = dirs.substr(start, end - start);
    if (!dir.empty()) {
      const std::string candidate = dir + "/" + name;
      struct stat st {};
      if (::stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(candidate.c_str(), X_OK) == 0) {
        return candidate;
      }
    }
    start = end + 1;
  }
  return "";
}

PhotoPicker::Chooser PhotoPicker::findChooser() const {
  if (!allowChooser_) return Chooser::None;
  if (usePortal_ && portal::available()) return Chooser::Portal;
  if (!findOnPath("zenity").empty()) return Chooser::Zenity;
  if (!findOnPath("kdialog").empty()) return Chooser::Kdialog;
  return Chooser::None;
}

// While a chooser is open, a second request only redirects its answer to the new target. The
// request number stays the same, so the pump still accepts that answer.
void PhotoPicker::request(const std::string& targetPath) {
  if (stopped_ || targetPath.empty()) return;
  if (importing_) {
    engine::logInfo("host: a photo is still being imported; %s is not asked for", targetPath.c_str());
    if (hooks_.notify) hooks_.notify(Message::Busy);
    return;
  }
  if (chooserOpen_) {
    target_ = targetPath;
    if (hooks_.notify) hooks_.notify(Message::ChooserOpen);
    return;
  }
  const Chooser chooser = findChooser();
  engine::logInfo("host: photo for %s through %s", targetPath.c_str(), chooserName(chooser));
  if (chooser == Chooser::None) {
    // A drop is the way then, and it needs no request to be taken.
    if (hooks_.notify) hooks_.notify(Message::NoChooser);
    return;
  }
  target_ = targetPath;
  ++requestId_;
  startChooser(chooser, hooks_.title ? hooks_.title() : std::string("Choose a picture"));
  if (hooks_.notify) hooks_.notify(Message::ChooserOpen);
}

void PhotoPicker::startChooser(Chooser chooser, const std::string& title) {
  if (chooserThread_.joinable()) chooserThread_.join();  // a finished one
  chooserOpen_ = true;
  // Must be reset before the thread starts, or an earlier cancellation would end the new chooser
  // as soon as it has a pid.
  cancelChooser_ = false;
  schedulePump();
  // Copied here so the thread never reads requestId_, which may change while the chooser is open.
  const uint64_t id = requestId_;
  chooserThread_ = std::thread([this, chooser, title, id] {
    std::string chosen;
    bool failed = false;
    switch (chooser) {
      case Chooser::Portal:
        chosen = portal::openFile(title, cancelChooser_, failed);
        break;
      case Chooser::Zenity:
        chosen = runProgram({findOnPath("zenity"), "--file-selection", "--title=" + title,
                             std::string("--file-filter=") + title + " | " + kPictureGlobs});
        break;
      case Chooser::Kdialog: {
        const char* home = std::getenv("HOME");
        chosen = runProgram({findOnPath("kdialog"), "--title", title, "--getopenfilename", home != nullptr ? home : ".",
                             std::string(kPictureGlobs) + "|" + title});
        break;
      }
      case Chooser::None:
        break;
    }
    if (failed) engine::logWarning("host: the desktop portal did not open a file chooser");
    // An empty path counts as cancelled, whether the player closed the chooser or it could not be
    // started. One result is posted either way, and the pump needs it to clear chooserOpen_.
    post(Result{chosen.empty() ? Result::Cancelled : Result::Chosen, id, chosen, {}});
  });
}

// Runs a program with its output on a pipe and blocks until it exits. Returns the first line
// printed, or "" on any failure or non-zero exit.
std::string PhotoPicker::runProgram(const std::vector<std::string>& argv) {
  int out[2];
  if (::pipe2(out, O_CLOEXEC) != 0) return "";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  // The copy on stdout does not inherit close-on-exec, so it survives into the program while the
  // original pipe ends close there.
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = 0;
  // Arguments go to the program as they are: no shell sees them.
  const int rc = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(out[1]);
  if (rc != 0) {
    ::close(out[0]);
    engine::logWarning("host: cannot start %s: %s", argv[0].c_str(), std::strerror(rc));
    return "";
  }
  {
    // killChooser sets the flag before it takes this lock. Whichever side locks second therefore
    // sees the other's change, and the signal is sent in either order.
    std::lock_guard lock(mutex_);
    chooserPid_ = pid;
    // Cancelled while it was starting: killChooser found no pid to signal.
    if (cancelChooser_) ::kill(pid, SIGTERM);
  }
  std::string answer;
  char buffer[4096];
  for (;;) {
    const ssize_t n = ::read(out[0], buffer, sizeof buffer);
    if (n > 0) {
      answer.append(buffer, static_cast<size_t>(n));
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      break;
    }
  }
  ::close(out[0]);
  // Wait without reaping first, so the pid cannot be reused while the main
  // thread may still signal it.
  siginfo_t info{};
  while (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT) != 0 && errno == EINTR) {
  }
  {
    std::lock_guard lock(mutex_);
    chooserPid_ = 0;
  }
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "";  // cancelled, closed or killed
  while (!answer.empty() && (answer.back() == '\n' || answer.back() == '\r')) answer.pop_back();
  // Only the first path counts: "/p/a.png\n/p/b.png\n" gives "/p/a.png".
  if (answer.find('\n') != std::string::npos) answer = answer.substr(0, answer.find('\n'));
  return answer;
}

void PhotoPicker::killChooser() {
  cancelChooser_ = true;
  std::lock_guard lock(mutex_);
  if (chooserPid_ > 0) ::kill(chooserPid_, SIGTERM);
}

void PhotoPicker::fileDropped(const std::string& file) {
  if (stopped_) return;
  engine::logInfo("host: picture dropped: %s", file.c_str());
  importPicture(file);
}

// The target is the file itself if it already is a slot, otherwise the slot of the pending
// request, otherwise a free one.
void PhotoPicker::importPicture(const std::string& file) {
  if (stopped_ || file.empty()) return;
  if (importing_) {
    engine::logInfo("host: a photo is still being imported; %s is not taken", file.c_str());
    if (hooks_.notify) hooks_.notify(Message::Busy);
    return;
  }
  std::string target;
  if (hooks_.isSlot && hooks_.isSlot(file)) {
    target = file;
  } else if (!target_.empty()) {
    target = target_;
  } else if (hooks_.freeSlot) {
    target = hooks_.freeSlot();
  }
  if (target.empty()) {
    engine::logInfo("host: every photo slot is taken; %s is not imported", file.c_str());
    if (hooks_.notify) hooks_.notify(Message::Full);
    return;
  }
  if (chooserOpen_) killChooser();
  // For example, a chooser opened as request 4 posts its answer with 4. The number is 5 by then,
  // so the pump ignores the path.
  ++requestId_;  // whatever the chooser still answers is stale now
  target_.clear();
  startImport(file, target);
}

void PhotoPicker::startImport(const std::string& source, const std::string& target) {
  if (importThread_.joinable()) importThread_.join();  // a finished one
  importing_ = true;
  schedulePump();
  const uint64_t id = requestId_;
  // The importer is copied into the thread, as are both paths, so the import does not depend on
  // members that change meanwhile.
  importThread_ = std::thread([this, source, target, id, importer = importer_] {
    const PhotoImportResult r = importer(source, target);
    engine::Image::releaseThreadState();
    // The path is the written photo on success but the source picture on refusal, and the pump
    // logs it accordingly.
    post(Result{r.ok ? Result::Imported : Result::Refused, id, r.ok ? target : source, r.error});
  });
}

void PhotoPicker::post(Result result) {
  std::lock_guard lock(mutex_);
  inbox_.push_back(std::move(result));
}

void PhotoPicker::schedulePump() {
  if (pumping_) return;
  pumping_ = true;
  engine::Scheduler::getInstance().scheduleUpdate([this](float) { pump(); }, this, 0, false);
}

void PhotoPicker::unschedulePump() {
  // The scheduler may already be gone at shutdown, so a null instance is accepted.
  if (!pumping_) return;
  pumping_ = false;
  if (engine::Scheduler* s = engine::Scheduler::existingInstance()) s->unscheduleUpdate(this);
}

// The inbox is swapped out under the lock and handled without it. A hook may lead back to
// killChooser, which takes the same mutex and would otherwise deadlock.
void PhotoPicker::pump() {
  std::deque<Result> results;
  {
    std::lock_guard lock(mutex_);
    results.swap(inbox_);
  }
  for (Result& r : results) {
    switch (r.kind) {
      case Result::Chosen:
      case Result::Cancelled:
        // Cleared for stale answers too, since the chooser has ended whether or not its answer is
        // used.
        chooserOpen_ = false;
        if (r.request != requestId_ || target_.empty()) break;  // a drop answered it
        if (r.kind == Result::Cancelled) {
          engine::logInfo("host: photo picking cancelled; %s stays empty", target_.c_str());
          target_.clear();
        } else {
          engine::logInfo("host: photo chosen: %s", r.path.c_str());
          const std::string target = target_;
          target_.clear();
          startImport(r.path, target);
        }
        break;
      case Result::Imported:
        // Cleared before the hook runs, so the hook can already ask for another photo.
        importing_ = false;
        engine::logInfo("host: photo written to %s", r.path.c_str());
        if (hooks_.complete) hooks_.complete(r.path);
        break;
      case Result::Refused:
        importing_ = false;
        engine::logWarning("host: the picture %s is refused: %s", r.path.c_str(), r.error.c_str());
        if (hooks_.notify) hooks_.notify(Message::Refused);
        break;
    }
  }
  // Pumping stops only when neither thread has a result to deliver and the inbox is empty. The
  // next schedulePump registers it again.
  if (!chooserOpen_ && !importing_) {
    std::lock_guard lock(mutex_);
    if (inbox_.empty()) {
      pumping_ = false;
      engine::Scheduler::getInstance().unscheduleUpdate(this);
    }
  }
}

}  // namespace desktop
