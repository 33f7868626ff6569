// The main window's link management: opening and closing the current link, reopening a serial
// link when its settings change, and the events of both links.
#include <chrono>
#include <optional>

#include "app/main.h"
#include "engine/unit_messages.h"
#include "engine/unit_numbers.h"
#include "links/link_framing.h"
#include "links/unit_com_ports.h"
#include "links/unit_link_address.h"

namespace vorbel {

namespace {

// TLS when its box is checked and the framing is a stream: UDP is never secured.
std::optional<TTlsSettings> TlsOfView(const IMainView& view) {
  if (!view.Checked(TControl::TlsCheckBox) ||
      LinkFramingOf(view.ItemIndex(TControl::FramingBox)) == TLinkFraming::lfUdp)
    return std::nullopt;
  return TTlsSettings{.CaFile = view.Text(TControl::TlsCaEdit),
                      .CertFile = view.Text(TControl::TlsCertEdit),
                      .KeyFile = view.Text(TControl::TlsKeyEdit)};
}

}  // namespace

// The serial I/O thread's calls for one opening of the port. The host lives until every call
// that its thread posted has run, and passes them on only while its thread is the current one.
class TMainForm::TSerialHost final : public ICOMthreadHost {
 public:
  TSerialHost(TMainForm& form, std::uint64_t generation) : FForm(form), FGeneration(generation) {}

  void SetOnline(bool online) override {
    if (Current()) FForm.SetOnline(online);
  }
  void StartOfflineBlink() override {
    if (Current()) FForm.StartOfflineBlink();
  }
  void AppendPlainErrorLine(const std::string& line) override {
    if (Current()) FForm.FView.AppendPlainErrorLine(line);
  }
  void LogError(const std::string& text) override {
    if (Current()) FForm.FQue->LogError(text);
  }
  void CountUndefined() override {
    if (Current()) FForm.FQue->CountUndefined();
  }
  void ShowMessage(const std::string& text) override {
    if (Current()) FForm.FView.ShowMessage(text);
  }
  void AppendCaptionMark(const std::string& mark) override {
    if (Current()) FForm.AppendCaptionMark(mark);
  }
  void DeliverFrame(const TBytes& frame) override {
    if (Current()) FForm.DeliverFrame(frame);
  }
  void ReadyForFrame() override {
    if (Current()) FForm.SerialReadyForFrame();
  }
  void BytesDropped(const TBytes& bytes) override {
    if (Current()) FForm.BytesDropped(bytes);
  }

 private:
  bool Current() const { return FGeneration == FForm.FSerialGeneration; }

