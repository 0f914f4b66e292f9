#pragma once

#include <cstddef>
#include <new>
#include <string>
#include <string_view>

#include "runtime/error_trap.h"

namespace runtime {

// The budget that all of the program's strings share. Strings themselves live in ordinary
// std::string storage; what they take is claimed here first, so that no input, however large
// or hostile, can make the program's strings grow past the budget: a claim that does not fit
// raises "Out of string space". Strings that an abandoned statement held give their bytes
// back as they are destroyed (StoredString), so the store needs no routine of its own in the
// trap's abandon list.
class StringStore {
 public:
  // Five full word lists of long phrases take well under a megabyte.
  static constexpr std::size_t kCapacity = std::size_t{16} << 20;

  explicit StringStore(ErrorTrap& trap, std::size_t capacity = kCapacity)
      : trap_(trap), capacity_(capacity) {}
  StringStore(const StringStore&) = delete;
  StringStore& operator=(const StringStore&) = delete;

  // Takes `bytes` of the budget; raises Out of string space when they do not fit (nothing is taken
  // then). `subject` names where the string came from, for the diagnostic.
  void claim(std::size_t bytes, std::string_view subject = {}) {
    if (bytes > capacity_ - used_) outOfSpace(subject);
    used_ += bytes;
  }
  void release(std::size_t bytes) noexcept { used_ -= bytes < used_ ? bytes : used_; }
  // Raises Out of string space for a string the host has no memory for, within the budget or not.
  [[noreturn]] void outOfSpace(std::string_view subject);

  std::size_t used() const { return used_; }
  std::size_t capacity() const { return capacity_; }

 private:
  ErrorTrap& trap_;
  std::size_t capacity_;
  std::size_t used_ = 0;
};

// A byte string whose length counts against a StringStore for as long as it lives. The
// subject (a file name) must outlive it.
class StoredString {
 public:
  explicit StoredString(StringStore& store, std::string_view subject = {})
      : store_(&store), subject_(subject) {}
  StoredString(StoredString&& other) noexcept
      : store_(other.store_),
        subject_(other.subject_),
        text_(std::move(other.text_)),
        claimed_(other.claimed_) {
    other.text_.clear();
    other.claimed_ = 0;
  }
  StoredString& operator=(StoredString&& other) noexcept;
  StoredString(const StoredString&) = delete;
  StoredString& operator=(const StoredString&) = delete;
  ~StoredString() { store_->release(claimed_); }

  void push_back(char c) {
    if (text_.size() == claimed_) claimMore(1);
    try {
      text_.push_back(c);
    } catch (const std::bad_alloc&) {
      store_->outOfSpace(subject_);
    }
  }
  void append(std::string_view text) {
    if (text_.size() + text.size() > claimed_) claimMore(text_.size() + text.size() - claimed_);
    try {
      text_.append(text);
    } catch (const std::bad_alloc&) {
      store_->outOfSpace(subject_);
    }
  }
  void assign(std::string_view text) {
    clear();
    append(text);
  }
  // Empties the string and gives its bytes back.
  void clear() noexcept {
    text_.clear();
    store_->release(claimed_);
    claimed_ = 0;
  }

  std::string_view view() const { return text_; }
  const std::string& str() const { return text_; }
  std::size_t size() const { return text_.size(); }
  bool empty() const { return text_.empty(); }

 private:
  // Claims at least `bytes` more, in steps, so that growing byte by byte stays cheap.
  void claimMore(std::size_t bytes);

  StringStore* store_;
  std::string_view subject_;
  std::string text_;
  std::size_t claimed_ = 0;
};

}  // namespace runtime
