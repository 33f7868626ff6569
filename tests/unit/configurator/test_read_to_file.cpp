// Reading the device into a configuration file: the click that queues the read, the answer that
// comes back through the queue, and the file that replaces the old one.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "configurator/unit_configurator.h"
#include "configurator_rig.h"
#include "engine/unit_messages.h"

namespace vorbel::test {
namespace {

// Drives the configurator's read-to-file button on a test rig and follows one read from the form's
// fields to the file on disk. A click turns the fields into a read request in the queue, the
// device's answer is fed back through that queue, and the registers it carries replace the target
// file. The outcome appears as a box in the fake view, posted through the dispatcher, so it exists
// only once the dispatcher has run. The file name and the only-not-0 option belong to the
// configurator and not to the request, so a later accepted click changes them for reads still
// pending.
const std::string kTooMany = "Количество регистров не может быть больше 112!";

// Each test gets a rig and a temporary folder of its own. The target name is put into the field up
// front, so a test that doesn't care about the name only has to click.
class ReadToFileTest : public ::testing::Test {
 protected:
  ReadToFileTest() { R.View.SetText(TControl::ConfigFileEdit2, Target); }

  // Fills the group's fields and clicks "Прочитать в файл".
  void Click(const std::string& addr, const std::string& count, int funcItem = 2,
             bool nonzeroOnly = false) {
    // All four fields are set on each click, so a row of a table never inherits one from the row
    // before. The number bases are left alone: unless a test changes them, the address is read as
    // hex and the count as decimal, so "64" means address 100 while "10" as a count means ten.
    R.View.SetText(TControl::ConfigAddrEdit, addr);
    R.View.SetText(TControl::ConfigCntEdit, count);
    R.View.SetItemIndex(TControl::ConfigFuncBox, funcItem);
    R.View.SetChecked(TControl::NonzeroCheckBox, nonzeroOnly);
    R.Configurator.BitBtn2Click();
  }

  std::string Created(const std::string& name) const {
    return "Файл конфигурации создан\r\n" + name;
  }

  // R must stay declared before Target: members are initialised in the order of declaration, and
  // Target's initialiser asks R for its folder.
  TConfiguratorRig R;
  std::string Target = R.Folder.File("dev_config.txt");
};

TEST_F(ReadToFileTest, ClickQueuesOneReadOfTheFields) {
  // Besides the request bytes, a row gives the address again in Value. The queue keeps it beside
  // the PDU, and the keys of the file are counted from the address that was read.
  struct TRow {
    const char* Name;
    std::string Addr;
    TNumBase AddrBase;
    std::string Count;
    TNumBase CountBase;
    int FuncItem;
    std::string Pdu;
    std::int32_t Value;
  };
  // The list's items 0 to 3 give functions 01 to 04, and -1, nothing selected, gives 03. Numbers
  // are cut to 16 bits before use: 1FFFE becomes FFFE, which is 65534, and the count 65537 becomes
  // 1. That is why such a large count passes the limit of 112. Binary 1000 is a count of 8.
  const TRow rows[] = {
      {"designed bases", "64", TNumBase::nbHex, "4", TNumBase::nbDec, 2, "03 00 64 00 04", 100},
      {"decimal address", "100", TNumBase::nbDec, "112", TNumBase::nbDec, 3, "04 00 64 00 70", 100},
      {"binary count", "FFFF", TNumBase::nbHex, "1000", TNumBase::nbBin, 0, "01 FF FF 00 08",
       65535},
      {"low 16 bits", "1FFFE", TNumBase::nbHex, "65537", TNumBase::nbDec, 1, "02 FF FE 00 01",
       65534},
      {"unreadable texts count as 0", "xyz", TNumBase::nbHex, "", TNumBase::nbDec, 2,
       "03 00 00 00 00", 0},
      {"nothing selected reads holding registers", "0", TNumBase::nbHex, "1", TNumBase::nbDec, -1,
       "03 00 00 00 01", 0},
  };
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Name);
    // Without this the requests of earlier rows would still be queued, and both the size check and
    // the look at entry 0 would concern the wrong click.
    R.Rig.Que.Clear();
    R.View.SetBase(TControl::ConfigAddrEdit, row.AddrBase);
    R.View.SetBase(TControl::ConfigCntEdit, row.CountBase);
    Click(row.Addr, row.Count, row.FuncItem);
    ASSERT_EQ(R.Rig.Que.Requests().size(), 1u);
    const TPack& pack = R.Rig.Que.Requests()[0];
    EXPECT_EQ(Hex(pack.Pdu), row.Pdu);
    EXPECT_EQ(pack.Value, row.Value);
    EXPECT_EQ(pack.Purpose, TReqPurpose::rpConfigRead);
    EXPECT_EQ(pack.Addr, TBytes{0x11});
  }
  EXPECT_TRUE(R.View.Boxes.empty());
}