  TMainForm& FForm;
  const std::uint64_t FGeneration;
};

void TMainForm::ToggleConnection() {
  if (FOnline)
    CloseLink();
  else
    OpenLink();
}

void TMainForm::CloseLink() {
  if (!FSerialLine) {
    FTcpLink.Disconnect();  // the closed event takes the link offline
    return;
  }
  // The thread closes its port and reports the link offline through its host.
  if (FComThread) FComThread->Terminate();
  StopSerialThread();
}

// Ends the current I/O thread, if any. Its host is released only after the calls the thread
// posted before it ended, which the dispatcher runs in order.
void TMainForm::StopSerialThread() {
  if (!FComThread) return;
  FComThread.reset();
  FDispatcher.Post([host = std::move(FSerialHost)] {});
}

void TMainForm::OpenLink() {
  FTcpLink.Disconnect();  // abandons an attempt still under way
  SaveLastLink(FSettingsFileName, FView);
  const std::optional<TTlsSettings> tls = TlsOfView(FView);
  const TLinkAddress address =
      ParseLinkAddress(FView.Text(TControl::AddrComboBox), tls ? kDefaultTlsPort : kDefaultTcpPort);
  FSerialLine = address.Serial;
  const auto id = TextToByte(FView.Text(TControl::DeviceEdit), FView.Base(TControl::DeviceEdit));
  if (!id) {
    // Identifier 0 would make every request a broadcast to all the devices of a serial line. The
    // link stays closed, and a thread still opening a port for an earlier attempt is stopped,
    // as the TCP attempt was.
    FView.ShowError(MessageText(msg::BadDeviceId));
    ++FSerialGeneration;
    StopSerialThread();
    return;
  }
  FDeviceAddr = id->Byte;
  FDeviceAddrHex = id->Hex;
  if (!address.Serial) {
    // A thread still opening a port from an earlier attempt is stopped first.
    ++FSerialGeneration;
    StopSerialThread();
    const THostFraming framing = HostFraming(
        LinkFramingOf(FView.ItemIndex(TControl::FramingBox)), !FView.Checked(TControl::CRCCheckBox),
        std::max(0, ReadInt(FView.Text(TControl::InFlightEdit)).value_or(0)));
    FQue->Framing = framing.Queue;
    FTcpLink.SetFraming(framing.Stream, framing.Queue.NoCRC);
    FTcpLink.SetTls(tls);
    FTcpLink.Connect(address.Host, address.Port);
  } else {
    FView.ProcessEvents();
    FQue->Clear();
    // Opening while the thread of an earlier opening is still trying the port: stop that one
    // first, so that two threads never compete for the same port.
    ++FSerialGeneration;
    StopSerialThread();
    FSerialHost = std::make_shared<TSerialHost>(*this, FSerialGeneration);
    FComThread = std::make_unique<TCOMthread>(FDispatcher, *FSerialHost, FTiming);
    FComThread->FPortName = address.Host;
    FComThread->FBaudRate =
        SpeedOfEntry(FView.Items(TControl::SpeedBox), FView.ItemIndex(TControl::SpeedBox));
    FComThread->FParity = static_cast<TParity>(std::max(0, FView.ItemIndex(TControl::ParityBox)));
    FComThread->FNoCheck = !FView.Checked(TControl::CRCCheckBox);
    FComThread->FAscii = FView.Checked(TControl::asciiCheckBox);
    // The lists hold 8 and 7 data bits, 1 and 2 stop bits; nothing selected is the first.
    FComThread->FDatabits =
        FView.ItemIndex(TControl::DataBitsBox) == 1 ? TDatabits::da7 : TDatabits::da8;
    FComThread->FStopbits =
        FView.ItemIndex(TControl::StopBitsBox) == 1 ? TStopbits::sb20 : TStopbits::sb10;
    FComThread->FEcho = FView.Checked(TControl::EchoCheckBox);
    FQue->Framing = {.Serial = true, .Ascii = FComThread->FAscii, .NoCRC = FComThread->FNoCheck};
    FComThread->Start();
    FView.ProcessEvents();
  }
  FView.SetIndicator(colors::White);
}

void TMainForm::ReconnectSerial() {
  if (!FOnline || !FSerialLine) return;
  ToggleConnection();
  // The old thread reports offline while the wait runs; the event loop goes on meanwhile.
  FDispatcher.PostDelayed(std::chrono::milliseconds(kReconnectDelayMs),
                          [this, alive = std::weak_ptr<bool>(FAlive)] {
                            if (alive.expired()) return;
                            if (!FOnline && FSerialLine) ToggleConnection();
                          });
}

void TMainForm::SerialReadyForFrame() {
  if (FOnline) SendStep();
}

void TMainForm::AddrComboBoxChange() {
  const bool serial = IsSerialAddress(FView.Text(TControl::AddrComboBox));
  if (FView.Visible(TControl::HostBar) == serial) FView.SetVisible(TControl::HostBar, !serial);
  if (serial) {
    if (!FView.Visible(TControl::Panel2)) FView.SetVisible(TControl::Panel2, true);
    ReconnectSerial();
  } else if (FView.Visible(TControl::Panel2)) {
    FView.SetVisible(TControl::Panel2, false);
  }
}

void TMainForm::AddrComboBoxKeyPress() {
  ToggleConnection();
}

void TMainForm::AddrComboBoxDropDown() {
  FView.SetItems(TControl::AddrComboBox, ListComPorts(SerialDeviceTable(), "/dev/"));
}

void TMainForm::DeviceEditChange() {
  if (const auto id =
          TextToByte(FView.Text(TControl::DeviceEdit), FView.Base(TControl::DeviceEdit))) {
    FDeviceAddr = id->Byte;
    FDeviceAddrHex = id->Hex;
  }
}

void TMainForm::SpeedBoxChange() {
  ReconnectSerial();
}

// ITcpLinkHost

void TMainForm::ClearQueue() {
  FQue->Clear();
}

void TMainForm::DeliverFrame(std::span<const std::uint8_t> frame) {
  FQue->HandleAnswer(frame);
  // The next request goes out at once instead of at the next tick; on a serial line it waits
  // until the thread is ready again.
  if (FOnline && !FSerialLine) SendStep();
}

void TMainForm::BytesDropped(const TBytes& bytes) {
  FTrafficRecorder.BytesDropped(bytes);
}

void TMainForm::AppendCaptionMark(const std::string& mark) {
  FView.SetCaption(FView.Caption() + mark);
}

void TMainForm::AddConsoleLine(const std::string& text) {
  FConsole->AddLogLine(text, std::nullopt);
}

void TMainForm::AppendPlainErrorLine(const std::string& line) {
  FView.AppendPlainErrorLine(line);
}

void TMainForm::ShowError(const std::string& text) {
  FView.ShowError(text);
}

}  // namespace vorbel
