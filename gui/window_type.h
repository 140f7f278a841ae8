#pragma once
// A fixed dialog's title bar with a close box alone, also under window
// managers that ignore the usual request for it.

#include <string_view>

class QWidget;

namespace veltrano::gui {

// Whether the window manager of this name draws minimise and maximise
// buttons on every dialog, whatever the window asks for, but leaves them off
// a window that calls itself a toolbar. Openbox does: it reads the Motif
// hints for the title bar and the border only, never for its buttons.
bool KeepsDialogButtons(std::string_view windowManager);

// The running window manager's name (_NET_WM_NAME of its check window), or
// empty: no X server, or a window manager that gives none.
std::string_view RunningWindowManager();

// To be called before the window is mapped (from its showEvent). Qt's
// Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
// Qt::WindowCloseButtonHint already asks every window manager that honours
// the Motif hints for a title and a close box only; under one that keeps
// the buttons regardless, the window is typed a toolbar first and a dialog
// second, so that it gets the close box alone.
void AskForCloseBoxOnly(QWidget& window);

}  // namespace veltrano::gui
