/*
 * Maps dialog types and results to fixed words and decides which results can close which type of
 * dialog. ParseDialogStep compares script words with DialogResultName, so changing a word here
 * changes what scripts accept.
 */
#include "platform/dialogs/dialogs.h"

namespace mt {

const char* DialogTypeName(DialogType type) {
  switch (type) {
    case DialogType::Rating:
      return "rating";
    case DialogType::Question:
      return "question";
    case DialogType::Message:
      return "message";
  }
  // Reached only by a value outside the enumerators; the switch has no default, so compilers can
  // warn about a missing case.
  return "message";
}

const char* DialogResultName(DialogResult result) {
  switch (result) {
    case DialogResult::Rated:
      return "rated";
    case DialogResult::Remind:
      return "remind";
    case DialogResult::Declined:
      return "declined";
    case DialogResult::Yes:
      return "yes";
    case DialogResult::No:
      return "no";
    case DialogResult::Ok:
      return "ok";
  }
  return "ok";
}

bool DialogTakes(DialogType type, DialogResult result) {
  switch (type) {
    case DialogType::Rating:
      return result == DialogResult::Rated || result == DialogResult::Remind ||
             result == DialogResult::Declined;
    case DialogType::Question:
      return result == DialogResult::Yes || result == DialogResult::No;
    case DialogType::Message:
      return result == DialogResult::Ok;
  }
  return false;
}

}  // namespace mt
