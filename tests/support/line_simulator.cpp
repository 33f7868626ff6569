/*
 * Carries bytes between two pseudo-terminals at the pace of a serial line, damaging chosen frames
 * on the way and logging what went over. The thread started by the constructor does the carrying:
 * receive gathers bytes, complete cuts them into a frame by silence and queues it through
 * ApplyFaults, and transmit writes each character once its stop bit is due and hands it to
 * logByte, which builds the logged frames. Channels and queues belong to that thread alone;
 * faults, log, counts, device settings and the callback are shared with callers under FLock.
 * ParseFaultScript turns text into such faults.
 */
#include "support/line_simulator.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/eventfd.h>
#include <sys/prctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <deque>
#include <limits>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <utility>

#include "engine/unit_utils.h"

namespace vorbel::test {

namespace {

using TClock = std::chrono::steady_clock;
using TTime = TClock::time_point;
using std::chrono::nanoseconds;

// A silence longer than this ends a frame on the line (and in what the simulator receives).
constexpr double kFrameSilenceChars = 1.5;
// Between two frames that the simulator sends one right after the other, as a device would.
constexpr double kInterFrameChars = 3.5;
// A pseudo-terminal hands a write over at once, but the reading thread may see it in pieces
// when the scheduler interrupts it: at high speeds 1.5 characters are shorter than that.
constexpr nanoseconds kLeastInputSilence = std::chrono::microseconds(500);
// A sender that never pauses still gets its bytes carried in frames of this size.
constexpr std::size_t kMaxFrame = 4096;

// Reads errno, so it has to follow the failed call directly, before another call can change it.
[[noreturn]] void Fail(const std::string& what) {
  throw std::runtime_error(what + ": " + std::strerror(errno));
}

// The same numbering as the channels array in Run, so that a count in FReceived and its channel
// belong together.
int IndexOf(TLineDirection direction) {
  return direction == TLineDirection::ToPeer ? 0 : 1;
}

// Rounds to the nearest nanosecond: 1.5 characters of 1,041,666 ns (9600 bit/s, no parity) are
// 1,562,499 ns.
nanoseconds Chars(double count, nanoseconds charTime) {
  return nanoseconds(static_cast<std::int64_t>(std::llround(count * charTime.count())));
}

// Both descriptors are set before a later step can throw, so the constructor's cleanup finds them.
// The slave end stays open here too: with no slave open, reads on the master would fail whenever
// the program closes its port.
void OpenRawPty(int& master, int& slave, std::string& path) {
  termios raw{};
  cfmakeraw(&raw);
  // Until the user of the terminal sets it otherwise, a read on the slave returns at once with
  // what is there, even with nothing.
  raw.c_cc[VMIN] = 0;
  raw.c_cc[VTIME] = 0;
  if (openpty(&master, &slave, nullptr, &raw, nullptr) != 0) Fail("openpty");
  std::array<char, 128> name{};
  if (ptsname_r(master, name.data(), name.size()) != 0) Fail("ptsname_r");
  path = name.data();
  // The thread serves both directions, so neither a read on an empty master nor a write to a full
  // one may block it.
  if (fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK) != 0) Fail("fcntl");
  if (fcntl(master, F_SETFD, FD_CLOEXEC) != 0 || fcntl(slave, F_SETFD, FD_CLOEXEC) != 0)
    Fail("fcntl");
}

// A frame waiting to go on the line, with the silences the faults put into it.
struct TOutFrame {
  TBytes Bytes;
  std::vector<double> GapBefore;  // characters of extra silence before each byte
  // Earliest moment for the first start bit; releasing a held frame can move it later but not
  // earlier.
  TTime ReadyAt{};
  nanoseconds AfterPrevious{0};  // least silence after the previous frame of the direction
  bool Held = false;             // waits for the other side's next frame
  bool Planned = false;
  std::size_t Next = 0;  // bytes written so far
  TTime NextStart{};     // start bit of byte Next, once planned
};

// The address byte of an RTU frame with its CRC made right, or of an ASCII frame with its LRC.
TBytes WithAddress(TBytes frame, std::uint8_t address, bool ascii) {
  // An RTU frame needs an address and two CRC bytes; a shorter one goes through unchanged. The CRC
  // is sent low byte first: 0x1234 goes out as 34 12.
  if (!ascii) {
    if (frame.size() < 3) return frame;
    frame[0] = address;
    const std::uint16_t crc = Crc16(TBytes(frame.begin(), frame.end() - 2));
    frame[frame.size() - 2] = static_cast<std::uint8_t>(crc & 0xFF);
    frame[frame.size() - 1] = static_cast<std::uint8_t>(crc >> 8);
    return frame;
  }
  // An ASCII frame is rebuilt between the colon and the CR LF, and what stands outside them is
  // kept. Without both marks, or with fewer than two decoded bytes, there is no address and LRC to
  // replace and the frame stays as it was.
  const auto colon = std::find(frame.begin(), frame.end(), ':');
  static constexpr std::uint8_t kLineEnd[] = {'\r', '\n'};
  const auto end = std::search(colon, frame.end(), std::begin(kLineEnd), std::end(kLineEnd));
  if (colon == frame.end() || end == frame.end()) return frame;
  TBytes decoded = HexToBytes(std::string(colon + 1, end));
  if (decoded.size() < 2) return frame;
  decoded[0] = address;
  decoded.back() = Lrc(TBytes(decoded.begin(), decoded.end() - 1));
  const std::string digits = HexDump(decoded, THexStyle::Packed);
  TBytes result(frame.begin(), colon + 1);
  result.insert(result.end(), digits.begin(), digits.end());
  result.insert(result.end(), end, frame.end());
  return result;
}

// The received frame as it goes on the line: the frame itself, then the duplicates.
std::vector<TOutFrame> ApplyFaults(const TBytes& received, const std::vector<TLineFault>& faults,
                                   const TLineSettings& settings, nanoseconds charTime,
                                   TTime readyAt) {
  // The address is changed first, because that makes the checksum right again: done after a bit
  // flip, it would repair the damage the flip is meant to do.
  TBytes bytes = received;
  for (const TLineFault& fault : faults)
    if (fault.Kind == TFaultKind::OtherDevice)
      bytes = WithAddress(std::move(bytes), fault.Address, settings.Ascii);

  std::vector<double> gaps(bytes.size(), 0.0);
  std::vector<bool> dropped(bytes.size(), false);
  for (const TLineFault& fault : faults) {
    // Byte indexes count in the frame as received, before drops and noise shift anything; one past
    // its end does nothing. Flips of the same bit cancel in pairs, while gaps before the same byte
    // add up.
    if (fault.Byte >= bytes.size()) continue;
    if (fault.Kind == TFaultKind::FlipBits) bytes[fault.Byte] ^= fault.Mask;
    if (fault.Kind == TFaultKind::DropByte) dropped[fault.Byte] = true;
    if (fault.Kind == TFaultKind::Gap) gaps[fault.Byte] += fault.Chars;
  }

  TOutFrame frame;
  frame.ReadyAt = readyAt;
  frame.AfterPrevious = Chars(kInterFrameChars, charTime);
  const auto append = [&](const TBytes& noise) {
    for (const std::uint8_t b : noise) {
      frame.Bytes.push_back(b);
      frame.GapBefore.push_back(0.0);
    }
  };
  for (const TLineFault& fault : faults)
    if (fault.Kind == TFaultKind::NoiseBefore) append(fault.Noise);
  double carried = 0;  // a dropped byte's silence goes to the next byte sent
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    // With a gap of 2 characters before byte 3 and byte 3 dropped, byte 4 gets the 2 characters.
    // If the dropped byte is the last, its silence is lost.
    carried += gaps[i];
    if (dropped[i]) continue;
    frame.Bytes.push_back(bytes[i]);
    frame.GapBefore.push_back(carried);
    carried = 0;
  }
  for (const TLineFault& fault : faults)
    if (fault.Kind == TFaultKind::NoiseAfter) append(fault.Noise);

