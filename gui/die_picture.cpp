#include "gui/die_picture.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <cmath>

namespace veltrano::gui {

namespace {

// The drawing's frame, in pixels. Everything that matters stays within the
// top 229 rows, which is what the panel shows of it.
constexpr double kAxis = 104;      // centre line
constexpr double kInlet = 78;      // z = 0
constexpr double kTaperEnd = 258;  // z = L1
constexpr double kExit = 318;      // z = L1 + L2
constexpr double kR1 = 64;
constexpr double kR2 = 32;
constexpr double kR3 = 24;
constexpr double kWire = 7;       // R
constexpr double kCoating = 6;    // delta
constexpr double kBodyHalf = 84;  // outer half-height of the die body
constexpr double kDimensionLine = 203;

const QColor kGround(0xFF, 0xF3, 0x8C);
const QColor kMelt(0xA8, 0xD8, 0xF4);
const QColor kInk(0x00, 0x00, 0x00);

// Bore radius at x, as the two tapers give it.
double BoreAt(double x) {
  if (x <= kTaperEnd) return kR1 + (kR2 - kR1) * (x - kInlet) / (kTaperEnd - kInlet);
  return kR2 + (kR3 - kR2) * (x - kTaperEnd) / (kExit - kTaperEnd);
}

// One half of the die body; side +1 above the axis, -1 below.
QPolygonF BodyHalf(int side) {
  auto y = [side](double r) { return kAxis - side * r; };
  return QPolygonF({QPointF(kInlet, y(kBodyHalf)), QPointF(kExit, y(kBodyHalf)), QPointF(kExit, y(kR3)),
                    QPointF(kTaperEnd, y(kR2)), QPointF(kInlet, y(kR1))});
}

void DrawArrowHead(QPainter& p, QPointF tip, QPointF from) {
  const double dx = tip.x() - from.x();
  const double dy = tip.y() - from.y();
  const double length = std::hypot(dx, dy);
  if (length == 0) return;
  const double ux = dx / length;
  const double uy = dy / length;
  constexpr double kLength = 6;
  constexpr double kHalfWidth = 2.2;
  const QPointF base(tip.x() - ux * kLength, tip.y() - uy * kLength);
  const QPolygonF head({tip, QPointF(base.x() - uy * kHalfWidth, base.y() + ux * kHalfWidth),
                        QPointF(base.x() + uy * kHalfWidth, base.y() - ux * kHalfWidth)});
  p.save();
  p.setPen(Qt::NoPen);
  p.setBrush(kInk);
  p.drawPolygon(head);
  p.restore();
}

void DrawArrow(QPainter& p, QPointF from, QPointF to) {
  p.drawLine(from, to);
  DrawArrowHead(p, to, from);
}

void DrawDimension(QPainter& p, QPointF a, QPointF b) {
  p.drawLine(a, b);
  DrawArrowHead(p, a, b);
  DrawArrowHead(p, b, a);
}

// A symbol in italic with an optional subscript, its left end at x and its
// baseline at y.
void DrawSymbol(QPainter& p, double x, double y, const QString& symbol, const QString& subscript = {}) {
  QFont main(QStringLiteral("DejaVu Serif"));
  main.setFamilies(
      {QStringLiteral("Times New Roman"), QStringLiteral("Liberation Serif"), QStringLiteral("DejaVu Serif")});
  main.setStyleHint(QFont::Serif);
  main.setItalic(true);
  main.setPixelSize(15);
  p.setFont(main);
  p.drawText(QPointF(x, y), symbol);
  if (subscript.isEmpty()) return;
  const double width = QFontMetricsF(main).horizontalAdvance(symbol);
  QFont small = main;
  small.setItalic(false);
  small.setPixelSize(10);
  p.setFont(small);
  p.drawText(QPointF(x + width + 0.5, y + 3.5), subscript);
}

void DrawHatching(QPainter& p, const QPolygonF& region) {
  p.save();
  QPainterPath clip;
  clip.addPolygon(region);
  clip.closeSubpath();
  p.setClipPath(clip);
  p.setPen(QPen(kInk, 0.8));
  const QRectF box = region.boundingRect();
  constexpr double kSpacing = 7;
  for (double start = box.left() - box.height(); start < box.right(); start += kSpacing) {
    p.drawLine(QPointF(start, box.bottom()), QPointF(start + box.height(), box.top()));
  }
  p.restore();
}

}  // namespace

DiePicture::DiePicture(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_OpaquePaintEvent); }

