#include "gui/window_type.h"

#include <QGuiApplication>
#include <QWidget>
#include <array>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#ifdef VELTRANO_HAVE_XCB
#include <xcb/xcb.h>
#endif

namespace veltrano::gui {

bool KeepsDialogButtons(std::string_view windowManager) { return windowManager == "Openbox"; }

#ifdef VELTRANO_HAVE_XCB

namespace {

struct FreeReply {
  void operator()(void* reply) const { std::free(reply); }
};
template <typename Reply>
using ReplyPtr = std::unique_ptr<Reply, FreeReply>;

xcb_connection_t* Connection() {
  auto* x11 = qGuiApp == nullptr ? nullptr : qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  return x11 == nullptr ? nullptr : x11->connection();
}

xcb_atom_t Atom(xcb_connection_t* connection, const char* name) {
  const ReplyPtr<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
      connection, xcb_intern_atom(connection, 0, std::uint16_t(std::strlen(name)), name), nullptr));
  return reply == nullptr ? xcb_atom_t(XCB_ATOM_NONE) : reply->atom;
}

// The first window that the property names, or none.
xcb_window_t WindowProperty(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t property) {
  const ReplyPtr<xcb_get_property_reply_t> reply(xcb_get_property_reply(
      connection, xcb_get_property(connection, 0, window, property, XCB_ATOM_WINDOW, 0, 1), nullptr));
  if (reply == nullptr || reply->type != XCB_ATOM_WINDOW || xcb_get_property_value_length(reply.get()) < 4) {
    return XCB_WINDOW_NONE;
  }
  return *static_cast<const xcb_window_t*>(xcb_get_property_value(reply.get()));
}

std::string FindWindowManager() {
  xcb_connection_t* connection = Connection();
  if (connection == nullptr) return {};
  const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
  if (screen == nullptr) return {};
  // EWMH: the root names a check window, which names itself.
  const xcb_atom_t check = Atom(connection, "_NET_SUPPORTING_WM_CHECK");
  const xcb_window_t window = WindowProperty(connection, screen->root, check);
  if (window == XCB_WINDOW_NONE || WindowProperty(connection, window, check) != window) return {};
  const ReplyPtr<xcb_get_property_reply_t> name(xcb_get_property_reply(
      connection,
      xcb_get_property(connection, 0, window, Atom(connection, "_NET_WM_NAME"), Atom(connection, "UTF8_STRING"), 0, 64),
      nullptr));
  if (name == nullptr) return {};
  return std::string(static_cast<const char*>(xcb_get_property_value(name.get())),
                     std::size_t(xcb_get_property_value_length(name.get())));
}

}  // namespace

std::string_view RunningWindowManager() {
  // Asked once: a window manager replaced while the program runs is rare,
  // and a wrong guess costs only a button.
  static const std::string name = FindWindowManager();
  return name;
}

void AskForCloseBoxOnly(QWidget& window) {
  xcb_connection_t* connection = Connection();
  if (connection == nullptr || !KeepsDialogButtons(RunningWindowManager())) return;
  const std::array<xcb_atom_t, 2> types = {Atom(connection, "_NET_WM_WINDOW_TYPE_TOOLBAR"),
                                           Atom(connection, "_NET_WM_WINDOW_TYPE_DIALOG")};
  xcb_change_property(connection, XCB_PROP_MODE_REPLACE, xcb_window_t(window.winId()),
                      Atom(connection, "_NET_WM_WINDOW_TYPE"), XCB_ATOM_ATOM, 32, std::uint32_t(types.size()),
                      types.data());
  xcb_flush(connection);
}

#else

std::string_view RunningWindowManager() { return {}; }
void AskForCloseBoxOnly(QWidget&) {}

#endif

}  // namespace veltrano::gui
