#pragma once
// The logs window's changes to single records of "Logs/log.bin": reading one record at its
// position, writing an edited record back at the same position, and marking records removed.
// Each routine opens the file, does its work and closes it again before it returns, so the
// main window, which appends finished calls while the logs window is open, never finds the
// file held; an append does not move the records written here, and nothing here rewrites the
// file as a whole, so a call appended meanwhile is never lost.
//
// Only a regular file is opened (a folder, a FIFO or a device in the log's place is an
// EInOutError, never a wait); a position beyond the file's whole records is an EInOutError.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "untLogFiles.h"
#include "untRecords.h"

// Record index (from 0) of the call log at path.
typCallLogInformation ReadCallRecordAtIndex(const std::string& path, std::size_t index);

// Writes record over record index (from 0) of the existing call log at path. The bytes that
// the record does not carry (the reserved bytes and the fill byte) keep what the file held.
void RewriteCallRecordAt(const std::string& path, std::size_t index, const typCallLogInformation& record);

// Sets the Deleted byte of each record index (from 0) to 1, leaving every other byte of the
// records as it is. The indexes are checked against the file before anything is written, so
// either all are marked or (on a bad index) none.
void MarkCallRecordsDeleted(const std::string& path, const std::vector<std::size_t>& indexes);
