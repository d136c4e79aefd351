#pragma once
// Project export and import of the flow window: the ".prj" archive with or
// without results, its import into the projects area, and the icon export
// into a plain folder with its three list files.
#include <string>
#include <vector>

class PrjFlow;
class ProjectFlow;
class qelNode;

namespace prjexport {

// Writes the archive of the window's project.  Without results the project,
// its results forgotten, is saved into a private staging folder of the
// project folder's name and archived from there; the project folder is not
// touched and the window reopens it afterwards.
bool exportArchive(PrjFlow& f, const std::string& archivePath, bool keepResults, bool includeStartIcons,
                   const std::vector<qelNode*>& published);

void mnuPrjFlowExport(PrjFlow& f);
bool mnuPrjFlowImport(PrjFlow& f);
bool importProject(PrjFlow& f, const std::string& archivePath);
bool batchPrjImport(PrjFlow& f, const std::string& archivePath);
void mnuPrjFlowExportIcon(PrjFlow& f);

// The icon export's parts (plain project model, usable without windows).
void mnuPrjFlowExportIconCore(ProjectFlow& f, const std::string& folder);
void makeListOfIconName(ProjectFlow& f);
void makeListOfIconLinkInfo(ProjectFlow& f, const std::string& folder);
void makeListOfSysProcCallSpec(ProjectFlow& f, const std::string& folder);
std::string getPrjIconKeyPath(ProjectFlow& f, const std::string& seed);

// Fills the flow window's seams: the batch program's archive writer.
void install();

}  // namespace prjexport