TEST_F(ReadToFileTest, CountAbove112IsRefusedWithTheMessage) {
  // 113 is the first count over the limit. -1 is refused as too large and not taken for a small
  // number: its low 16 bits are 65535.
  for (const char* count : {"113", "65535", "-1"}) {
    SCOPED_TRACE(count);
    R.View.Boxes.clear();
    Click("0", count);
    EXPECT_EQ(R.Rig.Que.QueuedCount(), 0u);
    ASSERT_EQ(R.View.Boxes.size(), 1u);
    EXPECT_EQ(R.View.Boxes[0].Kind, TBoxKind::bkMessage);
    EXPECT_EQ(R.View.Boxes[0].Text, kTooMany);
  }
  // A refused click leaves the options of the read still pending as they were.
  Click("0", "112", 2, true);
  R.View.SetText(TControl::ConfigFileEdit2, R.Folder.File("other.txt"));
  Click("0", "113", 2, false);
  // False here means that only registers other than 0 are written, as the accepted click asked.
  EXPECT_FALSE(R.Configurator.WriteAll());
  EXPECT_EQ(R.Configurator.ReadFileName(), Target);
}

TEST_F(ReadToFileTest, AnswerBecomesTheFileWithOrWithoutZeros) {
  struct TRow {
    bool NonzeroOnly;
    std::string Bytes;
  };
  const TRow rows[] = {
      {false, "[3]\r\n100=1\r\n101=500\r\n102=0\r\n103=7\r\n"},
      {true, "[3]\r\n100=1\r\n101=500\r\n103=7\r\n"},
  };
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.NonzeroOnly ? "only not 0" : "all");
    R.View.Boxes.clear();
    Click("64", "4", 2, row.NonzeroOnly);
    // Four words, high byte first: 1, 01F4 which is 500, 0, and 7. They belong to addresses 100 to
    // 103, since the field's "64" is hex.
    R.AnswerNext({0x00, 0x01, 0x01, 0xF4, 0x00, 0x00, 0x00, 0x07});
    EXPECT_EQ(ReadBytes(Target), row.Bytes);
    ASSERT_EQ(R.View.Boxes.size(), 1u);
    EXPECT_EQ(R.View.Boxes[0].Kind, TBoxKind::bkMessage);
    EXPECT_EQ(R.View.Boxes[0].Text, Created(Target));
    EXPECT_EQ(R.Rig.Que.QueuedCount(), 0u);
  }
  // The last row left out zeros, yet register 102 is still in the groups with its 0. The option
  // filters what goes into the file, not what is kept in memory.
  EXPECT_EQ(R.Configurator.Groups(),
            (std::vector<TConfigGroup>{{3, {{100, 1}, {101, 500}, {102, 0}, {103, 7}}}}));
  // The target is the only name in the folder, so writing it must leave no helper file behind.
  EXPECT_EQ(R.Folder.Names(), std::vector<std::string>{"dev_config.txt"});
}

