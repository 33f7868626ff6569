// Writing a configuration file to the device: the file is read whole with the ini conventions,
// cut into runs, and each run queued as single or multiple write requests.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <ostream>
#include <string>
#include <vector>

#include "configurator/unit_configurator.h"
#include "configurator/write_requests.h"
#include "configurator_rig.h"
#include "engine/unit_messages.h"

namespace vorbel::test {
namespace {

// Puts a configuration file on disk, clicks the write button and compares the requests left in the
// queue, mostly as hex text, with the expected Modbus PDUs. The configurator reads the whole file
// first, groups keys with consecutive addresses of one section into runs, and only then queues
// requests, so a bad name anywhere means that nothing is queued. Tables of small files cover the
// parsing and the two write modes, generated files cover the splitting of long runs. The queue and
// the boxes keep what earlier clicks left, so tests that click repeatedly clear them or count on
// the sum. The last test also answers the writes and checks the closing box.
std::vector<std::string> HexAll(const std::vector<TBytes>& pdus) {
  std::vector<std::string> texts;
  for (const TBytes& pdu : pdus)
    texts.push_back(Hex(pdu));
  return texts;
}

// Keys in the file are decimal. 100 to 102 follow each other and form one run, 200 starts a
// second, which makes two multiple writes or four single ones.
const std::string kExample = "[3]\r\n100=1\r\n101=500\r\n102=0\r\n200=7\r\n";

// Fixture for the plain tests and base of the two parameterised ones below, so all of them click
// in the same way.
class WriteToDeviceTest : public ::testing::Test {
 protected:
  // Clicks "Записать в устройство" over a file of these bytes.
  void Write(const std::string& bytes, bool single, bool coilBits = false) {
    // The file must be on disk before the click, since the click is what reads it. Both check
    // boxes are set each time, so the mode of an earlier call doesn't carry over.
    R.WriteConfig(bytes);
    R.View.SetChecked(TControl::CheckBox2, single);
    R.View.SetChecked(TControl::CoilBitsBox1, coilBits);
    R.Configurator.BitBtn1Click();
  }

  TConfiguratorRig R;
};

TEST_F(WriteToDeviceTest, ExampleFileGivesTheRequestsOfBothModes) {
  struct TRow {
    bool Single;
    std::vector<std::string> Pdus;
  };
  // A multiple write holds function 10, the address, the register count, the byte count and the
  // values: 64 hex is address 100, three registers take 06 bytes, and 01 F4 is 500. A single write
  // is 06 with one address and one value.
  const TRow rows[] = {
      {false, {"10 00 64 00 03 06 00 01 01 F4 00 00", "10 00 C8 00 01 02 00 07"}},
      {true, {"06 00 64 00 01", "06 00 65 01 F4", "06 00 66 00 00", "06 00 C8 00 07"}},
  };
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Single ? "single writes" : "multiple writes");
    R.Rig.Que.Clear();
    Write(kExample, row.Single);
    EXPECT_EQ(HexAll(R.Pdus()), row.Pdus);
    for (const TPack& pack : R.Rig.Que.Requests()) {
      EXPECT_EQ(pack.Purpose, TReqPurpose::rpConfigWrite);
      // A configuration read carries its first address here, a write has no use for it and leaves
      // 0.
      EXPECT_EQ(pack.Value, 0);
      EXPECT_EQ(pack.Addr, TBytes{0x11});
    }
    EXPECT_EQ(R.Configurator.WriteFileName(), R.ConfigPath);
    EXPECT_EQ(R.Configurator.SingleWrites(), row.Single);
  }
  // The last row used single writes, and the groups are still the two runs. The mode only decides
  // how a run is turned into requests.
  EXPECT_EQ(R.Configurator.Groups(),
            (std::vector<TConfigGroup>{{3, {{100, 1}, {101, 500}, {102, 0}}}, {3, {{200, 7}}}}));
  EXPECT_TRUE(R.View.Boxes.empty());
}

