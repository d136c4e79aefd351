// The text import: the input's head is the import's parameter file (the
// "##DataImport" layout or the older positional one), the part after the
// line "----" the delimited text file it imports.  The source named in the
// parameter file is replaced by that text.
#include <algorithm>
#include <memory>

#include "fuzz/FuzzTarget.h"
#include "outside/importkit/CsvImport.h"
#include "outside/importkit/ImportSettings.h"
#include "plugins/dslib/DataSheet.h"

KBX_FUZZ_TARGET(csv_import) {
  const kbxfuzz::Split in = kbxfuzz::splitInput(data, size);
  const std::string param = kbxfuzz::writeInput("import.par", in.head);
  const std::string text = kbxfuzz::writeInput("import.csv", in.body);
  importkit::ImportSettings s;
  if (importkit::readSettings(param, s) != 0) return 0;
  // The text import's own layouts; the others read a sheet or a database.
  if (s.layout != importkit::Layout::Positional && s.layout != importkit::Layout::DataImport) return 0;
  s.source = text;
  std::unique_ptr<dslib::DataSheet> sheet;
  if (importkit::importText(s, 1000000, sheet) == 0 && sheet) {
    for (int r = 0; r < std::min(sheet->row_count(), 16); ++r)
      for (int c = 0; c < sheet->column_count(); ++c) (void)sheet->string_cell(r, c);
  }
  return 0;
}
