// The numbered message texts: every text the program builds into a message box, a status bar
// panel or a prompt at run time, with its built-in wording (Russian, or English where the window
// was designed with an English text) that a translation may replace.
#pragma once

#include <string>
#include <vector>

namespace vorbel {

// Numbers 0 to 77; 4 and 5 belong to no message but keep their places in a translation's list.
inline constexpr int kMessageCount = 78;

namespace msg {
inline constexpr int BadDeviceId = 0;
inline constexpr int FileExistsHead = 1;  // "Файл [" + file name + text 2
inline constexpr int FileExistsTail = 2;
inline constexpr int FileWriteError = 3;
inline constexpr int Queued = 6;  // counter panels 1 to 5
inline constexpr int Sent = 7;
inline constexpr int TimeOuts = 8;
inline constexpr int Repeats = 9;
inline constexpr int UnDef = 10;
inline constexpr int TooManyRegisters = 11;   // + " " + limit + "!"
inline constexpr int ConfigFileCreated = 12;  // + CR LF + file name
// Why a serial port did not open, each + ": " + the port.
inline constexpr int PortNoAccess = 13;  // + ". " + text 18 + " " + the device's group
inline constexpr int PortMissing = 14;
inline constexpr int PortBusy = 15;
inline constexpr int PortNotSerial = 16;
inline constexpr int PortOpenFailed = 17;  // + ": " + the system's text of the error
inline constexpr int PortGroupHint = 18;
inline constexpr int ValueBeyond16Bits = 19;  // the write dialog's value does not fit a register
inline constexpr int UnknownBaudrate = 20;    // a serial speed the port has no setting for
// A configuration file that cannot be written to the device; the name in single quotes first:
// "'" + name + "' " + the text.
inline constexpr int NotAnInteger = 21;
inline constexpr int NotATable = 22;
inline constexpr int CannotRead = 23;  // + " '" + file name + "': " + the system's reason
// A TCP link refused before anything goes out: text 24 + ": " + text 25, or text 24 + ": \"" +
// the port + "\" " + text 26.
inline constexpr int CannotConnect = 24;
inline constexpr int NoHost = 25;
inline constexpr int NotATcpPort = 26;
// The write dialog's value does not fit the tab's value over registers: text 27 + " " + the
// format's name + ": " + the least value + " … " + the greatest; text 28 + " " + the name for a
// text that is no number of it; text 29 + " " + the characters its registers hold, for a string.
inline constexpr int ValueBeyondFormat = 27;
inline constexpr int ValueNotOfFormat = 28;
inline constexpr int StringTooLong = 29;
// The exception codes of an exception reply that the protocol names.
inline constexpr int IllegalFunction = 30;         // 01h
inline constexpr int IllegalDataAddress = 31;      // 02h
inline constexpr int IllegalDataValue = 32;        // 03h
inline constexpr int ServerDeviceFailure = 33;     // 04h
inline constexpr int Acknowledge = 34;             // 05h
inline constexpr int ServerBusy = 35;              // 06h
inline constexpr int MemoryParityError = 36;       // 08h
inline constexpr int GatewayPathUnavailable = 37;  // 0Ah
inline constexpr int GatewayTargetFailed = 38;     // 0Bh
// A write from the grid to a register that the project's map marks read-only, and a scaled value
// that the register's type cannot hold.
inline constexpr int RegisterReadOnly = 39;
inline constexpr int ValueBeyondRegister = 40;
// The traffic monitor's counts, the trend's legend, the project's checks and the tab's CSV log
// dialog: texts of windows built or painted after the translation at start-up.
inline constexpr int TrafficFrames = 41;
inline constexpr int TrafficFellOut = 42;
inline constexpr int TrafficMissedPaused = 43;
inline constexpr int TrendMin = 44;
inline constexpr int TrendMax = 45;
inline constexpr int TrendMean = 46;
inline constexpr int TrendNoSeries = 47;
inline constexpr int ChecksNotStarted = 48;
inline constexpr int ChecksTitle = 49;
inline constexpr int CsvLogTitle = 50;
inline constexpr int CsvLogFile = 51;
inline constexpr int CsvLogRotation = 52;
inline constexpr int CsvLogSize = 53;
inline constexpr int CsvLogOneFile = 54;
inline constexpr int CsvLogBySize = 55;
inline constexpr int CsvLogDaily = 56;
inline constexpr int CsvLogMegabytes = 57;
// Why a register tab's values are stale: its last poll was not answered, was refused (followed by
// the exception code), or its reads were dropped with the link; or it brought no values.
inline constexpr int StaleTimeOut = 58;
inline constexpr int StaleException = 59;
inline constexpr int StaleLinkLost = 60;
inline constexpr int StaleNoValues = 61;
// Why a TCP connection was not made, after CannotConnect.
inline constexpr int ConnectRefused = 62;
inline constexpr int HostUnreachable = 63;
inline constexpr int ConnectTimedOut = 64;
inline constexpr int NoConnection = 65;
inline constexpr int HostNotFound = 66;
// An open serial port that went away (an adapter unplugged), followed by the port.
inline constexpr int PortLost = 67;
// The end of a configuration write: every request answered, or how many of how many were not.
inline constexpr int ConfigWritesAnswered = 68;
inline constexpr int ConfigWritesFailed = 69;
// The words of a device search's progress: devices found, the time left, in seconds.
inline constexpr int SearchFound = 70;
inline constexpr int SearchLeft = 71;
inline constexpr int SearchSeconds = 72;
// Why a TLS session was not made, after CannotConnect: the files, the server's certificate, the
// handshake.
inline constexpr int TlsFilesUnusable = 73;
inline constexpr int TlsCertificateRefused = 74;
inline constexpr int TlsHandshakeFailed = 75;
// The register-range scan ended before the range's end, followed by the span it did not read;
// and its end without any address of the range found.
inline constexpr int ScanStoppedAt = 76;
inline constexpr int ScanNoAddress = 77;
}  // namespace msg

// The built-in text of the number; "" for 4, 5 and numbers outside 0 to 77.
std::string BuiltinMessageText(int number);

// The list's entry of that number when the list exists and holds it; otherwise the built-in
// text (no list yet, an empty or short list, a negative number).
std::string MessageText(const std::string& builtin, int number);

// MessageText with the number's own built-in text.
std::string MessageText(int number);

// The translation step of start-up creates the list, possibly empty, and fills it from the
// translation file; it stays unchanged until the program ends. Used on the main thread only.
void SetMessageTexts(std::vector<std::string> texts);

// Back to "no list yet".
void ResetMessageTexts();

}  // namespace vorbel
