// What a protocol data unit says, function by function, for the monitor's summary and for the
// checks of a capture: the functions the program sends (00h, 01h to 06h, 0Fh, 10h, the typed
// console requests) and the standard ones a device may be asked for (08h, 11h, 16h, 17h, 2Bh
// with 0Eh). A request and its answer differ in shape, so the direction decides how it is read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "traffic/traffic_types.h"

namespace vorbel {

enum class TPduKind : std::uint8_t {
  pkEmpty,                 // no function code
  pkPing,                  // 00h, the program's own ping
  pkPingAnswer,            //
  pkRead,                  // 01h to 04h: Address, Count
  pkReadAnswer,            //   ByteCount, Data
  pkWriteSingle,           // 05h, 06h: Address, Value
  pkEchoSingle,            //   Address, Value
  pkWriteMultiple,         // 0Fh, 10h: Address, Count, ByteCount, Data
  pkEchoMultiple,          //   Address, Count
  pkDiagnostics,           // 08h: SubFunction, Data
  pkDiagnosticsAnswer,     //   SubFunction, Data
  pkServerId,              // 11h
  pkServerIdAnswer,        //   ByteCount, Data
  pkMaskWrite,             // 16h: Address, AndMask, OrMask
  pkMaskEcho,              //   Address, AndMask, OrMask
  pkReadWrite,             // 17h: Address, Count (read), WriteAddress, WriteCount, ByteCount, Data
  pkReadWriteAnswer,       //   ByteCount, Data
  pkIdentification,        // 2Bh with 0Eh: ReadCode, ObjectId
  pkIdentificationAnswer,  //   ReadCode, Conformity, MoreFollows, ObjectId (next), Objects
  pkException,             // an answer with the flag 80h: Function without it, Exception
  pkIncomplete,            // too short for its function
  pkOther,                 // a function without a reading here: Function, and Mei for 2Bh
};

struct TPduMeaning {
  TPduKind Kind = TPduKind::pkEmpty;
  std::uint8_t Function = 0;  // the code; an exception's without the flag 80h
  std::uint8_t Mei = 0;       // 2Bh: the MEI type
  std::uint16_t Address = 0;
  std::uint16_t Count = 0;
  std::uint16_t Value = 0;
  std::uint16_t SubFunction = 0;
  std::uint16_t AndMask = 0;
  std::uint16_t OrMask = 0;
  std::uint16_t WriteAddress = 0;
  std::uint16_t WriteCount = 0;
  std::uint8_t ByteCount = 0;
  std::uint8_t Exception = 0;
  std::uint8_t ReadCode = 0;
  std::uint8_t ObjectId = 0;
  std::uint8_t Conformity = 0;
  std::uint8_t MoreFollows = 0;
  std::uint8_t Objects = 0;
  // The data bytes present after the fields above (for an answer, after its byte count: fewer
  // than it announces when the frame ends sooner). A view into the decoded bytes.
  std::span<const std::uint8_t> Data;
};

// pdu: the function code and what follows, without the device address.
TPduMeaning DecodePdu(std::span<const std::uint8_t> pdu, TFrameDirection direction);

}  // namespace vorbel
