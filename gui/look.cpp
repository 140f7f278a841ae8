#include "gui/look.h"

#include <QApplication>
#include <QFile>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <algorithm>

namespace veltrano::gui {

namespace {

constexpr const char* kWineTahoma[] = {"/usr/share/wine/fonts/tahoma.ttf", "/usr/share/wine/fonts/tahomabd.ttf"};

QPixmap TransparentPixmap(int width, int height) {
  QPixmap pixmap(width, height);
  pixmap.fill(Qt::transparent);
  return pixmap;
}

}  // namespace

namespace {

// The dot of a rate, γ̇ (γ and U+0307), vanishes when the fonts at hand
// (DejaVu, Noto) shape Greek with a combining mark; drawn without shaping,
// Qt places the dot itself. Latin and Greek labels need no shaping else.
QFont Unshaped(QFont font) {
  font.setStyleStrategy(QFont::PreferNoShaping);
  return font;
}

}  // namespace

void RegisterFallbackFonts() {
  static bool done = false;
  if (done) return;
  done = true;
  // Every window's default font too: panels, dialogs and plots write γ̇.
  QApplication::setFont(Unshaped(QApplication::font()));
  if (QFontDatabase::families().contains(QStringLiteral("Tahoma"))) return;
  for (const char* path : kWineTahoma) {
    if (QFile::exists(QString::fromLatin1(path))) QFontDatabase::addApplicationFont(QString::fromLatin1(path));
  }
}

QFont TahomaFont(int pixelSize) {
  QFont font;
  font.setFamilies({QStringLiteral("Tahoma"), QStringLiteral("Verdana"), QStringLiteral("DejaVu Sans")});
  font.setStyleHint(QFont::SansSerif);
  font.setPixelSize(pixelSize);
  return Unshaped(font);
}

QFont GothicFont(int pixelSize) {
  QFont font;
  font.setFamilies(
      {QString::fromUtf8("\xEF\xBC\xAD\xEF\xBC\xB3 \xEF\xBC\xB0\xE3\x82\xB4\xE3\x82\xB7\xE3\x83\x83\xE3\x82\xAF"),
       QStringLiteral("MS PGothic"), QStringLiteral("IPAPGothic"), QStringLiteral("Tahoma"),
       QStringLiteral("DejaVu Sans")});
  font.setStyleHint(QFont::SansSerif);
  font.setPixelSize(pixelSize);
  return font;
}

void SizeLabelToText(QLabel& label) {
  label.adjustSize();
  const QFontMetrics metrics(label.font());
  const int inkBottom = metrics.ascent() + metrics.tightBoundingRect(label.text()).bottom() + 1;
  label.resize(label.width(), std::max(label.height(), inkBottom));
}

QIcon CheckMarkGlyph() {
  QPixmap pixmap = TransparentPixmap(18, 18);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  QPainterPath check;
  check.moveTo(2.5, 9.5);
  check.lineTo(7.0, 14.0);
  check.lineTo(15.5, 3.5);
  p.setPen(QPen(QColor(0x00, 0x50, 0x00), 4.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.drawPath(check);
  p.setPen(QPen(QColor(0x00, 0xA8, 0x00), 2.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.drawPath(check);
  return QIcon(pixmap);
}

QIcon CloseGlyph() {
  // An open door in its frame.
  QPixmap pixmap = TransparentPixmap(18, 18);
  QPainter p(&pixmap);
  p.setPen(QColor(0x40, 0x40, 0x40));
  p.setBrush(QColor(0x30, 0x30, 0x30));
  p.drawRect(QRect(3, 1, 11, 15));
  const QPolygonF leaf({QPointF(3, 1), QPointF(9, 3), QPointF(9, 17), QPointF(3, 16)});
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(QColor(0x00, 0x40, 0x40), 1));
  p.setBrush(QColor(0x00, 0x90, 0x90));
  p.drawPolygon(leaf);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0xF0, 0xC0, 0x00));
  p.drawEllipse(QPointF(7.5, 9.5), 1.0, 1.0);
  return QIcon(pixmap);
}

QPixmap ClosedFolderIcon() {
  QPixmap pixmap = TransparentPixmap(16, 14);
  QPainter p(&pixmap);
  const QColor outline(0x80, 0x60, 0x00);
  p.setPen(outline);
  p.setBrush(QColor(0xE8, 0xC4, 0x50));
  p.drawPolygon(QPolygon({QPoint(1, 2), QPoint(6, 2), QPoint(7, 3), QPoint(7, 4), QPoint(1, 4)}));
  p.setBrush(QColor(0xFF, 0xE0, 0x70));
  p.drawRect(QRect(1, 4, 13, 8));
  return pixmap;
}

QPixmap OpenFolderIcon() {
  QPixmap pixmap = TransparentPixmap(16, 14);
  QPainter p(&pixmap);
  const QColor outline(0x80, 0x60, 0x00);
  p.setPen(outline);
  p.setBrush(QColor(0xE8, 0xC4, 0x50));
  p.drawPolygon(QPolygon({QPoint(1, 2), QPoint(6, 2), QPoint(7, 3), QPoint(12, 3), QPoint(12, 12), QPoint(1, 12)}));
  p.setBrush(QColor(0xFF, 0xF0, 0xA8));
  p.drawPolygon(QPolygon({QPoint(1, 12), QPoint(4, 6), QPoint(15, 6), QPoint(12, 12)}));
  return pixmap;
}

}  // namespace veltrano::gui