  std::vector<TOutFrame> frames;
  for (const TLineFault& fault : faults) {
    if (fault.Kind != TFaultKind::Delay) continue;
    // Several delays do not add up: 20 ms and 50 ms make 50 ms. A timed delay together with a wait
    // for the other side has to satisfy both.
    frame.Held = frame.Held || fault.UntilOtherSide;
    if (!fault.UntilOtherSide) frame.ReadyAt = std::max(frame.ReadyAt, readyAt + fault.Delay);
  }
  frames.push_back(frame);
  for (const TLineFault& fault : faults) {
    if (fault.Kind != TFaultKind::Duplicate) continue;
    // The copy carries the same damage and noise as the original but not its delay. Being queued
    // behind it, it still goes out later, after at least 3.5 characters: at 9600 bit/s without
    // parity that is about 3.6 ms, so a delay of 1 ms changes nothing and one of 20 ms counts.
    TOutFrame copy = frame;
    copy.Held = fault.UntilOtherSide;
    copy.ReadyAt = readyAt;
    copy.AfterPrevious = std::max(frame.AfterPrevious, nanoseconds(fault.Delay));
    frames.push_back(std::move(copy));
  }
  return frames;
}

}  // namespace

// One direction of the line. Run holds both on its own stack, so they need no lock.
struct TLineSimulator::TChannel {
  TLineDirection Direction = TLineDirection::ToPeer;
  int In = -1;   // the sender's master
  int Out = -1;  // the receiver's master
  // True from a frame's first bytes until complete cuts it off; Pending holds its bytes meanwhile.
  bool Receiving = false;
  TBytes Pending;
  TTime LastIn{};
  std::deque<TOutFrame> Queue;
  TTime FreeAt{};  // the stop bit of the latest character sent
  // Set when the receiver's terminal did not take the whole batch; the loop then tries again after
  // a millisecond.
  bool RetryWrite = false;
  // The frame on the line that is not over yet.
  bool Open = false;
  TLineFrame Current;
  // The same moment as Current.End, but as clock time rather than counted from the start of the
  // run.
  TTime CurrentEnd{};
};

