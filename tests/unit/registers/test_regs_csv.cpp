// A tab's CSV log on the whole road: the poll queues its reads, the queue sends them and takes
// the answers, and the row is written when the poll's reads have ended, with its outcome.
#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <string>
#include <vector>

#include "register_fakes.h"
#include "support/file_contents.h"

namespace vorbel {
namespace {

using testing::RegsRig;

constexpr std::int64_t kStartUnixMs = 1'798'221'725'000;  // 2026-12-25T18:02:05.000Z

class RegsCsv : public ::testing::Test {
 protected:
  RegsCsv() {
    rig.Que.Que.Observer = &rig.Regs;
    rig.Que.Que.Framing.Serial = false;
    rig.Que.Clock.Now = 1'000'000;
    rig.Regs.UnixClockMs = [this] {
      return kStartUnixMs + static_cast<std::int64_t>(rig.Que.Clock.Now - 1'000'000);
    };
    rig.Page.Bin2Click(TNumBase::nbHex);
    rig.Page.Bin3Click(TValFormat::vfInt);
    rig.Type(TControl::CntEdit, "3");
    rig.Regs.StartCsvLog(rig.Tab(0).Sheet, {path, TCsvRotation::crNone, 1});
  }

  // Sends what is due and answers each read sent with the device's reply, after ms.
  void Answer(std::uint64_t ms, const TBytes& reply) {
    while (rig.Que.Que.SendTick()) {
    }
    rig.Que.Clock.Advance(ms);
    for (const TPack& pack : std::deque<TPack>(rig.Que.Que.Requests())) {
      TBytes body{0x01};
      body.insert(body.end(), reply.begin(), reply.end());
      rig.Que.Que.HandleAnswer(testing::TcpFrame(pack.TransId, body));
    }
  }
  std::vector<std::string> Rows() const {
    std::vector<std::string> rows;
    const std::string text = test::ReadBytes(path);
    for (std::size_t at = 0; at < text.size();) {
      const std::size_t end = text.find("\r\n", at);
      rows.push_back(text.substr(at, end - at));
      at = end + 2;
    }
    return rows;
  }

  test::TTempFolder folder;
  std::string path = folder.File("tab.csv");
  RegsRig rig;
};

TEST_F(RegsCsv, ARowWhenThePollsReadsHaveEnded) {
  rig.Tick(300);
  EXPECT_FALSE(std::filesystem::exists(path)) << "no row before the answer";
  Answer(7, {0x03, 0x06, 0x00, 0x01, 0x00, 0x02, 0xFF, 0xFE});
  rig.Tick(293);
  Answer(4, {0x83, 0x02});  // an exception reply
  rig.Tick(296);
  EXPECT_EQ(Rows(), (std::vector<std::string>{
                        "time,device,function,outcome,response_ms,0000,0001,0002",
                        "2026-12-25T18:02:05.300Z,1,3,ok,7,1,2,-2",
                        "2026-12-25T18:02:05.600Z,1,3,exception 02,4,1,2,-2",
                    }));
  // The read of the third poll is never answered: it is given up after its attempts.
  for (int i = 0; i < 5; ++i) {
    rig.Que.Que.SendTick();
    rig.Que.Clock.Advance(301);
  }
  rig.Que.Que.SendTick();
  ASSERT_EQ(Rows().size(), 4u);
  EXPECT_EQ(Rows()[3], "2026-12-25T18:02:05.900Z,1,3,time-out,,1,2,-2");
}

// The next poll comes before the answer: the row goes out as it stands, and the late answer
// counts for the poll under way, whose read it is too.
TEST_F(RegsCsv, APollOvertakenByTheNextIsWrittenStale) {
  rig.Tick(300);
  rig.Que.Que.SendTick();
  rig.Tick(300);
  ASSERT_EQ(Rows().size(), 2u);
  EXPECT_EQ(Rows()[1], "2026-12-25T18:02:05.300Z,1,3,stale,,0,0,0");
  Answer(50, {0x03, 0x06, 0x00, 0x01, 0x00, 0x02, 0x00, 0x03});
  ASSERT_EQ(Rows().size(), 3u);
  EXPECT_EQ(Rows()[2], "2026-12-25T18:02:05.600Z,1,3,ok,350,1,2,3");
}

TEST_F(RegsCsv, AFileThatCannotBeWrittenStopsTheLogWithOneBox) {
  rig.Regs.StartCsvLog(rig.Tab(0).Sheet, {"/dev/full", TCsvRotation::crNone, 1});
  std::vector<TSheetId> stopped;
  rig.Regs.OnCsvLogStopped = [&stopped](TSheetId sheet) { stopped.push_back(sheet); };
  for (int i = 0; i < 3; ++i) {
    rig.TickAndPump(300);
    Answer(1, {0x03, 0x06, 0x00, 0x01, 0x00, 0x02, 0x00, 0x03});
    rig.Dispatcher.RunPending();
  }
  EXPECT_EQ(rig.Fields.Errors, (std::vector<std::string>{"Ошибка записи файла!"}));
  EXPECT_EQ(stopped, (std::vector<TSheetId>{rig.Tab(0).Sheet}));
  ASSERT_NE(rig.Regs.CsvLog(rig.Tab(0).Sheet), nullptr);
  EXPECT_TRUE(rig.Regs.CsvLog(rig.Tab(0).Sheet)->Stopped());
}

}  // namespace
}  // namespace vorbel
