// The "##" layout of node parameter files, read and queried as the plug-ins
// query it.
#include "fuzz/FuzzTarget.h"
#include "plugins/dslib/InformationReader.h"

KBX_FUZZ_TARGET(info_param) {
  const std::string path =
      kbxfuzz::writeInput("param.par", {reinterpret_cast<const char*>(data), size});
  dslib::InformationReader reader;
  (void)dslib::InformationReader::is_info_form(path);
  // A nonzero result means the file was refused, and nothing is queried.
  if (reader.read_information_file(path) != 0) return 0;
  for (int i = 0; i < reader.entry_count(); ++i) {
    const std::string& name = reader.entry_name(i);
    const int parts = reader.get_count(name);
    // Starts one below the first index and ends at the count itself: with parts 2, k takes -1, 0,
    // 1 and 2, so both getters are also asked for positions just outside the range.
    for (int k = -1; k <= parts; ++k) {
      int32_t n;
      double d;
      (void)reader.get_int(name, k, &n);
      (void)reader.get_double(name, k, &d);
    }
    (void)reader.get_strings(name);
    (void)reader.get_full_value(name);
  }
  (void)reader.get_strings_n("input", 1);
  return 0;
}