// A character takes ten bit times, or eleven with parity: 1,041,666 ns at 9600 bit/s without it. A
// baud rate below 1 counts as 1, which keeps the division defined.
TLineSimulator::TLineSimulator(const TLineSettings& settings, std::vector<TLineFault> faults)
    : FSettings(settings),
      FCharTime(nanoseconds((settings.Parity ? 11 : 10) * std::int64_t{1'000'000'000} /
                            std::max(settings.BaudRate, 1))),
      FFaults(std::move(faults)) {
  // The destructor does not run for an object whose constructor throws, so the descriptors opened
  // so far are closed here.
  try {
    OpenRawPty(FProgramMaster, FProgramSlave, FProgramPath);
    OpenRawPty(FPeerMaster, FPeerSlave, FPeerPath);
    FWake = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (FWake < 0) Fail("eventfd");
  } catch (...) {
    for (const int fd : {FProgramMaster, FProgramSlave, FPeerMaster, FPeerSlave, FWake})
      if (fd >= 0) close(fd);
    throw;
  }
  // Started last, since Run uses the descriptors from its first pass on without a lock.
  FThread = std::thread(&TLineSimulator::Run, this);
}

// The write wakes Run out of ppoll and makes it return. The join has to come before the closing,
// or the thread would go on with closed descriptors. Frames still queued are not sent, and one
// still open on the line is not logged.
TLineSimulator::~TLineSimulator() {
  const std::uint64_t one = 1;
  if (write(FWake, &one, sizeof one) < 0) {
    // The eventfd cannot be full after a single write; nothing else can fail here.
  }
  if (FThread.joinable()) FThread.join();
  for (const int fd : {FProgramMaster, FProgramSlave, FPeerMaster, FPeerSlave, FWake})
    close(fd);
}

// Looked up when a frame is complete, so a fault for the frame now coming in still takes effect.
// Without a fault cycle, one for a frame already past does nothing.
void TLineSimulator::AddFault(const TLineFault& fault) {
  std::lock_guard lock(FLock);
  FFaults.push_back(fault);
}

// The callback runs on the simulator's thread, and the line stands still while it does. It must
// not destroy the simulator, as the thread would then join itself.
void TLineSimulator::SetOnFrame(std::function<void(const TLineFrame&)> onFrame) {
  std::lock_guard lock(FLock);
  FOnFrame = std::move(onFrame);
}

// Frames are logged as they end, so across the two directions the log may be out of order; the
// sorted copy goes by start. A frame still on the line is not in it.
std::vector<TLineFrame> TLineSimulator::Frames() const {
  std::lock_guard lock(FLock);
  std::vector<TLineFrame> frames = FFrames;
  std::stable_sort(frames.begin(), frames.end(),
                   [](const TLineFrame& a, const TLineFrame& b) { return a.Start < b.Start; });
  return frames;
}

std::vector<TLineFrame> TLineSimulator::Frames(TLineDirection direction) const {
  std::vector<TLineFrame> frames = Frames();
  std::erase_if(frames, [&](const TLineFrame& f) { return f.Direction != direction; });
  return frames;
}

// Counts a frame from its first bytes, before it is sent on, and also one that the device cannot
// read and that therefore goes no further.
int TLineSimulator::Received(TLineDirection direction) const {
  std::lock_guard lock(FLock);
  return FReceived[IndexOf(direction)];
}

// Counts the logged frames since the start of the run, not since the call. A frame is logged after
// the silence behind it, so this returns a little later than its last byte. False when the limit
// passes first.
bool TLineSimulator::WaitForFrames(TLineDirection direction, std::size_t count,
                                   std::chrono::milliseconds limit) const {
  std::unique_lock lock(FLock);
  return FChanged.wait_for(lock, limit, [&] {
    return static_cast<std::size_t>(std::count_if(
               FFrames.begin(), FFrames.end(),
               [&](const TLineFrame& f) { return f.Direction == direction; })) >= count;
  });
}

void TLineSimulator::SetDeviceLine(const TDeviceLine& device) {
  std::lock_guard lock(FLock);
  FDevice = device;
}

// Without device settings any line will do. Otherwise the program's speed and parity are compared
// with the device's, and a rate outside the table does not match.
bool TLineSimulator::ProgramAtDeviceSettings() const {
  std::optional<TDeviceLine> device;
  {
    std::lock_guard lock(FLock);
    device = FDevice;
  }
  if (!device) return true;
  termios t{};
  if (tcgetattr(FProgramSlave, &t) != 0) return false;
  static constexpr std::array<std::pair<std::int32_t, speed_t>, 9> kCodes{{{1200, B1200},
                                                                           {2400, B2400},
                                                                           {4800, B4800},
                                                                           {9600, B9600},
                                                                           {19200, B19200},
                                                                           {38400, B38400},
                                                                           {57600, B57600},
                                                                           {115200, B115200},
                                                                           {230400, B230400}}};
  const auto code = std::find_if(kCodes.begin(), kCodes.end(), [&](const auto& entry) {
    return entry.first == device->BaudRate;
  });
  // PARODD tells odd parity from the rest but not none from even; FProgramParity settles that. For
  // 9600 and E the speed must be B9600, PARODD clear and FProgramParity E.
  const char parity = device->Parity;
  return code != kCodes.end() && cfgetospeed(&t) == code->second &&
         ((t.c_cflag & PARODD) != 0) == (parity == 'O') && FProgramParity.load() == parity;
}

// A pass of the loop ends the frames that fell silent, writes what is due, works out the earliest
// moment something else falls due, and sleeps until then or until bytes arrive. With nothing
// pending it sleeps without a limit.
void TLineSimulator::Run() {
  // Wake-ups within microseconds rather than the default 50: a character at 115200 bit/s takes 87.
  prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
  const TTime started = TClock::now();
  const nanoseconds charTime = FCharTime;
  const nanoseconds frameSilence = Chars(kFrameSilenceChars, charTime);
  // At 115200 bit/s without parity 1.5 characters are about 130 µs, so the 500 µs count; at 9600
  // they are about 1.56 ms and count themselves.
  const nanoseconds inputSilence = std::max(frameSilence, kLeastInputSilence);
  TTime lineEnd = started;  // the stop bit of the latest character in either direction

  std::array<TChannel, 2> channels;
  channels[0].Direction = TLineDirection::ToPeer;
  channels[0].In = FProgramMaster;
  channels[0].Out = FPeerMaster;
  channels[1].Direction = TLineDirection::ToProgram;
  channels[1].In = FPeerMaster;
  channels[1].Out = FProgramMaster;

  // The frame is in the log before the waiters and the callback hear of it. The callback is copied
  // and run outside the lock, so it may call Frames or AddFault without a deadlock.
  const auto closeFrame = [&](TChannel& ch) {
    ch.Open = false;
    std::function<void(const TLineFrame&)> onFrame;
    {
      std::lock_guard lock(FLock);
      FFrames.push_back(ch.Current);
      onFrame = FOnFrame;
    }
    FChanged.notify_all();
    if (onFrame) onFrame(ch.Current);
  };

  // The byte went out with its start bit at start. A frame that begins on the line releases the
  // frames of the other direction that wait for it.
  const auto logByte = [&](TChannel& ch, TChannel& other, std::uint8_t byte, TTime start) {
    const TTime end = start + charTime;
    // Judged by the planned start bits, not by when the write happened, so a late thread does not
    // split a frame. An extra gap of 2 characters exceeds the 1.5 and makes two logged frames; one
    // of 1 character does not.
    if (ch.Open && start - ch.CurrentEnd > frameSilence) closeFrame(ch);
    if (!ch.Open) {
      for (TOutFrame& held : other.Queue) {
        if (!held.Held) continue;
        held.Held = false;
        held.ReadyAt = std::max(held.ReadyAt, start);
      }
      ch.Open = true;
      ch.Current = TLineFrame{};
      ch.Current.Direction = ch.Direction;
      ch.Current.Start = start - started;
      // Measured from the last stop bit in either direction, or from the start of the run for the
      // first frame. The two directions may overlap, which counts as no silence.
      const nanoseconds silence = std::max(start - lineEnd, nanoseconds(0));
      ch.Current.SilenceChars =
          static_cast<double>(silence.count()) / static_cast<double>(charTime.count());
    }
    ch.Current.Bytes.push_back(byte);
    ch.Current.End = end - started;
    ch.CurrentEnd = end;
    lineEnd = std::max(lineEnd, end);
  };

  // Done when the frame has reached the head of its queue, because FreeAt is final only once the
  // frame before it is out.
  const auto plan = [&](TChannel& ch, TOutFrame& frame) {
    frame.Planned = true;
    const TTime start = std::max(frame.ReadyAt, ch.FreeAt + frame.AfterPrevious);
    frame.NextStart = start + Chars(frame.GapBefore.empty() ? 0.0 : frame.GapBefore[0], charTime);
  };

  // Writes every character whose stop bit is due; a late pass writes them in one go, so that the
  // line keeps its rate on average.
  const auto transmit = [&](TChannel& ch, TChannel& other, TTime now) {
    ch.RetryWrite = false;
    while (!ch.Queue.empty()) {
      TOutFrame& frame = ch.Queue.front();
      // A held frame at the head also holds back those queued behind it, which keeps the order of
      // the direction.
      if (frame.Held) return;
      if (!frame.Planned) plan(ch, frame);
      TBytes batch;
      std::vector<TTime> starts;
      TTime start = frame.NextStart;
      // With characters of 1 ms, the next start at 10 ms and the time now 12.5 ms, the characters
      // ending at 11 and 12 ms go out and the one ending at 13 ms waits.
      for (std::size_t i = frame.Next; i < frame.Bytes.size() && start + charTime <= now; ++i) {
        batch.push_back(frame.Bytes[i]);
        starts.push_back(start);
        if (i + 1 < frame.Bytes.size()) start += charTime + Chars(frame.GapBefore[i + 1], charTime);
      }
      std::size_t written = 0;
      if (!batch.empty()) {
        // A failed write counts as nothing written and is tried again like a short one.
        const ssize_t n = write(ch.Out, batch.data(), batch.size());
        if (n > 0) written = static_cast<std::size_t>(n);
      }
      // Only characters the terminal took are logged, with their planned times; the rest keep
      // theirs for the next attempt.
      for (std::size_t i = 0; i < written; ++i) {
        logByte(ch, other, batch[i], starts[i]);
        ch.FreeAt = starts[i] + charTime;
      }
      frame.Next += written;
      if (written < batch.size()) {
        // The receiver's input queue is full: the rest goes as soon as it takes bytes again.
        frame.NextStart = starts[written];
        ch.RetryWrite = true;
        return;
      }
      if (frame.Next < frame.Bytes.size()) {
        frame.NextStart = start;
        return;
      }
      // The next frame may be due already, so the loop goes on with it in the same pass. A frame
      // whose bytes were all dropped leaves the queue here too, without a trace in the log.
      ch.Queue.pop_front();
    }
  };

  const auto complete = [&](TChannel& ch, TTime now) {
    // A sender that does not pause is cut off by size; its next bytes begin another frame, with a
    // count of its own.
    if (!ch.Receiving || (now - ch.LastIn < inputSilence && ch.Pending.size() < kMaxFrame)) return;
    ch.Receiving = false;
    // The echo comes before the check of the device's settings: the program hears its own bytes
    // even at a speed the device cannot read. No faults apply to it.
    if (ch.Direction == TLineDirection::ToPeer && FEcho) {
      for (TOutFrame& echo : ApplyFaults(ch.Pending, {}, FSettings, charTime, ch.LastIn))
        channels[1].Queue.push_back(std::move(echo));
    }
    // A request at the wrong settings is swallowed: it has been counted but reaches neither the
    // peer nor the log.
    if (ch.Direction == TLineDirection::ToPeer && !ProgramAtDeviceSettings()) {
      ch.Pending.clear();
      return;
    }
    std::vector<TLineFault> faults;
    {
      std::lock_guard lock(FLock);
      // With a cycle of 3 the third frame is number 3 and the fourth is number 1 again, so the
      // faults repeat.
      const int received = FReceived[IndexOf(ch.Direction)];
      const int frame =
          FSettings.FaultCycle > 0 ? (received - 1) % FSettings.FaultCycle + 1 : received;
      for (const TLineFault& fault : FFaults)
        if (fault.Direction == ch.Direction && fault.Frame == frame) faults.push_back(fault);
    }
    // The start is reckoned from the last byte received, not from now, so a late wake-up of the
    // thread does not shift the frame.
    for (TOutFrame& out :
         ApplyFaults(ch.Pending, faults, FSettings, charTime, ch.LastIn + inputSilence))
      ch.Queue.push_back(std::move(out));
    ch.Pending.clear();
  };

  const auto receive = [&](TChannel& ch) {
    std::array<std::uint8_t, 1024> buffer{};
    for (;;) {
      const ssize_t n = read(ch.In, buffer.data(), buffer.size());
      if (n <= 0) return;
      const TTime now = TClock::now();
      if (!ch.Receiving) {
        ch.Receiving = true;
        {
          std::lock_guard lock(FLock);
          ++FReceived[IndexOf(ch.Direction)];
        }
        FChanged.notify_all();
      }
      ch.Pending.insert(ch.Pending.end(), buffer.begin(), buffer.begin() + n);
      ch.LastIn = now;
      // Leaves the rest in the terminal, so that complete can cut the frame before more is read.
      if (ch.Pending.size() >= kMaxFrame) return;
    }
  };

  for (;;) {
    const TTime now = TClock::now();
    std::optional<TTime> deadline;
    const auto wakeAt = [&](TTime at) { deadline = deadline ? std::min(*deadline, at) : at; };
    for (int i = 0; i < 2; ++i) {
      complete(channels[i], now);
      transmit(channels[i], channels[1 - i], now);
    }
    // Planned after both have sent: either may have released the other's held frames.
    for (TChannel& ch : channels) {
      if (ch.Open) {
        // The frame on the line is over after the silence, unless its next character is planned
        // to follow within it (the writer may be late with it).
        const bool follows = !ch.Queue.empty() && ch.Queue.front().Planned &&
                             !ch.Queue.front().Held &&
                             ch.Queue.front().NextStart - ch.CurrentEnd <= frameSilence;
        // Closing needs more than the silence, hence the extra nanosecond in the wake-up: waking
        // exactly at the limit would close nothing. If a character follows in time, the wake-up
        // for its stop bit below is enough.
        if (!follows && now - ch.CurrentEnd > frameSilence)
          closeFrame(ch);
        else if (!follows)
          wakeAt(ch.CurrentEnd + frameSilence + nanoseconds(1));
      }
      if (ch.Receiving) wakeAt(ch.LastIn + inputSilence);
      // A held head sets no wake-up; the other direction's next frame releases it.
      if (!ch.Queue.empty() && !ch.Queue.front().Held) {
        TOutFrame& head = ch.Queue.front();
        if (!head.Planned) plan(ch, head);
        wakeAt(head.NextStart + charTime);
      }
      // The poll below waits for input and would not report that the receiver has room again, so
      // this goes by time.
      if (ch.RetryWrite) wakeAt(now + std::chrono::milliseconds(1));
    }

    std::array<pollfd, 3> fds{
        {{FWake, POLLIN, 0}, {FProgramMaster, POLLIN, 0}, {FPeerMaster, POLLIN, 0}}};
    timespec timeout{};
    timespec* wait = nullptr;
    if (deadline) {
      // A moment already past becomes a wait of zero; a negative timeout would make ppoll fail and
      // end the thread.
      const auto left = std::max(*deadline - TClock::now(), TClock::duration::zero());
      const auto ns = std::chrono::duration_cast<nanoseconds>(left).count();
      timeout.tv_sec = static_cast<time_t>(ns / 1'000'000'000);
      timeout.tv_nsec = static_cast<long>(ns % 1'000'000'000);
      wait = &timeout;
    }
    // An interrupted wait leaves revents at zero, so the loop simply makes another pass.
    if (ppoll(fds.data(), fds.size(), wait, nullptr) < 0 && errno != EINTR) return;
    if ((fds[0].revents & POLLIN) != 0) return;
    if ((fds[1].revents & POLLIN) != 0) receive(channels[0]);
    if ((fds[2].revents & POLLIN) != 0) receive(channels[1]);
  }
}

namespace {

// The words of one script entry, with ":" a word of its own.
std::vector<std::string> Words(std::string_view entry) {
  // "answer 2:drop byte 3" gives answer, 2, :, drop, byte, 3, the same as with spaces around the
  // colon.
  std::string spaced;
  for (const char c : entry) {
    if (c == ':') {
      spaced += " : ";
    } else {
      spaced += c;
    }
  }
  std::istringstream in(spaced);
  std::vector<std::string> words;
  for (std::string word; in >> word;)
    words.push_back(word);
  return words;
}

// Walks through the words of an entry. A reading method moves on only when it succeeds, so
// ReadFault can try one keyword after another on the same word.
class TEntryReader {
 public:
  explicit TEntryReader(std::vector<std::string> words) : FWords(std::move(words)) {}

  bool AtEnd() const { return FAt >= FWords.size(); }
  bool Next(std::string_view word) {
    if (AtEnd() || FWords[FAt] != word) return false;
    ++FAt;
    return true;
  }
  // The whole word has to be a decimal number: "20ms" is refused and has to be written "20 ms".
  // Negative numbers pass; the callers check the range.
  std::optional<long long> Integer() {
    if (AtEnd()) return std::nullopt;
    const std::string& w = FWords[FAt];
    long long value = 0;
    const auto [end, error] = std::from_chars(w.data(), w.data() + w.size(), value);
    if (error != std::errc{} || end != w.data() + w.size()) return std::nullopt;
    ++FAt;
    return value;
  }
  std::optional<double> Real() {
    if (AtEnd()) return std::nullopt;
    const std::string& w = FWords[FAt];
    char* end = nullptr;
    const double value = std::strtod(w.c_str(), &end);
    // Refuses a word with anything left over, and also infinity, NaN and values too large for a
    // double.
    if (end != w.c_str() + w.size() || !std::isfinite(value)) return std::nullopt;
    ++FAt;
    return value;
  }
  // One or two hexadecimal digits, with or without 0x. So "address 10" means 0x10, while the 10 in
  // "byte 10" is read by Integer and is decimal.
  std::optional<std::uint8_t> Byte() {
    if (AtEnd()) return std::nullopt;
    std::string_view w = FWords[FAt];
    if (w.size() > 2 && w[0] == '0' && (w[1] == 'x' || w[1] == 'X')) w.remove_prefix(2);
    if (w.empty() || w.size() > 2) return std::nullopt;
    unsigned value = 0;
    for (const char c : w) {
      const int digit = HexDigitValue(c);
      if (digit < 0) return std::nullopt;
      value = value * 16 + static_cast<unsigned>(digit);
    }
    ++FAt;
    return static_cast<std::uint8_t>(value);
  }

 private:
  std::vector<std::string> FWords;
  std::size_t FAt = 0;
};

// The fault after "answer K:" or "request K:"; nothing when it does not read.
std::optional<TLineFault> ReadFault(TEntryReader& in, TLineFault fault) {
  // An answer waits for the next request and a request for the next answer; the script has to name
  // the right one.
  const std::string_view otherSide =
      fault.Direction == TLineDirection::ToProgram ? "request" : "answer";
  const auto byteIndex = [&]() -> std::optional<std::size_t> {
    const auto index = in.Integer();
    if (!index || *index < 0) return std::nullopt;
    return static_cast<std::size_t>(*index);
  };
  if (in.Next("flip")) {
    if (!in.Next("bit")) return std::nullopt;
    const auto bit = in.Integer();
    if (!bit || *bit < 0 || *bit > 7 || !in.Next("of") || !in.Next("byte")) return std::nullopt;
    const auto index = byteIndex();
    if (!index) return std::nullopt;
    fault.Kind = TFaultKind::FlipBits;
    // Bit 0 is the lowest: "flip bit 3 of byte 2" gives the mask 0x08 for the third byte, as bytes
    // count from 0.
    fault.Mask = static_cast<std::uint8_t>(1U << *bit);
    fault.Byte = *index;
    return fault;
  }
  if (in.Next("drop")) {
    if (!in.Next("byte")) return std::nullopt;
    const auto index = byteIndex();
    if (!index) return std::nullopt;
    fault.Kind = TFaultKind::DropByte;
    fault.Byte = *index;
    return fault;
  }
  if (in.Next("noise")) {
    if (in.Next("before")) {
      fault.Kind = TFaultKind::NoiseBefore;
    } else if (in.Next("after")) {
      fault.Kind = TFaultKind::NoiseAfter;
    } else {
      return std::nullopt;
    }
    // Noise takes the words up to the end of the entry and needs at least one byte.
    while (!in.AtEnd()) {
      const auto b = in.Byte();
      if (!b) return std::nullopt;
      fault.Noise.push_back(*b);
    }
    if (fault.Noise.empty()) return std::nullopt;
    return fault;
  }
  if (in.Next("gap")) {
    const auto chars = in.Real();
    if (!chars || *chars <= 0 || !in.Next("chars") || !in.Next("before") || !in.Next("byte"))
      return std::nullopt;
    const auto index = byteIndex();
    if (!index) return std::nullopt;
    fault.Kind = TFaultKind::Gap;
    fault.Chars = *chars;
    fault.Byte = *index;
    return fault;
  }
  const auto delay = [&]() -> bool {
    const auto ms = in.Integer();
    if (!ms || *ms < 0 || !in.Next("ms")) return false;
    fault.Delay = std::chrono::milliseconds(*ms);
    return true;
  };
  if (in.Next("duplicate")) {
    fault.Kind = TFaultKind::Duplicate;
    if (in.AtEnd()) return fault;
    if (in.Next("after")) return delay() ? std::optional(fault) : std::nullopt;
    if (!in.Next("at") || !in.Next("next") || !in.Next(otherSide)) return std::nullopt;
    fault.UntilOtherSide = true;
    return fault;
  }
  if (in.Next("delay")) {
    fault.Kind = TFaultKind::Delay;
    if (in.Next("until")) {
      if (!in.Next("next") || !in.Next(otherSide)) return std::nullopt;
      fault.UntilOtherSide = true;
      return fault;
    }
    return delay() ? std::optional(fault) : std::nullopt;
  }
  if (in.Next("address")) {
    const auto address = in.Byte();
    if (!address) return std::nullopt;
    fault.Kind = TFaultKind::OtherDevice;
    fault.Address = *address;
    return fault;
  }
  return std::nullopt;
}

}  // namespace

// Reads entries such as "answer 2: flip bit 3 of byte 2; request 1: delay 20 ms", separated by
// semicolons or line ends. Blank entries are skipped; the first unreadable one throws, so no
// partial list comes back.
std::vector<TLineFault> ParseFaultScript(std::string_view script) {
  std::vector<TLineFault> faults;
  std::size_t from = 0;
  while (from <= script.size()) {
    const std::size_t to = std::min(script.find_first_of(";\n", from), script.size());
    const std::string_view entry = script.substr(from, to - from);
    // The last entry ends at the script's size, which puts from one past it and ends the loop. An
    // empty script makes one pass with a blank entry.
    from = to + 1;
    std::vector<std::string> words = Words(entry);
    if (words.empty()) continue;
    const auto fail = [&] {
      throw std::invalid_argument("fault script: cannot read \"" + std::string(entry) + "\"");
    };
    TEntryReader in(std::move(words));
    TLineFault fault;
    if (in.Next("answer")) {
      fault.Direction = TLineDirection::ToProgram;
    } else if (in.Next("request")) {
      fault.Direction = TLineDirection::ToPeer;
    } else {
      fail();
    }
    const auto frame = in.Integer();
    // The throw in fail keeps an empty or out-of-range number from reaching the conversion below.
    if (!frame || *frame < 1 || *frame > std::numeric_limits<int>::max() || !in.Next(":")) fail();
    fault.Frame = static_cast<int>(*frame);
    const auto read = ReadFault(in, fault);
    // Words left over refuse the entry as well: "drop byte 3 4" is not taken for byte 3.
    if (!read || !in.AtEnd()) fail();
    faults.push_back(*read);
  }
  return faults;
}

}  // namespace vorbel::test