void DiePicture::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), kGround);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::TextAntialiasing);

  // The melt in the bore, and as the coating on the wire behind the exit.
  QPolygonF bore({QPointF(kInlet, kAxis - kR1), QPointF(kTaperEnd, kAxis - kR2), QPointF(kExit, kAxis - kR3),
                  QPointF(kExit, kAxis + kR3), QPointF(kTaperEnd, kAxis + kR2), QPointF(kInlet, kAxis + kR1)});
  p.setPen(Qt::NoPen);
  p.setBrush(kMelt);
  p.drawPolygon(bore);
  const double wireEnd = 374;
  p.drawRect(QRectF(kExit, kAxis - kWire - kCoating, wireEnd - kExit, 2 * (kWire + kCoating)));
  p.setPen(QPen(kInk, 0.8));
  p.drawLine(QPointF(kExit, kAxis - kWire - kCoating), QPointF(wireEnd, kAxis - kWire - kCoating));
  p.drawLine(QPointF(kExit, kAxis + kWire + kCoating), QPointF(wireEnd, kAxis + kWire + kCoating));

  // The die body, hatched, above and below the bore.
  for (int side : {+1, -1}) {
    const QPolygonF body = BodyHalf(side);
    DrawHatching(p, body);
    p.setPen(QPen(kInk, 1.6));
    p.setBrush(Qt::NoBrush);
    p.drawPolygon(body);
  }

  // The wire, along the axis through the die.
  QLinearGradient steel(0, kAxis - kWire, 0, kAxis + kWire);
  steel.setColorAt(0.0, QColor(0xF4, 0xF4, 0xF4));
  steel.setColorAt(0.45, QColor(0xB8, 0xB8, 0xB8));
  steel.setColorAt(1.0, QColor(0x68, 0x68, 0x68));
  p.setPen(QPen(kInk, 1.0));
  p.setBrush(steel);
  p.drawRect(QRectF(8, kAxis - kWire, wireEnd - 8, 2 * kWire));

  // The centre line, dash-dotted.
  QPen centre(kInk, 0.8, Qt::CustomDashLine);
  centre.setDashPattern({14, 3, 2, 3});
  p.setPen(centre);
  p.drawLine(QPointF(3, kAxis), QPointF(379, kAxis));

  p.setPen(QPen(kInk, 1.0));
  p.setBrush(Qt::NoBrush);

  // r along the inlet plane, z along the axis from the inlet.
  DrawArrow(p, QPointF(kInlet, kAxis), QPointF(kInlet, kAxis - kBodyHalf - 12));
  DrawSymbol(p, kInlet + 5, kAxis - kBodyHalf - 6, QStringLiteral("r"));
  p.setPen(QPen(kInk, 1.4));
  DrawArrow(p, QPointF(kInlet, kAxis), QPointF(kInlet + 48, kAxis));
  p.setPen(QPen(kInk, 1.0));
  DrawSymbol(p, kInlet + 40, kAxis + 22, QStringLiteral("z"));

  // The radii: R1 at the inlet, R2 at the end of the first taper, R3 at the
  // exit, R of the wire before the die.
  const double r1x = 100;
  DrawArrow(p, QPointF(r1x, kAxis), QPointF(r1x, kAxis - BoreAt(r1x)));
  DrawSymbol(p, r1x + 5, kAxis - 30, QStringLiteral("R"), QStringLiteral("1"));
  DrawArrow(p, QPointF(kTaperEnd, kAxis), QPointF(kTaperEnd, kAxis - kR2));
  DrawSymbol(p, kTaperEnd - 22, kAxis - 12, QStringLiteral("R"), QStringLiteral("2"));
  const double r3x = kExit - 5;
  DrawArrow(p, QPointF(r3x, kAxis), QPointF(r3x, kAxis - BoreAt(r3x)));
  DrawSymbol(p, kExit + 5, kAxis - kWire - kCoating - 6, QStringLiteral("R"), QStringLiteral("3"));
  DrawArrow(p, QPointF(36, kAxis), QPointF(36, kAxis - kWire));
  DrawSymbol(p, 40, kAxis - kWire - 4, QStringLiteral("R"));

  // The coating thickness on the wire that leaves the die, and its speed.
  const double deltaX = 357;
  DrawArrow(p, QPointF(deltaX, kAxis - kWire - kCoating - 16), QPointF(deltaX, kAxis - kWire - kCoating));
  DrawArrow(p, QPointF(deltaX, kAxis + 3), QPointF(deltaX, kAxis - kWire));
  DrawSymbol(p, deltaX + 4, kAxis - kWire - kCoating - 5, QString(QChar(0x03B4)));
  p.setPen(QPen(kInk, 1.6));
  DrawArrow(p, QPointF(328, kAxis + 30), QPointF(372, kAxis + 30));
  p.setPen(QPen(kInk, 1.0));
  DrawSymbol(p, 345, kAxis + 48, QStringLiteral("U"));

  // L1 and L2 under the die.
  p.setPen(QPen(kInk, 0.8));
  for (double x : {kInlet, kTaperEnd, kExit}) {
    p.drawLine(QPointF(x, kAxis + kBodyHalf + 3), QPointF(x, kDimensionLine + 5));
  }
  p.drawLine(QPointF(kTaperEnd, kAxis + kR2 + 1), QPointF(kTaperEnd, kAxis + kBodyHalf - 1));
  DrawDimension(p, QPointF(kInlet, kDimensionLine), QPointF(kTaperEnd, kDimensionLine));
  DrawDimension(p, QPointF(kTaperEnd, kDimensionLine), QPointF(kExit, kDimensionLine));
  DrawSymbol(p, (kInlet + kTaperEnd) / 2 - 8, kDimensionLine + 18, QStringLiteral("L"), QStringLiteral("1"));
  DrawSymbol(p, (kTaperEnd + kExit) / 2 - 8, kDimensionLine + 18, QStringLiteral("L"), QStringLiteral("2"));
}

}  // namespace veltrano::gui
