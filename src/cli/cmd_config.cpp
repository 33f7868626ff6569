// config-write and config-read: the two groups of the "Конфигуратор" page, their fields filled
// in and their buttons pressed.
#include "cli/commands.h"
#include "engine/unit_numbers.h"

namespace vorbel::cli {

int RunConfigWrite(TCliSession& session, const TCliOptions& options) {
  THeadlessView& view = session.View();
  view.SetText(TControl::ConfigFileEdit1, options.Text);
  view.SetChecked(TControl::CheckBox2, options.Single);
  view.SetChecked(TControl::CoilBitsBox1, options.CoilBits);
  const int boxesBefore = session.ErrorBoxes();
  // Writes to device 0 of a serial line are broadcasts: done when they have gone out.
  TRequestTally& tally = session.Tally();
  tally.Start(TReqPurpose::rpConfigWrite, true);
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
  const auto all = static_cast<std::int64_t>(writes);
  if (session.Verdict(session.WaitForTally(all)) != ecSuccess) {
    const std::int64_t answered = tally.Count(TRequestEnd::reAnswered);
    session.Output().Diagnostic("vorbel-cli: " + std::to_string(all - answered) + " of " +
                                std::to_string(all) + " write requests not answered");
    return ecFailure;
  }
  const bool broadcast = tally.Count(TRequestEnd::reBroadcast) == all;
  session.Output().Result(std::to_string(writes) + " write requests " +
                          (broadcast ? "broadcast" : "answered"));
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
  view.SetChecked(C::CoilBitsBox2, options.CoilBits);
  // A read to device 0 of a serial line is a broadcast, which brings no registers back.
  session.Tally().Start(TReqPurpose::rpConfigRead, false);
  session.Form().Configurator().BitBtn2Click();
  // The click refuses a count it cannot read with a message, and queues nothing.
  if (session.Pending(TReqPurpose::rpConfigRead) == 0) {
    session.Output().Diagnostic("Try 'vorbel-cli --help' for more information.");
    return ecUsage;
  }
  // The configurator tells of the file it wrote in a message box: the command's result. Only an
  // answer that delivered its registers reaches it; an earlier file is left as it was. The box
  // comes once the answer's handling has returned.
  const int boxesBefore = session.Boxes();
  const int errorBoxesBefore = session.ErrorBoxes();
  session.MessageSink = [&](const std::string& text) { session.Output().Result(text); };
  int code = session.Verdict(session.WaitForTally(1));
  if (code == ecSuccess && !session.WaitForBox(boxesBefore)) {
    session.Output().Diagnostic("vorbel-cli: the configurator did not tell of its file");
    code = ecFailure;
  }
  session.MessageSink = nullptr;
  if (code != ecSuccess) return code;
  // The file could not be written: its error box has said why.
  return session.ErrorBoxes() == errorBoxesBefore ? ecSuccess : ecFailure;
}

}  // namespace vorbel::cli