// Name becomes part of the test's name, so it must be unique and hold only letters, digits and
// underscores. CoilBits comes last with a default, so that only the rows that need the bit layout
// have to give it.
struct TFileCase {
  const char* Name;
  bool Single;
  std::string Bytes;
  std::vector<std::string> Pdus;
  bool CoilBits = false;  // "Ключ на каждый флаг"
};

// GoogleTest finds this by the argument's type, so it has to stay in the namespace of that type.
// Without it a failing row would be printed as raw bytes.
void PrintTo(const TFileCase& row, std::ostream* out) {
  *out << row.Name;
}

class WriteFileCaseTest : public WriteToDeviceTest,
                          public ::testing::WithParamInterface<TFileCase> {};

// The empty box list matters as much as the PDUs: odd values, stray lines and empty sections are
// accepted without a word to the user.
TEST_P(WriteFileCaseTest, QueuesTheRequests) {
  Write(GetParam().Bytes, GetParam().Single, GetParam().CoilBits);
  EXPECT_EQ(HexAll(R.Pdus()), GetParam().Pdus);
  EXPECT_TRUE(R.View.Boxes.empty());
}

// Names and values keep only their low bits. Section 259 is 256 + 3 and counts as table 3; key
// 65638 is 65536 + 102 and becomes 66 hex; value 70000 leaves 4464, which is 11 70. The coil
// layout changes both coil functions: without it, a coil's value goes out as a whole word, so 1 is
// sent as 00 01; with it, 0F packs eight coils to a byte, the first in the lowest bit, and 05
// sends FF 00 for on.
INSTANTIATE_TEST_SUITE_P(
    Files, WriteFileCaseTest,
    ::testing::Values(
        // keys out of order: a run only continues at the next address up
        TFileCase{"RunsFollowFileOrder",
                  false,
                  "[3]\r\n10=1\r\n11=2\r\n13=3\r\n12=4\r\n",
                  {"10 00 0A 00 02 04 00 01 00 02", "10 00 0D 00 01 02 00 03",
                   "10 00 0C 00 01 02 00 04"}},
        TFileCase{"SameAddressInTwoSections",
                  false,
                  "[3]\r\n100=1\r\n[4]\r\n100=2\r\n101=3\r\n",
                  {"10 00 64 00 01 02 00 01", "10 00 64 00 02 04 00 02 00 03"}},
        TFileCase{"RunNeverCrossesIntoTheNextSection",
                  false,
                  "[3]\r\n100=1\r\n;101=5\r\n[4]\r\n101=2\r\n",
                  {"10 00 64 00 01 02 00 01", "10 00 65 00 01 02 00 02"}},
        TFileCase{"RunNeverWrapsFrom65535To0",
                  false,
                  "[3]\r\n65534=1\r\n65535=2\r\n0=3\r\n",
                  {"10 FF FE 00 02 04 00 01 00 02", "10 00 00 00 01 02 00 03"}},
        // each spelling is a section of its own in the file, and all count as table 3
        TFileCase{"SectionNamesInEverySpelling",
                  true,
                  "[03]\r\n1=1\r\n[0x3]\r\n2=2\r\n[$3]\r\n3=3\r\n[X3]\r\n4=4\r\n[259]\r\n5=5\r\n",
                  {"06 00 01 00 01", "06 00 02 00 02", "06 00 03 00 03", "06 00 04 00 04",
                   "06 00 05 00 05"}},
        TFileCase{"KeyNamesAndValuesKeepTheirLowBits",
                  true,
                  "[3]\r\n0x64=-1\r\n$65=70000\r\n65638=$FFFFFFFF\r\n-1=0X10\r\n",
                  {"06 00 64 FF FF", "06 00 65 11 70", "06 00 66 FF FF", "06 FF FF 00 10"}},
        TFileCase{"ValueThatIsNotANumberWritesZero",
                  true,
                  "[3]\r\n1=abc\r\n2=\r\n3=1.5\r\n4= 12 \r\n5=\xE4\xE0\r\n",
                  {"06 00 01 00 00", "06 00 02 00 00", "06 00 03 00 00", "06 00 04 00 0C",
                   "06 00 05 00 00"}},
        TFileCase{"CoilsAndInputsTakeFunctions05And0F",
                  false,
                  "[1]\r\n5=1\r\n[2]\r\n7=$1234\r\n8=$ABCD\r\n",
                  {"0F 00 05 00 01 02 00 01", "0F 00 07 00 02 04 12 34 AB CD"}},
        // A key per coil: the protocol's example, coils 20 to 29 packed as CD 01; a run breaks
        // where an address is missing, and every value but 0 is on.
        TFileCase{"StandardCoilsGoAsPackedBits",
                  false,
                  "[1]\r\n20=1\r\n21=0\r\n22=1\r\n23=1\r\n24=0\r\n25=0\r\n26=1\r\n27=1\r\n"
                  "28=1\r\n29=0\r\n31=$FF00\r\n[2]\r\n0=0\r\n",
                  {"0F 00 14 00 0A 02 CD 01", "0F 00 1F 00 01 01 01", "0F 00 00 00 01 01 00"},
                  true},
        TFileCase{"StandardCoilsOneByOne",
                  true,
                  "[1]\r\n5=1\r\n6=0\r\n7=-1\r\n",
                  {"05 00 05 FF 00", "05 00 06 00 00", "05 00 07 FF 00"},
                  true},
        TFileCase{"RegistersAreWordsInEitherLayout",
                  false,
                  "[3]\r\n5=1\r\n6=2\r\n[4]\r\n9=$FFFF\r\n",
                  {"10 00 05 00 02 04 00 01 00 02", "10 00 09 00 01 02 FF FF"},
                  true},
        TFileCase{"CoilTakesFunction05WithItsValueUnchanged",
                  true,
                  "[1]\r\n5=1\r\n[2]\r\n6=0\r\n",
                  {"05 00 05 00 01", "05 00 06 00 00"}},
        // names without regard to case: the second spelling of a section or key is the first
        TFileCase{"RepeatedSectionAndKeyReadWhereFirstSeen",
                  true,
                  "[3]\r\n1=1\r\n1=9\r\n[4]\r\n1=4\r\n[3]\r\n2=2\r\n",
                  {"06 00 01 00 01", "06 00 02 00 02", "06 00 01 00 04"}},
        TFileCase{"LinesOutsideSectionsAndUnixLineEnds",
                  true,
                  "7=7\nno key here\n[3]\n 1 = 5 \n",
                  {"06 00 01 00 05"}},
        TFileCase{"EmptyFile", false, "", {}},
        TFileCase{"SectionsWithoutKeys", false, "[3]\r\n[4]\r\n; 100=1\r\n", {}}),
    [](const ::testing::TestParamInfo<TFileCase>& row) { return std::string(row.param.Name); });

