/*
 * Passes the program's screen, keys, files and stop requests to the page object the worker keeps
 * in Module.page, and turns the plain numbers that come back into the platform's types. Each
 * PageBridge method goes through one small JavaScript function, which reads or fills the program's
 * memory by address. inPage() alone tests that Module.page is there; the other calls use it
 * unchecked, so they belong after it has answered true. The one state kept between these calls is
 * room_, the storage room last told, which every change to a file clears.
 */
#include "platform/web/page_bridge.h"

#include <emscripten.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <string>

#include "platform/cp437.h"

namespace platform {

namespace {

// What the worker's side answers for a file operation.
enum PageFileResult { kDone = 0, kNoRoom = 1, kFailed = 2, kNoMemory = 3 };

constexpr std::string_view kQuotaWords = "The browser's storage for the page is full";
constexpr std::string_view kStorageWords = "The browser's storage refused the write";
constexpr std::string_view kMemoryWords = "The page's memory for its files is full";

// Room for one key press from the ring: the modifiers, then the key's value and the
// physical key, each as its length and its UTF-16 units.
constexpr int kKeyUnits = 40;

// All or nothing: the count is `size` on kDone and 0 otherwise, never a part. A full store and
// full memory are both noRoom, told apart by their words alone; a code not listed counts as a
// device error.
TransferResult transferOf(int result, std::size_t size) {
  if (result == kDone) return {size, FileFailure::none, {}};
  if (result == kNoRoom) return {0, FileFailure::noRoom, kQuotaWords};
  if (result == kNoMemory) return {0, FileFailure::noRoom, kMemoryWords};
  return {0, FileFailure::deviceError, kStorageWords};
}

}  // namespace

// The worker's side of each call is Module.page in worker.js. (The bodies are JavaScript, which
// clang-format would take for C++.)
// clang-format off
EM_JS(int, qb_in_page, (), { return typeof Module.page === "object" ? 1 : 0; });
EM_JS(int, qb_fixed_time, (int* out), {
  const t = Module.page.fixedTime;
  if (!t) return 0;
  HEAP32.set(t, out >> 2);
  return 1;
});
EM_JS(void, qb_glyphs, (const std::uint32_t* points), {
  Module.page.glyphs(HEAPU32.slice(points >> 2, (points >> 2) + 256));
});
EM_JS(void, qb_diagnostic, (const char* text), { Module.page.diagnostic(UTF8ToString(text)); });
// `cells` holds the changed rows alone, two bytes a cell: 3 rows of 80 columns are 480 bytes.
// slice() copies them, so the page's frame does not change when the program reuses its buffers.
EM_JS(void, qb_show, (int columns, int rows, const int* changed, int count,
                      const std::uint8_t* cells, int cursorRow, int cursorColumn, int shape,
                      int bell, int last, double itemLines, int itemAttribute), {
  Module.page.frame(columns, rows, HEAP32.slice(changed >> 2, (changed >> 2) + count),
                    HEAPU8.slice(cells, cells + count * columns * 2), cursorRow, cursorColumn,
                    shape, bell !== 0, last !== 0, itemLines, itemAttribute);
});
// subarray() is a view, not a copy: what nextKey puts there lands in the caller's `out`.
EM_JS(int, qb_next_key, (std::uint16_t* out, int capacity, int timeoutMs), {
  return Module.page.nextKey(HEAPU16.subarray(out >> 1, (out >> 1) + capacity), timeoutMs);
});
EM_JS(int, qb_stop_request, (), { return Module.page.stopRequest(); });
EM_JS(int, qb_frames_drawn, (), { return Module.page.framesDrawn(); });
EM_JS(int, qb_take_file, (), { return Module.page.takeFile(); });
EM_JS(int, qb_write_file, (int file, double at, const char* bytes, int size), {
  return Module.page.writeFile(file, at, HEAPU8.subarray(bytes, bytes + size));
});
EM_JS(int, qb_resize_file, (int file, double size), { return Module.page.resizeFile(file, size); });
EM_JS(double, qb_storage_room, (), { return Module.page.room(); });
EM_JS(void, qb_hand_over, (int file, const char* name, double size), {
  Module.page.handOver(file, UTF8ToString(name), size);
});
// clang-format on

bool PageBridge::inPage() { return qb_in_page() != 0; }

std::optional<TimeOfDay> PageBridge::fixedTime() {
  std::array<int, 4> t{};
  if (qb_fixed_time(t.data()) == 0) return std::nullopt;
  return TimeOfDay{t[0], t[1], t[2], t[3]};
}

void PageBridge::sendGlyphs() {
  std::array<std::uint32_t, 256> points{};
  for (std::size_t b = 0; b < points.size(); ++b) {
    points[b] = cp437GlyphPoint(static_cast<std::uint8_t>(b));
  }
  qb_glyphs(points.data());
}

// The copy gives the text the closing zero that UTF8ToString looks for and a string_view need not
// have.
void PageBridge::diagnostic(std::string_view utf8) { qb_diagnostic(std::string(utf8).c_str()); }

void PageBridge::show(const PageFrame& frame) {
  qb_show(frame.columns, frame.rows, frame.changedRows.data(),
          static_cast<int>(frame.changedRows.size()), frame.cells.data(), frame.cursorRow,
          frame.cursorColumn, static_cast<int>(frame.cursorShape), frame.bell ? 1 : 0,
          frame.last ? 1 : 0, static_cast<double>(frame.itemLines), frame.itemAttribute);
}

std::optional<BrowserKey> PageBridge::next(int timeoutMs) {
  std::array<std::uint16_t, kKeyUnits> units{};
  if (qb_next_key(units.data(), kKeyUnits, timeoutMs) <= 0) return std::nullopt;
  BrowserKey key;
  key.modifiers = units[0];
  std::size_t at = 1;
  for (std::u16string* text : {&key.key, &key.code}) {
    // For units 0, 1, "a", 4, "KeyA" the key is read at 1 and the code at 3. The length is cut to
    // what the array holds, so a key of 38 units or more fills it and leaves the code empty.
    const std::size_t length = std::min<std::size_t>(units[at], units.size() - at - 1);
    text->assign(units.begin() + static_cast<std::ptrdiff_t>(at + 1),
                 units.begin() + static_cast<std::ptrdiff_t>(at + 1 + length));
    at += 1 + length;
    if (at >= units.size()) break;
  }
  return key;
}

int PageBridge::stopRequest() const { return qb_stop_request(); }

// Time here is counted in frames drawn, one kInterval each, so it stands still while the page
// draws none.
FramePacer::Clock::time_point PageBridge::now() {
  return FramePacer::Clock::time_point(qb_frames_drawn() * FramePacer::kInterval);
}

int PageBridge::take() { return qb_take_file(); }

TransferResult PageBridge::write(int file, std::uint64_t at, const char* bytes, std::size_t size) {
  // Cleared before the call, so a failed write also makes room() ask again.
  room_.reset();
  return transferOf(qb_write_file(file, static_cast<double>(at), bytes, static_cast<int>(size)),
                    size);
}

std::uint64_t PageBridge::room() {
  if (!room_) room_ = static_cast<std::uint64_t>(qb_storage_room());
  return *room_;
}

FileStatus PageBridge::resize(int file, std::uint64_t size) {
  room_.reset();
  // Size 0 because only the failure and its words are used.
  const TransferResult result = transferOf(qb_resize_file(file, static_cast<double>(size)), 0);
  return {result.failure, result.reason};
}

void PageBridge::handOver(int file, std::string_view name, std::uint64_t size) {
  room_.reset();
  qb_hand_over(file, std::string(name).c_str(), static_cast<double>(size));
}

}  // namespace platform
