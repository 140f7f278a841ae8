#include "gui/save_files.h"

#include <QFileDialog>
#include <QImage>
#include <QPainter>
#include <QSvgGenerator>

#include "gui/modal_runner.h"

namespace veltrano::gui {

std::optional<QString> AskSavePath(ModalRunner& modal, QWidget* parent, const char* objectName, const QString& caption,
                                   const QString& filter, const QString& suggestedName, const QString& folder) {
  QFileDialog dialog(parent, caption);
  dialog.setObjectName(QString::fromLatin1(objectName));
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setNameFilter(filter);
  dialog.setWindowModality(Qt::ApplicationModal);
  if (!folder.isEmpty()) dialog.setDirectory(folder);
  dialog.selectFile(suggestedName);
  if (modal.Exec(dialog) != QDialog::Accepted || dialog.selectedFiles().size() != 1) return std::nullopt;
  return dialog.selectedFiles().front();
}

bool SaveWidgetPicture(const QWidget& widget, const QString& path) {
  const QSize size = widget.size();
  if (path.endsWith(QStringLiteral(".svg"), Qt::CaseInsensitive)) {
    QSvgGenerator svg;
    svg.setFileName(path);
    svg.setSize(size);
    svg.setViewBox(QRect(QPoint(0, 0), size));
    // The screen's resolution: the text keeps its size, and a viewer at 96
    // pixels per inch shows the picture at the window's size.
    svg.setResolution(widget.logicalDpiX());
    svg.setTitle(widget.window()->windowTitle());
    QPainter painter;
    if (!painter.begin(&svg)) return false;
    const_cast<QWidget&>(widget).render(&painter);
    return painter.end();
  }
  QImage image(size, QImage::Format_ARGB32);
  image.fill(Qt::white);
  const_cast<QWidget&>(widget).render(&image);
  return image.save(path, "PNG");
}

}  // namespace veltrano::gui