// Error is the complete text of the box, with the offending name quoted as it is spelled in the
// file.
struct TBadFile {
  const char* Name;
  std::string Bytes;
  std::string Error;
};

// An overload for this type, since the one for TFileCase doesn't apply to it.
void PrintTo(const TBadFile& row, std::ostream* out) {
  *out << row.Name;
}

class BadFileTest : public WriteToDeviceTest, public ::testing::WithParamInterface<TBadFile> {};

// The empty groups show that runs collected before the error are dropped too, and are not merely
// left unsent.
TEST_P(BadFileTest, ShowsTheErrorAndQueuesNothing) {
  Write(GetParam().Bytes, false);
  EXPECT_TRUE(R.Pdus().empty());
  EXPECT_TRUE(R.Configurator.Groups().empty());
  ASSERT_EQ(R.View.Boxes.size(), 1u);
  EXPECT_EQ(R.View.Boxes[0].Kind, TBoxKind::bkError);
  EXPECT_EQ(R.View.Boxes[0].Text, GetParam().Error);
}

// A section number is checked in two steps: it must fit 32 bits, then its low byte must be 1 to 4.
// 4294967299 is 2^32 + 3 and fails the first step, though its low bits would give 3; $105 passes
// it and fails the second with 5. The check also applies to a section without keys, as with [0].
// The bytes of the Cyrillic key are Windows-1251, and the box shows them as UTF-8.
INSTANTIATE_TEST_SUITE_P(
    Files, BadFileTest,
    ::testing::Values(
        // the good sections in front are not sent either: nothing goes before the whole file read
        TBadFile{"KeyNameNotAnInteger", kExample + "[4]\r\n1=1\r\n12a=5\r\n",
                 "'12a' is not a valid integer value"},
        TBadFile{"SectionNameNotAnInteger", "[main]\r\n", "'main' is not a valid integer value"},
        TBadFile{"SectionNameBeyond32Bits", kExample + "[4294967299]\r\n",
                 "'4294967299' is not a valid integer value"},
        TBadFile{"KeyNameInCyrillic", "[3]\r\n\xE0\xE4\xF0\xE5\xF1=1\r\n",
                 "'адрес' is not a valid integer value"},
        TBadFile{"Section7", kExample + "[7]\r\n1=1\r\n",
                 "'7' не является номером раздела (от 1 до 4)"},
        TBadFile{"Section0WithoutKeys", "[0]\r\n" + kExample,
                 "'0' не является номером раздела (от 1 до 4)"},
        TBadFile{"SectionOutsideTheTablesAfterLowBits", "[$105]\r\n1=1\r\n",
                 "'$105' не является номером раздела (от 1 до 4)"}),
    [](const ::testing::TestParamInfo<TBadFile>& row) { return std::string(row.param.Name); });

