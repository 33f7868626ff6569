#include "configurator/unit_configurator.h"

#include <optional>
#include <utility>

#include "engine/unit_messages.h"
#include "engine/unit_numbers.h"
#include "files/unit_ini.h"
#include "files/unit_text_file.h"

namespace vorbel {
namespace {

std::uint16_t FieldWord(const IMainView& view, TControl field) {
  return static_cast<std::uint16_t>(TextToInt(view.Text(field), view.Base(field)));
}

TCoilLayout LayoutOf(const IMainView& view, TControl box) {
  return view.Checked(box) ? TCoilLayout::clBits : TCoilLayout::clWords;
}

bool IsItemRead(std::uint8_t function) {
  return function == 1 || function == 2;
}

}  // namespace

TConfigurator::TConfigurator(IMainView& view, TQue& que, const IQueWindow& window,
                             IDispatcher& dispatcher)
    : FView(view), FQue(que), FWindow(window), FDispatcher(dispatcher) {}

void TConfigurator::ClearGroups() {
  FGroups.clear();
}

void TConfigurator::WriteToDevice() {
  ClearGroups();
  std::string bytes;
  const TFileStatus read = ReadWholeFile(FWriteFileName, bytes);
  if (read.Missing()) return;
  if (!read) {
    FView.ShowError(MessageText(msg::CannotRead) + " '" + FWriteFileName +
                    "': " + read.ReasonText());
    return;
  }
  TIniFile file;
  file.Parse(bytes);
  TConfigReading reading = ReadConfigGroups(file);
  if (reading.Error) {
    FView.ShowError(*reading.Error);
    return;
  }
  FGroups = std::move(reading.Groups);

  const TBytes device = FWindow.DeviceAddr();
  const std::size_t before = FQue.Requests().size();
  for (const TConfigGroup& group : FGroups) {
    for (TBytes& pdu : WriteRequests(group, FSingleWrites, FWriteCoilLayout))
      FQue.Enqueue(std::move(pdu), device, 0, TReqPurpose::rpConfigWrite);
  }
  FWritesQueued = FQue.Requests().size() - before;
  FWritesPending = FWritesQueued;
  FWritesFailed = 0;
}

// A broadcast awaits no answer and counts as done; a cleared request (the link closed) as failed.
void TConfigurator::RequestEnded(const TPack& request, TRequestEnd end) {
  if (request.Purpose != TReqPurpose::rpConfigWrite || FWritesPending == 0) return;
  --FWritesPending;
  if (end != TRequestEnd::reAnswered && end != TRequestEnd::reBroadcast) ++FWritesFailed;
  if (FWritesPending > 0) return;
  if (FWritesFailed == 0) {
    PostBox(MessageText(msg::ConfigWritesAnswered), false);
  } else {
    PostBox(MessageText(msg::ConfigWritesFailed) + " " + std::to_string(FWritesFailed) + " / " +
                std::to_string(FWritesQueued),
            true);
  }
}

void TConfigurator::AcceptAnswer(const TRegArray& values, std::uint8_t function) {
  if (IsItemRead(function) && FReadCoilLayout == TCoilLayout::clBits) return;
  FGroups.assign(1, TConfigGroup{function, values});
  SaveToFile();
}

void TConfigurator::AcceptBits(std::uint16_t start, const std::vector<bool>& bits,
                               std::uint8_t function) {
  if (!IsItemRead(function) || FReadCoilLayout != TCoilLayout::clBits) return;
  TRegArray items(bits.size());
  for (std::size_t i = 0; i < bits.size(); ++i)
    items[i] = {static_cast<std::uint16_t>(start + i), static_cast<std::uint16_t>(bits[i])};
  FGroups.assign(1, TConfigGroup{function, std::move(items)});
  SaveToFile();
}

void TConfigurator::SaveToFile() {
  // The new text goes beside the old file and replaces it by a rename, so that a file which
  // cannot be written keeps its old registers instead of being lost.
  if (const TFileStatus written = ReplaceFile(FReadFileName, ConfigFileText(FGroups, FWriteAll));
      !written) {
    PostBox(
        MessageText(msg::FileWriteError) + "\r\n" + FReadFileName + "\r\n" + written.ReasonText(),
        true);
    return;
  }
  PostBox(MessageText(msg::ConfigFileCreated) + "\r\n" + FReadFileName, false);
}

void TConfigurator::PostBox(std::string text, bool error) {
  FDispatcher.Post([this, alive = std::weak_ptr<bool>(FAlive), text = std::move(text), error] {
    if (!alive.lock()) return;
    if (error)
      FView.ShowError(text);
    else
      FView.ShowMessage(text);
  });
}

void TConfigurator::ChooseInto(TControl edit) {
  // No name of our own: the shared dialog opens with the name chosen last in any of its uses.
  const std::optional<std::string> name = FView.ChooseFile("");
  if (name) FView.SetText(edit, *name);
}

// The file written to the device is read: chosen in an open dialog, unlike the one read into.
void TConfigurator::SpeedButton1Click() {
  const std::optional<std::string> name = FView.ChooseFileToOpen("");
  if (name) FView.SetText(TControl::ConfigFileEdit1, *name);
}

void TConfigurator::BitBtn1Click() {
  FWriteFileName = FView.Text(TControl::ConfigFileEdit1);
  FSingleWrites = FView.Checked(TControl::CheckBox2);
  FWriteCoilLayout = LayoutOf(FView, TControl::CoilBitsBox1);
  WriteToDevice();
}

void TConfigurator::SpeedButton2Click() {
  ChooseInto(TControl::ConfigFileEdit2);
}

void TConfigurator::BitBtn2Click() {
  const std::uint16_t start = FieldWord(FView, TControl::ConfigAddrEdit);
  const std::uint16_t count = FieldWord(FView, TControl::ConfigCntEdit);
  // Item n reads with function n + 1; a list with nothing selected (an index from the settings
  // outside the list) reads with the list's designed item, "03h рег-ры хранения", rather than
  // sending a function 00h that no device reads with.
  const int item = FView.ItemIndex(TControl::ConfigFuncBox);
  const auto function = static_cast<std::uint8_t>(item >= 0 && item <= 3 ? item + 1 : 3);
  if (count > kMaxReadCount) {
    FView.ShowMessage(MessageText(msg::TooManyRegisters) + " " + std::to_string(kMaxReadCount) +
                      "!");
    return;
  }
  FWriteAll = !FView.Checked(TControl::NonzeroCheckBox);
  FReadFileName = FView.Text(TControl::ConfigFileEdit2);
  FReadCoilLayout = LayoutOf(FView, TControl::CoilBitsBox2);
  FQue.EnqueueConfigRead(start, count, function);
}

}  // namespace vorbel
