// Stress run of the exchange path against late and stray answers: the main window's logic with
// its real queue, links and 1 ms Timer1 carries many reads of holding registers to a slave that
// answers a fraction of them late (after the program's time-out) on TCP, or over the line
// simulator with delayed and duplicated answers on an RTU line. Every register's value is a
// function of its address and every request reads a start and count of its own, so each stored
// value is checked against the request it was stored for.
//
//   vorbel_stress_exchanges [--link tcp|serial] [--exchanges N] [--late-percent P]
//                           [--timeout-ms MS] [--window W] [--seconds S] [--line-baud B]
//
// --seconds runs for that long instead of a number of exchanges and prints a progress line every
// few seconds (the soak). Exits 1 when a value was stored from another request's answer or the
// counters do not add up, 2 on bad arguments or a link that does not come up. --line-baud sets
// the speed at which the simulator carries the bytes (115200 unless given); the program's own
// setting stays 115200, whose silences (1.75 ms) are those of every speed above 19200 bit/s, so a
// faster line makes a long serial run shorter without changing what the program does. The fault
// script, bounded in length, repeats over the whole run.
#include <unistd.h>

#include <QCoreApplication>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "engine/que_ports.h"
#include "line_sim_process.h"
#include "register_code.h"
#include "stress_slaves.h"
#include "support/main_form_rig.h"

namespace vorbel::stress {
namespace {

using test::TMainFormRig;
using TClock = std::chrono::steady_clock;

constexpr std::chrono::milliseconds kOpenLimit{10000};
// Nothing answered nor given up for this long: the run has stalled.
constexpr std::chrono::seconds kStallLimit{30};
constexpr std::chrono::seconds kProgressEvery{5};
// The fault script is one argument of the simulator, which the system limits to 128 KiB.
constexpr std::size_t kMostScriptChars = 120000;

struct TOptions {
  bool Serial = false;
  std::int64_t Exchanges = -1;
  double LatePercent = 5.0;
  int TimeOutMs = -1;
  int Window = -1;
  int Seconds = 0;
  int LineBaud = 115200;
};

std::optional<TOptions> ParseOptions(int argc, char** argv) {
  TOptions options;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (i + 1 >= argc) return std::nullopt;
    const std::string value = argv[++i];
    char* end = nullptr;
    if (arg == "--link" && (value == "tcp" || value == "serial")) {
      options.Serial = value == "serial";
      continue;
    }
    if (arg == "--late-percent") {
      options.LatePercent = std::strtod(value.c_str(), &end);
      if (*end != '\0' || options.LatePercent < 0 || options.LatePercent > 100) return std::nullopt;
      continue;
    }
    const long long number = std::strtoll(value.c_str(), &end, 10);
    if (*end != '\0' || number <= 0) return std::nullopt;
    if (arg == "--exchanges")
      options.Exchanges = number;
    else if (arg == "--timeout-ms" && number <= 60000)
      options.TimeOutMs = static_cast<int>(number);
    else if (arg == "--window" && number <= 1000)
      options.Window = static_cast<int>(number);
    else if (arg == "--seconds" && number <= 7 * 24 * 3600)
      options.Seconds = static_cast<int>(number);
    else if (arg == "--line-baud" && number >= 1200 && number <= 4'000'000)
      options.LineBaud = static_cast<int>(number);
    else
      return std::nullopt;
  }
  // A serial exchange takes milliseconds, a TCP exchange tens of microseconds.
  if (options.Exchanges < 0) options.Exchanges = options.Serial ? 2000 : 1000000;
  if (options.TimeOutMs < 0) options.TimeOutMs = options.Serial ? 60 : 20;
  if (options.Window < 0) options.Window = options.Serial ? 2 : 16;
  return options;
}

// Takes the register monitor's place: checks every stored answer against the request it was
// stored for and keeps the window of requests full.
class TCheckedReads final : public IRegisterMonitor {
 public:
  TCheckedReads(TQue& que, std::int64_t limit, std::size_t window)
      : FQue(que), FLimit(limit), FWindow(window) {}

