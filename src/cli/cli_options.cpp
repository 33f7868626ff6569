#include "cli/cli_options.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <map>
#include <optional>
#include <set>
#include <string_view>

#include "app/main.h"
#include "configurator/unit_configurator.h"
#include "engine/unit_messages.h"
#include "engine/unit_numbers.h"
#include "links/unit_link_address.h"
#include "registers/form_setRegVal.h"

namespace vorbel::cli {
namespace {

constexpr std::int32_t kDefaultSpeed = 9600;

struct TOptionEntry {
  std::string_view Long;
  char Short;  // 0: none
  bool TakesValue;
};

constexpr std::array<TOptionEntry, 19> kOptions{{
    {"link", 'l', true},   {"device", 'd', true}, {"speed", 0, true},     {"parity", 0, true},
    {"ascii", 0, false},   {"no-crc", 0, false},  {"timeout", 0, true},   {"attempts", 0, true},
    {"help", 'h', false},  {"version", 0, false}, {"format", 0, true},    {"addr-format", 0, true},
    {"period", 0, true},   {"polls", 0, true},    {"quiet", 0, false},    {"single", 0, false},
    {"nonzero", 0, false}, {"count", 0, true},    {"ping-func", 0, true},
}};

struct TCommandEntry {
  std::string_view Name;
  TCommand Command;
  std::set<std::string_view> Options;  // the command's own options
};

const std::array<TCommandEntry, 7>& Commands() {
  static const std::array<TCommandEntry, 7> kCommands{{
      {"read", TCommand::cmRead, {"format", "addr-format", "period", "polls", "quiet"}},
      {"write", TCommand::cmWrite, {}},
      {"send", TCommand::cmSend, {}},
      {"config-write", TCommand::cmConfigWrite, {"single"}},
      {"config-read", TCommand::cmConfigRead, {"nonzero"}},
      {"scan", TCommand::cmScan, {"ping-func"}},
      {"ping", TCommand::cmPing, {"count", "ping-func"}},
  }};
  return kCommands;
}

// Options that belong to the link and may go with any command.
const std::set<std::string_view> kLinkOptions = {"link",  "device", "speed",   "parity",
                                                 "ascii", "no-crc", "timeout", "attempts",
                                                 "help",  "version"};

const TOptionEntry* FindLong(std::string_view name) {
  for (const TOptionEntry& entry : kOptions) {
    if (entry.Long == name) return &entry;
  }
  return nullptr;
}

const TOptionEntry* FindShort(char name) {
  for (const TOptionEntry& entry : kOptions) {
    if (entry.Short != 0 && entry.Short == name) return &entry;
  }
  return nullptr;
}

std::string Lower(std::string_view text) {
  std::string lower;
  for (const char c : text)
    lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower;
}

// A failed check carries its reason out of the nested readers.
struct TBadArgument {
  std::string Reason;
};

// A number as the window's decimal fields read it, within the range.
std::int32_t Number(const std::string& text, std::int32_t low, std::int32_t high,
                    const std::string& what) {
  const std::optional<std::int32_t> value = ReadInt(text);
  if (!value || *value < low || *value > high) {
    throw TBadArgument{what + " '" + text + "' is not a number from " + std::to_string(low) +
                       " to " + std::to_string(high)};
  }
  return *value;
}

int SpeedIndex(const std::string& text) {
  std::string speeds;
  const std::optional<std::int32_t> value = ReadInt(text);
  const std::vector<std::int32_t> all = LineSpeeds();
  for (std::size_t index = 0; index < all.size(); ++index) {
    if (value && *value == all[index]) return static_cast<int>(index);
    speeds += (index == 0 ? "" : ", ") + std::to_string(all[index]);
  }
  throw TBadArgument{"speed '" + text + "' is not one of " + speeds};
}

// The help's lines stay within this width.
constexpr std::size_t kHelpWidth = 87;

// The --speed entry: every speed that the option takes, wrapped under the entry's text.
std::string SpeedEntry() {
  const std::string indent(22, ' ');
  std::vector<std::string> words;
  const std::vector<std::int32_t> speeds = LineSpeeds();
  for (std::size_t i = 0; i < speeds.size(); ++i) {
    if (i + 1 == speeds.size()) words.emplace_back("or");
    words.push_back(std::to_string(speeds[i]) + (i + 2 < speeds.size() ? "," : ""));
  }
  words.push_back("(default " + std::to_string(kDefaultSpeed) + ")");
  std::string text;
  std::string line = "      --speed N       serial speed:";
  for (const std::string& word : words) {
    if (line.size() + 1 + word.size() > kHelpWidth) {
      text += line + "\n";
      line = indent + word;
    } else {
      line += " " + word;
    }
  }
  return text + line + "\n";
}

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

struct TTokens {
  std::map<std::string, std::string> Options;  // long name -> value ("" for a flag)
  std::vector<std::string> Words;
};

bool LooksLikeOption(const std::string& word) {
  return word.size() > 1 && word[0] == '-' &&
         std::isdigit(static_cast<unsigned char>(word[1])) == 0;
}

TTokens Split(const std::vector<std::string>& arguments) {
  TTokens tokens;
  bool optionsEnded = false;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& word = arguments[i];
    if (optionsEnded || !LooksLikeOption(word)) {
      tokens.Words.push_back(word);
      continue;
    }
    if (word == "--") {
      optionsEnded = true;
      continue;
    }
    const TOptionEntry* entry = nullptr;
    std::optional<std::string> inlineValue;
    std::string shown;
    if (word.rfind("--", 0) == 0) {
      const std::size_t equals = word.find('=');
      const std::string name = word.substr(2, equals == std::string::npos ? equals : equals - 2);
      if (equals != std::string::npos) inlineValue = word.substr(equals + 1);
      entry = FindLong(name);
      shown = "--" + name;
    } else {
      entry = FindShort(word[1]);
      if (word.size() > 2) inlineValue = word.substr(2);
      shown = word.substr(0, 2);
    }
    if (entry == nullptr) throw TBadArgument{"unknown option " + shown};
    std::string value;
    if (entry->TakesValue) {
      if (inlineValue) {
        value = *inlineValue;
      } else if (i + 1 < arguments.size()) {
        value = arguments[++i];
      } else {
        throw TBadArgument{"option " + shown + " needs a value"};
      }
    } else if (inlineValue) {
      throw TBadArgument{"option " + shown + " takes no value"};
    }
    tokens.Options[std::string(entry->Long)] = value;
  }
  return tokens;
}

class TReader {
 public:
  explicit TReader(TTokens tokens) : FTokens(std::move(tokens)) {}

