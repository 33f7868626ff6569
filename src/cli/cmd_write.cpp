// write: one coil or register written as the register write dialog writes it, with the request
// of the function chosen in its list, for the current device and with the purpose of the
// register monitor, which reports the echo of 06h.
#include <optional>

#include "cli/commands.h"
#include "engine/unit_numbers.h"
#include "registers/form_setRegVal.h"

namespace vorbel::cli {
namespace {

constexpr std::uint8_t kSingleRegisterWrite = 0x06;

// The dialog's list entry whose request carries the function code.
std::optional<TBytes> RequestOf(std::uint8_t function, std::uint16_t address, std::uint16_t value) {
  for (int item = 0;; ++item) {
    std::optional<TBytes> pdu = WriteRequest(item, address, value);
    if (!pdu) return std::nullopt;
    if (!pdu->empty() && pdu->front() == function) return pdu;
  }
}

}  // namespace

int RunWrite(TCliSession& session, const TCliOptions& options) {
  // Read as the dialog reads its value field in decimal: the low 16 bits of the number.
  const std::optional<std::uint16_t> value = ReadWriteValue(options.ValueText, TNumBase::nbDec);
  std::optional<TBytes> pdu =
      value ? RequestOf(options.Function, options.Address, *value) : std::nullopt;
  if (!pdu) {
    session.Output().UsageError("function " + std::to_string(options.Function) +
                                " is not one of the write dialog's");
    return ecUsage;
  }
  const std::size_t echoesBefore = session.Recorder().Echoes.size();
  const int errorsBefore = session.ErrorLines();
  session.Form().Que().Enqueue(std::move(*pdu), session.DeviceAddr(), *value,
                               TReqPurpose::rpRegisters);
  const TWaitEnd end =
      session.Wait([&] { return session.Pending(TReqPurpose::rpRegisters) == 0; }, true, 1);
  if (end != TWaitEnd::weDone || session.ErrorLines() != errorsBefore) {
    session.ReportWaitEnd(end);
    return ecFailure;
  }
  if (options.Function != kSingleRegisterWrite) return ecSuccess;

  const std::vector<TEcho>& echoes = session.Recorder().Echoes;
  if (echoes.size() == echoesBefore) {
    session.Output().Diagnostic("vorbel-cli: the answer holds no echo of the register");
    return ecFailure;
  }
  const TEcho& echo = echoes.back();
  const std::string written = IntToHex(*value, 4);
  if (!echo.Matched) {
    session.Output().Result("echo " + FormatWord(echo.Address, TNumBase::nbHex) + " differs from " +
                            written);
    session.Output().Diagnostic("vorbel-cli: the device echoed another value than " + written);
    return ecFailure;
  }
  session.Output().Result("echo " + FormatWord(echo.Address, TNumBase::nbHex) + "=" + written);
  return ecSuccess;
}

}  // namespace vorbel::cli