// The answer CD 01 to a read of ten coils from 20: coils 20, 22, 23, 26, 27 and 28 are on.
TEST_F(ReadToFileTest, AKeyPerCoilOrAsTheDesignedWords) {
  struct TRow {
    const char* Name;
    int FuncItem;
    bool CoilBits;
    bool NonzeroOnly;
    TBytes Data;
    std::string Bytes;
  };
  // In the bit layout the lowest bit of a byte is the first coil: CD is 11001101, so 20 is on, 21
  // off, 22 and 23 on, 24 and 25 off, 26 and 27 on, and 01 then gives 28 on and 29 off. In the
  // word layout the same two bytes are one value, CD01 hex or 52481, under the first address. The
  // layout has no effect on registers.
  const TRow rows[] = {
      {"a key per coil",
       0,
       true,
       false,
       {0xCD, 0x01},
       "[1]\r\n20=1\r\n21=0\r\n22=1\r\n23=1\r\n24=0\r\n25=0\r\n26=1\r\n27=1\r\n28=1\r\n"
       "29=0\r\n"},
      {"a key per input, only those on",
       1,
       true,
       true,
       {0xCD, 0x01},
       "[2]\r\n20=1\r\n22=1\r\n23=1\r\n26=1\r\n27=1\r\n28=1\r\n"},
      {"the designed 16 coils to a key", 0, false, false, {0xCD, 0x01}, "[1]\r\n20=52481\r\n"},
      {"registers are words in either layout",
       2,
       true,
       false,
       {0xCD, 0x01, 0x00, 0x02},
       "[3]\r\n20=52481\r\n21=2\r\n"},
  };
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Name);
    R.View.Boxes.clear();
    R.View.SetChecked(TControl::CoilBitsBox2, row.CoilBits);
    // "14" is hex for address 20. The register row asks for 2 where the others ask for 10, because
    // the count has to match the four data bytes of its answer.
    Click("14", row.FuncItem == 2 ? "2" : "10", row.FuncItem, row.NonzeroOnly);
    R.AnswerNext(row.Data);
    EXPECT_EQ(ReadBytes(Target), row.Bytes);
    ASSERT_EQ(R.View.Boxes.size(), 1u);
    EXPECT_EQ(R.View.Boxes[0].Text, Created(Target));
  }
}

TEST_F(ReadToFileTest, FileIsWrittenAnewEveryTime) {
  struct TRow {
    const char* Name;
    int FuncItem;
    const char* Count;
    bool NonzeroOnly;
    TBytes Data;
    std::string Bytes;
  };
  // 1234 hex is 4660 and ABCD hex is 43981. In the row where both registers are 0 and zeros are
  // left out, not even the section header is written: the file is there but empty, and the box
  // still reports it as created.
  const TRow rows[] = {
      // the old file's keys never stay, whatever was in it
      {"input registers", 3, "1", false, {0x12, 0x34}, "[4]\r\n0=4660\r\n"},
      {"zeros only with only not 0", 2, "2", true, {0x00, 0x00, 0x00, 0x00}, ""},
      // sixteen coils are one key, the first data byte high
      {"sixteen coils", 0, "16", false, {0xAB, 0xCD}, "[1]\r\n0=43981\r\n"},
  };
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Name);
    // The old content has a key 1 and a section that no read produces. If the new values were
    // merged into the file, both would show up in the comparison.
    WriteBytes(Target, "[3]\r\n0=1\r\n1=2\r\n[main]\r\nLastAddr=COM1\r\n");
    R.View.Boxes.clear();
    Click("0", row.Count, row.FuncItem, row.NonzeroOnly);
    R.AnswerNext(row.Data);
    EXPECT_EQ(ReadBytes(Target), row.Bytes);
    ASSERT_EQ(R.View.Boxes.size(), 1u);
    EXPECT_EQ(R.View.Boxes[0].Text, Created(Target));
  }
}

// A read that delivers no registers leaves the earlier file as it was, and tells of no file:
// answers that do not fit the read wait on until it is given up, the others end it at once.
TEST_F(ReadToFileTest, AReadThatDeliversNothingLeavesTheEarlierFile) {
  struct TRow {
    const char* Name;
    TBytes Body;  // the answer to a read of two holding registers
  };
  const TRow rows[] = {
      {"no byte count", {0x01, 0x03}},
      {"byte count of one register", {0x01, 0x03, 0x02, 0x00, 0x01}},
      {"data shorter than the byte count", {0x01, 0x03, 0x04, 0x00, 0x01}},
      {"exception reply", {0x01, 0x83, 0x02}},
      {"another device", {0x02, 0x03, 0x04, 0x00, 0x01, 0x00, 0x02}},
      {"another device, 83h", {0x02, 0x83, 0x02}},
  };
  const std::string earlier = "[3]\r\n0=1\r\n1=2\r\n";
  // With a single attempt, a read whose answer didn't fit is dropped at its timeout and not sent
  // again, so one more tick is enough to empty the queue.
  R.Rig.Timing.MaxAttempts = 1;
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Name);
    WriteBytes(Target, earlier);
    Click("0", "2");
    const std::optional<TBytes> frame = R.Rig.Que.SendTick();
    ASSERT_TRUE(frame.has_value());
    // The first two bytes of a Modbus TCP frame are the transaction id, high byte first. The
    // answer repeats the id of this request, so that it is the body that gets judged and not a
    // wrong id.
    const auto transId = static_cast<std::uint16_t>(((*frame)[0] << 8) | (*frame)[1]);
    R.Rig.Que.HandleAnswer(testing::TcpFrame(transId, row.Body));
    // Time passes the answer timeout, and the tick after it gives up a read that is still waiting.
    // Pending work is then run as well, because a box that had only been posted would otherwise go
    // unseen by the check below.
    R.Rig.Clock.Advance(301);
    R.Rig.Que.SendTick();
    R.Dispatcher.RunPending();
    EXPECT_EQ(R.Rig.Que.QueuedCount(), 0u);
    EXPECT_EQ(ReadBytes(Target), earlier);
    EXPECT_TRUE(R.View.Boxes.empty());
  }
}

