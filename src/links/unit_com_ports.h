// The list of serial ports that the address field offers: the serial devices present on the
// system, in natural order, found anew each time the list is dropped down.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace vorbel {

// The names of a device table: each name ended by a NUL character, the table by one more NUL.
// Position is 1-based and moves behind the NUL of the name returned; an empty result ends the
// table. A position below 1 throws std::out_of_range "aStartPos должен быть больше 0".
std::string NextToken(std::string_view buffer, std::size_t& position);

// The device table of the serial ports present under the device folder (normally /dev): ttyS*
// that are real ports (sysfsFolder/ttySn/type other than 0), ttyUSB*, ttyACM*, ttyAMA* and
// rfcomm*, as full paths, in natural order ("ttyS2" before "ttyS10"); then the names of
// serial/by-id in name order, which stay the same when an adapter goes into another socket.
std::string SerialDeviceTable(const std::string& deviceFolder = "/dev",
                              const std::string& sysfsFolder = "/sys/class/tty");

// The names of the table that begin with the prefix (compared with case).
std::vector<std::string> ListComPorts(std::string_view deviceTable, std::string_view prefix);

}  // namespace vorbel
