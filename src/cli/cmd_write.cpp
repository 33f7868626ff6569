// write: coils or registers written as the register write dialog writes them, for the current
// device and with the purpose of the register monitor, which reports the echo of 06h: one word
// with the function chosen in the dialog's list, a value of a wide format in one 10h request of
// all its registers, or standard coils (05h FF00h/0000h, 0Fh packed bits). A write to device 0
// of a serial line is a broadcast: no device answers it, so it has no echo to print.
#include <optional>
#include <variant>

#include "cli/commands.h"
#include "engine/unit_numbers.h"
#include "engine/value_formats.h"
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

// The request of the options, and the word that 06h echoes (the first register written).
struct TWrite {
  std::optional<TBytes> Pdu;
  std::uint16_t Value = 0;
};

TWrite WriteOf(const TCliOptions& options) {
  const bool coils = options.Function == 0x05 || options.Function == 0x0F;
  if (coils && !options.CoilWords) {
    if (options.Function == 0x05) {
      const bool on = !options.Coils.empty() && options.Coils.front();
      return {WriteCoilRequest(options.Address, on), static_cast<std::uint16_t>(on ? 0xFF00 : 0)};
    }
    return {WriteCoilsRequest(options.Address, options.Coils), 0};
  }
  if (options.Wide.Kind != TWideKind::wkNone) {
    // The value was checked with the command line.
    const std::vector<std::uint16_t> registers = std::get<std::vector<std::uint16_t>>(
        ParseWide(options.ValueText, options.Wide, (options.ValueText.size() + 1) / 2));
    if (options.Function == kSingleRegisterWrite)
      return {RequestOf(options.Function, options.Address, registers.front()), registers.front()};
    return {WriteRegistersRequest(options.Address, registers), registers.front()};
  }
  // Read as the dialog reads its value field in decimal: the low 16 bits of the number.
  const std::optional<std::uint16_t> value = ReadWriteValue(options.ValueText, TNumBase::nbDec);
  if (!value) return {};
  return {RequestOf(options.Function, options.Address, *value), *value};
}

}  // namespace

int RunWrite(TCliSession& session, const TCliOptions& options) {
  TWrite write = WriteOf(options);
  std::optional<TBytes>& pdu = write.Pdu;
  const std::optional<std::uint16_t> value = write.Value;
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