// Five digits, so that the keys keep one length up to 5000 registers: the last is 14999. With a
// separator each, they take 6 bytes in a key listing. In hex this address is 27 10.
constexpr std::size_t kRunStart = 10000;

// A section of n registers at consecutive addresses from kRunStart, register i holding i.
std::string LongRun(std::size_t n) {
  // As each value is its own index, a register that is lost, doubled or moved shows at once. The
  // addresses must stay within 65535, which allows n up to 55536.
  std::string bytes = "[3]\r\n";
  for (std::size_t i = 0; i < n; ++i)
    bytes += std::to_string(kRunStart + i) + "=" + std::to_string(i) + "\r\n";
  return bytes;
}

// Reads two bytes, high byte first, as Modbus sends its words. There is no check of the length:
// the PDU must have at least at + 2 bytes, so callers test its size beforehand.
std::size_t WordAt(const TBytes& pdu, std::size_t at) {
  return std::size_t{pdu[at]} << 8 | pdu[at + 1];
}

TEST_F(WriteToDeviceTest, LongRunsAreSplitIntoRequestsOfAtMost123Registers) {
  struct TRow {
    std::size_t Registers;
    std::vector<std::size_t> Counts;
  };
  // 5000 five-digit keys make a key listing of 30,000 bytes: no part of the file is cut off.
  std::vector<std::size_t> large(40, kMaxWriteCount);
  // 40 requests of 123 registers make 4920, and the remaining 80 bring it to 5000.
  large.push_back(80);
  // 123 is the longest run that fits one request and 124 the shortest that needs two.
  const TRow rows[] = {{123, {123}}, {124, {123, 1}}, {200, {123, 77}}, {5000, large}};
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Registers);
    R.Rig.Que.Clear();
    Write(LongRun(row.Registers), false);
    const std::vector<TBytes> pdus = R.Pdus();
    ASSERT_EQ(pdus.size(), row.Counts.size());
    std::size_t next = 0;  // the register each request must begin with
    for (std::size_t k = 0; k < pdus.size(); ++k) {
      const TBytes& pdu = pdus[k];
      const std::size_t n = row.Counts[k];
      // Six bytes come before the values: the function, two for the address, two for the count and
      // the byte count. This is an ASSERT because the lines below index into the PDU and would
      // read past the end of a short one.
      ASSERT_EQ(pdu.size(), 6 + 2 * n);
      EXPECT_EQ(pdu[0], 0x10);
      EXPECT_EQ(WordAt(pdu, 1), kRunStart + next);
      EXPECT_EQ(WordAt(pdu, 3), n);
      // The byte count has one byte to itself; the largest request needs 246.
      EXPECT_EQ(std::size_t{pdu[5]}, 2 * n);
      for (std::size_t i = 0; i < n; ++i)
        ASSERT_EQ(WordAt(pdu, 6 + 2 * i), next + i) << "request " << k;
      next += n;
    }
    EXPECT_EQ(next, row.Registers);
    // The run itself stays whole in the groups, even with 5000 registers. It is cut only when the
    // requests are built.
    ASSERT_EQ(R.Configurator.Groups().size(), 1u);
    EXPECT_EQ(R.Configurator.Groups()[0].Regs.size(), row.Registers);
  }
}

