// The desktop portal's file chooser against a stand-in portal on a private
// session bus (dbus-daemon), which answers OpenFile the way the real one
// does: the request object's path, then a Response signal on it.
#include <gtest/gtest.h>

#if __has_include(<dbus/dbus.h>)
#include <dbus/dbus.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <string>
#include <thread>

#include "desktop/DesktopHost.h"
#include "desktop/PhotoPicker.h"
#include "engine/resources/FileUtils.h"
#include "engine/resources/Image.h"
#include "game/dialogs/StyleDialogSupport.h"
#include "game/host/NativeEntryPoints.h"
#include "support/TempDir.h"

extern char** environ;

namespace {

using styletest::kBackgrounds;

// A private bus for the test; empty address when dbus-daemon is missing.
class PrivateBus {
 public:
  PrivateBus() {
    int out[2];
    if (::pipe(out) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    // With --nofork the spawned process stays the daemon itself, so pid_ is the one to signal and
    // reap. The address arrives on its stdout, which is the pipe.
    const char* argv[] = {"dbus-daemon", "--session", "--nofork", "--print-address", nullptr};
    const bool started = posix_spawnp(&pid_, "dbus-daemon", &actions, nullptr, const_cast<char**>(argv), environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    if (!started) {
      // The destructor signals only a positive pid; kill with 0 would reach the test's whole
      // process group.
      pid_ = 0;
      ::close(out[0]);
      return;
    }
    // The parent's copy of the write end is closed by now, so a daemon that exits without printing
    // gives end of file and leaves the address empty instead of blocking here.
    char c = 0;
    while (::read(out[0], &c, 1) == 1 && c != '\n') address_ += c;
    ::close(out[0]);
  }
  ~PrivateBus() {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  const std::string& address() const { return address_; }

 private:
  pid_t pid_ = 0;
  std::string address_;
};

// Owns org.freedesktop.portal.Desktop and answers every OpenFile with
// `response` and, for 0, the URI `uri`; kNever leaves the dialog open until
// the request is closed.
class StandInPortal {
 public:
  static constexpr dbus_uint32_t kNever = 99;
  StandInPortal(const std::string& address, dbus_uint32_t response, std::string uri)
      : response_(response), uri_(std::move(uri)) {
    DBusError err;
    dbus_error_init(&err);
    // A private connection belongs to this object alone, which is why the destructor must close it
    // before dropping the reference.
    conn_ = dbus_connection_open_private(address.c_str(), &err);
    if (conn_ != nullptr && dbus_bus_register(conn_, &err)) {
      // Without queueing, a name that is already taken fails at once: owned_ stays false, no
      // thread starts, and the test's owned() assertion reports it.
      owned_ = dbus_bus_request_name(conn_, "org.freedesktop.portal.Desktop", DBUS_NAME_FLAG_DO_NOT_QUEUE, &err) ==
               DBUS_REQUEST_NAME_REPLY_PRIMARY_OWNER;
    }
    dbus_error_free(&err);
    if (owned_) thread_ = std::thread([this] { serve(); });
  }
  ~StandInPortal() {
    // The thread wakes from its read at least about every 20 ms to see the flag. It must be joined
    // before the connection it uses is closed.
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    if (conn_ != nullptr) {
      dbus_connection_close(conn_);
      dbus_connection_unref(conn_);
    }
  }
  bool owned() const { return owned_; }
  int calls() const { return calls_; }
  int closes() const { return closes_; }
  std::string title() const { return title_; }

 private:
  void serve() {
    while (!stop_ && dbus_connection_read_write(conn_, 20)) {
      // One read can bring in several messages, so the queue is emptied before waiting again. Each
      // popped message is owned here and needs its unref.
      while (DBusMessage* msg = dbus_connection_pop_message(conn_)) {
        if (dbus_message_is_method_call(msg, "org.freedesktop.portal.FileChooser", "OpenFile")) answer(msg);
        if (dbus_message_is_method_call(msg, "org.freedesktop.portal.Request", "Close")) ++closes_;
        dbus_message_unref(msg);
      }
    }
  }
  // Reads the parent window, the title and the options dictionary in that order, then replies with
  // the request path and, unless response_ is kNever, sends the Response signal. Strings read
  // through the iterators point into the message and are not freed.
  void answer(DBusMessage* call) {
    DBusMessageIter it, dict;
    const char* parent = nullptr;
    const char* title = nullptr;
    std::string token;
    dbus_message_iter_init(call, &it);
    dbus_message_iter_get_basic(&it, &parent);
    dbus_message_iter_next(&it);
    dbus_message_iter_get_basic(&it, &title);
    // Written before calls_ is incremented, so a test that has seen the count through calls() can
    // read the title without a lock.
    title_ = title != nullptr ? title : "";
    dbus_message_iter_next(&it);
    dbus_message_iter_recurse(&it, &dict);
    while (dbus_message_iter_get_arg_type(&dict) == DBUS_TYPE_DICT_ENTRY) {
      DBusMessageIter entry, variant;
      const char* key = nullptr;
      dbus_message_iter_recurse(&dict, &entry);
      dbus_message_iter_get_basic(&entry, &key);
      dbus_message_iter_next(&entry);
      dbus_message_iter_recurse(&entry, &variant);
      if (std::string(key) == "handle_token" && dbus_message_iter_get_arg_type(&variant) == DBUS_TYPE_STRING) {
        const char* t = nullptr;
        dbus_message_iter_get_basic(&variant, &t);
        token = t;
      }
      dbus_message_iter_next(&dict);
    }
    // The request path is built from the caller's unique name and its token: sender ":1.7" with
    // token "abc" gives ".../request/1_7/abc". The colon is skipped and dots are replaced because
    // object paths allow neither.
    std::string sender = dbus_message_get_sender(call) + 1;
    for (char& c : sender) {
      if (c == '.') c = '_';
    }
    const std::string handle = "/org/freedesktop/portal/desktop/request/" + sender + "/" + token;
    DBusMessage* reply = dbus_message_new_method_return(call);
    const char* path = handle.c_str();
    dbus_message_append_args(reply, DBUS_TYPE_OBJECT_PATH, &path, DBUS_TYPE_INVALID);
    // Reply and signal go out on one connection, so the caller gets the path before the Response.
    dbus_connection_send(conn_, reply, nullptr);
    dbus_message_unref(reply);
    ++calls_;
    if (response_ == kNever) {
      dbus_connection_flush(conn_);
      return;
    }

    DBusMessage* signal = dbus_message_new_signal(path, "org.freedesktop.portal.Request", "Response");
    DBusMessageIter args, results, entry, variant, uris;
    dbus_message_iter_init_append(signal, &args);
    dbus_message_iter_append_basic(&args, DBUS_TYPE_UINT32, &response_);
    // The results dictionary is part of the signal's signature and is sent even when empty, as for
    // a cancel. For 0 it holds "uris", a variant wrapping an array of strings; containers close
    // innermost first.
    dbus_message_iter_open_container(&args, DBUS_TYPE_ARRAY, "{sv}", &results);
    if (response_ == 0) {
      const char* key = "uris";
      const char* uri = uri_.c_str();
      dbus_message_iter_open_container(&results, DBUS_TYPE_DICT_ENTRY, nullptr, &entry);
      dbus_message_iter_append_basic(&entry, DBUS_TYPE_STRING, &key);
      dbus_message_iter_open_container(&entry, DBUS_TYPE_VARIANT, "as", &variant);
      dbus_message_iter_open_container(&variant, DBUS_TYPE_ARRAY, "s", &uris);
      dbus_message_iter_append_basic(&uris, DBUS_TYPE_STRING, &uri);
      dbus_message_iter_close_container(&variant, &uris);
      dbus_message_iter_close_container(&entry, &variant);
      dbus_message_iter_close_container(&results, &entry);
    }
    dbus_message_iter_close_container(&args, &results);
    dbus_connection_send(conn_, signal, nullptr);
    dbus_connection_flush(conn_);
    dbus_message_unref(signal);
  }

  DBusConnection* conn_ = nullptr;
  bool owned_ = false;
  dbus_uint32_t response_;
  std::string uri_;
  std::string title_;
  std::atomic<int> calls_{0};
  std::atomic<int> closes_{0};
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

class PortalChooserTest : public styletest::StyleTest {
 protected:
  void SetUp() override {
    const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    oldAddress_ = address != nullptr ? address : "";
    // Kept apart from the saved text so that teardown can tell an unset variable from an empty
    // one.
    hadAddress_ = address != nullptr;
    bus_ = std::make_unique<PrivateBus>();
    // The skip returns before the base setup and before dir_ is set, which is why TearDown checks
    // both dir_ and app_.
    if (bus_->address().empty()) GTEST_SKIP() << "no dbus-daemon to run a stand-in portal on";
    ::setenv("DBUS_SESSION_BUS_ADDRESS", bus_->address().c_str(), 1);
    StyleTest::SetUp();
    if (HasFatalFailure()) return;
    dir_ = harness::makeTempDir("fc-portal");
  }
  void TearDown() override {
    // The picker goes first, while the portal and bus still run to take its closing call; the
    // portal then disconnects before its daemon is stopped.
    if (picker_) picker_->shutdown();
    picker_.reset();
    portal_.reset();
    bus_.reset();
    if (hadAddress_) {
      ::setenv("DBUS_SESSION_BUS_ADDRESS", oldAddress_.c_str(), 1);
    } else {
      ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
    }
    std::error_code ec;
    if (!dir_.empty()) std::filesystem::remove_all(dir_, ec);
    if (app_) StyleTest::TearDown();
  }
  void startPicker() {
    desktop::PhotoPicker::Hooks hooks = desktop::gamePhotoHooks();
    hooks.title = [] { return std::string("Pick"); };
    picker_ = std::make_unique<desktop::PhotoPicker>(std::move(hooks));
    host::HostBridge::getInstance().registerMethod(host::kActivityClass, "getImageByPhote", "(Ljava/lang/String;)V",
                                                   [this](const std::vector<host::HostValue>& a) -> host::HostValue {
                                                     picker_->request(std::get<std::string>(a.at(0)));
                                                     return {};
                                                   });
  }
  void pressAdd() {
    StyleDialog* d = openStyles();
    ASSERT_NE(d, nullptr);
    engine::ui::Widget* add = listOf(d, kBackgrounds)->getItems().back();
    reveal(d, kBackgrounds, add);
    ASSERT_TRUE(app().tap(add->getChildByName("add")));
  }
  // Steps the app between checks for at most 2000 rounds of 5 ms, so at least 10 seconds pass
  // before it gives up. The condition is checked once more at the end, so one met by the last
  // frame counts.
  bool until(const std::function<bool()>& done) {
    for (int i = 0; i < 2000 && !done(); ++i) {
      app().frames(1);
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return done();
  }

  std::unique_ptr<PrivateBus> bus_;
  std::unique_ptr<StandInPortal> portal_;
  std::unique_ptr<desktop::PhotoPicker> picker_;
  std::string dir_, oldAddress_;
  bool hadAddress_ = false;
};

TEST_F(PortalChooserTest, ThePortalsAnswerIsImported) {
  std::vector<uint8_t> rgba(64 * 32 * 4, 90);
  const std::string source = dir_ + "/my photo.png";
  ASSERT_TRUE(engine::Image::savePng(source, 64, 32, rgba));
  // A file URI with its space escaped, as portals send them.
  portal_ = std::make_unique<StandInPortal>(bus_->address(), 0, "file://" + dir_ + "/my%20photo.png");
  ASSERT_TRUE(portal_->owned());
  startPicker();
  EXPECT_EQ(picker_->findChooser(), desktop::PhotoPicker::Chooser::Portal);
  pressAdd();
  ASSERT_TRUE(until([] { return UserData::getInstance()->desktopBackStyle == 9; }));
  EXPECT_EQ(portal_->calls(), 1);
  EXPECT_EQ(portal_->title(), "Pick");
  // A missing file becomes an empty buffer, so it fails at the decode assertion below. The width
  // of 64 ties the stored picture to the source.
  auto written = engine::Image::decode(
      engine::FileUtils::getInstance().getDataFromFile(slotPath(1)).value_or(std::vector<uint8_t>{}));
  ASSERT_TRUE(written);
  EXPECT_EQ(written->width, 64);
}

TEST_F(PortalChooserTest, CancelledInThePortalWritesNothing) {
  portal_ = std::make_unique<StandInPortal>(bus_->address(), 1, "");
  ASSERT_TRUE(portal_->owned());
  startPicker();
  EXPECT_EQ(picker_->findChooser(), desktop::PhotoPicker::Chooser::Portal);
  pressAdd();
  // The call count is needed too: the chooser also counts as not open before the request has gone
  // out.
  ASSERT_TRUE(until([&] { return portal_->calls() == 1 && !picker_->isChooserOpen(); }));
  // Two more frames give a wrongly delivered result the chance to show before its absence is
  // checked.
  app().frames(2);
  EXPECT_FALSE(picker_->hasRequest());
  EXPECT_FALSE(std::filesystem::exists(slotPath(1)));
  EXPECT_EQ(UserData::getInstance()->desktopBackStyle, 1);
}

TEST_F(PortalChooserTest, QuittingWithThePortalOpenClosesTheRequest) {
  portal_ = std::make_unique<StandInPortal>(bus_->address(), StandInPortal::kNever, "");
  ASSERT_TRUE(portal_->owned());
  startPicker();
  pressAdd();
  ASSERT_TRUE(until([&] { return portal_->calls() == 1; }));
  EXPECT_TRUE(picker_->isChooserOpen());
  picker_->shutdown();  // returns: the wait for the answer ends
  for (int i = 0; i < 400 && portal_->closes() == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_EQ(portal_->closes(), 1);
}

}  // namespace

#endif
