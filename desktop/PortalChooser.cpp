// The XDG desktop portal's file chooser over the session bus (libdbus). The
// portal answers OpenFile with a request object and later emits Response on
// it; the match for that signal is added before the call, on the path the
// portal will use, so a quick answer is not missed.
#include <atomic>
#include <cstdlib>
#include <string>
#include <vector>

#include "desktop/PhotoPicker.h"

#ifdef FREECELL_HAVE_DBUS
#include <dbus/dbus.h>
#include <unistd.h>

#include "engine/base/Log.h"
#endif

namespace desktop::portal {

#ifndef FREECELL_HAVE_DBUS

bool available() { return false; }
std::string openFile(const std::string&, const std::atomic<bool>&, bool& failed) {
  // An empty path alone reads as a cancelled chooser; the flag is what tells a failure apart from
  // it.
  failed = true;
  return "";
}

#else

namespace {

constexpr const char* kBus = "org.freedesktop.portal.Desktop";
constexpr const char* kObject = "/org/freedesktop/portal/desktop";
constexpr int kPollMs = 100;

// Without an address libdbus would try to autolaunch a bus through X11.
DBusConnection* connectSession() {
  const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  if (address == nullptr || *address == '\0') return nullptr;
  // Has to come before the first connection is opened, so that libdbus has its locks by then.
  dbus_threads_init_default();  // the picker's thread and the main thread both connect
  DBusError err;
  dbus_error_init(&err);
  // Opened from the address each time: libdbus would keep the first session
  // address it saw for the life of the process.
  DBusConnection* conn = dbus_connection_open_private(address, &err);
  // A connection opened by address has not said Hello to the bus yet. Until it is registered it
  // has no unique name and the bus takes no other calls from it.
  if (conn != nullptr && !dbus_bus_register(conn, &err)) {
    dbus_connection_close(conn);
    dbus_connection_unref(conn);
    conn = nullptr;
  }
  dbus_error_free(&err);
  // Keeps libdbus from ending the whole process when the session bus goes away; the loss then
  // shows up as a failed read.
  if (conn != nullptr) dbus_connection_set_exit_on_disconnect(conn, FALSE);
  return conn;
}

// A private connection must be closed explicitly before its last reference is dropped, so both
// calls are needed, in this order.
void closeConnection(DBusConnection* conn) {
  dbus_connection_close(conn);
  dbus_connection_unref(conn);
}

// The -1 for anything but a hex digit is how pathFromUri tells a real escape from a stray '%'.
int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// "file:///home/me/My%20Photo.jpg" → "/home/me/My Photo.jpg"; "" for other schemes.
std::string pathFromUri(const std::string& uri) {
  const std::string scheme = "file://";
  if (uri.rfind(scheme, 0) != 0) return "";
  std::string rest = uri.substr(scheme.size());
  const size_t slash = rest.find('/');
  if (slash == std::string::npos) return "";
  rest = rest.substr(slash);  // drops an authority such as "localhost"
  std::string out;
  for (size_t i = 0; i < rest.size(); ++i) {
    // An escape is decoded only when both digits are there; a '%' without them is copied as it
    // stands. "%20" gives 2 * 16 + 0 = 32, a space. Bytes are decoded one by one, so a multi-byte
    // UTF-8 name comes together by itself.
    if (rest[i] == '%' && i + 2 < rest.size() && hexValue(rest[i + 1]) >= 0 && hexValue(rest[i + 2]) >= 0) {
      out += static_cast<char>(hexValue(rest[i + 1]) * 16 + hexValue(rest[i + 2]));
      // Skips the two digits; the loop's own step passes the '%'.
      i += 2;
    } else {
      out += rest[i];
    }
  }
  return out;
}

// Adds one {sv} entry to an open dictionary: the key, then a variant holding the value. libdbus
// wants the address of the value even for strings, hence &key and &value. Containers are closed
// innermost first, and the parent must not be used while a child is open.
void appendStringVariant(DBusMessageIter* dict, const char* key, const char* value) {
  DBusMessageIter entry, variant;
  dbus_message_iter_open_container(dict, DBUS_TYPE_DICT_ENTRY, nullptr, &entry);
  dbus_message_iter_append_basic(&entry, DBUS_TYPE_STRING, &key);
  dbus_message_iter_open_container(&entry, DBUS_TYPE_VARIANT, "s", &variant);
  dbus_message_iter_append_basic(&variant, DBUS_TYPE_STRING, &value);
  dbus_message_iter_close_container(&entry, &variant);
  dbus_message_iter_close_container(dict, &entry);
}

void appendBoolVariant(DBusMessageIter* dict, const char* key, bool value) {
  DBusMessageIter entry, variant;
  // D-Bus booleans are read as a 32-bit dbus_bool_t; the address of a C++ bool would make libdbus
  // read past it.
  const dbus_bool_t b = value ? TRUE : FALSE;
  dbus_message_iter_open_container(dict, DBUS_TYPE_DICT_ENTRY, nullptr, &entry);
  dbus_message_iter_append_basic(&entry, DBUS_TYPE_STRING, &key);
  dbus_message_iter_open_container(&entry, DBUS_TYPE_VARIANT, "b", &variant);
  dbus_message_iter_append_basic(&variant, DBUS_TYPE_BOOLEAN, &b);
  dbus_message_iter_close_container(&entry, &variant);
  dbus_message_iter_close_container(dict, &entry);
}

// filters: a(sa(us)), one filter of glob patterns (kind 0).
void appendFilters(DBusMessageIter* dict, const char* name) {
  // The patterns are case-sensitive, so both spellings are listed; a mixed one such as "photo.Png"
  // matches none of them.
  static const char* const globs[] = {"*.png", "*.jpg", "*.jpeg", "*.webp", "*.bmp",
                                      "*.PNG", "*.JPG", "*.JPEG", "*.WEBP", "*.BMP"};
  const char* key = "filters";
  // One iterator for each open level: entry, variant, array of filters, one filter, its array of
  // patterns, one pattern. Arrays and variants are opened with the signature of what they hold,
  // structs and dictionary entries with nullptr.
  DBusMessageIter entry, variant, filters, filter, patterns, pattern;
  dbus_message_iter_open_container(dict, DBUS_TYPE_DICT_ENTRY, nullptr, &entry);
  dbus_message_iter_append_basic(&entry, DBUS_TYPE_STRING, &key);
  dbus_message_iter_open_container(&entry, DBUS_TYPE_VARIANT, "a(sa(us))", &variant);
  dbus_message_iter_open_container(&variant, DBUS_TYPE_ARRAY, "(sa(us))", &filters);
  dbus_message_iter_open_container(&filters, DBUS_TYPE_STRUCT, nullptr, &filter);
  dbus_message_iter_append_basic(&filter, DBUS_TYPE_STRING, &name);
  dbus_message_iter_open_container(&filter, DBUS_TYPE_ARRAY, "(us)", &patterns);
  for (const char* glob : globs) {
    const dbus_uint32_t kind = 0;
    dbus_message_iter_open_container(&patterns, DBUS_TYPE_STRUCT, nullptr, &pattern);
    dbus_message_iter_append_basic(&pattern, DBUS_TYPE_UINT32, &kind);
    dbus_message_iter_append_basic(&pattern, DBUS_TYPE_STRING, &glob);
    dbus_message_iter_close_container(&patterns, &pattern);
  }
  dbus_message_iter_close_container(&filter, &patterns);
  dbus_message_iter_close_container(&filters, &filter);
  dbus_message_iter_close_container(&variant, &filters);
  dbus_message_iter_close_container(&entry, &variant);
  dbus_message_iter_close_container(dict, &entry);
}

// The first URI of a Response's results (a{sv} with "uris": as).
std::string firstUri(DBusMessageIter* results) {
  // Types are checked before a container is entered or a value is read, because libdbus does not
  // report a mismatch there as an error. An answer of another shape ends as "".
  if (dbus_message_iter_get_arg_type(results) != DBUS_TYPE_ARRAY) return "";
  DBusMessageIter dict;
  dbus_message_iter_recurse(results, &dict);
  while (dbus_message_iter_get_arg_type(&dict) == DBUS_TYPE_DICT_ENTRY) {
    DBusMessageIter entry, variant, uris;
    dbus_message_iter_recurse(&dict, &entry);
    const char* key = nullptr;
    if (dbus_message_iter_get_arg_type(&entry) == DBUS_TYPE_STRING) dbus_message_iter_get_basic(&entry, &key);
    // The step from key to value sits inside the condition, so the entry moves on only once the
    // key has matched.
    if (key != nullptr && std::string(key) == "uris" && dbus_message_iter_next(&entry) &&
        dbus_message_iter_get_arg_type(&entry) == DBUS_TYPE_VARIANT) {
      dbus_message_iter_recurse(&entry, &variant);
      if (dbus_message_iter_get_arg_type(&variant) == DBUS_TYPE_ARRAY) {
        dbus_message_iter_recurse(&variant, &uris);
        if (dbus_message_iter_get_arg_type(&uris) == DBUS_TYPE_STRING) {
          const char* uri = nullptr;
          dbus_message_iter_get_basic(&uris, &uri);
          // The text belongs to the message; the returned string is a copy and outlives it.
          return uri != nullptr ? uri : "";
        }
      }
    }
    dbus_message_iter_next(&dict);
  }
  return "";
}

std::string matchRule(const std::string& path) {
  return "type='signal',interface='org.freedesktop.portal.Request',member='Response',path='" + path + "'";
}

}  // namespace

// Opens and closes a connection of its own, so each call costs a round trip to the bus. Asking for
// an owner starts nothing: a portal that the bus could launch but has not yet counts as absent,
// and so does a bus error.
bool available() {
  DBusConnection* conn = connectSession();
  if (conn == nullptr) return false;
  DBusError err;
  dbus_error_init(&err);
  const bool owned = dbus_bus_name_has_owner(conn, kBus, &err) == TRUE;
  dbus_error_free(&err);
  closeConnection(conn);
  return owned;
}

// Blocks the calling thread until the player answers or `cancel` is set. A path means a choice; ""
// with `failed` unset means cancelled; "" with `failed` set means that the connection, the call or
// the portal's dialog failed, so another chooser may be tried.
std::string openFile(const std::string& title, const std::atomic<bool>& cancel, bool& failed) {
  failed = false;
  DBusConnection* conn = connectSession();
  if (conn == nullptr) {
    failed = true;
    return "";
  }
  const char* unique = dbus_bus_get_unique_name(conn);
  std::string sender = unique != nullptr ? unique : "";
  // The portal builds the request path from the caller's unique name without its ':' and with '.'
  // as '_': ":1.42" becomes "1_42", giving ".../request/1_42/freecell4711" for process 4711.
  if (!sender.empty() && sender[0] == ':') sender.erase(0, 1);
  for (char& c : sender) {
    if (c == '.') c = '_';
  }
  // The token is the same for each call in this process; the path still differs, as each call has
  // a new connection with its own unique name.
  const std::string token = "freecell" + std::to_string(::getpid());
  std::string handle = std::string(kObject) + "/request/" + sender + "/" + token;
  DBusError err;
  dbus_error_init(&err);
  // With an error to fill in, libdbus waits for the bus to confirm the rule, so it is in force
  // before OpenFile is sent.
  dbus_bus_add_match(conn, matchRule(handle).c_str(), &err);
  dbus_error_free(&err);

  DBusMessage* call = dbus_message_new_method_call(kBus, kObject, "org.freedesktop.portal.FileChooser", "OpenFile");
  DBusMessageIter args, dict;
  dbus_message_iter_init_append(call, &args);
  const char* parent = "";
  const char* titleText = title.c_str();
  dbus_message_iter_append_basic(&args, DBUS_TYPE_STRING, &parent);
  dbus_message_iter_append_basic(&args, DBUS_TYPE_STRING, &titleText);
  dbus_message_iter_open_container(&args, DBUS_TYPE_ARRAY, "{sv}", &dict);
  // Must be the token used in `handle` above, or the portal answers on a path that is not being
  // watched.
  appendStringVariant(&dict, "handle_token", token.c_str());
  appendBoolVariant(&dict, "modal", true);
  appendFilters(&dict, titleText);
  dbus_message_iter_close_container(&args, &dict);
  // Waits only for the portal to accept the request, not for the player. Signals that arrive
  // meanwhile stay queued for the loop below.
  DBusMessage* reply = dbus_connection_send_with_reply_and_block(conn, call, DBUS_TIMEOUT_USE_DEFAULT, &err);
  dbus_message_unref(call);
  if (reply == nullptr) {
    engine::logWarning("host: portal OpenFile failed: %s", err.message != nullptr ? err.message : "no answer");
    dbus_error_free(&err);
    closeConnection(conn);
    failed = true;
    return "";
  }
  const char* returned = nullptr;
  if (dbus_message_get_args(reply, &err, DBUS_TYPE_OBJECT_PATH, &returned, DBUS_TYPE_INVALID) && returned != nullptr &&
      handle != returned) {
    // Older portals choose the request path themselves.
    handle = returned;
    dbus_bus_add_match(conn, matchRule(handle).c_str(), nullptr);
  }
  dbus_error_free(&err);
  // `returned` points into the reply, so `handle` has to take its copy before this.
  dbus_message_unref(reply);

  std::string chosen;
  bool answered = false;
  // Each read waits at most kPollMs, so a cancel is noticed within about 100 ms. The read returns
  // false once the connection is lost, which ends the loop.
  while (!answered && dbus_connection_read_write(conn, kPollMs)) {
    if (cancel) {
      DBusMessage* close =
          dbus_message_new_method_call(kBus, handle.c_str(), "org.freedesktop.portal.Request", "Close");
      dbus_connection_send(conn, close, nullptr);
      // The connection is closed right after the loop, so the Close call has to be pushed out here
      // or it might never leave.
      dbus_connection_flush(conn);
      dbus_message_unref(close);
      break;
    }
    // One read may bring several messages, so the queue is emptied before the next wait; those
    // that are not our Response are just released.
    while (DBusMessage* msg = dbus_connection_pop_message(conn)) {
      if (dbus_message_is_signal(msg, "org.freedesktop.portal.Request", "Response") &&
          handle == dbus_message_get_path(msg)) {
        DBusMessageIter it;
        // Code 0 is a choice, 1 a cancel by the player and 2 any other end. Starting from 2 makes
        // a Response without a readable code count as failed.
        dbus_uint32_t response = 2;
        if (dbus_message_iter_init(msg, &it) && dbus_message_iter_get_arg_type(&it) == DBUS_TYPE_UINT32) {
          dbus_message_iter_get_basic(&it, &response);
          dbus_message_iter_next(&it);
          if (response == 0) chosen = pathFromUri(firstUri(&it));
        }
        failed = response == 2;
        answered = true;
      }
      // Released before the break, so the answer itself is freed too; `chosen` already holds its
      // own copy.
      dbus_message_unref(msg);
      if (answered) break;
    }
  }
  closeConnection(conn);
  return chosen;
}

#endif

}  // namespace desktop::portal
