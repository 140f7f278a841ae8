#pragma once
// What the windows remember between sessions (their sizes, the size of their
// pictures), in the user's settings for the program.

#include <QSize>
#include <QString>

class QWidget;

namespace veltrano::gui {

// The settings' organisation and application names.
inline constexpr char kSettingsOrganisation[] = "Veltrano";
inline constexpr char kSettingsApplication[] = "veltrano";

// Gives a window the size saved under `key`, or `preferred`; either one
// shrunk to fit the free area of its screen.
void RestoreWindowSize(QWidget& window, const QString& key, QSize preferred);
// Saves the window's size under `key`.
void SaveWindowSize(const QWidget& window, const QString& key);
// Moves a shown window, frame and all, into the free area of its screen
// when the window system has placed part of it outside.
void KeepOnScreen(QWidget& window);

}  // namespace veltrano::gui
