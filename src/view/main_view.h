// The main window as the program's logic sees it: the state of its named controls, the status
// bar, the logs, the boxes and the file dialog. The Qt window implements it; tests use a fake
// that is a map from control to state, so that a test types into a field as an operator would.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "engine/unit_types.h"

namespace vorbel {

// The controls of the window's design, by their design names.
enum class TControl {
  // top bar
  Panel1,
  Label1,
  AddrComboBox,
  Label2,
  DeviceEdit,
  Shape1,
  CheckBox1,
  PingFncBox,
  // the host link's framing and requests in flight, shown for a host address
  HostBar,
  FramingLabel,
  FramingBox,
  InFlightLabel,
  InFlightEdit,
  // Modbus/TCP Security: TLS on, the CA file, the client's certificate and key
  TlsCheckBox,
  TlsCaEdit,
  TlsCertEdit,
  TlsKeyEdit,
  // serial bar
  Panel2,
  Label9,
  SpeedBox,
  Label10,
  ParityBox,
  CRCCheckBox,
  asciiCheckBox,
  DataBitsLabel,
  DataBitsBox,
  StopBitsLabel,
  StopBitsBox,
  EchoCheckBox,
  // pages
  PageControl1,
  RegistryPage,
  TabSheet2,
  TabSheet1,
  TabSheet6,
  TabSheet4,
  // "Регистры"
  Label6,
  AddrEdit,
  Label7,
  CntEdit,
  Label8,
  FuncBox,
  SpeedButton7,
  SpeedButton8,
  SpeedButton9,
  SpeedButton10,
  // beside the designed format buttons: a value over registers, the address notation, and one
  // coil or input per cell
  WideFormatBox,
  AddrNoteBox,
  ItemBitsBox,
  Label21,
  Edit1,
  PageControl2,
  ts1,
  RegistryGrid,
  Reg1SaveBox,
  Reg1FileEdit,
  btn1,
  // "Команды"
  Memo1,
  DialogEdit,
  SpeedButton6,
  // "Конфигуратор"
  GroupBox1,
  Label3,
  ConfigFileEdit1,
  SpeedButton1,
  CheckBox2,
  CoilBitsBox1,  // the coil sections hold a key per coil: written as standard coils
  BitBtn1,
  GroupBox2,
  Label4,
  ConfigFileEdit2,
  SpeedButton2,
  Label13,
  ConfigFuncBox,
  Label5,
  ConfigAddrEdit,
  Label19,
  ConfigCntEdit,
  NonzeroCheckBox,
  CoilBitsBox2,  // coils and inputs are read into a key per coil
  BitBtn2,
  // "Поиск"
  Label15,
  SFromEdit,
  Label16,
  SToEdit,
  SearchButton,
  Label14,
  SearchProgressLabel,  // the identifier, the devices found and the time left
  DevicesMemo,
  // the identification of a device, and of the devices found
  IdentLevelBox,
  IdentButton,
  SearchIdentCheckBox,
  IdentMemo,
  // the serial settings detection
  DetectButton,
  DetectLabel,
  DetectSpeedList,   // the speeds it tries, slowest first, each with a check mark
  DetectParityList,  // the parities it tries, in the order tried
  // the register-range scan: which addresses of a read function exist on the device
  ScanFuncBox,
  ScanFromEdit,
  ScanToEdit,
  ScanButton,
  ScanProgressLabel,
  ScanRangesMemo,
  // "Ошибки"
  ErrorMemo,
  // bottom bar and status bar
  Panel3,
  Label11,
  TimeOutEdit,
  Label12,
  AttemptsEdit,
  Label17,
  Label18,
  StatusBar,
  // menu items
  N1,
  N2,
  N3,
  CopyTableItem,  // PopupMenu3: the selected cells as tab-separated text, as Ctrl+C copies them
  N6,
  N7,
  Bin2,
  Dec2,
  Hex2,
  N8,
  Bin3,
  Dec3,
  Hex3,
  Hex4,
  WriteCoilsItem,  // PopupMenu3, in the view of one coil per cell: the selected coils with 0Fh
  N4,
  N5,
  Bin1,
  Dec1,
  Hex1,
};

// The pages of PageControl1, in their order.
enum class TMainPage { Registers = 0, Commands = 1, Configurator = 2, Search = 3, Errors = 4 };

class IMainView {
 public:
  virtual ~IMainView() = default;

  // Control state. Setting a text or a selection behaves as the control would: the control's
  // change handler runs as if the operator had made the change.
  virtual std::string Text(TControl control) const = 0;
  virtual void SetText(TControl control, const std::string& text) = 0;
  virtual int ItemIndex(TControl control) const = 0;  // -1: nothing selected
  virtual void SetItemIndex(TControl control, int index) = 0;
  virtual std::vector<std::string> Items(TControl control) const = 0;
  virtual void SetItems(TControl control, const std::vector<std::string>& items) = 0;
  // The check marks of a check list's items (DetectSpeedList, DetectParityList), one per item;
  // a control without checkable items has none. SetItems leaves every item unchecked.
  virtual std::vector<bool> ItemChecks(TControl control) const = 0;
  virtual void SetItemChecks(TControl control, const std::vector<bool>& checks) = 0;
  // Check boxes, radio menu items, value-format buttons that are down, the toggle SearchButton.
  virtual bool Checked(TControl control) const = 0;
  virtual void SetChecked(TControl control, bool checked) = 0;
  // The number base of an entry field, kept in its tag.
  virtual TNumBase Base(TControl control) const = 0;
  virtual void SetBase(TControl control, TNumBase base) = 0;
  virtual bool Visible(TControl control) const = 0;
  virtual void SetVisible(TControl control, bool visible) = 0;
  virtual TMainPage ActivePage() const = 0;
  virtual void SetActivePage(TMainPage page) = 0;

  // Window caption.
  virtual std::string Caption() const = 0;
  virtual void SetCaption(const std::string& caption) = 0;

  // Status bar: panel 0 from the link state (red fill during the offline blink) and panels 1 to 5.
  virtual void DrawLinkState(bool online, bool redFill) = 0;
  virtual void WriteCounterPanels(const std::array<std::string, 5>& panels) = 0;
  virtual void SetIndicator(TColor colour) = 0;

  // Logs: console line with an optional colour; error line that marks the "Ошибки" tab when
  // another page is shown; plain error line that marks nothing.
  virtual void AppendConsoleLine(const std::string& text, std::optional<TColor> colour) = 0;
  virtual void AppendErrorLine(const std::string& text) = 0;
  virtual void AppendPlainErrorLine(const std::string& text) = 0;
  virtual void ClearLog(TControl memo) = 0;
  virtual void AppendLine(TControl memo, const std::string& text) = 0;  // e.g. DevicesMemo

  // Boxes and the shared save-style file dialog.
  virtual void ShowMessage(const std::string& text) = 0;
  virtual void ShowError(const std::string& text) = 0;
  virtual bool Ask(const std::string& text) = 0;
  virtual std::optional<std::string> ChooseFile(const std::string& initialName) = 0;
  // The same dialog in open style, for a file that is to be read: it offers existing files only.
  // A view with one style of dialog gives its save-style one.
  virtual std::optional<std::string> ChooseFileToOpen(const std::string& initialName) {
    return ChooseFile(initialName);
  }

  // Lets the window repaint and handle input while the caller waits.
  virtual void ProcessEvents() = 0;
  // The link went online (running) or offline: the front end looks again which of the 1 ms
  // timers Timer1 and RegistryTick have work; offline neither has.
  virtual void SetFastTimersRunning(bool running) = 0;
};

}  // namespace vorbel
