#pragma once
// The die schematic of the main window: a longitudinal section of the die
// with its symbols, drawn at a fixed natural size on a yellow ground.

#include <QSize>
#include <QWidget>

namespace veltrano::gui {

class DiePicture : public QWidget {
 public:
  explicit DiePicture(QWidget* parent = nullptr);

  // The drawing's natural size; the widget shows as much of it as it has
  // room for, from its top-left corner.
  static constexpr QSize kNaturalSize{383, 242};

  QSize sizeHint() const override { return kNaturalSize; }

 protected:
  void paintEvent(QPaintEvent* event) override;
};

}  // namespace veltrano::gui
