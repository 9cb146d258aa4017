#pragma once
// The Open, Append and Save driver: asks for a file, logs it, and hands it to the
// reader or writer that its extension selects.

namespace wms {

// Shows the Open File selector; on OK stores InputFileName, logs
// "Reading from ... <path>" and runs the reader of the file's extension. A file
// whose extension selects no reader gets the "Unsupported file type" box and
// changes nothing.
void Open();

// Shows the Save File selector (after an input file has been chosen); on OK stores
// OutputFileName, logs the output line, runs the writer and logs the count line.
void Save();

// The File commands as the window's menu runs them (the command-line converter
// runs the same): Open runs Open and empties the table and the progress log
// once a file it can read has been chosen (a cancelled dialog keeps both);
// Append runs Open on top of what is held; Save runs Save.
void OpenCommand();
void AppendCommand();
void SaveCommand();

}  // namespace wms
