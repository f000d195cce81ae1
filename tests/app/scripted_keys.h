// Keys for tests: a fixed list, then the end of input.
#ifndef AFFILNET_TESTS_APP_SCRIPTED_KEYS_H_
#define AFFILNET_TESTS_APP_SCRIPTED_KEYS_H_

#include <vector>

#include "app/keys.h"

namespace app {

class ScriptedKeys : public KeySource {
 public:
  ScriptedKeys() = default;
  explicit ScriptedKeys(std::vector<Key> keys) : keys_(std::move(keys)) {}
  Key ReadKey() override {
    ++reads;
    if (next_ < keys_.size()) return keys_[next_++];
    return CodeKey(KeyCode::kEndOfInput);
  }
  std::size_t left() const { return keys_.size() - next_; }
  int reads = 0;

 private:
  std::vector<Key> keys_;
  std::size_t next_ = 0;
};

}  // namespace app

#endif  // AFFILNET_TESTS_APP_SCRIPTED_KEYS_H_
