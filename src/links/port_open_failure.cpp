/*
 * Turns the error of a failed port opening into a text for the operator. PortFailureOf sorts the
 * error code into a kind, and PortOpenFailureText words that kind with the port's name.
 * DeviceGroupName finds the group that owns a device, which can be passed in as deviceGroup for
 * the hint on missing access.
 */
#include "links/port_open_failure.h"

#include <grp.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "engine/unit_messages.h"
#include "links/CommConnect.h"

namespace vorbel {

TPortFailure PortFailureOf(int errorCode, const std::string& functionName) {
  switch (errorCode) {
    case EACCES:
    case EPERM:
      return TPortFailure::pfNoAccess;
    case ENOENT:
    case ENODEV:
    case ENXIO:
      return TPortFailure::pfNoDevice;
    case EBUSY:
      return TPortFailure::pfBusy;
    case ENOTTY:
    case EISDIR:
      return TPortFailure::pfNotSerial;
    default:
      // Only from flock does this code mean that another holder has the port locked; from other
      // calls it stays pfOther.
      if (functionName == "flock" && errorCode == EWOULDBLOCK) return TPortFailure::pfBusy;
      return TPortFailure::pfOther;
  }
}

bool PortGone(int errorCode) {
  // EIO counts as a lost port here, although PortFailureOf files it under pfOther; ENOENT does not
  // count.
  return errorCode == EIO || errorCode == ENXIO || errorCode == ENODEV;
}

namespace {

// The name as typed, and the device in brackets when the name stands for another one.
std::string PortWithDevice(const std::string& portName) {
  const std::string path = CommDevicePath(portName);
  return path == portName ? portName : portName + " (" + path + ")";
}

}  // namespace

std::string PortLostText(const std::string& portName) {
  return MessageText(msg::PortLost) + ": " + PortWithDevice(portName);
}

std::string PortOpenFailureText(const std::string& portName, int errorCode,
                                const std::string& functionName, const std::string& deviceGroup) {
  const std::string port = PortWithDevice(portName);
  switch (PortFailureOf(errorCode, functionName)) {
    case TPortFailure::pfNoAccess: {
      std::string text = MessageText(msg::PortNoAccess) + ": " + port;
      // An empty group name, as DeviceGroupName gives on failure, drops the hint.
      if (!deviceGroup.empty()) text += ". " + MessageText(msg::PortGroupHint) + " " + deviceGroup;
      return text;
    }
    case TPortFailure::pfNoDevice:
      return MessageText(msg::PortMissing) + ": " + port;
    case TPortFailure::pfBusy:
      return MessageText(msg::PortBusy) + ": " + port;
    case TPortFailure::pfNotSerial:
      return MessageText(msg::PortNotSerial) + ": " + port;
    case TPortFailure::pfOther:
      break;
  }
  // strerror_r may return a fixed string instead of filling the buffer, so its result is used, not
  // the buffer.
  char buffer[256];
  return MessageText(msg::PortOpenFailed) + ": " + port + ": " +
         strerror_r(errorCode, buffer, sizeof buffer);
}

std::string DeviceGroupName(const std::string& devicePath) {
  struct stat status {};
  // A path that cannot be examined gives an empty name, not an error.
  if (stat(devicePath.c_str(), &status) != 0) return {};
  std::vector<char> buffer(1024);
  group entry{};
  group* found = nullptr;
  // The record may need more room than the first guess (a group of many members).
  while (getgrgid_r(status.st_gid, &entry, buffer.data(), buffer.size(), &found) == ERANGE)
    buffer.resize(buffer.size() * 2);
  // A group id without an entry leaves found null. The name lies in buffer, so it is copied into
  // the returned string before buffer goes.
  return found != nullptr ? found->gr_name : std::string{};
}

}  // namespace vorbel
