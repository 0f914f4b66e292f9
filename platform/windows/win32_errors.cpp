/*
 * Turns a Win32 error code into the program's kind of failure plus fixed English words, by looking
 * it up in a constant table. Callers hand in what GetLastError or a failed open gave them and get
 * both parts back in one FileStatus. There is no state beyond the table, so calls need no order
 * and may come from several threads at once.
 */
#include "platform/windows/win32_errors.h"

#include <string_view>

namespace platform {

namespace {

struct Row {
  DWORD error;
  FileFailure failure;
  // Views a string literal, so the words handed out stay valid for the whole run and need no
  // owner. Empty for success alone.
  std::string_view words;
};

using enum FileFailure;

// Not named in every SDK's headers.
constexpr DWORD kErrorNoSuchDevice = 433;

// Callers act on the kind, so moving a row to another kind changes behaviour and not just a
// message. For a directory, ERROR_FILE_NOT_FOUND comes out of here as notFound, and
// directoryStatus then turns it into pathNotFound with the words unchanged. The three pipe codes
// at the end are `other` here, while a FIFO's write reports them as deviceError and keeps these
// words.
constexpr Row kTable[] = {
    {ERROR_SUCCESS, none, {}},
    {ERROR_HANDLE_EOF, none, "Reached the end of the file"},
    {ERROR_FILE_NOT_FOUND, notFound, "The system cannot find the file specified"},
    {ERROR_PATH_NOT_FOUND, pathNotFound, "The system cannot find the path specified"},
    {ERROR_INVALID_DRIVE, pathNotFound, "The system cannot find the drive specified"},
    {ERROR_BAD_PATHNAME, pathNotFound, "The specified path is invalid"},
    {ERROR_INVALID_NAME, pathNotFound,
     "The filename, directory name, or volume label syntax is incorrect"},
    {ERROR_DIRECTORY, pathNotFound, "The directory name is invalid"},
    {ERROR_BAD_NETPATH, pathNotFound, "The network path was not found"},
    {ERROR_CANT_RESOLVE_FILENAME, pathNotFound,
     "The name of the file cannot be resolved by the system"},
    {ERROR_ACCESS_DENIED, accessDenied, "Access is denied"},
    {ERROR_INVALID_ACCESS, accessDenied, "The access code is invalid"},
    {ERROR_PRIVILEGE_NOT_HELD, accessDenied, "A required privilege is not held by the client"},
    {ERROR_SHARING_VIOLATION, locked,
     "The process cannot access the file because it is being used by another process"},
    {ERROR_LOCK_VIOLATION, locked,
     "The process cannot access the file because another process has locked a portion of the "
     "file"},
    {ERROR_WRITE_PROTECT, locked, "The media is write protected"},
    {ERROR_BUSY, locked, "The requested resource is in use"},
    {ERROR_USER_MAPPED_FILE, locked,
     "The requested operation cannot be performed on a file with a user-mapped section open"},
    {ERROR_DELETE_PENDING, locked,
     "The file cannot be opened because it is in the process of being deleted"},
    {ERROR_TOO_MANY_OPEN_FILES, noFreeHandle, "The system cannot open the file"},
    {ERROR_NO_SYSTEM_RESOURCES, noFreeHandle,
     "Insufficient system resources exist to complete the requested service"},
    {ERROR_DISK_FULL, noRoom, "There is not enough space on the disk"},
    {ERROR_HANDLE_DISK_FULL, noRoom, "The disk is full"},
    {ERROR_CANNOT_MAKE, noRoom, "The directory or file cannot be created"},
    {ERROR_FILE_TOO_LARGE, noRoom, "The file size exceeds the limit allowed and cannot be saved"},
    {ERROR_NOT_READY, deviceError, "The device is not ready"},
    {ERROR_CRC, deviceError, "Data error (cyclic redundancy check)"},
    {ERROR_SEEK, deviceError, "The drive cannot locate a specific area or track on the disk"},
    {ERROR_SECTOR_NOT_FOUND, deviceError, "The drive cannot find the sector requested"},
    {ERROR_WRITE_FAULT, deviceError, "The system cannot write to the specified device"},
    {ERROR_READ_FAULT, deviceError, "The system cannot read from the specified device"},
    {ERROR_GEN_FAILURE, deviceError, "A device attached to the system is not functioning"},
    {ERROR_IO_DEVICE, deviceError,
     "The request could not be performed because of an I/O device error"},
    {ERROR_DEVICE_NOT_CONNECTED, deviceError, "The device is not connected"},
    {kErrorNoSuchDevice, deviceError, "A device which does not exist was specified"},
    {ERROR_FILE_EXISTS, other, "The file exists"},
    {ERROR_ALREADY_EXISTS, other, "Cannot create a file when that file already exists"},
    {ERROR_INVALID_PARAMETER, other, "The parameter is incorrect"},
    {ERROR_INVALID_HANDLE, other, "The handle is invalid"},
    {ERROR_BROKEN_PIPE, other, "The pipe has been ended"},
    {ERROR_NO_DATA, other, "The pipe is being closed"},
    {ERROR_PIPE_NOT_CONNECTED, other, "No process is on the other end of the pipe"},
};

}  // namespace

FileStatus statusFromWin32(DWORD error) {
  // Goes through the rows in order and stops at the first match: a second row for the same code
  // would compile but never be reached.
  for (const Row& row : kTable) {
    if (row.error == error) return {row.failure, row.words};
  }
  // A code without a row still counts as a failure, never as `none`. WaitingWriter::kGivenUp
  // (0xFFFFFFFF) would end up here too, which is why the file system's write tests for it before
  // it asks for a status.
  return {FileFailure::other, "Unknown error"};
}

}  // namespace platform
