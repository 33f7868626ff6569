// The configurator page through the whole path against a pymodbus device over TCP and over an
// RTU pty pair: the example configuration file written to the device, with multiple writes and
// with single writes, then read back into new files whose bytes are compared with the file as it
// must be written; and the read that asks for more than 112 registers.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "engine/unit_messages.h"
#include "links_test_support.h"
#include "pymodbus_device.h"
#include "support/main_form_rig.h"

namespace vorbel {
namespace {

using test::kWait;
using test::TDeviceOptions;
using test::TMainFormRig;
using test::TPeerFraming;
using test::TPymodbusDevice;

// The device's configuration area beyond the 100 registers of the test slave starts blank.
constexpr int kDeviceRegisters = 256;

const std::string kExample = "[3]\r\n100=1\r\n101=500\r\n102=0\r\n200=7\r\n";
const std::string kCreated = "Файл конфигурации создан\r\n";

void WriteBytes(const std::string& name, const std::string& bytes) {
  std::ofstream(std::filesystem::path(name), std::ios::binary) << bytes;
}

std::string ReadBytes(const std::string& name) {
  std::ifstream in(std::filesystem::path(name), std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class ConfiguratorOnDevice : public ::testing::Test {
 protected:
  void Open(TPeerFraming framing) {
    Device = std::make_unique<TPymodbusDevice>(
        framing, TDeviceOptions{.Ids = {}, .Registers = kDeviceRegisters});
    // A loaded machine must not make the queue repeat a write.
    Rig.View.SetText(TControl::TimeOutEdit, "1000");
    ASSERT_TRUE(Rig.OpenLink(Device->Address(), framing, kWait)) << Device->Address();
  }

  // A file beside the designed configuration file, in the program's folder.
  std::string FileNamed(const std::string& name) const {
    return (std::filesystem::path(Rig.View.Text(TControl::ConfigFileEdit1)).parent_path() / name)
        .string();
  }

  // The configurator's boxes open once the answer's handling has returned.
  bool WaitForBoxes(std::size_t count) {
    return Rig.WaitFor([&] { return Rig.View.Boxes.size() >= count; }, kWait);
  }

  // Fills "Подготовка файла конфигурации" with holding registers, the address typed in the
  // field's designed hexadecimal and the count in decimal, and clicks "Прочитать в файл".
  void ReadIntoFile(const std::string& name, const std::string& startHex, const std::string& count,
                    bool nonzeroOnly) {
    Rig.View.SetText(TControl::ConfigFileEdit2, name);
    Rig.View.SetItemIndex(TControl::ConfigFuncBox, 2);
    Rig.View.SetText(TControl::ConfigAddrEdit, startHex);
    Rig.View.SetText(TControl::ConfigCntEdit, count);
    Rig.View.SetChecked(TControl::NonzeroCheckBox, nonzeroOnly);
    Rig.Form->Configurator().BitBtn2Click();
  }

  void ExpectCleanExchanges(std::int64_t sent) {
    EXPECT_EQ(Rig.Que().Sent(), sent);
    EXPECT_EQ(Rig.Que().Repeats(), 0);
    EXPECT_EQ(Rig.Que().TimeOuts(), 0);
    EXPECT_EQ(Rig.Que().UnDef(), 0);
    EXPECT_TRUE(Rig.View.ErrorLines.empty()) << Rig.View.ErrorLines.front();
    EXPECT_TRUE(Rig.View.PlainErrorLines.empty()) << Rig.View.PlainErrorLines.front();
  }

  // The link is closed before its device stops.
  std::unique_ptr<TPymodbusDevice> Device;
  TMainFormRig Rig;
};

struct TWriteRow {
  const char* Name;
  TPeerFraming Framing;
  bool SingleWrites;  // "Записывать по одному регистру (05h, 06h)"
  int Requests;       // 10h for each run, or 06h for each register
};

void PrintTo(const TWriteRow& row, std::ostream* out) {
  *out << row.Name;
}

class WriteExampleAndReadBack : public ConfiguratorOnDevice,
                                public ::testing::WithParamInterface<TWriteRow> {};

TEST_P(WriteExampleAndReadBack, FilesReadBackHoldWhatWasWritten) {
  Open(GetParam().Framing);
  WriteBytes(Rig.View.Text(TControl::ConfigFileEdit1), kExample);
  Rig.View.SetChecked(TControl::CheckBox2, GetParam().SingleWrites);
  Rig.Form->Configurator().BitBtn1Click();
  EXPECT_EQ(Rig.Que().QueuedCount(), static_cast<std::size_t>(GetParam().Requests));
  ASSERT_TRUE(Rig.WaitIdle(kWait));
  ExpectCleanExchanges(GetParam().Requests);
  // The device answered every write, and one box says so.
  ASSERT_TRUE(WaitForBoxes(1));
  ASSERT_EQ(Rig.View.Boxes.size(), 1U);
  EXPECT_EQ(Rig.View.Boxes[0].Kind, test::TBoxKind::bkMessage);
  EXPECT_EQ(Rig.View.Boxes[0].Text, MessageText(msg::ConfigWritesAnswered));

  // The example's span, 64h to C8h: only the registers written are not 0, so without the zero
  // line the file is the example itself.
  const std::string nonzero = FileNamed("не равные 0.txt");
  ReadIntoFile(nonzero, "64", "101", true);
  ASSERT_TRUE(Rig.WaitIdle(kWait));
  EXPECT_EQ(ReadBytes(nonzero), "[3]\r\n100=1\r\n101=500\r\n200=7\r\n");

  // Every register of the span, in the order of the answer: nothing else was written.
  const std::string all = FileNamed("all.txt");
  ReadIntoFile(all, "64", "101", false);
  ASSERT_TRUE(Rig.WaitIdle(kWait));
  std::string expected = "[3]\r\n100=1\r\n101=500\r\n102=0\r\n";
  for (int address = 103; address < 200; ++address)
    expected += std::to_string(address) + "=0\r\n";
  expected += "200=7\r\n";
  EXPECT_EQ(ReadBytes(all), expected);

  ExpectCleanExchanges(GetParam().Requests + 2);
  ASSERT_TRUE(WaitForBoxes(3));
  ASSERT_EQ(Rig.View.Boxes.size(), 3U);
  EXPECT_EQ(Rig.View.Boxes[1].Kind, test::TBoxKind::bkMessage);
  EXPECT_EQ(Rig.View.Boxes[1].Text, kCreated + nonzero);
  EXPECT_EQ(Rig.View.Boxes[2].Text, kCreated + all);
}

// While the box that tells of the file is open, its event loop runs the window: the link goes
// on, and a request sent meanwhile is answered with no time-out.
class BoxOfTheRead : public ConfiguratorOnDevice,
                     public ::testing::WithParamInterface<TPeerFraming> {};

TEST_P(BoxOfTheRead, LeavesTheLinkWorkingWhileItIsOpen) {
  Open(GetParam());
  bool doneMeanwhile = false;
  std::int64_t timeOutsMeanwhile = -1;
  Rig.View.WhileBoxOpen = [&](const test::TBox&) {
    Rig.Que().Enqueue({0x03, 0x00, 0x00, 0x00, 0x01}, {0x01}, 0, TReqPurpose::rpConsole);
    doneMeanwhile = Rig.WaitFor(
        [&] { return Rig.Que().QueuedCount() == 0 || Rig.Que().TimeOuts() != 0; }, kWait);
    timeOutsMeanwhile = Rig.Que().TimeOuts();
  };
  const std::string name = FileNamed("read.txt");
  ReadIntoFile(name, "0", "2", false);
  ASSERT_TRUE(WaitForBoxes(1));
  EXPECT_TRUE(doneMeanwhile);
  EXPECT_EQ(timeOutsMeanwhile, 0);
  ASSERT_EQ(Rig.View.Boxes.size(), 1U);
  EXPECT_EQ(Rig.View.Boxes[0].Text, kCreated + name);
  ASSERT_FALSE(Rig.View.ConsoleLines.empty());
  EXPECT_EQ(Rig.View.ConsoleLines.back().Text.rfind("<- 01 03 02 ", 0), 0U)
      << Rig.View.ConsoleLines.back().Text;
  ExpectCleanExchanges(2);
}

INSTANTIATE_TEST_SUITE_P(Links, BoxOfTheRead,
                         ::testing::Values(TPeerFraming::pfTcp, TPeerFraming::pfRtu),
                         [](const ::testing::TestParamInfo<TPeerFraming>& row) {
                           return row.param == TPeerFraming::pfTcp ? "Tcp" : "Rtu";
                         });

INSTANTIATE_TEST_SUITE_P(
    Links, WriteExampleAndReadBack,
    ::testing::Values(TWriteRow{"TcpMultipleWrites", TPeerFraming::pfTcp, false, 2},
                      TWriteRow{"TcpSingleWrites", TPeerFraming::pfTcp, true, 4},
                      TWriteRow{"RtuMultipleWrites", TPeerFraming::pfRtu, false, 2},
                      TWriteRow{"RtuSingleWrites", TPeerFraming::pfRtu, true, 4}),
    [](const ::testing::TestParamInfo<TWriteRow>& row) { return row.param.Name; });

TEST_F(ConfiguratorOnDevice, ReadOfMoreThan112RegistersIsRefused) {
  Open(TPeerFraming::pfTcp);
  const std::string name = FileNamed("read.txt");
  ReadIntoFile(name, "0", "113", false);
  EXPECT_EQ(Rig.Que().QueuedCount(), 0U);
  ASSERT_EQ(Rig.View.Boxes.size(), 1U);
  EXPECT_EQ(Rig.View.Boxes[0].Kind, test::TBoxKind::bkMessage);
  EXPECT_EQ(Rig.View.Boxes[0].Text, "Количество регистров не может быть больше 112!");
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(name)));

  // 112 registers are one read, and the only request that went out.
  ReadIntoFile(name, "0", "112", false);
  ASSERT_TRUE(Rig.WaitIdle(kWait));
  std::string expected = "[3]\r\n";
  for (int address = 0; address < 112; ++address)
    expected +=
        std::to_string(address) + "=" +
        std::to_string(
            address < 100 ? test::TSlaveLayout::Register(static_cast<std::uint16_t>(address)) : 0) +
        "\r\n";
  EXPECT_EQ(ReadBytes(name), expected);
  ExpectCleanExchanges(1);
  ASSERT_TRUE(WaitForBoxes(2));
  ASSERT_EQ(Rig.View.Boxes.size(), 2U);
  EXPECT_EQ(Rig.View.Boxes[1].Text, kCreated + name);
}

}  // namespace
}  // namespace vorbel
