// ident, diag, server-id, mask-write and read-write: one function each, to the current device,
// with its answer decoded.
#include "cli/commands.h"
#include "cli/function_exchange.h"
#include "engine/more_functions.h"
#include "engine/unit_numbers.h"
#include "engine/unit_utils.h"

namespace vorbel::cli {
namespace {

// The high byte comes first, as Modbus sends it: 0x12 and 0x34 give 0x1234.
std::uint16_t Word(std::uint8_t high, std::uint8_t low) {
  return static_cast<std::uint16_t>((high << 8) | low);
}

std::string HexAndDecimal(std::uint16_t word) {
  return IntToHex(word, 4) + "\t" + std::to_string(word);
}

}  // namespace

// Takes as many exchanges as the device needs: the reader builds each request from what it has
// accepted so far. Objects are printed only after the last answer, so a failure midway prints none
// of them.
int RunIdent(TCliSession& session, const TCliOptions& options) {
  TDeviceIdReader reader(static_cast<TIdentLevel>(options.IdentLevel));
  for (;;) {
    const TFunctionAnswer exchange = ExchangeFunction(session, reader.Request());
    // The end is judged before Answer is touched, since an exchange that failed has nothing to
    // decode.
    if (const int code = session.Verdict(exchange.End); code != ecSuccess) return code;
    const TDeviceIdReader::TStep step = reader.Accept(exchange.Answer);
    if (step == TDeviceIdReader::TStep::stMore) continue;
    // The answer was checked to be whole (FitsMoreFunctionAnswer).
    if (step == TDeviceIdReader::TStep::stNoProgress) {
      // Going on would repeat a request already made, so the loop ends here as a failure.
      session.Output().Diagnostic(
          "vorbel-cli: the device said that more objects follow, from one already asked for");
      return ecFailure;
    }
    break;
  }
  for (const TIdentObject& object : reader.Objects())
    session.Output().Result(IdentObjectName(object.Id) + "\t" + object.Value);
  return ecSuccess;
}

int RunDiag(TCliSession& session, const TCliOptions& options) {
  const TFunctionAnswer exchange =
      ExchangeFunction(session, DiagnosticsRequest(options.SubFunction, options.Data));
  if (const int code = session.Verdict(exchange.End); code != ecSuccess) return code;
  // The answer is as long as the request (FitsMoreFunctionAnswer): the word after the
  // sub-function.
  session.Output().Result(HexAndDecimal(Word(exchange.Answer[3], exchange.Answer[4])));
  return ecSuccess;
}

int RunServerId(TCliSession& session, const TCliOptions&) {
  const TFunctionAnswer exchange = ExchangeFunction(session, ReportServerIdRequest());
  if (const int code = session.Verdict(exchange.End); code != ecSuccess) return code;
  // Skips the function code and the byte count, so the dump starts at the device's own data.
  session.Output().Result(HexDump(std::span(exchange.Answer).subspan(2)));
  return ecSuccess;
}

int RunMaskWrite(TCliSession& session, const TCliOptions& options) {
  const TFunctionAnswer exchange =
      ExchangeFunction(session, MaskWriteRequest(options.Address, options.MaskAnd, options.MaskOr));
  if (const int code = session.Verdict(exchange.End); code != ecSuccess) return code;
  // The values printed are those of the options; the answer's bytes are not read here.
  session.Output().Result("echo " + IntToHex(options.Address, 4) + " and " +
                          IntToHex(options.MaskAnd, 4) + " or " + IntToHex(options.MaskOr, 4));
  return ecSuccess;
}

int RunReadWrite(TCliSession& session, const TCliOptions& options) {
  const TFunctionAnswer exchange = ExchangeFunction(
      session,
      ReadWriteRequest(options.Address, options.Count, options.WriteAddress, options.Values));
  if (const int code = session.Verdict(exchange.End); code != ecSuccess) return code;
  // Two bytes a register read (FitsMoreFunctionAnswer).
  for (std::size_t i = 0; i < options.Count; ++i) {
    // The sum is cut to 16 bits, so the address after 0xFFFF is 0.
    const auto address = static_cast<std::uint16_t>(options.Address + i);
    // The registers start after the function code and the byte count: for i = 1 the high byte is
    // Answer[4] and the low byte Answer[5].
    session.Output().Result(
        IntToHex(address, 4) + "\t" +
        std::to_string(Word(exchange.Answer[2 + 2 * i], exchange.Answer[3 + 2 * i])));
  }
  return ecSuccess;
}

}  // namespace vorbel::cli
