#pragma once
// A data node edited in place: the data sheet on the node's text file (or
// the report window on a model-data file), connected to the node's edit
// command.
class DataSheet;
class QWidget;
class qelNode;

namespace datasheet {

// Brings the sheet up over the active child window (the main window's when
// none is given), which is disabled until the sheet closes and then gets its
// former state back.
bool showDataSheetForEdit(DataSheet& sheet, qelNode& node, QWidget* activeChild = nullptr);

// Connects the windows of the node's data editing.
void installDataNodeEdit();

}  // namespace datasheet
