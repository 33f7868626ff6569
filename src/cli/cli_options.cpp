/*
 * Turns the words of the command line into a TCliOptions, a help or version request, or a usage
 * error, and builds the help text. Split sorts the words into options, kept under their long
 * names, and plain words; TReader then gives read-only access to both. ReadCommand finds the
 * command, refuses options that do not belong to it, lets the command's own reader fill the
 * options and reads the link last, since whether -l is required depends on what that reader
 * stored. A failed check at any depth throws TBadArgument, which ParseCommandLine alone catches.
 */
#include "cli/cli_options.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <map>
#include <optional>
#include <set>
#include <string_view>

#include "app/main.h"
#include "app/serial_detect.h"
#include "configurator/unit_configurator.h"
#include "engine/more_functions.h"
#include "engine/unit_messages.h"
#include "engine/unit_numbers.h"
#include "links/link_framing.h"
#include "links/unit_link_address.h"
#include "registers/form_setRegVal.h"

namespace vorbel::cli {
namespace {

// ReadLink passes this through SpeedIndex whenever --speed is not given, for a host link too, so
// it must stay one of LineSpeeds: otherwise every command without --speed would end in a usage
// error.
constexpr std::int32_t kDefaultSpeed = 9600;

// One row of the option table, which tells Split how to read a word. Which commands accept the
// option is not said here but in the sets further down.
struct TOptionEntry {
  // Written without the dashes. It is also the key under which Split stores the value, so "-d 5"
  // and "--device 5" both end up under "device".
  std::string_view Long;
  char Short;  // 0: none
  // Decides whether Split takes the following word as the value. With false, a value attached to
  // the option is refused.
  bool TakesValue;
};

// A new row is not enough to make an option usable: its long name must also stand in a command's
// set, in kLinkOptions or in kTlsOptions, or ReadCommand refuses it with every command. Short
// letters must differ from each other, as FindShort returns the first match.
constexpr auto kOptions = std::to_array<TOptionEntry>({
    {"link", 'l', true},   {"device", 'd', true},  {"speed", 0, true},     {"parity", 0, true},
    {"ascii", 0, false},   {"no-crc", 0, false},   {"timeout", 0, true},   {"attempts", 0, true},
    {"help", 'h', false},  {"version", 0, false},  {"format", 0, true},    {"addr-format", 0, true},
    {"period", 0, true},   {"polls", 0, true},     {"quiet", 0, false},    {"single", 0, false},
    {"nonzero", 0, false}, {"count", 0, true},     {"ping-func", 0, true}, {"coil-words", 0, false},
    {"framing", 0, true},  {"in-flight", 0, true}, {"data-bits", 0, true}, {"stop-bits", 0, true},
    {"echo", 0, false},    {"per-coil", 0, false}, {"json", 0, false},     {"junit", 0, true},
    {"dry-run", 0, false}, {"verify", 0, false},   {"project", 0, true},   {"range", 0, true},
    {"csv", 0, true},      {"rotate", 0, true},    {"level", 0, true},     {"detect", 0, false},
    {"speeds", 0, true},   {"parities", 0, true},  {"trace", 0, false},    {"capture", 0, true},
    {"tls", 0, false},     {"ca", 0, true},        {"cert", 0, true},      {"key", 0, true},
});

// Ties the typed name of a command to its enumerator and to the options it accepts beyond the
// link's.
struct TCommandEntry {
  std::string_view Name;
  TCommand Command;
  std::set<std::string_view> Options;  // the command's own options
};

// Built on the first call and kept, so iterators into it stay valid. The size must match the rows:
// one row too many does not compile, and one too few would leave an entry with an empty name,
// which an empty command word would match.
const std::array<TCommandEntry, 18>& Commands() {
  static const std::array<TCommandEntry, 18> kCommands{{
      {"read",
       TCommand::cmRead,
       {"format", "addr-format", "period", "polls", "quiet", "csv", "rotate", "json"}},
      {"write", TCommand::cmWrite, {"format", "coil-words"}},
      {"send", TCommand::cmSend, {"json"}},
      {"config-write",
       TCommand::cmConfigWrite,
       {"single", "per-coil", "dry-run", "verify", "project"}},
      {"config-read", TCommand::cmConfigRead, {"nonzero", "per-coil"}},
      {"scan", TCommand::cmScan, {"ping-func", "detect", "speeds", "parities", "json"}},
      {"ping", TCommand::cmPing, {"count", "ping-func", "json"}},
      {"ident", TCommand::cmIdent, {"level"}},
      {"diag", TCommand::cmDiag, {}},
      {"server-id", TCommand::cmServerId, {}},
      {"mask-write", TCommand::cmMaskWrite, {}},
      {"read-write", TCommand::cmReadWrite, {}},
      {"scan-ranges", TCommand::cmScanRanges, {}},
      {"run", TCommand::cmRun, {"json", "junit"}},
      {"snapshot", TCommand::cmSnapshot, {"range"}},
      {"diff", TCommand::cmDiff, {"project", "range"}},
      {"map-export", TCommand::cmMapExport, {}},
      {"map-import", TCommand::cmMapImport, {}},
  }};
  return kCommands;
}

// Options that belong to the link and may go with any command.
const std::set<std::string_view> kLinkOptions = {
    "link",      "device",    "speed",   "parity",   "ascii",  "no-crc",
    "framing",   "in-flight", "timeout", "attempts", "help",   "version",
    "data-bits", "stop-bits", "echo",    "trace",    "capture"};
// Modbus/TCP Security's link options.
const std::set<std::string_view> kTlsOptions = {"tls", "ca", "cert", "key"};

// Matches the whole name with its case: neither "--dev" nor "--Device" finds "device". The pointer
// goes into the constant table, so it stays valid; null means an unknown option, which Split
// reports.
const TOptionEntry* FindLong(std::string_view name) {
  for (const TOptionEntry& entry : kOptions) {
    if (entry.Long == name) return &entry;
  }
  return nullptr;
}

const TOptionEntry* FindShort(char name) {
  for (const TOptionEntry& entry : kOptions) {
    // Without the test for 0, a character of value 0 would match the first entry that has no short
    // letter.
    if (entry.Short != 0 && entry.Short == name) return &entry;
  }
  return nullptr;
}

// The cast to unsigned char is needed because std::tolower is undefined for negative values, which
// a plain char takes for bytes above 127 on many platforms.
std::string Lower(std::string_view text) {
  std::string lower;
  for (const char c : text)
    lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower;
}

// A failed check carries its reason out of the nested readers.
struct TBadArgument {
  // The complete message: ParseCommandLine hands it on unchanged in TUsageError, so the place that
  // throws has to name the argument and the text it refused.
  std::string Reason;
};

// A number as the window's decimal fields read it, within the range.
std::int32_t Number(const std::string& text, std::int32_t low, std::int32_t high,
                    const std::string& what) {
  // Unreadable text and a number out of range get the same message. Number("256", 0, 255,
  // "device") throws "device '256' is not a number from 0 to 255". Callers choose bounds that fit
  // their target type, which is what keeps their narrowing casts from losing bits.
  const std::optional<std::int32_t> value = ReadInt(text);
  if (!value || *value < low || *value > high) {
    throw TBadArgument{what + " '" + text + "' is not a number from " + std::to_string(low) +
                       " to " + std::to_string(high)};
  }
  return *value;
}

// The line speeds as the operator reads them, slowest first.
std::vector<std::int32_t> SortedSpeeds() {
  // Sorts a copy of its own. Positions in this order must not be stored as a speed index, because
  // the options hold positions in LineSpeeds.
  std::vector<std::int32_t> speeds = LineSpeeds();
  std::sort(speeds.begin(), speeds.end());
  return speeds;
}

// The index of the speed in LineSpeeds, the order of the window's headless speed list.
int SpeedIndex(const std::string& text) {
  // Compares numbers rather than text, so any spelling that ReadInt reads as the same speed finds
  // the same entry.
  const std::optional<std::int32_t> value = ReadInt(text);
  const std::vector<std::int32_t> all = LineSpeeds();
  for (std::size_t index = 0; index < all.size(); ++index) {
    if (value && *value == all[index]) return static_cast<int>(index);
  }
  // Reached when no speed matched. The message lists the speeds in sorted order although the
  // search above had to use the unsorted one.
  std::string speeds;
  for (const std::int32_t speed : SortedSpeeds())
    speeds += (speeds.empty() ? "" : ", ") + std::to_string(speed);
  throw TBadArgument{"speed '" + text + "' is not one of " + speeds};
}

// The help's lines stay within this width.
constexpr std::size_t kHelpWidth = 87;

// The --speed entry: every speed that the option takes, wrapped under the entry's text.
std::string SpeedEntry() {
  // The column where the text of the help entries starts: 6 spaces, the 9 characters of "--speed
  // N" and 7 spaces make 22.
  const std::string indent(22, ' ');
  std::vector<std::string> words;
  const std::vector<std::int32_t> speeds = SortedSpeeds();
  for (std::size_t i = 0; i < speeds.size(); ++i) {
    // The comma is left out at the last two speeds, because "or" stands between them. With three
    // speeds 1200, 2400 and 4800, i = 0 gives "1200,", i = 1 gives "2400", and i = 2 gives "or"
    // and "4800", which reads "1200, 2400 or 4800".
    if (i + 1 == speeds.size()) words.emplace_back("or");
    words.push_back(std::to_string(speeds[i]) + (i + 2 < speeds.size() ? "," : ""));
  }
  words.push_back("(default " + std::to_string(kDefaultSpeed) + ")");
  std::string text;
  std::string line = "      --speed N       serial speed:";
  for (const std::string& word : words) {
    // The 1 is the space before the word. A line of 80 characters takes a word of 6, as 80 + 1 + 6
    // = 87 is still within the width; a word of 7 starts a new line under the indent.
    if (line.size() + 1 + word.size() > kHelpWidth) {
      text += line + "\n";
      line = indent + word;
    } else {
      line += " " + word;
    }
  }
  // The last line needs its own line break, because UsageText continues directly with the next
  // option's entry.
  return text + line + "\n";
}

// Gives the position of the text in the names as a T. The order of the names is therefore part of
// the meaning: it must follow the enumerators of T, or the index that the option field expects.
// The names must be in lower case, since the typed text is lowered before comparing: "EVEN" among
// none, odd, even gives 2.
template <typename T, std::size_t N>
T Choice(const std::string& text, const std::array<std::string_view, N>& names, const char* what) {
  const std::string lower = Lower(text);
  std::string list;
  for (std::size_t i = 0; i < N; ++i) {
    if (lower == names[i]) return static_cast<T>(i);
    list += (i == 0 ? "" : "|") + std::string(names[i]);
  }
  throw TBadArgument{std::string(what) + " '" + text + "' is not one of " + list};
}

// What Split leaves of the command line. The command is still the first of Words here, followed by
// its arguments.
struct TTokens {
  std::map<std::string, std::string> Options;  // long name -> value ("" for a flag)
  std::vector<std::string> Words;
};

// A minus before a digit starts a negative value, so "write 6 10 -1" keeps "-1" as an argument;
// for the same reason no short option may be a digit. A lone "-" is a plain word too. A negative
// value that goes on with anything but a digit has to stand after "--".
bool LooksLikeOption(const std::string& word) {
  return word.size() > 1 && word[0] == '-' &&
         std::isdigit(static_cast<unsigned char>(word[1])) == 0;
}

// Options may stand before, between or after the command and its arguments, as both kinds are
// collected in one pass. Whether an option suits the command is not known yet and is left to
// ReadCommand.
TTokens Split(const std::vector<std::string>& arguments) {
  TTokens tokens;
  bool optionsEnded = false;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& word = arguments[i];
    if (optionsEnded || !LooksLikeOption(word)) {
      tokens.Words.push_back(word);
      continue;
    }
    // Ends the options without becoming a word itself. Everything after it is an argument, even a
    // second "--".
    if (word == "--") {
      optionsEnded = true;
      continue;
    }
    const TOptionEntry* entry = nullptr;
    std::optional<std::string> inlineValue;
    std::string shown;
    if (word.rfind("--", 0) == 0) {
      // The first equals sign separates name and value, so the value may hold others. In
      // "--framing=udp" it is at 9: the name is the 7 characters from 2, "framing", and the value
      // starts at 10. Without one, npos as the length takes the rest of the word.
      const std::size_t equals = word.find('=');
      const std::string name = word.substr(2, equals == std::string::npos ? equals : equals - 2);
      if (equals != std::string::npos) inlineValue = word.substr(equals + 1);
      entry = FindLong(name);
      shown = "--" + name;
    } else {
      entry = FindShort(word[1]);
      // The value may follow the letter directly: "-d5" is device 5. Short flags cannot be joined
      // for that reason: in "-hx" the "x" counts as a value, which help refuses.
      if (word.size() > 2) inlineValue = word.substr(2);
      shown = word.substr(0, 2);
    }
    if (entry == nullptr) throw TBadArgument{"unknown option " + shown};
    std::string value;
    if (entry->TakesValue) {
      // An attached value counts even when it is empty: "--csv=" gives an empty value and does not
      // take the next word. The readers decide whether they accept that.
      if (inlineValue) {
        value = *inlineValue;
      } else if (i + 1 < arguments.size()) {
        // Takes the next word whatever it looks like, which lets "--csv -" work but also makes
        // "--link --echo" a link named "--echo". Moving i on keeps the word from being read again.
        value = arguments[++i];
      } else {
        throw TBadArgument{"option " + shown + " needs a value"};
      }
    } else if (inlineValue) {
      throw TBadArgument{"option " + shown + " takes no value"};
    }
    // An option given twice keeps its last value: "-d 1 -d 7" means device 7.
    tokens.Options[std::string(entry->Long)] = value;
  }
  return tokens;
}

// Read-only view of the split command line, handed by reference to all the readers. Names are the
// long ones without dashes, even when the short letter was typed.
class TReader {
 public:
  explicit TReader(TTokens tokens) : FTokens(std::move(tokens)) {}

