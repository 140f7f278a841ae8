#pragma once
// Saving from the plot windows: the save dialog through the modal runner,
// and a widget written as a PNG or SVG picture of its size.

#include <QString>
#include <optional>

class QWidget;

namespace veltrano::gui {

class ModalRunner;

// A save dialog; the chosen path, or nothing when cancelled.
std::optional<QString> AskSavePath(ModalRunner& modal, QWidget* parent, const char* objectName, const QString& caption,
                                   const QString& filter, const QString& suggestedName, const QString& folder = {});

// The widget as drawn, as SVG when the name ends in ".svg" and PNG
// otherwise; false when the file cannot be written.
bool SaveWidgetPicture(const QWidget& widget, const QString& path);

}  // namespace veltrano::gui
