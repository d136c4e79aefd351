#pragma once
// The consistency check of a data file by the outside program
// "qelDataMaintenance.exe": the files the check works with, its parameter
// file and the steps around the program's run.  The dialog that asks for the
// separator and starts the run lives in the window library.
#include <string>

namespace dataMaintenance {

struct Files {
  std::string dataFile;
  std::string resultFile;
  std::string parameterFile;  // the result file with "par" for its last three characters
  std::string answerFile;     // ... with "ans"
};

// The path with its last three characters replaced by the extension.
std::string replaceLastThree(const std::string& path, const std::string& extension);
std::string attributeFile(const std::string& dataFile);

// Binds the files to a data file.  A data file without attribute file gets
// the column-type dialog titled "Maintenance" first; false when it still has
// none.
bool bindDataFile(Files& files, const std::string& dataFile, const std::string& resultFile);

// Binds the files to an S-PLUS object: to the reference file when one is
// given, else to "<S name>.tmp" of the temp folder, which S-PLUS writes with
// write.table.  False when the name is no syntactic S name (with a message),
// when S-PLUS fails or when the file cannot be bound.
bool bindSObject(Files& files, const std::string& sName, const std::string& resultFile,
                 const std::string& referencePath);

// The key column of every column line of the attribute file (line 1 the
// column count, line 2 skipped, then one line per column; the third field),
// joined with "," and with "なし" as an empty field; "" on any read error.
std::string keyColumnList(const std::string& attributeFile);

// Data file, result file, key list and separator, one a line; false, after
// the message box "パラメータファイルが作成できません。", when it cannot be
// written.
bool writeParameterFile(const Files& files, const std::string& separator);

// The work before the program's run: the parameter file, then the old
// result files of the result's base are deleted.
void prepareRun(const Files& files, const std::string& separator);
std::string programPath();  // "<command folder>/qelDataMaintenance.exe"
// After the run: the data's attribute file, when there is one, over the
// result's.
void finishRun(const Files& files);

}  // namespace dataMaintenance