// 1968 coils are the most that the byte count of one 0Fh request carries (246 bytes).
TEST_F(WriteToDeviceTest, ALongRunOfStandardCoilsGoesIn1968CoilsPerRequest) {
  std::string file = "[1]\r\n";
  // With each third coil on, the pattern doesn't line up with the eight bits of a byte, so a shift
  // by one coil or a wrong bit order changes the bytes.
  for (int address = 100; address < 100 + 2000; ++address)
    file += std::to_string(address) + "=" + (address % 3 == 0 ? "1" : "0") + "\r\n";
  Write(file, false, true);
  const std::vector<TBytes> pdus = R.Pdus();
  ASSERT_EQ(pdus.size(), 2U);
  // 07 B0 is 1968 coils and F6 is 246 bytes, 1968 / 8. The remaining 32 coils of the 2000 take 4
  // bytes in the second request.
  EXPECT_EQ(Hex(TBytes(pdus[0].begin(), pdus[0].begin() + 6)), "0F 00 64 07 B0 F6");
  EXPECT_EQ(pdus[0].size(), 6U + 246U);
  // Coil 100 + 1968 = 2068 is the first of the second request; 2070 is its third coil.
  EXPECT_EQ(Hex(pdus[1]), "0F 08 14 00 20 04 24 49 92 24");
  EXPECT_EQ(R.Configurator.WriteCoilLayout(), TCoilLayout::clBits);
}

TEST_F(WriteToDeviceTest, TwoHundredRegistersGoAs123And77) {
  Write(LongRun(200), true);
  EXPECT_EQ(R.Pdus().size(), 200u);  // single writes are never grouped

  // The 200 single writes are still queued and would be counted along with the two multiple ones.
  R.Rig.Que.Clear();
  Write(LongRun(200), false);
  const std::vector<TBytes> pdus = R.Pdus();
  ASSERT_EQ(pdus.size(), 2u);
  // 27 10 is address 10000, 00 7B is 123 registers, F6 is 246 bytes, and the first value is 0.
  EXPECT_EQ(Hex(TBytes(pdus[0].begin(), pdus[0].begin() + 8)), "10 27 10 00 7B F6 00 00");
  // The second request goes on at 10000 + 123 = 10123, or 27 8B, with 4D = 77 registers in 9A =
  // 154 bytes. Its first value is 123 and its last, checked below, is 199 or C7.
  EXPECT_EQ(Hex(TBytes(pdus[1].begin(), pdus[1].begin() + 8)), "10 27 8B 00 4D 9A 00 7B");
  EXPECT_EQ(Hex(TBytes(pdus[1].end() - 2, pdus[1].end())), "00 C7");
}

