#pragma once

#include <sys/types.h>

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "desktop/PhotoImport.h"

namespace desktop {

// The desktop's photo library for the host's getImageByPhote(path): the
// player picks a picture with the desktop's own file chooser (the XDG
// portal's FileChooser over D-Bus when a portal runs, else zenity or
// kdialog from PATH) or drops an image file onto the window. The picture is
// imported off the main thread (PhotoImport.h) and the completion, a photo
// written to its slot, is delivered on the main thread by a per-frame update
// on the engine's scheduler.
//
// One import at a time, and one chooser: asking again while the chooser is
// open only moves the request to the new path. Cancelling the chooser ends
// the request with nothing written. A dropped picture (or one the host
// reports, importPicture) is taken at any time: it answers an open request
// and closes the chooser, and otherwise goes to the first free slot.
class PhotoPicker {
 public:
  enum class Message { ChooserOpen, NoChooser, Refused, Busy, Full };
  struct Hooks {
    // A floating message for the player (main thread).
    std::function<void(Message)> notify;
    // A photo has been written to `path`, a slot the game asked for or
    // freeSlot gave (main thread). Telling the player is the hook's.
    std::function<void(const std::string& path)> complete;
    // The chooser window's title (main thread).
    std::function<std::string()> title;
    // The path of the first free photo slot, "" when all are taken (main
    // thread). Without it a picture nobody asked for has nowhere to go.
    std::function<std::string()> freeSlot;
    // Whether `path` is one of the photo slots (main thread).
    std::function<bool(const std::string& path)> isSlot;
  };
  enum class Chooser { None, Portal, Zenity, Kdialog };

  // Without `allowChooser` (a program without a window) no chooser is
  // ever started: the picker answers as if none existed.
  explicit PhotoPicker(Hooks hooks, bool usePortal = true, bool allowChooser = true);
  ~PhotoPicker();
  PhotoPicker(const PhotoPicker&) = delete;
  PhotoPicker& operator=(const PhotoPicker&) = delete;

  // Main thread.
  void request(const std::string& targetPath);
  void fileDropped(const std::string& file);
  // A picture from elsewhere (the host's ImageByPhoteComplete), taken as a
  // drop is; one that already is a slot's photo is imported again in place.
  void importPicture(const std::string& file);
  // Main thread, each frame while work is pending (the scheduler calls it).
  void pump();

  bool hasRequest() const { return !target_.empty(); }
  bool isChooserOpen() const { return chooserOpen_; }
  bool isImporting() const { return importing_; }
  // What `request` would use now; the portal only when one answers on the
  // session bus.
  Chooser findChooser() const;
  // An executable of that name on PATH, or "".
  static std::string findOnPath(const std::string& name);
  // Stops the chooser and waits for the threads; nothing is delivered after.
  void shutdown();
  // What turns a picture into a photo file, on the import thread (importPhoto
  // unless replaced, as tests do to hold an import open).
  using Importer = std::function<PhotoImportResult(const std::string& source, const std::string& target)>;
  void setImporter(Importer importer) { importer_ = std::move(importer); }

 private:
  struct Result {
    enum Kind { Chosen, Cancelled, Imported, Refused } kind;
    uint64_t request = 0;
    std::string path;   // chosen picture, or the written photo
    std::string error;  // why it was refused
  };

  void startChooser(Chooser chooser, const std::string& title);
  void startImport(const std::string& source, const std::string& target);
  void post(Result result);
  void schedulePump();
  void unschedulePump();
  // Runs the chooser program, returns its answer ("" when cancelled).
  std::string runProgram(const std::vector<std::string>& argv);
  void killChooser();

  Hooks hooks_;
  Importer importer_ = importPhoto;
  bool usePortal_;
  bool allowChooser_;
  std::string target_;  // the open chooser's slot, "" when none
  uint64_t requestId_ = 0;
  bool chooserOpen_ = false;
  bool importing_ = false;
  bool pumping_ = false;

  std::thread chooserThread_;
  std::thread importThread_;
  std::mutex mutex_;
  std::deque<Result> inbox_;
  pid_t chooserPid_ = 0;  // guarded by mutex_
  std::atomic<bool> cancelChooser_{false};
  bool stopped_ = false;
};

// The portal's FileChooser.OpenFile over the session bus; "" when cancelled.
// `cancel` is polled while waiting; false from `available` when no portal
// owns its bus name (or the desktop build has no D-Bus).
namespace portal {
bool available();
std::string openFile(const std::string& title, const std::atomic<bool>& cancel, bool& failed);
}  // namespace portal

}  // namespace desktop
