/*
 * Feeds literal bytes to DecodeTerminalKey and DecodePlainByte and compares the key that comes
 * back, and for the first also the number of bytes it took. DecodeTerminalKey works on the front
 * of its input plus a flag that says whether more bytes may follow, and answers kKey, or kNeedMore
 * while a sequence is still open. The counts matter as much as the keys: a caller that drops
 * `consumed` bytes and decodes again would lose part of the next key if the count were one too
 * high.
 */
#include "app/keys.h"

#include <gtest/gtest.h>

#include <string>

namespace app {
namespace {

struct KeyCase {
  const char* input;
  KeyCode code;
  // Can be less than the length of `input`: in the last case Esc takes 1 of the 2 bytes and the
  // 'x' is left for the next call.
  std::size_t consumed;
};

TEST(DecodeTerminalKey, MapsBytesAndSequences) {
  const KeyCase cases[] = {
      {"\r", KeyCode::kEnter, 1},
      {"\n", KeyCode::kEnter, 1},
      {"\t", KeyCode::kTab, 1},
      {"\x7f", KeyCode::kBackspace, 1},
      {"\x08", KeyCode::kCtrlBackspace, 1},
      {"\x17", KeyCode::kCtrlW, 1},
      {"\x15", KeyCode::kCtrlU, 1},
      {"\x19", KeyCode::kCtrlY, 1},
      {"\x14", KeyCode::kCtrlT, 1},
      {"\x01", KeyCode::kOther, 1},
      {"\x1b[A", KeyCode::kUp, 3},
      {"\x1b[B", KeyCode::kDown, 3},
      {"\x1b[C", KeyCode::kRight, 3},
      {"\x1b[D", KeyCode::kLeft, 3},
      {"\x1bOA", KeyCode::kUp, 3},
      {"\x1b[Z", KeyCode::kShiftTab, 3},
      {"\x1b[H", KeyCode::kHome, 3},
      {"\x1b[F", KeyCode::kEnd, 3},
      {"\x1bOH", KeyCode::kHome, 3},
      {"\x1b[1~", KeyCode::kHome, 4},
      {"\x1b[4~", KeyCode::kEnd, 4},
      {"\x1b[2~", KeyCode::kIns, 4},
      {"\x1b[3~", KeyCode::kDel, 4},
      {"\x1b[5~", KeyCode::kPgUp, 4},
      {"\x1b[6~", KeyCode::kPgDn, 4},
      {"\x1bOP", KeyCode::kF1, 3},
      {"\x1b[11~", KeyCode::kF1, 5},
      {"\x1b[[A", KeyCode::kF1, 4},
      {"\x1b[1;5C", KeyCode::kCtrlRight, 6},
      {"\x1b[1;5D", KeyCode::kCtrlLeft, 6},
      {"\x1b[1;5H", KeyCode::kCtrlHome, 6},
      {"\x1b[1;5F", KeyCode::kCtrlEnd, 6},
      {"\x1b[4;5~", KeyCode::kCtrlEnd, 6},
      {"\x1b[7^", KeyCode::kCtrlHome, 4},
      {"\x1b[15~", KeyCode::kOther, 5},
      {"\x1bx", KeyCode::kEsc, 1},
  };
  for (const KeyCase& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::string(c.input)));
    Key key;
    std::size_t consumed = 0;
    // Ends the test when no key came, since `key` and `consumed` would then say nothing.
    ASSERT_EQ(DecodeTerminalKey(c.input, true, &key, &consumed), Decode::kKey);
    EXPECT_EQ(key.code, c.code);
    EXPECT_EQ(consumed, c.consumed);
  }
}

TEST(DecodeTerminalKey, PrintableBytesAreCharactersAsTyped) {
  for (int byte : {0x20, 0x79, 0x59, 0x6E, 0x80, 0xE9, 0xFF}) {
    Key key;
    std::size_t consumed = 0;
    std::string input(1, static_cast<char>(byte));
    // The text after the byte must stay untouched, so `consumed` is 1 although five bytes are
    // there.
    ASSERT_EQ(DecodeTerminalKey(input + "rest", true, &key, &consumed),
              Decode::kKey);
    // Going through unsigned char keeps 0x80 and above positive, also where plain char is signed.
    EXPECT_EQ(key, CharKey(static_cast<unsigned char>(byte)));
    EXPECT_EQ(consumed, 1u);
  }
}

TEST(DecodeTerminalKey, WaitsForTheRestOfASequenceUnlessNoneCanCome) {
  for (const char* partial : {"\x1b", "\x1b[", "\x1bO", "\x1b[1;5", "\x1b[["}) {
    SCOPED_TRACE(testing::PrintToString(std::string(partial)));
    Key key;
    std::size_t consumed = 0;
    EXPECT_EQ(DecodeTerminalKey(partial, true, &key, &consumed),
              Decode::kNeedMore);
    // With nothing more to come the same bytes must give a key and be used up whole, or the input
    // could not get past them.
    ASSERT_EQ(DecodeTerminalKey(partial, false, &key, &consumed), Decode::kKey);
    EXPECT_EQ(key.code,
              std::string(partial) == "\x1b" ? KeyCode::kEsc : KeyCode::kOther);
    EXPECT_EQ(consumed, std::string(partial).size());
  }
}

TEST(DecodeTerminalKey, MouseReportsInSgrForm) {
  Key key;
  std::size_t consumed = 0;
  ASSERT_EQ(DecodeTerminalKey("\x1b[<0;41;14Mx", true, &key, &consumed),
            Decode::kKey);
  // The report holds column then row, counted from 1, while the expected key has row then column
  // from 0: 41;14 becomes (13, 40).
  EXPECT_EQ(key, ClickKey(13, 40));
  EXPECT_EQ(consumed, 11u);
  // Release, other buttons and wheel: nothing to act on, but consumed.
  for (const char* other :
       {"\x1b[<0;41;14m", "\x1b[<2;1;1M", "\x1b[<64;5;5M"}) {
    // At the first turn `key` still holds the click from above, so kOther must really have been
    // written.
    ASSERT_EQ(DecodeTerminalKey(other, true, &key, &consumed), Decode::kKey);
    EXPECT_EQ(key.code, KeyCode::kOther);
    EXPECT_EQ(consumed, std::string(other).size());
  }
  EXPECT_EQ(DecodeTerminalKey("\x1b[<0;41", true, &key, &consumed),
            Decode::kNeedMore);
}

TEST(DecodePlainByte, ReadsKeysFromBytes) {
  EXPECT_EQ(DecodePlainByte('\r').code, KeyCode::kEnter);
  EXPECT_EQ(DecodePlainByte('\n').code, KeyCode::kEnter);
  // One byte gives no chance to wait for a sequence, so 0x1B is Esc at once.
  EXPECT_EQ(DecodePlainByte(0x1B).code, KeyCode::kEsc);
  EXPECT_EQ(DecodePlainByte(0x7F).code, KeyCode::kBackspace);
  EXPECT_EQ(DecodePlainByte('\t').code, KeyCode::kTab);
  EXPECT_EQ(DecodePlainByte('y'), CharKey('y'));
  EXPECT_EQ(DecodePlainByte(0xC3), CharKey(0xC3));
}

}  // namespace
}  // namespace app
