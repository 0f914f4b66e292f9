// Prints the console of a running program (named by its file name, the first argument, e.g.
// quillborrow.exe) as its own cell buffer holds it, for the terminal tests (the terminal's
// picture of the colours is not the console's): one line for the cursor, "cursor <column> <row>
// <visible> <size>", then one line per row of the window,
// "<row> <attribute of each cell in hex> <text in UTF-8>"; rows and columns count from 1.
// Exits with 1 when there is no such program or its console cannot be read.
#include <cwchar>
#include <string>
#include <vector>

// The process list needs the Win32 API before it.
// clang-format off
#include "platform/windows/win32.h"
#include <tlhelp32.h>
// clang-format on

namespace {

DWORD programProcess(const wchar_t* name) {
  const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  PROCESSENTRY32W entry{};
  entry.dwSize = sizeof entry;
  DWORD found = 0;
  for (BOOL more = Process32FirstW(snapshot, &entry); more;
       more = Process32NextW(snapshot, &entry)) {
    if (_wcsicmp(entry.szExeFile, name) == 0) found = entry.th32ProcessID;
  }
  CloseHandle(snapshot);
  return found;
}

void print(HANDLE output, const std::string& text) {
  DWORD written = 0;
  WriteFile(output, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  const DWORD program = programProcess(argc > 1 ? argv[1] : L"quillborrow.exe");
  // Taken before the console changes: attaching to one may replace the standard handles.
  const HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
  FreeConsole();
  if (program == 0 || !AttachConsole(program)) return 1;
  const HANDLE console =
      CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                  nullptr, OPEN_EXISTING, 0, nullptr);
  CONSOLE_SCREEN_BUFFER_INFO info{};
  CONSOLE_CURSOR_INFO cursor{};
  if (!GetConsoleScreenBufferInfo(console, &info) || !GetConsoleCursorInfo(console, &cursor)) {
    return 1;
  }
  const SHORT columns = static_cast<SHORT>(info.srWindow.Right - info.srWindow.Left + 1);
  const SHORT rows = static_cast<SHORT>(info.srWindow.Bottom - info.srWindow.Top + 1);
  std::vector<CHAR_INFO> cells(static_cast<std::size_t>(columns * rows));
  SMALL_RECT region = info.srWindow;
  if (!ReadConsoleOutputW(console, cells.data(), COORD{columns, rows}, COORD{0, 0}, &region)) {
    return 1;
  }
  std::string out = "cursor " + std::to_string(info.dwCursorPosition.X - info.srWindow.Left + 1) +
                    " " + std::to_string(info.dwCursorPosition.Y - info.srWindow.Top + 1) + " " +
                    std::to_string(cursor.bVisible ? 1 : 0) + " " + std::to_string(cursor.dwSize) +
                    "\n";
  static const char kHex[] = "0123456789ABCDEF";
  for (SHORT r = 0; r < rows; ++r) {
    std::string attributes;
    std::wstring text;
    for (SHORT c = 0; c < columns; ++c) {
      const CHAR_INFO& cell = cells[static_cast<std::size_t>(r * columns + c)];
      attributes += kHex[(cell.Attributes >> 4) & 0xF];
      attributes += kHex[cell.Attributes & 0xF];
      text += cell.Char.UnicodeChar;
    }
    std::string utf8(text.size() * 3, '\0');
    const int length =
        WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), utf8.data(),
                            static_cast<int>(utf8.size()), nullptr, nullptr);
    utf8.resize(static_cast<std::size_t>(length));
    out += std::to_string(r + 1);
    out += " " + attributes;
    out += " " + utf8 + "\n";
  }
  print(output, out);
  return 0;
}