  bool Has(const std::string& name) const { return FTokens.Options.count(name) != 0; }
  const std::string& Value(const std::string& name) const { return FTokens.Options.at(name); }
  const std::vector<std::string>& Words() const { return FTokens.Words; }

 private:
  TTokens FTokens;
};

// The window lets the socket refuse such an address with an error box; here it is a wrong
// argument, found before anything is opened.
void CheckLinkAddress(const std::string& text) {
  const TLinkAddress address = ParseLinkAddress(text);
  if (address.Serial) return;
  if (StripIpv6Brackets(address.Host).empty())
    throw TBadArgument{"link '" + text + "' names no host"};
  if (!TcpPortNumber(address.Port))
    throw TBadArgument{"link '" + text + "' has no TCP port from 1 to 65535 after the colon"};
}

TLinkOptions ReadLink(const TReader& reader) {
  TLinkOptions link;
  if (!reader.Has("link"))
    throw TBadArgument{"the link is missing (-l HOST, HOST:PORT or a device)"};
  link.Address = reader.Value("link");
  CheckLinkAddress(link.Address);
  if (reader.Has("device"))
    link.Device = static_cast<std::uint8_t>(Number(reader.Value("device"), 0, 255, "device"));
  link.SpeedIndex =
      SpeedIndex(reader.Has("speed") ? reader.Value("speed") : std::to_string(kDefaultSpeed));
  if (reader.Has("parity")) {
    static constexpr std::array<std::string_view, 5> kParities{"none", "odd", "even", "mark",
                                                               "space"};
    link.ParityIndex = Choice<int>(reader.Value("parity"), kParities, "parity");
  }
  link.Ascii = reader.Has("ascii");
  link.NoCrc = reader.Has("no-crc");
  if (reader.Has("timeout"))
    link.TimeOut = Number(reader.Value("timeout"), 0, INT32_MAX, "time-out");
  // The attempts field of the window is a spin field from 1 to 10.
  if (reader.Has("attempts")) link.Attempts = Number(reader.Value("attempts"), 1, 10, "attempts");
  return link;
}

std::uint16_t Word16(const std::string& text, const std::string& what, std::int32_t low = 0) {
  return static_cast<std::uint16_t>(Number(text, low, 65535, what));
}

void ReadRead(const TReader& reader, const std::vector<std::string>& args, TCliOptions& options) {
  options.Function = static_cast<std::uint8_t>(Number(args[0], 1, 4, "function"));
  options.Address = Word16(args[1], "address");
  options.Count = Word16(args[2], "count", 1);
  if (reader.Has("format")) {
    static constexpr std::array<std::string_view, 4> kFormats{"bin", "word", "int", "hex"};
    options.Format = Choice<TValFormat>(reader.Value("format"), kFormats, "format");
  }
  if (reader.Has("addr-format")) {
    static constexpr std::array<std::string_view, 3> kBases{"bin", "dec", "hex"};
    options.AddrFormat = Choice<TNumBase>(reader.Value("addr-format"), kBases, "address format");
  }
  if (reader.Has("period")) options.Period = Number(reader.Value("period"), 0, INT32_MAX, "period");
  options.PollsGiven = reader.Has("polls");
  if (options.PollsGiven) options.Polls = Number(reader.Value("polls"), 1, INT32_MAX, "polls");
  options.Quiet = reader.Has("quiet");
}

void ReadWrite(const std::vector<std::string>& args, TCliOptions& options) {
  const std::int32_t function = Number(args[0], 5, 16, "function");
  if (function != 5 && function != 6 && function != 15 && function != 16)
    throw TBadArgument{"function '" + args[0] + "' is not 5, 6, 15 or 16"};
  options.Function = static_cast<std::uint8_t>(function);
  options.Address = Word16(args[1], "address");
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
  options.Text = args[0];
  options.Function = static_cast<std::uint8_t>(Number(args[1], 1, 4, "function"));
  options.Address = Word16(args[2], "address");
  // The configurator refuses a read of too many with this message; a usage error should not need
  // the device, so the count is looked at here already. A count of 0, which the configurator
  // queues, would only bring back an empty file or an exception reply.
  const std::optional<std::int32_t> count = ReadInt(args[3]);
  if (count && *count > kMaxReadCount) {
    throw TBadArgument{MessageText(msg::TooManyRegisters) + " " +
                       std::to_string(kMaxReadCount) + "!"};
  }
  options.Count = static_cast<std::uint16_t>(Number(args[3], 1, kMaxReadCount, "count"));
  options.Nonzero = reader.Has("nonzero");
}

void ReadScan(const std::vector<std::string>& args, TCliOptions& options) {
  options.ScanFrom = static_cast<std::uint8_t>(Number(args[0], 0, 255, "first identifier"));
  options.ScanTo = static_cast<std::uint8_t>(Number(args[1], 0, 255, "last identifier"));
  // The search page searches nothing for such a range and leaves its button down.
  if (options.ScanFrom >= options.ScanTo)
    throw TBadArgument{"the first identifier must be below the last"};
}

std::string Joined(const std::vector<std::string>& words) {
  std::string text;
  for (std::size_t i = 0; i < words.size(); ++i)
    text += (i == 0 ? "" : " ") + words[i];
  return text;
}

TCliOptions ReadCommand(const TReader& reader) {
  if (reader.Words().empty()) throw TBadArgument{"the command is missing"};
  const std::string& name = reader.Words()[0];
  const auto entry =
      std::find_if(Commands().begin(), Commands().end(),
                   [&](const TCommandEntry& command) { return command.Name == name; });
  if (entry == Commands().end()) throw TBadArgument{"unknown command '" + name + "'"};
  for (const TOptionEntry& option : kOptions) {
    if (reader.Has(std::string(option.Long)) && kLinkOptions.count(option.Long) == 0 &&
        entry->Options.count(option.Long) == 0) {
      throw TBadArgument{"option --" + std::string(option.Long) + " does not go with " + name};
    }
  }

  TCliOptions options;
  options.Command = entry->Command;
  const std::vector<std::string> args(reader.Words().begin() + 1, reader.Words().end());
  const auto expect = [&](std::size_t count, const char* form) {
    if (args.size() != count) throw TBadArgument{name + " takes " + form};
  };
  switch (entry->Command) {
    case TCommand::cmRead:
      expect(3, "FUNC ADDR COUNT");
      ReadRead(reader, args, options);
      break;
    case TCommand::cmWrite:
      expect(3, "FUNC ADDR VALUE");
      ReadWrite(args, options);
      break;
    case TCommand::cmSend:
      if (args.empty()) throw TBadArgument{"send takes the bytes of a request in hexadecimal"};
      options.Text = Joined(args);
      break;
    case TCommand::cmConfigWrite:
      expect(1, "FILE");
      options.Text = args[0];
      options.Single = reader.Has("single");
      break;
    case TCommand::cmConfigRead:
      expect(4, "FILE FUNC ADDR COUNT");
      ReadConfigRead(reader, args, options);
      break;
    case TCommand::cmScan:
      expect(2, "FROM TO");
      ReadScan(args, options);
      break;
    case TCommand::cmPing:
      expect(0, "no arguments");
      if (reader.Has("count"))
        options.PingCount = Number(reader.Value("count"), 1, INT32_MAX, "count");
      break;
  }
  if (reader.Has("ping-func"))
    options.PingFunction = Number(reader.Value("ping-func"), 0, 4, "ping function");
  options.Link = ReadLink(reader);
  return options;
}

}  // namespace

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
      --timeout MS    answer time-out in milliseconds (default 300)
      --attempts N    transmissions of one request, 1 to 10 (default 5)
  -h, --help          this text
      --version       the version

