#include "runtime/string_store.h"

#include <algorithm>

#include "runtime/message_table.h"

namespace runtime {

void StringStore::outOfSpace(std::string_view subject) {
  trap_.raiseError(error::outOfStringSpace, subject);
}

StoredString& StoredString::operator=(StoredString&& other) noexcept {
  if (this != &other) {
    store_->release(claimed_);
    store_ = other.store_;
    subject_ = other.subject_;
    text_ = std::move(other.text_);
    claimed_ = other.claimed_;
    other.text_.clear();
    other.claimed_ = 0;
  }
  return *this;
}

void StoredString::claimMore(std::size_t bytes) {
  // Steps of up to 64 bytes; near the end of the budget exactly what is needed.
  const std::size_t left = store_->capacity() - store_->used();
  const std::size_t step = std::min(std::max<std::size_t>(bytes, 64), std::max(bytes, left));
  store_->claim(step, subject_);
  claimed_ += step;
}

}  // namespace runtime
