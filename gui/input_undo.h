#pragma once
// Undo and redo of the inputs: what the twelve boxes hold and the method,
// as one state, with the melt, its temperature and the thermal method's
// die wall and wire. Typing in one box is one step (its keystrokes merged);
// an import, a target solve, a recalled run, the melt constants and a
// method switch are one step each.

#include <QString>
#include <QUndoCommand>
#include <array>
#include <functional>
#include <memory>
#include <optional>

#include "model/calculation_result.h"
#include "model/melt.h"
#include "model/parameters.h"

namespace veltrano::gui {

struct InputState {
  // The four melt constants' texts stay the window's own while another
  // melt is in use, so that choosing them again brings them back.
  std::array<QString, kParameterCount> texts;
  Method method = Method::Classic;
  // None: the truncated power law of the four melt constants.
  std::shared_ptr<const MeltDescription> melt;
  std::optional<double> meltTemperature;  // degC; none: the melt's reference temperature
  // The thermal method's die wall and wire; none: the melt temperature.
  std::optional<BoundaryTemperature> dieTemperature, wireTemperature;
  // Melts compare by value: the same melt chosen twice is no change.
  bool operator==(const InputState& other) const {
    const bool sameMelt = melt == other.melt || (melt && other.melt && *melt == *other.melt);
    return texts == other.texts && method == other.method && sameMelt && meltTemperature == other.meltTemperature &&
           dieTemperature == other.dieTemperature && wireTemperature == other.wireTemperature;
  }
};

class InputChange : public QUndoCommand {
 public:
  using Apply = std::function<void(const InputState&)>;

  // `apply` puts a state into the window. A change the window already shows
  // (the user's typing) is not applied again when pushed; `box` >= 0 merges
  // it with the typing in the same box just before.
  InputChange(Apply apply, InputState before, InputState after, const QString& text, bool alreadyShown, int box = -1);

  void undo() override;
  void redo() override;
  int id() const override { return box_ < 0 ? -1 : 1000 + box_; }
  bool mergeWith(const QUndoCommand* other) override;

 private:
  Apply apply_;
  InputState before_, after_;
  bool skipRedo_;
  int box_;
};

}  // namespace veltrano::gui
