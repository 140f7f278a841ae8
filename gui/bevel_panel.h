#pragma once
// A panel with an outer and an inner bevel, each raised, lowered or absent,
// one pixel wide; its children keep positions from its top-left corner.

#include <QWidget>

namespace veltrano::gui {

class BevelPanel : public QWidget {
  Q_OBJECT
  // Properties, so that a Designer form can set the bevels; uic calls the
  // setters by Qt's naming.
  Q_PROPERTY(Bevel outerBevel READ OuterBevel WRITE setOuterBevel)
  Q_PROPERTY(Bevel innerBevel READ InnerBevel WRITE setInnerBevel)

 public:
  enum class Bevel { None, Raised, Lowered };
  Q_ENUM(Bevel)

  // A raised outer bevel and no inner one until the setters say otherwise.
  explicit BevelPanel(QWidget* parent = nullptr);
  BevelPanel(Bevel outer, Bevel inner, QWidget* parent = nullptr);

  Bevel OuterBevel() const { return outer_; }
  Bevel InnerBevel() const { return inner_; }
  void setOuterBevel(Bevel bevel);
  void setInnerBevel(Bevel bevel);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  Bevel outer_;
  Bevel inner_;
};

}  // namespace veltrano::gui
