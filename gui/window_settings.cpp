#include "gui/window_settings.h"

#include <QGuiApplication>
#include <QScreen>
#include <QSettings>
#include <QWidget>
#include <algorithm>

namespace veltrano::gui {

void RestoreWindowSize(QWidget& window, const QString& key, QSize preferred) {
  const QSettings settings(QString::fromLatin1(kSettingsOrganisation), QString::fromLatin1(kSettingsApplication));
  QSize size = settings.value(key + QStringLiteral("/size"), preferred).toSize();
  if (!size.isValid()) size = preferred;
  const QScreen* screen = window.screen() != nullptr ? window.screen() : QGuiApplication::primaryScreen();
  if (screen != nullptr) {
    // Room for the title bar and the frame, which the window system adds.
    const QSize room = screen->availableGeometry().size() - QSize(16, 64);
    size = size.boundedTo(room);
  }
  window.resize(size);
}

void KeepOnScreen(QWidget& window) {
  const QScreen* screen = window.screen();
  if (screen == nullptr || !window.isVisible()) return;
  const QRect room = screen->availableGeometry();
  const QRect frame = window.frameGeometry();
  if (room.contains(frame)) return;
  const int x = std::clamp(frame.left(), room.left(), std::max(room.left(), room.right() + 1 - frame.width()));
  const int y = std::clamp(frame.top(), room.top(), std::max(room.top(), room.bottom() + 1 - frame.height()));
  window.move(x, y);
}

void SaveWindowSize(const QWidget& window, const QString& key) {
  QSettings settings(QString::fromLatin1(kSettingsOrganisation), QString::fromLatin1(kSettingsApplication));
  settings.setValue(key + QStringLiteral("/size"), window.size());
}

}  // namespace veltrano::gui
