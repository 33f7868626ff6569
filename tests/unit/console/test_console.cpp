// The command console against the real queue and a fake window: what a typed line sends, how the
// history grows and is stored, the keys of the entry, the log lines and the "Очистить" menu.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/unit_config.h"
#include "console/unit_console.h"
#include "engine/unit_numbers.h"
#include "support/fake_main_view.h"
#include "support/fake_que_ports.h"
#include "support/temp_folder.h"

namespace vorbel {
namespace {

using Lines = std::vector<std::string>;

// Plays the window to the console. Online and Device are plain fields, so a test can close the
// link or change the device between two calls. SaveCommands records the history first and then
// runs OnSave when one is set, which lets a test write a real file at the same moment.
class FakeConsoleHost final : public IConsoleHost {
 public:
  bool IsOnline() const override { return Online; }
  void StartOfflineBlink() override { ++Blinks; }
  TBytes DeviceAddr() const override { return Device; }
  void SaveCommands(const std::vector<std::string>& history) override {
    Saved.push_back(history);
    if (OnSave) OnSave(history);
  }

  bool Online = true;
  int Blinks = 0;
  TBytes Device{0x01};
  std::vector<Lines> Saved;  // every history handed over for storing
  std::function<void(const Lines&)> OnSave;
};

// FakeQueRig is a base, so Que exists before TheConsole takes a reference to it. View and Host
// must stay declared above TheConsole for the same reason: members are built in the order of
// declaration.
class ConsoleTest : public ::testing::Test, public testing::FakeQueRig {
 protected:
  // Without this link the queue's sent and received frames would not reach the console, and
  // LogLinesKeepTheirColours would see only the line it adds itself.
  ConsoleTest() { Que.ConsoleLog = &TheConsole; }

  void Send(const std::string& text) {
    View.SetText(TControl::DialogEdit, text);
    TheConsole.SendLine();
  }
  // Moves the fake clock on by one and runs one send step. The result is the frame that left, or
  // nothing when the queue sent none.
  std::optional<TBytes> Tick() {
    Clock.Advance(1);
    return Que.SendTick();
  }
  // The history is read from the drop-down items of the entry, newest line first.
  Lines History() const { return View.Items(TControl::DialogEdit); }