Commands:
  read FUNC ADDR COUNT [--format bin|word|int|hex] [--addr-format bin|dec|hex]
       [--period MS --polls N] [--quiet]
      reads COUNT items from ADDR with function 1 to 4, 112 to a request; prints the
      address, a tab and the value of each entry received (hex addresses and word
      values unless told); --polls repeats the read N times, one period apart (0: back
      to back), each poll followed by an empty line; --quiet prints only a summary
  write FUNC ADDR VALUE
      writes one coil or register with function 5, 6, 15 or 16; prints the echo of 6;
      VALUE is one 16-bit word, 0 to 65535 or -32768 to -1
  send HEX...
      sends the bytes as typed in the console (device address first, no check sum) and
      prints the lines that go out ("-> ") and come back ("<- ")
  config-write FILE [--single]
      writes a configuration file to the device, by runs (15, 16) or one register at a
      time (5, 6), and waits for every write
  config-read FILE FUNC ADDR COUNT [--nonzero]
      reads up to 112 registers into a configuration file; --nonzero leaves out zeros
  scan FROM TO [--ping-func K]
      pings every identifier from FROM to TO and prints those that answer
  ping [--count N] [--ping-func K]
      pings the device N times (default 1); the ping function K is 0 (default) or a
      read of one item at address 0 with function 1 to 4

Device 0 on a serial line is a broadcast, which no device answers: a write is done
when it was sent (write prints "broadcast ADDR=VALUE"), a read or a ping fails.

Exit status: 0 when every request was answered properly, 1 on a device or link failure
(the lines of the error page go to standard error) or when standard output cannot be
written, 2 on a usage error.
)";
}

}  // namespace vorbel::cli
