// A stand-in for the user's text editor, started as "<editor> <file>".  It
// takes its orders from "<file>.order", written whole by the test: "quit"
// ends it; any other text is saved as the file, whose modification time
// moves on by one second, so every save is seen as later than the last.
// It gives up after 30 seconds without an order.
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

namespace fs = std::filesystem;

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  const std::string file = argv[1];
  const std::string order = file + ".order";
  auto idleSince = std::chrono::steady_clock::now();
  while (std::chrono::steady_clock::now() - idleSince < std::chrono::seconds(30)) {
    std::error_code ec;
    if (!fs::exists(order, ec)) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      continue;
    }
    std::string text;
    {
      std::ifstream in(order, std::ios::binary);
      text.assign(std::istreambuf_iterator<char>(in), {});
    }
    fs::remove(order, ec);
    if (text == "quit") return 0;
    // Saved whole, with its time, in one step: a watcher sees the old file or
    // the new one.
    const auto before = fs::last_write_time(file, ec);
    const std::string saving = file + ".saving";
    std::ofstream(saving, std::ios::binary | std::ios::trunc) << text;
    fs::last_write_time(saving, before + std::chrono::seconds(1), ec);
    fs::rename(saving, file, ec);
    idleSince = std::chrono::steady_clock::now();
  }
  return 1;
}
