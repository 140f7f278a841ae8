#pragma once
// A panel with an outer and an inner bevel, each raised, lowered or absent,
// one pixel wide; its children keep positions from its top-left corner.

#include <QRect>
#include <QWidget>

namespace veltrano::gui {

class BevelPanel : public QWidget {
 public:
  enum class Bevel { None, Raised, Lowered };

  BevelPanel(Bevel outer, Bevel inner, QWidget* parent = nullptr);

  // The area inside the bevels, where a child that fills the panel goes.
  QRect InnerRect() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  Bevel outer_;
  Bevel inner_;
};

}  // namespace veltrano::gui