TEST_F(ReadToFileTest, TwoPendingReadsAreBothSavedUnderTheLaterName) {
  // The name is looked up when an answer arrives, not when its click was made. Both answers
  // therefore go to the second file, and the first is never created.
  const std::string first = R.Folder.File("first.txt");
  const std::string second = R.Folder.File("second.txt");
  R.View.SetText(TControl::ConfigFileEdit2, first);
  Click("0", "1");
  R.View.SetText(TControl::ConfigFileEdit2, second);
  Click("10", "1", 2, true);
  ASSERT_EQ(R.Rig.Que.QueuedCount(), 2u);

  R.AnswerNext({0x00, 0x05});
  EXPECT_EQ(ReadBytes(second), "[3]\r\n0=5\r\n");
  R.AnswerNext({0x00, 0x06});
  // The address "10" is hex, so the key is 16. Key 0 from the first answer is gone, since the
  // second save replaced the whole file.
  EXPECT_EQ(ReadBytes(second), "[3]\r\n16=6\r\n");
  EXPECT_FALSE(ReadBytes(first).has_value());
  ASSERT_EQ(R.View.Boxes.size(), 2u);
  EXPECT_EQ(R.View.Boxes[0].Text, Created(second));
  EXPECT_EQ(R.View.Boxes[1].Text, Created(second));
}

TEST_F(ReadToFileTest, FileThatCannotBeWrittenKeepsTheOldOneAndSaysWhy) {
  const std::string old = "[3]\r\n0=1\r\n";
  const std::string readOnly = R.Folder.File("read_only.txt");
  // The content has to be written before the mode is changed, as the test itself could not write
  // it afterwards. The first row needs a user without root rights: root may write to a file
  // whatever its mode.
  WriteBytes(readOnly, old);
  ASSERT_EQ(::chmod(readOnly.c_str(), 0444), 0);
  const std::string folder = R.Folder.File("a_folder");
  ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
  struct TRow {
    std::string Name;
    std::string Reason;
  };
  // Three ways for a write to fail, each with the system's own reason as the last line of the box:
  // no permission, a missing parent folder, and a name that belongs to a folder.
  const TRow rows[] = {
      {readOnly, "Permission denied"},
      {R.Folder.File("no_folder/dev_config.txt"), "No such file or directory"},
      {folder, "Is a directory"},
  };
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Name);
    R.View.Boxes.clear();
    R.View.SetText(TControl::ConfigFileEdit2, row.Name);
    Click("0", "1");
    R.AnswerNext({0x00, 0x09});
    ASSERT_EQ(R.View.Boxes.size(), 1u);
    EXPECT_EQ(R.View.Boxes[0].Kind, TBoxKind::bkError);
    EXPECT_EQ(R.View.Boxes[0].Text, "Ошибка записи файла!\r\n" + row.Name + "\r\n" + row.Reason);
    // The queue is done with the request as with any answer.
    EXPECT_EQ(R.Rig.Que.QueuedCount(), 0u);
  }
  EXPECT_EQ(ReadBytes(readOnly), old);
  std::vector<std::string> names = R.Folder.Names();
  // Sorting makes the comparison independent of the order in which the folder lists its names. The
  // list also shows that the failed writes left no partial file and did not create the missing
  // folder.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"a_folder", "read_only.txt"}));
}