  bool Has(const std::string& name) const { return FTokens.Options.count(name) != 0; }
  // Ask Has first: for an option that was not given, at() throws std::out_of_range, which
  // ParseCommandLine does not catch.
  const std::string& Value(const std::string& name) const { return FTokens.Options.at(name); }
  const std::vector<std::string>& Words() const { return FTokens.Words; }

 private:
  TTokens FTokens;
};

// The window lets the socket refuse such an address with an error box; here it is a wrong
// argument, found before anything is opened.
void CheckLinkAddress(const std::string& text) {
  // A serial name is accepted as it stands, since whether such a device exists shows only on
  // opening. Host and port are checked for the other links.
  const TLinkAddress address = ParseLinkAddress(text);
  if (address.Serial) return;
  if (StripIpv6Brackets(address.Host).empty())
    throw TBadArgument{"link '" + text + "' names no host"};
  if (!TcpPortNumber(address.Port))
    throw TBadArgument{"link '" + text + "' has no TCP port from 1 to 65535 after the colon"};
}

// The framing of a host link and the serial line's settings beyond speed and parity.
void ReadLinkFraming(const TReader& reader, TLinkOptions& link) {
  // Depends on link.Address, so ReadLink has to store the address before it calls this.
  const bool serial = ParseLinkAddress(link.Address).Serial;
  if (reader.Has("framing")) {
    // Line order matters beyond this function: ReadLinkTls compares the stored index with
    // TLinkFraming::lfUdp, so kLinkFramingNames must keep the order of that enumeration.
    link.FramingIndex = Choice<int>(reader.Value("framing"), kLinkFramingNames, "framing");
    // Index 0, the first name, is let through for a serial line as well; the others are refused
    // there.
    if (serial && link.FramingIndex != 0)
      throw TBadArgument{"--framing goes with a host link; a serial line takes --ascii"};
  }
  // The spin field of the window goes to 99.
  if (reader.Has("in-flight")) {
    if (serial) throw TBadArgument{"--in-flight goes with a host link"};
    link.InFlight = Number(reader.Value("in-flight"), 1, 99, "in-flight");
  }
  if (reader.Has("data-bits")) {
    static constexpr std::array<std::string_view, 2> kDataBits{"8", "7"};
    // What is stored is the position in the list, not the number of bits: "8" gives 0 and "7"
    // gives 1. Without the option the field keeps the default of TLinkOptions.
    link.DataBitsIndex = Choice<int>(reader.Value("data-bits"), kDataBits, "data bits");
  }
  if (reader.Has("stop-bits")) {
    static constexpr std::array<std::string_view, 2> kStopBits{"1", "2"};
    // A position again: "1" gives 0 and "2" gives 1.
    link.StopBitsIndex = Choice<int>(reader.Value("stop-bits"), kStopBits, "stop bits");
  }
  link.Echo = reader.Has("echo");
  link.Trace = reader.Has("trace");
  if (reader.Has("capture")) link.CaptureFile = reader.Value("capture");
}

// Modbus/TCP Security on a host link's stream: the CA file (the system's trust store without it),
// and the client's own certificate with its key.
void ReadLinkTls(const TReader& reader, TLinkOptions& link) {
  // Must run after ReadLinkFraming, because the check against udp reads FramingIndex.
  link.Tls = reader.Has("tls");
  if (!link.Tls) {
    // Certificate options without --tls are an error rather than ignored, so nobody believes a
    // plain link to be secured.
    if (reader.Has("ca") || reader.Has("cert") || reader.Has("key"))
      throw TBadArgument{"--ca, --cert and --key go with --tls"};
    return;
  }
  if (ParseLinkAddress(link.Address).Serial) throw TBadArgument{"--tls goes with a host link"};
  if (link.FramingIndex == static_cast<int>(TLinkFraming::lfUdp))
    throw TBadArgument{"--tls does not go with --framing udp: datagrams are never secured"};
  // The inequality is true when exactly one of the two was given. Both pass, and so does neither,
  // which leaves the client without a certificate.
  if (reader.Has("cert") != reader.Has("key"))
    throw TBadArgument{"--cert and --key go together: the certificate and its private key"};
  if (reader.Has("ca")) link.CaFile = reader.Value("ca");
  if (reader.Has("cert")) link.CertFile = reader.Value("cert");
  if (reader.Has("key")) link.KeyFile = reader.Value("key");
}

// The link options of the command line that a project's [link] may stand in for.
const std::set<std::string_view> kProjectLinkOptions = {"link",  "device", "speed",   "parity",
                                                        "ascii", "no-crc", "timeout", "attempts"};

// linkOptional: the command takes its link from a project when -l is not given.
TLinkOptions ReadLink(const TReader& reader, bool linkOptional = false) {
  // Starts from the defaults of TLinkOptions and changes what was given. The order is fixed:
  // address, then framing, then TLS, as each step checks against the ones before it.
  TLinkOptions link;
  if (!reader.Has("link") && !linkOptional)
    throw TBadArgument{"the link is missing (-l HOST, HOST:PORT or a device)"};
  // A link that was given is checked even for a command that can do without one, so a malformed -l
  // is refused with map-export too.
  if (reader.Has("link")) {
    link.Address = reader.Value("link");
    CheckLinkAddress(link.Address);
  }
  if (reader.Has("device"))
    link.Device = static_cast<std::uint8_t>(Number(reader.Value("device"), 0, 255, "device"));
  link.SpeedIndex =
      SpeedIndex(reader.Has("speed") ? reader.Value("speed") : std::to_string(kDefaultSpeed));
  if (reader.Has("parity")) {
    // The positions are stored, and ReadDetect stores positions from a list of its own with the
    // same names. Both lists must keep the same order, or "even" would mean another parity in one
    // of them.
    static constexpr std::array<std::string_view, 5> kParities{"none", "odd", "even", "mark",
                                                               "space"};
    link.ParityIndex = Choice<int>(reader.Value("parity"), kParities, "parity");
  }
  link.Ascii = reader.Has("ascii");
  link.NoCrc = reader.Has("no-crc");
  ReadLinkFraming(reader, link);
  ReadLinkTls(reader, link);
  // 0 is accepted as a time-out; negative numbers are not.
  if (reader.Has("timeout"))
    link.TimeOut = Number(reader.Value("timeout"), 0, INT32_MAX, "time-out");
  // The attempts field of the window is a spin field from 1 to 10.
  if (reader.Has("attempts")) link.Attempts = Number(reader.Value("attempts"), 1, 10, "attempts");
  return link;
}

// The upper bound makes the cast exact. Negative numbers are refused, unlike in the VALUE of
// write, and callers that need at least one item pass low = 1.
std::uint16_t Word16(const std::string& text, const std::string& what, std::int32_t low = 0) {
  return static_cast<std::uint16_t>(Number(text, low, 65535, what));
}

// A designed format ("bin", "word", "int", "hex") or a wide one ("f32-cdab").
void ReadValueFormat(const std::string& text, TCliOptions& options) {
  // Wide names are tried first. A wide format sets Wide and leaves Format alone, a one-register
  // format does the reverse; ReadWrite tells the two apart by Wide.Kind.
  if (const std::optional<TWideFormat> wide = WideFormatOfName(text)) {
    options.Wide = *wide;
    return;
  }
  // The positions are cast to TValFormat, so this order must be that of its enumerators.
  static constexpr std::array<std::string_view, 4> kFormats{"bin", "word", "int", "hex"};
  const std::string lower = Lower(text);
  for (std::size_t i = 0; i < kFormats.size(); ++i) {
    if (lower == kFormats[i]) {
      options.Format = static_cast<TValFormat>(i);
      return;
    }
  }
  throw TBadArgument{"format '" + text +
                     "' is not one of bin|word|int|hex, u32-O, i32-O, f32-O, hex32-O, u64-O, "
                     "i64-O, f64-O (O: abcd|cdab|badc|dcba), str-hi, str-lo, bcd"};
}

// Relies on ReadCommand having checked that there are exactly three arguments; args is indexed
// here without a test.
void ReadRead(const TReader& reader, const std::vector<std::string>& args, TCliOptions& options) {
  options.Function = static_cast<std::uint8_t>(Number(args[0], 1, 4, "function"));
  options.Address = Word16(args[1], "address");
  options.Count = Word16(args[2], "count", 1);
  if (reader.Has("format")) ReadValueFormat(reader.Value("format"), options);
  if (reader.Has("addr-format")) {
    const std::string& text = reader.Value("addr-format");
    const std::optional<TAddrNotation> notation = AddrNotationOfName(Lower(text));
    // A plain notation goes to the other branch, because it is the number base that has to be set
    // there.
    if (notation && *notation != TAddrNotation::anPlain) {
      options.AddrNotation = *notation;
    } else {
      // The first three names follow the order of TNumBase. "dec1" and "ref" complete the list in
      // the error message; AddrNotationOfName has to recognise them above, since their positions 3
      // and 4 would otherwise be cast to a TNumBase.
      static constexpr std::array<std::string_view, 5> kNames{"bin", "dec", "hex", "dec1", "ref"};
      options.AddrFormat = Choice<TNumBase>(text, kNames, "address format");
    }
  }
  if (reader.Has("period")) options.Period = Number(reader.Value("period"), 0, INT32_MAX, "period");
  // Kept apart from the number, so that "--polls 1" can be told from no --polls at all.
  options.PollsGiven = reader.Has("polls");
  if (options.PollsGiven) options.Polls = Number(reader.Value("polls"), 1, INT32_MAX, "polls");
  options.Quiet = reader.Has("quiet");
  if (reader.Has("csv")) {
    options.Csv.Path = reader.Value("csv");
    if (options.Csv.Path.empty()) throw TBadArgument{"--csv takes a file name or -"};
  }
  if (reader.Has("rotate")) {
    // Looks at the path stored just above, so the csv option has to be read first. Standard
    // output, "-", cannot be continued in a new file.
    if (!reader.Has("csv") || options.Csv.Path == "-")
      throw TBadArgument{"--rotate needs --csv FILE"};
    const std::string& rule = reader.Value("rotate");
    if (Lower(rule) == "day") {
      options.Csv.Rotation = TCsvRotation::crDay;
    } else {
      // Anything but "day" must be a number of bytes, from 1 to 2147483647: "--rotate 1000000"
      // sets MaxBytes to 1000000, and "--rotate week" is refused by Number.
      options.Csv.Rotation = TCsvRotation::crSize;
      options.Csv.MaxBytes = static_cast<std::uint64_t>(Number(rule, 1, INT32_MAX, "rotate"));
    }
  }
}

// A coil as an operator names it; nothing for another text.
std::optional<bool> CoilState(const std::string& text) {
  const std::string lower = Lower(text);
  if (lower == "on" || lower == "1") return true;
  if (lower == "off" || lower == "0") return false;
  return std::nullopt;
}

// write 5 and 15 in the standard layout: one coil on or off, or coils as runs of 0 and 1.
void ReadCoils(const std::vector<std::string>& args, TCliOptions& options) {
  if (options.Function == 5) {
    if (args.size() != 3) throw TBadArgument{"write 5 takes ADDR on|off|1|0"};
    // Two questions in one value: "!on" asks whether the text was understood, "*on" whether the
    // coil is on. Testing "on" alone would be true for "off" as well.
    const std::optional<bool> on = CoilState(args[2]);
    if (!on) {
      throw TBadArgument{"coil value '" + args[2] +
                         "' is not on, off, 1 or 0 (--coil-words sends a 16-bit word)"};
    }
    options.Coils = {*on};
    return;
  }
  // Starts at 2, after the function and the address. Each further word adds its coils behind those
  // of the words before it: "1011 on 0" gives 1, 0, 1, 1, 1, 0, six coils.
  for (std::size_t i = 2; i < args.size(); ++i) {
    // The length test leaves "on" and "off" to this branch. CoilState also knows "1" and "0", but
    // those are one character long and are read as a run of one coil below.
    if (const std::optional<bool> on = CoilState(args[i]); on && args[i].size() > 1) {
      options.Coils.push_back(*on);
      continue;
    }
    if (args[i].find_first_not_of("01") != std::string::npos) {
      throw TBadArgument{"coils '" + args[i] +
                         "' are not 0 and 1 (--coil-words sends 16-bit words)"};
    }
    for (const char c : args[i])
      options.Coils.push_back(c == '1');
  }
  // Counts the coils of all the words together, so it has to follow the loop.
  if (options.Coils.size() > kMaxWriteCoils) {
    throw TBadArgument{"write 15 takes at most " + std::to_string(kMaxWriteCoils) + " coils"};
  }
}

// write 6 and 16 with a wide format: the typed value must fit it, in one request.
void ReadWideValue(const std::string& text, TCliOptions& options) {
  // A single-register write cannot carry a value of several registers, so a format such as
  // f32-abcd is refused here for function 6.
  if (options.Function != 16 && RegistersPerValue(options.Wide.Kind) != 1)
    throw TBadArgument{"format " + WideFormatName(options.Wide) + " is written with function 16"};
  if (options.Function != 6 && options.Function != 16)
    throw TBadArgument{"--format goes with write 6 and 16"};
  // Two bytes of text go to a register, rounded up: 5 bytes give (5 + 1) / 2 = 3 registers.
  const std::size_t stringRegisters = (text.size() + 1) / 2;
  // A string is written in the registers its characters take: at least one.
  if (IsString(options.Wide.Kind) && text.empty()) {
    throw TBadArgument{"value '' is no string for " + WideFormatName(options.Wide) + ": 1 to " +
                       std::to_string(2 * kMaxWriteRegisters) + " characters"};
  }
  // ParseWide returns either the registers or an error. The registers serve for the checks here
  // and are then dropped.
  const TWideParse parsed = ParseWide(text, options.Wide, stringRegisters);
  if (const TWideError* error = std::get_if<TWideError>(&parsed)) {
    const std::string name = WideFormatName(options.Wide);
    // Starts with the message for a value out of range; the two lines below replace it for the
    // other errors.
    std::string why = "does not fit " + name + ": " + WideRangeText(options.Wide, stringRegisters);
    if (*error == TWideError::weNotANumber) why = "is not a number for " + name;
    if (*error == TWideError::weNotLatin1)
      why = "holds a character beyond Latin-1, which " + name + " cannot hold";
    throw TBadArgument{"value '" + text + "' " + why};
  }
  if (std::get<std::vector<std::uint16_t>>(parsed).size() > kMaxWriteRegisters)
    throw TBadArgument{"value '" + text + "' needs more registers than one request carries"};
  // The typed text is kept rather than the parsed registers, so whoever sends it needs
  // options.Wide as well to read it again.
  options.ValueText = text;
}

void ReadWrite(const TReader& reader, const std::vector<std::string>& args, TCliOptions& options) {
  // Only a lower bound, because write 15 takes any number of further words. The exact count is
  // checked later, on the path of each function.
  if (args.size() < 3) throw TBadArgument{"write takes FUNC ADDR VALUE"};
  const std::int32_t function = Number(args[0], 5, 16, "function");
  if (function != 5 && function != 6 && function != 15 && function != 16)
    throw TBadArgument{"function '" + args[0] + "' is not 5, 6, 15 or 16"};
  options.Function = static_cast<std::uint8_t>(function);
  options.Address = Word16(args[1], "address");
  options.CoilWords = reader.Has("coil-words");
  // Three ways lead out of here: standard coils fill Coils, a wide format is checked by
  // ReadWideValue, and everything else is one 16-bit word in ValueText. --coil-words sends
  // functions 5 and 15 down the last way.
  const bool coils = function == 5 || function == 15;
  if (options.CoilWords && !coils) throw TBadArgument{"--coil-words goes with write 5 and 15"};
  if (coils && reader.Has("format")) throw TBadArgument{"--format goes with write 6 and 16"};
  if (coils && !options.CoilWords) {
    ReadCoils(args, options);
    return;
  }
  if (args.size() != 3) throw TBadArgument{"write takes FUNC ADDR VALUE"};
  if (reader.Has("format")) {
    ReadValueFormat(reader.Value("format"), options);
    // A one-register format does not end here: its value still has to pass the 16-bit checks
    // below.
    if (options.Wide.Kind != TWideKind::wkNone) {
      ReadWideValue(args[2], options);
      return;
    }
  }
  // The dialog refuses such a value with its message rather than sending its low 16 bits.
  if (IsBeyond16Bits(args[2], TNumBase::nbDec)) {
    throw TBadArgument{"value '" + args[2] + "' does not fit in 16 bits: 0 to " +
                       std::to_string(kGreatestWriteValue) + ", or " +
                       std::to_string(kLeastWriteValue) + " to -1"};
  }
  if (!ReadWriteValue(args[2], TNumBase::nbDec))
    throw TBadArgument{"value '" + args[2] + "' is not a number"};
  options.ValueText = args[2];
}

void ReadConfigRead(const TReader& reader, const std::vector<std::string>& args,
                    TCliOptions& options) {
  // The form is FILE FUNC ADDR COUNT, so the numbers start at args[1]; ReadCommand has checked
  // that there are four.
  options.Text = args[0];
  options.Function = static_cast<std::uint8_t>(Number(args[1], 1, 4, "function"));
  options.Address = Word16(args[2], "address");
  // The configurator refuses a read of too many with this message; a usage error should not need
  // the device, so the count is looked at here already. A count of 0, which the configurator
  // queues, would only bring back an empty file or an exception reply.
  const std::optional<std::int32_t> count = ReadInt(args[3]);
  if (count && *count > kMaxReadCount) {
    throw TBadArgument{MessageText(msg::TooManyRegisters) + " " + std::to_string(kMaxReadCount) +
                       "!"};
  }
  // Refuses what the test above let through: text that is no number, 0 and negative counts.
  options.Count = static_cast<std::uint16_t>(Number(args[3], 1, kMaxReadCount, "count"));
  options.Nonzero = reader.Has("nonzero");
  options.CoilBits = reader.Has("per-coil");
}

// The items of a list separated by commas.
std::vector<std::string> CommaList(const std::string& text) {
  // Empty items are kept and nothing is trimmed, so "none,,even" gives three items and Choice
  // refuses the empty one. For "9600,19200" the comma is at 4: the first item is the 4 characters
  // from 0, the second everything from 5.
  std::vector<std::string> items;
  std::size_t start = 0;
  for (;;) {
    const std::size_t comma = text.find(',', start);
    items.push_back(text.substr(start, comma == std::string::npos ? comma : comma - start));
    if (comma == std::string::npos) return items;
    start = comma + 1;
  }
}

// scan --detect: the speeds and parities to try, all the speeds and none, even, odd unless
// told.
void ReadDetect(const TReader& reader, TCliOptions& options) {
  options.Detect = reader.Has("detect");
  if (!options.Detect) {
    if (reader.Has("speeds") || reader.Has("parities"))
      throw TBadArgument{"--speeds and --parities go with --detect"};
    return;
  }
  const std::vector<std::int32_t> all = LineSpeeds();
  std::vector<std::int32_t> speeds = SortedSpeeds();
  if (reader.Has("speeds")) {
    speeds.clear();
    // The index from SpeedIndex is turned back into a speed, which checks the item against the
    // known ones. The typed order is kept, and it is the order in which the speeds are stored to
    // be tried.
    for (const std::string& item : CommaList(reader.Value("speeds")))
      speeds.push_back(all[static_cast<std::size_t>(SpeedIndex(item))]);
  }
  for (const std::int32_t speed : speeds) {
    // Always finds the speed, since every entry of speeds came from the same list. If LineSpeeds
    // gave 9600, 1200, the sorted speeds 1200, 9600 would be stored as 1, 0.
    const auto at = std::find(all.begin(), all.end(), speed);
    options.DetectSpeeds.push_back(static_cast<int>(at - all.begin()));
  }
  static constexpr std::array<std::string_view, 5> kParities{"none", "odd", "even", "mark",
                                                             "space"};
  // The defaults are the first kDefaultParityCount entries of the order to try, held as positions
  // in kParities, just like those read from the option.
  options.DetectParities.assign(kParityTryOrder.begin(),
                                kParityTryOrder.begin() + kDefaultParityCount);
  if (reader.Has("parities")) {
    // A given list replaces the defaults rather than adding to them.
    options.DetectParities.clear();
    for (const std::string& item : CommaList(reader.Value("parities")))
      options.DetectParities.push_back(Choice<int>(item, kParities, "parity"));
  }
}

void ReadScan(const TReader& reader, const std::vector<std::string>& args, TCliOptions& options) {
  options.ScanFrom = static_cast<std::uint8_t>(Number(args[0], 0, 255, "first identifier"));
  options.ScanTo = static_cast<std::uint8_t>(Number(args[1], 0, 255, "last identifier"));
  // Has to come before the range check, which allows FROM and TO to be equal only when Detect is
  // set.
  ReadDetect(reader, options);
  // The search page searches nothing for such a range and leaves its button down; a detection
  // may look at one identifier.
  if (options.ScanFrom > options.ScanTo || (options.ScanFrom == options.ScanTo && !options.Detect))
    throw TBadArgument{"the first identifier must be below the last"};
}

void ReadIdent(const TReader& reader, TCliOptions& options) {
  if (!reader.Has("level")) return;
  static constexpr std::array<std::string_view, 3> kLevels{"basic", "regular", "extended"};
  // The levels are numbered from 1 in the request for the device identification: basic is 0 + 1 =
  // 1, regular 2, extended 3.
  options.IdentLevel =
      static_cast<std::uint8_t>(Choice<int>(reader.Value("level"), kLevels, "level") + 1);
}

void ReadReadWrite(const std::vector<std::string>& args, TCliOptions& options) {
  if (args.size() < 4) throw TBadArgument{"read-write takes RADDR RCOUNT WADDR VALUES..."};
  options.Address = Word16(args[0], "read address");
  options.Count = static_cast<std::uint16_t>(Number(args[1], 1, kMaxReadWriteReads, "read count"));
  options.WriteAddress = Word16(args[2], "write address");
  // The three addresses and counts come before the values. The subtraction cannot wrap below zero,
  // because fewer than four arguments were refused above.
  if (args.size() - 3 > kMaxReadWriteWrites) {
    throw TBadArgument{"read-write writes at most " + std::to_string(kMaxReadWriteWrites) +
                       " registers"};
  }
  for (std::size_t i = 3; i < args.size(); ++i)
    options.Values.push_back(Word16(args[i], "value"));
}

void ReadScanRanges(const std::vector<std::string>& args, TCliOptions& options) {
  options.Function = static_cast<std::uint8_t>(Number(args[0], 1, 4, "function"));
  options.Address = Word16(args[1], "first address");
  options.LastAddress = Word16(args[2], "last address");
  // Equal addresses are allowed and mean a range of one address.
  if (options.LastAddress < options.Address)
    throw TBadArgument{"the first address must not be above the last"};
}

// Puts one space between the words, so "send 01 03" and "send '01 03'" give the same text.
std::string Joined(const std::vector<std::string>& words) {
  std::string text;
  for (std::size_t i = 0; i < words.size(); ++i)
    text += (i == 0 ? "" : " ") + words[i];
  return text;
}

TCliOptions ReadCommand(const TReader& reader) {
  if (reader.Words().empty()) throw TBadArgument{"the command is missing"};
  // The first plain word is the command, wherever the options stand.
  const std::string& name = reader.Words()[0];
  const auto entry =
      std::find_if(Commands().begin(), Commands().end(),
                   [&](const TCommandEntry& command) { return command.Name == name; });
  if (entry == Commands().end()) throw TBadArgument{"unknown command '" + name + "'"};
  // Walks the table rather than the options given, so with several misplaced options the one that
  // stands first in kOptions is reported. Short options are covered too, as Split stored them
  // under their long names.
  for (const TOptionEntry& option : kOptions) {
    if (reader.Has(std::string(option.Long)) && kLinkOptions.count(option.Long) == 0 &&
        kTlsOptions.count(option.Long) == 0 && entry->Options.count(option.Long) == 0) {
      throw TBadArgument{"option --" + std::string(option.Long) + " does not go with " + name};
    }
  }

  TCliOptions options;
  options.Command = entry->Command;
  const std::vector<std::string> args(reader.Words().begin() + 1, reader.Words().end());
  // The readers called below index args without testing its size, so each case with a fixed form
  // must call this before them.
  const auto expect = [&](std::size_t count, const char* form) {
    if (args.size() != count) throw TBadArgument{name + " takes " + form};
  };
  switch (entry->Command) {
    case TCommand::cmRead:
      expect(3, "FUNC ADDR COUNT");
      ReadRead(reader, args, options);
      break;
    case TCommand::cmWrite:
      ReadWrite(reader, args, options);
      break;
    case TCommand::cmSend:
      // Only an empty argument list is refused here; whether the words are hexadecimal bytes is
      // not checked at this point.
      if (args.empty()) throw TBadArgument{"send takes the bytes of a request in hexadecimal"};
      options.Text = Joined(args);
      break;
    case TCommand::cmConfigWrite:
      expect(1, "FILE");
      options.Text = args[0];
      options.Single = reader.Has("single");
      options.CoilBits = reader.Has("per-coil");
      options.DryRun = reader.Has("dry-run");
      options.Verify = reader.Has("verify");
      if (options.DryRun && options.Verify)
        throw TBadArgument{"--dry-run and --verify do not go together"};
      if (reader.Has("project")) options.Project = reader.Value("project");
      // Must follow the reading of --project. An empty value, "--project=", counts as not given.
      if (!options.Project.empty() && !options.DryRun && !options.Verify)
        throw TBadArgument{"--project goes with --dry-run and --verify"};
      break;
    case TCommand::cmRun:
      expect(1, "PROJECT");
      options.Project = args[0];
      options.Json = reader.Has("json");
      if (reader.Has("junit")) options.JunitFile = reader.Value("junit");
      break;
    case TCommand::cmSnapshot:
      expect(2, "PROJECT FILE");
      options.Project = args[0];
      options.SnapshotFile = args[1];
      // Kept as text; the form F:A-B is not checked here.
      if (reader.Has("range")) options.Ranges = reader.Value("range");
      break;
    case TCommand::cmDiff:
      if (args.empty() || args.size() > 2) throw TBadArgument{"diff takes OLD [NEW]"};
      options.SnapshotFile = args[0];
      // Without a second file NewSnapshotFile stays empty, and that is what makes the link
      // required further down, unless a project is named.
      if (args.size() == 2) options.NewSnapshotFile = args[1];
      if (reader.Has("project")) options.Project = reader.Value("project");
      if (reader.Has("range")) options.Ranges = reader.Value("range");
      break;
    case TCommand::cmMapExport:
    case TCommand::cmMapImport:
      expect(2, "PROJECT CSV");
      options.Project = args[0];
      options.CsvFile = args[1];
      break;
    case TCommand::cmConfigRead:
      expect(4, "FILE FUNC ADDR COUNT");
      ReadConfigRead(reader, args, options);
      break;
    case TCommand::cmScan:
      expect(2, "FROM TO");
      ReadScan(reader, args, options);
      break;
    case TCommand::cmPing:
      expect(0, "no arguments");
      if (reader.Has("count"))
        options.PingCount = Number(reader.Value("count"), 1, INT32_MAX, "count");
      break;
    case TCommand::cmIdent:
      expect(0, "no arguments");
      ReadIdent(reader, options);
      break;
    case TCommand::cmDiag:
      if (args.empty() || args.size() > 2) throw TBadArgument{"diag takes SUB [DATA]"};
      options.SubFunction = Word16(args[0], "sub-function");
      if (args.size() == 2) options.Data = Word16(args[1], "data");
      break;
    case TCommand::cmServerId:
      expect(0, "no arguments");
      break;
    case TCommand::cmMaskWrite:
      expect(3, "ADDR AND OR");
      options.Address = Word16(args[0], "address");
      options.MaskAnd = Word16(args[1], "AND mask");
      options.MaskOr = Word16(args[2], "OR mask");
      break;
    case TCommand::cmReadWrite:
      ReadReadWrite(args, options);
      break;
    case TCommand::cmScanRanges:
      expect(3, "FUNC FROM TO");
      ReadScanRanges(args, options);
      break;
  }
  // Stands after the switch because scan and ping share the option; other commands were refused it
  // by their option sets.
  if (reader.Has("ping-func")) {
    // The list's entries: 00h to 04h, then 08h.
    const std::int32_t function = Number(reader.Value("ping-func"), 0, 8, "ping function");
    if (function > 4 && function != 8)
      throw TBadArgument{"ping function '" + reader.Value("ping-func") + "' is not 0 to 4 or 8"};
    // Stores a position in that list: functions 0 to 4 are their own positions, and 8 comes next,
    // at 5.
    options.PingFunction = function == 8 ? 5 : function;
  }
  options.Json = reader.Has("json");
  // A project may name the link; two snapshots need none.
  const bool projectLink = !options.Project.empty();
  // Makes only -l optional. Any other link option that was given is still read and checked by
  // ReadLink.
  const bool noLink = (options.Command == TCommand::cmDiff && !options.NewSnapshotFile.empty()) ||
                      options.Command == TCommand::cmMapExport ||
                      options.Command == TCommand::cmMapImport;
  // Must come after the switch, which fills the Project and NewSnapshotFile that decide whether
  // the link may be left out.
  options.Link = ReadLink(reader, projectLink || noLink);
  // Records which settings were typed, because the values alone do not show it: "--speed 9600" and
  // no --speed give the same SpeedIndex, but only the first should win over a project's [link].
  for (const std::string_view option : kProjectLinkOptions) {
    if (reader.Has(std::string(option))) options.LinkGiven.insert(std::string(option));
  }
  // Needs the address that ReadLink has just stored. Only scan accepts --detect, and it names no
  // project, so -l was certainly given.
  if (options.Detect && !ParseLinkAddress(options.Link.Address).Serial)
    throw TBadArgument{"--detect goes with a serial line"};
  return options;
}

}  // namespace

