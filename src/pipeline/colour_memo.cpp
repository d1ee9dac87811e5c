#include "pipeline/colour_memo.h"

#include <cstdlib>
#include <cstring>

namespace colorphrase {

// Frees the thread's table when the thread ends.
struct colour_memo_owner {
  colour_memo* memo = nullptr;
  ~colour_memo_owner() { std::free(memo); }
};

void colour_memo::start_call() noexcept {
  if (generation_ == generations) {
    std::memset(entries_, 0, sizeof entries_);
    generation_ = 0;
  }
  ++generation_;
  generation_tag_ = generation_ << 24;
  looked_up_ = found_ = 0;
  in_use_ = true;
}

colour_memo* colour_memo::for_new_call() noexcept {
  thread_local colour_memo_owner owner;
  if (owner.memo == nullptr) {
    // Zeroed: every tag is generation 0 and matches nothing.
    owner.memo = static_cast<colour_memo*>(std::calloc(1, sizeof(colour_memo)));
    if (owner.memo == nullptr) return nullptr;
  }
  owner.memo->start_call();
  return owner.memo;
}

}  // namespace colorphrase
