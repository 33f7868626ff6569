/*
 * Turns a Modbus exception code into its message text in the operator's language, alone or behind
 * the code's two hexadecimal digits.
 */
#include "traffic/exception_text.h"

#include "engine/unit_messages.h"
#include "engine/unit_utils.h"

namespace vorbel {

std::string ExceptionText(std::uint8_t code) {
  switch (code) {
    case 0x01:
      return MessageText(msg::IllegalFunction);
    case 0x02:
      return MessageText(msg::IllegalDataAddress);
    case 0x03:
      return MessageText(msg::IllegalDataValue);
    case 0x04:
      return MessageText(msg::ServerDeviceFailure);
    case 0x05:
      return MessageText(msg::Acknowledge);
    case 0x06:
      return MessageText(msg::ServerBusy);
    case 0x08:
      return MessageText(msg::MemoryParityError);
    case 0x0A:
      return MessageText(msg::GatewayPathUnavailable);
    case 0x0B:
      return MessageText(msg::GatewayTargetFailed);
    // Codes without a case, such as 07h and 09h, end here, and ExceptionDescription takes the
    // empty string as the sign to give the digits alone.
    default:
      return {};
  }
}

std::string ExceptionDescription(std::uint8_t code) {
  const std::string text = ExceptionText(code);
  return text.empty() ? HexByte(code) : HexByte(code) + " " + text;
}

}  // namespace vorbel
