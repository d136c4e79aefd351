#pragma once
// The batch jobs of the module's automation entry, run without a window:
// structure learning, repeated inference over an evidence table, and CPT
// updates from complete or incomplete data.  Each gives 0 for success and
// -1 for a failure, which never reaches the caller as an exception.
#include <cstdint>
#include <string>

#include "platform/automation/Object.h"
#include "platform/automation/Variant.h"

namespace cvmodule::cvproBatch {

// Learns a network from DataFile with Param (an engine ParamLearning object;
// null takes a new one with its defaults), names it after the data file
// (file name without folder and extension, lower-cased) and saves it to
// OutFile as XMLBIF 0.3.  A failure is kept as the module's last error.
int32_t LearningStructure(const std::string& DataFile, const std::string& OutFile,
                          const automation::ObjectPtr& Param);

// A repeated-inference command on the network file (no open project) over
// the evidence table, writing the belief and MAP files.  A negative
// AlgoType takes the module settings' method ("algo"), an AlgoParam that
// holds no object the settings' parameter of the method ("param", for
// stratified sampling; the editor's inference takes the same two).  A
// failure is kept as the module's last error.
int32_t ExecuteInference(const std::string& NetFile, const std::string& EvdFile, const std::string& BELFile,
                         const std::string& MAPFile, const automation::Variant& HdnExpr, int32_t AlgoType,
                         const automation::Variant& AlgoParam);

// Learns every node's CPT of the network file netf from DataF and saves the
// network to outf.  A missing DataF with the extension "csv" (any case) is
// replaced by the same path with ".qdt", the table's binary twin.
int32_t UpdateCPT(const std::string& netf, const std::string& DataF, const std::string& outf);

// The EM update of the network at outf with the settings file infof and the
// learning library dllf; the result is named after DataF and saved over
// outf.  A network with a directed cycle, or any other failure, gives -1
// with the failure kept as the module's last error.
int32_t UpdateEM(const std::string& DataF, const std::string& infof, const std::string& outf,
                 const std::string& dllf);

}  // namespace cvmodule::cvproBatch