TEST_F(WriteToDeviceTest, MissingFileDoesNothingAndForgetsTheEarlierRuns) {
  // This first click fills the groups, so the later check shows that they were emptied and not
  // that they were never set.
  Write(kExample, false);
  ASSERT_EQ(R.Configurator.Groups().size(), 2u);
  R.Rig.Que.Clear();

  // A name without a file, like the empty name further down, is passed over without a box. A name
  // that exists but can't be read is an error, as the next test shows.
  R.View.SetText(TControl::ConfigFileEdit1, R.Folder.File("no_such.txt"));
  R.Configurator.BitBtn1Click();
  EXPECT_TRUE(R.Pdus().empty());
  EXPECT_TRUE(R.Configurator.Groups().empty());
  EXPECT_TRUE(R.View.Boxes.empty());

  R.View.SetText(TControl::ConfigFileEdit1, "");
  R.Configurator.BitBtn1Click();
  EXPECT_TRUE(R.Pdus().empty());
  EXPECT_TRUE(R.View.Boxes.empty());
}

TEST_F(WriteToDeviceTest, FileThatCannotBeReadIsReported) {
  const std::string folder = R.Folder.File("a_folder");
  // A folder is a simple way to get a name that exists and still fails to be read, whatever rights
  // the tests run with.
  ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
  R.View.SetText(TControl::ConfigFileEdit1, folder);
  R.Configurator.BitBtn1Click();
  EXPECT_TRUE(R.Pdus().empty());
  ASSERT_EQ(R.View.Boxes.size(), 1u);
  EXPECT_EQ(R.View.Boxes[0].Kind, TBoxKind::bkError);
  EXPECT_EQ(R.View.Boxes[0].Text, "Не удаётся прочитать '" + folder + "': Is a directory");
}

// The texts of the boxes come from the message list, the name in front of a name's text.
TEST_F(WriteToDeviceTest, TranslatedMessagesAreUsed) {
  const std::string folder = R.Folder.File("a_folder");
  ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
  // Texts other than the three under test are "-", so a message from a wrong index would be
  // noticed.
  std::vector<std::string> texts(kMessageCount, "-");
  texts[msg::NotAnInteger] = "is no number";
  texts[msg::NotATable] = "is no table";
  texts[msg::CannotRead] = "Unreadable:";
  SetMessageTexts(texts);
  // Each of the three clicks fails in its own way and adds one box. The boxes are not cleared in
  // between, and their order is checked at the end.
  Write("[x]\r\n", false);
  Write("[5]\r\n", false);
  R.View.SetText(TControl::ConfigFileEdit1, folder);
  R.Configurator.BitBtn1Click();
  // The texts are shared by the process and have to be put back for the tests that follow.
  ResetMessageTexts();
  std::vector<std::string> shown;
  for (const TBox& box : R.View.Boxes)
    shown.push_back(box.Text);
  EXPECT_EQ(shown, (std::vector<std::string>{"'x' is no number", "'5' is no table",
                                             "Unreadable: '" + folder + "': Is a directory"}));
}

TEST_F(WriteToDeviceTest, EachClickTakesTheFieldsAnew) {
  Write("[3]\r\n1=1\r\n2=2\r\n", true);
  // The file stays as it is and only the mode changes. The queue isn't cleared, so the second
  // click adds its one multiple write behind the two single ones.
  R.View.SetChecked(TControl::CheckBox2, false);
  R.Configurator.BitBtn1Click();
  EXPECT_EQ(HexAll(R.Pdus()), (std::vector<std::string>{"06 00 01 00 01", "06 00 02 00 02",
                                                        "10 00 01 00 02 04 00 01 00 02"}));
  // The device address too is the one at the click.
  R.Rig.Window.Device = {0x22};
  // Same name, new content: the file is read again at the click and not taken from the earlier
  // groups. The new request is the fourth and last in the queue.
  WriteBytes(R.ConfigPath, "[4]\r\n9=9\r\n");
  R.Configurator.BitBtn1Click();
  ASSERT_EQ(R.Rig.Que.Requests().size(), 4u);
  EXPECT_EQ(R.Rig.Que.Requests().back().Addr, TBytes{0x22});
  EXPECT_EQ(Hex(R.Rig.Que.Requests().back().Pdu), "10 00 09 00 01 02 00 09");
}

