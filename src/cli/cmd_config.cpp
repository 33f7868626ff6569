// config-write and config-read: the two groups of the "Конфигуратор" page, their fields filled
// in and their buttons pressed.
#include "cli/commands.h"
#include "engine/unit_numbers.h"

namespace vorbel::cli {

int RunConfigWrite(TCliSession& session, const TCliOptions& options) {
  THeadlessView& view = session.View();
  view.SetText(TControl::ConfigFileEdit1, options.Text);
  view.SetChecked(TControl::CheckBox2, options.Single);
  const int boxesBefore = session.ErrorBoxes();
  const int errorsBefore = session.ErrorLines();
  session.Form().Configurator().BitBtn1Click();
  // A file that does not read is refused whole, with an error box, before anything is queued.
  if (session.ErrorBoxes() != boxesBefore) {
    session.Output().Diagnostic("Try 'vorbel-cli --help' for more information.");
    return ecUsage;
  }
  const std::size_t writes = session.Pending(TReqPurpose::rpConfigWrite);
  if (writes == 0) {
    session.Output().Diagnostic("vorbel-cli: '" + options.Text + "' holds no register to write");
    return ecSuccess;
  }
  const TWaitEnd end =
      session.Wait([&] { return session.Pending(TReqPurpose::rpConfigWrite) == 0; }, true,
                   static_cast<std::int64_t>(writes));
  if (end != TWaitEnd::weDone || session.ErrorLines() != errorsBefore) {
    session.ReportWaitEnd(end);
    if (const std::size_t left = session.Pending(TReqPurpose::rpConfigWrite); left > 0) {
      session.Output().Diagnostic("vorbel-cli: " + std::to_string(left) + " of " +
                                  std::to_string(writes) + " write requests not answered");
    }
    return ecFailure;
  }
  session.Output().Result(std::to_string(writes) + " write requests answered");
  return ecSuccess;
}

int RunConfigRead(TCliSession& session, const TCliOptions& options) {
  using C = TControl;
  THeadlessView& view = session.View();
  view.SetText(C::ConfigFileEdit2, options.Text);
  view.SetItemIndex(C::ConfigFuncBox, options.Function - 1);
  view.SetText(C::ConfigAddrEdit, FormatWord(options.Address, view.Base(C::ConfigAddrEdit)));
  view.SetText(C::ConfigCntEdit, FormatWord(options.Count, view.Base(C::ConfigCntEdit)));
  view.SetChecked(C::NonzeroCheckBox, options.Nonzero);
  const int errorsBefore = session.ErrorLines();
  session.Form().Configurator().BitBtn2Click();
  // The click refuses a count it cannot read with a message, and queues nothing.
  if (session.Pending(TReqPurpose::rpConfigRead) == 0) {
    session.Output().Diagnostic("Try 'vorbel-cli --help' for more information.");
    return ecUsage;
  }
  // The configurator tells of the file it wrote in a message box: the command's result.
  const int messagesBefore = session.Messages();
  const int boxesBefore = session.ErrorBoxes();
  session.MessageSink = [&](const std::string& text) { session.Output().Result(text); };
  const TWaitEnd end =
      session.Wait([&] { return session.Pending(TReqPurpose::rpConfigRead) == 0; }, true, 1);
  session.MessageSink = nullptr;
  if (end != TWaitEnd::weDone || session.ErrorLines() != errorsBefore ||
      session.ErrorBoxes() != boxesBefore) {
    session.ReportWaitEnd(end);
    return ecFailure;
  }
  if (session.Messages() == messagesBefore) {
    session.Output().Diagnostic("vorbel-cli: no registers came back for the file");
    return ecFailure;
  }
  return ecSuccess;
}

}  // namespace vorbel::cli
