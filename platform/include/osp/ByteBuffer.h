// Fixed-capacity byte arrays with a position and a limit,
// 0 <= position <= limit <= capacity at all times. An operation that would
// break that returns a failure and changes nothing.
#pragma once

#include <memory>

#include "osp/Object.h"
#include "osp/Result.h"

namespace Osp::Base {

typedef unsigned char byte;

enum PositionTo { POSITION_TO_ZERO = 0, POSITION_TO_MARK = 1 };

class BufferBase : public Object {
 public:
  int GetCapacity() const { return capacity_; }
  int GetPosition() const { return position_; }
  int GetLimit() const { return limit_; }
  int GetRemaining() const { return limit_ - position_; }
  bool HasRemaining() const { return position_ < limit_; }

  result SetPosition(int position);
  result SetLimit(int limit);
  void Clear();
  void Flip(PositionTo to = POSITION_TO_ZERO);
  void Rewind();

 protected:
  BufferBase() = default;
  void Reset(int capacity);

  int capacity_ = 0;
  int position_ = 0;
  int limit_ = 0;
  int mark_ = 0;
};

class ByteBuffer : public BufferBase {
 public:
  ByteBuffer();
  ~ByteBuffer() override;
  ByteBuffer(const ByteBuffer&) = delete;
  ByteBuffer& operator=(const ByteBuffer&) = delete;

  result Construct(int capacity);

  // The byte at an absolute index, whatever the position; 0 outside the buffer.
  // Inline: the sound loops read every sample through them.
  byte operator[](int index) const {
    return InRange(index) ? data_[static_cast<size_t>(index)] : byte{0};
  }
  byte& operator[](int index) {
    return InRange(index) ? data_[static_cast<size_t>(index)] : OutOfRange();
  }

  // Copies all of source's remaining bytes here, from this position on; both
  // positions advance. Fails with E_OVERFLOW, changing nothing, when they do
  // not fit.
  result CopyFrom(ByteBuffer& source);
  // Copies as many of source's remaining bytes as fit here.
  result ReadFrom(ByteBuffer& source);

  result GetByte(int index, byte& value) const;
  result SetByte(int index, byte value);

  const byte* GetPointer() const { return data_.get(); }
  byte* GetPointer() { return data_.get(); }

 private:
  // Without data the capacity is 0, so nothing is in range.
  bool InRange(int index) const { return index >= 0 && index < capacity_; }
  // Where an out-of-range write lands.
  byte& OutOfRange();

  std::unique_ptr<byte[]> data_;
};

}  // namespace Osp::Base