TEST_F(WriteToDeviceTest, FileButtonPutsTheChosenNameIntoTheField) {
  // One answer for each press, nullopt being a cancelled dialog. The last check makes sure that
  // the field of the read side keeps its own name.
  R.View.FileAnswers = {std::string("/data/other.txt"), std::nullopt};
  R.Configurator.SpeedButton1Click();
  EXPECT_EQ(R.View.Text(TControl::ConfigFileEdit1), "/data/other.txt");
  R.Configurator.SpeedButton1Click();  // cancelled
  EXPECT_EQ(R.View.Text(TControl::ConfigFileEdit1), "/data/other.txt");
  EXPECT_EQ(R.View.Text(TControl::ConfigFileEdit2), "dev_config.txt");
}

// Once the last write of a click has ended, one box tells whether the device answered them all,
// or how many of how many it did not.
TEST_F(WriteToDeviceTest, TheEndOfTheWritesIsToldInOneBox) {
  // How one write ends: the device repeats it, the device replies with an exception, or the link
  // closes and takes with it all writes still waiting.
  enum class TEnd { Echo, Refused, LinkClosed };
  struct TRow {
    const char* Name;
    std::vector<TEnd> Ends;
    TBoxKind Kind;
    std::string Text;
  };
  const std::string failed = MessageText(msg::ConfigWritesFailed);
  // The numbers in the text are the writes without success and the writes in total. In the last
  // row two are answered and the other two go down with the link, so three ends account for four
  // writes.
  const TRow rows[] = {
      {"all answered",
       {TEnd::Echo, TEnd::Echo, TEnd::Echo, TEnd::Echo},
       TBoxKind::bkMessage,
       MessageText(msg::ConfigWritesAnswered)},
      {"one refused",
       {TEnd::Echo, TEnd::Refused, TEnd::Echo, TEnd::Echo},
       TBoxKind::bkError,
       failed + " 1 / 4"},
      {"the link closed after two",
       {TEnd::Echo, TEnd::Echo, TEnd::LinkClosed},
       TBoxKind::bkError,
       failed + " 2 / 4"},
  };
  // The configurator learns how its writes ended by being the queue's observer, and the closing
  // box depends on that.
  R.Rig.Que.Observer = &R.Configurator;
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Name);
    R.Rig.Que.Clear();
    R.View.Boxes.clear();
    Write(kExample, true);  // four single writes
    for (const TEnd end : row.Ends) {
      // Checked before each end is played, so a box that opened while writes were still
      // outstanding fails here.
      EXPECT_TRUE(R.View.Boxes.empty());
      if (end == TEnd::LinkClosed) {
        // Clearing the queue ends the remaining writes at once, and each of them counts as not
        // answered.
        R.Rig.Que.Clear();
      } else {
        const std::optional<TBytes> frame = R.Rig.Que.SendTick();
        ASSERT_TRUE(frame.has_value());
        const auto transId = static_cast<std::uint16_t>(((*frame)[0] << 8) | (*frame)[1]);
        // The first six bytes are the transaction id, the protocol id and the length. The rest is
        // the unit address and the PDU, and a device confirms a single write by sending just that
        // back.
        const TBytes echo(frame->begin() + 6, frame->end());
        // An exception reply has the unit address, the function with its high bit set, here 86 for
        // 06, and an exception code.
        const TBytes refusal{(*frame)[6], static_cast<std::uint8_t>((*frame)[7] | 0x80), 0x02};
        R.Rig.Que.HandleAnswer(testing::TcpFrame(transId, end == TEnd::Echo ? echo : refusal));
      }
      // The box is posted and not opened on the spot, so the dispatcher runs after each end.
      // Otherwise a box that came too early would not be seen by the check at the top of the loop.
      R.Dispatcher.RunPending();
    }
    ASSERT_EQ(R.View.Boxes.size(), 1u);
    EXPECT_EQ(R.View.Boxes[0].Kind, row.Kind);
    EXPECT_EQ(R.View.Boxes[0].Text, row.Text);
  }
}

}  // namespace
}  // namespace vorbel::test
