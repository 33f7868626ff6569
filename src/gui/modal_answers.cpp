/*
 * Keeps two independent queues, one of answers and one of file names, and a record of the requests
 * they served, all static and so shared by the whole process. Taking from a queue removes its
 * oldest entry and records the request; an empty queue records nothing.
 */
#include "gui/modal_answers.h"

#include <utility>

namespace vorbel {

std::deque<bool>& TModalAnswers::Answers() {
  static std::deque<bool> answers;
  return answers;
}

std::deque<std::optional<std::string>>& TModalAnswers::FileNames() {
  static std::deque<std::optional<std::string>> names;
  return names;
}

std::vector<TModalShown>& TModalAnswers::Shown() {
  static std::vector<TModalShown> shown;
  return shown;
}

void TModalAnswers::QueueAnswer(bool accepted) {
  Answers().push_back(accepted);
}

void TModalAnswers::QueueFileName(std::optional<std::string> name) {
  FileNames().push_back(std::move(name));
}

std::vector<TModalShown> TModalAnswers::TakeShown() {
  return std::exchange(Shown(), {});
}

void TModalAnswers::Clear() {
  Answers().clear();
  FileNames().clear();
  Shown().clear();
}

std::optional<bool> TModalAnswers::TakeAnswer(TModalKind kind, const std::string& text) {
  if (Answers().empty()) return std::nullopt;
  const bool answer = Answers().front();
  Answers().pop_front();
  Shown().push_back({kind, text});
  return answer;
}

// The outer optional tells whether a name was queued, the inner one what was chosen: a queued
// Cancel comes back as a filled outer optional holding an empty one, so no dialog opens.
std::optional<std::optional<std::string>> TModalAnswers::TakeFileName(
    const std::string& initialName, TModalKind kind) {
  if (FileNames().empty()) return std::nullopt;
  std::optional<std::string> name = std::move(FileNames().front());
  FileNames().pop_front();
  Shown().push_back({kind, initialName});
  return name;
}

}  // namespace vorbel
