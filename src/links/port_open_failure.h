// Why a serial port could not be opened, as the error page tells the operator: the system's error
// read as one of the usual reasons, in the operator's language, or the system's own text.
#pragma once

#include <string>

namespace vorbel {

enum class TPortFailure {
  pfNoAccess,   // EACCES, EPERM
  pfNoDevice,   // ENOENT, ENODEV, ENXIO
  pfBusy,       // EBUSY, or the lock that another program holds on the port
  pfNotSerial,  // ENOTTY (not a terminal), EISDIR
  pfOther,
};

// functionName is the failed call as EComError names it: a lock that is held ("flock" with
// EWOULDBLOCK) means that another program has the port.
TPortFailure PortFailureOf(int errorCode, const std::string& functionName);

// The line for the error page: the reason's message text, ": " and the port (the name as typed,
// and the device in brackets when the name stands for another one: "COM3 (/dev/ttyS2)"); for
// any other error ": " and the system's text follow; for a permission failure, when the device's
// group is known, the hint to be in that group.
std::string PortOpenFailureText(const std::string& portName, int errorCode,
                                const std::string& functionName, const std::string& deviceGroup);

// An open port's call failed with this error because the device has gone: a terminal hung up
// for good (EIO) or a device no longer there (ENXIO, ENODEV).
bool PortGone(int errorCode);
// The line for the error page when the port has gone, the port named as for a failed opening.
std::string PortLostText(const std::string& portName);

// The name of the group that owns the device file; "" when the file or its group cannot be found.
std::string DeviceGroupName(const std::string& devicePath);

}  // namespace vorbel
