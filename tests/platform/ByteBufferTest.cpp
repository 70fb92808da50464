/*
 * Pins down how ByteBuffer moves its position and limit, and which bytes its copies touch.
 * ExpectState compares position, limit and capacity together, so a test also notices when a
 * refused call has changed something. Fill writes by index and so leaves the position alone,
 * letting tests set the contents and the cursor separately.
 */
#include <gtest/gtest.h>

#include "osp/ByteBuffer.h"

using Osp::Base::ByteBuffer;

namespace {

void ExpectState(const ByteBuffer& b, int position, int limit, int capacity) {
  EXPECT_EQ(b.GetPosition(), position);
  EXPECT_EQ(b.GetLimit(), limit);
  EXPECT_EQ(b.GetCapacity(), capacity);
  EXPECT_EQ(b.GetRemaining(), limit - position);
}

// The byte at index i becomes first + i, so a byte's value tells where it came from.
void Fill(ByteBuffer& b, int count, int first) {
  for (int i = 0; i < count; ++i) b[i] = static_cast<Osp::Base::byte>(first + i);
}

}  // namespace

TEST(ByteBuffer, ConstructGivesZeroPositionAndFullLimit) {
  ByteBuffer b;
  ASSERT_EQ(b.Construct(32000), E_SUCCESS);
  ExpectState(b, 0, 32000, 32000);
  EXPECT_EQ(b.Construct(10), E_INVALID_STATE) << "a buffer is constructed once";
  ByteBuffer negative;
  EXPECT_NE(negative.Construct(-1), E_SUCCESS);
}

TEST(ByteBuffer, PositionAndLimitStayInsideTheBuffer) {
  ByteBuffer b;
  b.Construct(10);
  EXPECT_EQ(b.SetPosition(10), E_SUCCESS);
  EXPECT_NE(b.SetPosition(11), E_SUCCESS);
  EXPECT_NE(b.SetPosition(-1), E_SUCCESS);
  ExpectState(b, 10, 10, 10);
  // The position was 10, past the new limit of 4, so it is pulled down to 4 to keep position <=
  // limit.
  EXPECT_EQ(b.SetLimit(4), E_SUCCESS);
  ExpectState(b, 4, 4, 10);  // the position follows a lower limit
  EXPECT_NE(b.SetLimit(11), E_SUCCESS);
  ExpectState(b, 4, 4, 10);
}

TEST(ByteBuffer, ClearAndFlipMoveOnlyPositionAndLimit) {
  ByteBuffer b;
  b.Construct(8);
  Fill(b, 8, 1);
  b.SetPosition(5);
  // The limit takes the old position, 5, and the position returns to 0, leaving exactly the five
  // bytes before it to be read.
  b.Flip(Osp::Base::POSITION_TO_ZERO);
  ExpectState(b, 0, 5, 8);
  b.Clear();
  ExpectState(b, 0, 8, 8);
  EXPECT_EQ(b[7], 8) << "Clear leaves the bytes as they are";
}

TEST(ByteBuffer, IndexIsAbsoluteWhateverThePosition) {
  ByteBuffer b;
  b.Construct(4);
  Fill(b, 4, 10);
  b.SetPosition(3);
  b.SetLimit(3);
  EXPECT_EQ(b[0], 10);
  EXPECT_EQ(b[3], 13) << "beyond the limit but inside the capacity";
  EXPECT_EQ(b[4], 0) << "outside the buffer reads 0";
  EXPECT_EQ(b[-1], 0);
  b[100] = 99;  // an out-of-range write goes nowhere that matters
  EXPECT_EQ(b[3], 13);
}

TEST(ByteBuffer, CopyFromMovesAllRemainingBytesOrNothing) {
  ByteBuffer source, store;
  source.Construct(4);
  store.Construct(10);
  Fill(source, 4, 1);
  store.SetPosition(3);
  ASSERT_EQ(store.CopyFrom(source), E_SUCCESS);
  // Four bytes went to indexes 3 to 6, so the store stands at 7 and the source is used up.
  ExpectState(store, 7, 10, 10);
  ExpectState(source, 4, 4, 4);
  EXPECT_EQ(store[3], 1);
  EXPECT_EQ(store[6], 4);

  // Makes the source's four bytes available again for the copy that must be refused as a whole.
  source.Clear();
  EXPECT_EQ(store.CopyFrom(source), E_OVERFLOW) << "4 bytes do not fit in the 3 left";
  ExpectState(store, 7, 10, 10);
  ExpectState(source, 0, 4, 4);
  EXPECT_EQ(store[7], 0) << "nothing was written";
}

// The count is the smaller of what the store has left and what the chunk can hold: 100 and 32 give
// 32, 20 and 32 give 20. Running short is still a success, unlike with CopyFrom.
TEST(ByteBuffer, ReadFromTakesWhatFits) {
  struct Case {
    int storeLength;
    int chunkCapacity;
    int expectedCount;
  };
  for (const Case c : {Case{100, 32, 32}, Case{20, 32, 20}, Case{0, 32, 0}, Case{32, 32, 32}}) {
    SCOPED_TRACE(c.storeLength);
    ByteBuffer store, chunk;
    store.Construct(100);
    chunk.Construct(c.chunkCapacity);
    Fill(store, 100, 0);
    // Setting the position and then flipping leaves exactly storeLength bytes to read.
    store.SetPosition(c.storeLength);
    store.Flip();
    ASSERT_EQ(chunk.ReadFrom(store), E_SUCCESS);
    EXPECT_EQ(chunk.GetPosition(), c.expectedCount);
    EXPECT_EQ(chunk.GetLimit(), c.chunkCapacity) << "not flipped";
    EXPECT_EQ(store.GetPosition(), c.expectedCount);
    // With nothing taken there is no last byte to look at. Otherwise its value equals its index,
    // since the store was filled from 0.
    if (c.expectedCount > 0) {
      EXPECT_EQ(chunk[c.expectedCount - 1], c.expectedCount - 1);
    }
  }
}

TEST(ByteBuffer, UnconstructedBufferIsEmptyAndSafe) {
  ByteBuffer empty, source;
  source.Construct(4);
  ExpectState(empty, 0, 0, 0);
  EXPECT_EQ(empty[0], 0);
  // No room for four bytes is an overflow for CopyFrom, while ReadFrom simply takes none and
  // leaves the source where it was.
  EXPECT_EQ(empty.CopyFrom(source), E_OVERFLOW);
  EXPECT_EQ(empty.ReadFrom(source), E_SUCCESS);
  EXPECT_EQ(source.GetPosition(), 0);
}
