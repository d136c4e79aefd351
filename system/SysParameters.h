#pragma once
// Reading and writing the system parameters (sysParameters.txt, 33 lines) and
// the property file systemInformationsForActiveX.txt that tells the other
// programs of the system where the system folders are.
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace Module1 {

// Thrown when one of the two files cannot be written.
struct WriteError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Reads sysParameters.txt of the user root (defaults for what is missing or
// broken), writes both files back and rotates message_window.log to .bak.
void loadSystemParameters();
// Writes sysParameters.txt and the property file; nothing when the user root
// does not exist.  Throws WriteError.
void saveSystemParameters();

// Physical memory in MB as the 32-bit memory-status query gives it.
void getPhysicalMemoryMB(int32_t& mb);
// The same from a byte count: capped at 4 GB - 1, read as a signed 32-bit
// number, divided by 1024 twice.
int32_t physicalMBFromBytes(uint64_t bytes);
// Work memory from the physical memory: half of it, kept within 300..1500,
// 500 when the count did not fit.
int32_t workMemoryFromPhysical(int32_t physicalMB);

// "%.<decimals>f", or "e" in place of "f" with the exponent form.
std::string numberPrintFormat();

// The 33 lines as written, and the 8 key/value pairs of the property file.
std::vector<std::string> systemParameterLines();
std::vector<std::string> propertyFileLines();

std::string sysParametersPath();
std::string propertyFilePath();
std::string messageLogPath();

}  // namespace Module1
