#pragma once
// Saving from the plot windows: the save dialog through the modal runner,
// the size and resolution of a picture, and the picture itself as PNG or
// SVG.

#include <QPoint>
#include <QSize>
#include <QString>
#include <functional>
#include <optional>

class QPainter;
class QWidget;

namespace veltrano::gui {

class ModalRunner;

// A save dialog; the chosen path, or nothing when cancelled.
std::optional<QString> AskSavePath(ModalRunner& modal, QWidget* parent, const char* objectName, const QString& caption,
                                   const QString& filter, const QString& suggestedName, const QString& folder = {});

// The size of a picture in pixels and its resolution. Text and lines keep
// their size in inches: a picture at 192 dpi has the layout of one half its
// size at 96 dpi, drawn twice as finely.
struct PictureSize {
  QSize pixels;
  int dpi = 96;
  // The size to lay the drawing out at: pixels at 96 dpi.
  QSize Layout() const;
};

// Asks for a picture's size and resolution ("ExportSizeDialog"), starting
// from `initial`; nothing when cancelled.
std::optional<PictureSize> AskPictureSize(ModalRunner& modal, QWidget* parent, const PictureSize& initial);

// The size last chosen for the pictures of a window (by its settings key),
// or `fallback`; and remembering a choice.
PictureSize LastPictureSize(const QString& key, const PictureSize& fallback);
void RememberPictureSize(const QString& key, const PictureSize& size);

// Writes a picture, SVG when the name ends in ".svg" and PNG otherwise:
// `draw` paints on a white page of size.Layout(). False when the file cannot
// be written.
bool WritePicture(const QString& path, const PictureSize& size, const QString& title,
                  const std::function<void(QPainter&, QSize)>& draw);

// Lays a widget that is not on screen out at `size` and paints it at `at`.
void RenderOffScreen(QWidget& widget, QPainter& painter, QPoint at, QSize size);

// The widget as drawn, at its size and 96 dpi.
bool SaveWidgetPicture(const QWidget& widget, const QString& path);

}  // namespace veltrano::gui