// Help and version are answered before ReadCommand, so "--help" works without a command or a link,
// and help wins when both are given. Split runs earlier, though: an unknown option or a missing
// value is reported even beside --help.
TParseResult ParseCommandLine(const std::vector<std::string>& arguments) {
  try {
    const TReader reader(Split(arguments));
    if (reader.Has("help")) return THelpRequest{};
    if (reader.Has("version")) return TVersionRequest{};
    return ReadCommand(reader);
  } catch (const TBadArgument& bad) {
    return TUsageError{bad.Reason};
  }
}

// Only the speeds and the default speed come from the code. The other limits and defaults in the
// text, such as 1 to 99 for --in-flight, are typed by hand and have to be changed together with
// the checks above.
std::string UsageText() {
  return R"(Usage: vorbel-cli [LINK OPTIONS] COMMAND [ARGUMENTS]

The Modbus master of Vorbel on the command line: one device over Modbus TCP or a serial
line (RTU or ASCII). Numbers are decimal, or hexadecimal after "$", "x" or "0x".

Link options:
  -l, --link TEXT     the link as typed into the address field: HOST, HOST:PORT,
                      [IPv6]:PORT, COMn or a /dev path (required)
  -d, --device ID     the device identifier, 0 to 255 (default 1)
)" + SpeedEntry() +
         R"(      --parity P      none, odd, even, mark or space (default none)
      --ascii         Modbus ASCII instead of RTU
      --no-crc        serial frames without a check sum
      --data-bits 7|8 data bits of a serial line (default 8)
      --stop-bits 1|2 stop bits of a serial line (default 1)
      --echo          the serial line echoes each request (an RS-485 adapter that hears
                      itself): the echo is skipped
      --framing F     frames to a host: tcp (Modbus TCP, default), rtu-tcp or ascii-tcp
                      (the serial framings in a TCP stream, as gateways carry them), udp
      --in-flight N   requests out at a time to a host, 1 to 99 (default 1 for rtu-tcp and
                      ascii-tcp, no limit for tcp and udp)
      --timeout MS    answer time-out in milliseconds (default 300)
      --attempts N    transmissions of one request, 1 to 10 (default 5)
      --trace         every frame sent and received to standard error, as the traffic
                      monitor shows it
      --capture FILE  every frame to FILE, a pcapng capture that Wireshark reads
      --tls           Modbus/TCP Security: the host link inside TLS 1.2 or later (port
                      802 when the link names none); not with udp
      --ca FILE       the CA certificates (PEM) that the server's certificate must come
                      from; it must also name the host as typed (default: the system's
                      trusted CAs)
      --cert FILE     a client certificate (PEM), for a server that asks for one
      --key FILE      its private key (PEM, not encrypted); both or neither
  -h, --help          this text
      --version       the version

