#include "gui/save_files.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QImage>
#include <QPainter>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QSvgGenerator>
#include <QWidget>
#include <cmath>

#include "gui/modal_runner.h"
#include "gui/window_settings.h"

namespace veltrano::gui {

namespace {

// The resolution the windows lay out at: a point is 96/72 pixels.
constexpr int kLayoutDpi = 96;

}  // namespace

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

QSize PictureSize::Layout() const {
  const double scale = double(kLayoutDpi) / std::max(1, dpi);
  return QSize(std::max(1, int(std::lround(pixels.width() * scale))),
               std::max(1, int(std::lround(pixels.height() * scale))));
}

std::optional<PictureSize> AskPictureSize(ModalRunner& modal, QWidget* parent, const PictureSize& initial) {
  QDialog dialog(parent);
  dialog.setObjectName(QStringLiteral("ExportSizeDialog"));
  dialog.setWindowTitle(QStringLiteral("Picture Size"));
  dialog.setWindowModality(Qt::ApplicationModal);
  auto* form = new QFormLayout(&dialog);
  auto spin = [&](const char* name, int low, int high, int value, const QString& suffix) {
    auto* box = new QSpinBox(&dialog);
    box->setObjectName(QString::fromLatin1(name));
    box->setRange(low, high);
    box->setValue(value);
    box->setSuffix(suffix);
    return box;
  };
  QSpinBox* width = spin("widthSpin", 100, 20000, initial.pixels.width(), QStringLiteral(" px"));
  QSpinBox* height = spin("heightSpin", 100, 20000, initial.pixels.height(), QStringLiteral(" px"));
  QSpinBox* dpi = spin("dpiSpin", 48, 1200, initial.dpi, QStringLiteral(" dpi"));
  form->addRow(QStringLiteral("Width:"), width);
  form->addRow(QStringLiteral("Height:"), height);
  form->addRow(QStringLiteral("Resolution:"), dpi);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
  buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("okButton"));
  buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("cancelButton"));
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  form->addRow(buttons);
  if (modal.Exec(dialog) != QDialog::Accepted) return std::nullopt;
  return PictureSize{QSize(width->value(), height->value()), dpi->value()};
}

PictureSize LastPictureSize(const QString& key, const PictureSize& fallback) {
  const QSettings settings(QString::fromLatin1(kSettingsOrganisation), QString::fromLatin1(kSettingsApplication));
  PictureSize size;
  size.pixels = settings.value(key + QStringLiteral("/pictureSize"), fallback.pixels).toSize();
  size.dpi = settings.value(key + QStringLiteral("/pictureDpi"), fallback.dpi).toInt();
  if (!size.pixels.isValid() || size.dpi <= 0) return fallback;
  return size;
}

void RememberPictureSize(const QString& key, const PictureSize& size) {
  QSettings settings(QString::fromLatin1(kSettingsOrganisation), QString::fromLatin1(kSettingsApplication));
  settings.setValue(key + QStringLiteral("/pictureSize"), size.pixels);
  settings.setValue(key + QStringLiteral("/pictureDpi"), size.dpi);
}

bool WritePicture(const QString& path, const PictureSize& size, const QString& title,
                  const std::function<void(QPainter&, QSize)>& draw) {
  const QSize layout = size.Layout();
  if (path.endsWith(QStringLiteral(".svg"), Qt::CaseInsensitive)) {
    // Drawn in layout pixels at 96 dpi, so that the text keeps its size; the
    // picture's physical size is then pixels / dpi inches.
    QSvgGenerator svg;
    svg.setFileName(path);
    svg.setSize(layout);
    svg.setViewBox(QRect(QPoint(0, 0), layout));
    svg.setResolution(kLayoutDpi);
    svg.setTitle(title);
    QPainter painter;
    if (!painter.begin(&svg)) return false;
    painter.fillRect(QRect(QPoint(0, 0), layout), Qt::white);
    draw(painter, layout);
    return painter.end();
  }
  QImage image(size.pixels, QImage::Format_ARGB32);
  // Painted at the layout's resolution, scaled to the pixels wanted.
  const double dotsPerMeter = kLayoutDpi / 0.0254;
  image.setDotsPerMeterX(int(std::lround(dotsPerMeter)));
  image.setDotsPerMeterY(int(std::lround(dotsPerMeter)));
  image.setDevicePixelRatio(double(size.pixels.width()) / layout.width());
  image.fill(Qt::white);
  {
    QPainter painter(&image);
    draw(painter, layout);
  }
  image.setDevicePixelRatio(1);
  image.setDotsPerMeterX(int(std::lround(size.dpi / 0.0254)));
  image.setDotsPerMeterY(int(std::lround(size.dpi / 0.0254)));
  return image.save(path, "PNG");
}

void RenderOffScreen(QWidget& widget, QPainter& painter, QPoint at, QSize size) {
  widget.setAttribute(Qt::WA_DontShowOnScreen);
  widget.resize(size);
  widget.show();
  // The layouts of the widget and of its charts are done from posted events.
  for (int round = 0; round < 3; ++round) QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  widget.render(&painter, at, QRegion(), QWidget::DrawChildren);
  widget.hide();
}

bool SaveWidgetPicture(const QWidget& widget, const QString& path) {
  return WritePicture(path, PictureSize{widget.size(), kLayoutDpi}, widget.window()->windowTitle(),
                      [&widget](QPainter& painter, QSize) { const_cast<QWidget&>(widget).render(&painter); });
}

}  // namespace veltrano::gui
