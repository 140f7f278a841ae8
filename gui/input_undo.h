#pragma once
// Undo and redo of the inputs: what the twelve boxes hold and the method,
// as one state. Typing in one box is one step (its keystrokes merged);
// an import, a target solve, a recalled run, the melt constants and a
// method switch are one step each.

#include <QString>
#include <QUndoCommand>
#include <array>
#include <functional>

#include "model/calculation_result.h"
#include "model/parameters.h"

namespace veltrano::gui {

struct InputState {
  std::array<QString, kParameterCount> texts;
  Method method = Method::Classic;
  bool operator==(const InputState&) const = default;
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
