/*
 * Splits file access between the start-up file system and a second one that may supply the word
 * lists for reading. choose() settles the route, belowLists() checks a path against it, and
 * list(), openRead() and shownPath() follow the answer. Opened files go through keep(), which
 * records the file system that opened them beside its own handle and gives out the slot's index
 * instead. Later calls on a handle use find() to reach that owner, so they need neither the path
 * nor the route.
 */
#include "platform/list_files.h"

#include <algorithm>

#include "platform/translation.h"

namespace platform {

namespace {

// Names compared as the file service matches them: "a" to "z" and "A" to "Z" alike, every
// other byte as it is. (kListDirectory is ASCII.)
bool sameName(std::string_view a, std::string_view b) {
  const auto fold = [](char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  };
  // The sizes must match first, since this form of std::equal reads as many characters from b as a
  // has.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                            [&](char x, char y) { return fold(x) == fold(y); });
}

// Whether a listing of a directory failed because it is not there (rather than because it
// may not be read).
bool missing(const ListResult& listing) {
  return listing.failure == FileFailure::notFound || listing.failure == FileFailure::pathNotFound;
}

}  // namespace

bool ListFiles::startupHasLists() {
  // Spelt as the program spells it, or refused for some other reason than its absence: there.
  if (!missing(startup_.list(kListDirectory, Access::read))) return true;
  // The lookup above used one spelling; scanning the root also finds a directory called, say,
  // "KAMAT".
  const ListResult root = startup_.list("", Access::read);
  return std::any_of(root.entries.begin(), root.entries.end(), [](const DirectoryEntry& entry) {
    return entry.directory && sameName(entry.name, kListDirectory);
  });
}

void ListFiles::choose(const ListSource& source, const OpenPlace& open,
                       const std::string& installed) {
  if (source.directory) {
    // A directory asked for by name is taken without a trial listing and with no fallback, so a
    // wrong one shows up when something is read from it.
    place_ = open(*source.directory);
    from_ = From::place;
    chosen_ = place_.shown;
    return;
  }
  // The initial members already describe this case: from_ is startup and chosen_ is "kamat/".
  if (startupHasLists()) return;
  std::vector<std::string> looked = {chosen_};
  if (!installed.empty()) {
    Place candidate = open(installed);
    // Absence alone rules the candidate out. One that exists but fails to list for another reason
    // is still chosen, and reads there meet its own failure.
    if (!missing(candidate.files->list("", Access::read))) {
      place_ = std::move(candidate);
      from_ = From::place;
      chosen_ = place_.shown;
      return;
    }
    looked.push_back(candidate.shown);
  }
  from_ = From::nowhere;
  chosen_.clear();
  std::string places;
  for (std::size_t i = 0; i < looked.size(); ++i) {
    // With two places looked in, i = 1 is the last index, so " or " joins them; a comma would need
    // at least three.
    if (i > 0) places += i + 1 == looked.size() ? translatedProgramText(" or ") : ", ";
    places += looked[i];
  }
  nowhere_ = filled(translatedProgramText("No word lists in %s"), {places});
}

// Matches the exact spelling and whole names: "kamat" gives "", "kamat/kuka.dat" gives "kuka.dat",
// and "kamat2/x" gives nullopt because '2' follows the prefix. The result is a view into the
// caller's path.
std::optional<std::string_view> ListFiles::belowLists(std::string_view path) const {
  if (from_ == From::startup || !path.starts_with(kListDirectory)) return std::nullopt;
  std::string_view rest = path.substr(kListDirectory.size());
  if (rest.empty()) return rest;
  if (rest.front() != '/') return std::nullopt;
  return rest.substr(1);
}

ListResult ListFiles::list(std::string_view directory, Access access) {
  if (access == Access::write) return startup_.list(directory, access);
  if (const auto rest = belowLists(directory)) {
    if (from_ == From::nowhere) {
      return refused<ListResult>({FileFailure::pathNotFound, nowhere_});
    }
    return place_.files->list(*rest, access);
  }
  ListResult listing = startup_.list(directory, access);
  if (from_ != From::startup && directory.empty() && listing.failure == FileFailure::none) {
    // Removing the same spelling first keeps the name from appearing twice. The entry is added
    // even when the lists are nowhere.
    std::erase_if(listing.entries,
                  [](const DirectoryEntry& entry) { return entry.name == kListDirectory; });
    listing.entries.push_back({std::string(kListDirectory), true});
  }
  return listing;
}

OpenResult ListFiles::openRead(std::string_view path) {
  if (const auto rest = belowLists(path)) {
    if (from_ == From::nowhere) {
      return refused<OpenResult>({FileFailure::pathNotFound, nowhere_});
    }
    return keep(*place_.files, place_.files->openRead(*rest));
  }
  return keep(startup_, startup_.openRead(path));
}

OpenResult ListFiles::openWrite(std::string_view path) {
  return keep(startup_, startup_.openWrite(path));
}

FileStatus ListFiles::create(std::string_view path) { return startup_.create(path); }

// A failed open passes through unchanged and takes no slot.
OpenResult ListFiles::keep(FileSystem& owner, OpenResult opened) {
  if (!opened.ok()) return opened;
  const Opened entry{&owner, opened.handle};
  // Freed slots are reused: with 0, 1 and 2 open, closing 1 makes the next open return 1. A handle
  // kept after close may therefore reach a different file.
  const auto free = std::find_if(opened_.begin(), opened_.end(),
                                 [](const Opened& slot) { return slot.owner == nullptr; });
  if (free != opened_.end()) {
    *free = entry;
    opened.handle = static_cast<FileHandle>(free - opened_.begin());
  } else {
    opened_.push_back(entry);
    opened.handle = static_cast<FileHandle>(opened_.size() - 1);
  }
  return opened;
}

// Negative, out-of-range and closed handles all give nullptr. The pointer leads into opened_, so
// it must not be held across keep(), which may move the table.
const ListFiles::Opened* ListFiles::find(FileHandle handle) const {
  if (handle < 0 || static_cast<std::size_t>(handle) >= opened_.size()) return nullptr;
  const Opened& entry = opened_[static_cast<std::size_t>(handle)];
  return entry.owner != nullptr ? &entry : nullptr;
}

TransferResult ListFiles::read(FileHandle handle, char* buffer, std::size_t size) {
  const Opened* file = find(handle);
  if (file == nullptr) return refused<TransferResult>({FileFailure::other});
  return file->owner->read(file->handle, buffer, size);
}

TransferResult ListFiles::write(FileHandle handle, const char* bytes, std::size_t size) {
  const Opened* file = find(handle);
  if (file == nullptr) return refused<TransferResult>({FileFailure::other});
  return file->owner->write(file->handle, bytes, size);
}

FileStatus ListFiles::truncate(FileHandle handle) {
  const Opened* file = find(handle);
  if (file == nullptr) return {FileFailure::other};
  return file->owner->truncate(file->handle);
}

void ListFiles::close(FileHandle handle) {
  const Opened* file = find(handle);
  if (file == nullptr) return;
  file->owner->close(file->handle);
  // Cleared last, because file points at this very slot and its owner is needed for the close.
  opened_[static_cast<std::size_t>(handle)] = {};
}

bool ListFiles::isCharacterDevice(FileHandle handle) {
  const Opened* file = find(handle);
  return file != nullptr && file->owner->isCharacterDevice(file->handle);
}

FileStatus ListFiles::flush(FileHandle handle) {
  const Opened* file = find(handle);
  // An unknown handle counts as flushed, whereas read, write and truncate report a failure for it.
  if (file == nullptr) return {};
  return file->owner->flush(file->handle);
}

std::string ListFiles::shownPath(std::string_view path, Access access) const {
  const auto rest = access == Access::read ? belowLists(path) : std::nullopt;
  if (!rest || from_ != From::place) return startup_.shownPath(path, access);
  // The shown place already ends in a separator, so none is added between the parts.
  return place_.shown + place_.files->shownPath(*rest, access);
}

}  // namespace platform
