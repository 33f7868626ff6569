// write: one coil or register written as the register write dialog writes it, with the request
// of the function chosen in its list, for the current device and with the purpose of the
// register monitor, which reports the echo of 06h. A write to device 0 of a serial line is a
// broadcast: no device answers it, so it has no echo to print.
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
  TRequestTally& tally = session.Tally();
  tally.Start(TReqPurpose::rpRegisters, true);
  session.Form().Que().Enqueue(std::move(*pdu), session.DeviceAddr(), *value,
                               TReqPurpose::rpRegisters);
  const TWaitEnd end = session.WaitForTally(1);
  // The answer carries the written register (the queue takes no other), and for 06h the value
  // that the device holds now.
  const std::string written =
      FormatWord(options.Address, TNumBase::nbHex) + "=" + IntToHex(*value, 4);
  if (end == TWaitEnd::weDone && tally.Last() == TRequestEnd::reBroadcast) {
    session.Output().Result("broadcast " + written);
    return ecSuccess;
  }
  if (end == TWaitEnd::weDone && tally.Last() == TRequestEnd::reEchoDiffers) {
    session.Output().Result("echo " + FormatWord(options.Address, TNumBase::nbHex) +
                            " differs from " + IntToHex(*value, 4));
  }
  if (const int code = session.Verdict(end); code != ecSuccess) return code;
  if (options.Function == kSingleRegisterWrite) session.Output().Result("echo " + written);
  return ecSuccess;
}

}  // namespace vorbel::cli
