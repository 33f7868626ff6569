// The command line of vorbel-cli: the link options as the window's fields take them, the
// command with its arguments and options, and the usage text.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "engine/address_notation.h"
#include "engine/unit_types.h"
#include "engine/value_formats.h"
#include "registers/csv_log_file.h"

namespace vorbel::cli {

// What the process returns.
enum TExitCode : int {
  ecSuccess = 0,  // every request delivered what it was sent for (see TRequestTally)
  ecFailure = 1,  // a device or link failure
  ecUsage = 2,    // the command line could not be used
};

enum class TCommand {
  cmRead,
  cmWrite,
  cmSend,
  cmConfigWrite,
  cmConfigRead,
  cmScan,
  cmPing,
  cmRun,
  cmSnapshot,
  cmDiff,
  cmMapExport,
  cmMapImport,
  cmIdent,
  cmDiag,
  cmServerId,
  cmMaskWrite,
  cmReadWrite,
  cmScanRanges,
};

// The fields of the top bar, the serial bar and the bottom bar, already checked.
struct TLinkOptions {
  std::string Address;  // as typed into AddrComboBox
  std::uint8_t Device = 1;
  int SpeedIndex = 0;   // the SpeedBox entry
  int ParityIndex = 0;  // the ParityBox entry: none, odd, even, mark, space
  bool Ascii = false;
  bool NoCrc = false;
  int FramingIndex = 0;       // the FramingBox entry: tcp, rtu-tcp, ascii-tcp, udp
  std::int32_t InFlight = 0;  // requests out at a time on a host link; 0: the framing's own
  int DataBitsIndex = 0;      // the DataBitsBox entry: 8, 7
  int StopBitsIndex = 0;      // the StopBitsBox entry: 1, 2
  bool Echo = false;          // the line echoes each request (EchoCheckBox)
  std::int32_t TimeOut = 300;
  std::int32_t Attempts = 5;
  bool Trace = false;       // every frame to standard error, as the traffic monitor shows it
  std::string CaptureFile;  // every frame to this pcapng capture; none when empty
  bool Tls = false;         // Modbus/TCP Security on a host link: the TLS box
  std::string CaFile;       // the CA's certificates; empty: the system's trusted CAs
  std::string CertFile;     // the client's certificate and key, both or neither
  std::string KeyFile;
};

struct TCliOptions {
  TLinkOptions Link;
  TCommand Command = TCommand::cmRead;

  // read, write, config-read: the function code, the first address, the count or the value.
  std::uint8_t Function = 0;
  std::uint16_t Address = 0;
  std::uint16_t Count = 0;
  std::string ValueText;  // write: read the way the write dialog reads a decimal field
  // write 15: the coils in order, each "0" or "1" (one argument may hold several, "1011").
  std::vector<bool> Coils;
  // write 5 and 15: the designed layout of the write dialog, a 16-bit word as typed (05h) and
  // one word per coil (0Fh), rather than FF00h/0000h and packed bits.
  bool CoilWords = false;

  // read, and write with a wide format: a wide format, when given, in place of Format.
  TValFormat Format = TValFormat::vfWord;
  TWideFormat Wide;
  TNumBase AddrFormat = TNumBase::nbHex;
  TAddrNotation AddrNotation = TAddrNotation::anPlain;
  std::int32_t Period = 0;
  std::int32_t Polls = 1;
  bool PollsGiven = false;
  bool Quiet = false;
  TCsvLogSettings Csv;  // read: the CSV log of the polls; no path, none
  bool Json = false;    // read, send, scan, ping: one JSON object per line; run: a JSON document

  // send: the console line; config-write and config-read: the configuration file.
  std::string Text;
  bool Single = false;
  bool Nonzero = false;
  // config-write and config-read: a key per coil (CoilBitsBox1 and CoilBitsBox2).
  bool CoilBits = false;

  // scan and ping
  std::uint8_t ScanFrom = 0;
  std::uint8_t ScanTo = 0;
  // The PingFncBox entry: 00h to 04h, 08h. The default reads holding register 0, which every
  // device answers, with its value or an exception reply, both proof that it is there.
  int PingFunction = 3;
  std::int32_t PingCount = 1;

  // run, snapshot and diff: the project file, which may name the link; a link option given on
  // the command line wins over the project's (LinkGiven lists those given).
  std::string Project;
  std::set<std::string> LinkGiven;
  std::string JunitFile;
  // config-write: read the device first and tell what would change, sending no write; or
  // write, read back and compare.
  bool DryRun = false;
  bool Verify = false;
  // snapshot: the file to write; diff: the snapshots (one: against the device now).
  std::string SnapshotFile;
  std::string NewSnapshotFile;
  std::string Ranges;  // "3:0-9,4:0-3": the ranges in place of the project's tabs
  // map-export and map-import: the register map's CSV file.
  std::string CsvFile;

  // scan --detect: the serial settings tried in turn, SpeedBox and ParityBox entries, the
  // slowest speed first within each parity.
  bool Detect = false;
  std::vector<int> DetectSpeeds;
  std::vector<int> DetectParities;

  // ident: the read device id code, 1 basic, 2 regular, 3 extended.
  std::uint8_t IdentLevel = 1;
  // diag: the sub-function and its data word; mask-write: Address, MaskAnd, MaskOr; read-write:
  // the read at Address of Count registers, the write at WriteAddress of Values; scan-ranges:
  // Function, and Address to LastAddress.
  std::uint16_t SubFunction = 0;
  std::uint16_t Data = 0;
  std::uint16_t MaskAnd = 0;
  std::uint16_t MaskOr = 0;
  std::uint16_t WriteAddress = 0;
  std::vector<std::uint16_t> Values;
  std::uint16_t LastAddress = 0;
};

struct THelpRequest {};
struct TVersionRequest {};
struct TUsageError {
  std::string Reason;  // one line, without the program's name
};

using TParseResult = std::variant<TCliOptions, THelpRequest, TVersionRequest, TUsageError>;

// The arguments after the program's name. Options may stand anywhere, before or after the
// command; "--" ends them. A word that starts with "-" and a digit is an argument ("-1").
TParseResult ParseCommandLine(const std::vector<std::string>& arguments);

// The --help text.
std::string UsageText();

}  // namespace vorbel::cli
