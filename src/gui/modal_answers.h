// Scripted answers for the modal boxes and dialogs of the windows, so that tests can drive them.
// While an answer is queued, the next box or dialog takes it instead of opening, and what it
// would have shown is recorded.
#pragma once

#include <deque>
#include <optional>
#include <string>
#include <vector>

namespace vorbel {

enum class TModalKind { mkMessage, mkError, mkAsk, mkChooseFile, mkChooseFileToOpen, mkSetReg };

struct TModalShown {
  TModalKind Kind = TModalKind::mkMessage;
  std::string Text;  // the box's text, the name the file dialog opens with, the dialog's caption
};

class TModalAnswers {
 public:
  // The next message, error, question or register write dialog: true is OK or Yes.
  static void QueueAnswer(bool accepted);
  // The next file dialog: the chosen name, or nothing for Cancel.
  static void QueueFileName(std::optional<std::string> name);
  // What the scripted boxes and dialogs would have shown, oldest first; taking empties it.
  static std::vector<TModalShown> TakeShown();
  // Forgets queued answers and recorded boxes.
  static void Clear();

  // For the windows: the queued answer for a box about to open, recorded with its text; nothing
  // when none is queued, and the box opens.
  static std::optional<bool> TakeAnswer(TModalKind kind, const std::string& text);
  static std::optional<std::optional<std::string>> TakeFileName(
      const std::string& initialName, TModalKind kind = TModalKind::mkChooseFile);

 private:
  static std::deque<bool>& Answers();
  static std::deque<std::optional<std::string>>& FileNames();
  static std::vector<TModalShown>& Shown();
};

}  // namespace vorbel