Commands:
  read FUNC ADDR COUNT [--format F] [--addr-format bin|dec|hex|dec1|ref]
       [--period MS --polls N] [--quiet] [--csv FILE|- [--rotate day|BYTES]]
      reads COUNT items from ADDR with function 1 to 4, 112 to a request; prints the
      address, a tab and the value of each entry received (hex addresses and word
      values unless told); --polls repeats the read N times, one period apart (0: back
      to back), each poll followed by an empty line; --quiet prints only a summary.
      F is bin, word, int or hex (one register), or a value over registers, printed
      at its first address: u32-O, i32-O, f32-O, hex32-O, u64-O, i64-O, f64-O with
      the byte order O on the wire, abcd (big-endian), cdab (word swap), badc (byte
      swap) or dcba (little-endian); str-hi, str-lo (the range as one string, high or
      low byte first); bcd. dec1 counts addresses from 1; ref is 0xxxx coils, 1xxxx
      inputs, 3xxxx input registers, 4xxxx holding registers. --csv writes a CSV row
      per poll to FILE (- for standard output, which then holds nothing else): UTC
      time, device, function, outcome (ok, time-out, exception XX, stale), response
      time in ms, a column per value named by its address; --rotate starts a new
      file each UTC day or before the file would pass BYTES
  write FUNC ADDR VALUE [--format F] | write 5 ADDR on|off | write 15 ADDR BITS...
      writes with function 5, 6, 15 or 16; prints the echo of 6. For 6 and 16 VALUE is
      one 16-bit word, 0 to 65535 or -32768 to -1, or with --format (16: any format of
      read, 6: bcd) the value in that format, all its registers in one request. 5 sets
      a coil with FF00h or 0000h; 15 writes the coils BITS, runs of 0 and 1 such as
      1011, packed eight to a byte. --coil-words sends 5 and 15 as the write dialog's
      16-coils-per-entry view does: VALUE as a word, and a word per coil
  send HEX...
      sends the bytes as typed in the console (device address first, no check sum) and
      prints the lines that go out ("-> ") and come back ("<- ")
  config-write FILE [--single] [--per-coil]
      writes a configuration file to the device, by runs (15, 16) or one register at a
      time (5, 6), and waits for every write; --per-coil takes a key of sections 1
      and 2 as one coil (0 off, else on), sent as standard coils: packed bits (15) or
      FF00h/0000h (5), rather than 16 coils to a key
  config-read FILE FUNC ADDR COUNT [--nonzero] [--per-coil]
      reads up to 112 registers into a configuration file; --nonzero leaves out zeros;
      --per-coil writes a key per coil or input (functions 1 and 2), 0 or 1
  scan FROM TO [--ping-func K] [--detect [--speeds LIST] [--parities LIST]]
      pings every identifier from FROM to TO and prints those that answer, an
      exception reply too (not a gateway's 0Ah or 0Bh); --detect tries the serial
      settings in turn (all speeds, slowest first, and none,even,odd unless told; lists
      separated by commas), shows each on standard error, and stops at the first
      where a device answers, printed as "settings SPEED PARITY" before the devices
  ping [--count N] [--ping-func K]
      pings the device N times (default 1); the ping function K is 3 (default), 1, 2
      or 4, a read of one item at address 0 with that function, 8, diagnostics 00h,
      or 0, the single byte 00h. An exception reply proves that the device is there
  ident [--level basic|regular|extended]
      reads the device identification (2Bh/0Eh, basic unless told), as many requests
      as the device needs, and prints a NAME<TAB>VALUE line per object
  diag SUB [DATA]
      diagnostics (08h) with the sub-function and its data word (default 0); prints the
      word that comes back, in hexadecimal and decimal
  server-id
      report server id (11h); prints the bytes of the answer after its byte count
  mask-write ADDR AND OR
      mask write register (16h): the register becomes (value AND AND) OR (OR AND NOT AND)
  read-write RADDR RCOUNT WADDR VALUES...
      read/write multiple registers (17h): writes the VALUES from WADDR (121 at most),
      then reads RCOUNT registers (125 at most) from RADDR, printed as read prints them
  scan-ranges FUNC FROM TO
      finds which addresses from FROM to TO exist for the read function FUNC (1 to 4),
      splitting the reads that a device refuses with exception 02h; prints a FIRST-LAST
      line per range, in hexadecimal
  run PROJECT [--json] [--junit FILE]
      runs the checks of a project file and prints a line per check (--json: a JSON
      document); --junit writes a JUnit XML report too. The project's [link] is used
      where no link option is given. Exit 0 all passed, 1 one failed, 2 a bad project
  config-write FILE --dry-run | --verify [--project PROJECT]
      --dry-run reads the device and prints each register that would change, writing
      nothing; --verify writes, reads back, and prints each run refused and each
      register that did not take its value (names from the project's map)
  snapshot PROJECT FILE [--range F:A-B,...]
      reads every tab range of the project (or the ranges) into FILE, a configuration
      file of every register
  diff OLD [NEW] [--project PROJECT] [--range F:A-B,...]
      prints each register that differs between two snapshots, or between OLD and the
      device now, with its name and value in the project's map
  map-export PROJECT CSV | map-import PROJECT CSV
      writes the project's register map as CSV (address, name, type, unit, scale,
      offset, access, enum, bits; addresses such as 40001), or replaces the map of
      the project file with the one read from CSV; no link is opened

--json, with read, send, scan and ping, prints one JSON object per line in place of
the lines above: a read's values with the time and response time of their answers;
each answer or time-out of send, scan and ping with its device, time, response time,
outcome, summary and bytes.

Device 0 on a serial line is a broadcast, which no device answers: a write is done
when it was sent (write prints "broadcast ADDR=VALUE"), a read or a ping fails.

Exit status: 0 when every request was answered properly, 1 on a device or link failure
(the lines of the error page go to standard error) or when standard output cannot be
written, 2 on a usage error.
)";
}

}  // namespace vorbel::cli
