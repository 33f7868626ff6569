/*
 * Checks how text typed as a link address becomes a serial port or a TCP host and port, and how
 * serial devices are found and listed. The address table goes through the parser alone, which
 * splits the text but does not judge the port; the number rules are tested apart from it. The
 * device listing works on a device tree built in a temporary folder, so the result does not depend
 * on the machine's own ports.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <utility>

#include "links/unit_com_ports.h"
#include "links/unit_link_address.h"
#include "support/temp_folder.h"

namespace vorbel {
namespace {

// For a serial row Host holds the whole text unchanged and Port is empty.
struct TAddressRow {
  const char* Text;
  bool Serial;
  const char* Host;
  const char* Port;
};

class LinkAddress : public ::testing::TestWithParam<TAddressRow> {};

TEST_P(LinkAddress, IsReadAsTheOperatorMeantIt) {
  const TAddressRow& row = GetParam();
  const TLinkAddress address = ParseLinkAddress(row.Text);
  EXPECT_EQ(address.Serial, row.Serial);
  // The parser and the standalone predicate must agree on every row, or callers using one would
  // treat an address differently from callers using the other.
  EXPECT_EQ(address.Serial, IsSerialAddress(row.Text));
  EXPECT_EQ(address.Host, row.Host);
  EXPECT_EQ(address.Port, row.Port);
}

// COM needs something number-like after it, so "COM" and "COM3a" are hosts. Port 502 is filled in
// only when no colon follows the host: "plc.local:" keeps an empty port. Colons inside brackets do
// not split, so "[fe80::1]" still gets 502.
INSTANTIATE_TEST_SUITE_P(
    Addresses, LinkAddress,
    ::testing::Values(
        TAddressRow{"COM3", true, "COM3", ""}, TAddressRow{"com3", true, "com3", ""},
        TAddressRow{"Com 3", true, "Com 3", ""}, TAddressRow{"COM0", true, "COM0", ""},
        TAddressRow{"COM$1F", true, "COM$1F", ""},
        TAddressRow{"/dev/ttyUSB0", true, "/dev/ttyUSB0", ""},
        TAddressRow{"/dev/pts/7", true, "/dev/pts/7", ""},
        TAddressRow{"/dev/serial/by-id/usb-FTDI_FT232R-if00-port0", true,
                    "/dev/serial/by-id/usb-FTDI_FT232R-if00-port0", ""},
        TAddressRow{"/run/vorbel/ttyV0", true, "/run/vorbel/ttyV0", ""},
        TAddressRow{"/home/anna/ttyV0", true, "/home/anna/ttyV0", ""},
        TAddressRow{"~/ttyV0", true, "~/ttyV0", ""}, TAddressRow{"~plc", false, "~plc", "502"},
        TAddressRow{"COM", false, "COM", "502"}, TAddressRow{"COMx", false, "COMx", "502"},
        TAddressRow{"COM3a", false, "COM3a", "502"}, TAddressRow{"", false, "", "502"},
        TAddressRow{"192.168.0.7", false, "192.168.0.7", "502"},
        TAddressRow{"plc.local:1502", false, "plc.local", "1502"},
        TAddressRow{"plc.local:", false, "plc.local", ""},
        TAddressRow{"plc:abc", false, "plc", "abc"},
        TAddressRow{"[::1]:1502", false, "[::1]", "1502"},
        TAddressRow{"[fe80::1]", false, "[fe80::1]", "502"}));

TEST(TcpPort, IsADecimalNumberFrom1To65535) {
  const std::pair<const char*, std::optional<std::uint16_t>> rows[] = {
      {"502", 502},           {" 1502 ", 1502},     {"1", 1},
      {"65535", 65535},       {"0", std::nullopt},  {"65536", std::nullopt},
      {"", std::nullopt},     {" ", std::nullopt},  {"abc", std::nullopt},
      {"5 02", std::nullopt}, {"-1", std::nullopt}, {"0x1F6", std::nullopt},
  };
  // Spaces are dropped at the ends only: " 1502 " gives 1502, while "5 02" gives no value.
  for (const auto& [text, port] : rows)
    EXPECT_EQ(TcpPortNumber(text), port) << "'" << text << "'";
  EXPECT_EQ(StripIpv6Brackets("[::1]"), "::1");
  EXPECT_EQ(StripIpv6Brackets("[]"), "");
  EXPECT_EQ(StripIpv6Brackets("plc"), "plc");
}

TEST(NextToken, WalksANulSeparatedTable) {
  // The explicit length keeps the embedded NULs; without it the string would end after ttyS0. It
  // counts 10 + 1 + 12 + 1 + 1 = 25.
  const std::string table("/dev/ttyS0\0/dev/ttyUSB0\0\0", 25);
  std::size_t position = 1;
  EXPECT_EQ(NextToken(table, position), "/dev/ttyS0");
  EXPECT_EQ(NextToken(table, position), "/dev/ttyUSB0");
  EXPECT_EQ(NextToken(table, position), "");
  position = 100;
  EXPECT_EQ(NextToken(table, position), "");
  // Positions count from 1, so 0 throws, while a position past the end just yields an empty token.
  position = 0;
  EXPECT_THROW(NextToken(table, position), std::out_of_range);
}

TEST(ListComPorts, ListsRealSerialDevicesInNaturalOrder) {
  const test::TTempFolder root;
  const std::filesystem::path dev = root.File("dev");
  const std::filesystem::path sys = root.File("sys");
  // The names are out of order on purpose, and tty1, ttyprintk and null must not be listed.
  for (const char* name : {"ttyS0", "ttyS1", "ttyS10", "ttyS2", "ttyUSB1", "ttyUSB0", "ttyACM0",
                           "tty1", "ttyprintk", "rfcomm0", "null"}) {
    std::filesystem::create_directories(dev);
    std::ofstream(dev / name).put('\n');
  }
  // ttyS1 has no UART behind it.
  for (const auto& [name, type] : {std::pair{"ttyS0", "4"}, std::pair{"ttyS1", "0"},
                                   std::pair{"ttyS2", "4"}, std::pair{"ttyS10", "4"}}) {
    std::filesystem::create_directories(sys / name);
    std::ofstream(sys / name / "type") << type << "\n";
  }
  // The stable names of udev come after the kernel's, in name order.
  std::filesystem::create_directories(dev / "serial" / "by-id");
  for (const char* name : {"usb-FTDI_FT232R_A10K5-if00-port0", "usb-1a86_USB_Serial-if00-port0"})
    std::ofstream(dev / "serial" / "by-id" / name).put('\n');
  const std::string d = dev.string() + "/";
  const std::string byId = d + "serial/by-id/";
  // Natural order puts ttyS2 before ttyS10. The USB, ACM and rfcomm devices have no type file
  // under sys and are still listed.
  EXPECT_EQ(ListComPorts(SerialDeviceTable(dev.string(), sys.string()), d),
            (std::vector<std::string>{d + "rfcomm0", d + "ttyACM0", d + "ttyS0", d + "ttyS2",
                                      d + "ttyS10", d + "ttyUSB0", d + "ttyUSB1",
                                      byId + "usb-1a86_USB_Serial-if00-port0",
                                      byId + "usb-FTDI_FT232R_A10K5-if00-port0"}));
  // The second argument is a prefix of the full path, so the by-id names drop out here too.
  EXPECT_EQ(ListComPorts(SerialDeviceTable(dev.string(), sys.string()), d + "ttyUSB"),
            (std::vector<std::string>{d + "ttyUSB0", d + "ttyUSB1"}));
}

}  // namespace
}  // namespace vorbel