  void StoreAnswer(const TRegArray& values, std::uint8_t) override {
    ++Answered;
    const auto own = values.empty() ? FOutstanding.end() : FOutstanding.find(values[0].Addr);
    if (own == FOutstanding.end()) {
      Violation("an answer for no request in flight", values);
    } else {
      const std::int64_t k = own->second;
      FOutstanding.erase(own);
      bool right = values.size() == RequestCount(k);
      for (std::size_t i = 0; right && i < values.size(); ++i)
        right = values[i].Addr == RequestStart(k) + i &&
                values[i].Value == RegisterCode(values[i].Addr);
      if (!right) Violation("values that are not the request's", values);
    }
    Refill();
  }
  void ShowEcho(std::uint16_t, bool) override {}

  // Queues requests until the window is full or the limit is reached.
  void Refill() {
    while (Issued < FLimit && FQue.QueuedCount() < FWindow) {
      const std::int64_t k = Issued++;
      // A request given up 60000 requests ago left its start behind.
      FOutstanding[RequestStart(k)] = k;
      FQue.EnqueueRead(RequestStart(k), RequestCount(k), 0x03);
    }
  }
  void Stop() { FLimit = Issued; }
  bool AllIssued() const { return Issued >= FLimit; }

  std::int64_t Issued = 0;
  std::int64_t Answered = 0;
  std::int64_t Violations = 0;

 private:
  void Violation(const char* what, const TRegArray& values) {
    if (++Violations <= 10)
      std::fprintf(stderr, "violation: %s (start %u, %zu registers)\n", what,
                   values.empty() ? 0U : unsigned{values[0].Addr}, values.size());
  }