// The answer is handled inside the socket's read handler or the serial port's event handler: a
// box opened there would hold up every answer behind it while it is open. The file is written at
// once, and the box opens when the window's loop runs next.
TEST_F(ReadToFileTest, TheBoxOpensAfterTheAnswersHandling) {
  struct TRow {
    const char* Name;
    std::string Target;
    std::optional<std::string> Bytes;  // the file after the answer
    TBoxKind Kind;
  };
  const TRow rows[] = {
      {"file written", Target, "[3]\r\n0=9\r\n", TBoxKind::bkMessage},
      {"no such folder", R.Folder.File("no_folder/x.txt"), std::nullopt, TBoxKind::bkError},
  };
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Name);
    R.View.Boxes.clear();
    R.View.SetText(TControl::ConfigFileEdit2, row.Target);
    Click("0", "1");
    // Unlike AnswerNext, this leaves the dispatcher's work pending, which makes the moment between
    // the write and the box visible.
    R.HandleNextAnswer({0x00, 0x09});
    EXPECT_EQ(ReadBytes(row.Target), row.Bytes);
    EXPECT_EQ(R.Rig.Que.QueuedCount(), 0u);
    EXPECT_TRUE(R.View.Boxes.empty());
    R.Dispatcher.RunPending();
    ASSERT_EQ(R.View.Boxes.size(), 1u);
    EXPECT_EQ(R.View.Boxes[0].Kind, row.Kind);
  }
}

TEST_F(ReadToFileTest, ABoxPostedBeforeTheConfiguratorWentShowsNothing) {
  auto configurator =
      std::make_unique<TConfigurator>(R.View, R.Rig.Que, R.Rig.Window, R.Dispatcher);
  // The queue hands read answers to the configurator it points at, so it must point at this one
  // before the answer comes. The fixture's Click can't be used here, as it presses the button of
  // the rig's own configurator.
  R.Rig.Que.Configurator = configurator.get();
  R.View.SetText(TControl::ConfigAddrEdit, "0");
  R.View.SetText(TControl::ConfigCntEdit, "1");
  configurator->BitBtn2Click();
  R.HandleNextAnswer({0x00, 0x09});
  // The queue is pointed back first, so that it never holds a pointer to a destroyed configurator.
  // What remains is the posted box, which must notice that its owner is gone. The file was already
  // written while the answer was handled.
  R.Rig.Que.Configurator = &R.Configurator;
  configurator.reset();
  R.Dispatcher.RunPending();
  EXPECT_EQ(ReadBytes(Target), "[3]\r\n0=9\r\n");
  EXPECT_TRUE(R.View.Boxes.empty());
}

TEST_F(ReadToFileTest, TranslatedMessagesAreUsed) {
  // Filling the list with "-" makes a message taken from a wrong index show up in the comparison.
  // The limit and the "!" are not part of the translated text; the code adds them.
  std::vector<std::string> texts(kMessageCount, "-");
  texts[msg::TooManyRegisters] = "Too many registers, at most";
  texts[msg::ConfigFileCreated] = "Configuration file written";
  SetMessageTexts(texts);
  Click("0", "113");
  Click("0", "1");
  R.AnswerNext({0x00, 0x01});
  // The texts are shared by the whole process, so they are restored before the first ASSERT, which
  // could leave the test early and pass the translations on to later tests.
  ResetMessageTexts();
  ASSERT_EQ(R.View.Boxes.size(), 2u);
  EXPECT_EQ(R.View.Boxes[0].Text, "Too many registers, at most 112!");
  EXPECT_EQ(R.View.Boxes[1].Text, "Configuration file written\r\n" + Target);
}

TEST_F(ReadToFileTest, FileButtonPutsTheChosenNameIntoTheField) {
  // Each press of the button takes the next answer; nullopt stands for a cancelled dialog, which
  // must leave the field as it is.
  R.View.FileAnswers = {std::string("/data/read.txt"), std::nullopt};
  R.Configurator.SpeedButton2Click();
  EXPECT_EQ(R.View.Text(TControl::ConfigFileEdit2), "/data/read.txt");
  R.Configurator.SpeedButton2Click();  // cancelled
  EXPECT_EQ(R.View.Text(TControl::ConfigFileEdit2), "/data/read.txt");
  // The other file field, used for writing to the device, is not touched.
  EXPECT_EQ(R.View.Text(TControl::ConfigFileEdit1), "dev_config.txt");
}

}  // namespace
}  // namespace vorbel::test
