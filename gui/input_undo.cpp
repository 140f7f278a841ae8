#include "gui/input_undo.h"

namespace veltrano::gui {

InputChange::InputChange(Apply apply, InputState before, InputState after, const QString& text, bool alreadyShown,
                         int box)
    : QUndoCommand(text),
      apply_(std::move(apply)),
      before_(std::move(before)),
      after_(std::move(after)),
      skipRedo_(alreadyShown),
      box_(box) {}

void InputChange::undo() { apply_(before_); }

void InputChange::redo() {
  // Pushing runs redo at once; typing is on screen already, and setting the
  // text again would move the cursor under the user's fingers.
  if (skipRedo_) {
    skipRedo_ = false;
    return;
  }
  apply_(after_);
}

bool InputChange::mergeWith(const QUndoCommand* other) {
  const auto* next = static_cast<const InputChange*>(other);
  if (next->box_ != box_) return false;
  after_ = next->after_;
  // Typing that comes back to where it started is no step at all.
  if (after_ == before_) setObsolete(true);
  return true;
}

}  // namespace veltrano::gui
