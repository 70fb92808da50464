#include "osp/ByteBuffer.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "runtime/Call.h"

namespace Osp::Base {

void BufferBase::Reset(int capacity) {
  capacity_ = capacity;
  position_ = 0;
  limit_ = capacity;
  mark_ = 0;
}

result BufferBase::SetPosition(int position) {
  if (position < 0 || position > limit_) return E_OUT_OF_RANGE;
  position_ = position;
  return E_SUCCESS;
}

result BufferBase::SetLimit(int limit) {
  if (limit < 0 || limit > capacity_) return E_OUT_OF_RANGE;
  limit_ = limit;
  // Keeps position <= limit: with the position at 8, a new limit of 5 pulls it back to 5.
  position_ = std::min(position_, limit_);
  return E_SUCCESS;
}

void BufferBase::Clear() {
  position_ = 0;
  limit_ = capacity_;
}

void BufferBase::Flip(PositionTo to) {
  // The limit must take the old position before that is overwritten. With 10 bytes written into
  // 64, this leaves limit 10 and position 0, so GetRemaining gives 10.
  limit_ = position_;
  position_ = (to == POSITION_TO_MARK) ? std::min(mark_, limit_) : 0;
}

void BufferBase::Rewind() { position_ = 0; }

ByteBuffer::ByteBuffer() = default;
ByteBuffer::~ByteBuffer() = default;

result ByteBuffer::Construct(int capacity) {
  // Not traced (buffers are not), but a test can make it fail.
  if (auto fault = osp::runtime::InjectedFault("ByteBuffer::Construct")) return *fault;
  if (data_) return E_INVALID_STATE;
  if (capacity < 0) return E_INVALID_ARG;
  data_.reset(new (std::nothrow) byte[static_cast<size_t>(capacity) + 1]());
  if (!data_) return E_OUT_OF_MEMORY;
  Reset(capacity);
  return E_SUCCESS;
}

byte& ByteBuffer::OutOfRange() {
  // The spare byte past the end rather than anywhere else in memory.
  thread_local byte unconstructed;
  if (!data_) return unconstructed;
  return data_[static_cast<size_t>(capacity_)];
}

result ByteBuffer::CopyFrom(ByteBuffer& source) {
  if (&source == this) return E_INVALID_ARG;
  const int count = source.GetRemaining();
  if (count > GetRemaining()) return E_OVERFLOW;
  if (count > 0) std::memmove(data_.get() + position_, source.data_.get() + source.position_, static_cast<size_t>(count));
  position_ += count;
  source.position_ += count;
  return E_SUCCESS;
}

result ByteBuffer::ReadFrom(ByteBuffer& source) {
  if (&source == this) return E_INVALID_ARG;
  // With 10 bytes left in the source and room for 4, copies 4 and leaves 6 for a later call.
  const int count = std::min(source.GetRemaining(), GetRemaining());
  if (count > 0) std::memmove(data_.get() + position_, source.data_.get() + source.position_, static_cast<size_t>(count));
  position_ += count;
  source.position_ += count;
  return E_SUCCESS;
}

result ByteBuffer::GetByte(int index, byte& value) const {
  // Bounded by the limit, not by the capacity as operator[] is.
  if (index < 0 || index >= limit_) return E_OUT_OF_RANGE;
  value = data_[static_cast<size_t>(index)];
  return E_SUCCESS;
}

result ByteBuffer::SetByte(int index, byte value) {
  if (index < 0 || index >= limit_) return E_OUT_OF_RANGE;
  data_[static_cast<size_t>(index)] = value;
  return E_SUCCESS;
}

}  // namespace Osp::Base
