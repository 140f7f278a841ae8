#include "gui/bevel_panel.h"

#include <QPainter>

namespace veltrano::gui {

BevelPanel::BevelPanel(QWidget* parent) : BevelPanel(Bevel::Raised, Bevel::None, parent) {}

BevelPanel::BevelPanel(Bevel outer, Bevel inner, QWidget* parent) : QWidget(parent), outer_(outer), inner_(inner) {}

void BevelPanel::setOuterBevel(Bevel bevel) {
  outer_ = bevel;
  update();
}

void BevelPanel::setInnerBevel(Bevel bevel) {
  inner_ = bevel;
  update();
}

void BevelPanel::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const QColor light = palette().color(QPalette::Light);
  const QColor dark = palette().color(QPalette::Dark);
  auto drawBevel = [&](QRect r, Bevel bevel) {
    if (bevel == Bevel::None) return;
    const QColor topLeft = bevel == Bevel::Raised ? light : dark;
    const QColor bottomRight = bevel == Bevel::Raised ? dark : light;
    p.setPen(topLeft);
    p.drawLine(r.topLeft(), r.topRight());
    p.drawLine(r.topLeft(), r.bottomLeft());
    p.setPen(bottomRight);
    p.drawLine(r.bottomLeft(), r.bottomRight());
    p.drawLine(r.topRight(), r.bottomRight());
  };
  QRect r = rect();
  drawBevel(r, outer_);
  if (outer_ != Bevel::None) r.adjust(1, 1, -1, -1);
  drawBevel(r, inner_);
}

}  // namespace veltrano::gui