  TQue& FQue;
  std::int64_t FLimit;
  const std::size_t FWindow;
  std::unordered_map<std::uint16_t, std::int64_t> FOutstanding;
};

// Delayed answers past the time-out and duplicates held until the next request, on about
// percent % of the answer frames, for as many frames as the script can name (frames: how many).
std::string FaultScript(double percent, int timeOutMs, std::int64_t& frames) {
  std::string script;
  frames = 0;
  if (percent <= 0) return script;
  std::int64_t n = 1;
  for (; script.size() < kMostScriptChars; ++n) {
    if (!Chosen(static_cast<std::uint64_t>(n), percent)) continue;
    const bool duplicate = Chosen(static_cast<std::uint64_t>(n), 50.0, 7);
    script += "answer " + std::to_string(n) +
              (duplicate ? ": duplicate at next request;"
                         : ": delay " + std::to_string(timeOutMs + timeOutMs / 2 + 10) + " ms;");
  }
  frames = n - 1;
  return script;
}

struct TResult {
  std::int64_t Sent = 0;
  std::int64_t Repeats = 0;
  std::int64_t GivenUp = 0;
  std::int64_t UnDef = 0;
};

void Print(const char* label, double seconds, const TCheckedReads& reads, const TQue& que) {
  std::printf(
      "%s seconds=%.1f exchanges=%lld answered=%lld repeated=%lld given_up=%lld refused=%lld "
      "sent=%lld violations=%lld\n",
      label, seconds, static_cast<long long>(reads.Issued), static_cast<long long>(reads.Answered),
      static_cast<long long>(que.Repeats()), static_cast<long long>(que.TimeOuts()),
      static_cast<long long>(que.UnDef()), static_cast<long long>(que.Sent()),
      static_cast<long long>(reads.Violations));
  std::fflush(stdout);
}

int Run(const TOptions& options) {
  std::optional<TLateTcpSlave> tcpSlave;
  std::optional<TLineSimProcess> line;
  std::optional<TRtuSlave> rtuSlave;
  std::string address;
  if (options.Serial) {
    std::int64_t faulted = 0;
    const std::string script = FaultScript(options.LatePercent, options.TimeOutMs, faulted);
    std::vector<std::string> arguments{"--baud", std::to_string(options.LineBaud)};
    if (!script.empty())
      arguments.insert(arguments.end(),
                       {"--faults", script, "--fault-cycle", std::to_string(faulted)});
    line.emplace(VORBEL_LINE_SIM, arguments);
    rtuSlave.emplace(line->PeerPath());
    address = line->ProgramPath();
    std::printf(
        "serial line %s at %d bit/s, faults on about %.1f %% of the answers (a script of "
        "%lld answers, repeated)\n",
        address.c_str(), options.LineBaud, options.LatePercent, static_cast<long long>(faulted));
  } else {
    tcpSlave.emplace(options.LatePercent,
                     std::chrono::milliseconds(options.TimeOutMs + options.TimeOutMs / 2 + 10));
    address = "127.0.0.1:" + std::to_string(tcpSlave->Port());
    std::printf("tcp %s, about %.1f %% of the answers late\n", address.c_str(),
                options.LatePercent);
  }

  TMainFormRig rig;
  rig.View.SetText(TControl::TimeOutEdit, std::to_string(options.TimeOutMs));
  if (!rig.OpenLink(address, options.Serial ? test::TPeerFraming::pfRtu : test::TPeerFraming::pfTcp,
                    kOpenLimit)) {
    std::fprintf(stderr, "the link did not come online\n");
    return 2;
  }
  TQue& que = rig.Que();
  que.ResetCounters();
  const std::int64_t limit = options.Seconds > 0 ? INT64_MAX : options.Exchanges;
  TCheckedReads reads(que, limit, static_cast<std::size_t>(options.Window));
  que.Registers = &reads;

  const TClock::time_point start = TClock::now();
  const TClock::time_point end = start + std::chrono::seconds(options.Seconds);
  TClock::time_point lastProgress = start;
  TClock::time_point nextReport = start + kProgressEvery;
  std::int64_t settled = -1;
  bool stalled = false;
  const auto seconds = [&] { return std::chrono::duration<double>(TClock::now() - start).count(); };
  reads.Refill();
  while (!reads.AllIssued() || que.QueuedCount() > 0) {
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    reads.Refill();
    // The test view keeps every error line, as the headless program, which writes them out, does
    // not.
    if (rig.View.ErrorLines.size() + rig.View.PlainErrorLines.size() > 1000)
      rig.View.ClearLog(TControl::ErrorMemo);
    const TClock::time_point now = TClock::now();
    const std::int64_t done = reads.Answered + que.TimeOuts();
    if (done != settled) {
      settled = done;
      lastProgress = now;
    } else if (now - lastProgress > kStallLimit) {
      stalled = true;
      break;
    }
    if (options.Seconds > 0 && now >= nextReport) {
      Print("progress", seconds(), reads, que);
      nextReport += kProgressEvery;
    }
    if (options.Seconds > 0 && now >= end && !reads.AllIssued()) reads.Stop();
  }
  que.Registers = &rig.Form->Registers();
  Print("result", seconds(), reads, que);

  bool sound = !stalled && reads.Violations == 0;
  const auto check = [&](bool holds, const char* what) {
    std::printf("check %-62s %s\n", what, holds ? "ok" : "FAILED");
    sound = sound && holds;
  };
  check(!stalled, "the run went on to its end");
  check(reads.Violations == 0, "no value stored from an answer that was not its request's");
  check(reads.Issued == reads.Answered + que.TimeOuts(), "every request answered or given up");
  check(que.Sent() == reads.Issued + que.Repeats(), "sent = first transmissions + repeats");
  if (options.LatePercent > 0 && reads.Issued >= 1000)
    check(que.Repeats() > 0 || que.UnDef() > 0, "the faults reached the queue");
  if (tcpSlave)
    std::printf("slave: %lld requests, %lld answered late\n",
                static_cast<long long>(tcpSlave->Requests()),
                static_cast<long long>(tcpSlave->LateAnswers()));
  if (rtuSlave) std::printf("slave: %lld requests\n", static_cast<long long>(rtuSlave->Requests()));
  if (!sound) {
    // The error page's latest lines tell what became of the requests that went astray.
    const std::vector<std::string>& lines = rig.View.ErrorLines;
    for (std::size_t i = lines.size() > 20 ? lines.size() - 20 : 0; i < lines.size(); ++i)
      std::printf("error line: %s\n", lines[i].c_str());
    for (const std::string& plain : rig.View.PlainErrorLines)
      std::printf("serial line: %s\n", plain.c_str());
  }
  std::printf("verdict: %s\n", sound ? "PASS" : "FAIL");
  return sound ? 0 : 1;
}

}  // namespace
}  // namespace vorbel::stress

int main(int argc, char** argv) {
  QCoreApplication application(argc, argv);
  const auto options = vorbel::stress::ParseOptions(argc, argv);
  if (!options) {
    std::fprintf(
        stderr,
        "usage: vorbel_stress_exchanges [--link tcp|serial] [--exchanges N] "
        "[--late-percent P] [--timeout-ms MS] [--window W] [--seconds S] [--line-baud B]\n");
    return 2;
  }
  try {
    return vorbel::stress::Run(*options);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "vorbel_stress_exchanges: %s\n", e.what());
    return 2;
  }
}