  test::FakeMainView View;
  FakeConsoleHost Host;
  TConsole TheConsole{View, Que, Host};
};

TEST_F(ConsoleTest, QueuesTheHexDigitsPairedFromTheLeftWithoutAddress) {
  struct TRow {
    const char* Text;
    TBytes Pdu;
  };
  // In the second row the blanks vanish first, so 1 3 0 0 0 A becomes 13000A and pairs to 13 00
  // 0A, not to six bytes 01 03 00 00 00 0A.
  const std::vector<TRow> rows{
      {"01 03 00 00 00 0A", {0x01, 0x03, 0x00, 0x00, 0x00, 0x0A}},
      {"1 3 0 0 0 A", {0x13, 0x00, 0x0A}},  // blanks go before the pairing
      {"0103F", {0x01, 0x03}},              // a last single digit is dropped
      {"01-06:00,01 ff.00", {0x01, 0x06, 0x00, 0x01, 0xFF, 0x00}},
      {"", {}},
      {"запрос; zz", {}},  // no digit at all still queues a request
  };
  for (const auto& row : rows) {
    // Each row starts with an empty queue, so the count of one below belongs to this row's line.
    Que.Clear();
    Send(row.Text);
    ASSERT_EQ(Que.QueuedCount(), 1U) << row.Text;
    const TPack& pack = Que.Requests().front();
    EXPECT_EQ(pack.Pdu, row.Pdu) << row.Text;
    // The typed line carries its own unit identifier as the first byte of Pdu. An address filled
    // in here would be sent ahead of it.
    EXPECT_TRUE(pack.Addr.empty()) << row.Text;
    EXPECT_EQ(pack.Value, 0) << row.Text;
    EXPECT_EQ(pack.Purpose, TReqPurpose::rpConsole) << row.Text;
    EXPECT_EQ(View.Text(TControl::DialogEdit), row.Text) << "the entry keeps its text";
  }
}

TEST_F(ConsoleTest, SixteenthLinePushesTheOldestOutAndEveryInsertionIsStored) {
  Lines sent;
  for (std::uint32_t i = 1; i <= 16; ++i) {
    // Two hexadecimal digits of i keep the sixteen lines distinct, from 01 03 00 01 00 01 to 01 03
    // 00 10 00 01. Equal lines would not be inserted again.
    sent.push_back("01 03 00 " + IntToHex(i, 2) + " 00 01");
    Send(sent.back());
    // Exactly one store per insertion, made after the list was changed: the copy handed over
    // equals what the entry shows.
    ASSERT_EQ(Host.Saved.size(), i);
    EXPECT_EQ(Host.Saved.back(), History()) << "stored after insertion " << i;
  }
  // Reads the sent lines backwards from the sixteenth to the second. Only sent[0] has fallen out.
  const Lines expected(sent.rbegin(), sent.rbegin() + 15);
  EXPECT_EQ(History(), expected);
  EXPECT_EQ(Que.QueuedCount(), 16U);

  // An old line goes out again but stays where it is, and nothing is stored.
  Que.Clear();
  // The sixth line is still among the fifteen, so it counts as known.
  Send(sent[5]);
  EXPECT_EQ(History(), expected);
  EXPECT_EQ(Host.Saved.size(), 16U);
  EXPECT_EQ(Que.QueuedCount(), 1U);
}

TEST_F(ConsoleTest, LinesDifferingInCaseAreOneEntryAndSendTheSameBytes) {
  Send("01 03 00 00 00 0a");
  const auto first = Tick();
  ASSERT_TRUE(first);
  // Id 0 matches the first request and takes it off the queue, so the next Tick can only send the
  // second line.
  Que.HandleAnswer(testing::TcpFrame(0, {0x01, 0x03, 0x02, 0x00, 0x00}));
  ASSERT_EQ(Que.QueuedCount(), 0U);

  Send("01 03 00 00 00 0A");
  const auto second = Tick();
  ASSERT_TRUE(second);
  // The spelling typed first stays, here with the small a, and the known line causes no second
  // store.
  EXPECT_EQ(History(), Lines{"01 03 00 00 00 0a"});
  EXPECT_EQ(Host.Saved.size(), 1U);
  // The transaction ids (first two bytes) differ; the rest is the same request.
  EXPECT_EQ(TBytes(first->begin() + 2, first->end()), TBytes(second->begin() + 2, second->end()));
}

TEST_F(ConsoleTest, OfflineOnlyBlinks) {
  // A line is put in beforehand so that an untouched history can be told from an emptied one.
  View.SetItems(TControl::DialogEdit, {"01 06 00 01 00 FF"});
  Host.Online = false;
  Send("01 03 00 00 00 01");
  // The key is swallowed offline too. It takes the same path as SendLine, hence two blinks for the
  // two attempts.
  EXPECT_TRUE(TheConsole.DialogEditKeyDown(TEditKey::ekEnter, false));
  EXPECT_EQ(Host.Blinks, 2);
  EXPECT_EQ(History(), Lines{"01 06 00 01 00 FF"});
  EXPECT_TRUE(Host.Saved.empty());
  EXPECT_EQ(Que.QueuedCount(), 0U);
  EXPECT_EQ(View.Text(TControl::DialogEdit), "01 03 00 00 00 01");
  EXPECT_TRUE(View.ConsoleLines.empty());
}

TEST_F(ConsoleTest, KeysOfTheEntry) {
  // Differs from the fake's default 01, so the 11 put in front by Ctrl+D must come from the host.
  Host.Device = {0x11};
  struct TRow {
    const char* Name;
    TEditKey Key;
    bool Ctrl;
    const char* Before;
    bool Swallowed;
    const char* After;
    std::size_t Queued;
  };
  const std::vector<TRow> rows{
      {"Ctrl+D", TEditKey::ekD, true, "03 00 00 00 01", true, "11 03 00 00 00 01", 0},
      {"Ctrl+D on an empty entry", TEditKey::ekD, true, "", true, "11 ", 0},
      {"D alone", TEditKey::ekD, false, "03", false, "03", 0},
      {"another key with Ctrl", TEditKey::ekOther, true, "03", false, "03", 0},
      {"Enter", TEditKey::ekEnter, false, "11 03", true, "11 03", 1},
      {"Ctrl+Enter", TEditKey::ekEnter, true, "11 04", true, "11 04", 1},
  };
  for (const auto& row : rows) {
    Que.Clear();
    View.SetText(TControl::DialogEdit, row.Before);
    EXPECT_EQ(TheConsole.DialogEditKeyDown(row.Key, row.Ctrl), row.Swallowed) << row.Name;
    EXPECT_EQ(View.Text(TControl::DialogEdit), row.After) << row.Name;
    EXPECT_EQ(Que.QueuedCount(), row.Queued) << row.Name;
  }
}

// Up walks to older lines and Down back, as in a shell; Down past the newest line brings back
// what was being typed, and the ends of the history stop the walk. Sending starts it anew.
TEST_F(ConsoleTest, UpWalksToOlderLinesAndDownBack) {
  for (const char* line : {"01 03", "02 03", "03 03"})
    Send(line);
  ASSERT_EQ(History(), (Lines{"03 03", "02 03", "01 03"}));
  // An unfinished line that was never sent. The walk has to keep it aside and give it back.
  View.SetText(TControl::DialogEdit, "04 0");
  // The first Down has nowhere to go and leaves the draft. Three Ups reach the oldest line and the
  // fourth stays there; two Downs climb to the newest, the third restores the draft and the fourth
  // changes nothing.
  const std::vector<std::pair<TEditKey, const char*>> walk{
      {TEditKey::ekDown, "04 0"},  {TEditKey::ekUp, "03 03"},  {TEditKey::ekUp, "02 03"},
      {TEditKey::ekUp, "01 03"},   {TEditKey::ekUp, "01 03"},  {TEditKey::ekDown, "02 03"},
      {TEditKey::ekDown, "03 03"}, {TEditKey::ekDown, "04 0"}, {TEditKey::ekDown, "04 0"},
      {TEditKey::ekUp, "03 03"}};
  // The steps build on each other, as the position in the history carries over from one key to the
  // next.
  for (std::size_t step = 0; step < walk.size(); ++step) {
    SCOPED_TRACE(step);
    EXPECT_TRUE(TheConsole.DialogEditKeyDown(walk[step].first, false));
    EXPECT_EQ(View.Text(TControl::DialogEdit), walk[step].second);
  }
  // The walk stood on 03 03. After the send, Up must begin at the top again and show the line just
  // sent.
  Send("05 03");
  EXPECT_TRUE(TheConsole.DialogEditKeyDown(TEditKey::ekUp, false));
  EXPECT_EQ(View.Text(TControl::DialogEdit), "05 03");
  // Three lines at the start and one now; walking through the history stores nothing.
  EXPECT_EQ(Host.Saved.size(), 4U);
}

TEST_F(ConsoleTest, LogLinesKeepTheirColours) {
  Send("01 03 00 00 00 01");
  ASSERT_TRUE(Tick());
  Que.HandleAnswer(testing::TcpFrame(0, {0x01, 0x03, 0x02, 0x00, 0x2A}));
  TheConsole.AddLogLine("00 07 ", std::nullopt);  // unframed TCP bytes

  ASSERT_EQ(View.ConsoleLines.size(), 3U);
  // A second blank follows every fourth byte, the last group included. The first six bytes are the
  // TCP header with length 6, then come the typed bytes.
  EXPECT_EQ(View.ConsoleLines[0].Text, "-> 00 00 00 00  00 06 01 03  00 00 00 01  ");
  EXPECT_EQ(View.ConsoleLines[0].Colour, (TColor{0, 0, 255}));
  // Finding the arrow at position 0 tests only the start of the line.
  EXPECT_EQ(View.ConsoleLines[1].Text.rfind("<- ", 0), 0U) << View.ConsoleLines[1].Text;
  EXPECT_EQ(View.ConsoleLines[1].Colour, (TColor{0, 128, 0}));
  EXPECT_EQ(View.ConsoleLines[2].Text, "00 07 ");
  EXPECT_EQ(View.ConsoleLines[2].Colour, std::nullopt);
}

TEST_F(ConsoleTest, ClearMenuEmptiesOnlyTheViewItWasOpenedOn) {
  struct TRow {
    TControl OpenedOn;
    bool ConsoleEmptied;
    bool ErrorsEmptied;
  };
  const std::vector<TRow> rows{
      {TControl::Memo1, true, false},
      {TControl::ErrorMemo, false, true},
      {TControl::DevicesMemo, false, false},
  };
  for (const auto& row : rows) {
    // The views are filled anew for each row, because the row before may have emptied one of them.
    View.ConsoleLines = {{"-> 01 ", colors::Blue}};
    View.ErrorLines = {"[01.02.2026 10:20:30] Time out 00 on fnc=03 query: 03 "};
    View.MemoLines[TControl::DevicesMemo] = {"11 "};
    Send("01 03 00 00 00 01");
    // The queue is not cleared between rows and grows by one request each time, so its state is
    // compared with that just before the click.
    const std::size_t queued = Que.QueuedCount();
    const auto sent = Que.Sent();

    TheConsole.N1Click(row.OpenedOn);
    EXPECT_EQ(View.ConsoleLines.empty(), row.ConsoleEmptied);
    EXPECT_EQ(View.ErrorLines.empty(), row.ErrorsEmptied);
    EXPECT_EQ(View.MemoLines[TControl::DevicesMemo], Lines{"11 "});
    EXPECT_EQ(Que.QueuedCount(), queued);
    EXPECT_EQ(Que.Sent(), sent);
    EXPECT_EQ(History(), Lines{"01 03 00 00 00 01"});
  }
}

TEST_F(ConsoleTest, HistoryWithQuotesBlanksAndCyrillicSurvivesStoringAndLoading) {
  test::TTempFolder folder;
  const std::string file = folder.File("vorbel.ini");
  // Runs on every insertion, so the file is rewritten eight times and the last write holds the
  // whole list.
  Host.OnSave = [&](const Lines& history) { EXPECT_TRUE(SaveCommands(file, history)); };
  for (const char* line : {"0106000100FF", "01 \"03\" 00", "\"", "say \"\"hi\"\"", "", " 01 03 ",
                           "запрос \"Ё\"", "plain\"quote"})
    Send(line);
  // All eight lines differ, the empty one and the one with outer blanks included, and stay below
  // the limit of fifteen.
  ASSERT_EQ(History().size(), 8U);

  // A fresh view, so the items compared below can only have come from the file.
  test::FakeMainView loaded;
  TWindowSize size;
  LoadSettings(file, loaded, size, {});
  EXPECT_EQ(loaded.Items(TControl::DialogEdit), History());
}

}  // namespace
}  // namespace vorbel
